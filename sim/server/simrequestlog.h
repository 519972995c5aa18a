#pragma once
// What the simulated update server received. A copy of every request, with its fields as sent,
// is kept only while a test asks for it, so that a long run that reads none (the demo) does not
// grow with every call; how many requests came is counted always. Thread-safe.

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
    // Off at the start. Turning it off drops what was kept.
    void setRecording(bool on);
    // The requests kept since recording was turned on or the last clear, in arrival order.
    // Asked while recording is off, it throws std::logic_error: a test that reads a record it
    // never asked for would see nothing and prove nothing.
    std::vector<SimRecordedRequest> all() const;
    // Requests received since the last clear, kept or not.
    std::size_t count() const;
    // Requests whose copies are held now.
    std::size_t kept() const;
    void clear();
    // Waits until at least `n` requests were received since the last clear; false on time-out.
    bool waitForCount(std::size_t n, std::chrono::milliseconds timeout) const;

    // The requests of one method, in arrival order, as their own message type; throws as all().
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
    bool m_recording = false;
    std::size_t m_count = 0;
    std::vector<SimRecordedRequest> m_requests;
};

}  // namespace vorsim
