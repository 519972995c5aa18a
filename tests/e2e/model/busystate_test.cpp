// The busy state is one truth, derived from the operations that run: it comes up when the first
// one is asked for, goes when the last one ends, never between an operation and the one it
// hands over to, and a request is refused exactly while it is up.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "appletstorestore.h"
#include "busyroadfixture.h"
#include "developerlog.h"
#include "failedthreadstart.h"
#include "loggedlinegate.h"
#include "windowfollower.h"

namespace {

using namespace firmwareroad;

const std::string kInstallHeader = "80e60c00";
const QString kRefusedInstall =
    QStringLiteral("installScriptThread refused: another device operation is running");

class BusyState : public BusyRoad {
protected:
    size_t installsOf(const std::string& aid) const {
        size_t n = 0;
        for (const std::string& hex : m_token->receivedHex())
            if (hex.rfind(kInstallHeader, 0) == 0 && hex.find(aid) != std::string::npos) ++n;
        return n;
    }
    size_t logIndex(const std::string& line) const {
        const auto all = m_timeline.events();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == "log:" + line) return i;
        return all.size();
    }
};

struct LaunchCase {
    const char* name;
    std::function<void(AppletListModel&)> launch;
};

class Launcher : public BusyState, public ::testing::WithParamInterface<LaunchCase> {};

// The overlay is up when the call returns, before anything reached the server or the token;
// it goes once the operation has failed at its pipe.
TEST_P(Launcher, RaisesTheBusyStateBeforeItReturns) {
    startVerifiedWithRows();
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    vorsim::SimMethodControl refused;
    refused.forcedCode = "000100";
    m_server->controls().set(SimMethod::getServeCert, refused);
    clearRecords();

    GetParam().launch(*m_model);
    EXPECT_EQ(lastBusy(), "busy:true") << dump(m_timeline.events());

    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    EXPECT_EQ(busyRuns(), (std::vector<std::string>{"busy:true", "busy:false"}))
        << dump(m_timeline.events());
}

void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Each, Launcher,
    ::testing::Values(
        LaunchCase{
            "install",
            [](AppletListModel& m) { m.installScriptThread(kEth.c_str(), "1.0.10", "ETH"); }},
        LaunchCase{"update",
                   [](AppletListModel& m) {
                       m.updateScriptThread(kBtc.c_str(), "1.0.21", "1.0.22", "BTC");
                   }},
        LaunchCase{"uninstall",
                   [](AppletListModel& m) { m.deleteScriptThread(kBtc.c_str(), "1.0.21", "BTC"); }},
        LaunchCase{"switch", [](AppletListModel& m) { m.convertScriptThread(true); }},
        LaunchCase{"firmwareUpdate", [](AppletListModel& m) { m.cosUpdateScriptThread(); }},
        LaunchCase{"bluetoothUpdate", [](AppletListModel& m) { m.toothUpdateScriptThread(); }},
        LaunchCase{"rows", [](AppletListModel& m) { m.processDataThread(); }}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

struct AppletCase {
    const char* name;
    std::function<void(AppletListModel&)> run;
    std::string aid;
    const char* keyVersionAfter;
};

class AppletOperation : public BusyState, public ::testing::WithParamInterface<AppletCase> {};

// The page asks for the rows when the operation's progress reaches its end: the overlay stays
// up from the first command until the rows are rebuilt.
TEST_P(AppletOperation, KeepsTheBusyStateUntilItsRowsAreBuilt) {
    const AppletCase& c = GetParam();
    startVerifiedWithRows();
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    WindowFollower window(*m_model);
    clearRecords();

    window.followProgress();
    c.run(*m_model);
    ASSERT_TRUE(waitForEvent("log:Data collection completed.")) << dump(m_timeline.events());
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    EXPECT_EQ(busyRuns(), (std::vector<std::string>{"busy:true", "busy:false"}))
        << dump(m_timeline.events());
    ASSERT_TRUE(waitFor([&] { return rowOf(c.aid).value("keyNewVersion") == c.keyVersionAfter; }))
        << dump(m_timeline.events());
}

void PrintTo(const AppletCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Road, AppletOperation,
    ::testing::Values(
        AppletCase{"install",
                   [](AppletListModel& m) { m.installScriptThread(kEth.c_str(), "1.0.10", "ETH"); },
                   kEth, "1.0.10"},
        AppletCase{"update",
                   [](AppletListModel& m) {
                       m.updateScriptThread(kBtc.c_str(), "1.0.21", "1.0.22", "BTC");
                   },
                   kBtc, "1.0.22"},
        AppletCase{"uninstall",
                   [](AppletListModel& m) { m.deleteScriptThread(kBtc.c_str(), "1.0.21", "BTC"); },
                   kBtc, "none"}),
    [](const ::testing::TestParamInfo<AppletCase>& info) { return info.param.name; });

// The window asks for the rows as soon as the verification succeeds, while the applets a switch
// erased are still being put back: the rows are built after the recovery, however long it
// takes, and the overlay goes once, after them.
TEST_F(BusyState, TheRowsAskedAtVerificationComeAfterItsRecovery) {
    ASSERT_EQ(RecordWrite::Written,
              saveAppletsToRestore(kAppletsToRestoreFile,
                                   {{vorsim::TokenState().serial, {{kBtc, {"BTC", "1.0.22"}}}}})
                  .write);
    vorsim::TokenOptions options = genuineToken();
    options.state.applets = {{bytesOf(kU2f), 0x01000201}};
    start(options);
    WindowFollower window(*m_model);

    m_token->holdAtLine(2);
    m_model->verifyDeviceThread();
    ASSERT_TRUE(waitFor([&] { return m_token->holding(); })) << dump(m_timeline.events());
    ASSERT_TRUE(waitForEvent("verified:true:000000")) << dump(m_timeline.events());
    m_token->releaseHold();

    ASSERT_TRUE(waitForEvent("log:Data collection completed.")) << dump(m_timeline.events());
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    const std::string installed =
        "BTC application has been installed. The current version is 1.0.22";
    EXPECT_LT(logIndex(installed), logIndex("Collecting data from Quorvix device."))
        << dump(m_timeline.events());
    EXPECT_FALSE(m_timeline.has(
        "log:Data collection failed, please unplug your Quorvix device and plug in again."));
    EXPECT_EQ(busyRuns(), (std::vector<std::string>{"busy:true", "busy:false"}))
        << dump(m_timeline.events());
    EXPECT_EQ(rowOf(kBtc).value("keyNewVersion").toString(), QString("1.0.22"));
}

// A row building that runs is an operation like any other: an install asked meanwhile is
// refused.
TEST_F(BusyState, ARowBuildingThatRunsRefusesAnotherOperation) {
    startVerifiedWithRows();
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    clearRecords();
    DeveloperLog log;
    {
        LoggedLineGate gate(QStringLiteral("Collecting data from Quorvix device."));
        m_model->processDataThread();
        ASSERT_TRUE(gate.waitReached(std::chrono::seconds(30))) << dump(m_timeline.events());
        // Whatever place ended meanwhile is taken back first.
        QCoreApplication::processEvents();
        m_model->installScriptThread(kEth.c_str(), "1.0.10", "ETH");
        EXPECT_EQ(log.count(kRefusedInstall), 1);
    }
    ASSERT_TRUE(waitForEvent("log:Data collection completed.")) << dump(m_timeline.events());
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    EXPECT_EQ(installsOf(kEth), 0u);
}

struct SwitchCase {
    const char* name;
    vorsim::Confirmation confirmation;
    const char* standsAt;  // a developer log line of the switch's own thread
};

class SwitchStands : public BusyState, public ::testing::WithParamInterface<SwitchCase> {};

// While the switch stands at its first step on its own thread, or on its failure path, an install
// asked for is refused and never reaches the token.
TEST_P(SwitchStands, AndNothingElseReachesTheToken) {
    const SwitchCase& c = GetParam();
    startVerifiedWithRows();
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    m_token->setConfirmation(c.confirmation);
    clearRecords();
    DeveloperLog log;
    {
        LoggedLineGate gate(QString::fromLatin1(c.standsAt));
        m_model->convertScriptThread(true);
        ASSERT_TRUE(gate.waitReached(std::chrono::seconds(30))) << dump(m_timeline.events());
        // The model's own worker has handed the switch over to the controller's thread, and
        // the end of its place, posted before it counted as done, has been taken back.
        ASSERT_TRUE(m_model->waitForWorkers(std::chrono::seconds(30)));
        QCoreApplication::processEvents();
        m_model->installScriptThread(kEth.c_str(), "1.0.10", "ETH");
        EXPECT_EQ(log.count(kRefusedInstall), 1);
        EXPECT_EQ(lastBusy(), "busy:true") << dump(m_timeline.events());
    }
    ASSERT_TRUE(waitFor([&] {
        return m_timeline.has("converted") || m_timeline.has("userCancel");
    })) << dump(m_timeline.events());
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    EXPECT_EQ(installsOf(kEth), 0u);
    EXPECT_EQ(busyRuns(), (std::vector<std::string>{"busy:true", "busy:false"}))
        << dump(m_timeline.events());
}

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Road, SwitchStands,
    ::testing::Values(SwitchCase{"atItsStart", vorsim::Confirmation::Accept, "ConvertDevice Begin"},
                      SwitchCase{"onItsFailurePath", vorsim::Confirmation::Refuse,
                                 "ConvertDevice error, please try again."}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// An operation whose worker cannot start gives its claim and the busy state back and says so;
// the next one runs.
TEST_F(BusyState, AnOperationWhoseWorkerCannotStartGivesItsPlaceBack) {
    startVerifiedWithRows();
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    clearRecords();
    {
        FailedThreadStart noWorker;
        m_model->installScriptThread(kEth.c_str(), "1.0.10", "ETH");
        EXPECT_TRUE(noWorker.failed());
    }
    ASSERT_TRUE(waitFor([&] { return lastBusy() == "busy:false"; })) << dump(m_timeline.events());
    EXPECT_TRUE(m_timeline.inOrder(
        {"busy:true", "log:installScript error, please try again.", "progress:-1", "busy:false"}))
        << dump(m_timeline.events());
    EXPECT_EQ(installsOf(kEth), 0u);

    DeveloperLog log;
    m_model->installScriptThread(kEth.c_str(), "1.0.10", "ETH");
    ASSERT_TRUE(waitForEvent("progress:1")) << dump(m_timeline.events());
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    EXPECT_EQ(log.count(kRefusedInstall), 0);
    EXPECT_EQ(installsOf(kEth), 1u);
}

}  // namespace
