/*
 * A recursive lock with a bounded wait. depth counts how often the owning thread holds it, and
 * released wakes one waiter when depth falls to zero.
 */
#include "token/exchangemutex.h"

namespace vor {

bool ExchangeMutex::lockFor(std::chrono::milliseconds wait) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex);
    if (depth != 0 && owner == self) {
        ++depth;
        return true;
    }
    // The predicate guards against spurious wake-ups; false means depth was still non-zero when
    // the wait ran out.
    if (!released.wait_for(lock, wait, [this] { return depth == 0; })) {
        return false;
    }
    owner = self;
    depth = 1;
    return true;
}

bool ExchangeMutex::unlock() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (depth == 0 || owner != std::this_thread::get_id()) {
            return false;
        }
        if (--depth != 0) {
            return true;
        }
        owner = std::thread::id();
    }
    released.notify_one();
    return true;
}

}  // namespace vor
