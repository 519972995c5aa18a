/*
 * Keeps a count of running places in a shared core guarded by a recursive mutex. The count
 * announces true when it leaves zero and false when it returns to zero. Each BusyPlace holds an
 * aliasing shared_ptr whose deleter, when the last copy goes, posts a take-back instead of
 * lowering the count itself; takeBack then runs Core::leave on the owner's thread. A continuation
 * queued by whenIdle receives the last place instead of letting the count fall, so the state stays
 * up across the hand-over. The destructor closes the core, so later ends change nothing.
 */
#include "busystate.h"

#include <mutex>

struct BusyState::Core {
    // Recursive: announcing may reach code that asks the state again on the same thread.
    std::recursive_mutex mutex;
    int places = 0;
    bool closed = false;
    Announce announce;
    PostTakeBack postTakeBack;
    std::function<void(BusyPlace)> next;

    // Lowers the count by one, announcing false at zero; when this is the last place and a
    // successor waits, the count stays at 1 and the successor takes over. Example: places 2 with
    // no successor becomes 1 with no announcement.
    void leave(const std::shared_ptr<Core>& self) {
        std::function<void(BusyPlace)> successor;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            if (closed) return;
            if (places > 1 || !next) {
                if (--places == 0) announce(false);
                return;
            }
            successor.swap(next);  // the last place passes to it
        }
        // Runs after the lock is released, with a place that reuses the count already held.
        successor(placeOf(self));
    }
};

BusyState::BusyState(Announce announce, PostTakeBack postTakeBack)
    : m_core(std::make_shared<Core>()) {
    m_core->announce = std::move(announce);
    m_core->postTakeBack = std::move(postTakeBack);
}

BusyState::~BusyState() {
    std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
    m_core->closed = true;
    m_core->next = nullptr;
}

// The deleter's captured copy keeps the core alive after BusyState is gone, so the closed check
// can still be made safely.
BusyPlace BusyState::placeOf(const std::shared_ptr<Core>& core) {
    // The place counted already; its end is given back on the owner's thread.
    return BusyPlace(std::shared_ptr<void>(core.get(), [core](void*) {
        std::lock_guard<std::recursive_mutex> lock(core->mutex);
        if (!core->closed) core->postTakeBack();
    }));
}

BusyPlace BusyState::tryClaim() {
    std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
    if (m_core->places > 0) return {};
    m_core->places = 1;
    m_core->announce(true);
    return placeOf(m_core);
}

BusyPlace BusyState::join() {
    std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
    // Post-increment: only the step from 0 to 1 announces.
    if (m_core->places++ == 0) m_core->announce(true);
    return placeOf(m_core);
}

BusyPlace BusyState::joinIfRunning() {
    std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
    if (m_core->places == 0) return {};
    ++m_core->places;
    return placeOf(m_core);
}

void BusyState::whenIdle(std::function<void(BusyPlace)> next) {
    BusyPlace place;
    {
        std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
        if (m_core->places > 0) {
            // A second request while one waits is dropped, so the continuation runs once.
            if (!m_core->next) m_core->next = std::move(next);
            return;
        }
        m_core->places = 1;
        m_core->announce(true);
        place = placeOf(m_core);
    }
    // Runs outside the lock, owning the place the count already holds.
    next(std::move(place));
}

bool BusyState::running() const {
    std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
    return m_core->places > 0;
}

void BusyState::takeBack() { m_core->leave(m_core); }
