#pragma once
// What the window asks of the model on the model's own signals, as the screens do: the rows
// after a successful verification in normal mode and after an applet operation's progress
// reached its end, and the re-enumeration after a switch. The screens receive the signals
// queued on the GUI thread; so do these requests, on the test's thread, in the order the
// signals were emitted.

#include <QObject>
#include <atomic>

#include "appletlistmodel.h"

namespace modelroad {

class WindowFollower : public QObject {
    Q_OBJECT

public:
    explicit WindowFollower(AppletListModel& model) : m_model(model) {
        CVorKey& key = model.key();
        // Read where they are emitted; only the request crosses to the test's thread, as a
        // signal without data.
        connect(
            &key, &CVorKey::changedIsBootLoaderState, this,
            [this](bool isBootLoader) { m_isBootLoader = isBootLoader; }, Qt::DirectConnection);
        connect(
            &model, &AppletListModel::changedIsVerifySuccess, this,
            [this](bool ok, const QString&) {
                if (ok && !m_isBootLoader) emit rowsAsked();
            },
            Qt::DirectConnection);
        // The row's bar follows its own operation and asks for one rebuild at its end.
        connect(
            &key, &CVorKey::changeProgress, this,
            [this](float progress) {
                if (!m_followingProgress) return;
                if (progress < 0) m_followingProgress = false;
                if (progress >= 1.0f) {
                    m_followingProgress = false;
                    emit rowsAsked();
                }
            },
            Qt::DirectConnection);
        connect(
            &key, &CVorKey::isOperatorSuccess, this,
            [this](bool ok) {
                if (ok && m_reenumeratesAfterSwitch) emit reenumerationAsked();
            },
            Qt::DirectConnection);
        connect(this, &WindowFollower::rowsAsked, this, &WindowFollower::askForRows,
                Qt::QueuedConnection);
        connect(this, &WindowFollower::reenumerationAsked, this,
                &WindowFollower::askForReenumeration, Qt::QueuedConnection);
    }

    // The next applet operation is one the page's bar follows.
    void followProgress() { m_followingProgress = true; }
    // The firmware page: a successful switch or update re-enumerates.
    void reenumerateAfterSwitch() { m_reenumeratesAfterSwitch = true; }

signals:
    void rowsAsked();
    void reenumerationAsked();

private slots:
    void askForRows() { m_model.processDataThread(); }
    void askForReenumeration() { m_model.switchingEnumThread(); }

private:
    AppletListModel& m_model;
    std::atomic<bool> m_isBootLoader{false};
    std::atomic<bool> m_followingProgress{false};
    std::atomic<bool> m_reenumeratesAfterSwitch{false};
};

}  // namespace modelroad
