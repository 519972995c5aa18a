// The roads that write a script file, in a program folder that has become read-only or full: the
// user is told which file could not be written and why, never that the server failed, and the
// device is sent nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firmwareroadfixture.h"
#include "loggedlinegate.h"
#include "unwritablefolder.h"
#include "vorlanewallet.pb.h"

namespace {

using namespace firmwareroad;

// The beginnings of the lines that tell of a server failure.
const std::vector<std::string> kServerFailureLines = {
    "log:Could not get the",
    "log:Unknown error, please try again.",
};

class ScriptFileRoad;

struct ScriptFileCase {
    const char* name;
    bool inBootloader;  // starts on the bootloader firmware page, else verified with rows
    const char* file;   // the script file the road cannot write
    std::function<void(ScriptFileRoad&)> launch;
    std::string failed;  // the road's own failure event
};

void PrintTo(const ScriptFileCase& c, std::ostream* os) { *os << c.name; }

class ScriptFolderRoad : public FirmwareRoad {
public:
    AppletListModel& model() { return *m_model; }
    using FirmwareRoad::leaveTheBootloaderAsItIs;

protected:
    // The program's folder becomes one that can refuse writes, before the program starts.
    void moveToAFolderOfItsOwn(FolderFault fault) {
        const QString path = QDir::current().filePath("folder");
        m_folder = std::make_unique<UnwritableFolder>(path, fault);
        if (!m_folder->held()) GTEST_SKIP() << m_folder->why().toStdString();
        ASSERT_TRUE(QFile::copy("ip_config.info", path + "/ip_config.info"));
        ASSERT_TRUE(QDir::setCurrent(path));
    }

    // Nothing can be written there from now on; `m_reason` is the system's word for it.
    void refuseWrites() {
        if (!m_folder->refuseWrites()) GTEST_SKIP() << m_folder->why().toStdString();
        m_reason = m_folder->reason().toStdString();
    }

    // The line that tells of `file` in the program's folder.
    std::string toldOf(const char* file) const {
        return "log:Could not write the script file " +
               QDir::current().absoluteFilePath(file).toStdString() + ": " + m_reason + ".";
    }

    std::string m_reason;
    std::unique_ptr<UnwritableFolder> m_folder;
};

class ScriptFileRoad
    : public ScriptFolderRoad,
      public ::testing::WithParamInterface<std::tuple<FolderFault, ScriptFileCase>> {};

TEST_P(ScriptFileRoad, TellsTheFileAndTheReasonNotTheServer) {
    const auto& [fault, c] = GetParam();
    moveToAFolderOfItsOwn(fault);
    if (IsSkipped() || HasFatalFailure()) return;
    if (c.inBootloader)
        startInBootloader();
    else
        startVerifiedWithRows();
    refuseWrites();
    if (IsSkipped() || HasFatalFailure()) return;
    clearRecords();
    const vorsim::TokenState before = m_token->state();

    c.launch(*this);

    ASSERT_TRUE(waitForEvent(c.failed)) << dump(m_timeline.events());
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    const std::string told = toldOf(c.file);
    EXPECT_EQ(m_timeline.count(told), 1u) << told << "\n" << dump(m_timeline.events());
    for (const std::string& line : kServerFailureLines)
        EXPECT_TRUE(m_timeline.startingWith(line).empty()) << line << "\n"
                                                           << dump(m_timeline.events());
    const vorsim::TokenState after = m_token->state();
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.applets, before.applets);
    EXPECT_EQ(after.firmwareVersion, before.firmwareVersion);
    EXPECT_EQ(after.bootloaderVersion, before.bootloaderVersion);
    EXPECT_EQ(after.bluetoothVersion, before.bluetoothVersion);
    EXPECT_TRUE(tokenRecord().empty()) << dump(m_timeline.events());
}

const std::vector<ScriptFileCase> kRoads = {
    {"switchToBootloader", false, "vm2blScript",
     [](ScriptFileRoad& r) { r.model().convertScriptThread(true); }, "userCancel"},
    {"switchBack", true, "vm2blScript",
     [](ScriptFileRoad& r) { r.model().convertScriptThread(false); }, "userCancel"},
    {"bootloaderUpdate", true, "cosUpdateScript",
     [](ScriptFileRoad& r) { r.model().cosUpdateScriptThread(); }, "cosFailed"},
    {"firmwareUpdate", true, "cosUpdateScript",
     [](ScriptFileRoad& r) {
         r.leaveTheBootloaderAsItIs();
         r.model().cosUpdateScriptThread();
     },
     "cosFailed"},
    {"bluetoothUpdate", false, "bluetoothUpdateScript",
     [](ScriptFileRoad& r) { r.model().toothUpdateScriptThread(); }, "bluetoothFailed"},
    {"install", false, "installScript",
     [](ScriptFileRoad& r) { r.model().installScriptThread(kEth.c_str(), "1.0.10", "ETH"); },
     "progress:-1"},
    {"uninstall", false, "deleteScript",
     [](ScriptFileRoad& r) { r.model().deleteScriptThread(kBtc.c_str(), "1.0.21", "BTC"); },
     "progress:-1"},
    {"update", false, "deleteScript",
     [](ScriptFileRoad& r) {
         r.model().updateScriptThread(kBtc.c_str(), "1.0.21", "1.0.22", "BTC");
     },
     "progress:-1"},
};

INSTANTIATE_TEST_SUITE_P(Roads, ScriptFileRoad,
                         ::testing::Combine(::testing::Values(FolderFault::ReadOnly,
                                                              FolderFault::Full),
                                            ::testing::ValuesIn(kRoads)),
                         [](const auto& info) {
                             return std::string(nameOf(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The disk is full when the bootloader script comes and has room again by the time the firmware
// script does: the firmware is not written over the bootloader that did not update.
TEST_F(ScriptFolderRoad, ABootloaderScriptNotStoredStopsTheUpdate) {
    moveToAFolderOfItsOwn(FolderFault::Full);
    if (IsSkipped() || HasFatalFailure()) return;
    startInBootloader();
    refuseWrites();
    if (HasFatalFailure()) return;
    clearRecords();
    LoggedLineGate bootloaderNotStored(QStringLiteral("cosUpdateScript failed:"));

    m_model->cosUpdateScriptThread();
    ASSERT_TRUE(bootloaderNotStored.waitReached(std::chrono::seconds(30)))
        << dump(m_timeline.events());
    m_folder->giveRoomBack();
    bootloaderNotStored.open();

    ASSERT_TRUE(waitForEvent("cosFailed")) << dump(m_timeline.events());
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.count(toldOf("cosUpdateScript")), 1u) << dump(m_timeline.events());
    EXPECT_TRUE(tokenRecord().empty()) << dump(m_timeline.events());
    EXPECT_EQ(
        m_server->requests().of<vorlanewallet::CosScriptRequest>(SimMethod::getCosScript).size(),
        0u);
}

}  // namespace
