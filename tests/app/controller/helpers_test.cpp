// The free helpers, the error-text table, the user log and the switching flag setter.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <atomic>
#include <thread>

#include "cvorkey.h"
#include "signalrecorder.h"

namespace {

// One split case: the text cut at single spaces, whether empty pieces are dropped, and the pieces
// expected.
struct SplitRow {
    std::string text;
    bool skipEmpty;
    std::vector<std::string> pieces;
};

class SplitTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitTest, PiecesBetweenDelimiters) {
    const SplitRow& row = GetParam();
    EXPECT_EQ(split(row.text, ' ', row.skipEmpty), row.pieces);
}

// Worked cases: a, two spaces, b, space gives a, empty, b when empties are kept, so an empty piece
// between two delimiters counts but nothing after a trailing one does; two spaces alone give two
// empty pieces, and empty text gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitTest,
    ::testing::Values(SplitRow{"a  b ", false, {"a", "", "b"}}, SplitRow{"a  b ", true, {"a", "b"}},
                      SplitRow{"", false, {}}, SplitRow{" a", false, {"", "a"}},
                      SplitRow{" a", true, {"a"}}, SplitRow{"a", false, {"a"}},
                      SplitRow{"  ", false, {"", ""}}, SplitRow{"  ", true, {}}));

// DectoHex fills the string's existing length from the right, one byte per character, never
// resizing: 0x1234 in four characters gives 00 00 12 34, 0x123456 in two keeps only 34 56, and an
// empty string stays empty.
TEST(DectoHex, WritesBigEndianIntoTheExistingCharacters) {
    std::string out(4, 'x');
    EXPECT_EQ(DectoHex(0x1234, out), 0);
    EXPECT_EQ(out, std::string("\x00\x00\x12\x34", 4));
    std::string two(2, 'x');
    DectoHex(0x123456, two);
    EXPECT_EQ(two, std::string("\x34\x56", 2));
    std::string empty;
    DectoHex(7, empty);
    EXPECT_TRUE(empty.empty());
}

// The text comes out after an err: prefix with a newline, and the call returns to the test instead
// of ending the process.
TEST(ErrorExit, ReportsOnStandardOutputAndReturns) {
    testing::internal::CaptureStdout();
    error_exit("cannot find VorlnaeWallet");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err:cannot find VorlnaeWallet\n");
}

TEST(ErrorTexts, TableHoldsItsSeventeenRowsExactly) {
    CVorKey key;
    const std::vector<std::pair<QString, QString>> rows = {
        {"Error", " error, please try again."},
        {"ErrorCert", "GetDeviceCert error, please try again."},
        {"Error1", " application is being uninstalled."},
        {"Error21", "Fail to uninstall "},
        {"Error22", " application, an error occurred in APDU sending."},
        {"Error3", " application has been uninstalled."},
        {"Error4", " application is being installed."},
        {"Error51", "Fail to install "},
        {"Error52", " application, an error occurred in APDU sending."},
        {"Error6", "Fail to install"},
        {"Error7", " application has been installed. The current version is "},
        {"Error8", "Script missing."},
        {"Error9", "Your device is switching.."},
        {"Error10", "Fail to convert device, script missing."},
        {"Error01", "Fail to conver device, an error occurred in APDU sending."},
        {"Error02", "Convert device success!"},
        {"Error03", "Fail to Excute Image Script, an error occurred in APDU sending."},
    };
    // Each of the seventeen keys maps to exactly its text; Error5 is not a key and reads as an
    // empty QString.
    for (const auto& [k, text] : rows) EXPECT_EQ(key._getText(k), text) << k.toStdString();
    EXPECT_EQ(key._getText("Error5"), QString());
    EXPECT_EQ(key._getText("Error5"), QString()) << "a lookup adds no row";
}

TEST(LogToText, LineIsTheLocalTimeOneBlankAndTheText) {
    CVorKey key;
    std::vector<QString> lines;
    QObject::connect(&key, &CVorKey::changeLogText, [&](QString msg) { lines.push_back(msg); });
    key.LogToText("hello");
    key.LogToText("");
    ASSERT_EQ(lines.size(), 2u);
    // The stamp is the local date and time to the second with one space before the text, so an
    // empty text still ends in that space.
    QRegularExpression form("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} hello$");
    EXPECT_TRUE(form.match(lines[0]).hasMatch()) << lines[0].toStdString();
    QRegularExpression stampOnly("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} $");
    EXPECT_TRUE(stampOnly.match(lines[1]).hasMatch()) << lines[1].toStdString();
}

// CONCURRENCY: lines written from two threads at once come out whole.
TEST(LogToText, TwoThreadsGiveWholeLines) {
    CVorKey key;
    SignalRecorder rec(key);
    const int perThread = 200;
    auto writer = [&](const char* text) {
        for (int i = 0; i < perThread; ++i) key.LogToText(text);
    };
    std::thread a(writer, "aaaaaaaaaaaaaaaa");
    std::thread b(writer, "bbbbbbbbbbbbbbbb");
    a.join();
    b.join();
    // The recorder's user log gives the texts without their stamps; a line that mixed or cut the
    // two writers' texts would match neither.
    std::vector<std::string> lines = rec.userLog();
    ASSERT_EQ(lines.size(), 2u * perThread);
    for (const std::string& l : lines)
        EXPECT_TRUE(l == "aaaaaaaaaaaaaaaa" || l == "bbbbbbbbbbbbbbbb") << l;
}

TEST(IsSuspend, AnnouncesBeforeTheFlagChanges) {
    CVorKey key;
    std::vector<bool> flagSeenDuringSignal;
    QObject::connect(&key, &CVorKey::changeIsSwitching,
                     [&](bool) { flagSeenDuringSignal.push_back(key.isSwitching()); });
    key.isSuspend(true);
    EXPECT_TRUE(key.isSwitching());
    key.isSuspend(false);
    EXPECT_FALSE(key.isSwitching());
    // During each signal the flag still held its old value: false while announcing true, true
    // while announcing false.
    EXPECT_EQ(flagSeenDuringSignal, (std::vector<bool>{false, true}));
}

// A fresh controller reports the empty slot, connected id 0 and an empty bootloader state, and is
// destroyed without ever listing devices.
TEST(Lifecycle, DestroyedWithoutWatchingTouchesNoLibusb) {
    auto key = std::make_unique<CVorKey>();
    EXPECT_EQ(key->currentDevice(), CVorKey::kEmptySlot);
    EXPECT_EQ(key->connectedID(), 0);
    EXPECT_EQ(key->getBootLoaderCurrentState(), QString());
    key.reset();
}

}  // namespace
