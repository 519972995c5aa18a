/*
 * Records every command and answers each one with the oldest pushed answer under one mutex, so
 * answers pair with commands in push order; the path is ignored.
 */
#include "scriptedresponder.h"

namespace vorsim {

void ScriptedResponder::push(Bytes answer) {
    std::lock_guard<std::mutex> lk(m_);
    answers_.push_back(std::move(answer));
}

std::vector<Bytes> ScriptedResponder::commands() const {
    std::lock_guard<std::mutex> lk(m_);
    return commands_;
}

Bytes ScriptedResponder::respond(const std::string&, const Bytes& command) {
    std::lock_guard<std::mutex> lk(m_);
    commands_.push_back(command);
    if (answers_.empty()) return {};
    Bytes answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace vorsim
