#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

// The model's workflows share its members and run one at a time. Waiting for the one that runs
// is bounded; a workflow that cannot start in time fails like any other failure of its own.
inline constexpr std::chrono::seconds kFlowWait{120};
// The GUI thread waits only briefly for a running workflow.
inline constexpr std::chrono::seconds kGuiFlowWait{5};

// A mutex with a bounded wait, built on a condition variable (usable with std::unique_lock).
class FlowMutex {
public:
    template <typename Rep, typename Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_released.wait_for(lock, wait, [this] { return !m_held; })) return false;
        m_held = true;
        return true;
    }
    void unlock() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held = false;
        }
        m_released.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
};

inline void lockFlow(std::unique_lock<FlowMutex>& lock,
                     std::chrono::milliseconds wait = kFlowWait) {
    if (!lock.try_lock_for(wait)) throw std::runtime_error("another workflow is still running");
}

// Ends a workflow step; the workflow's catch reports why.
[[noreturn]] inline void fail(const char* why) { throw std::runtime_error(why); }
