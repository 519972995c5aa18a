/*
 * Runs the controller's script lines against the simulated card and checks both each line's status
 * and the state it leaves behind. The areas covered are installed applets and their versions, the
 * load order, mode switches with user confirmation, firmware, bootloader and radio updates, and
 * screen images and the logo. run sends the lines in order and returns one status per line, so an
 * expected vector lines up with its script. A mode switch only records a restart request in
 * last.restartInto; the mode changes when the test calls card.restart.
 */
#include "cardfixture.h"
#include "scriptcommands.h"

namespace vorsim {
namespace {

using namespace script;

// A seven-byte AID that a fresh card does not hold, which is why the first install's delete finds
// nothing.
const Bytes kAid = {0xA0, 0x00, 0x00, 0x03, 0x33, 0x01, 0x01};

// The expected result for a script of n lines that all succeed.
std::vector<std::string> ok(size_t n) { return std::vector<std::string>(n, "9000"); }

TEST_F(CardTest, InstallScriptAddsTheAppletAndAnswersItsSelect) {
    const auto lines = installScript(kAid, 0x01000203, 450, 200);
    auto expected = ok(lines.size());
    expected[0] = "6a88";  // the leading delete finds nothing on a first install
    EXPECT_EQ(run(lines), expected);
    EXPECT_EQ(card.state().applets.at(kAid), 0x01000203u);
    // The FCI length 0f is 6 bytes of tag 84 with the four version bytes plus 9 bytes of tag 4f
    // with the 7-byte AID. The first 16 digits cover the header and the version.
    EXPECT_EQ(send("00a4040007" + toHex(kAid)).substr(0, 16), "6f0f840401000203");
    // Running the script of a newer version updates it in place.
    EXPECT_EQ(run(installScript(kAid, 0x01000300, 100)), ok(4));
    EXPECT_EQ(card.state().applets.at(kAid), 0x01000300u);
}

// Deleting the applet also drops its selection: a later select reports it as not found (6a82), and
// a second delete finds nothing (6a88).
TEST_F(CardTest, DeleteRemovesTheAppletAndItsSelection) {
    run(installScript(kAid, 0x01000203, 10));
    send("00a4040007" + toHex(kAid));
    EXPECT_EQ(run(deleteScript(kAid)), ok(1));
    EXPECT_EQ(card.state().applets.count(kAid), 0u);
    EXPECT_EQ(status("00a4040007" + toHex(kAid)), "6a82");
    EXPECT_EQ(run(deleteScript(kAid)), std::vector<std::string>{"6a88"});
}

// Whichever line of a case fails, the applet must be absent afterwards, so a half-finished load
// never leaves an entry. The blocks must fill exactly the code size that installForLoadLine
// announced: 5 bytes into an announced 4, or a last block after only 4 of 8 bytes, both give 6a80.
TEST_F(CardTest, LoadSequenceIsEnforced) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string lastStatus;
    };
    const Case cases[] = {
        {"install without load", {installForInstallLine(kAid, 1)}, "6985"},
        {"block without load", {loadBlockLine(0, true, Bytes(4, 1))}, "6985"},
        {"block out of order",
         {installForLoadLine(kAid, 8), loadBlockLine(1, false, Bytes(4, 1))},
         "6a86"},
        {"more code than announced",
         {installForLoadLine(kAid, 4), loadBlockLine(0, true, Bytes(5, 1))},
         "6a80"},
        {"last block too early",
         {installForLoadLine(kAid, 8), loadBlockLine(0, true, Bytes(4, 1))},
         "6a80"},
        {"install of another applet",
         {installForLoadLine(kAid, 4), loadBlockLine(0, true, Bytes(4, 1)),
          installForInstallLine(Bytes{0xA0, 0, 0, 0, 9}, 1)},
         "6985"},
        {"load over an installed applet", {installForLoadLine(kU2fAid, 4)}, "6985"},
    };
    for (const auto& c : cases) {
        // Restarting per case stops a load left open by one case from carrying into the next.
        card.restart(TokenMode::Normal);
        // Only the status of the last line is checked, because earlier lines of a case may
        // legitimately succeed.
        EXPECT_EQ(run(c.lines).back(), c.lastStatus) << c.name;
        EXPECT_EQ(card.state().applets.count(kAid), 0u) << c.name;
    }
}

struct SwitchCase {
    Confirmation confirmation;
    std::string status;
    // The mode the card asks to be restarted into; empty when it asks for no restart.
    std::optional<TokenMode> restart;
};

class SwitchToBootloader : public CardTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchToBootloader, AsksForConfirmation) {
    card.confirmation = GetParam().confirmation;
    // Declining the prompt answers 90a5 and a failed confirmation answers 6985; neither requests a
    // restart.
    EXPECT_EQ(status(switchModeLine(TargetMode::Bootloader)), GetParam().status);
    EXPECT_EQ(last.restartInto, GetParam().restart);
    EXPECT_EQ(card.state().mode, TokenMode::Normal);  // until the restart itself
}

INSTANTIATE_TEST_SUITE_P(Confirmations, SwitchToBootloader,
                         testing::Values(SwitchCase{Confirmation::Accept, "9000",
                                                    TokenMode::Bootloader},
                                         SwitchCase{Confirmation::Refuse, "90a5", std::nullopt},
                                         SwitchCase{Confirmation::Fail, "6985", std::nullopt}));

// A restart into bootloader mode empties the applet map. In either mode, switching to the current
// mode is refused, while switching to the other mode succeeds and requests a restart into it.
TEST_F(CardTest, EnteringTheBootloaderDropsTheApplets) {
    card.restart(TokenMode::Bootloader);
    EXPECT_TRUE(card.state().applets.empty());
    EXPECT_EQ(status(switchModeLine(TargetMode::Bootloader)), "6985");
    EXPECT_EQ(status(switchModeLine(TargetMode::Normal)), "9000");
    EXPECT_EQ(last.restartInto, TokenMode::Normal);
    card.restart(TokenMode::Normal);
    EXPECT_EQ(status(switchModeLine(TargetMode::Normal)), "6985");
}

class BootloaderCard : public CardTest {
protected:
    BootloaderCard() : CardTest(bootloaderState()) {}
};

// Every line before the last must keep firmware version 0x1021 and request no restart. Meanwhile
// the default select shows the erased firmware, and leaving for normal mode is refused. Only the
// last line sets the new version, marks the firmware intact and requests a normal restart.
TEST_F(BootloaderCard, FirmwareUpdateTakesEffectWithItsLastLineAndStartsIt) {
    const auto lines = systemUpdateScript(UpdateTarget::Firmware, 0x1022, 900);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(status(lines[i]), "9000");
        EXPECT_EQ(card.state().firmwareVersion, 0x1021);
        EXPECT_FALSE(last.restartInto);
    }
    EXPECT_EQ(send("00a40400"),
              "d0426f6f746c6f61646572"
              "2001"
              "9000");  // firmware erased
    EXPECT_EQ(status(switchModeLine(TargetMode::Normal)), "6985");
    EXPECT_EQ(status(lines.back()), "9000");
    EXPECT_EQ(card.state().firmwareVersion, 0x1022);
    EXPECT_TRUE(card.state().firmwareIntact);
    EXPECT_EQ(last.restartInto, TokenMode::Normal);
}

// A bootloader update requests a restart into the bootloader; a radio update requests none and
// leaves the firmware intact.
TEST_F(BootloaderCard, BootloaderAndBluetoothUpdates) {
    EXPECT_EQ(run(systemUpdateScript(UpdateTarget::Bootloader, 0x0103, 300)), ok(4));
    EXPECT_EQ(card.state().bootloaderVersion, 0x0103);
    EXPECT_EQ(last.restartInto, TokenMode::Bootloader);
    EXPECT_EQ(run(systemUpdateScript(UpdateTarget::Bluetooth, 0x0106, 300)), ok(4));
    EXPECT_EQ(card.state().bluetoothVersion, 0x0106);
    EXPECT_FALSE(last.restartInto);
    EXPECT_TRUE(card.state().firmwareIntact);
}

// In normal mode, the begin lines of firmware and bootloader updates are refused, but a full radio
// update runs.
TEST_F(CardTest, NormalModeUpdatesOnlyTheBluetoothRadio) {
    EXPECT_EQ(status(updateBeginLine(UpdateTarget::Firmware, 0x1022, 10)), "6985");
    EXPECT_EQ(status(updateBeginLine(UpdateTarget::Bootloader, 0x0103, 10)), "6985");
    EXPECT_EQ(run(systemUpdateScript(UpdateTarget::Bluetooth, 0x0106, 300)), ok(4));
    EXPECT_EQ(card.state().bluetoothVersion, 0x0106);
    EXPECT_FALSE(last.restartInto);
}

// The script begins with an update line followed by block lines. Erasing index 2 drops a block, so
// the next one arrives out of order; replacing index 1 with other bytes of the same length keeps
// the order but changes the image. All cases run on the same card, one after another.
TEST_F(BootloaderCard, BrokenUpdatesChangeNoVersion) {
    auto lines = systemUpdateScript(UpdateTarget::Bluetooth, 0x0106, 600, 200);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string lastStatus;
    };
    auto missingBlock = lines;
    missingBlock.erase(missingBlock.begin() + 2);
    auto otherImage = lines;
    otherImage[1] = updateBlockLine(UpdateTarget::Bluetooth, 0, Bytes(200, 0x55));
    auto otherTarget = lines;
    otherTarget[1] = updateBlockLine(UpdateTarget::Firmware, 0, Bytes(200, 0x55));
    const Case cases[] = {
        {"commit without begin", {lines.back()}, "6985"},
        {"block missing", missingBlock, "6a86"},
        {"image changed", otherImage, "6a80"},
        {"block of another target", otherTarget, "6985"},
    };
    for (const auto& c : cases) {
        const auto statuses = run(c.lines);
        // The expected status is looked for anywhere in the run, because the failing line is not
        // always the last. The radio version must stay at its starting 0x0105.
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), c.lastStatus), statuses.end())
            << c.name;
        EXPECT_EQ(card.state().bluetoothVersion, 0x0105) << c.name;
    }
}

TEST_F(CardTest, ImagesAndLogoReachTheScreen) {
    // The screen keeps every shown image number in the order they were sent.
    for (uint16_t n : {21, 22, 23, 19}) EXPECT_EQ(status(imageScript(n)), "9000");
    EXPECT_EQ(card.state().screen, (std::vector<uint16_t>{21, 22, 23, 19}));
    const auto logo = storeLogoScript(450, 200);
    // Three lines match a 450-byte logo sent in pieces of up to 200 bytes.
    EXPECT_EQ(run(logo), ok(3));
    EXPECT_EQ(card.state().storedLogo.size(), 450u);
    EXPECT_EQ(status(storeLogoLine(1, true, Bytes(3, 0))), "6a86");  // a new logo starts at 0
}

}  // namespace
}  // namespace vorsim
