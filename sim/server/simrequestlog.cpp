#include "simrequestlog.h"

namespace vorsim {

void SimRequestLog::record(SimMethod method, const google::protobuf::Message& request) {
    std::shared_ptr<google::protobuf::Message> copy(request.New());
    copy->CopyFrom(request);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({method, std::move(copy)});
    }
    m_recorded.notify_all();
}

std::vector<SimRecordedRequest> SimRequestLog::all() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::size_t SimRequestLog::count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

void SimRequestLog::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool SimRequestLog::waitForCount(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_recorded.wait_for(lock, timeout, [&] { return m_requests.size() >= n; });
}

}  // namespace vorsim
