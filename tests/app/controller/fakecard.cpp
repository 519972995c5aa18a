/*
 * Gives the fake card its hex conversions, its plugging and its planned answers. Every setter and
 * reader holds the same mutex that respond holds while it records a command and picks the answer,
 * so plans and the received list can change while exchanges run. respond tries the command's index
 * plan, then its hex-text plan, then the default.
 */
#include "fakecard.h"

#include <cctype>

// Two lower-case digits per byte, high nibble first: bytes 0x80 0xAB become 80ab, the form
// received() and answerTo keys use.
std::string toHex(const vorsim::Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0f]);
    }
    return hex;
}

// Reads two characters at a time; an odd last character is dropped, so 905 gives the single byte
// 0x90 and an empty string gives no bytes.
vorsim::Bytes fromHex(const std::string& hex) {
    vorsim::Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::shared_ptr<FakeCard> FakeCard::plugNew(const std::string& path, uint16_t productId) {
    auto card = std::make_shared<FakeCard>();
    int id = vorsim::Bus::instance().plug(kVendor, productId, {path}, card);
    std::lock_guard<std::mutex> lock(card->m_);
    card->usbId_ = id;
    return card;
}

void FakeCard::setDefault(const std::string& hex) {
    std::lock_guard<std::mutex> lock(m_);
    default_ = hex;
}

void FakeCard::answerAt(int index, CardAnswer answer) {
    std::lock_guard<std::mutex> lock(m_);
    byIndex_[index] = std::move(answer);
}

void FakeCard::answerTo(const std::string& commandHex, const std::string& answerHex) {
    std::lock_guard<std::mutex> lock(m_);
    byCommand_[commandHex] = answerHex;
}

std::vector<std::string> FakeCard::received() const {
    std::lock_guard<std::mutex> lock(m_);
    return received_;
}

void FakeCard::clearReceived() {
    std::lock_guard<std::mutex> lock(m_);
    received_.clear();
    // Index plans go too, because indexes count received commands; after clearing, the next
    // command is index 0 again.
    byIndex_.clear();
}

int FakeCard::usbId() const {
    std::lock_guard<std::mutex> lock(m_);
    return usbId_;
}

vorsim::Bytes FakeCard::respond(const std::string&, const vorsim::Bytes& command) {
    CardAnswer answer;
    int id;
    {
        std::lock_guard<std::mutex> lock(m_);
        id = usbId_;
        std::string hex = toHex(command);
        // The index is the count before this command is added, so the first command gets 0.
        int index = static_cast<int>(received_.size());
        received_.push_back(hex);
        if (auto it = byIndex_.find(index); it != byIndex_.end())
            answer = it->second;
        else if (auto c = byCommand_.find(hex); c != byCommand_.end())
            answer.hex = c->second;
        else
            answer.hex = default_;
    }
    // The unplug runs after the lock is released, and the exchange gets no bytes back.
    if (answer.unplug) {
        vorsim::Bus::instance().unplug(id);
        return {};
    }
    return fromHex(answer.hex);
}
