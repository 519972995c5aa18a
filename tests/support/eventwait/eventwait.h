#pragma once
// Waits for a condition while serving the calling thread's events, so queued signals from
// workers arrive; gives up after `ms`.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>

namespace vortest {

inline bool waitServingEvents(const std::function<bool()>& done, int ms) {
    QTimer tick;  // wakes the blocked loop so a condition set without an event is seen too
    tick.start(10);
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace vortest
