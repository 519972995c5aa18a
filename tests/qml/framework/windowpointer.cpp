/*
 * Sends left-button mouse events through the window system's own entry, with a window place and a
 * screen place chosen by the caller, then processes events so the window has handled each one on
 * return. A private clock stamps the events: a press jumps it far ahead and every other event
 * steps it on a little.
 */
#include "windowpointer.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWindow>

// The window system's mouse entry that the test library's own mouse functions use.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace {

void send(QObject* window, QPointF at, QPointF onScreen, Qt::MouseButtons held,
          Qt::MouseButton button, QEvent::Type type, int time) {
    auto* w = qobject_cast<QWindow*>(window);
    if (!w) qFatal("WindowPointer needs a window");
    // Entering as the window system's event, the window sees both places as given instead of
    // working one out from the other.
    qt_handleMouseEvent(w, at, onScreen, held, button, type, Qt::NoModifier, time);
    QCoreApplication::processEvents();
}

}  // namespace

void WindowPointer::press(QObject* window, QPointF at, QPointF onScreen) {
    // A press lands 10000 ms after the event before it, while moves and releases add 10, so a
    // press, drag and release stay close together and the next press is far off.
    m_time += 10000;
    send(window, at, onScreen, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, m_time);
}

void WindowPointer::move(QObject* window, QPointF at, QPointF onScreen) {
    m_time += 10;
    send(window, at, onScreen, Qt::LeftButton, Qt::NoButton, QEvent::MouseMove, m_time);
}

void WindowPointer::release(QObject* window, QPointF at, QPointF onScreen) {
    m_time += 10;
    // held is empty because the button is up after the release, while button names the one that
    // changed.
    send(window, at, onScreen, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, m_time);
}

void WindowPointer::hover(QObject* window, QPointF at, QPointF onScreen) {
    m_time += 10;
    send(window, at, onScreen, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, m_time);
}

QRect WindowPointer::availableGeometry(QObject* window) const {
    auto* w = qobject_cast<QWindow*>(window);
    if (!w) qFatal("WindowPointer needs a window");
    return w->screen()->availableGeometry();
}
