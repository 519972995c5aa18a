/*
 * Counts every request and, while recording is on, keeps a deep copy of each. waitForCount lets a
 * test block until the count reaches a target; record wakes it.
 */
#include "simrequestlog.h"

#include <stdexcept>

namespace vorsim {

void SimRequestLog::record(SimMethod method, const google::protobuf::Message& request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        if (m_recording) {
            // New makes an empty message of the request's concrete type, so the copy keeps every
            // field and of<>() can later downcast it.
            std::shared_ptr<google::protobuf::Message> copy(request.New());
            copy->CopyFrom(request);
            m_requests.push_back({method, std::move(copy)});
        }
    }
    // Waiters are notified after the lock is released, so they do not wake only to block on it
    // again.
    m_recorded.notify_all();
}

void SimRequestLog::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = on;
    // Turning recording off drops the kept copies but leaves the count.
    if (!on) m_requests.clear();
}

std::vector<SimRecordedRequest> SimRequestLog::all() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_recording)
        throw std::logic_error("the simulated server's requests are read, but none are kept");
    return m_requests;
}

std::size_t SimRequestLog::count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

std::size_t SimRequestLog::kept() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

void SimRequestLog::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count is reset too, so a waitForCount target set after clear counts only new requests.
    m_count = 0;
    m_requests.clear();
}

bool SimRequestLog::waitForCount(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is rechecked on each wake-up. If the count already reached n, it returns true
    // at once.
    return m_recorded.wait_for(lock, timeout, [&] { return m_count >= n; });
}

}  // namespace vorsim
