// The firmware road: the mode switch, the re-enumeration, the bootloader and firmware updates
// with the reinstallation of the applets the bootloader erased, the Bluetooth update and the
// device-screen pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "appletstorestore.h"
#include "firmwareroadfixture.h"
#include "loggedlinegate.h"
#include "scriptcommands.h"
#include "versions.h"
#include "vorlanewallet.pb.h"
#include "windowfollower.h"

namespace {

using namespace firmwareroad;
using vorlanewallet::BootloaderScriptRequest;
using vorlanewallet::ConvertScriptRequest;
using vorlanewallet::CosScriptRequest;
using vorlanewallet::ScriptRequest;

// Walks the whole road in one test: the switch in normal mode, the re-enumeration in bootloader
// mode, the preparation pictures, the bootloader then firmware update, and a last re-enumeration
// that reinstalls the applets. Each stage clears the records first, so its expectations see only
// its own requests and script commands.
TEST_F(FirmwareRoad, UpdatesTheFirmwareAndReinstallsEveryApplet) {
    startVerifiedWithRows();  // U2F and BTC held, both at 1.0.21
    // Drops the requests and commands of the start-up verification, so the first stage counts only
    // what the switch causes.
    clearRecords();

    // Normal mode: the switch, confirmed on the device.
    switchToBootloader();
    // inOrder lets other events lie between these, so only their relative order is checked.
    EXPECT_TRUE(m_timeline.inOrder({"busy:true", "switching:true", "log:Your device is switching..",
                                    "log:Convert device success!", "operator:true", "converted"}))
        << dump(m_timeline.events());
    // The switch script is asked for only after one server certificate and one receipt check, the
    // pair that sets up the secure pipe.
    EXPECT_EQ(requestedMethods(),
              (std::vector<std::string>{"getServeCert", "verifyRecipt", "getConvertScript"}));
    const auto convert = m_server->requests().of<ConvertScriptRequest>(SimMethod::getConvertScript);
    ASSERT_EQ(convert.size(), 1u);
    // The environment names the mode the request is made from: VM here in normal mode, BOOTLOADER
    // in switchBackToNormalMode.
    EXPECT_EQ(convert[0].scripttype(), ConvertScriptRequest::ALLSCRIPT);
    EXPECT_EQ(convert[0].envtype(), vorlanewallet::VM);
    // The token got one script command, the switch, and now holds no applets; that loss is what
    // the last stage has to make good.
    EXPECT_EQ(tokenRecord(), std::vector<std::string>{"switch"});
    EXPECT_TRUE(m_token->state().applets.empty());

    // Re-enumeration in bootloader mode: pipe, pictures, logo. The server's logo changed since
    // the verification: the device stores the one of the pictures fetched now.
    clearRecords();
    // The new logo is two lines whose data the token joins into its stored logo: 40 bytes of 0x3c,
    // then 20 of 0xc3, 60 in all.
    const vorsim::Bytes newLogoStart(40, 0x3c);
    const vorsim::Bytes newLogoEnd(20, 0xc3);
    const std::vector<std::string> newLogo = {vorsim::script::storeLogoLine(0, false, newLogoStart),
                                              vorsim::script::storeLogoLine(1, true, newLogoEnd)};
    vorsim::SimCatalogue changed = firmwareCatalogue();
    // Replacing the script under key 34 is what changes the logo sent to the device; each line
    // keeps its trailing newline.
    changed.imageScripts[34] = newLogo[0] + "\n" + newLogo[1] + "\n";
    m_server->setCatalogue(changed);
    // The token is now in bootloader mode, so this re-enumeration takes the bootloader branch.
    reenumerate();
    EXPECT_TRUE(
        m_timeline.inOrder({"busy:true", "switching:true", "bootloader:true", "cosUpdate:true",
                            "bluetoothUpdate:false", "switching:false", "busy:false"}))
        << dump(m_timeline.events());
    // No applet is reinstalled in bootloader mode, so no recovering event may appear.
    EXPECT_TRUE(m_timeline.startingWith("recovering:").empty());
    // The pipe is set up twice, then the pictures are fetched and the firmware version is asked
    // last.
    EXPECT_EQ(requestedMethods(),
              (std::vector<std::string>{"getServeCert", "verifyRecipt", "getServeCert",
                                        "verifyRecipt", "getImageScript", "getCosVersion"}));
    const auto certs =
        m_server->requests().of<vorlanewallet::ServerCertRequest>(SimMethod::getServeCert);
    ASSERT_EQ(certs.size(), 2u);
    // The first certificate is asked for verification, from the bootloader environment.
    EXPECT_EQ(certs[0].type(), vorlanewallet::ServerCertRequest_RequestType_VERIFY);
    EXPECT_EQ(certs[0].envtype(), vorlanewallet::BOOTLOADER);
    // The device stores the logo, then draws image 81.
    EXPECT_EQ(tokenRecord(), (std::vector<std::string>{"logo", "image:81"}));
    std::vector<std::string> logoLines;
    // Only logo commands are kept; the expected lines pass through lower() because receivedHex is
    // compared in lower case.
    for (const std::string& hex : m_token->receivedHex())
        if (commandKind(hex) == "logo") logoLines.push_back(hex);
    EXPECT_EQ(logoLines, (std::vector<std::string>{lower(newLogo[0]), lower(newLogo[1])}));
    // Expected stored logo: the 40 bytes of the first line followed by the 20 of the second.
    vorsim::Bytes storedLogo = newLogoStart;
    storedLogo.insert(storedLogo.end(), newLogoEnd.begin(), newLogoEnd.end());
    EXPECT_EQ(m_token->state().storedLogo, storedLogo);
    // "2000" here, against "2001" in failedFirmwareRun, where the old firmware is gone.
    EXPECT_EQ(m_model->key().getBootLoaderCurrentState(), QString("2000"));

    // The bootloader firmware page: the preparation pictures, then the update.
    clearRecords();
    // The same four pictures, in this order, open the update below; this call needs one pipe of
    // its own.
    m_model->showBitMapPrepareToUpdate();
    ASSERT_TRUE(waitForWorkflows());
    EXPECT_EQ(tokenRecord(),
              (std::vector<std::string>{"image:21", "image:22", "image:23", "image:19"}));
    EXPECT_EQ(requestedMethods(), (std::vector<std::string>{"getServeCert", "verifyRecipt"}));

    clearRecords();
    // The update restarts the device twice, once after the bootloader and once after the firmware,
    // so the final normal-mode plug is plugs + 2.
    const int plugs = m_token->plugCount();
    m_model->cosUpdateScriptThread();
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_TRUE(m_timeline.inOrder({"operator:true", "cosSucceeded"})) << dump(m_timeline.events());
    EXPECT_FALSE(m_timeline.has("cosFailed"));
    // Three pipe set-ups in all, each a certificate then a receipt check: one before the
    // bootloader script and two before the firmware script.
    EXPECT_EQ(requestedMethods(),
              (std::vector<std::string>{"getBootloaderVersion", "getServeCert", "verifyRecipt",
                                        "getBootloaderScript", "getServeCert", "verifyRecipt",
                                        "getServeCert", "verifyRecipt", "getCosScript"}));
    const auto bootloader =
        m_server->requests().of<BootloaderScriptRequest>(SimMethod::getBootloaderScript);
    ASSERT_EQ(bootloader.size(), 1u);
    // The request names 1.0.3, the bootloader version the token reports afterwards (0x0103);
    // without a bootloader script it stays 0x0102, as in firmwareWithoutBootloader.
    EXPECT_EQ(bootloader[0].bootloaderversion(), "1.0.3");
    EXPECT_EQ(bootloader[0].envtype(), vorlanewallet::BOOTLOADER);
    const auto cos = m_server->requests().of<CosScriptRequest>(SimMethod::getCosScript);
    ASSERT_EQ(cos.size(), 1u);
    // Versions pair as 1.0.22 with 0x1022 in the token state, checked below.
    EXPECT_EQ(cos[0].cosversion(), "1.0.22");
    EXPECT_EQ(tokenRecord(), (std::vector<std::string>{"bootloader", "image:21", "image:22",
                                                       "image:23", "image:19", "firmware"}));
    // The new bootloader restarted the device: the firmware went to it on its next plug.
    EXPECT_LT(plugOfFirst("bootloader"), plugOfFirst("firmware"));
    // Waits for the firmware's own restart into normal mode before re-enumerating.
    ASSERT_TRUE(m_token->waitPlugged(TokenMode::Normal, plugs + 2, kReplugBound));

    // Back in normal mode: every applet held before comes back at the newest version.
    clearRecords();
    reenumerate();
    // Exactly the two rows held before the switch are recovered, U2F first.
    EXPECT_EQ(m_timeline.startingWith("recovering:"),
              (std::vector<std::string>{"recovering:U2F", "recovering:BTC"}));
    EXPECT_TRUE(m_timeline.inOrder({"busy:true", "recovering:U2F", "progress:1", "recovering:BTC",
                                    "progress:1", "bootloader:false", "jump",
                                    "log:Data collection completed.", "cosUpdate:false",
                                    "bluetoothUpdate:true", "switching:false", "busy:false"}))
        << dump(m_timeline.events());
    // One install script per recovered applet, asked in the same order as the recovering events.
    const auto installs = m_server->requests().of<ScriptRequest>(SimMethod::getScript);
    ASSERT_EQ(installs.size(), 2u);
    EXPECT_EQ(installs[0].appletid(), kU2f);
    // Each is installed at the row's newest version: 1.0.21 for U2F, 1.0.22 for BTC, matching
    // keyNewVersion below.
    EXPECT_EQ(installs[0].appleversion(), "1.0.21");
    EXPECT_EQ(installs[1].appletid(), kBtc);
    EXPECT_EQ(installs[1].appleversion(), "1.0.22");

    const vorsim::TokenState state = m_token->state();
    EXPECT_EQ(state.mode, TokenMode::Normal);
    // Firmware 1.0.22 and bootloader 1.0.3 are both in place, and the firmware is marked intact.
    EXPECT_EQ(state.firmwareVersion, 0x1022);
    EXPECT_EQ(state.bootloaderVersion, 0x0103);
    EXPECT_TRUE(state.firmwareIntact);
    EXPECT_EQ(state.applets, (std::map<vorsim::Bytes, uint32_t>{{bytesOf(kU2f), 0x01000201},
                                                                {bytesOf(kBtc), 0x01000202}}));
    EXPECT_EQ(rowOf(kBtc).value("keyNewVersion").toString(), QString("1.0.22"));
    EXPECT_EQ(rowOf(kU2f).value("keyNewVersion").toString(), QString("1.0.21"));
    // The road must leave the switching flag down once everything is done.
    EXPECT_FALSE(m_model->key().isSwitching());
}

// Declared ahead so RoadCase can hold a launcher that takes the fixture itself.
class RoadFailure;

// One failure road: launch drives it, then the test checks the events, the absent prefixes, the
// token's command record and the final check in that order.
struct RoadCase {
    const char* name;
    bool inBootloader;  // starts on the bootloader firmware page, else verified with rows
    // An ASSERT failing inside the launcher returns from the lambda only; the test then goes on
    // and its own expectations fail with the timeline dumped.
    std::function<void(RoadFailure&)> launch;
    std::vector<std::string> events;  // in this order, others may lie between
    std::vector<std::string> absent;  // prefixes of events never seen
    std::vector<std::string> record;  // the token's record of script commands
    // Receives the token's final state and the server's request log for case-specific
    // expectations.
    std::function<void(const vorsim::TokenState&, vorsim::SimRequestLog&)> check;
};

// Re-exposes the fixture's protected members publicly, so the launch lambdas built outside the
// class can drive the model, token and server.
class RoadFailure : public FirmwareRoad, public ::testing::WithParamInterface<RoadCase> {
public:
    AppletListModel& model() { return *m_model; }
    vorsim::SimToken& token() { return *m_token; }
    vorsim::SimUpdateServer& server() { return *m_server; }
    using FirmwareRoad::reenumerate;
    using FirmwareRoad::switchToBootloader;
    using FirmwareRoad::waitFor;
    using FirmwareRoad::waitForEvent;
    using FirmwareRoad::waitForWorkflows;
};

// Each case starts in the mode it names, clears the records, runs its launcher, then waits for
// every workflow before any expectation.
TEST_P(RoadFailure, EndsAsTheDeviceDid) {
    const RoadCase& c = GetParam();
    // Bootloader cases start on the firmware page; the others start verified with the applet rows
    // listed.
    if (c.inBootloader)
        startInBootloader();
    else
        startVerifiedWithRows();
    clearRecords();

    c.launch(*this);
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    // Some of the events come from the controller's own threads.
    EXPECT_TRUE(waitFor([&] { return m_timeline.inOrder(c.events); })) << dump(m_timeline.events());
    // Every listed prefix must match no event; the prefix is printed so a failure names the one
    // that appeared.
    for (const std::string& prefix : c.absent)
        EXPECT_TRUE(m_timeline.startingWith(prefix).empty()) << prefix << "\n"
                                                             << dump(m_timeline.events());
    EXPECT_EQ(tokenRecord(), c.record);
    EXPECT_FALSE(m_model->key().isSwitching());
    // Runs last, after the common checks, on the state the road left.
    c.check(m_token->state(), m_server->requests());
}

// The server answers the method with code 000100; passFirst lets that many calls through first, so
// passFirst 1 on verifyRecipt lets the first pipe succeed and refuses the later ones.
void refuse(vorsim::SimUpdateServer& server, SimMethod method, int passFirst = 0) {
    vorsim::SimMethodControl control;
    control.forcedCode = "000100";
    control.passFirst = passFirst;
    server.controls().set(method, control);
}

// Normal mode with both applets, each present exactly once.
void expectAppletsKept(const vorsim::TokenState& state) {
    EXPECT_EQ(state.mode, TokenMode::Normal);
    EXPECT_EQ(state.applets.size(), 2u);
    for (const auto& aid : {kU2f, kBtc}) EXPECT_EQ(state.applets.count(bytesOf(aid)), 1u);
}

// Counts the logged requests of one method, decoded as Request.
template <typename Request>
size_t requestsOf(vorsim::SimRequestLog& log, SimMethod method) {
    return log.of<Request>(method).size();
}

// The firmware update stopped before its script was even asked for; the old firmware runs on.
std::function<void(const vorsim::TokenState&, vorsim::SimRequestLog&)> stoppedBeforeTheFirmware(
    uint16_t bootloaderVersion) {
    // Captures the bootloader version the run must have left: 0x0102 if the bootloader run failed,
    // 0x0103 if it succeeded before the pipe failed.
    return [bootloaderVersion](const vorsim::TokenState& s, vorsim::SimRequestLog& log) {
        EXPECT_EQ(s.mode, TokenMode::Bootloader);
        EXPECT_EQ(s.bootloaderVersion, bootloaderVersion);
        EXPECT_TRUE(s.firmwareIntact);
        // No firmware script was asked for, so the firmware stays intact and the device stays in
        // bootloader mode.
        EXPECT_EQ(requestsOf<CosScriptRequest>(log, SimMethod::getCosScript), 0u);
    };
}

// The server has no bootloader script to run: the firmware update goes straight on, and the
// device comes back in normal mode.
RoadCase firmwareWithoutBootloader(const char* name,
                                   std::function<void(vorsim::SimUpdateServer&)> noScript) {
    // Bootloader case: the script is withheld first, so the update sends only firmware lines and
    // records just "firmware".
    return RoadCase{name,
                    true,
                    [noScript](RoadFailure& r) {
                        noScript(r.server());
                        r.model().cosUpdateScriptThread();
                        // Waits for success and for every workflow before re-enumerating, so the
                        // re-enumeration sees the device in normal mode.
                        ASSERT_TRUE(r.waitForEvent("cosSucceeded"));
                        ASSERT_TRUE(r.waitForWorkflows());
                        // The re-enumeration is what raises the bootloader:false and jump events
                        // checked below.
                        r.reenumerate();
                    },
                    {"operator:true", "cosSucceeded", "bootloader:false", "jump", "busy:false"},
                    {"cosFailed"},
                    {"firmware"},
                    [](const vorsim::TokenState& s, vorsim::SimRequestLog&) {
                        EXPECT_EQ(s.mode, TokenMode::Normal);
                        EXPECT_EQ(s.firmwareVersion, 0x1022);
                        // The bootloader stays at 0x0102 because no bootloader script ran.
                        EXPECT_EQ(s.bootloaderVersion, 0x0102);
                    }};
}

// The server gives no Bluetooth script: the update fails at once, and the log says why.
RoadCase bluetoothScriptNotGiven(const char* name, vorsim::SimMethodControl notGiven) {
    // Normal-mode case: the failure comes before any line reaches the token, so the record is
    // empty, no operator:true or okIsClick appears, and the Bluetooth version stays 0x0105.
    return RoadCase{name,
                    false,
                    [notGiven](RoadFailure& r) {
                        r.server().controls().set(SimMethod::getBluetoothScript, notGiven);
                        r.model().toothUpdateScriptThread();
                    },
                    {"busy:true", "log:Could not get the Bluetooth update from the server.",
                     "operator:false", "bluetoothFailed", "busy:false"},
                    {"operator:true", "okIsClick"},
                    {},
                    [](const vorsim::TokenState& s, vorsim::SimRequestLog&) {
                        EXPECT_EQ(s.bluetoothVersion, 0x0105);
                    }};
}

// Not given by a refusal code.
vorsim::SimMethodControl refusal() {
    vorsim::SimMethodControl control;
    control.forcedCode = "000100";
    return control;
}

// Not given because the call fails in transport.
vorsim::SimMethodControl unreachable() {
    vorsim::SimMethodControl control;
    control.transportFailure = true;
    return control;
}

// Given with the script left out.
vorsim::SimMethodControl withoutScript() {
    vorsim::SimMethodControl control;
    control.omitScript = true;
    return control;
}

INSTANTIATE_TEST_SUITE_P(
    Road, RoadFailure,
    ::testing::Values(
        RoadCase{"refusedOnTheDevice",
                 false,
                 [](RoadFailure& r) {
                     // The token refuses the switch when the user is asked to confirm it.
                     r.token().setConfirmation(vorsim::Confirmation::Refuse);
                     // true asks for bootloader mode; switchBackToNormalMode passes false.
                     r.model().convertScriptThread(true);
                     // Both waits: userCancel comes before busy:false, and the case's events need
                     // both.
                     ASSERT_TRUE(r.waitForEvent("userCancel"));
                     ASSERT_TRUE(r.waitForEvent("busy:false"));
                 },
                 {"busy:true", "switching:true", "switching:false", "userCancel", "busy:false"},
                 {"operator:"},
                 {"switch"},
                 [](const vorsim::TokenState& s, vorsim::SimRequestLog&) { expectAppletsKept(s); }},
        RoadCase{
            "switchScriptsRefused",
            false,
            [](RoadFailure& r) {
                // With the convert script refused, no switch command reaches the token and no
                // switching or operator event appears.
                refuse(r.server(), SimMethod::getConvertScript);
                r.model().convertScriptThread(true);
            },
            {"busy:true", "log:convertScript error, please try again.", "userCancel", "busy:false"},
            {"switching:", "operator:"},
            {},
            [](const vorsim::TokenState& s, vorsim::SimRequestLog&) { expectAppletsKept(s); }},
        // The page re-enumerates after any switch result; nothing was erased.
        RoadCase{"failedSwitchKeepsTheApplets",
                 false,
                 [](RoadFailure& r) {
                     // The confirmation fails on the device rather than being refused.
                     r.token().setConfirmation(vorsim::Confirmation::Fail);
                     r.model().convertScriptThread(true);
                     ASSERT_TRUE(r.waitForEvent(kSwitchFailed));
                     // The switch ended before it: the re-enumeration raises the state anew.
                     ASSERT_TRUE(r.waitForWorkflows());
                     // Re-enumerating the still-normal device lists the applets again without
                     // recovering any.
                     r.reenumerate();
                 },
                 {"operator:false", "busy:true", "bootloader:false", "jump",
                  "log:Data collection completed.", "switching:false", "busy:false"},
                 {"recovering:", "userCancel"},
                 {"switch"},
                 [](const vorsim::TokenState& s, vorsim::SimRequestLog& log) {
                     expectAppletsKept(s);
                     // Nothing was erased, so no install script is asked.
                     EXPECT_EQ(requestsOf<ScriptRequest>(log, SimMethod::getScript), 0u);
                 }},
        RoadCase{"switchBackToNormalMode",
                 true,
                 [](RoadFailure& r) {
                     // From bootloader mode, false switches back to normal mode.
                     r.model().convertScriptThread(false);
                     ASSERT_TRUE(r.waitForEvent("converted"));
                     // The token's second plug, now in normal mode.
                     ASSERT_TRUE(r.token().waitPlugged(TokenMode::Normal, 2, kReplugBound));
                     r.reenumerate();
                 },
                 {"switching:true", "operator:true", "converted", "bootloader:false", "jump",
                  "switching:false", "busy:false"},
                 {"userCancel"},
                 {"switch"},
                 [](const vorsim::TokenState& s, vorsim::SimRequestLog& log) {
                     EXPECT_EQ(s.mode, TokenMode::Normal);
                     const auto convert = log.of<ConvertScriptRequest>(SimMethod::getConvertScript);
                     ASSERT_EQ(convert.size(), 1u);
                     // Asked from bootloader mode, unlike the VM environment of the normal-mode
                     // switch.
                     EXPECT_EQ(convert[0].envtype(), vorlanewallet::BOOTLOADER);
                     EXPECT_EQ(convert[0].scripttype(), ConvertScriptRequest::ALLSCRIPT);
                 }},
        firmwareWithoutBootloader("noBootloaderScript",
                                  [](vorsim::SimUpdateServer& server) {
                                      // No bootloader script by refusal.
                                      refuse(server, SimMethod::getBootloaderScript);
                                  }),
        firmwareWithoutBootloader("bootloaderScriptWithoutLines",
                                  [](vorsim::SimUpdateServer& server) {
                                      // No bootloader script because the answer leaves it out.
                                      vorsim::SimMethodControl empty;
                                      empty.omitScript = true;
                                      server.controls().set(SimMethod::getBootloaderScript, empty);
                                  }),
        RoadCase{"failedBootloaderRunStops",
                 true,
                 [](RoadFailure& r) {
                     // The second script line the token receives fails with 0x6a80; it is still a
                     // bootloader line, so the run stops with the old bootloader 0x0102.
                     r.token().failAtLine(2, 0x6a80);
                     r.model().cosUpdateScriptThread();
                 },
                 {"operator:false", "cosFailed", "busy:false"},
                 {"operator:true", "cosSucceeded"},
                 {"bootloader"},
                 stoppedBeforeTheFirmware(0x0102)},
        // The old firmware is gone: the bootloader reports it and will not switch back.
        RoadCase{"failedFirmwareRun",
                 true,
                 [](RoadFailure& r) {
                     // The bootloader script is refused, so the first lines sent are firmware
                     // lines and the third of them fails.
                     refuse(r.server(), SimMethod::getBootloaderScript);
                     r.token().failAtLine(3, 0x6a80);
                     r.model().cosUpdateScriptThread();
                     ASSERT_TRUE(r.waitForWorkflows());
                     // After the failure the model still sees bootloader mode and reads state
                     // "2001", against "2000" on the normal road.
                     ASSERT_TRUE(r.model().isBootLoader());
                     EXPECT_EQ(r.model().key().getBootLoaderCurrentState(), QString("2001"));
                 },
                 {"operator:false", "cosFailed", "busy:false"},
                 {"operator:true", "cosSucceeded"},
                 {"firmware"},
                 [](const vorsim::TokenState& s, vorsim::SimRequestLog&) {
                     EXPECT_EQ(s.mode, TokenMode::Bootloader);
                     EXPECT_FALSE(s.firmwareIntact);
                     // The version stays 0x1021 although the firmware is no longer intact.
                     EXPECT_EQ(s.firmwareVersion, 0x1021);
                 }},
        RoadCase{"pipeFailsAfterTheBootloaderUpdate",
                 true,
                 [](RoadFailure& r) {
                     // The first receipt check passes, so the bootloader is updated to 0x0103;
                     // every later pipe is refused before the firmware script.
                     refuse(r.server(), SimMethod::verifyRecipt, 1);
                     r.model().cosUpdateScriptThread();
                 },
                 {"log:establishSecurePipe error, please try again.", "operator:false", "cosFailed",
                  "busy:false"},
                 {"operator:true", "cosSucceeded"},
                 {"bootloader"},
                 stoppedBeforeTheFirmware(0x0103)},
        RoadCase{"deviceGoneDuringReenumeration",
                 false,
                 [](RoadFailure& r) {
                     // The token switches, then leaves before the re-enumeration runs, so the
                     // re-enumeration finds no device and logs its error.
                     r.switchToBootloader();
                     r.token().unplug();
                     r.model().switchingEnumThread();
                 },
                 {"operator:true", "busy:true", "log:SwitchingEnum error, please try again.",
                  "switching:false", "busy:false"},
                 {"bootloader:", "cosUpdate:", "bluetoothUpdate:", "recovering:"},
                 {"switch"},
                 [](const vorsim::TokenState& s, vorsim::SimRequestLog& log) {
                     EXPECT_EQ(s.mode, TokenMode::Bootloader);
                     // No pictures are fetched for a device that is gone.
                     EXPECT_EQ(requestsOf<vorlanewallet::ImageScriptRequest>(
                                   log, SimMethod::getImageScript),
                               0u);
                 }},
        RoadCase{"bluetoothUpdate",
                 false,
                 [](RoadFailure& r) {
                     // The update must end before the finish step is started.
                     r.model().toothUpdateScriptThread();
                     ASSERT_TRUE(r.waitForWorkflows());
                     r.model().blueToothFinishThread();
                 },
                 // The update's end ends the busy state, so the pairing tip has the keyboard.
                 {"okIsClick", "operator:true", "busy:false", "jump"},
                 {"bluetoothFailed"},
                 {"bluetooth", "image:40", "image:41", "image:42", "image:43", "bluetooth"},
                 [](const vorsim::TokenState& s, vorsim::SimRequestLog& log) {
                     // The request names 1.0.6, and the token reports 0x0106 afterwards.
                     EXPECT_EQ(s.bluetoothVersion, 0x0106);
                     const auto requests = log.of<vorlanewallet::BluetoothScriptRequest>(
                         SimMethod::getBluetoothScript);
                     ASSERT_EQ(requests.size(), 1u);
                     EXPECT_EQ(requests[0].bluetoothversion(), "1.0.6");
                 }},
        // Image 42 is missing from the server: nothing is drawn in its place.
        RoadCase{"bluetoothUpdateFails",
                 false,
                 [](RoadFailure& r) {
                     // Image 42 is removed from the catalogue and the picture scripts fetched
                     // again, so the set drawn below skips it.
                     vorsim::SimCatalogue c = firmwareCatalogue();
                     c.images.erase(42);
                     r.server().setCatalogue(c);
                     r.model().getImageScript();
                     // The second Bluetooth line, after the first and the three pictures.
                     r.token().failAtLine(5, 0x6a80);
                     r.model().toothUpdateScriptThread();
                 },
                 {"okIsClick", "operator:false", "bluetoothFailed"},
                 {"operator:true"},
                 {"bluetooth", "image:40", "image:41", "image:43", "bluetooth"},
                 [](const vorsim::TokenState& s, vorsim::SimRequestLog&) {
                     // The failed second line leaves the Bluetooth version at 0x0105.
                     EXPECT_EQ(s.bluetoothVersion, 0x0105);
                 }},
        bluetoothScriptNotGiven("bluetoothScriptRefused", refusal()),
        bluetoothScriptNotGiven("bluetoothServerUnreachable", unreachable()),
        bluetoothScriptNotGiven("bluetoothScriptWithoutLines", withoutScript()),
        RoadCase{"chosenFirmwareVersion",
                 true,
                 [](RoadFailure& r) {
                     // The catalogue's newest firmware is 1.0.23, but the chosen 1.0.22 is what
                     // the request names; the run ends in cosFailed with nothing sent to the token
                     // and the firmware left at 0x1021.
                     vorsim::SimCatalogue c = firmwareCatalogue();
                     c.firmware.versionNo = "1.0.23";
                     r.server().setCatalogue(c);
                     refuse(r.server(), SimMethod::getBootloaderScript);
                     r.model().testInstallCosThread("1.0.22");
                 },
                 {"verifying:false", "operator:false", "cosFailed", "busy:false"},
                 {"operator:true"},
                 {},
                 [](const vorsim::TokenState& s, vorsim::SimRequestLog& log) {
                     EXPECT_EQ(s.firmwareVersion, 0x1021);
                     const auto cos = log.of<CosScriptRequest>(SimMethod::getCosScript);
                     ASSERT_EQ(cos.size(), 1u);
                     EXPECT_EQ(cos[0].cosversion(), "1.0.22");
                 }}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return info.param.name; });

// The token leaves while the switch to bootloader mode waits for the user's confirmation on
// it: the window turns to the start screen at once, as for any unplug, and the road takes the
// device back when it returns, in the mode it is in.
struct GoneCase {
    // Printed as the parameter's name in test output.
    const char* name;
    // The mode the token comes back in; in bootloader mode its applets are cleared, as the switch
    // erases them.
    TokenMode back;  // bootloader mode: the device switched, but its answer was lost
};

// Lets gtest print a case by its name.
void PrintTo(const GoneCase& row, std::ostream* os) { *os << row.name; }

class GoneDuringTheConfirmation : public FirmwareRoad,
                                  public ::testing::WithParamInterface<GoneCase> {};

// The window follower re-enumerates after any switch result and follows presence, as the program's
// page does, so the screens it records can be checked.
TEST_P(GoneDuringTheConfirmation, ShowsTheStartScreenAndTakesTheDeviceBack) {
    startVerifiedWithRows();
    WindowFollower window(*m_model);
    window.reenumerateAfterAnySwitchResult();
    window.followPresence();
    clearRecords();
    // The switch stands at the device's confirmation when the token leaves.
    ASSERT_NO_FATAL_FAILURE(holdTheSwitchAtTheConfirmation());
    // The page's re-enumeration stands where it is about to look for the device.
    LoggedLineGate lookingForTheDevice(QStringLiteral("SwitchingEnum"));
    // Unplugging during the confirmation ends the switch with kSwitchFailed and sends the window
    // to the start screen.
    m_token->unplug();
    EXPECT_TRUE(
        waitFor([&] { return window.showsStartScreen() && m_timeline.has(kSwitchFailed); }, 5000))
        << dump(m_timeline.events());
    // waitReached with zero time is polled by waitFor until the re-enumeration stands at the gate.
    ASSERT_TRUE(waitFor([&] {
        return lookingForTheDevice.waitReached(std::chrono::milliseconds(0));
    })) << dump(m_timeline.events());
    // Held at the gate, the re-enumeration must not have moved the window off the start screen.
    EXPECT_TRUE(window.showsStartScreen()) << dump(m_timeline.events());

    const TokenMode back = GetParam().back;
    // The returning device's state is set while it is away; a bootloader return also loses its
    // applets.
    m_token->modify([back](vorsim::TokenState& s) {
        s.mode = back;
        if (back == TokenMode::Bootloader) s.applets.clear();
    });
    // Plugged first, then the gate opened, so the re-enumeration finds the returned device.
    m_token->plug();
    lookingForTheDevice.open();
    ASSERT_TRUE(waitFor([&] {
        // bootloader:true for a bootloader return, jump for a normal one.
        return m_timeline.has(back == TokenMode::Bootloader ? "bootloader:true" : "jump");
    })) << dump(m_timeline.events());
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    // One move to the start screen and one back to the main screen, nothing more.
    EXPECT_EQ(window.screens(), (std::vector<std::string>{"start", "main"}))
        << dump(m_timeline.events());
    EXPECT_EQ(m_model->isBootLoader(), back == TokenMode::Bootloader);
    // The applets-to-restore file, looked up by the token's serial.
    const AppletsOfDevice kept =
        readAppletsToRestore(kAppletsToRestoreFile).record[m_token->state().serial];
    // In bootloader mode the road sets the device up itself and keeps both applets on record for
    // this serial; in normal mode nothing needs keeping.
    if (back == TokenMode::Bootloader) {
        // The road's own set-up of bootloader mode: the device shows the logo.
        EXPECT_EQ(tokenRecord(), (std::vector<std::string>{"switch", "logo", "image:81"}));
        EXPECT_EQ(kept.size(), 2u);
    } else {
        expectAppletsKept(m_token->state());
        EXPECT_TRUE(kept.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Road, GoneDuringTheConfirmation,
                         ::testing::Values(GoneCase{"backInNormalMode", TokenMode::Normal},
                                           GoneCase{"backInBootloaderMode", TokenMode::Bootloader}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) {
                             // Names each instance after its case.
                             return info.param.name;
                         });

// One picture set: the call that shows it, the images the token must have drawn in order, and
// whether one pipe is set up first.
struct ImageSetCase {
    const char* name;
    std::function<void(AppletListModel&, vorsim::SimUpdateServer&)> show;
    std::vector<uint16_t> drawn;  // image numbers, in order
    // True when exactly one server certificate is asked before drawing; false when none is.
    bool pipeFirst;
};

class ImageSet : public FirmwareRoad, public ::testing::WithParamInterface<ImageSetCase> {};

// The screen is cleared after verification, so only this call's drawings are compared.
TEST_P(ImageSet, DrawsTheSetInOrder) {
    const ImageSetCase& c = GetParam();
    start();
    verify();
    clearRecords();
    m_token->modify([](vorsim::TokenState& s) { s.screen.clear(); });

    c.show(*m_model, *m_server);
    ASSERT_TRUE(waitForWorkflows());
    EXPECT_EQ(m_token->state().screen, c.drawn);
    // Counts certificates only, so a refused receipt check still counts one.
    EXPECT_EQ(
        m_server->requests().of<vorlanewallet::ServerCertRequest>(SimMethod::getServeCert).size(),
        c.pipeFirst ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Road, ImageSet,
    ::testing::Values(
        ImageSetCase{"logo", [](AppletListModel& m, auto&) { m.showBitMapLogo(); }, {81}, false},
        ImageSetCase{"prepareToUpdate",
                     [](AppletListModel& m, auto&) { m.showBitMapPrepareToUpdate(); },
                     {21, 22, 23, 19},
                     true},
        ImageSetCase{"prepareToUpdateWithoutPipe",
                     [](AppletListModel& m, vorsim::SimUpdateServer& s) {
                         // The refused receipt check stops the pipe, so nothing is drawn though
                         // one certificate was asked.
                         refuse(s, SimMethod::verifyRecipt);
                         m.showBitMapPrepareToUpdate();
                     },
                     {},
                     true},
        ImageSetCase{"blueToothToUpdate",
                     [](AppletListModel& m, auto&) { m.showBitMapBlueToothToUpdate(); },
                     {40, 41, 42, 43},
                     true},
        ImageSetCase{"updateCompleted",
                     [](AppletListModel& m, auto&) { m.showBitMapUpdateCompleted(); },
                     {1, 2},
                     false},
        ImageSetCase{"updateFailedOnAWorker",
                     [](AppletListModel& m, auto&) { m.showBitMapUpdateFailedThread(); },
                     {91, 92},
                     false},
        ImageSetCase{"rollback",
                     [](AppletListModel& m, auto&) { m.showBitMapRollback(); },
                     {11, 12, 13},
                     false},
        ImageSetCase{"clean", [](AppletListModel& m, auto&) { m.showBitMapClean(); }, {82}, false},
        ImageSetCase{
            "singleImage", [](AppletListModel& m, auto&) { m.testImageScript("81"); }, {81}, true}),
    [](const ::testing::TestParamInfo<ImageSetCase>& info) { return info.param.name; });

// A device takes its own time to leave after its new bootloader restarts it, as it does on a
// loaded machine, up to seconds: the firmware goes to the device that comes back, never to the
// one leaving.
struct DepartureCase {
    // Printed as the parameter's name in test output.
    const char* name;
    // How long after the bootloader's answer the device leaves; the second delay given to the
    // token is 100 ms in every case.
    std::chrono::milliseconds leave;  // from the bootloader's answer to the device leaving
};

// Lets gtest print a case by its name.
void PrintTo(const DepartureCase& row, std::ostream* os) { *os << row.name; }

class SlowDeparture : public FirmwareRoad, public ::testing::WithParamInterface<DepartureCase> {};

// The firmware must reach the device's next plug even when the old device lingers before leaving.
TEST_P(SlowDeparture, TheFirmwareWaitsForTheDeviceTheBootloaderRestarted) {
    startInBootloader();
    clearRecords();
    // The departure delay varies by case.
    m_token->setReenumerationDelays(GetParam().leave, std::chrono::milliseconds(100));
    const int plugs = m_token->plugCount();
    m_model->cosUpdateScriptThread();
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_TRUE(m_timeline.inOrder({"operator:true", "cosSucceeded"})) << dump(m_timeline.events());
    EXPECT_FALSE(m_timeline.has("cosFailed")) << dump(m_timeline.events());
    // The bootloader went to an earlier plug than the firmware.
    EXPECT_LT(plugOfFirst("bootloader"), plugOfFirst("firmware"));
    // Two plugs after the start: the restart after the bootloader, then the one after the
    // firmware, in normal mode.
    ASSERT_TRUE(m_token->waitPlugged(TokenMode::Normal, plugs + 2, kReplugBound));
    EXPECT_EQ(m_token->state().firmwareVersion, 0x1022);
}

// Delays of 1.5 s and 4 s.
INSTANTIATE_TEST_SUITE_P(
    Delays, SlowDeparture,
    ::testing::Values(DepartureCase{"inOneAndAHalfSeconds", std::chrono::milliseconds(1500)},
                      DepartureCase{"inFourSeconds", std::chrono::milliseconds(4000)}),
    [](const ::testing::TestParamInfo<DepartureCase>& info) { return info.param.name; });

// The bootloader page asks for the pictures on the GUI thread: while another operation runs
// they are refused at once, instead of freezing the window, with no failure line that the
// running operation would seem to tell.
TEST_F(FirmwareRoad, PreparationPicturesNeverHoldTheWindowBehindAnotherWorkflow) {
    // The bootloader-version call is held for 8 seconds, so the firmware update is still running
    // when the pictures are asked.
    startInBootloader();
    clearRecords();
    vorsim::SimMethodControl slow;
    slow.delay = std::chrono::seconds(8);
    m_server->controls().set(SimMethod::getBootloaderVersion, slow);
    m_model->cosUpdateScriptThread();
    // Waits until the update has reached the server, so it is surely running.
    ASSERT_TRUE(waitFor([&] { return !m_server->requests().all().empty(); }));

    // Must return at once without logging a failure line.
    m_model->showBitMapPrepareToUpdate();
    EXPECT_FALSE(m_timeline.has("log:showBitMapPrepareToUpdate error, please try again."))
        << dump(m_timeline.events());
    // The update still runs after the call returned, so the call did not wait for it.
    EXPECT_FALSE(m_model->waitForWorkers(std::chrono::milliseconds(0)))
        << "the update ended before the call returned";
    // Lets the held update finish before the fixture tears down.
    ASSERT_TRUE(waitForWorkflows());
}

// Blank lines between and after the two logo lines must be skipped, not sent as empty commands.
TEST_F(FirmwareRoad, StoresTheLogoLineByLineWithoutBlankLines) {
    const vorsim::Bytes first(40, 0x5a);
    const vorsim::Bytes second(30, 0xa5);
    const std::string line1 = vorsim::script::storeLogoLine(0, false, first);
    const std::string line2 = vorsim::script::storeLogoLine(1, true, second);
    vorsim::SimCatalogue c = firmwareCatalogue();
    // Two newlines after each line put blank lines in the script.
    c.imageScripts[34] = line1 + "\n\n" + line2 + "\n\n";
    m_server->setCatalogue(c);
    start();
    verify();
    clearRecords();

    // Uses the picture scripts fetched during start-up; no request reaches the server.
    m_model->storeBootloaderLogo();
    // Exactly the two lines are sent, in order, in lower-case hex.
    EXPECT_EQ(m_token->receivedHex(), (std::vector<std::string>{lower(line1), lower(line2)}));
    // The stored logo is the 40 bytes of the first line followed by the 30 of the second, 70 in
    // all.
    vorsim::Bytes logo = first;
    logo.insert(logo.end(), second.begin(), second.end());
    EXPECT_EQ(m_token->state().storedLogo, logo);
    EXPECT_TRUE(m_server->requests().all().empty());
}

}  // namespace
