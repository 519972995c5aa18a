// A script file that cannot be written, in a read-only folder or on a full disk: the record names
// the file and gives the system's reason, under the client's own code, so that it is never taken
// for the server's failure.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "clientfixture.h"
#include "readonlyfolder.h"
#include "smalldisk.h"

using namespace vorlanewallet;

namespace {

const std::string kBtc = "f07a35c19e8300534252000042544301";

struct Outcome {
    std::string code;
    std::optional<ScriptFileFailure> failure;
};

template <typename Result>
Outcome outcomeOf(const Result& result) {
    return {result.code, result.fileFailure};
}

struct FileCase {
    const char* name;
    const char* file;
    EnvType env;
    std::function<Outcome(gRPClient&, const Pipe&)> call;
};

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

enum class Fault { ReadOnly, Full };

void PrintTo(Fault fault, std::ostream* os) {
    *os << (fault == Fault::ReadOnly ? "read-only" : "full");
}
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The working directory moves into a folder of its own, which refuses writes on demand.
class UnwritableFolderTest : public ClientTest {
protected:
    void TearDown() override {
        std::filesystem::current_path(m_outside);
        m_readOnly.reset();
        m_disk.reset();
        ClientTest::TearDown();
    }

    void enterFolder(Fault fault) {
        m_outside = std::filesystem::current_path();
        const QString path = QString::fromStdString((m_outside / "folder").string());
        if (fault == Fault::ReadOnly) {
            m_readOnly = std::make_unique<ReadOnlyFolder>(path);
        } else {
            m_disk = std::make_unique<SmallDisk>(path);
            if (!m_disk->held())
                GTEST_SKIP() << "no full disk here: " << m_disk->why().toStdString();
        }
        std::filesystem::current_path(path.toStdString());
    }

    // Nothing can be written from now on; `m_reason` is the system's word for it.
    void refuseWrites(Fault fault) {
        if (fault == Fault::Full) {
            ASSERT_TRUE(m_disk->fill());
            m_reason = std::strerror(ENOSPC);
        } else if (m_readOnly->makeReadOnly()) {
            m_reason = m_readOnly->reason().toStdString();
        } else {
            GTEST_SKIP() << "no read-only folder here: " << m_readOnly->why().toStdString();
        }
    }

    std::string m_reason;

private:
    std::filesystem::path m_outside;
    std::unique_ptr<ReadOnlyFolder> m_readOnly;
    std::unique_ptr<SmallDisk> m_disk;
};

class UnwritableScriptFile : public UnwritableFolderTest,
                             public ::testing::WithParamInterface<std::tuple<Fault, FileCase>> {};

TEST_P(UnwritableScriptFile, TheRecordNamesTheFileAndTheSystemsReason) {
    const auto& [fault, c] = GetParam();
    const Pipe pipe = openPipe(c.env);
    enterFolder(fault);
    if (IsSkipped()) return;
    refuseWrites(fault);
    if (IsSkipped() || HasFatalFailure()) return;

    const Outcome outcome = c.call(*m_client, pipe);

    EXPECT_EQ(outcome.code, kServerCodeScriptFileFailure);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->file, (std::filesystem::current_path() / c.file).string());
    EXPECT_EQ(outcome.failure->reason, m_reason);
    // Nothing that looks like the script stays behind.
    EXPECT_FALSE(std::filesystem::exists(c.file));
}

INSTANTIATE_TEST_SUITE_P(Files, UnwritableScriptFile,
                         ::testing::Combine(::testing::Values(Fault::ReadOnly, Fault::Full),
                                            ::testing::ValuesIn(kFiles)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Fault::ReadOnly
                                                    ? "ReadOnly_"
                                                    : "Full_") +
                                    std::get<1>(info.param).name;
                         });

TEST_F(UnwritableFolderTest, ARefusalKeepsTheServersCode) {
    const Pipe pipe = openPipe();
    m_server.controls().set(vorsim::SimMethod::getScript,
                            {std::string("000100"), false, {}, false});
    enterFolder(Fault::ReadOnly);
    refuseWrites(Fault::ReadOnly);
    if (IsSkipped() || HasFatalFailure()) return;
    const ScriptResult r = m_client->getScriptInfo(pipe.sessionID, kSerial, kBtc, "1.0.21",
                                                   pipe.recipt, SCRIPT_UNINSTALL, false);
    EXPECT_EQ(r.code, "000100");
    EXPECT_FALSE(r.fileFailure.has_value());
}

}  // namespace
