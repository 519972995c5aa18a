#include "heldkey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

// The shortcut entry that the test library's own key functions use; it tries the shortcuts
// first, as a key from the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods,
                                               const QString& text = QString(),
                                               bool autorep = false, ushort count = 1);

namespace {

// A hand lets go and presses again no faster than this.
constexpr ulong kPause = 300;
// The keyboard's repeat rate.
constexpr ulong kInterval = 33;

}  // namespace

void HeldKey::send(QObject* window, QEvent::Type type, int key, bool flagged) const {
    auto* w = qobject_cast<QWindow*>(window);
    if (!w) qFatal("HeldKey needs a window");
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    const bool takenByShortcut =
        type == QEvent::KeyPress &&
        qt_sendShortcutOverrideEvent(w, m_time, key, Qt::NoModifier, text, flagged);
    if (!takenByShortcut) {
        QKeyEvent event(type, key, Qt::NoModifier, text, flagged);
        event.setTimestamp(m_time);
        QCoreApplication::sendEvent(w, &event);
    }
    QCoreApplication::processEvents();
}

void HeldKey::press(QObject* window, int key) {
    m_time += kPause;
    send(window, QEvent::KeyPress, key, false);
}

void HeldKey::repeat(QObject* window, int key, int times, bool flagged) {
    for (int i = 0; i < times; ++i) {
        m_time += kInterval;
        send(window, QEvent::KeyRelease, key, flagged);
        send(window, QEvent::KeyPress, key, flagged);
    }
}

void HeldKey::release(QObject* window, int key) {
    m_time += kInterval;
    send(window, QEvent::KeyRelease, key, false);
}

void HeldKey::hold(QObject* window, int key, int repeats, bool flagged) {
    press(window, key);
    repeat(window, key, repeats, flagged);
    release(window, key);
}
