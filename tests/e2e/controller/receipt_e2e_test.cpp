// The device proves itself to the simulated update server: certificate, server certificate and
// key, the receipt the token computes, and the server's verdict.
#include <gtest/gtest.h>

#include "e2efixture.h"

namespace {

// One row per token kind: its mode, how it is counterfeit, and whether the server must accept it.
struct GenuineRow {
    const char* name;
    vorsim::TokenMode mode;
    vorsim::Counterfeit counterfeit;
    bool accepted;
};

// gtest prints a parameter through PrintTo, so its messages name the row rather than dumping its
// bytes.
void PrintTo(const GenuineRow& row, std::ostream* os) { *os << row.name; }

class ReceiptE2ETest : public E2EFixture, public ::testing::WithParamInterface<GenuineRow> {};

TEST_P(ReceiptE2ETest, ServerVerdict) {
    vorsim::TokenOptions options;
    options.state.mode = GetParam().mode;
    options.counterfeit = GetParam().counterfeit;
    plugAndWatch(options);
    // Bootloader-mode tokens go through the BOOTLOADER environment, every other mode through VM.
    const auto env = GetParam().mode == vorsim::TokenMode::Bootloader ? vorlanewallet::BOOTLOADER
                                                                      : vorlanewallet::VM;
    // Whatever the exchange prints to stdout is captured and dropped, keeping it out of the test
    // output.
    testing::internal::CaptureStdout();
    Pipe pipe = openPipe(env);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pipe.serial, "VORIO00000000001");
    // A refusal may come at either step: a refused certificate leaves verifyCode empty, a refused
    // receipt leaves the server's code; either one differs from kServerCodeSuccess. The code is
    // streamed to show which.
    EXPECT_EQ(pipe.verifyCode == kServerCodeSuccess, GetParam().accepted) << pipe.verifyCode;
    if (GetParam().accepted) {
        // Only an accepted pipe is held to a 32-byte receipt.
        EXPECT_EQ(pipe.receipt.size(), 32u);
    }
}

// Instances are named by their rows, e.g. Table/ReceiptE2ETest.ServerVerdict/SelfSignedRefused.
INSTANTIATE_TEST_SUITE_P(
    Table, ReceiptE2ETest,
    ::testing::Values(GenuineRow{"GenuineNormalMode", vorsim::TokenMode::Normal,
                                 vorsim::Counterfeit::None, true},
                      GenuineRow{"GenuineBootloaderMode", vorsim::TokenMode::Bootloader,
                                 vorsim::Counterfeit::None, true},
                      GenuineRow{"ClonedCertificateRefused", vorsim::TokenMode::Normal,
                                 vorsim::Counterfeit::ClonedCertificate, false},
                      GenuineRow{"SelfSignedRefused", vorsim::TokenMode::Normal,
                                 vorsim::Counterfeit::SelfSigned, false}),
    [](const ::testing::TestParamInfo<GenuineRow>& info) { return info.param.name; });

// Default TokenOptions give a token in normal mode, and these are its default values as read
// through the library.
TEST_F(E2EFixture, NormalModeQueries) {
    plugAndWatch();
    EXPECT_FALSE(key->IsBootLoader());
    KeyDeviceInfo info = key->GetDeviceInfo();
    EXPECT_EQ(info.serialNumber, "VORIO00000000001");
    EXPECT_EQ(info.label, "Quorvix");
    EXPECT_EQ(info.firmwareVersion, "1021");
    EXPECT_EQ(info.bluetoothVersion, "0105");
    EXPECT_EQ(info.pinRetriesLeft, 5u);
    EXPECT_EQ(info.pinRetriesMax, 5u);
    EXPECT_EQ(key->getCosversion(), "1021");
    EXPECT_EQ(key->getBluetoothversion(), "0105");
    EXPECT_FALSE(key->GetDeviceCert().empty());
    EXPECT_EQ(key->GetAppletVersionMap(), (AppletVersionMap{{"a0000006472f0001", "01000201"}}));
}

// In bootloader mode the serial and certificate come from the bootloader queries, not from the
// device info.
TEST_F(E2EFixture, BootloaderModeQueries) {
    vorsim::TokenOptions options;
    options.state.mode = vorsim::TokenMode::Bootloader;
    plugAndWatch(options);
    EXPECT_TRUE(key->IsBootLoader());
    EXPECT_EQ(key->getBootLoaderCurrentState(), "2000");
    EXPECT_EQ(key->GetBootLoaderSN(), "VORIO00000000001");
    EXPECT_EQ(key->GetHardwareModle(), "VorlaneORB");
    EXPECT_EQ(key->getBootLoaderVersion(), "0102");
    EXPECT_FALSE(key->GetBootLoaderDeviceCert().empty());
}

}  // namespace
