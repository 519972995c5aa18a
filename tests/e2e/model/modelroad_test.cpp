// The user's road of verification, row building and applet workflows.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modelroadfixture.h"
#include "versions.h"
#include "vorlanewallet.pb.h"

namespace {

using namespace modelroad;

// Runs a genuine token through start and verification. It checks the order of the timeline's
// events, the server methods called and the fields of their requests, then builds the rows and
// checks their contents.
TEST_F(ModelRoad, GenuineTokenIsVerifiedAndItsAppletsListedBesideTheServers) {
    start();
    verify();
    const auto& events = m_timeline.events();
    EXPECT_TRUE(
        m_timeline.inOrder({"busy:true", "verifying:true", "bootloader:false", "cosUpdate:true",
                            "bluetoothUpdate:false", "log:Collecting data from server.",
                            "verified:true:000000", "verifying:false"}))
        << dump(events);
    // Comparing the whole list means exactly one verification result is allowed; a second or
    // repeated result fails the check.
    EXPECT_EQ(m_timeline.startingWith("verified:"),
              std::vector<std::string>{"verified:true:000000"});
    EXPECT_TRUE(m_model->getIsVerifySuccess());

    // The exact sequence of server methods. getServeCert and verifyRecipt are each called twice,
    // first for a VERIFY certificate and then for a MANAGE one, as the certificate requests below
    // show.
    EXPECT_EQ(requestedMethods(),
              (std::vector<std::string>{"getCosVersion", "getBluetoothVersion", "getServeCert",
                                        "verifyRecipt", "getServeCert", "verifyRecipt",
                                        "getImageScript", "getAppVersion"}));
    const auto certs =
        m_server->requests().of<vorlanewallet::ServerCertRequest>(SimMethod::getServeCert);
    // This is an ASSERT, not an EXPECT, so that certs[1] is never read when fewer than two
    // requests were made.
    ASSERT_EQ(certs.size(), 2u);
    EXPECT_EQ(certs[0].type(), vorlanewallet::ServerCertRequest_RequestType_VERIFY);
    EXPECT_EQ(certs[1].type(), vorlanewallet::ServerCertRequest_RequestType_MANAGE);
    EXPECT_EQ(certs[0].devicesn(), m_token->state().serial);
    EXPECT_EQ(certs[0].envtype(), vorlanewallet::VM);
    const auto images =
        m_server->requests().of<vorlanewallet::ImageScriptRequest>(SimMethod::getImageScript);
    ASSERT_EQ(images.size(), 1u);
    // The repeated imageno field is copied into a vector so it can be compared with kImageNumbers
    // as a whole.
    EXPECT_EQ(std::vector<int32_t>(images[0].imageno().begin(), images[0].imageno().end()),
              kImageNumbers);
    const auto apps =
        m_server->requests().of<vorlanewallet::VersionRequest>(SimMethod::getAppVersion);
    ASSERT_EQ(apps.size(), 1u);
    // The app-version request carries the token's COS version, "1.0.21" here, with the token's
    // serial.
    EXPECT_EQ(apps[0].cosversion(), "1.0.21");
    EXPECT_EQ(apps[0].devicesn(), m_token->state().serial);

    // The timeline is cleared so the next checks see only the events of row building.
    m_timeline.clear();
    buildRows();
    // The worker's signals as they are emitted; the rows reach the GUI thread after it logged.
    EXPECT_TRUE(m_timeline.inOrder({"log:Collecting data from Quorvix device.",
                                    "log:Data collection completed.", "tip", "busy:false"}))
        << dump(m_timeline.events());
    // Each row build gives two dataChanged events after the completion line. The applet tests
    // below count the same two.
    EXPECT_TRUE(
        m_timeline.inOrder({"log:Data collection completed.", "dataChanged", "dataChanged"}))
        << dump(m_timeline.events());

    // Ascending AID order; the applet offered without versions and not held has no row.
    EXPECT_EQ(rowAids(), (std::vector<std::string>{kU2f, kBtc, kEth}));
    // The token holds BTC 1.0.21 and the server offers 1.0.22. So the row lists both versions,
    // keeps the token's in keyNewVersion and the server's in serverNewVersion, and has status
    // "update".
    const QVariantMap btc = rowOf(kBtc);
    EXPECT_EQ(btc.value("appletName").toString(), QString("BTC"));
    EXPECT_EQ(btc.value("version").toStringList(), QStringList({"1.0.21", "1.0.22"}));
    EXPECT_EQ(btc.value("size").toString(), QString("1600"));
    EXPECT_EQ(btc.value("keyNewVersion").toString(), QString("1.0.21"));
    EXPECT_EQ(btc.value("serverNewVersion").toString(), QString("1.0.22"));
    EXPECT_EQ(btc.value("status").toString(), QString("update"));
    EXPECT_EQ(btc.value("keyModelData"), btc.value("serverModelData"));
    EXPECT_EQ(btc.value("keyModelData").toJsonObject().value("script").toString(),
              QString("Bitcoin family"));
    EXPECT_EQ(rowOf(kU2f).value("status").toString(), QString("latest"));
    // ETH is offered but not held. Its row still exists, with status "none" and keyNewVersion
    // "none".
    EXPECT_EQ(rowOf(kEth).value("status").toString(), QString("none"));
    EXPECT_EQ(rowOf(kEth).value("keyNewVersion").toString(), QString("none"));

    // The update tip shows once per verification.
    m_timeline.clear();
    // There is no new verification since the last build, so this build must not emit the tip
    // again.
    buildRows();
    EXPECT_FALSE(m_timeline.has("tip")) << dump(m_timeline.events());
}

// One applet operation and what it should leave behind. launch starts the operation on the model.
// The last three fields are the token's applet version afterwards and the rebuilt row's
// keyNewVersion and status.
struct AppletCase {
    const char* name;
    std::function<void(AppletListModel&)> launch;
    std::string aid;
    std::optional<std::string> tokenVersionAfter;  // nullopt: removed from the token
    std::string keyVersionAfter;
    std::string statusAfter;
};

class AppletOperation : public ModelRoad, public ::testing::WithParamInterface<AppletCase> {};

// Starts from verified rows, clears the timeline and request records, runs the case's operation,
// then checks the token's applets, which are keyed by AID bytes. It then rebuilds the rows and
// reads the row for the case's AID.
TEST_P(AppletOperation, ChangesTheTokenAndTheRefreshedRows) {
    const AppletCase& c = GetParam();
    startVerifiedWithRows();
    m_timeline.clear();
    m_server->requests().clear();

    c.launch(*m_model);
    // The operation must end with "done"; any other result stops the test before the token is
    // read.
    ASSERT_EQ(waitForOperationEnd(), "done");
    EXPECT_TRUE(m_timeline.inOrder({"busy:true", "progress:1"})) << dump(m_timeline.events());

    const auto applets = m_token->state().applets;
    const auto held = applets.find(bytesOf(c.aid));
    if (c.tokenVersionAfter) {
        ASSERT_NE(held, applets.end());
        EXPECT_EQ(held->second, *vorsim::appletVersionFromText(*c.tokenVersionAfter));
    } else {
        EXPECT_EQ(held, applets.end());
    }

    m_timeline.clear();
    buildRows();
    EXPECT_EQ(m_timeline.count("dataChanged"), 2u) << dump(m_timeline.events());
    const QVariantMap row = rowOf(c.aid);
    EXPECT_EQ(row.value("keyNewVersion").toString().toStdString(), c.keyVersionAfter);
    EXPECT_EQ(row.value("status").toString().toStdString(), c.statusAfter);
}

// Each case's name field becomes its test name, so names must be unique and valid as test-name
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Road, AppletOperation,
    ::testing::Values(
        AppletCase{"install",
                   [](AppletListModel& m) { m.installScriptThread(kEth.c_str(), "1.0.10", "ETH"); },
                   kEth, std::string("1.0.10"), "1.0.10", "latest"},
        AppletCase{"update",
                   [](AppletListModel& m) {
                       // This updates the held BTC 1.0.21 to the offered 1.0.22, the same pair
                       // seen in the BTC row above.
                       m.updateScriptThread(kBtc.c_str(), "1.0.21", "1.0.22", "BTC");
                   },
                   kBtc, std::string("1.0.22"), "1.0.22", "latest"},
        AppletCase{"uninstall",
                   [](AppletListModel& m) { m.deleteScriptThread(kU2f.c_str(), "1.0.21", "U2F"); },
                   kU2f, std::nullopt, "none", "none"}),
    [](const ::testing::TestParamInfo<AppletCase>& info) { return info.param.name; });

// An empty list is an answer like any other: the rows follow it, and the model tester takes
// the signals that tell the window.
TEST_F(ModelRoad, AServerThatOffersNoAppletsGivesNoRowsAndNoFailure) {
    startVerifiedWithRows();
    ASSERT_GT(m_model->rowCount(), 0);
    // This copy of the catalogue has no applets. Running verify again makes the model reach the
    // server that now offers none.
    vorsim::SimCatalogue none = catalogue();
    none.applets.clear();
    m_server->setCatalogue(none);
    verify();
    m_timeline.clear();

    // Rows are built directly with processDataThread, so this result comes from the empty list
    // alone.
    m_model->processDataThread();
    ASSERT_TRUE(waitForEvent("log:Data collection completed.")) << dump(m_timeline.events());
    // The rows are swapped in on this thread before the end of the busy state is taken back.
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_EQ(m_model->rowCount(), 0);
    EXPECT_FALSE(
        m_timeline.has("log:Could not get the list of applications from the update server."))
        << dump(m_timeline.events());
    // An empty list must not produce the error line above, and must not produce a quit event.
    EXPECT_FALSE(m_timeline.has("quit")) << dump(m_timeline.events());
}

// An update fetches two scripts in one session: the uninstall script for the held version, then
// the install script for the offered version. No other script request is made.
TEST_F(ModelRoad, UpdateSendsOnlyTheOfferedInstallScript) {
    startVerifiedWithRows();
    m_server->requests().clear();
    m_model->updateScriptThread(kBtc.c_str(), "1.0.21", "1.0.22", "BTC");
    ASSERT_EQ(waitForOperationEnd(), "done");
    const auto scripts =
        m_server->requests().of<vorlanewallet::ScriptRequest>(SimMethod::getScript);
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].scripttype(), vorlanewallet::ScriptRequest_ScriptType_UNINSTALLSCRIPT);
    EXPECT_EQ(scripts[0].appleversion(), "1.0.21");
    EXPECT_EQ(scripts[1].scripttype(), vorlanewallet::ScriptRequest_ScriptType_INSTALLSCRIPT);
    EXPECT_EQ(scripts[1].appleversion(), "1.0.22");
    EXPECT_EQ(scripts[0].sessionid(), scripts[1].sessionid());
}

// fault runs after start and before verify, and can change the server or the token. results and
// logs are compared with the timeline exactly, not as subsequences.
struct VerifyFailureCase {
    const char* name;
    std::function<vorsim::TokenOptions()> token;
    std::function<void(vorsim::SimUpdateServer&, vorsim::SimToken&)> fault;
    std::vector<std::string> results;  // every changedIsVerifySuccess, in order
    std::vector<std::string> logs;     // user log lines, in order
};

class VerifyFailure : public ModelRoad, public ::testing::WithParamInterface<VerifyFailureCase> {};

// Every failure must end with verifying:false then busy:false as the last two events. No
// getAppVersion request may be made, because the app list is only asked for after a successful
// verification.
TEST_P(VerifyFailure, EndsWithTheCodeTheStartScreenShows) {
    const VerifyFailureCase& c = GetParam();
    start(c.token());
    c.fault(*m_server, *m_token);
    verify();
    ASSERT_TRUE(waitForEvent("busy:false")) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.startingWith("verified:"), c.results) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.startingWith("log:"), c.logs) << dump(m_timeline.events());
    const auto events = m_timeline.events();
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"verifying:false", "busy:false"}));
    EXPECT_FALSE(m_model->getIsVerifySuccess());
    EXPECT_EQ(
        m_server->requests().of<vorlanewallet::VersionRequest>(SimMethod::getAppVersion).size(),
        0u);
}

// These lines are shared by the cases below. The pipe line appears twice for each failure that
// goes through the secure pipe.
const char* const kPipeFailed = "log:establishSecurePipe error, please try again.";
const char* const kVerifyFailed = "log:verifyDevice error, please try again.";

INSTANTIATE_TEST_SUITE_P(
    Road, VerifyFailure,
    ::testing::Values(VerifyFailureCase{"noCertificate",
                                        genuineToken,
                                        [](vorsim::SimUpdateServer&, vorsim::SimToken& token) {
                                            // The token answers commands that start with
                                            // "80cabf21" with status 0x6a88. This gives two
                                            // results, 000802 and then 000803.
                                            token.forceStatus("80cabf21", 0x6a88);
                                        },
                                        {"verified:false:000802", "verified:false:000803"},
                                        {kPipeFailed, kPipeFailed, kVerifyFailed}},
                      VerifyFailureCase{"counterfeitReceipt",
                                        [] {
                                            // The token presents a cloned certificate. Only one
                                            // result, 000803, comes out, with the same three log
                                            // lines as the missing certificate.
                                            vorsim::TokenOptions o = genuineToken();
                                            o.counterfeit = vorsim::Counterfeit::ClonedCertificate;
                                            return o;
                                        },
                                        [](vorsim::SimUpdateServer&, vorsim::SimToken&) {},
                                        {"verified:false:000803"},
                                        {kPipeFailed, kPipeFailed, kVerifyFailed}},
                      VerifyFailureCase{
                          "serverDown",
                          genuineToken,
                          [](vorsim::SimUpdateServer& server, vorsim::SimToken&) { server.stop(); },
                          {"verified:false:000001"},
                          {kPipeFailed, kPipeFailed, kVerifyFailed}},
                      VerifyFailureCase{"imageRequestRefused",
                                        genuineToken,
                                        [](vorsim::SimUpdateServer& server, vorsim::SimToken&) {
                                            // getImageScript answers with code "000100".
                                            // Verification then fails with 000803 and only the
                                            // verifyDevice line is logged, with no pipe failures.
                                            vorsim::SimMethodControl refuse;
                                            refuse.forcedCode = "000100";
                                            server.controls().set(SimMethod::getImageScript,
                                                                  refuse);
                                        },
                                        {"verified:false:000803"},
                                        {kVerifyFailed}}),
    [](const ::testing::TestParamInfo<VerifyFailureCase>& info) { return info.param.name; });

// missingText names the script that was not found. failureLine is the operation whose error line
// follows. scriptRequests is how many getScript requests should have been made.
struct MissingScriptCase {
    const char* name;
    std::function<void(AppletListModel&)> launch;
    std::string missingText;
    std::string failureLine;
    size_t scriptRequests;
};

class MissingScript : public ModelRoad, public ::testing::WithParamInterface<MissingScriptCase> {};

// A missing script must leave the token's applets as they were. The timeline must show exactly two
// user log lines, and progress must go to -1 before the busy state ends.
TEST_P(MissingScript, FailsWithoutTouchingTheToken) {
    const MissingScriptCase& c = GetParam();
    startVerifiedWithRows();
    const auto appletsBefore = m_token->state().applets;
    m_timeline.clear();
    m_server->requests().clear();
    m_token->clearReceived();

    c.launch(*m_model);
    ASSERT_EQ(waitForOperationEnd(), "failed");
    // The adjacent string literals join at compile time, so VOR_TEST_SUPPORT_EMAIL must expand to
    // a string literal.
    const std::string missing = "log:Unknown error, please try again.\n" + c.missingText +
                                " Script missing, please contact " VOR_TEST_SUPPORT_EMAIL
                                " for technical support.";
    EXPECT_EQ(
        m_timeline.startingWith("log:"),
        (std::vector<std::string>{missing, "log:" + c.failureLine + " error, please try again."}));
    EXPECT_TRUE(m_timeline.inOrder({"busy:true", "progress:-1", "busy:false"}))
        << dump(m_timeline.events());
    EXPECT_EQ(m_server->requests().of<vorlanewallet::ScriptRequest>(SimMethod::getScript).size(),
              c.scriptRequests);
    EXPECT_EQ(m_token->state().applets, appletsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Road, MissingScript,
    ::testing::Values(MissingScriptCase{"install",
                                        [](AppletListModel& m) {
                                            // Version 9.9.9 is not offered, so the single
                                            // install-script request finds nothing.
                                            m.installScriptThread(kEth.c_str(), "9.9.9", "ETH");
                                        },
                                        "Install", "installScript", 1},
                      // Without a delete script the install script is not even asked for.
                      MissingScriptCase{"update",
                                        [](AppletListModel& m) {
                                            m.updateScriptThread(kUnknown.c_str(), "1.0.1", "1.0.2",
                                                                 "XYZ");
                                        },
                                        "Uninstall", "updateScript", 1},
                      MissingScriptCase{"uninstall",
                                        [](AppletListModel& m) {
                                            m.deleteScriptThread(kUnknown.c_str(), "1.0.1", "XYZ");
                                        },
                                        "Uninstall", "deleteScript", 1}),
    [](const ::testing::TestParamInfo<MissingScriptCase>& info) { return info.param.name; });

}  // namespace

namespace {

// getCosVersion is stalled for five minutes, so the verification worker stays inside that server
// call. The test then checks the worker is tracked until the call ends.
TEST_F(ModelRoad, QuittingWaitsForARunningVerification) {
    start();
    vorsim::SimMethodControl stall;
    stall.delay = std::chrono::minutes(5);
    m_server->controls().set(SimMethod::getCosVersion, stall);
    m_server->requests().clear();
    m_model->verifyDeviceThread();
    // The test waits until the server has received the call, so the worker is surely inside it
    // before the zero-wait check.
    ASSERT_TRUE(m_server->requests().waitForCount(1, std::chrono::seconds(30)));

    // The worker is held inside the server call: it is still tracked.
    EXPECT_FALSE(m_model->waitForWorkers(std::chrono::milliseconds(0)));
    m_server->stop();  // ends the stalled call
    // Stopping the server ends the stalled call. The worker then finishes and reports the same
    // code 000001 as a server that is down.
    EXPECT_TRUE(m_model->waitForWorkers(std::chrono::seconds(60)));
    ASSERT_TRUE(waitForEvent("verifying:false")) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.startingWith("verified:").back(), "verified:false:000001");
}

}  // namespace
