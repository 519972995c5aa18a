#pragma once

#include <chrono>
#include <mutex>
#include <stdexcept>

// The model's workflows share its members and run one at a time. Waiting for the one that runs
// is bounded; a workflow that cannot start in time fails like any other failure of its own.
inline constexpr std::chrono::seconds kFlowWait{120};

inline void lockFlow(std::unique_lock<std::timed_mutex>& lock,
                     std::chrono::milliseconds wait = kFlowWait) {
    if (!lock.try_lock_for(wait)) throw std::runtime_error("another workflow is still running");
}
