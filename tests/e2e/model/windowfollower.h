#pragma once
// What the window asks of the model on the model's own signals, as the screens do: the rows
// after a successful verification in normal mode and after an applet operation's progress
// reached its end, and the re-enumeration after a switch. Queued on the test's thread, as the
// screens receive them on the GUI thread.

#include <QObject>

#include "appletlistmodel.h"

namespace modelroad {

class WindowFollower : public QObject {
public:
    explicit WindowFollower(AppletListModel& model) {
        CVorKey& key = model.key();
        connect(&key, &CVorKey::changedIsBootLoaderState, this,
                [this](bool isBootLoader) { m_isBootLoader = isBootLoader; });
        connect(&model, &AppletListModel::changedIsVerifySuccess, this,
                [&model, this](bool ok, const QString&) {
                    if (ok && !m_isBootLoader) model.processDataThread();
                });
        // The row's bar follows its own operation and asks for one rebuild at its end.
        connect(&key, &CVorKey::changeProgress, this, [&model, this](float progress) {
            if (!m_followingProgress) return;
            if (progress < 0) m_followingProgress = false;
            if (progress >= 1.0f) {
                m_followingProgress = false;
                model.processDataThread();
            }
        });
        connect(&key, &CVorKey::isOperatorSuccess, this, [&model, this](bool ok) {
            if (ok && m_reenumeratesAfterSwitch) model.switchingEnumThread();
        });
    }

    // The next applet operation is one the page's bar follows.
    void followProgress() { m_followingProgress = true; }
    // The firmware page: a successful switch or update re-enumerates.
    void reenumerateAfterSwitch() { m_reenumeratesAfterSwitch = true; }

private:
    bool m_isBootLoader = false;
    bool m_followingProgress = false;
    bool m_reenumeratesAfterSwitch = false;
};

}  // namespace modelroad
