#pragma once
// The screens' background that moves the window while the left button is held on it, with the
// pointer: the window keeps the offset it had to the pointer on the screen at the press. The
// pointer's place in the window would not do: the window system may tell a move against where
// the window was before it moved it as asked for the last one. It takes the hover too, so that
// nothing under it lights up; hovering moves nothing. Dragged up, the window's top strip, with
// its minimise and quit buttons, stays on the screen. A move with the button no longer held ends
// the drag: the window system may lose the release, over another window or a grab.

#include <QPoint>
#include <QQuickItem>

class WindowDragArea : public QQuickItem {
    Q_OBJECT

public:
    explicit WindowDragArea(QQuickItem* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_pressOnScreen;
    QPoint m_windowAtPress;
};
