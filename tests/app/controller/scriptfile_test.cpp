// The script file reader: file bytes to the list of lines.
#include <gtest/gtest.h>

#include "controllerfixture.h"

namespace {

// One reader case: bytes is the content written under someScript, or none to leave the file
// absent; lines is the expected list, which is empty when the file cannot be read.
struct ReaderRow {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    std::vector<std::string> lines;
};

void PrintTo(const ReaderRow& row, std::ostream* os) { *os << row.name; }

// 1023 characters is the longest line the table expects back whole. One more character makes the
// whole file unreadable.
const std::string k1023(1023, 'b');

class ScriptReaderTest : public ControllerFixture,
                         public ::testing::WithParamInterface<ReaderRow> {};

TEST_P(ScriptReaderTest, LinesInFileOrder) {
    const ReaderRow& row = GetParam();
    if (row.bytes) writeFile("someScript", *row.bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(key->GetScriptFromFile("someScript"), row.lines);
    testing::internal::GetCapturedStdout();
}

// A final line feed yields an empty last line, and an empty file gives one empty line. Carriage
// returns and trailing blanks or tabs are dropped, while a NUL byte or an overlong line empties
// the whole result.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptReaderTest,
    ::testing::Values(ReaderRow{"FinalLineFeedGivesEmptyLast", "A\nB\n", {"A", "B", ""}},
                      ReaderRow{"NoFinalLineFeed", "A\nB", {"A", "B"}},
                      ReaderRow{"EmptyLineKept", "A\n\nB", {"A", "", "B"}},
                      ReaderRow{"EmptyFileIsOneEmptyLine", "", {""}},
                      ReaderRow{"MissingFileIsNoLine", std::nullopt, {}},
                      ReaderRow{"CarriageReturnsDropped", "A\r\nB\r\r\n", {"A", "B", ""}},
                      ReaderRow{"TrailingBlanksDropped", "A \t\r\n \t\nB  ", {"A", "", "B"}},
                      ReaderRow{"HexDigitsOfEitherCase", "09afAF\n", {"09afAF", ""}},
                      ReaderRow{"StrayByteIsUnreadable", std::string("A\nB") + '\0' + "C\nD", {}},
                      ReaderRow{"LongestLineReadWhole", k1023 + "\n", {k1023, ""}},
                      ReaderRow{"LongestLineWithCarriageReturn", k1023 + "\r\nA", {k1023, "A"}},
                      ReaderRow{"OverlongLineIsUnreadable", "A\n" + k1023 + "b\nB", {}},
                      ReaderRow{"OverlongLastLineIsUnreadable", k1023 + "bb", {}}),
    [](const ::testing::TestParamInfo<ReaderRow>& info) { return info.param.name; });

// A missing file prints both error lines on stdout and logs a single user line.
TEST_F(ControllerFixture, MissingScriptIsReportedToTheUser) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(key->GetScriptFromFile("installScript").empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "err:File open failed.\nerr:Read File Error.\n");
    EXPECT_EQ(rec->userLog(), std::vector<std::string>{"Script missing."});
}

// A directory opens without error, so only the read error is printed, and the result is empty
// rather than one empty line.
TEST_F(ControllerFixture, ADirectoryIsAnUnreadableScriptNotAnEmptyOne) {
    ASSERT_TRUE(QDir().mkdir("installScript"));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(key->GetScriptFromFile("installScript").empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err:Read File Error.\n");
}

}  // namespace
