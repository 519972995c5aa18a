#pragma once
// Takes the ends of busy places back on the thread it lives on. A queued call of its slot
// carries no data of ours across threads: the hand-over is the toolkit's own event queue.

#include <QObject>

#include "busystate.h"

class BusyReturns : public QObject {
    Q_OBJECT

public:
    explicit BusyReturns(BusyState& state) : m_state(state) {}
    // Asks, from any thread, for one ended place to be taken back here.
    void post() { QMetaObject::invokeMethod(this, "takeBack", Qt::QueuedConnection); }

private slots:
    void takeBack() { m_state.takeBack(); }

private:
    BusyState& m_state;
};
