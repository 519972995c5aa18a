/*
 * Drags the window by its background. A press records the pointer's screen position and the
 * window's position, and each move places the window at that stored position plus the pointer's
 * travel since the press.
 */
#include "windowdragarea.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>

WindowDragArea::WindowDragArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    m_pressOnScreen = event->globalPos();
    m_windowAtPress = window()->position();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        ungrabMouse();
        return;
    }
    QPoint to = m_windowAtPress + event->globalPos() - m_pressOnScreen;
    // The screen under the pointer, else the window's own when the pointer is off every screen.
    const QScreen* screen = QGuiApplication::screenAt(event->globalPos());
    if (!screen) screen = window()->screen();
    // Only the top edge is clamped. With the window at (100, 200) and the press at (150, 210), a
    // move to (160, 5) asks for (110, -5), and y is then raised to the available area's top.
    if (screen) to.setY(std::max(to.y(), screen->availableGeometry().top()));
    window()->setPosition(to);
}
