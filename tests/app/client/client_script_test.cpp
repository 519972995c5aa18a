// The client's script calls against the simulated server: the enum values and fields the server
// received, what the records hold, and the script files written byte for byte.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "clientfixture.h"
#include "wholefile.h"

using namespace vorlanewallet;
using vorsim::SimMethod;

namespace {

// Hex text of the BTC applet id from tokenstate.h.
const std::string kBtc = "f07a35c19e8300534252000042544301";

// One script type: the client enum passed in, the wire enum the server must see, and which of the
// two files must be rewritten.
struct ScriptCase {
    const char* name;
    ScriptTypeEnum type;
    ScriptRequest_ScriptType sent;
    bool writesDelete;
    bool writesInstall;
};

class ScriptInfoTest : public ClientTest, public ::testing::WithParamInterface<ScriptCase> {};

// Both files start with different stale text, so a write into the wrong file shows up as a
// mismatch.
TEST_P(ScriptInfoTest, MapsTheTypeAndWritesOnlyItsFiles) {
    const ScriptCase& c = GetParam();
    // openPipe sets up a session and recipt the simulator accepts; calls with other values are
    // refused.
    const Pipe pipe = openPipe();
    writeFile("deleteScript", "stale delete");
    writeFile("installScript", "stale install");

    const ScriptResult r = m_client->getScriptInfo(pipe.sessionID, kSerial, kBtc, "1.0.22",
                                                   pipe.recipt, c.type, false);

    // The requests the simulator logged for this method, decoded; exactly one must arrive.
    const auto sent = m_server.requests().of<ScriptRequest>(SimMethod::getScript);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sessionid(), pipe.sessionID);
    EXPECT_EQ(sent[0].devicesn(), kSerial);
    EXPECT_EQ(sent[0].appletid(), kBtc);
    EXPECT_EQ(sent[0].appleversion(), "1.0.22");
    EXPECT_EQ(sent[0].recipt(), pipe.recipt);
    EXPECT_EQ(sent[0].scripttype(), c.sent);

    EXPECT_EQ(r.code, "000000");
    // A written file holds the record's script byte for byte; an unwritten one keeps its own stale
    // text.
    EXPECT_EQ(readFile("deleteScript"), c.writesDelete ? r.deleteScript : "stale delete");
    EXPECT_EQ(readFile("installScript"), c.writesInstall ? r.installScript : "stale install");
    // Requiring a non-empty script keeps the file comparison from passing on two empty strings.
    if (c.writesDelete) {
        EXPECT_FALSE(r.deleteScript.empty());
    }
    if (c.writesInstall) {
        EXPECT_FALSE(r.installScript.empty());
    }
}

// Vm2bl and Bl2vm are convert types; given to getScriptInfo they go out as ALLSCRIPT yet neither
// file is written.
INSTANTIATE_TEST_SUITE_P(
    Types, ScriptInfoTest,
    ::testing::Values(
        ScriptCase{"Uninstall", SCRIPT_UNINSTALL, ScriptRequest::UNINSTALLSCRIPT, true, false},
        ScriptCase{"Install", SCRIPT_INSTALL, ScriptRequest::INSTALLSCRIPT, false, true},
        ScriptCase{"All", SCRIPT_ALL, ScriptRequest::ALLSCRIPT, true, true},
        ScriptCase{"Vm2bl", SCRIPT_VM2BL, ScriptRequest::ALLSCRIPT, false, false},
        ScriptCase{"Bl2vm", SCRIPT_BL2VM, ScriptRequest::ALLSCRIPT, false, false}),
    [](const auto& info) { return info.param.name; });

// A non-success code from the server is passed through as is, and the files still receive whatever
// scripts the server sent.
TEST_F(ClientTest, AnErrorCodeStillWritesTheServersText) {
    const Pipe pipe = openPipe();
    // The first control field replaces the code the server answers with; the call itself still
    // succeeds.
    m_server.controls().set(SimMethod::getScript, {std::string("000777"), false, {}, false});
    const ScriptResult r = m_client->getScriptInfo(pipe.sessionID, kSerial, kBtc, "1.0.21",
                                                   pipe.recipt, SCRIPT_ALL, false);
    EXPECT_EQ(r.code, "000777");
    EXPECT_EQ(readFile("deleteScript"), r.deleteScript);
    EXPECT_EQ(readFile("installScript"), r.installScript);
    EXPECT_FALSE(r.installScript.empty());
}

// An unknown session makes the server refuse; the delete file then exists and is empty (""), not
// removed and not stale.
TEST_F(ClientTest, ARefusedUninstallLeavesAnEmptyDeleteScript) {
    writeFile("deleteScript", "stale delete");
    const ScriptResult r = m_client->getScriptInfo("no-such-session", kSerial, kBtc, "1.0.21", "00",
                                                   SCRIPT_UNINSTALL, false);
    EXPECT_NE(r.code, "000000");
    EXPECT_EQ(r.deleteScript, "");
    EXPECT_EQ(readFile("deleteScript"), "");
}

// With the merge flag, installScript becomes the existing deleteScript text followed by the new
// install script, e.g. "80E40080\n80E40081\n" + script with its line feeds kept.
TEST_F(ClientTest, UpdateMergeKeepsTheLineFeedsBetweenLines) {
    const Pipe pipe = openPipe();
    writeFile("deleteScript", "80E40080\n80E40081\n");
    const ScriptResult r = m_client->getScriptInfo(pipe.sessionID, kSerial, kBtc, "1.0.22",
                                                   pipe.recipt, SCRIPT_INSTALL, true);
    EXPECT_EQ(r.code, "000000");
    EXPECT_EQ(readFile("installScript"), "80E40080\n80E40081\n" + r.installScript);
}

// A merge that cannot read deleteScript fails and removes the stale installScript, while the
// returned record still holds the server's script.
TEST_F(ClientTest, UpdateMergeWithoutDeleteScriptWritesNothingAndFails) {
    CapturedLog log;
    const Pipe pipe = openPipe();
    writeFile("installScript", "stale install");
    const ScriptResult r = m_client->getScriptInfo(pipe.sessionID, kSerial, kBtc, "1.0.22",
                                                   pipe.recipt, SCRIPT_INSTALL, true);
    EXPECT_NE(r.code, "000000");
    EXPECT_FALSE(r.installScript.empty());  // the record is still complete
    EXPECT_FALSE(readFile("installScript").has_value());
    // Log texts are matched as substrings, so they must equal the client's text character for
    // character.
    EXPECT_TRUE(log.contains("oepen deleteScript failed!"));
    EXPECT_TRUE(log.contains("merge script failed!"));
}

// One convert case: the client's script and environment enums in, the two wire enums expected, and
// which of the two files must appear.
struct ConvertCase {
    const char* name;
    ScriptTypeEnum type;
    EnvTypeEnum env;
    ConvertScriptRequest_ConvertScriptType sentType;
    EnvType sentEnv;
    bool writesVm2bl;
    bool writesBl2vm;
};

class ConvertScriptTest : public ClientTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertScriptTest, MapsBothEnumsAndWritesOnlyItsFiles) {
    const ConvertCase& c = GetParam();
    const Pipe pipe = openPipe();
    const ConvertScriptResult r = m_client->getConvertScriptInfo(
        "VorlaneSBR", pipe.sessionID, kSerial, pipe.recipt, c.type, c.env);

    const auto sent = m_server.requests().of<ConvertScriptRequest>(SimMethod::getConvertScript);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sessionid(), pipe.sessionID);
    EXPECT_EQ(sent[0].devicesn(), kSerial);
    EXPECT_EQ(sent[0].recipt(), pipe.recipt);
    EXPECT_EQ(sent[0].scripttype(), c.sentType);
    EXPECT_EQ(sent[0].envtype(), c.sentEnv);
    EXPECT_EQ(sent[0].hardwaremodel(), "VorlaneSBR");

    EXPECT_EQ(r.code, "000000");
    // No stale files are seeded here, so a file that must not be written must not exist at all.
    EXPECT_EQ(readFile("vm2blScript"),
              c.writesVm2bl ? std::optional<std::string>(r.vm2blScript) : std::nullopt);
    EXPECT_EQ(readFile("bl2vmScript"),
              c.writesBl2vm ? std::optional<std::string>(r.bl2vmScript) : std::nullopt);
}

// OtherValues shows the fallbacks: SCRIPT_INSTALL goes out as ALLSCRIPT, environment 7 as VM, and
// neither file is written.
INSTANTIATE_TEST_SUITE_P(
    Types, ConvertScriptTest,
    ::testing::Values(ConvertCase{"Vm2bl", SCRIPT_VM2BL, ENV_VM, ConvertScriptRequest::VM2BLSCRIPT,
                                  VM, true, false},
                      ConvertCase{"Bl2vm", SCRIPT_BL2VM, ENV_BOOTLOADER,
                                  ConvertScriptRequest::BL2VMSCRIPT, BOOTLOADER, false, true},
                      ConvertCase{"AllFromVm", SCRIPT_ALL, ENV_VM, ConvertScriptRequest::ALLSCRIPT,
                                  VM, true, true},
                      ConvertCase{"AllFromBootloader", SCRIPT_ALL, ENV_BOOTLOADER,
                                  ConvertScriptRequest::ALLSCRIPT, BOOTLOADER, true, true},
                      ConvertCase{"OtherValues", SCRIPT_INSTALL, static_cast<EnvTypeEnum>(7),
                                  ConvertScriptRequest::ALLSCRIPT, VM, false, false}),
    [](const auto& info) { return info.param.name; });

// One update-script method: the client call to make and a reader that pulls the five common fields
// out of the logged request.
struct UpdateScriptCase {
    const char* name;
    SimMethod method;
    const char* version;
    const char* file;
    std::function<UpdateScriptResult(gRPClient&, const Pipe&)> call;
    // (sessionID, deviceSn, version, recipt, envType) as the server received them.
    std::function<std::tuple<std::string, std::string, std::string, std::string, int>(
        const vorsim::SimRequestLog&)>
        sent;
};

// The version field has a different accessor on each request type, so the caller passes it in.
// When not exactly one request was logged, the default tuple (empty strings, 0) comes back, which
// cannot equal the expected tuple because the serial is non-empty.
template <typename Request, typename VersionOf>
std::tuple<std::string, std::string, std::string, std::string, int> sentUpdate(
    const vorsim::SimRequestLog& log, SimMethod m, VersionOf version) {
    const auto all = log.of<Request>(m);
    if (all.size() != 1) {
        return {};
    }
    // envtype() is stored as int so the tuple can be compared with a cast BOOTLOADER.
    return {all[0].sessionid(), all[0].devicesn(), version(all[0]), all[0].recipt(),
            all[0].envtype()};
}

class UpdateScriptTest : public ClientTest,
                         public ::testing::WithParamInterface<UpdateScriptCase> {};

// The session is opened for the bootloader environment, and the call must send BOOTLOADER as its
// envType.
TEST_P(UpdateScriptTest, SendsItsFieldsAndWritesTheScriptFile) {
    const UpdateScriptCase& c = GetParam();
    const Pipe pipe = openPipe(BOOTLOADER);
    writeFile(c.file, "stale");
    const UpdateScriptResult r = c.call(*m_client, pipe);
    // All five fields are compared at once, so any single wrong field fails the one expectation.
    EXPECT_EQ(c.sent(m_server.requests()),
              std::make_tuple(pipe.sessionID, std::string(kSerial), std::string(c.version),
                              pipe.recipt, static_cast<int>(BOOTLOADER)));
    EXPECT_EQ(r.code, "000000");
    EXPECT_FALSE(r.script.empty());
    EXPECT_EQ(readFile(c.file), r.script);
}

// Bootloader writes cosUpdateScript, the same file as Cos; the next test relies on that.
const std::vector<UpdateScriptCase> kUpdateScripts = {
    {"Cos", SimMethod::getCosScript, "1.0.22", "cosUpdateScript",
     [](gRPClient& c, const Pipe& p) {
         return c.getCosUpdateScript(p.sessionID, kSerial, "1.0.22", p.recipt, BOOTLOADER);
     },
     [](const vorsim::SimRequestLog& l) {
         return sentUpdate<CosScriptRequest>(l, SimMethod::getCosScript,
                                             [](const auto& r) { return r.cosversion(); });
     }},
    {"Bluetooth", SimMethod::getBluetoothScript, "1.0.3", "bluetoothUpdateScript",
     [](gRPClient& c, const Pipe& p) {
         return c.getBlueToothUpdateScript(p.sessionID, kSerial, "1.0.3", p.recipt, BOOTLOADER);
     },
     [](const vorsim::SimRequestLog& l) {
         return sentUpdate<BluetoothScriptRequest>(
             l, SimMethod::getBluetoothScript, [](const auto& r) { return r.bluetoothversion(); });
     }},
    {"Bootloader", SimMethod::getBootloaderScript, "1.0.2", "cosUpdateScript",
     [](gRPClient& c, const Pipe& p) {
         return c.getBootloaderUpdateScript(p.sessionID, kSerial, "1.0.2", p.recipt, BOOTLOADER);
     },
     [](const vorsim::SimRequestLog& l) {
         return sentUpdate<BootloaderScriptRequest>(
             l, SimMethod::getBootloaderScript,
             [](const auto& r) { return r.bootloaderversion(); });
     }},
};

INSTANTIATE_TEST_SUITE_P(Methods, UpdateScriptTest, ::testing::ValuesIn(kUpdateScripts),
                         [](const auto& info) { return info.param.name; });

// The second call must overwrite the file with a different script, so the replacement is visible.
TEST_F(ClientTest, BootloaderScriptReplacesTheFirmwareScript) {
    const Pipe pipe = openPipe(BOOTLOADER);
    const auto cos =
        m_client->getCosUpdateScript(pipe.sessionID, kSerial, "1.0.22", pipe.recipt, BOOTLOADER);
    ASSERT_EQ(readFile("cosUpdateScript"), cos.script);
    const auto bootloader = m_client->getBootloaderUpdateScript(pipe.sessionID, kSerial, "1.0.2",
                                                                pipe.recipt, BOOTLOADER);
    EXPECT_NE(bootloader.script, cos.script);
    EXPECT_EQ(readFile("cosUpdateScript"), bootloader.script);
}

// Image numbers as sent and the map keys expected back, in the map's own order.
struct ImageCase {
    const char* name;
    std::vector<int32_t> numbers;
    std::vector<std::string> keys;  // in map order
};

class ImageScriptTest : public ClientTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageScriptTest, SendsTheNumbersInOrderAndKeysTheMapByText) {
    const ImageCase& c = GetParam();
    const Pipe pipe = openPipe();
    const ImageScriptResult r =
        m_client->getImageScript(pipe.sessionID, kSerial, c.numbers, pipe.recipt, VM);

    const auto sent = m_server.requests().of<ImageScriptRequest>(SimMethod::getImageScript);
    ASSERT_EQ(sent.size(), 1u);
    // The repeated field is copied into a vector so that order and duplicates are compared as
    // sent.
    EXPECT_EQ(std::vector<int32_t>(sent[0].imageno().begin(), sent[0].imageno().end()), c.numbers);
    EXPECT_EQ(sent[0].sessionid(), pipe.sessionID);
    EXPECT_EQ(sent[0].devicesn(), kSerial);
    EXPECT_EQ(sent[0].recipt(), pipe.recipt);
    // The client leaves the hardware model unset in this request, so the server sees the empty
    // default.
    EXPECT_EQ(sent[0].hardwaremodel(), "");  // not sent

    EXPECT_EQ(r.code, "000000");
    std::vector<std::string> keys;
    // The map is keyed by the number's decimal text, and each record repeats its key as imageNo.
    for (const auto& [key, record] : r.imageScriptMap) {
        keys.push_back(key);
        EXPECT_EQ(record.imageNo, key);
        EXPECT_FALSE(record.imageScript.empty());
    }
    EXPECT_EQ(keys, c.keys);
}

// Keys sort as text: {2, 11, 1, 34} becomes "1", "11", "2", "34". An empty list still succeeds,
// with an empty map.
INSTANTIATE_TEST_SUITE_P(
    Lists, ImageScriptTest,
    ::testing::Values(ImageCase{"BluetoothSet", {40, 41}, {"40", "41"}},
                      ImageCase{"SortedAsText", {2, 11, 1, 34}, {"1", "11", "2", "34"}},
                      ImageCase{"None", {}, {}}),
    [](const auto& info) { return info.param.name; });

// {21, 21} yields the key "21" twice, so the map keeps one entry.
TEST_F(ClientTest, ARepeatedImageNumberKeepsOneEntry) {
    const Pipe pipe = openPipe();
    const ImageScriptResult r =
        m_client->getImageScript(pipe.sessionID, kSerial, {21, 21}, pipe.recipt, VM);
    EXPECT_EQ(r.imageScriptMap.size(), 1u);
    // The client still forwards both numbers; only the map drops the repeat.
    EXPECT_EQ(
        m_server.requests().of<ImageScriptRequest>(SimMethod::getImageScript)[0].imageno_size(), 2);
}

// CR, LF and a 0xff byte come back unchanged, so no text-mode translation happens. A return of 0
// is success.
TEST_F(ClientTest, AScriptFileIsWrittenWithItsBytesUnchanged) {
    const std::string content = "80E60200\r\n\n00\xff";
    EXPECT_EQ(writeWholeFile("installScript", content, 0644, FileSync::None), 0);
    EXPECT_EQ(readFile("installScript"), content);
    // Writing "" leaves an existing empty file, not a removed one.
    EXPECT_EQ(writeWholeFile("installScript", "", 0644, FileSync::None), 0);
    EXPECT_EQ(readFile("installScript"), "");
}

}  // namespace
