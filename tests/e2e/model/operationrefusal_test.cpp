// A device operation asked for while another runs is refused at once, never queued and without
// a word the window shows: the token holds the first one in flight while the second is asked,
// and never sees the second.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "developerlog.h"
#include "firmwareroadfixture.h"

namespace {

using namespace firmwareroad;

// The commands of the script command set that concern one applet.
const std::string kDeleteHeader = "80e40080";
const std::string kInstallHeader = "80e60c00";

struct RefusalCase {
    const char* name;
    bool inBootloader;  // starts on the bootloader firmware page, else verified with rows
    int heldLine;       // the first operation's script line the token holds its answer to
    std::function<void(AppletListModel&)> first;
    std::function<void(AppletListModel&)> second;
    const char* refusal;  // the developer log line of the second
    // The second left no trace: so many commands of this header (for this applet, when given)
    // reached the token and so many requests of this method the server, all from the first.
    std::string header;
    std::string aid;
    size_t commands;
    SimMethod method;
    size_t requests;
};

class SecondOperation : public FirmwareRoad, public ::testing::WithParamInterface<RefusalCase> {
protected:
    size_t commandsReceived(const std::string& header, const std::string& aid) const {
        size_t n = 0;
        for (const std::string& hex : m_token->receivedHex())
            if (hex.rfind(header, 0) == 0 && (aid.empty() || hex.find(aid) != std::string::npos))
                ++n;
        return n;
    }
    size_t requestsOf(SimMethod method) {
        size_t n = 0;
        for (const auto& r : m_server->requests().all()) n += r.method == method ? 1 : 0;
        return n;
    }
    // The failure lines and signals the window shows (the switch tip closes on userCancel).
    std::vector<std::string> failuresTold() const {
        static const std::string kFailureLine = " error, please try again.";
        std::vector<std::string> told;
        for (const std::string& e : m_timeline.events()) {
            const bool failureLine =
                e.rfind("log:", 0) == 0 && e.size() >= kFailureLine.size() &&
                e.compare(e.size() - kFailureLine.size(), std::string::npos, kFailureLine) == 0;
            if (failureLine || e == "userCancel" || e == "operator:false" || e == "cosFailed" ||
                e == "bluetoothFailed")
                told.push_back(e);
        }
        return told;
    }
};

TEST_P(SecondOperation, IsRefusedAndNeverReachesTheToken) {
    const RefusalCase& c = GetParam();
    if (c.inBootloader) {
        startInBootloader();
        leaveTheBootloaderAsItIs();
    } else
        startVerifiedWithRows();
    clearRecords();
    DeveloperLog log;

    m_token->holdAtLine(c.heldLine);
    c.first(*m_model);
    ASSERT_TRUE(waitFor([&] { return m_token->holding(); })) << dump(m_timeline.events());
    const std::vector<std::string> before = m_timeline.events();
    c.second(*m_model);
    EXPECT_EQ(
        log.count(QString::fromLatin1(c.refusal) + " refused: another device operation is running"),
        1);
    // The refusal is the developer log's alone: the busy state, and the running operation's
    // progress, tips and lines, stay as they were.
    EXPECT_EQ(m_timeline.events(), before) << dump(m_timeline.events());

    m_token->releaseHold();
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_EQ(commandsReceived(c.header, c.aid), c.commands);
    EXPECT_EQ(requestsOf(c.method), c.requests);
    ASSERT_TRUE(waitFor([&] { return m_timeline.startingWith("busy:").back() == "busy:false"; }))
        << dump(m_timeline.events());
    // Nor is a failure told later for the refused request: the first one ran as if alone.
    EXPECT_EQ(failuresTold(), std::vector<std::string>{}) << dump(m_timeline.events());
}

// The page asks for the row building when an operation's progress reaches its end, while the
// operation still runs: it is never refused, and the rows show what the token holds.
TEST_F(FirmwareRoad, TheRowBuildingAskedDuringAnOperationRunsAfterIt) {
    startVerifiedWithRows();
    clearRecords();
    m_token->holdAtLine(2);
    m_model->installScriptThread(kEth.c_str(), "1.0.10", "ETH");
    ASSERT_TRUE(waitFor([&] { return m_token->holding(); })) << dump(m_timeline.events());
    m_model->processDataThread();

    m_token->releaseHold();
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    ASSERT_TRUE(waitForEvent("dataChanged", 2)) << dump(m_timeline.events());
    EXPECT_TRUE(m_timeline.inOrder({"progress:1", "log:Data collection completed.", "dataChanged"}))
        << dump(m_timeline.events());
    EXPECT_EQ(rowOf(kEth).value("keyNewVersion").toString(), QString("1.0.10"));
}

void installEth(AppletListModel& m) { m.installScriptThread(kEth.c_str(), "1.0.10", "ETH"); }
void updateBtc(AppletListModel& m) {
    m.updateScriptThread(kBtc.c_str(), "1.0.21", "1.0.22", "BTC");
}
void uninstallBtc(AppletListModel& m) { m.deleteScriptThread(kBtc.c_str(), "1.0.21", "BTC"); }
void uninstallU2f(AppletListModel& m) { m.deleteScriptThread(kU2f.c_str(), "1.0.21", "U2F"); }
void switchToBootloader(AppletListModel& m) { m.convertScriptThread(true); }
void switchBack(AppletListModel& m) { m.convertScriptThread(false); }
// The bootloader page's "Start updating".
void startUpdating(AppletListModel& m) {
    m.showBitMapPrepareToUpdate();
    m.cosUpdateScriptThread();
}
void updateBluetooth(AppletListModel& m) { m.toothUpdateScriptThread(); }
void preparePictures(AppletListModel& m) { m.showBitMapPrepareToUpdate(); }

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Road, SecondOperation,
    ::testing::Values(
        RefusalCase{"installDuringInstall", false, 2, installEth, installEth, "installScriptThread",
                    kInstallHeader, kEth, 1, SimMethod::getScript, 1},
        RefusalCase{"updateDuringInstall", false, 2, installEth, updateBtc, "updateScriptThread",
                    kInstallHeader, kBtc, 0, SimMethod::getScript, 1},
        RefusalCase{"uninstallDuringInstall", false, 2, installEth, uninstallBtc,
                    "deleteScriptThread", kDeleteHeader, kBtc, 0, SimMethod::getScript, 1},
        RefusalCase{"uninstallDuringUpdate", false, 2, updateBtc, uninstallU2f,
                    "deleteScriptThread", kDeleteHeader, kU2f, 0, SimMethod::getScript, 2},
        RefusalCase{"installDuringUninstall", false, 1, uninstallBtc, installEth,
                    "installScriptThread", kInstallHeader, kEth, 0, SimMethod::getScript, 1},
        RefusalCase{"switchAskedTwice", false, 1, switchToBootloader, switchToBootloader,
                    "convertScriptThread", "80c4", "", 1, SimMethod::getConvertScript, 1},
        RefusalCase{"installDuringTheSwitch", false, 1, switchToBootloader, installEth,
                    "installScriptThread", kInstallHeader, kEth, 0, SimMethod::getScript, 0},
        RefusalCase{"firmwareUpdateAskedTwice", true, 2, startUpdating, startUpdating,
                    "cosUpdateScriptThread", "80d40100", "", 1, SimMethod::getCosScript, 1},
        RefusalCase{"picturesDuringInstall", false, 2, installEth, preparePictures,
                    "showBitMapPrepareToUpdate", "80d8", "", 0, SimMethod::getServeCert, 1},
        RefusalCase{"switchBackDuringTheFirmwareUpdate", true, 2, startUpdating, switchBack,
                    "convertScriptThread", "80c4", "", 0, SimMethod::getConvertScript, 0},
        RefusalCase{"bluetoothUpdateAskedTwice", false, 2, updateBluetooth, updateBluetooth,
                    "toothUpdateScriptThread", "80d00300", "", 1, SimMethod::getBluetoothScript,
                    1}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
