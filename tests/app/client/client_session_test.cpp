// The client's catalogue, session and version calls against the simulated server: what the server
// received and what the records hold.

#include <identities.h>
#include <receipt.h>

#include <functional>
#include <tuple>

#include "clientfixture.h"

using namespace vorlanewallet;
using vorsim::SimMethod;

namespace {

// Builds a catalogue of three applets. Two are for the VorlaneSBR model, with one and two
// versions; the third, for VorlaneORB, has no icon, description or versions. Each version row is
// (versionNo, size, descp, descp_en).
vorsim::SimCatalogue twoApplets() {
    vorsim::SimCatalogue c;
    c.applets.push_back({"f07a35c19e8300534252000045544801",
                         "ETH",
                         "VorlaneSBR",
                         "icon-eth",
                         "Ether",
                         {{"1.0.10", "1400", "first", "first-en"}}});
    c.applets.push_back(
        {"f07a35c19e8300534252000042544301",
         "BTC",
         "VorlaneSBR",
         "icon-btc",
         "Bitcoin",
         {{"1.0.21", "1536", "one", "one-en"}, {"1.0.22", "1600", "two", "two-en"}}});
    c.applets.push_back({"a000000001", "Bare", "VorlaneORB", "", "", {}});
    return c;
}

// Checks that exactly one request carries the three arguments, and that the map, keyed by AID,
// holds every catalogue entry with its versions in server order. "a000000001" sorts before the
// "f0…" AIDs as text, so the bare applet comes first even though the server lists it last.
TEST_F(ClientTest, GetAppidSendsItsArgumentsAndKeysRecordsByAid) {
    m_server.setCatalogue(twoApplets());
    const AppletInfoMap applets = m_client->getAppid("VorlaneSBR", kSerial, "1.0.21");

    const auto sent = m_server.requests().of<VersionRequest>(SimMethod::getAppVersion);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].hardwaremodel(), "VorlaneSBR");
    EXPECT_EQ(sent[0].devicesn(), kSerial);
    EXPECT_EQ(sent[0].cosversion(), "1.0.21");

    ASSERT_EQ(applets.size(), 3u);
    EXPECT_EQ(applets.begin()->first, "a000000001");  // ordered by AID text, not server order
    const AppletInfoRecord& btc = applets.at("f07a35c19e8300534252000042544301");
    EXPECT_EQ(btc.appletAid, "f07a35c19e8300534252000042544301");
    EXPECT_EQ(btc.appletName, "BTC");
    EXPECT_EQ(btc.hardwareModel, "VorlaneSBR");
    EXPECT_EQ(btc.descp, "Bitcoin");
    EXPECT_EQ(btc.iconDownloadurl, "icon-btc");
    ASSERT_EQ(btc.versionInfo.size(), 2u);
    EXPECT_EQ(btc.versionInfo[0].versionNo, "1.0.21");
    EXPECT_EQ(btc.versionInfo[0].size, "1536");
    EXPECT_EQ(btc.versionInfo[0].descp, "one");  // descp_en is not taken
    EXPECT_EQ(btc.versionInfo[1].versionNo, "1.0.22");
    EXPECT_TRUE(applets.at("a000000001").versionInfo.empty());
}

// A second entry under the BTC AID still gives three records. The one kept is the later entry, and
// its single version 2.0.1 replaces both earlier versions. All three arguments are empty here, and
// records are still returned.
TEST_F(ClientTest, GetAppidDuplicateAidKeepsTheLaterEntry) {
    vorsim::SimCatalogue c = twoApplets();
    c.applets.push_back({"f07a35c19e8300534252000042544301",
                         "BTC again",
                         "VorlaneSBR",
                         "icon-2",
                         "second",
                         {{"2.0.1", "99", "later", ""}}});
    m_server.setCatalogue(c);
    const AppletInfoMap applets = m_client->getAppid("", "", "");
    ASSERT_EQ(applets.size(), 3u);
    const AppletInfoRecord& btc = applets.at("f07a35c19e8300534252000042544301");
    EXPECT_EQ(btc.appletName, "BTC again");
    ASSERT_EQ(btc.versionInfo.size(), 1u);
    EXPECT_EQ(btc.versionInfo[0].versionNo, "2.0.1");
}

// An empty catalogue still costs exactly one request and gives an empty map.
TEST_F(ClientTest, GetAppidWithNoAppletsIsEmpty) {
    m_server.setCatalogue(vorsim::SimCatalogue{});
    EXPECT_TRUE(m_client->getAppid("VorlaneSBR", kSerial, "1.0.21").empty());
    EXPECT_EQ(m_server.requests().count(), 1u);
}

struct ServeCertCase {
    const char* name;
    ServerCertRequest_RequestType type;
    EnvType env;
};

class ServeCertTest : public ClientTest, public ::testing::WithParamInterface<ServeCertCase> {};

// Opens a session without verifying a receipt. The request must carry the serial, the hex device
// certificate, and the parameter's type and environment. The result holds the server certificate
// in hex, a public key of 130 hex characters and a non-empty session ID.
TEST_P(ServeCertTest, SendsTypeAndEnvironmentAndReturnsTheSession) {
    const auto cert = vorsim::toHex(vorsim::deviceCertificate(kSerial).encode());
    const ServeCertResult r =
        m_client->getServeCertInfo(kSerial, cert, GetParam().type, GetParam().env);

    const auto sent = m_server.requests().of<ServerCertRequest>(SimMethod::getServeCert);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].devicesn(), kSerial);
    EXPECT_EQ(sent[0].devicecert(), cert);
    EXPECT_EQ(sent[0].type(), GetParam().type);
    EXPECT_EQ(sent[0].envtype(), GetParam().env);

    EXPECT_EQ(r.code, "000000");
    EXPECT_EQ(r.serveCert, vorsim::toHex(vorsim::serverCertificate().encode()));
    EXPECT_EQ(r.pubKey.size(), 130u);  // 65-byte point
    EXPECT_FALSE(r.sessionID.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, ServeCertTest,
                         ::testing::Values(ServeCertCase{"VerifyVm", ServerCertRequest::VERIFY, VM},
                                           ServeCertCase{"ManageBootloader",
                                                         ServerCertRequest::MANAGE, BOOTLOADER}),
                         [](const auto& info) { return info.param.name; });

// The pipe is opened in BOOTLOADER. openPipe already verified a receipt once and then cleared the
// request log, so the only recorded request is this second verification.
TEST_F(ClientTest, VerifyReciptSendsEachFieldUnderItsNumber) {
    const Pipe pipe = openPipe(BOOTLOADER);
    const VerifyReciptResult r =
        m_client->getVerifyReciptInfo(pipe.sessionID, kSerial, pipe.recipt, BOOTLOADER);
    const auto sent = m_server.requests().of<VerifyReciptRequest>(SimMethod::verifyRecipt);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sessionid(), pipe.sessionID);
    EXPECT_EQ(sent[0].recipt(), pipe.recipt);
    EXPECT_EQ(sent[0].envtype(), BOOTLOADER);
    EXPECT_EQ(sent[0].devicesn(), kSerial);
    EXPECT_EQ(r.code, "000000");
    EXPECT_FALSE(r.result.empty());
}

// A session served for VERIFY is given a receipt of 32 zeros. The client must return a non-empty
// code that is neither 000000 nor 000001.
TEST_F(ClientTest, VerifyReciptPassesARefusalOnUnjudged) {
    const auto cert = vorsim::toHex(vorsim::deviceCertificate(kSerial).encode());
    const ServeCertResult served =
        m_client->getServeCertInfo(kSerial, cert, ServerCertRequest::VERIFY, VM);
    const VerifyReciptResult r =
        m_client->getVerifyReciptInfo(served.sessionID, kSerial, std::string(32, '0'), VM);
    EXPECT_NE(r.code, "000000");
    EXPECT_NE(r.code, "000001");
    EXPECT_FALSE(r.code.empty());
}

// `callIsEmpty` makes one call with a required argument left empty and reports whether the checked
// fields of its result are empty. `logLine` is text the client's log must then contain.
struct MissingArgumentCase {
    const char* name;
    std::function<bool(gRPClient&)> callIsEmpty;
    const char* logLine;
};

class MissingArgumentTest : public ClientTest,
                            public ::testing::WithParamInterface<MissingArgumentCase> {};

// The log is captured before the call. Zero recorded requests (recording has been on since SetUp)
// shows the client returned before reaching the server.
TEST_P(MissingArgumentTest, SendsNothingAndReturnsAnEmptyRecord) {
    CapturedLog log;
    EXPECT_TRUE(GetParam().callIsEmpty(*m_client));
    EXPECT_EQ(m_server.requests().count(), 0u);
    EXPECT_TRUE(log.contains(GetParam().logLine));
}

// The serve-certificate and verification calls log their own method name, while the script calls
// share the text "has error in paras". ServeCertNoSerial and VerifyNoSession check every field the
// tests read; the other rows check only the code.
const std::vector<MissingArgumentCase> kMissingArguments = {
    {"ServeCertNoSerial",
     [](gRPClient& c) {
         const auto r = c.getServeCertInfo("", "7f21", ServerCertRequest::VERIFY, VM);
         return r.code.empty() && r.serveCert.empty() && r.pubKey.empty() && r.sessionID.empty();
     },
     "getServeCertInfo error para"},
    {"ServeCertNoCert",
     [](gRPClient& c) {
         return c.getServeCertInfo(kSerial, "", ServerCertRequest::VERIFY, VM).code.empty();
     },
     "getServeCertInfo error para"},
    {"VerifyNoSession",
     [](gRPClient& c) {
         const auto r = c.getVerifyReciptInfo("", kSerial, "00", VM);
         return r.code.empty() && r.result.empty();
     },
     "getVerifyReciptInfo error para"},
    {"VerifyNoReceipt",
     [](gRPClient& c) { return c.getVerifyReciptInfo("s", kSerial, "", VM).code.empty(); },
     "getVerifyReciptInfo error para"},
    {"ScriptNoVersion",
     [](gRPClient& c) {
         return c.getScriptInfo("s", kSerial, "a0", "", "r", SCRIPT_INSTALL, false).code.empty();
     },
     "has error in paras"},
    {"ConvertNoReceipt",
     [](gRPClient& c) {
         return c.getConvertScriptInfo("m", "s", kSerial, "", SCRIPT_ALL, ENV_VM).code.empty();
     },
     "has error in paras"},
    {"CosNoVersion",
     [](gRPClient& c) { return c.getCosUpdateScript("s", kSerial, "", "r", VM).code.empty(); },
     "has error in paras"},
    {"BluetoothNoSerial",
     [](gRPClient& c) {
         return c.getBlueToothUpdateScript("s", "", "1.0.3", "r", VM).code.empty();
     },
     "has error in paras"},
    {"BootloaderNoSession",
     [](gRPClient& c) {
         return c.getBootloaderUpdateScript("", kSerial, "1.0.2", "r", VM).code.empty();
     },
     "has error in paras"},
};

INSTANTIATE_TEST_SUITE_P(Methods, MissingArgumentTest, ::testing::ValuesIn(kMissingArguments),
                         [](const auto& info) { return info.param.name; });

// `method` names the server call so a control can be set on it. `sent` turns the recorded request
// into the same tuple shape as `expectedSent`. `versionNo` and `descp` are what the client should
// copy out of the simulated server's nested version info.
struct VersionCase {
    const char* name;
    SimMethod method;
    std::function<NewestVersionResult(gRPClient&)> call;
    // The request the server received, as (envType, deviceSn, cosVersion, hardwareModel).
    std::function<std::tuple<int, std::string, std::string, std::string>(
        const vorsim::SimRequestLog&)>
        sent;
    std::tuple<int, std::string, std::string, std::string> expectedSent;
    std::string versionNo;
    std::string descp;
};

class NewestVersionTest : public ClientTest, public ::testing::WithParamInterface<VersionCase> {};

// Compares the recorded request as a tuple and the two texts the client copies from the nested
// version info.
TEST_P(NewestVersionTest, SendsItsFieldsAndCopiesTheNestedInfo) {
    const NewestVersionResult r = GetParam().call(*m_client);
    EXPECT_EQ(GetParam().sent(m_server.requests()), GetParam().expectedSent);
    EXPECT_EQ(r.code, "000000");
    EXPECT_EQ(r.versionNo, GetParam().versionNo);
    EXPECT_EQ(r.descp, GetParam().descp);
}

// With the server told to leave out the nested version info, the call still returns 000000, and
// both texts come back empty rather than the call failing.
TEST_P(NewestVersionTest, OmittedInfoGivesEmptyTextsWithTheCode) {
    vorsim::SimMethodControl control;
    control.omitVersionInfo = true;
    m_server.controls().set(GetParam().method, control);
    const NewestVersionResult r = GetParam().call(*m_client);
    EXPECT_EQ(r.code, "000000");
    EXPECT_EQ(r.versionNo, "");
    EXPECT_EQ(r.descp, "");
}

// Returns the one recorded request of type Request for method m as a tuple. If none or several
// were recorded, it returns {-1, "", "", ""}, which matches no expected tuple, so a missing or
// repeated request fails the comparison.
template <typename Request>
std::tuple<int, std::string, std::string, std::string> lastSent(const vorsim::SimRequestLog& log,
                                                                SimMethod m) {
    const auto all = log.of<Request>(m);
    if (all.size() != 1) {
        return {-1, "", "", ""};
    }
    return {all[0].envtype(), all[0].devicesn(), all[0].cosversion(), all[0].hardwaremodel()};
}

// The three rows use different environments, serials-with-versions and hardware models, so a
// client that mixed up fields between methods would not pass by chance.
const std::vector<VersionCase> kVersionCases = {
    {"Cos",
     SimMethod::getCosVersion,
     [](gRPClient& c) { return c.getCosVersionInfo(kSerial, BOOTLOADER); },
     [](const vorsim::SimRequestLog& l) {
         return lastSent<CosVersionRequest>(l, SimMethod::getCosVersion);
     },
     {BOOTLOADER, kSerial, "", ""},  // hardware model and firmware version are not sent
     "1.0.22",
     "Firmware with faster start-up"},
    {"Bluetooth",
     SimMethod::getBluetoothVersion,
     [](gRPClient& c) { return c.getBlueToothVersionInfo("VorlaneSBR", kSerial, "1.0.21", VM); },
     [](const vorsim::SimRequestLog& l) {
         return lastSent<BluetoothVersionRequest>(l, SimMethod::getBluetoothVersion);
     },
     {VM, kSerial, "1.0.21", "VorlaneSBR"},
     "1.0.3",
     "Bluetooth firmware with better range"},
    {"Bootloader",
     SimMethod::getBootloaderVersion,
     [](gRPClient& c) {
         return c.getBootloaderVersionInfo("VorlaneORB", kSerial, "1.0.20", BOOTLOADER);
     },
     [](const vorsim::SimRequestLog& l) {
         return lastSent<BootloaderVersionRequest>(l, SimMethod::getBootloaderVersion);
     },
     {BOOTLOADER, kSerial, "1.0.20", "VorlaneORB"},
     "1.0.2",
     "Bootloader with safer updates"},
};

INSTANTIATE_TEST_SUITE_P(Methods, NewestVersionTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return info.param.name; });

// Drives five calls that take the session ID, including a bluetooth call made to fail through its
// server control. It first checks the capture really worked (the sessionIDInfo line and the error
// line are present), then asserts that no captured line contains the session ID.
TEST_F(ClientTest, NoLogLineCarriesTheSessionId) {
    CapturedLog log;
    const Pipe pipe = openPipe();
    m_client->getScriptInfo(pipe.sessionID, kSerial, "f07a35c19e8300534252000042544301", "1.0.22",
                            pipe.recipt, SCRIPT_ALL, false);
    m_client->getConvertScriptInfo("VorlaneSBR", pipe.sessionID, kSerial, pipe.recipt, SCRIPT_ALL,
                                   ENV_VM);
    m_client->getCosUpdateScript(pipe.sessionID, kSerial, "1.0.22", pipe.recipt, VM);
    m_client->getImageScript(pipe.sessionID, kSerial, {1, 34}, pipe.recipt, VM);
    // This control makes the bluetooth script call fail, so the client's error path is logged as
    // well.
    m_server.controls().set(SimMethod::getBluetoothScript, {std::nullopt, true, {}, false});
    m_client->getBlueToothUpdateScript(pipe.sessionID, kSerial, "1.0.3", pipe.recipt, VM);

    ASSERT_TRUE(log.contains("sessionIDInfo"));
    ASSERT_TRUE(log.contains("grpc getBlueToothUpdateScript err"));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(pipe.sessionID), std::string::npos) << line;
    }
}

}  // namespace
