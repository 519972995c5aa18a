#include "heldkey.h"

#include <QCoreApplication>
#include <QWindow>

// The window system's key entry that the test library's own key functions use; it goes through
// the shortcuts as a real key does.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false,
                                    ushort count = 1);

namespace {

void send(QObject* window, QEvent::Type type, int key, bool repeat) {
    auto* w = qobject_cast<QWindow*>(window);
    if (!w) qFatal("HeldKey needs a window");
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    qt_handleKeyEvent(w, type, key, Qt::NoModifier, text, repeat);
    QCoreApplication::processEvents();
}

}  // namespace

void HeldKey::press(QObject* window, int key) const { send(window, QEvent::KeyPress, key, false); }

void HeldKey::repeat(QObject* window, int key, int times) const {
    for (int i = 0; i < times; ++i) {
        send(window, QEvent::KeyRelease, key, true);
        send(window, QEvent::KeyPress, key, true);
    }
}

void HeldKey::release(QObject* window, int key) const {
    send(window, QEvent::KeyRelease, key, false);
}

void HeldKey::hold(QObject* window, int key, int repeats) const {
    press(window, key);
    repeat(window, key, repeats);
    release(window, key);
}
