#pragma once
// The firmware road's fixture with readers of the busy state as the window sees it.

#include <string>
#include <vector>

#include "firmwareroadfixture.h"

namespace firmwareroad {

class BusyRoad : public FirmwareRoad {
protected:
    // The busy signals, each run of the same value told once.
    std::vector<std::string> busyRuns() const {
        std::vector<std::string> runs;
        for (const std::string& e : m_timeline.startingWith("busy:"))
            if (runs.empty() || runs.back() != e) runs.push_back(e);
        return runs;
    }
    std::string lastBusy() const {
        const auto busy = m_timeline.startingWith("busy:");
        return busy.empty() ? std::string() : busy.back();
    }
    // Every worker ended and the busy state is down (or never came up).
    bool waitForIdle() {
        return waitFor([&] {
            return lastBusy() != "busy:true" &&
                   m_model->waitForWorkers(std::chrono::milliseconds(0));
        });
    }
};

}  // namespace firmwareroad
