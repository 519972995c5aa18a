// The scripts the server writes, run on a simulated token: each does what it was asked for.

#include <scriptcommands.h>
#include <versions.h>

#include <functional>

#include "serverfixture.h"
#include "simresultcodes.h"

using namespace vorlanewallet;
using vorsim::TokenMode;
using vorsim::TokenState;
namespace code = vorsim::simcode;

namespace {

// The applet id sent in every applet script request; kBtc is its byte form, used as the key into
// TokenState::applets. value() throws at start-up if the text is not valid hex.
const std::string kBtcHex = "f07a35c19e8300534252000042544301";
const vorsim::Bytes kBtc = vorsim::fromHex(kBtcHex).value();

// One parameterised run: the token is restarted in `mode`, `prepare` seeds its state, `fetch` gets
// the script within a verified pipe, and `check` inspects the state after every line has run.
struct ScriptRun {
    const char* name;
    TokenMode mode;
    // Runs before the pipe is opened, so seeded applets or versions are already in place when the
    // server is asked.
    std::function<void(TokenState&)> prepare;
    // Asks the server for the script within the open pipe; returns its text.
    std::function<std::string(VorlaneWalletServer::Stub&, const Session&)> fetch;
    // The install scripts begin with a delete whose answer nobody tests.
    bool firstMayFail;
    // Expectations pair the requested version with the stored number: applet 1.0.22 gives
    // 0x01000202, firmware 1.0.22 gives 0x1022, bootloader 1.0.2 gives 0x0102.
    std::function<void(const TokenState&)> check;
};

class ScriptRunTest : public ServerTest, public ::testing::WithParamInterface<ScriptRun> {};

TEST_P(ScriptRunTest, TheTokenExecutesEveryLine) {
    const ScriptRun& run = GetParam();
    vorsim::TokenCard token = genuineToken();
    // The pipe's environment follows the mode: Normal opens a VM pipe, Bootloader a BOOTLOADER
    // one.
    token.restart(run.mode);
    run.prepare(token.state());
    const Session s = pipe(token, run.mode == TokenMode::Normal ? VM : BOOTLOADER);
    ASSERT_EQ(s.verifyCode, code::kSuccess);

    const std::string script = run.fetch(*m_stub, s);
    ASSERT_FALSE(script.empty());
    EXPECT_NE(script.back(),
              '\n');  // the uninstall runner sends the last line: it must be a command
    // runScript yields one status per non-empty line and applies restarts as lines ask, so
    // conversion scripts change the token's mode partway through the run.
    const auto statuses = runScript(token, script);
    ASSERT_FALSE(statuses.empty());
    // Starting at index 1 skips only the leading delete's status; every later line must answer
    // 0x9000.
    for (std::size_t i = run.firstMayFail ? 1 : 0; i < statuses.size(); ++i) {
        EXPECT_EQ(statuses[i], 0x9000) << "line " << i;
    }
    run.check(token.state());
}

// Uses EXPECT rather than ASSERT, so a failed call still returns, giving an empty string that the
// caller's ASSERT_FALSE(script.empty()) then stops on. The uninstall type returns the delete
// script and every other type the install script.
std::string fetchApplet(VorlaneWalletServer::Stub& stub, const Session& s,
                        ScriptRequest_ScriptType type, const std::string& version) {
    auto q = pipeRequest<ScriptRequest>(s);
    q.set_appletid(kBtcHex);
    q.set_appleversion(version);
    q.set_scripttype(type);
    ScriptResponse a;
    EXPECT_TRUE(stub.getScript(context().get(), q, &a).ok());
    EXPECT_EQ(a.code(), code::kSuccess);
    return type == ScriptRequest::UNINSTALLSCRIPT ? a.deletescript() : a.installscript();
}

// ALLSCRIPT asks for both directions in one response; the flag picks which of the two is run.
std::string fetchConvert(VorlaneWalletServer::Stub& stub, const Session& s, bool toBootloader) {
    auto q = pipeRequest<ConvertScriptRequest>(s);
    q.set_scripttype(ConvertScriptRequest::ALLSCRIPT);
    ConvertScriptResponse a;
    EXPECT_TRUE(stub.getConvertScript(context().get(), q, &a).ok());
    EXPECT_EQ(a.code(), code::kSuccess);
    return toBootloader ? a.vm2blscript() : a.bl2vmscript();
}

// The firmware, bootloader and Bluetooth requests share a shape but no common type, so the RPC,
// the version setter and the script getter are passed in. All three are asked for in the
// BOOTLOADER environment.
template <typename Request, typename Response, typename Call, typename SetVersion, typename Script>
std::string fetchSystem(const Session& s, Call call, SetVersion setVersion, Script script) {
    auto q = pipeRequest<Request>(s);
    q.set_envtype(BOOTLOADER);
    setVersion(q);
    Response a;
    EXPECT_TRUE(call(q, &a).ok());
    EXPECT_EQ(a.code(), code::kSuccess);
    return script(a);
}

const std::vector<ScriptRun> kRuns = {
    {"InstallNewApplet", TokenMode::Normal, [](TokenState&) {},
     [](auto& stub, const Session& s) {
         // On a token with no such applet the script's first delete may fail, so this run sets
         // firstMayFail.
         return fetchApplet(stub, s, ScriptRequest::INSTALLSCRIPT, "1.0.22");
     },
     true, [](const TokenState& t) { EXPECT_EQ(t.applets.at(kBtc), 0x01000202u); }},
    {"InstallOverInstalled", TokenMode::Normal, [](TokenState& t) { t.applets[kBtc] = 0x01000202; },
     [](auto& stub, const Session& s) {
         return fetchApplet(stub, s, ScriptRequest::INSTALLSCRIPT, "1.0.21");
     },
     false, [](const TokenState& t) { EXPECT_EQ(t.applets.at(kBtc), 0x01000201u); }},
    {"Uninstall", TokenMode::Normal, [](TokenState& t) { t.applets[kBtc] = 0x01000201; },
     [](auto& stub, const Session& s) {
         // The uninstall answer must be a single command with no newline at all.
         const std::string text = fetchApplet(stub, s, ScriptRequest::UNINSTALLSCRIPT, "1.0.21");
         EXPECT_EQ(text.find('\n'), std::string::npos);  // one line
         return text;
     },
     false, [](const TokenState& t) { EXPECT_EQ(t.applets.count(kBtc), 0u); }},
    {"SwitchToBootloader", TokenMode::Normal, [](TokenState&) {},
     [](auto& stub, const Session& s) { return fetchConvert(stub, s, true); }, false,
     [](const TokenState& t) { EXPECT_EQ(t.mode, TokenMode::Bootloader); }},
    {"SwitchToNormal", TokenMode::Bootloader, [](TokenState&) {},
     [](auto& stub, const Session& s) { return fetchConvert(stub, s, false); }, false,
     [](const TokenState& t) { EXPECT_EQ(t.mode, TokenMode::Normal); }},
    {"Firmware", TokenMode::Bootloader, [](TokenState&) {},
     [](auto& stub, const Session& s) {
         return fetchSystem<CosScriptRequest, CosScriptResponse>(
             s, [&](const auto& q, auto* a) { return stub.getCosScript(context().get(), q, a); },
             [](auto& q) { q.set_cosversion("1.0.22"); },
             [](const auto& a) { return a.cosscript(); });
     },
     false,
     [](const TokenState& t) {
         EXPECT_EQ(t.firmwareVersion, 0x1022);
         EXPECT_TRUE(t.firmwareIntact);
     }},
    {"Bootloader", TokenMode::Bootloader, [](TokenState& t) { t.bootloaderVersion = 0x0101; },
     [](auto& stub, const Session& s) {
         return fetchSystem<BootloaderScriptRequest, BootloaderScriptResponse>(
             s,
             [&](const auto& q, auto* a) {
                 return stub.getBootloaderScript(context().get(), q, a);
             },
             [](auto& q) { q.set_bootloaderversion("1.0.2"); },
             [](const auto& a) { return a.bootloaderscript(); });
     },
     false, [](const TokenState& t) { EXPECT_EQ(t.bootloaderVersion, 0x0102); }},
    {"Bluetooth", TokenMode::Bootloader, [](TokenState&) {},
     [](auto& stub, const Session& s) {
         return fetchSystem<BluetoothScriptRequest, BluetoothScriptResponse>(
             s,
             [&](const auto& q, auto* a) { return stub.getBluetoothScript(context().get(), q, a); },
             [](auto& q) { q.set_bluetoothversion("1.0.3"); },
             [](const auto& a) { return a.bluetoothscript(); });
     },
     false, [](const TokenState& t) { EXPECT_EQ(t.bluetoothVersion, 0x0103); }},
};

// Each run's name becomes its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptRunTest, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return info.param.name; });

TEST_F(ServerTest, ImageScriptsDrawAndStoreTheLogo) {
    vorsim::TokenCard token = genuineToken();
    const Session s = pipe(token);
    auto q = pipeRequest<ImageScriptRequest>(s);
    // 777 is asked for between known numbers to check that it is dropped while the others keep the
    // order requested.
    for (int n : {22, 21, 777, 34}) {
        q.add_imageno(n);
    }
    ImageScriptResponse a;
    ASSERT_TRUE(m_stub->getImageScript(context().get(), q, &a).ok());
    EXPECT_EQ(a.code(), code::kSuccess);
    ASSERT_EQ(a.imagescriptinfo_size(), 3);  // the server has no picture 777
    EXPECT_EQ(a.imagescriptinfo(0).imageno(), "22");
    EXPECT_EQ(a.imagescriptinfo(1).imageno(), "21");
    EXPECT_EQ(a.imagescriptinfo(2).imageno(), "34");
    EXPECT_EQ(a.imagescriptinfo(0).imagescript().find('\n'), std::string::npos);  // one APDU
    // Picture 34 comes as several lines, unlike 22, which is one command.
    EXPECT_NE(a.imagescriptinfo(2).imagescript().find('\n'), std::string::npos);  // several

    for (const auto& info : a.imagescriptinfo()) {
        for (uint16_t status : runScript(token, info.imagescript())) {
            EXPECT_EQ(status, 0x9000);
        }
    }
    // After all three scripts run, the screen lists only 22 and 21 in order, and the stored logo
    // is no longer empty.
    EXPECT_EQ(token.state().screen, (std::vector<uint16_t>{22, 21}));
    EXPECT_FALSE(token.state().storedLogo.empty());
}

struct CatalogueRefusal {
    const char* name;
    std::string aid;
    std::string version;
    ScriptRequest_ScriptType type;
    // The result code expected in the response; the RPC itself must still succeed.
    const char* code;
};

class CatalogueRefusalTest : public ServerTest,
                             public ::testing::WithParamInterface<CatalogueRefusal> {};

TEST_P(CatalogueRefusalTest, UnknownAppletsAndVersionsGetNoScript) {
    vorsim::TokenCard token = genuineToken();
    const Session s = pipe(token);
    auto q = pipeRequest<ScriptRequest>(s);
    q.set_appletid(GetParam().aid);
    q.set_appleversion(GetParam().version);
    q.set_scripttype(GetParam().type);
    ScriptResponse a;
    ASSERT_TRUE(m_stub->getScript(context().get(), q, &a).ok());
    EXPECT_EQ(a.code(), GetParam().code);
    // A refusal must leave both script fields empty, whatever type was asked for.
    EXPECT_EQ(a.installscript(), "");
    EXPECT_EQ(a.deletescript(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CatalogueRefusalTest,
    ::testing::Values(CatalogueRefusal{"UnknownApplet", "a0000000aa", "1.0.22",
                                       ScriptRequest::INSTALLSCRIPT, code::kUnknownApplet},
                      CatalogueRefusal{"UnlistedVersion", kBtcHex, "1.0.99",
                                       ScriptRequest::INSTALLSCRIPT, code::kUnknownVersion},
                      CatalogueRefusal{"UnlistedVersionForBoth", kBtcHex, "9.9.9",
                                       ScriptRequest::ALLSCRIPT, code::kUnknownVersion},
                      CatalogueRefusal{"AidNotHex", "f07z", "1.0.22",
                                       ScriptRequest::UNINSTALLSCRIPT, code::kBadRequest},
                      CatalogueRefusal{"UnknownType", kBtcHex, "1.0.22",
                                       static_cast<ScriptRequest_ScriptType>(9),
                                       code::kBadRequest}),
    [](const auto& info) { return info.param.name; });

// 1.0.21 is older than the 1.0.22 that the Firmware run installs, and gets kUnknownVersion with no
// script.
TEST_F(ServerTest, OnlyTheNewestSystemVersionHasAScript) {
    vorsim::TokenCard token = genuineToken();
    const Session s = pipe(token);
    auto q = pipeRequest<CosScriptRequest>(s);
    q.set_cosversion("1.0.21");
    CosScriptResponse a;
    ASSERT_TRUE(m_stub->getCosScript(context().get(), q, &a).ok());
    EXPECT_EQ(a.code(), code::kUnknownVersion);
    EXPECT_EQ(a.cosscript(), "");
}

}  // namespace
