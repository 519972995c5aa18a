// The applets a switch to bootloader mode erases come back, whatever happens on the way: replugs,
// a device gone during the re-enumeration or an update, server faults, a failed reinstall, a
// restart of the program, another device in between.

#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <string>
#include <vector>

#include "appletstorestore.h"
#include "firmwareroadfixture.h"
#include "vorlanewallet.pb.h"

namespace {

using namespace firmwareroad;

const std::string kNotYetRestored = "log:These applications are not yet restored: ";
const std::string kPlugInAgain = ". Plug your Quorvix device in again to retry.";

class AppletRecovery : public FirmwareRoad {
public:
    AppletListModel& model() { return *m_model; }
    vorsim::SimToken& token() { return *m_token; }
    vorsim::SimUpdateServer& server() { return *m_server; }
    Timeline& timeline() { return m_timeline; }
    using FirmwareRoad::reenumerate;
    using FirmwareRoad::waitForEvent;
    using FirmwareRoad::waitForWorkflows;

    // The device is back on the bus (by itself or plugged again): the main window verifies it,
    // and in normal mode builds the rows.
    void verifyOnReturn(size_t insertsBefore) {
        ASSERT_TRUE(waitForEvent("insert:true:false", insertsBefore + 1))
            << dump(m_timeline.events());
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        const size_t verified = m_timeline.count("verifying:false");
        m_model->verifyDeviceThread();
        ASSERT_TRUE(waitForEvent("verifying:false", verified + 1)) << dump(m_timeline.events());
        if (!m_model->isBootLoader()) buildRows();
    }

    void replug() {
        const size_t inserts = m_timeline.count("insert:true:false");
        const size_t gone = m_timeline.count("insert:false:false");
        m_token->unplug();
        ASSERT_TRUE(waitForEvent("insert:false:false", gone + 1)) << dump(m_timeline.events());
        m_token->plug();
        verifyOnReturn(inserts);
    }

    // The device, unplugged during a workflow and seen gone once it ended, is plugged again.
    void plugBack() {
        ASSERT_TRUE(waitFor([&] {
            const auto announced = m_timeline.startingWith("insert:");
            return !announced.empty() && announced.back() == "insert:false:false";
        })) << dump(m_timeline.events());
        const size_t inserts = m_timeline.count("insert:true:false");
        m_token->plug();
        verifyOnReturn(inserts);
    }

    // The update started on the bootloader firmware page, as far as the device's restart.
    void updateFirmware() {
        const int plugs = m_token->plugCount();
        m_model->cosUpdateScriptThread();
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        ASSERT_TRUE(m_timeline.has("cosSucceeded")) << dump(m_timeline.events());
        ASSERT_TRUE(m_token->waitPlugged(TokenMode::Normal, plugs + 1, kReplugBound));
    }

    // An update that fails, on the bootloader firmware page.
    void updateFails() {
        const size_t failed = m_timeline.count("cosFailed");
        m_model->cosUpdateScriptThread();
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        ASSERT_EQ(m_timeline.count("cosFailed"), failed + 1) << dump(m_timeline.events());
    }

    // The program is closed and started again; the device stays plugged.
    void restart() {
        ASSERT_TRUE(m_model->waitForWorkers(std::chrono::seconds(30)));
        m_tester.reset();
        m_model.reset();
        const size_t inserts = m_timeline.count("insert:true:false");
        m_model = std::make_unique<AppletListModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_timeline.watch(*m_model);
        m_model->key().monitorThread();
        verifyOnReturn(inserts);
    }

    void setAllMethods(const vorsim::SimMethodControl& control) {
        for (size_t m = 0; m < vorsim::kSimMethodCount; ++m)
            m_server->controls().set(static_cast<vorsim::SimMethod>(m), control);
    }

    void expectEveryAppletBack() {
        const vorsim::TokenState state = m_token->state();
        EXPECT_EQ(state.mode, TokenMode::Normal);
        EXPECT_EQ(state.applets, (std::map<vorsim::Bytes, uint32_t>{{bytesOf(kU2f), 0x01000201},
                                                                    {bytesOf(kBtc), 0x01000202}}));
        EXPECT_TRUE(m_timeline.has("recovering:U2F")) << dump(m_timeline.events());
        EXPECT_TRUE(m_timeline.has("recovering:BTC")) << dump(m_timeline.events());
        const auto busy = m_timeline.startingWith("busy:");
        ASSERT_FALSE(busy.empty());
        EXPECT_EQ(busy.back(), "busy:false") << dump(m_timeline.events());
        EXPECT_EQ(rowOf(kBtc).value("keyNewVersion").toString(), QString("1.0.22"));
        EXPECT_EQ(rowOf(kU2f).value("keyNewVersion").toString(), QString("1.0.21"));
        EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile)) << dump(m_timeline.events());
        EXPECT_FALSE(m_model->key().isSwitching());
    }
};

void refuse(vorsim::SimUpdateServer& server, vorsim::SimMethod method, int passFirst = 0) {
    vorsim::SimMethodControl control;
    control.forcedCode = "000100";
    control.passFirst = passFirst;
    server.controls().set(method, control);
}

vorsim::SimMethodControl transportFailure() {
    vorsim::SimMethodControl down;
    down.transportFailure = true;
    return down;
}

// On the bootloader page, the device leaves at a line of the update scripts (the bootloader
// script's lines come first) and comes back in bootloader mode; the next update succeeds.
void goneAtScriptLine(AppletRecovery& r, int line) {
    r.reenumerate();
    const size_t inserts = r.timeline().count("insert:true:false");
    r.token().unplugAtLine(line, std::chrono::milliseconds(100));
    r.updateFails();
    r.verifyOnReturn(inserts);
    r.updateFirmware();
    r.reenumerate();
}

// The server fails when Start is pressed on the bootloader page; the user replugs and retries.
void failsAtStart(AppletRecovery& r, const std::function<void()>& serverFault) {
    r.reenumerate();
    serverFault();
    r.updateFails();
    r.server().controls().reset();
    r.replug();
    r.updateFirmware();
    r.reenumerate();
}

const std::vector<std::string> kFirmwareNotHad = {
    "log:Could not get the firmware update from the server.",
    "log:cosUpdateScript error, please try again."};

struct RecoveryCase {
    const char* name;
    // From the confirmed switch (the device on its way to bootloader mode) to the device back
    // in normal mode with the rows built.
    std::function<void(AppletRecovery&)> road;
    std::vector<std::string> logLines;  // user log lines seen on the way
};

class RecoveryRoad : public AppletRecovery, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryRoad, EveryAppletComesBack) {
    startVerifiedWithRows();  // U2F and BTC held, both at 1.0.21
    clearRecords();
    switchToBootloader();

    GetParam().road(*this);
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    for (const std::string& line : GetParam().logLines)
        EXPECT_TRUE(m_timeline.has(line)) << line << "\n" << dump(m_timeline.events());
    expectEveryAppletBack();
}

INSTANTIATE_TEST_SUITE_P(
    Road, RecoveryRoad,
    ::testing::Values(RecoveryCase{"plainRoad",
                                   [](AppletRecovery& r) {
                                       r.reenumerate();
                                       r.updateFirmware();
                                       r.reenumerate();
                                   },
                                   {}},
                      RecoveryCase{"replugOnTheBootloaderPage",
                                   [](AppletRecovery& r) {
                                       r.reenumerate();
                                       r.replug();
                                       r.updateFirmware();
                                       r.reenumerate();
                                   },
                                   {}},
                      RecoveryCase{"goneDuringTheReenumerationBackInTime",
                                   [](AppletRecovery& r) {
                                       r.token().unplug();
                                       r.model().switchingEnumThread();
                                       ASSERT_TRUE(r.waitForEvent("switching:true", 2));
                                       r.token().plug();
                                       ASSERT_TRUE(r.waitForWorkflows());
                                       ASSERT_TRUE(r.timeline().has("bootloader:true"));
                                       r.updateFirmware();
                                       r.reenumerate();
                                   },
                                   {}},
                      // The listing gives up after its full bound: this road takes half a minute.
                      RecoveryCase{"goneDuringTheReenumerationBackTooLate",
                                   [](AppletRecovery& r) {
                                       r.token().unplug();
                                       r.reenumerate();
                                       ASSERT_TRUE(r.timeline().has(
                                           "log:SwitchingEnum error, please try again."));
                                       r.plugBack();
                                       r.updateFirmware();
                                       r.reenumerate();
                                   },
                                   {}},
                      RecoveryCase{"goneAtLineSixOfTheBootloaderScript",
                                   [](AppletRecovery& r) { goneAtScriptLine(r, 6); },
                                   {}},
                      RecoveryCase{"goneAtLineSevenOfTheFirmwareScript",
                                   [](AppletRecovery& r) {
                                       refuse(r.server(), vorsim::SimMethod::getBootloaderScript);
                                       goneAtScriptLine(r, 7);
                                   },
                                   {}},
                      RecoveryCase{"serverDownWhenTheUpdateStarts",
                                   [](AppletRecovery& r) {
                                       failsAtStart(r,
                                                    [&] { r.setAllMethods(transportFailure()); });
                                   },
                                   kFirmwareNotHad},
                      RecoveryCase{"firmwareScriptRefused",
                                   [](AppletRecovery& r) {
                                       failsAtStart(r, [&] {
                                           refuse(r.server(), vorsim::SimMethod::getCosScript);
                                       });
                                   },
                                   kFirmwareNotHad},
                      RecoveryCase{"goneDuringTheFirstReinstall",
                                   [](AppletRecovery& r) {
                                       r.reenumerate();
                                       r.updateFirmware();
                                       r.token().unplugAtLine(2);
                                       r.reenumerate();
                                       r.plugBack();
                                   },
                                   {kNotYetRestored + "U2F, BTC" + kPlugInAgain}},
                      RecoveryCase{"serverDownDuringTheReinstall",
                                   [](AppletRecovery& r) {
                                       r.reenumerate();
                                       r.updateFirmware();
                                       r.server().controls().set(vorsim::SimMethod::getScript,
                                                                 transportFailure());
                                       r.reenumerate();
                                       r.server().controls().reset();
                                       r.replug();
                                   },
                                   {kNotYetRestored + "U2F, BTC" + kPlugInAgain}},
                      RecoveryCase{"restartOnTheBootloaderPage",
                                   [](AppletRecovery& r) {
                                       r.reenumerate();
                                       r.restart();
                                       r.updateFirmware();
                                       r.reenumerate();
                                   },
                                   {}},
                      RecoveryCase{"switchBackAfterARestart",
                                   [](AppletRecovery& r) {
                                       r.reenumerate();
                                       r.restart();
                                       const int plugs = r.token().plugCount();
                                       r.model().convertScriptThread(false);
                                       ASSERT_TRUE(r.waitForEvent("operator:true"));
                                       ASSERT_TRUE(r.token().waitPlugged(TokenMode::Normal,
                                                                         plugs + 1, kReplugBound));
                                       r.reenumerate();
                                       // The firmware was not updated: BTC comes back at the newest
                                       // version all the same, and the firmware is updated by
                                       // another road.
                                   },
                                   {}}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return info.param.name; });

TEST_F(AppletRecovery, AFailedReinstallIsRetriedAtEachPlugUntilItSucceeds) {
    startVerifiedWithRows();
    clearRecords();
    switchToBootloader();
    reenumerate();
    updateFirmware();

    // U2F comes back; every BTC install script is refused until the server mends.
    refuse(*m_server, vorsim::SimMethod::getScript, 1);
    reenumerate();
    const std::string btcLeft = kNotYetRestored + "BTC" + kPlugInAgain;
    EXPECT_EQ(m_timeline.count(btcLeft), 1u) << dump(m_timeline.events());
    replug();
    EXPECT_EQ(m_timeline.count(btcLeft), 2u) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.count("recovering:U2F"), 1u);
    EXPECT_EQ(m_timeline.count("recovering:BTC"), 2u);

    m_server->controls().reset();
    replug();
    EXPECT_EQ(m_timeline.count("recovering:BTC"), 3u);
    EXPECT_EQ(m_timeline.count(btcLeft), 2u);
    expectEveryAppletBack();
}

TEST_F(AppletRecovery, AnotherDeviceNeitherGetsNorTouchesTheApplets) {
    startVerifiedWithRows();
    clearRecords();
    switchToBootloader();
    reenumerate();
    QFile record(kAppletsToRestoreFile);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray kept = record.readAll();
    record.close();

    const std::shared_ptr<vorsim::SimToken> first = m_token;
    size_t gone = m_timeline.count("insert:false:false");
    first->unplug();
    ASSERT_TRUE(waitForEvent("insert:false:false", gone + 1));
    vorsim::TokenOptions other = genuineToken();
    other.state.serial = "VORIO00000000002";
    other.state.applets = {{bytesOf(kU2f), 0x01000201}};
    size_t inserts = m_timeline.count("insert:true:false");
    m_token = vorsim::SimToken::plugNew(other);
    verifyOnReturn(inserts);
    EXPECT_TRUE(m_timeline.startingWith("recovering:").empty()) << dump(m_timeline.events());
    EXPECT_EQ(m_token->state().applets.size(), 1u);
    EXPECT_TRUE(m_server->requests()
                    .of<vorlanewallet::ScriptRequest>(vorsim::SimMethod::getScript)
                    .empty());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), kept);
    record.close();

    // The first device, plugged again, gets its applets.
    gone = m_timeline.count("insert:false:false");
    m_token->unplug();
    ASSERT_TRUE(waitForEvent("insert:false:false", gone + 1));
    m_token = first;
    inserts = m_timeline.count("insert:true:false");
    m_token->plug();
    verifyOnReturn(inserts);
    updateFirmware();
    reenumerate();
    expectEveryAppletBack();
}

}  // namespace
