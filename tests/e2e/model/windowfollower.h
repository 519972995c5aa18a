#pragma once
// What the window asks of the model on the model's own signals, as the screens do: the rows
// after a successful verification in normal mode and after an applet operation's progress
// reached its end, the re-enumeration after a switch, and the verification of a device that
// arrives alone; and which screen it shows. The screens receive the signals queued on the GUI
// thread; so do these requests, on the test's thread, in the order the signals were emitted.

#include <QObject>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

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
                if (m_reenumeratesAfterSwitch && (ok || m_reenumeratesAfterFailure))
                    emit reenumerationAsked();
            },
            Qt::DirectConnection);
        followScreens();
        connect(this, &WindowFollower::rowsAsked, this, &WindowFollower::askForRows,
                Qt::QueuedConnection);
        connect(this, &WindowFollower::reenumerationAsked, this,
                &WindowFollower::askForReenumeration, Qt::QueuedConnection);
        connect(this, &WindowFollower::verificationAsked, this, &WindowFollower::askForVerification,
                Qt::QueuedConnection);
    }

    // The next applet operation is one the page's bar follows.
    void followProgress() { m_followingProgress = true; }
    // The firmware page: a successful switch or update re-enumerates.
    void reenumerateAfterSwitch() { m_reenumeratesAfterSwitch = true; }
    // The normal-mode firmware page: any result of the switch re-enumerates.
    void reenumerateAfterAnySwitchResult() {
        m_reenumeratesAfterFailure = true;
        m_reenumeratesAfterSwitch = true;
    }
    // From the main screen of the one verified device on, the window verifies a device that
    // arrives alone, and tells each screen it turns to.
    void followPresence() {
        std::lock_guard<std::mutex> lock(m_screenMutex);
        m_followingPresence = true;
        m_present = {true, false};
        m_isVerified = m_model.getIsVerifySuccess();
        m_isSwitching = m_model.key().isSwitching();
        m_showsMain = showsMainScreen();
        m_screens.clear();
    }
    // The screens turned to since followPresence, "start" or "main".
    std::vector<std::string> screens() const {
        std::lock_guard<std::mutex> lock(m_screenMutex);
        return m_screens;
    }
    bool showsStartScreen() const {
        std::lock_guard<std::mutex> lock(m_screenMutex);
        return !m_showsMain;
    }

signals:
    void rowsAsked();
    void reenumerationAsked();
    void verificationAsked();

private slots:
    void askForRows() { m_model.processDataThread(); }
    void askForReenumeration() { m_model.switchingEnumThread(); }
    void askForVerification() { m_model.verifyDeviceThread(); }

private:
    struct Presence {
        bool isInsert;
        bool isMoreKey;
        bool operator==(const Presence& o) const {
            return isInsert == o.isInsert && isMoreKey == o.isMoreKey;
        }
    };

    // As the main window chooses: the main screen while one verified device is present, and
    // throughout a mode switch.
    bool showsMainScreen() const {
        return m_isSwitching || (m_isVerified && m_present.isInsert && !m_present.isMoreKey);
    }

    void followScreens() {
        CVorKey& key = m_model.key();
        connect(
            &key, &CVorKey::changeIsInsert, this,
            [this](bool isInsert, bool isMoreKey) {
                // A repeated announcement of the same devices changes nothing.
                const bool verifies = changeScreen([&] {
                    if (m_present == Presence{isInsert, isMoreKey}) return false;
                    m_present = {isInsert, isMoreKey};
                    if (!isInsert || isMoreKey) m_isVerified = false;
                    return isInsert && !isMoreKey;
                });
                if (verifies) emit verificationAsked();
            },
            Qt::DirectConnection);
        connect(
            &m_model, &AppletListModel::changedIsVerifySuccess, this,
            [this](bool ok, const QString&) {
                changeScreen([&] {
                    m_isVerified = ok;
                    return false;
                });
            },
            Qt::DirectConnection);
        connect(
            &key, &CVorKey::changeIsSwitching, this,
            [this](bool isSwitching) {
                changeScreen([&] {
                    m_isSwitching = isSwitching;
                    return false;
                });
            },
            Qt::DirectConnection);
    }

    // Applies a change of the window's state; true when it asks for a verification.
    template <typename Change>
    bool changeScreen(Change change) {
        std::lock_guard<std::mutex> lock(m_screenMutex);
        if (!m_followingPresence) return false;
        const bool verifies = change();
        if (showsMainScreen() != m_showsMain) {
            m_showsMain = !m_showsMain;
            m_screens.push_back(m_showsMain ? "main" : "start");
        }
        return verifies;
    }

    AppletListModel& m_model;
    std::atomic<bool> m_isBootLoader{false};
    std::atomic<bool> m_followingProgress{false};
    std::atomic<bool> m_reenumeratesAfterSwitch{false};
    std::atomic<bool> m_reenumeratesAfterFailure{false};

    mutable std::mutex m_screenMutex;  // guards what follows
    bool m_followingPresence = false;
    Presence m_present{false, false};
    bool m_isVerified = false;
    bool m_isSwitching = false;
    bool m_showsMain = false;
    std::vector<std::string> m_screens;
};

}  // namespace modelroad
