/*
 * Gives the API tests a simulated USB bus and a fixture that plugs scripted devices into it, lists
 * them through VOR_ListDeviceHid and reads back the commands each device received. Each test
 * starts and ends with an empty bus followed by a listing, so no device or handle carries over
 * between tests. A test queues answers on a device's responder, and result strings from the
 * library go through take, which frees them. ConnectedFixture adds one device that is already
 * plugged, listed and connected.
 */
#pragma once
// Simulated devices answered by scripted responders, behind the exported interface.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "VOR_SDK.h"
#include "scriptedresponder.h"
#include "simbus.h"
#include "uchar_vector.h"

namespace apitest {

using Bytes = std::vector<unsigned char>;
using Handles = std::vector<VOR_UINT16>;

// hex turns text such as "9000" into bytes, and hexOf turns bytes back into hex text.
inline Bytes hex(const std::string& text) { return bitcoin::util::uchar_vector(text); }
inline std::string hexOf(const Bytes& b) { return bitcoin::util::uchar_vector(b).getHex(); }
// The hex of a string's characters, for example "m/" gives 6d2f.
inline std::string hexText(const std::string& text) {
    return hexOf(Bytes(text.begin(), text.end()));
}
inline Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Device {
    int usbId;
    std::vector<std::string> paths;
    std::shared_ptr<vorsim::ScriptedResponder> responder;
};

class ApiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // With recording on, the bus keeps every command sent to a device, for commandsHex to
        // read.
        bus.reset();
        bus.setRecording(true);
        list();  // empties the process-wide device registry
    }
    void TearDown() override {
        bus.reset();
        list();
    }

    // Each interface gets its own path, sim-hid/<name>/<i>, and the number the bus hands back is
    // kept as usbId.
    Device plug(const std::string& name, int interfaces = 1, uint16_t productId = 0x0891) {
        Device d;
        for (int i = 0; i < interfaces; ++i) {
            d.paths.push_back("sim-hid/" + name + "/" + std::to_string(i));
        }
        d.responder = std::make_shared<vorsim::ScriptedResponder>();
        d.usbId = bus.plug(0x3F7C, productId, d.paths, d.responder);
        return d;
    }

    // Lists into an array of 9 entries pre-filled with 0xFFFF (the ninth is never written).
    std::array<VOR_UINT16, 9> listRaw(std::array<VOR_UINT16, 9> ids = filled()) {
        // The library writes handles over the 0xFFFF fill; list treats every entry still at 0xFFFF
        // as unused.
        EXPECT_EQ(VOR_ListDeviceHid(ids.data()), VOR_RV_OK);
        return ids;
    }
    Handles list() {
        Handles handles;
        for (VOR_UINT16 h : listRaw()) {
            if (h != 0xFFFF) handles.push_back(h);
        }
        return handles;
    }
    static std::array<VOR_UINT16, 9> filled() {
        std::array<VOR_UINT16, 9> ids;
        ids.fill(0xFFFF);
        return ids;
    }

    static std::vector<std::string> commandsHex(const Device& d) {
        std::vector<std::string> texts;
        for (const auto& c : d.responder->commands()) texts.push_back(hexOf(c));
        return texts;
    }

    // Takes a result string and releases it.
    static std::string take(char* text) {
        EXPECT_NE(text, nullptr);
        // A null result has already failed the test; the empty string only lets the caller go on.
        if (text == nullptr) return "";
        std::string copy(text);
        EXPECT_EQ(VOR_FreeMemory(text), VOR_RV_OK);
        return copy;
    }

    vorsim::Bus& bus = vorsim::Bus::instance();
};

// One device plugged, listed and connected.
class ConnectedFixture : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        device = plug("a");
        // The first listed handle; at(0) throws if the bus listed nothing.
        handle = list().at(0);
        ASSERT_EQ(VOR_ConnetDeviceHid(handle), VOR_RV_OK);
    }
    Device device;
    VOR_UINT16 handle = 0;
};

}  // namespace apitest
