// The runners drive the simulated token through the real library and transport with the
// scripts the simulated update server writes, re-enumeration included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "e2efixture.h"
#include "scripttypes.h"

namespace {

// The BTC applet's id as hex text: sent as is to the server, turned into bytes with fromHex to
// look up the token's state, and used as the key of GetAppletVersionMap.
const std::string kBtcAid = "f07a35c19e8300534252000042544301";
const std::string kModel = "VorlaneSBR";

// The bytes the token received are compared as they are, so the expected script lines and images
// are lowercased to match. The cast through unsigned char keeps tolower defined for bytes above
// 0x7f.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Removes every copy of entry, so a timeline can be compared without the presence reports however
// many of them arrived.
std::vector<std::string> without(std::vector<std::string> timeline, const std::string& entry) {
    timeline.erase(std::remove(timeline.begin(), timeline.end(), entry), timeline.end());
    return timeline;
}

bool has(const std::vector<std::string>& timeline, const std::string& entry) {
    return std::find(timeline.begin(), timeline.end(), entry) != timeline.end();
}

class RunnerE2ETest : public E2EFixture {
protected:
    // Every TokenOptions field but the mode keeps its default.
    void plugInMode(vorsim::TokenMode mode) {
        vorsim::TokenOptions options;
        options.state.mode = mode;
        plugAndWatch(options);
    }

    // The image scripts for ids, in the order of ids.
    void fetchImages(const Pipe& pipe, const std::vector<int32_t>& ids, vorlanewallet::EnvType env,
                     std::vector<std::string>& list) {
        // One request fetches all ids; the scripts come back keyed by each id's decimal text, e.g.
        // 40 as "40".
        ImageScriptResult images =
            client->getImageScript(pipe.sessionID, pipe.serial, ids, pipe.receipt, env);
        // A fatal failure here only returns from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_EQ(images.code, kServerCodeSuccess);
        for (int32_t id : ids)
            list.push_back(images.imageScriptMap[std::to_string(id)].imageScript);
    }
};

// Each run first has the server write its script through a request over an open pipe, then runs it
// on the token.
TEST_F(RunnerE2ETest, InstallAndUninstallChangeTheApplets) {
    plugInMode(vorsim::TokenMode::Normal);
    Pipe pipe = openPipe(vorlanewallet::VM);
    ASSERT_EQ(pipe.verifyCode, kServerCodeSuccess);
    ScriptResult install = client->getScriptInfo(pipe.sessionID, pipe.serial, kBtcAid, "1.0.22",
                                                 pipe.receipt, SCRIPT_INSTALL, false);
    ASSERT_EQ(install.code, kServerCodeSuccess);
    rec->clear();
    // The timeline is read with no wait, as this call returns once the install is over; the
    // uninstall below runs on a thread and needs the wait.
    key->InstallScript(key->currentDevice(), {"BTC", "1.0.22"});
    std::vector<std::string> t = rec->timeline();
    ASSERT_GE(t.size(), 2u);
    // Only the last two entries are fixed: the install's closing log line and progress at 1.0.
    EXPECT_EQ(std::vector<std::string>(t.end() - 2, t.end()),
              (std::vector<std::string>{
                  logLine("BTC application has been installed. The current version is 1.0.22"),
                  evf("changeProgress", 1.0f)}));
    // The token's version is written as 8 lowercase hex digits, e.g. 0x01000202 as "01000202", and
    // must equal what the library reads back; the ninth char holds the terminator.
    const uint32_t installed = token->state().applets.at(*vorsim::fromHex(kBtcAid));
    char version[9];
    std::snprintf(version, sizeof(version), "%08x", installed);
    EXPECT_EQ(key->GetAppletVersionMap().at(kBtcAid), version);

    // The uninstall opens a pipe of its own rather than reusing the install's session.
    pipe = openPipe(vorlanewallet::VM);
    ScriptResult remove = client->getScriptInfo(pipe.sessionID, pipe.serial, kBtcAid, "1.0.22",
                                                pipe.receipt, SCRIPT_UNINSTALL, false);
    ASSERT_EQ(remove.code, kServerCodeSuccess);
    rec->clear();
    key->DeleteScriptThread(key->currentDevice(), {"BTC", "1.0.22"});
    // Progress -1 is the last entry the uninstall sends, so once it arrives the timeline is
    // complete.
    ASSERT_TRUE(rec->waitForEntry(evf("changeProgress", -1.0f)));
    EXPECT_EQ(rec->timeline(),
              (std::vector<std::string>{logLine("BTC application is being uninstalled."),
                                        evf("changeProgress", 0.5f), evf("changeProgress", 1.0f),
                                        logLine("BTC application has been uninstalled."),
                                        evf("changeProgress", -1.0f)}));
    // The applet is gone from what the library reads, not just from the token's state.
    EXPECT_EQ(key->GetAppletVersionMap().count(kBtcAid), 0u);
}

TEST_F(RunnerE2ETest, AcceptedSwitchReturnsAsBootloaderUnderANewHandle) {
    plugInMode(vorsim::TokenMode::Normal);
    const VOR_UINT16 before = key->currentDevice();
    Pipe pipe = openPipe(vorlanewallet::VM);
    // The server writes the switch scripts for this model, all of them, for the VM environment.
    ConvertScriptResult scripts = client->getConvertScriptInfo(kModel, pipe.sessionID, pipe.serial,
                                                               pipe.receipt, SCRIPT_ALL, ENV_VM);
    ASSERT_EQ(scripts.code, kServerCodeSuccess);
    // Received commands are cleared so that the single command counted at the end is the switch's
    // own.
    token->clearReceived();
    rec->clear();
    key->doDeviceConvert(true);
    ASSERT_TRUE(rec->waitForEntry(kPresent));
    ASSERT_TRUE(rec->waitForEntry(ev("convertDeviceFinishSignal")));
    EXPECT_EQ(token->productId(), vorsim::kBootloaderProductId);
    EXPECT_NE(key->currentDevice(), before);
    EXPECT_NE(key->currentDevice(), CVorKey::kEmptySlot);
    // The flag is still up after convertDeviceFinishSignal; this test runs the switch alone, not
    // the re-enumeration workflow that clears it.
    EXPECT_TRUE(key->isSwitching()) << "the re-enumeration workflow clears it";
    // Presence reports are stripped because only their count may vary; a departure must never
    // appear.
    EXPECT_EQ(without(rec->timeline(), kPresent),
              (std::vector<std::string>{
                  ev("changeIsSwitching", true), logLine("Your device is switching.."),
                  logLine("Convert device success!"), ev("isOperatorSuccess", true),
                  ev("convertDeviceFinishSignal")}));
    EXPECT_FALSE(has(rec->timeline(), kGone));
    EXPECT_EQ(token->receivedHex().size(), 1u);
    // The controller resumes and connects again under the new handle before it is queried.
    key->isSuspend(false);
    key->connectDevice();
    EXPECT_TRUE(key->IsBootLoader());
    EXPECT_TRUE(token->state().applets.empty()) << "entering bootloader mode deletes the applets";
}

// The answer the token gives to the switch's confirmation, and the entry that must follow the flag
// being cleared.
struct RefusalRow {
    const char* name;
    vorsim::Confirmation confirmation;
    std::string outcome;
};

void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }

class SwitchRefusalTest : public RunnerE2ETest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(SwitchRefusalTest, TokenStaysAndTheFlagIsCleared) {
    plugInMode(vorsim::TokenMode::Normal);
    token->setConfirmation(GetParam().confirmation);
    Pipe pipe = openPipe(vorlanewallet::VM);
    ASSERT_EQ(client
                  ->getConvertScriptInfo(kModel, pipe.sessionID, pipe.serial, pipe.receipt,
                                         SCRIPT_ALL, ENV_VM)
                  .code,
              kServerCodeSuccess);
    rec->clear();
    key->doDeviceConvert(true);
    ASSERT_TRUE(rec->waitForEntry(logLine("ConvertDevice error, please try again.")));
    // The controller is destroyed first, so the timeline is compared once nothing can add to it.
    key.reset();
    EXPECT_EQ(rec->timeline(),
              (std::vector<std::string>{ev("changeIsSwitching", true),
                                        logLine("Your device is switching.."),
                                        ev("changeIsSwitching", false), GetParam().outcome,
                                        logLine("ConvertDevice error, please try again.")}));
    // One plug in all: the token never left the bus.
    EXPECT_EQ(token->plugCount(), 1);
    EXPECT_EQ(token->state().mode, vorsim::TokenMode::Normal);
}

// A refusal on the device yields userCancelSignal; a failed confirmation yields isOperatorSuccess
// false.
INSTANTIATE_TEST_SUITE_P(
    Table, SwitchRefusalTest,
    ::testing::Values(RefusalRow{"Refused", vorsim::Confirmation::Refuse, ev("userCancelSignal")},
                      RefusalRow{"Failed", vorsim::Confirmation::Fail,
                                 ev("isOperatorSuccess", false)}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return info.param.name; });

TEST_F(RunnerE2ETest, FirmwareRunEndsBackInNormalModeWithTheNewVersion) {
    plugInMode(vorsim::TokenMode::Bootloader);
    // The firmware run starts in bootloader mode, so the pipe is opened in the BOOTLOADER
    // environment.
    Pipe pipe = openPipe(vorlanewallet::BOOTLOADER);
    ASSERT_EQ(pipe.verifyCode, kServerCodeSuccess);
    UpdateScriptResult script = client->getCosUpdateScript(pipe.sessionID, pipe.serial, "1.0.22",
                                                           pipe.receipt, vorlanewallet::BOOTLOADER);
    ASSERT_EQ(script.code, kServerCodeSuccess);
    rec->clear();
    key->doCosUpdate();
    // The run ends with the token back in normal mode on the bus, so the test waits for its
    // presence report.
    ASSERT_TRUE(rec->waitForEntry(kPresent));
    std::vector<std::string> t = without(rec->timeline(), kPresent);
    ASSERT_GE(t.size(), 3u);
    // Progress starts at 0.0 and the run ends with success, progress 1.0 and the success signal,
    // in that order.
    EXPECT_EQ(t.front(), evf("changeCosUpdateProgress", 0.0f));
    EXPECT_EQ(std::vector<std::string>(t.end() - 3, t.end()),
              (std::vector<std::string>{ev("isOperatorSuccess", true),
                                        evf("changeCosUpdateProgress", 1.0f),
                                        ev("cosUpdateSuccessSignal")}));
    EXPECT_TRUE(has(t, ev("changeIsSwitching", true))) << "the last lines raise the flag";
    EXPECT_FALSE(has(rec->timeline(), kGone));
    EXPECT_EQ(token->state().mode, vorsim::TokenMode::Normal);
    EXPECT_EQ(token->productId(), vorsim::kNormalProductId);
    // The controller must connect again before it can read the new firmware version, 1022.
    key->isSuspend(false);
    key->connectDevice();
    EXPECT_FALSE(key->IsBootLoader());
    EXPECT_EQ(key->getCosversion(), "1022");
}

TEST_F(RunnerE2ETest, BluetoothRunShowsItsImagesAfterTheFirstLine) {
    plugInMode(vorsim::TokenMode::Bootloader);
    Pipe pipe = openPipe(vorlanewallet::BOOTLOADER);
    ASSERT_EQ(pipe.verifyCode, kServerCodeSuccess);
    std::vector<std::string> list;
    ASSERT_NO_FATAL_FAILURE(fetchImages(pipe, {40, 41, 42, 43}, vorlanewallet::BOOTLOADER, list));
    UpdateScriptResult script = client->getBlueToothUpdateScript(
        pipe.sessionID, pipe.serial, "1.0.3", pipe.receipt, vorlanewallet::BOOTLOADER);
    ASSERT_EQ(script.code, kServerCodeSuccess);
    // The script the server just wrote is read from the working directory; empty lines are
    // dropped, as they are never sent.
    std::vector<std::string> lines = key->GetScriptFromFile("bluetoothUpdateScript");
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    ASSERT_GE(lines.size(), 2u);
    token->clearReceived();
    rec->clear();
    key->doToothUpdate(list);
    // The images go in after the first script line, in list order. With lines L0, L1 and images 40
    // to 43, the token must receive L0, 40, 41, 42, 43, L1.
    std::vector<std::string> expected = {lower(lines[0])};
    for (const std::string& image : list) expected.push_back(lower(image));
    for (size_t i = 1; i < lines.size(); ++i) expected.push_back(lower(lines[i]));
    EXPECT_EQ(token->receivedHex(), expected);
    EXPECT_EQ(token->state().screen, (std::vector<uint16_t>{40, 41, 42, 43}));
    // The token's Bluetooth version is now the script's 1.0.3, stored as 0x0103.
    EXPECT_EQ(token->state().bluetoothVersion, 0x0103);
    std::vector<std::string> t = rec->timeline();
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[0], evf("changeBlueToothUpdateProgress", 0.0f));
    // The first-line progress comes first, then the click the token reports, and success with
    // progress 1.0 comes last.
    EXPECT_EQ(t[1], ev("okIsClick"));
    EXPECT_EQ(std::vector<std::string>(t.end() - 2, t.end()),
              (std::vector<std::string>{ev("isOperatorSuccess", true),
                                        evf("changeBlueToothUpdateProgress", 1.0f)}));
}

TEST_F(RunnerE2ETest, ImageListArrivesOnTheScreenInOrder) {
    plugInMode(vorsim::TokenMode::Normal);
    Pipe pipe = openPipe(vorlanewallet::VM);
    std::vector<std::string> list;
    // The ids are not sorted, so the screen's order shows that the list's order is kept.
    ASSERT_NO_FATAL_FAILURE(fetchImages(pipe, {21, 22, 23, 19}, vorlanewallet::VM, list));
    rec->clear();
    key->ExcuteImageScriptThread(list);
    EXPECT_EQ(token->state().screen, (std::vector<uint16_t>{21, 22, 23, 19}));
    // Running an image list sends no signal at all.
    EXPECT_TRUE(rec->timeline().empty());
}

}  // namespace
