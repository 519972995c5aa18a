#include "windowdragarea.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QtQml>

WindowDragArea::WindowDragArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

void WindowDragArea::registerType() {
    qmlRegisterType<WindowDragArea>("Quorvix.Window", 1, 0, "WindowDragArea");
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    m_pressOnScreen = event->globalPos();
    m_windowAtPress = window()->position();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    window()->setPosition(m_windowAtPress + event->globalPos() - m_pressOnScreen);
}
