// The start of the device operations: each runs on a worker in a place of the busy state, and
// one the user asks for is refused while another runs.

#include <QDebug>
#include <utility>

#include "appletlistmodel.h"

void AppletListModel::logRefusal(const char* name) {
    qDebug().noquote() << name << "refused: another device operation is running";
}

void AppletListModel::startOperation(const char* name, std::function<void()> body,
                                     const std::function<void()>& notStarted) {
    BusyPlace place = m_key.busy().tryClaim();
    if (!place) {
        logRefusal(name);
        return;
    }
    runInPlace(name, std::move(place), std::move(body), notStarted);
}

void AppletListModel::runInPlace(const char* name, BusyPlace place, std::function<void()> body,
                                 const std::function<void()>& notStarted) {
    // The place goes with the task: it ends when the task does, or at once when no worker
    // could be started for it.
    if (m_workers.start([body = std::move(body), place = std::move(place)] { body(); })) return;
    qDebug().noquote() << name << "failed: no worker could be started";
    notStarted();
}
