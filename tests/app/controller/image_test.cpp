// Device-screen images: the list to the APDUs the card received and the user log.
#include <gtest/gtest.h>

#include <map>

#include "controllerfixture.h"

namespace {

// One image case: the script list, answers planned by command index, and the commands and user-log
// lines expected.
struct ImageRow {
    const char* name;
    std::vector<std::string> list;
    std::map<int, CardAnswer> faults;
    std::vector<std::string> sent;
    std::vector<std::string> userLog;
};

void PrintTo(const ImageRow& row, std::ostream* os) { *os << row.name; }

const std::string A = "80fc0001020101";
const std::string B = "80fc0001020202";
const std::string C = "80fc0001020303";
const std::string kFailed = "ExcuteImageScript error, please try again.";
const std::string kSendFailed = "Fail to Excute Image Script, an error occurred in APDU sending.";

class ImageTest : public ControllerFixture, public ::testing::WithParamInterface<ImageRow> {};

TEST_P(ImageTest, SentInOrderUntilTheFirstFailure) {
    const ImageRow& row = GetParam();
    for (const auto& [index, answer] : row.faults) card->answerAt(index, answer);
    testing::internal::CaptureStdout();
    key->ExcuteImageScriptThread(row.list);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(card->received(), row.sent);
    EXPECT_EQ(rec->userLog(), row.userLog);
    // A prefix test: every recorded entry must be a log line, so images raise no other signal.
    for (const std::string& e : rec->timeline()) EXPECT_EQ(e.rfind("log:", 0), 0u) << e;
}

// A 6a80 answer at index 1 sends A and B but not C; 905a counts as success; an unplug at index 0
// adds the send-error line; a 4102-character element is refused before sending, so B never goes;
// empty elements are skipped without counting as commands.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageTest,
    ::testing::Values(
        ImageRow{"EmptyList", {}, {}, {}, {}}, ImageRow{"AllSent", {A, B, C}, {}, {A, B, C}, {}},
        ImageRow{"EmptyElementsSkipped", {"", A, "", B}, {}, {A, B}, {}},
        ImageRow{"SecondRefused", {A, B, C}, {{1, {"6a80"}}}, {A, B}, {kFailed}},
        ImageRow{"SuccessWord905a", {A, B}, {{0, {"905a"}}}, {A, B}, {}},
        ImageRow{"TransportFails", {A, B}, {{0, {"", true}}}, {A}, {kSendFailed, kFailed}},
        ImageRow{"TooLongForTheBuffer", {A, std::string(4102, 'a'), B}, {}, {A}, {kFailed}}),
    [](const ::testing::TestParamInfo<ImageRow>& info) { return info.param.name; });

TEST_F(ControllerFixture, ImagesOnAnEmptySlotFailAtTheFirstExchange) {
    // With no device selected the first exchange fails before any byte reaches the card, logging
    // both lines.
    key->disConnect();
    testing::internal::CaptureStdout();
    key->ExcuteImageScriptThread({A, B});
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(card->received().empty());
    EXPECT_EQ(rec->userLog(), (std::vector<std::string>{kSendFailed, kFailed}));
}

}  // namespace
