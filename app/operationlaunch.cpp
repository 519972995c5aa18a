// The start of the device operations the user asks for: one at a time, a second one refused.

#include <QDebug>
#include <utility>

#include "appletlistmodel.h"

namespace {

// Runs `end` however the worker leaves its task.
class AtExit {
public:
    explicit AtExit(std::function<void()> end) : m_end(std::move(end)) {}
    ~AtExit() { m_end(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    std::function<void()> m_end;
};

}  // namespace

bool AppletListModel::operationRuns() const {
    return m_operations.running() || m_rowBuildRunning || m_key.isSwitching();
}

void AppletListModel::logRefusal(const char* name) {
    qDebug().noquote() << name << "refused: another device operation is running";
}

bool AppletListModel::claimOperation(const char* name) {
    if (!operationRuns() && m_operations.tryClaim()) return true;
    logRefusal(name);
    return false;
}

void AppletListModel::startOperation(const char* name, std::function<void()> body) {
    if (claimOperation(name)) runClaimed(std::move(body));
}

void AppletListModel::startAppletOperation(const char* name, std::function<void()> body) {
    if (!claimOperation(name)) return;
    emit m_key.changeBusy(true);
    runClaimed(std::move(body));
}

void AppletListModel::runClaimed(std::function<void()> body) {
    m_workers.start([this, body = std::move(body)] {
        AtExit end([this] { m_operations.release(); });
        body();
    });
}
