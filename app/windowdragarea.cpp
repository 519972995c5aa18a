#include "windowdragarea.h"

#include <QMouseEvent>
#include <QQuickWindow>

WindowDragArea::WindowDragArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    m_pressOnScreen = event->globalPos();
    m_windowAtPress = window()->position();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    window()->setPosition(m_windowAtPress + event->globalPos() - m_pressOnScreen);
}
