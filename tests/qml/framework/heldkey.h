#pragma once
// A key held down as a keyboard sends it: the press, then the auto-repeats (a release and a
// press each, marked as repeats), then the release. The tests' own key functions send no
// repeats. `window`: the QWindow (a QML Window) that has the keyboard.

#include <QObject>

class HeldKey : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void press(QObject* window, int key) const;
    Q_INVOKABLE void repeat(QObject* window, int key, int times) const;
    Q_INVOKABLE void release(QObject* window, int key) const;
    // All three, the key held for `repeats` auto-repeats.
    Q_INVOKABLE void hold(QObject* window, int key, int repeats) const;
};
