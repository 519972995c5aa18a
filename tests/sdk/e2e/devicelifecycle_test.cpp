// The whole device interface against the simulated token, with every real layer in between:
// list, connect, device information, certificate, applets, a raw APDU, unplug, list again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VOR_SDK.h"
#include "simbus.h"
#include "simtoken.h"
#include "uchar_vector.h"

namespace {

// Lowercase hex of a byte vector, used to compare the library's text output with the simulated
// token's raw values.
std::string hexOf(const std::vector<uint8_t>& bytes) {
    return bitcoin::util::uchar_vector(std::vector<unsigned char>(bytes.begin(), bytes.end()))
        .getHex();
}

std::vector<VOR_UINT16> listed() {
    VOR_UINT16 ids[8];
    // 0xFFFF marks unused slots, so every other value in the array is taken as a listed handle.
    for (auto& id : ids) id = 0xFFFF;
    EXPECT_EQ(VOR_ListDeviceHid(ids), VOR_RV_OK);
    std::vector<VOR_UINT16> handles;
    for (VOR_UINT16 id : ids) {
        if (id != 0xFFFF) handles.push_back(id);
    }
    return handles;
}

// Copies the library-allocated string and frees it through the SDK, failing the test if the call
// returned no text.
std::string take(char* text) {
    EXPECT_NE(text, nullptr);
    if (text == nullptr) return "";
    std::string copy = text;
    EXPECT_EQ(VOR_FreeMemory(text), VOR_RV_OK);
    return copy;
}

class DeviceLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the bus and lists once with no token plugged, discarding the result. `TearDown`
        // does the same after dropping the token.
        vorsim::Bus::instance().reset();
        listed();
    }
    void TearDown() override {
        token.reset();
        vorsim::Bus::instance().reset();
        listed();
    }
    std::shared_ptr<vorsim::SimToken> token;
};

TEST_F(DeviceLifecycle, ListConnectQueryUnplug) {
    vorsim::TokenOptions options;
    const std::vector<uint8_t> walletAid = {0xF0, 0x7A, 0x35, 0xC1, 0x9E, 0x83, 0x00, 0x53,
                                            0x42, 0x52, 0x00, 0x00, 0x42, 0x54, 0x43, 0x01};
    options.state.applets[walletAid] = 0x01080003;
    token = vorsim::SimToken::plugNew(options);
    const vorsim::TokenState state = token->state();

    const std::vector<VOR_UINT16> handles = listed();
    ASSERT_EQ(handles.size(), 1u);
    const VOR_UINT16 h = handles[0];
    ASSERT_EQ(VOR_ConnetDeviceHid(h), VOR_RV_OK);

    VOR_DeviceInfoRecord info;
    // Fills the record with 0xEE so that fields the call fails to write stand out. `strnlen`
    // bounds the text fields, which need not be terminated.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(VOR_GetDeviceInfo(h, &info), VOR_RV_OK);
    EXPECT_EQ(std::string(info.label, strnlen(info.label, sizeof info.label)), state.label);
    EXPECT_EQ(std::string(info.serialNumber, strnlen(info.serialNumber, sizeof info.serialNumber)),
              state.serial);
    EXPECT_EQ(info.pinRetriesLeft, state.pinTriesLeft);
    EXPECT_EQ(info.pinRetriesMax, state.pinTryLimit);
    char expectedVersion[8];
    // Versions are compared as four lowercase hex digits; for example, 0x0103 would give "0103".
    std::snprintf(expectedVersion, sizeof expectedVersion, "%04x", state.bluetoothVersion);
    EXPECT_EQ(std::string(info.bluetoothVersion, 4), expectedVersion);
    std::snprintf(expectedVersion, sizeof expectedVersion, "%04x", state.firmwareVersion);
    EXPECT_EQ(std::string(info.firmwareVersion, 4), expectedVersion);
    EXPECT_FALSE(VOR_IsBootLoader(h));
    EXPECT_TRUE(VOR_IsInitialize(h));

    char* text = nullptr;
    ASSERT_EQ(VOR_GetDeviceCert(h, &text), VOR_RV_OK);
    EXPECT_EQ(take(text), hexOf(token->certificate()));

    ASSERT_EQ(VOR_EnumApplets(h, &text), VOR_RV_OK);
    const std::string applets = take(text);
    for (const auto& [aid, version] : state.applets) {
        // The listing must contain each applet id followed by a space.
        EXPECT_NE(applets.find(hexOf(aid) + " "), std::string::npos) << hexOf(aid);
        ASSERT_EQ(VOR_GetAppletVersion(h, hexOf(aid).c_str(), &text), VOR_RV_OK);
        char expected[16];
        // Applet versions come back as eight hex digits, so 0x01080003 gives "01080003".
        std::snprintf(expected, sizeof expected, "%08x", version);
        EXPECT_EQ(take(text), expected);
    }
    ASSERT_EQ(Vor_EnumSupportCoins(h, &text), VOR_RV_OK);
    EXPECT_EQ(take(text), "BTC BCH LTC USDT ");

    token->clearReceived();
    ASSERT_EQ(VOR_SendOneApdu(h, "80CB800005DFFF028003", &text), VOR_RV_OK);
    std::snprintf(expectedVersion, sizeof expectedVersion, "%04x", state.firmwareVersion);
    // A raw APDU's answer is the response data in hex followed by the status word 9000.
    EXPECT_EQ(take(text), std::string(expectedVersion) + "9000");
    // The token logs the command in lowercase even though it was sent in uppercase.
    EXPECT_EQ(token->receivedHex(), std::vector<std::string>{"80cb800005dfff028003"});

    token->unplug();
    EXPECT_TRUE(listed().empty());
    // Once the token is unplugged, its old handle is refused as a bad argument.
    EXPECT_EQ(VOR_SendOneApdu(h, "00a40400", &text), VOR_RV_ARGUMENT_BAD);
}

TEST_F(DeviceLifecycle, DeviceInfoTrafficOnTheToken) {
    token = vorsim::SimToken::plugNew();
    const VOR_UINT16 h = listed().at(0);
    ASSERT_EQ(VOR_ConnetDeviceHid(h), VOR_RV_OK);
    VOR_DeviceInfoRecord info;
    ASSERT_EQ(VOR_GetDeviceInfo(h, &info), VOR_RV_OK);
    // Device info costs one selection followed by six queries, in this exact order.
    EXPECT_EQ(token->receivedHex(),
              (std::vector<std::string>{"00a40400", "80cb800005dfff028102", "80cb800005dfff028103",
                                        "80cb800005dfff028101", "80cb800005dfff028104",
                                        "80cb800005dfff028100", "80cb800005dfff028003"}));
}

TEST_F(DeviceLifecycle, BootloaderTokenIsNotTakenForOneByItsSelect) {
    vorsim::TokenOptions options;
    options.state.mode = vorsim::TokenMode::Bootloader;
    token = vorsim::SimToken::plugNew(options);
    const VOR_UINT16 h = listed().at(0);
    ASSERT_EQ(VOR_ConnetDeviceHid(h), VOR_RV_OK);
    char* text = nullptr;
    ASSERT_EQ(VOR_SendOneApdu(h, "00a40400", &text), VOR_RV_OK);
    const std::string answer = take(text);
    EXPECT_NE(answer.find("d0426f6f746c6f61646572"), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 4), "9000");
    EXPECT_FALSE(VOR_IsBootLoader(h));  // it answers 9000; only 6E00 counts
}

TEST_F(DeviceLifecycle, PinCountersThroughTheToken) {
    token = vorsim::SimToken::plugNew();
    const VOR_UINT16 h = listed().at(0);
    ASSERT_EQ(VOR_ConnetDeviceHid(h), VOR_RV_OK);
    // Refuses only the first matching query, so the other fields of the device info still fill
    // normally.
    token->forceStatus("80cb800005dfff028102", 0x6a82, 1);
    VOR_DeviceInfoRecord info;
    ASSERT_EQ(VOR_GetDeviceInfo(h, &info), VOR_RV_OK);
    EXPECT_EQ(info.pinRetriesLeft, 0);  // the refused query leaves its field zero
    EXPECT_EQ(info.pinRetriesMax, token->state().pinTryLimit);
}

}  // namespace
