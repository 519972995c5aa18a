#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vor {

// Serializes the exchanges of one device. Recursive, so that a command built from other
// commands, or a caller holding the device across several commands, keeps it; the wait for it
// is bounded. (Built on a condition variable: the sanitizer tooling here does not model the
// timed locks of std::recursive_timed_mutex.)
class ExchangeMutex {
public:
    bool lockFor(std::chrono::milliseconds wait);
    // False when the calling thread does not hold the mutex.
    bool unlock();

private:
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    unsigned depth = 0;
};

// Holds an ExchangeMutex for one scope when it could be obtained.
class ExchangeGuard {
public:
    ExchangeGuard(ExchangeMutex& mutex, std::chrono::milliseconds wait)
        : mutex(mutex), held(mutex.lockFor(wait)) {}
    ~ExchangeGuard() {
        if (held) {
            mutex.unlock();
        }
    }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

    bool owns() const { return held; }

private:
    ExchangeMutex& mutex;
    const bool held;
};

}  // namespace vor
