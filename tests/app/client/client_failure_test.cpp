// Transport failures: a dead port, a refused call, an expired deadline, and a script file that
// cannot be written. None may leave a script behind that looks like the answer.

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "clientfixture.h"

using namespace vorlanewallet;
using vorsim::SimMethod;

namespace {

// Hex text of the BTC applet id, the same sixteen bytes as kBtcAid in tokenstate.h.
const std::string kBtc = "f07a35c19e8300534252000042544301";
// Every script file one of the calls below can write; each parameterised test seeds all of them
// and checks all of them afterwards.
const char* const kScriptFiles[] = {"deleteScript", "installScript",   "vm2blScript",
                                    "bl2vmScript",  "cosUpdateScript", "bluetoothUpdateScript"};

// One test parameter: the simulator method to disturb, the log text the client must write on
// failure, and a runner that calls the client.
struct MethodCall {
    const char* name;
    SimMethod method;
    const char* logLine;
    // Runs the method with complete arguments; returns the record's code ("" for getAppid when
    // its map is empty) and whether every other field is empty.
    std::function<std::pair<std::string, bool>(gRPClient&)> run;
};

// One entry per client call, so each TEST_P below runs once for each of these twelve calls.
const std::vector<MethodCall> kCalls = {
    {"getAppid", SimMethod::getAppVersion, "grpc getAppVersion err",
     [](gRPClient& c) {
         // getAppid returns only a container, so the code slot is always "" and expectedCode asks
         // for "" for this call alone.
         return std::make_pair(std::string(), c.getAppid("m", kSerial, "1.0.21").empty());
     }},
    {"getServeCertInfo", SimMethod::getServeCert, "grpc getServeCertInfo err",
     [](gRPClient& c) {
         const auto r = c.getServeCertInfo(kSerial, "7f21", ServerCertRequest::VERIFY, VM);
         return std::make_pair(r.code,
                               r.serveCert.empty() && r.pubKey.empty() && r.sessionID.empty());
     }},
    {"getVerifyReciptInfo", SimMethod::verifyRecipt, "grpc getVerifyReciptInfo err",
     [](gRPClient& c) {
         const auto r = c.getVerifyReciptInfo("s", kSerial, "00", VM);
         return std::make_pair(r.code, r.result.empty());
     }},
    {"getScriptInfo", SimMethod::getScript, "grpc getScriptInfo err",
     [](gRPClient& c) {
         // SCRIPT_ALL would write both deleteScript and installScript on success, so both record
         // fields must stay empty.
         const auto r = c.getScriptInfo("s", kSerial, kBtc, "1.0.22", "r", SCRIPT_ALL, false);
         return std::make_pair(
             r.code, r.result.empty() && r.deleteScript.empty() && r.installScript.empty());
     }},
    {"getConvertScriptInfo", SimMethod::getConvertScript, "grpc getConvertScriptInfo err",
     [](gRPClient& c) {
         const auto r = c.getConvertScriptInfo("m", "s", kSerial, "r", SCRIPT_ALL, ENV_VM);
         return std::make_pair(r.code,
                               r.result.empty() && r.vm2blScript.empty() && r.bl2vmScript.empty());
     }},
    {"getCosUpdateScript", SimMethod::getCosScript, "grpc getCosUpdateScript err",
     [](gRPClient& c) {
         const auto r = c.getCosUpdateScript("s", kSerial, "1.0.22", "r", VM);
         return std::make_pair(r.code, r.result.empty() && r.script.empty());
     }},
    {"getBlueToothUpdateScript", SimMethod::getBluetoothScript, "grpc getBlueToothUpdateScript err",
     [](gRPClient& c) {
         const auto r = c.getBlueToothUpdateScript("s", kSerial, "1.0.3", "r", VM);
         return std::make_pair(r.code, r.result.empty() && r.script.empty());
     }},
    {"getBootloaderUpdateScript", SimMethod::getBootloaderScript,
     "grpc getBootloaderUpdateScript err",
     [](gRPClient& c) {
         const auto r = c.getBootloaderUpdateScript("s", kSerial, "1.0.2", "r", VM);
         return std::make_pair(r.code, r.result.empty() && r.script.empty());
     }},
    {"getCosVersionInfo", SimMethod::getCosVersion, "grpc getCosVersionInfo err",
     [](gRPClient& c) {
         const auto r = c.getCosVersionInfo(kSerial, VM);
         return std::make_pair(r.code, r.versionNo.empty() && r.descp.empty());
     }},
    {"getBlueToothVersionInfo", SimMethod::getBluetoothVersion, "grpc getBlueToothVersionInfo err",
     [](gRPClient& c) {
         const auto r = c.getBlueToothVersionInfo("m", kSerial, "1.0.21", VM);
         return std::make_pair(r.code, r.versionNo.empty() && r.descp.empty());
     }},
    {"getBootloaderVersionInfo", SimMethod::getBootloaderVersion,
     "grpc getBootloaderVersionInfo err",
     [](gRPClient& c) {
         const auto r = c.getBootloaderVersionInfo("m", kSerial, "1.0.21", VM);
         return std::make_pair(r.code, r.versionNo.empty() && r.descp.empty());
     }},
    {"getImageScript", SimMethod::getImageScript, "grpc getImageScript err",
     [](gRPClient& c) {
         const auto r = c.getImageScript("s", kSerial, {40, 41}, "r", VM);
         return std::make_pair(r.code, r.result.empty() && r.imageScriptMap.empty());
     }},
};

// The code a client call reports when the transport fails: "000001" for each call except getAppid,
// whose runner reports "".
std::string expectedCode(const MethodCall& call) {
    return call.method == SimMethod::getAppVersion ? "" : "000001";
}

class TransportFailureTest : public ClientTest, public ::testing::WithParamInterface<MethodCall> {
protected:
    // Seeding "stale" separates three outcomes: file removed (nullopt), file untouched ("stale"),
    // file rewritten (anything else).
    void writeStaleScripts() {
        for (const char* file : kScriptFiles) {
            writeFile(file, "stale");
        }
    }
    // A stale script is gone, an untouched one is still there; none holds anything new.
    void expectNoScriptWritten() {
        for (const char* file : kScriptFiles) {
            const auto content = readFile(file);
            EXPECT_TRUE(!content || *content == "stale") << file;
        }
    }
};

// The server refuses only this test's method; other methods keep their defaults.
TEST_P(TransportFailureTest, RefusedCallGivesTheClientCodeAndWritesNoFile) {
    CapturedLog log;
    writeStaleScripts();
    m_server.controls().set(GetParam().method, {std::nullopt, true, {}, false});
    const auto [code, restEmpty] = GetParam().run(*m_client);
    EXPECT_EQ(code, expectedCode(GetParam()));
    EXPECT_TRUE(restEmpty);
    // Exactly one request reached the server, so the client did not retry the refused call.
    EXPECT_EQ(m_server.requests().count(), 1u);
    expectNoScriptWritten();
    // Each method logs under its own text, so a shared or missing log line fails here.
    EXPECT_TRUE(log.contains(GetParam().logLine));
}

TEST_P(TransportFailureTest, DeadLoopbackPortGivesTheClientCode) {
    // A port that was just free again: nothing listens there.
    vorsim::SimUpdateServer gone;
    ASSERT_TRUE(gone.start());
    const std::string target = gone.target();
    gone.stop();

    writeStaleScripts();
    // A fresh client on the dead target; the fixture's m_client still points at the live
    // simulator.
    gRPClient client(grpc::CreateChannel(target, grpc::InsecureChannelCredentials()));
    const auto [code, restEmpty] = GetParam().run(client);
    EXPECT_EQ(code, expectedCode(GetParam()));
    EXPECT_TRUE(restEmpty);
    expectNoScriptWritten();
}

TEST_P(TransportFailureTest, ExpiredDeadlineIsATransportFailure) {
    writeStaleScripts();
    // The server would answer long after the client's deadline; its delay ends when the call does.
    m_server.controls().set(GetParam().method,
                            {std::nullopt, false, std::chrono::minutes(5), false});
    // The 200 ms deadline ends the call long before the five-minute delay, and the result must
    // match a refused call: same code, empty record, no new script.
    gRPClient impatient(grpc::CreateChannel(m_server.target(), grpc::InsecureChannelCredentials()),
                        std::chrono::milliseconds(200));
    const auto [code, restEmpty] = GetParam().run(impatient);
    EXPECT_EQ(code, expectedCode(GetParam()));
    EXPECT_TRUE(restEmpty);
    expectNoScriptWritten();
}

// Each instance is named after its call, so a failure names the client method that broke.
INSTANTIATE_TEST_SUITE_P(Methods, TransportFailureTest, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return info.param.name; });

// Only the file of the requested type is touched: SCRIPT_INSTALL removes the stale installScript
// but leaves deleteScript with its unrelated content.
TEST_F(ClientTest, TransportFailureRemovesTheStaleScriptItWouldWrite) {
    writeFile("installScript", "stale");
    writeFile("deleteScript", "other request");
    m_server.controls().set(SimMethod::getScript, {std::nullopt, true, {}, false});
    const ScriptResult r =
        m_client->getScriptInfo("s", kSerial, kBtc, "1.0.22", "r", SCRIPT_INSTALL, false);
    EXPECT_EQ(r.code, "000001");
    // nullopt means the stale file was removed, not left behind to be mistaken for a fresh script.
    EXPECT_FALSE(readFile("installScript").has_value());
    EXPECT_EQ(readFile("deleteScript"), "other request");
}

TEST_F(ClientTest, AScriptFileThatCannotBeWrittenIsNoSuccess) {
    // openPipe gives a session and recipt the simulator accepts, so the server answers with
    // success and a script.
    const Pipe pipe = openPipe();
    // A non-empty directory in the file's place can be neither removed nor opened for writing.
    std::filesystem::create_directory("installScript");
    std::ofstream("installScript/keep") << "x";
    const ScriptResult r = m_client->getScriptInfo(pipe.sessionID, kSerial, kBtc, "1.0.22",
                                                   pipe.recipt, SCRIPT_INSTALL, false);
    // The failure is neither success nor the transport code, so a caller can tell a local write
    // failure from a network one.
    EXPECT_NE(r.code, "000000");
    EXPECT_NE(r.code, "000001");
    // The record still carries the server's script even though writing the file failed.
    EXPECT_FALSE(r.installScript.empty());

    // Same check for the firmware update script, which goes through a different client method.
    std::filesystem::create_directory("cosUpdateScript");
    std::ofstream("cosUpdateScript/keep") << "x";
    EXPECT_NE(m_client->getCosUpdateScript(pipe.sessionID, kSerial, "1.0.22", pipe.recipt, VM).code,
              "000000");
}

}  // namespace
