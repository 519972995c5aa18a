#pragma once
// Ends the process, naming what hung, when the scope it guards outlasts its bound: a stop that
// hangs then fails where it hangs, with its cause, instead of holding whoever waits for it.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace vorsim {

class HangGuard {
public:
    HangGuard(const char* what, std::chrono::seconds bound) {
        try {
            m_watch = std::thread([this, what, bound] {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_left.wait_for(lock, bound, [this] { return m_done; })) return;
                std::fprintf(stderr, "%s: still not done after %lld s\n", what,
                             static_cast<long long>(bound.count()));
                std::abort();
            });
        } catch (const std::system_error&) {
            // No thread to watch with: the scope runs unguarded.
        }
    }
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_left.notify_all();
        if (m_watch.joinable()) m_watch.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_left;
    bool m_done = false;
    std::thread m_watch;
};

}  // namespace vorsim
