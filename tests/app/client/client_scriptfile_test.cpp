// A script file that cannot be written, in a read-only folder or on a full disk: the record names
// the file and gives the system's reason, under the client's own code, so that it is never taken
// for the server's failure.

#include <filesystem>
#include <functional>
#include <memory>

#include "clientfixture.h"
#include "unwritablefolder.h"

using namespace vorlanewallet;

namespace {

// Applet identifier passed by the uninstall and install cases and by ARefusalKeepsTheServersCode;
// the session tests' catalogue keys its BTC entry with the same text.
const std::string kBtc = "f07a35c19e8300534252000042544301";

// The two parts of a script result that these tests judge: the result code, and the description of
// a file failure when there is one. Reducing each result type to this lets one table hold calls
// whose result types differ.
struct Outcome {
    std::string code;
    std::optional<ScriptFileFailure> failure;
};

// Works for any result type that has a `code` and a `fileFailure` member, so the script, convert,
// firmware, bootloader and bluetooth calls all reduce the same way.
template <typename Result>
Outcome outcomeOf(const Result& result) {
    return {result.code, result.fileFailure};
}

// One script-fetching call. `name` labels the test, `file` is the name the script is expected to
// be written under in the working directory, `env` is the environment the pipe is opened in, and
// `call` runs the request on an already verified pipe.
struct FileCase {
    const char* name;
    const char* file;
    EnvType env;
    std::function<Outcome(gRPClient&, const Pipe&)> call;
};

// The firmware and bootloader cases both expect the file cosUpdateScript. The uninstall and
// install cases differ only in the action and the version asked for.
const std::vector<FileCase> kFiles = {
    {"deleteScript", "deleteScript", VM,
     [](gRPClient& c, const Pipe& p) {
         return outcomeOf(c.getScriptInfo(p.sessionID, kSerial, kBtc, "1.0.21", p.recipt,
                                          SCRIPT_UNINSTALL, false));
     }},
    {"installScript", "installScript", VM,
     [](gRPClient& c, const Pipe& p) {
         return outcomeOf(c.getScriptInfo(p.sessionID, kSerial, kBtc, "1.0.22", p.recipt,
                                          SCRIPT_INSTALL, false));
     }},
    {"vm2blScript", "vm2blScript", VM,
     [](gRPClient& c, const Pipe& p) {
         return outcomeOf(c.getConvertScriptInfo("VorlaneSBR", p.sessionID, kSerial, p.recipt,
                                                 SCRIPT_VM2BL, ENV_VM));
     }},
    {"bl2vmScript", "bl2vmScript", BOOTLOADER,
     [](gRPClient& c, const Pipe& p) {
         return outcomeOf(c.getConvertScriptInfo("VorlaneSBR", p.sessionID, kSerial, p.recipt,
                                                 SCRIPT_BL2VM, ENV_BOOTLOADER));
     }},
    {"firmwareScript", "cosUpdateScript", BOOTLOADER,
     [](gRPClient& c, const Pipe& p) {
         return outcomeOf(
             c.getCosUpdateScript(p.sessionID, kSerial, "1.0.22", p.recipt, BOOTLOADER));
     }},
    {"bootloaderScript", "cosUpdateScript", BOOTLOADER,
     [](gRPClient& c, const Pipe& p) {
         return outcomeOf(
             c.getBootloaderUpdateScript(p.sessionID, kSerial, "1.0.2", p.recipt, BOOTLOADER));
     }},
    {"bluetoothScript", "bluetoothUpdateScript", BOOTLOADER,
     [](gRPClient& c, const Pipe& p) {
         return outcomeOf(
             c.getBlueToothUpdateScript(p.sessionID, kSerial, "1.0.3", p.recipt, BOOTLOADER));
     }},
};

// Lets gtest print a case by its name in failure messages instead of dumping the bytes of the
// std::function.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The working directory moves into a folder of its own, which refuses writes on demand.
class UnwritableFolderTest : public ClientTest {
protected:
    // The working directory is moved back out first, so the folder is no longer in use when its
    // owner is destroyed. Only then does ClientTest restore its own directory and remove its
    // temporary one.
    void TearDown() override {
        std::filesystem::current_path(m_outside);
        m_folder.reset();
        ClientTest::TearDown();
    }

    // Records the current directory (the base fixture's temporary one) so TearDown can return to
    // it. It then creates `folder` inside it with the requested fault, and skips with the folder's
    // explanation when the folder cannot be set up here. Only after that does the working
    // directory move in, so files the client writes relative to it land in the folder.
    void enterFolder(FolderFault fault) {
        m_outside = std::filesystem::current_path();
        const QString path = QString::fromStdString((m_outside / "folder").string());
        m_folder = std::make_unique<UnwritableFolder>(path, fault);
        if (!m_folder->held()) GTEST_SKIP() << m_folder->why().toStdString();
        std::filesystem::current_path(path.toStdString());
    }

    // Nothing can be written from now on; `m_reason` is the system's word for it.
    void refuseWrites() {
        // A refusal that cannot be arranged skips the test. The reason is read only after the
        // fault is in place, so it is the one the system gives the client.
        if (!m_folder->refuseWrites()) GTEST_SKIP() << m_folder->why().toStdString();
        m_reason = m_folder->reason().toStdString();
    }

    std::string m_reason;

private:
    // The directory TearDown returns to; enterFolder sets it.
    std::filesystem::path m_outside;
    std::unique_ptr<UnwritableFolder> m_folder;
};

// Runs each script call against each folder fault.
class UnwritableScriptFile
    : public UnwritableFolderTest,
      public ::testing::WithParamInterface<std::tuple<FolderFault, FileCase>> {};

TEST_P(UnwritableScriptFile, TheRecordNamesTheFileAndTheSystemsReason) {
    const auto& [fault, c] = GetParam();
    // The pipe is opened before entering the folder, so the certificate and receipt handshake
    // completes before any write is refused.
    const Pipe pipe = openPipe(c.env);
    enterFolder(fault);
    // GTEST_SKIP inside a helper returns only from that helper, so the test has to stop here
    // itself, and again after refuseWrites.
    if (IsSkipped()) return;
    refuseWrites();
    if (IsSkipped() || HasFatalFailure()) return;

    // The client fetches the script from the simulated server and then tries to write it under
    // c.file in the refusing folder.
    const Outcome outcome = c.call(*m_client, pipe);

    // The code is the client's own script-file code, so the failure is never read as the server's.
    EXPECT_EQ(outcome.code, kServerCodeScriptFileFailure);
    ASSERT_TRUE(outcome.failure.has_value());
    // The reported path is absolute: the working directory joined with the expected file name.
    EXPECT_EQ(outcome.failure->file, (std::filesystem::current_path() / c.file).string());
    EXPECT_EQ(outcome.failure->reason, m_reason);
    // Nothing that looks like the script stays behind.
    EXPECT_FALSE(std::filesystem::exists(c.file));
}

// Test names join the fault's name from nameOf and the case name with an underscore, for example
// <fault>_installScript.
INSTANTIATE_TEST_SUITE_P(Files, UnwritableScriptFile,
                         ::testing::Combine(::testing::Values(FolderFault::ReadOnly,
                                                              FolderFault::Full),
                                            ::testing::ValuesIn(kFiles)),
                         [](const auto& info) {
                             return std::string(nameOf(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The server's getScript control is set so that it answers with its own code 000100. With writes
// refused as well, the client must still return that code and report no file failure.
TEST_F(UnwritableFolderTest, ARefusalKeepsTheServersCode) {
    const Pipe pipe = openPipe();
    m_server.controls().set(vorsim::SimMethod::getScript,
                            {std::string("000100"), false, {}, false});
    enterFolder(FolderFault::ReadOnly);
    refuseWrites();
    if (IsSkipped() || HasFatalFailure()) return;
    const ScriptResult r = m_client->getScriptInfo(pipe.sessionID, kSerial, kBtc, "1.0.21",
                                                   pipe.recipt, SCRIPT_UNINSTALL, false);
    EXPECT_EQ(r.code, "000100");
    EXPECT_FALSE(r.fileFailure.has_value());
}

}  // namespace
