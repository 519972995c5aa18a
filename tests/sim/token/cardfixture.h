#pragma once
// A card to talk to in hex, as the host would.

#include <gtest/gtest.h>

#include "identities.h"
#include "tokencard.h"

namespace vorsim {

inline TokenState bootloaderState() {
    TokenState s;
    s.mode = TokenMode::Bootloader;
    s.applets.clear();
    return s;
}

class CardTest : public testing::Test {
protected:
    explicit CardTest(TokenState state = {})
        : card(state, deviceKey(state.serial), deviceCertificate(state.serial)) {}

    // The whole answer in lower-case hex, status word included.
    std::string send(const std::string& hex) {
        const auto bytes = fromHex(hex);
        EXPECT_TRUE(bytes) << hex;
        last = card.process(*bytes);
        return toHex(last.bytes);
    }
    std::string status(const std::string& hex) {
        const std::string answer = send(hex);
        return answer.size() >= 4 ? answer.substr(answer.size() - 4) : answer;
    }
    // Sends every line; the status word of each, in order.
    std::vector<std::string> run(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines) out.push_back(status(l));
        return out;
    }

    TokenCard card;
    TokenCard::Answer last;
};

}  // namespace vorsim
