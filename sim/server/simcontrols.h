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
};

class SimControls {
public:
    void set(SimMethod method, SimMethodControl control);
    SimMethodControl get(SimMethod method) const;
    void reset();

private:
    mutable std::mutex m_mutex;
    std::array<SimMethodControl, kSimMethodCount> m_controls{};
};

}  // namespace vorsim
