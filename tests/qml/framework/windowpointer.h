#pragma once
// The mouse as the window system sends it: each event carries the pointer's place in the window
// and on the screen as given, which disagree while the window system has yet to move the window
// as asked. The tests' own mouse functions work the screen place out from the window's. `window`:
// the QWindow (a QML Window); `at` in the window, `onScreen` on the screen.

#include <QObject>
#include <QPointF>
#include <QRect>

class WindowPointer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The left button.
    Q_INVOKABLE void press(QObject* window, QPointF at, QPointF onScreen);
    Q_INVOKABLE void move(QObject* window, QPointF at, QPointF onScreen);
    Q_INVOKABLE void release(QObject* window, QPointF at, QPointF onScreen);
    // A move with no button held, as after a release the window system lost.
    Q_INVOKABLE void hover(QObject* window, QPointF at, QPointF onScreen);
    // The part of the window's screen that windows may take (no panel or dock).
    Q_INVOKABLE QRect availableGeometry(QObject* window) const;

private:
    // Apart by more than the double-click time, so no press makes a double click.
    int m_time = 0;
};
