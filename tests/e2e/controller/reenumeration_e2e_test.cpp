// Mode switches and firmware runs while the hot-plug thread watches the simulated token leave
// and come back, with scripts in the token's own command set. CONCURRENCY: the watch thread, the
// switch's own thread and the token's restart thread all run at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

#include "cvorkey.h"
#include "scriptcommands.h"
#include "signalrecorder.h"
#include "simtoken.h"

namespace {

namespace script = vorsim::script;

const std::string kPresent = ev("changeIsInsert", true, false);
const std::string kGone = ev("changeIsInsert", false, false);

class ReEnumerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorsim::Bus::instance().reset();
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        key = std::make_unique<CVorKey>();
        rec = std::make_unique<SignalRecorder>(*key);
    }
    void TearDown() override {
        key.reset();
        rec.reset();
        token.reset();
        vorsim::Bus::instance().reset();
        QDir::setCurrent(previousDir);
    }
    void plugAndWatch(vorsim::TokenMode mode) {
        vorsim::TokenOptions options;
        options.state.mode = mode;
        token = vorsim::SimToken::plugNew(options);
        key->monitorThread();
        ASSERT_TRUE(rec->waitForEntry(kPresent));
        key->connectDevice();
        rec->clear();
    }
    // As the server writes them: no line feed after the last line, which would count as one
    // more (empty) line and keep the progress below the switching threshold.
    static void writeScript(const std::string& name, const std::vector<std::string>& lines) {
        std::string text = script::toScriptText(lines);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::ofstream(name, std::ios::binary) << text;
    }
    static bool has(const std::vector<std::string>& t, const std::string& entry) {
        return std::find(t.begin(), t.end(), entry) != t.end();
    }

    QTemporaryDir dir;
    QString previousDir;
    std::shared_ptr<vorsim::SimToken> token;
    std::unique_ptr<CVorKey> key;
    std::unique_ptr<SignalRecorder> rec;
};

TEST_F(ReEnumerationTest, AcceptedSwitchIsNeverReportedRemoved) {
    plugAndWatch(vorsim::TokenMode::Normal);
    const VOR_UINT16 before = key->currentDevice();
    writeScript("vm2blScript", script::switchModeScript(script::TargetMode::Bootloader));
    key->doDeviceConvert(true);
    ASSERT_TRUE(rec->waitForEntry(kPresent));
    ASSERT_TRUE(rec->waitForEntry(ev("convertDeviceFinishSignal")));
    EXPECT_FALSE(has(rec->timeline(), kGone));
    EXPECT_EQ(token->productId(), vorsim::kBootloaderProductId);
    EXPECT_NE(key->currentDevice(), before);
    EXPECT_NE(key->currentDevice(), CVorKey::kEmptySlot);
    // Back to normal mode, accepted whatever the second status byte.
    key->isSuspend(false);
    key->connectDevice();
    rec->clear();
    writeScript("bl2vmScript", script::switchModeScript(script::TargetMode::Normal));
    key->doDeviceConvert(false);
    ASSERT_TRUE(rec->waitForEntry(kPresent));
    EXPECT_FALSE(has(rec->timeline(), kGone));
    EXPECT_EQ(token->state().mode, vorsim::TokenMode::Normal);
}

TEST_F(ReEnumerationTest, FirmwareRunEndsInNormalModeWithTheNewVersion) {
    plugAndWatch(vorsim::TokenMode::Bootloader);
    writeScript("cosUpdateScript",
                script::systemUpdateScript(script::UpdateTarget::Firmware, 0x1022, 2400));
    key->doCosUpdate();
    EXPECT_TRUE(has(rec->timeline(), ev("cosUpdateSuccessSignal")));
    EXPECT_TRUE(key->isSwitching());
    ASSERT_TRUE(rec->waitForEntry(kPresent));
    EXPECT_FALSE(has(rec->timeline(), kGone));
    EXPECT_TRUE(has(rec->timeline(), ev("changeIsSwitching", true)));
    key->isSuspend(false);
    key->connectDevice();
    EXPECT_EQ(key->getCosversion(), "1022");
}

TEST_F(ReEnumerationTest, DepartureDuringAFailedRunIsReported) {
    plugAndWatch(vorsim::TokenMode::Bootloader);
    // Enough lines that the flag is up before the last one, on which the token leaves.
    std::vector<std::string> lines =
        script::systemUpdateScript(script::UpdateTarget::Firmware, 0x1022, 200 * 60);
    ASSERT_GE(lines.size(), 30u);
    writeScript("cosUpdateScript", lines);
    token->unplugAtLine(static_cast<int>(lines.size()));
    key->doCosUpdate();
    ASSERT_TRUE(rec->waitForEntry(kGone));
    std::vector<std::string> t = rec->timeline();
    EXPECT_TRUE(has(t, ev("cosUpdateFailedSignal")));
    EXPECT_TRUE(has(t, ev("changeIsSwitching", false)));
    EXPECT_FALSE(key->isSwitching());
    EXPECT_EQ(key->currentDevice(), CVorKey::kEmptySlot);
}

}  // namespace
