#pragma once
// A key held down as an X server sends it: the press, then the repeats (a release and a press
// each, both stamped with the same time), then the release. A keyboard on an idle machine gets
// its repeats flagged as such; on a loaded one they come as plain releases and presses. The
// tests' own key functions send no repeats. `window`: the QWindow (a QML Window) that has the
// keyboard.

#include <QEvent>
#include <QObject>

class HeldKey : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A press by hand, a pause after whatever came before.
    Q_INVOKABLE void press(QObject* window, int key);
    Q_INVOKABLE void repeat(QObject* window, int key, int times, bool flagged);
    Q_INVOKABLE void release(QObject* window, int key);
    // All three, the key held for `repeats` repeats.
    Q_INVOKABLE void hold(QObject* window, int key, int repeats, bool flagged);

private:
    void send(QObject* window, QEvent::Type type, int key, bool flagged) const;

    // The X server's clock, not the program's: far from the stamps of the tests' own keys, so
    // that none of their presses falls on a release of these.
    ulong m_time = 1000000000;
};
