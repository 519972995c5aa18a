#pragma once
// One device operation at a time. A request made while one runs is refused at once, never
// queued behind it: the user did not ask for it to run later, and what it was asked against may
// be gone by then.

#include <atomic>

class OperationGate {
public:
    // False, claiming nothing, while an operation runs.
    bool tryClaim() {
        int free = 0;
        return m_claims.compare_exchange_strong(free, 1);
    }
    // The continuation of a running operation (the re-enumeration after a switch) belongs to
    // it and is never refused.
    void join() { ++m_claims; }
    void release() { --m_claims; }
    bool running() const { return m_claims.load() > 0; }

private:
    std::atomic<int> m_claims{0};
};
