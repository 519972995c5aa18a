// The firmware, bootloader and Bluetooth runners: (script file bytes, card faults) to the signal
// timeline, the APDUs the card received and the state they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "controllerfixture.h"

namespace {

// Selects which update method a row calls. Bluetooth rows write bluetoothUpdateScript, and the
// others write cosUpdateScript.
enum class Runner { Firmware, Bootloader, Bluetooth };

// faults maps a command index, counted over every command sent including image commands, to the
// card's answer. switchingAfter and slotEmptyAfter are the isSwitching flag and the empty-slot
// check after the run.
struct UpdateRow {
    const char* name;
    Runner runner;
    std::optional<std::string> script;
    std::map<int, CardAnswer> faults;
    std::vector<std::string> timeline;
    std::vector<std::string> sent;
    bool switchingAfter;
    bool slotEmptyAfter;
};

void PrintTo(const UpdateRow& row, std::ostream* os) { *os << row.name; }

const std::string C1 = "84f2000001aa";
const std::string C2 = "84f2000002bbbb";
const std::string C3 = "84f2000003cccccc";
// Image commands passed to the Bluetooth runner; the rows expect the empty middle entry never to
// be sent.
const std::vector<std::string> kImages = {"80fc000101", "", "80fc000202"};

std::string cosP(float f) { return evf("changeCosUpdateProgress", f); }
std::string btP(float f) { return evf("changeBlueToothUpdateProgress", f); }

// Adds the float step share / n, count times, reproducing repeated single-precision addition,
// whose last bits can differ from share * count / n. For three lines the step is 0.33f, and
// sum(0.99, 3, 2) is 0.33f + 0.33f.
float sum(double share, size_t n, int count) {
    const float step = static_cast<float>(share / n);
    float p = 0.0f;
    for (int i = 0; i < count; ++i) p = p + step;
    return p;
}

const std::string kOk = ev("isOperatorSuccess", true);
const std::string kNotOk = ev("isOperatorSuccess", false);
const std::string kCosFailed = ev("cosUpdateFailedSignal");
const std::string kSwitchOn = ev("changeIsSwitching", true);
const std::string kSwitchOff = ev("changeIsSwitching", false);

// Each sum's line count includes the empty last line that a final line feed creates, so C1 plus a
// line feed is two lines though only C1 is sent. Firmware success ends with the success flag,
// progress 1 and the success signal, and it empties the slot. Bootloader success emits none of
// these, keeps the slot and leaves switching raised. Bluetooth emits okIsClick and sends the
// images after its first line; an image failure is logged, the remaining images are skipped and
// the run goes on. A file of empty lines fails before any progress.
std::vector<UpdateRow> rows() {
    const std::string three = C1 + "\n" + C2 + "\n" + C3;
    return {
        {"FirmwareThreeLinesRaisesSwitchingAtTheLast",
         Runner::Firmware,
         three,
         {},
         {cosP(0.0f), cosP(sum(0.99, 3, 1)), cosP(sum(0.99, 3, 2)), kSwitchOn,
          cosP(sum(0.99, 3, 3)), kOk, cosP(1.0f), ev("cosUpdateSuccessSignal")},
         {C1, C2, C3},
         true,
         true},
        {"FirmwareOneLineAndLineFeed",
         Runner::Firmware,
         C1 + "\n",
         {},
         {cosP(0.0f), cosP(sum(0.99, 2, 1)), kOk, cosP(1.0f), ev("cosUpdateSuccessSignal")},
         {C1},
         false,
         true},
        {"FirmwareFirstAnswerRefused",
         Runner::Firmware,
         three,
         {{0, {"6a80"}}},
         {cosP(0.0f), kNotOk, kCosFailed},
         {C1},
         false,
         false},
        {"FirmwareTransportFailsAtTheLastLine",
         Runner::Firmware,
         C1 + "\n" + C2 + "\n" + C3,
         {{2, {"", true}}},
         {cosP(0.0f), cosP(sum(0.99, 3, 1)), cosP(sum(0.99, 3, 2)), kNotOk, kCosFailed},
         {C1, C2, C3},
         false,
         false},
        {"FirmwareFileMissing",
         Runner::Firmware,
         std::nullopt,
         {},
         {logLine("Script missing."), kNotOk, kCosFailed},
         {},
         false,
         false},
        {"FirmwareEmptyFileFails",
         Runner::Firmware,
         "",
         {},
         {kNotOk, kCosFailed},
         {},
         false,
         false},
        {"BootloaderSucceedsSilently",
         Runner::Bootloader,
         C1 + "\n" + C2,
         {},
         {cosP(0.0f), cosP(sum(0.99, 2, 1)), kSwitchOn, cosP(sum(0.99, 2, 2))},
         {C1, C2},
         true,
         false},
        {"BootloaderRefusedLine",
         Runner::Bootloader,
         C1 + "\n" + C2,
         {{1, {"6581"}}},
         {cosP(0.0f), cosP(sum(0.99, 2, 1)), kNotOk, kCosFailed},
         {C1, C2},
         false,
         false},
        {"BluetoothShowsImagesAfterTheFirstLine",
         Runner::Bluetooth,
         C1 + "\n" + C2 + "\n",
         {},
         {btP(0.0f), ev("okIsClick"), btP(sum(0.99, 3, 1)), btP(sum(0.99, 3, 2)), kOk, btP(1.0f)},
         {C1, kImages[0], kImages[2], C2},
         false,
         false},
        {"BluetoothImageFailureDoesNotEndTheRun",
         Runner::Bluetooth,
         C1 + "\n" + C2,
         {{1, {"6a80"}}},
         {btP(0.0f), ev("okIsClick"), logLine("ExcuteImageScript error, please try again."),
          btP(sum(0.99, 2, 1)), btP(sum(0.99, 2, 2)), kOk, btP(1.0f)},
         {C1, kImages[0], C2},
         false,
         false},
        {"BluetoothFirstLineRefusedShowsNothing",
         Runner::Bluetooth,
         C1 + "\n" + C2,
         {{0, {"6d00"}}},
         {btP(0.0f), kNotOk, ev("blueToothUpdateFailedSignal")},
         {C1},
         false,
         false},
        {"BluetoothEmptyFileFails",
         Runner::Bluetooth,
         "\n",
         {},
         {kNotOk, ev("blueToothUpdateFailedSignal")},
         {},
         false,
         false},
    };
}

class UpdateRunnerTest : public ControllerFixture,
                         public ::testing::WithParamInterface<UpdateRow> {};

// Faults go in before the run. Stdout is captured only to keep the runners' console output out of
// the test log.
TEST_P(UpdateRunnerTest, TimelineApdusAndState) {
    const UpdateRow& row = GetParam();
    const char* file =
        row.runner == Runner::Bluetooth ? "bluetoothUpdateScript" : "cosUpdateScript";
    if (row.script) writeFile(file, *row.script);
    for (const auto& [index, answer] : row.faults) card->answerAt(index, answer);
    testing::internal::CaptureStdout();
    switch (row.runner) {
        case Runner::Firmware:
            key->doCosUpdate();
            break;
        case Runner::Bootloader:
            key->doBootloaderUpdate();
            break;
        case Runner::Bluetooth:
            key->doToothUpdate(kImages);
            break;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec->timeline(), row.timeline);
    EXPECT_EQ(card->received(), row.sent);
    EXPECT_EQ(key->isSwitching(), row.switchingAfter);
    EXPECT_EQ(key->currentDevice() == CVorKey::kEmptySlot, row.slotEmptyAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateRunnerTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<UpdateRow>& info) {
                             return info.param.name;
                         });

struct ThresholdRow {
    int lines;
    int firstSwitchingLine;
};

class SwitchingThresholdTest : public ControllerFixture,
                               public ::testing::WithParamInterface<ThresholdRow> {};

TEST_P(SwitchingThresholdTest, RaisedFromTheThresholdOnForEveryLine) {
    std::string script;
    for (int i = 0; i < GetParam().lines; ++i) script += (i ? "\n" : "") + C1;
    writeFile("cosUpdateScript", script);
    key->doCosUpdate();
    std::vector<std::string> t = rec->timeline();
    const int raised = static_cast<int>(std::count(t.begin(), t.end(), kSwitchOn));
    EXPECT_EQ(raised, GetParam().lines - GetParam().firstSwitchingLine + 1);
    // The first raise comes right after the progress of the line before it.
    auto first = std::find(t.begin(), t.end(), kSwitchOn);
    ASSERT_NE(first, t.end());
    EXPECT_EQ(*(first - 1), cosP(sum(0.99, GetParam().lines, GetParam().firstSwitchingLine - 1)));
}

INSTANTIATE_TEST_SUITE_P(Table, SwitchingThresholdTest,
                         ::testing::Values(ThresholdRow{25, 25}, ThresholdRow{100, 97},
                                           ThresholdRow{50, 49}));

// Bootloader runs first, then firmware. Each succeeds on the one-line script, then fails once its
// next command is refused.
TEST_F(ControllerFixture, FirmwareAndBootloaderOutcomesReachTheWorkflow) {
    writeFile("cosUpdateScript", C1);
    for (const auto& run : {std::function<bool()>([this] { return key->doBootloaderUpdate(); }),
                            std::function<bool()>([this] { return key->doCosUpdate(); })}) {
        EXPECT_TRUE(run());
        // A firmware run drops the device at its end.
        key->ListDevices();
        key->connectDevice();
        // received() keeps every command across both runs, so its size is the index of the next
        // command the run sends.
        card->answerAt(static_cast<int>(card->received().size()), {"6a80"});
        EXPECT_FALSE(run());
    }
}

// 50 lines, with pop_back removing the final line feed. Index 49 is the last line, past the
// line-49 switching threshold from the table, so the flag is up when the refusal comes and must
// end lowered after the failure signals.
TEST_F(ControllerFixture, FirmwareFailureAfterTheThresholdClearsTheFlag) {
    std::string script;
    for (int i = 0; i < 50; ++i) script += C1 + "\n";
    script.pop_back();
    writeFile("cosUpdateScript", script);
    card->answerAt(49, {"6a80"});
    key->doCosUpdate();
    std::vector<std::string> t = rec->timeline();
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(t.end() - 3, t.end()),
              (std::vector<std::string>{kNotOk, kCosFailed, kSwitchOff}));
    EXPECT_FALSE(key->isSwitching());
}

}  // namespace
