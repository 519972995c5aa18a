#pragma once
// Per-method test controls of the simulated update server. Thread-safe: tests change them while
// the server's threads read them.

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "simmethod.h"

namespace vorsim {

struct SimMethodControl {
    // Replaces the code of an answer that is otherwise built as usual.
    std::optional<std::string> forcedCode;
    // The call fails at transport level (status UNAVAILABLE) instead of answering.
    bool transportFailure = false;
    // The answer waits this long (ended early when the caller gives up or the server stops).
    std::chrono::milliseconds delay{0};
    // The newest-version methods leave their nested version info out.
    bool omitVersionInfo = false;
    // The firmware, bootloader and Bluetooth script methods answer success with no script.
    bool omitScript = false;
    // Calls answered as usual before the control takes effect, counted from set().
    int passFirst = 0;
};

class SimControls {
public:
    void set(SimMethod method, SimMethodControl control);
    SimMethodControl get(SimMethod method) const;
    // The control that applies to the next call of the method (and counts that call).
    SimMethodControl forCall(SimMethod method);
    void reset();

private:
    mutable std::mutex m_mutex;
    std::array<SimMethodControl, kSimMethodCount> m_controls{};
    std::array<int, kSimMethodCount> m_calls{};  // calls since the control was set
};

}  // namespace vorsim
