/*
 * A device object on one simulated HID path, with its commands recorded and its answers taken in
 * turn from a queue that each test fills. SetUp clears the shared bus, turns recording on, plugs
 * in a fresh responder at kPath, builds the device on that path and requires connectToken to
 * succeed. Tests queue answers with answer() in the order the commands will go out, then compare
 * commandsHex() against expected lower-case hex text built with hex, hexOf, hexText, cat and
 * pattern.
 */
#pragma once
// A device object on one simulated HID path answered by a scripted responder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VOR_Types.h"
#include "scriptedresponder.h"
#include "simbus.h"
#include "token/vorlanesbrimpl.h"
#include "uchar_vector.h"

namespace tokentest {

using Bytes = std::vector<unsigned char>;

inline Bytes hex(const std::string& text) { return bitcoin::util::uchar_vector(text); }

inline std::string hexOf(const Bytes& bytes) { return bitcoin::util::uchar_vector(bytes).getHex(); }
inline std::string hexText(const std::string& text) {
    return hexOf(Bytes(text.begin(), text.end()));
}

inline Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each byte is i * 7 + 3, wrapping modulo 256. Since 7 is odd, any 256 consecutive bytes all
// differ; pattern(3) is 03 0a 11.
inline Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

class TokenFixture : public ::testing::Test {
protected:
    static constexpr const char* kPath = "sim-hid/token-a";

    void SetUp() override {
        // The bus is one process-wide instance, so it is reset here and in TearDown to keep tests
        // apart.
        bus.reset();
        bus.setRecording(true);
        responder = std::make_shared<vorsim::ScriptedResponder>();
        usbId = bus.plug(0x3F7C, 0x0891, {kPath}, responder);
        token = std::make_unique<vor::VorlaneSBRImpl>(kPath);
        ASSERT_EQ(token->connectToken(), VOR_RV_OK);
    }
    void TearDown() override {
        // The device object is destroyed before the bus it talks over is cleared.
        token.reset();
        bus.reset();
    }

    void answer(const std::vector<Bytes>& answers) {
        for (const Bytes& a : answers) responder->push(a);
    }
    std::vector<std::string> commandsHex() const {
        std::vector<std::string> texts;
        for (const auto& c : responder->commands()) texts.push_back(hexOf(c));
        return texts;
    }

    vorsim::Bus& bus = vorsim::Bus::instance();
    std::shared_ptr<vorsim::ScriptedResponder> responder;
    int usbId = 0;
    std::unique_ptr<vor::VorlaneSBRImpl> token;
};

}  // namespace tokentest
