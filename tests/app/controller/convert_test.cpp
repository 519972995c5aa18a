// The mode switch: (switch script bytes, direction, card answer) to the signal timeline, the
// APDU the card received and the switching flag left behind.
#include <gtest/gtest.h>

#include "controllerfixture.h"

namespace {

// One switch case: the direction, the script text (an empty optional writes no file), the card's
// first answer, and the expected timeline, received APDUs and whether success left the flag set
// and the slot empty.
struct ConvertRow {
    const char* name;
    bool toBootloader;
    std::optional<std::string> script;
    CardAnswer answer;
    std::vector<std::string> timeline;
    std::vector<std::string> sent;
    bool slotEmptyAfter;
};

// Hands GoogleTest the row's name, so a failing case names its row instead of dumping its fields.
void PrintTo(const ConvertRow& row, std::ostream* os) { *os << row.name; }

// The three vectors are whole timelines of a success, a user refusal and any other failure; all
// start by raising the flag, and only the success never lowers it.
const std::string kOn = ev("changeIsSwitching", true);
const std::string kOff = ev("changeIsSwitching", false);
const std::string kSwitching = logLine("Your device is switching..");
const std::string kFailed = logLine("ConvertDevice error, please try again.");
const std::vector<std::string> kSuccess = {kOn, kSwitching, logLine("Convert device success!"),
                                           ev("isOperatorSuccess", true),
                                           ev("convertDeviceFinishSignal")};
// A refusal lowers the flag and reports the cancel before the failure line; a failure reports
// isOperatorSuccess(false) in that place instead.
const std::vector<std::string> kRefused = {kOn, kSwitching, kOff, ev("userCancelSignal"), kFailed};
const std::vector<std::string> kFailure = {kOn, kSwitching, kOff, ev("isOperatorSuccess", false),
                                           kFailed};
// Two APDU lines that the switch joins into one command; the card records it as lower-case hex,
// 80ab1234.
const std::string kScript = "80AB\n1234\n";

// The status word decides by direction: towards bootloader mode 9000 succeeds, 90a5 is a user
// refusal and 6985 a failure; back to normal 90a5 still succeeds and 6aa5 is a refusal. Data
// before the status word (01 02, then 9000) is ignored, and CRLF line ends join as LF does.
std::vector<ConvertRow> rows() {
    // These scripts send nothing and log the script-missing line: no file, blank lines only, lines
    // joining to 4102 characters, or a NUL byte inside a line. The unplug answer lets the card
    // record the command first, so it counts as received while the send-error line is logged.
    return {
        {"ToBootloaderAccepted", true, kScript, {"9000"}, kSuccess, {"80ab1234"}, true},
        {"ToBootloaderRefusedByTheUser", true, kScript, {"90a5"}, kRefused, {"80ab1234"}, false},
        {"ToBootloaderFails", true, kScript, {"6985"}, kFailure, {"80ab1234"}, false},
        {"ToNormalAcceptsAnySw2", false, kScript, {"90a5"}, kSuccess, {"80ab1234"}, true},
        {"ToNormalA5IsReportedAsCancel", false, kScript, {"6aa5"}, kRefused, {"80ab1234"}, false},
        {"DataBeforeTheStatusWord",
         true,
         "80ab\r\n12\r\n34",
         {"01029000"},
         kSuccess,
         {"80ab1234"},
         true},
        {"ScriptMissing",
         false,
         std::nullopt,
         {"9000"},
         {kOn, kSwitching, logLine("Fail to convert device, script missing."), kOff,
          ev("isOperatorSuccess", false), kFailed},
         {},
         false},
        {"ScriptWithoutApdu",
         true,
         "\n\n",
         {"9000"},
         {kOn, kSwitching, logLine("Fail to convert device, script missing."), kOff,
          ev("isOperatorSuccess", false), kFailed},
         {},
         false},
        {"JoinedTextTooLong",
         true,
         std::string(1000, 'a') + "\n" + std::string(1000, 'b') + "\n" + std::string(1000, 'c') +
             "\n" + std::string(1000, 'd') + "\n" + std::string(102, 'e'),
         {"9000"},
         {kOn, kSwitching, logLine("Fail to convert device, script missing."), kOff,
          ev("isOperatorSuccess", false), kFailed},
         {},
         false},
        {"StrayByteSendsNothing",
         true,
         std::string("80ab\n12") + '\0' + "34\n",
         {"9000"},
         {kOn, kSwitching, logLine("Fail to convert device, script missing."), kOff,
          ev("isOperatorSuccess", false), kFailed},
         {},
         false},
        {"TransportFails",
         true,
         kScript,
         {"", true},
         {kOn, kSwitching, logLine("Fail to conver device, an error occurred in APDU sending."),
          kOff, ev("isOperatorSuccess", false), kFailed},
         {"80ab1234"},
         false},
    };
}

class ConvertTest : public ControllerFixture, public ::testing::WithParamInterface<ConvertRow> {};

TEST_P(ConvertTest, TimelineApduAndFlag) {
    const ConvertRow& row = GetParam();
    // The file name follows the direction; a row without a script leaves the file absent.
    if (row.script) writeFile(row.toBootloader ? "vm2blScript" : "bl2vmScript", *row.script);
    // Index 0 is the switch APDU itself, because the fixture cleared the card's count after
    // connecting.
    card->answerAt(0, row.answer);
    // Standard output is captured only to keep the controller's prints out of the test output; the
    // text is discarded.
    testing::internal::CaptureStdout();
    // ConvertDevice returns 0 in every row, so the outcome shows only in the signals, the card and
    // the flag.
    EXPECT_EQ(key->ConvertDevice(device(), row.toBootloader), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec->timeline(), row.timeline);
    EXPECT_EQ(card->received(), row.sent);
    EXPECT_EQ(key->isSwitching(), row.slotEmptyAfter) << "the flag stays set only on success";
    EXPECT_EQ(key->currentDevice() == CVorKey::kEmptySlot, row.slotEmptyAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<ConvertRow>& info) {
                             return info.param.name;
                         });

// The switch to bootloader mode asks its preparation first; a refusal sends nothing. The way back
// erases nothing and needs none.
struct PreparationRow {
    const char* name;
    bool toBootloader;
    std::vector<std::string> timeline;
    std::vector<std::string> sent;
    int preparations;
};

void PrintTo(const PreparationRow& row, std::ostream* os) { *os << row.name; }

class SwitchPreparation : public ControllerFixture,
                          public ::testing::WithParamInterface<PreparationRow> {};

TEST_P(SwitchPreparation, RefusedBeforeTheSwitchIsSent) {
    const PreparationRow& row = GetParam();
    writeFile(row.toBootloader ? "vm2blScript" : "bl2vmScript", kScript);
    int preparations = 0;
    // The preparation refuses: towards bootloader mode it is asked once with the connected device
    // and nothing is sent; back to normal it is never asked and the switch succeeds.
    key->setSwitchPreparation([&](VOR_UINT16 id) {
        EXPECT_EQ(id, device());
        ++preparations;
        return false;
    });
    testing::internal::CaptureStdout();
    key->ConvertDevice(device(), row.toBootloader);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec->timeline(), row.timeline);
    EXPECT_EQ(card->received(), row.sent);
    EXPECT_EQ(preparations, row.preparations);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SwitchPreparation,
    ::testing::Values(PreparationRow{"ToBootloader", true, kFailure, {}, 1},
                      PreparationRow{"ToNormal", false, kSuccess, {"80ab1234"}, 0}),
    [](const ::testing::TestParamInfo<PreparationRow>& info) { return info.param.name; });

// A switch to bootloader mode that fails after its preparation asks for the undo, whatever the
// device answered, for no answer shows what it erased; a success keeps the preparation.
struct UndoRow {
    const char* name;
    bool toBootloader;
    CardAnswer answer;
    int undos;
};

void PrintTo(const UndoRow& row, std::ostream* os) { *os << row.name; }

class SwitchUndo : public ControllerFixture, public ::testing::WithParamInterface<UndoRow> {};

TEST_P(SwitchUndo, FollowsEveryFailureAfterThePreparation) {
    const UndoRow& row = GetParam();
    writeFile(row.toBootloader ? "vm2blScript" : "bl2vmScript", kScript);
    int undos = 0;
    // The preparation always agrees, so whether the undo runs depends only on the answer and the
    // direction.
    key->setSwitchPreparation([](VOR_UINT16) { return true; },
                              [&](VOR_UINT16 id) {
                                  EXPECT_EQ(id, device());
                                  ++undos;
                              });
    card->answerAt(0, row.answer);
    testing::internal::CaptureStdout();
    key->ConvertDevice(device(), row.toBootloader);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(undos, row.undos);
}

// Every bootloader-direction answer but 9000 brings one undo, including an unplugged card and the
// one-byte answer 90 that holds no whole status word; the way back has no preparation, so its
// failure undoes nothing.
INSTANTIATE_TEST_SUITE_P(Answers, SwitchUndo,
                         ::testing::Values(UndoRow{"CancelledByTheUser", true, {"90a5"}, 1},
                                           UndoRow{"NotConfirmed", true, {"6985"}, 1},
                                           UndoRow{"FailedInTheDevice", true, {"6f00"}, 1},
                                           UndoRow{"Accepted", true, {"9000"}, 0},
                                           UndoRow{"AnswerLost", true, {"", true}, 1},
                                           UndoRow{"AnswerTooShort", true, {"90"}, 1},
                                           UndoRow{"BackToNormalFails", false, {"6985"}, 0}),
                         [](const ::testing::TestParamInfo<UndoRow>& info) {
                             return info.param.name;
                         });

// CONCURRENCY: the launcher returns at once; the switch runs towards bootloader mode by default.
TEST_F(ControllerFixture, DoDeviceConvertRunsOnAThreadOfItsOwn) {
    // Only the bootloader script is written, since the argument-less launcher switches in that
    // direction.
    writeFile("vm2blScript", kScript);
    key->doDeviceConvert();
    // The launcher returns before the switch has run, so the test waits for the finish signal
    // instead of checking at once.
    ASSERT_TRUE(rec->waitForEntry(ev("convertDeviceFinishSignal")));
    key.reset();
    EXPECT_EQ(rec->timeline(), kSuccess);
    EXPECT_EQ(card->received(), std::vector<std::string>{"80ab1234"});
}

}  // namespace
