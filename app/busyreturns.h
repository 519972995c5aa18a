#pragma once
// Takes the ends of busy places back on the thread it lives on. The end crosses threads as a
// queued signal without data: the hand-over is the toolkit's own event queue.

#include <QObject>

#include "busystate.h"

class BusyReturns : public QObject {
    Q_OBJECT

public:
    explicit BusyReturns(BusyState& state) : m_state(state) {
        connect(this, &BusyReturns::ended, this, &BusyReturns::takeBack, Qt::QueuedConnection);
    }
    // Asks, from any thread, for one ended place to be taken back here.
    void post() { emit ended(); }

signals:
    void ended();

private slots:
    void takeBack() { m_state.takeBack(); }

private:
    BusyState& m_state;
};
