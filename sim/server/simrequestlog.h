#pragma once
// Every request the simulated update server received, with its fields as sent. Thread-safe.

#include <google/protobuf/message.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "simmethod.h"

namespace vorsim {

struct SimRecordedRequest {
    SimMethod method;
    std::shared_ptr<const google::protobuf::Message> message;
};

class SimRequestLog {
public:
    void record(SimMethod method, const google::protobuf::Message& request);
    std::vector<SimRecordedRequest> all() const;
    std::size_t count() const;
    void clear();
    // Waits until at least `n` requests were recorded since the last clear; false on time-out.
    bool waitForCount(std::size_t n, std::chrono::milliseconds timeout) const;

    // The requests of one method, in arrival order, as their own message type.
    template <typename Request>
    std::vector<Request> of(SimMethod method) const {
        std::vector<Request> out;
        for (const auto& r : all()) {
            if (r.method == method) {
                if (const auto* typed = dynamic_cast<const Request*>(r.message.get())) {
                    out.push_back(*typed);
                }
            }
        }
        return out;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    std::vector<SimRecordedRequest> m_requests;
};

}  // namespace vorsim
