#pragma once
// The fixture of the firmware road: the model's road fixture with a server that offers new
// firmware, bootloader and Bluetooth releases, and readers of the token's record.

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "modelroadfixture.h"

namespace firmwareroad {

using namespace modelroad;
using vorsim::TokenMode;

inline constexpr std::chrono::seconds kReplugBound{10};
inline const std::string kSwitchFailed = "log:ConvertDevice error, please try again.";

inline vorsim::SimCatalogue firmwareCatalogue() {
    vorsim::SimCatalogue c = catalogue();
    c.firmware = {"1.0.22", "Faster start-up", 2400};
    c.bootloader = {"1.0.3", "Safer updates", 1200};
    c.bluetooth = {"1.0.6", "Better range", 1800};
    return c;
}

inline std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What a command of the script command set did, from its hex text; empty for other commands.
inline std::string commandKind(const std::string& hex) {
    if (hex.size() < 8 || hex.compare(0, 2, "80") != 0) return {};
    const std::string ins = hex.substr(2, 2);
    const std::string p1 = hex.substr(4, 2);
    if (ins == "c4") return "switch";
    if (ins == "da") return "logo";
    if (ins == "d8") return "image:" + std::to_string(std::stoi(hex.substr(4, 4), nullptr, 16));
    if (ins == "d0" || ins == "d2" || ins == "d4") {
        if (p1 == "01") return "firmware";
        if (p1 == "02") return "bootloader";
        if (p1 == "03") return "bluetooth";
    }
    return {};
}

// The plug a received APDU arrived on: paths carry the plug number as their third part.
inline int plugOf(const std::string& path) {
    const auto first = path.find('/');
    const auto second = path.find('/', first + 1);
    return std::stoi(path.substr(second + 1));
}

class FirmwareRoad : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        m_server->setCatalogue(firmwareCatalogue());
    }

    // The bootloader firmware page of a device found in bootloader mode.
    void startInBootloader() {
        vorsim::TokenOptions options = genuineToken();
        options.state.mode = TokenMode::Bootloader;
        options.state.applets.clear();
        start(options);
        verify();
    }

    // The firmware update goes straight to the firmware script: the bootloader's restart,
    // waited for by time, stays out of roads that are about something else.
    void leaveTheBootloaderAsItIs() {
        vorsim::SimMethodControl noScript;
        noScript.forcedCode = "000100";
        m_server->controls().set(SimMethod::getBootloaderScript, noScript);
    }

    void clearRecords() {
        m_timeline.clear();
        m_server->requests().clear();
        m_token->clearReceived();
    }

    // The token's record of script commands, runs of the same kind told once.
    std::vector<std::string> tokenRecord() const {
        std::vector<std::string> record;
        for (const std::string& hex : m_token->receivedHex()) {
            const std::string kind = commandKind(hex);
            if (!kind.empty() && (record.empty() || record.back() != kind)) record.push_back(kind);
        }
        return record;
    }

    int plugOfFirst(const std::string& kind) const {
        for (const auto& apdu : m_token->received())
            if (commandKind(vorsim::toHex(apdu.bytes)) == kind) return plugOf(apdu.path);
        return -1;
    }

    // The firmware page's switch to bootloader mode, confirmed on the device; its last signal
    // seen and its thread ended, so the re-enumeration that follows raises the busy state anew.
    void switchToBootloader() {
        const int plugs = m_token->plugCount();
        const size_t converted = m_timeline.count("converted");
        m_model->convertScriptThread(true);
        ASSERT_TRUE(waitForEvent("converted", converted + 1)) << dump(m_timeline.events());
        ASSERT_TRUE(m_token->waitPlugged(TokenMode::Bootloader, plugs + 1, kReplugBound));
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    }

    // The firmware page's switch, refused by the program before anything reaches the device;
    // it has ended once its last line is told.
    void switchRefused() {
        m_model->convertScriptThread(true);
        ASSERT_TRUE(waitFor([&] {
            return m_timeline.has(kSwitchFailed) || m_timeline.has("converted");
        })) << dump(m_timeline.events());
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    }

    // The switch to bootloader mode stands at the device's wait for the user's confirmation.
    void holdTheSwitchAtTheConfirmation() {
        m_token->holdAtLine(1);
        m_model->convertScriptThread(true);
        ASSERT_TRUE(waitFor([&] { return m_token->holding(); })) << dump(m_timeline.events());
    }

    // The device is pulled while the switch waits for the user's confirmation: the switch fails.
    void pullDuringTheConfirmation() {
        ASSERT_NO_FATAL_FAILURE(holdTheSwitchAtTheConfirmation());
        m_token->unplug();
        ASSERT_TRUE(waitForEvent(kSwitchFailed)) << dump(m_timeline.events());
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    }

    void reenumerate() {
        const size_t changed = m_timeline.count("dataChanged");
        m_model->switchingEnumThread();
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        if (m_timeline.has("jump")) {
            ASSERT_TRUE(waitFor([&] { return m_timeline.count("dataChanged") >= changed + 2; }))
                << dump(m_timeline.events());
        }
    }
};

}  // namespace firmwareroad
