#pragma once
// A responder that plays back queued answers and keeps every command it received.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "simbus.h"

namespace vorsim {

class ScriptedResponder : public Responder {
public:
    // Queues the answer to the next command not yet answered.
    void push(Bytes answer);
    // Commands received, in order.
    std::vector<Bytes> commands() const;

    // Answers with the oldest queued answer; with none queued, with an empty answer.
    Bytes respond(const std::string& path, const Bytes& command) override;

private:
    mutable std::mutex m_;
    std::deque<Bytes> answers_;
    std::vector<Bytes> commands_;
};

}  // namespace vorsim
