// The applet runners: (script file bytes, card faults) to the signal timeline with the user log
// lines, and the APDUs the card received.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "controllerfixture.h"

namespace {

// Three hex command lines. Delete rows send L3, and install and update rows send L1 and L2.
const std::string L1 = "80e602001e4f07a0000001510000";
const std::string L2 = "80e80000104f07a000000151000001";
const std::string L3 = "80e8800004c4029000";
// Starts with a control byte, so no script a row writes equals it.
const std::string kNoFile = "\x01missing";  // no file is written

enum class Runner { Install, Update, Delete };

// `faults` maps the index of an APDU the card receives to the answer it gives instead. `timeline`
// is every recorded signal and user log line in order, and `sent` is the APDUs the card received.
struct RunnerRow {
    const char* name;
    Runner runner;
    std::string script;
    std::map<int, CardAnswer> faults;
    std::vector<std::string> timeline;
    std::vector<std::string> sent;
};

void PrintTo(const RunnerRow& row, std::ostream* os) { *os << row.name; }

const DisplayKeyInfo kInfo{"Wallet", "1.0.2"};

std::string P(float f) { return evf("changeProgress", f); }
std::string L(const std::string& text) { return logLine(text); }

// Running sums the way the runners add them.
std::vector<float> steps(double share, size_t elements, int count) {
    const float step = static_cast<float>(share / elements);
    std::vector<float> values;
    float p = 0.0f;
    for (int i = 0; i < count; ++i) values.push_back(p = p + step);
    return values;
}

const std::string kInstalling = L("Wallet application is being installed.");
const std::string kInstalled =
    L("Wallet application has been installed. The current version is 1.0.2");
const std::string kSendFailed =
    L("Fail to install Wallet application, an error occurred in APDU sending.");
const std::string kMissing = L("Script missing.");
const std::string kInstallFailed = L("InstallScript error, please try again.");
const std::string kUpdateFailed = L("UpdateScript error, please try again.");
const std::string kDeleteFailed = L("DeleteScript error, please try again.");
const std::string kUninstalling = L("Wallet application is being uninstalled.");
const std::string kUninstalled = L("Wallet application has been uninstalled.");
const std::string kUninstallSendFailed =
    L("Fail to uninstall Wallet application, an error occurred in APDU sending.");

// The element count includes an empty last element: L1\nL2\n splits into three, so each of the two
// sent lines advances 0.97/3, while without the final feed it is two. Install logs success before
// its final 1.0 progress, and update logs it after. Delete rows end with -1.0 even on success.
std::vector<RunnerRow> rows() {
    const auto i3 = steps(0.97, 3, 2);  // two lines and a final line feed
    const auto i2 = steps(0.97, 2, 2);
    const auto u3 = steps(0.9, 3, 2);
    // The card's answer to the first APDU is not judged, so 6a82 there still completes, and the
    // empty leading line adds no progress step. A refused second answer stops the run after one
    // step. A 1024-character line fails the run before anything is sent.
    return {
        {"InstallTwoLinesFinalLineFeed",
         Runner::Install,
         L1 + "\n" + L2 + "\n",
         {},
         {kInstalling, P(0.0f), P(i3[0]), P(i3[1]), kInstalled, P(1.0f)},
         {L1, L2}},
        {"InstallCarriageReturnsDropped",
         Runner::Install,
         L1 + "\r\n" + L2,
         {},
         {kInstalling, P(0.0f), P(i2[0]), P(i2[1]), kInstalled, P(1.0f)},
         {L1, L2}},
        {"InstallFirstAnswerNotJudged",
         Runner::Install,
         "\n" + L1 + "\n" + L2,
         {{0, {"6a82"}}},
         {kInstalling, P(0.0f), P(steps(0.97, 3, 1)[0]), P(steps(0.97, 3, 2)[1]), kInstalled,
          P(1.0f)},
         {L1, L2}},
        {"InstallSecondAnswerRefused",
         Runner::Install,
         L1 + "\n" + L2 + "\n" + L3 + "\n",
         {{1, {"6a80"}}},
         {kInstalling, P(0.0f), P(steps(0.97, 4, 1)[0]), L("WalletFail to install"), P(-1.0f),
          kInstallFailed},
         {L1, L2}},
        {"InstallTransportFails",
         Runner::Install,
         L1 + "\n" + L2,
         {{1, {"", true}}},
         {kInstalling, P(0.0f), P(i2[0]), kSendFailed, P(-1.0f), kInstallFailed},
         {L1, L2}},
        {"InstallFileMissing",
         Runner::Install,
         kNoFile,
         {},
         {kInstalling, kMissing, P(-1.0f), kInstallFailed},
         {}},
        {"InstallEmptyFileFails",
         Runner::Install,
         "",
         {},
         {kInstalling, P(-1.0f), kInstallFailed},
         {}},
        {"InstallOnlyEmptyLinesFails",
         Runner::Install,
         "\n\n",
         {},
         {kInstalling, P(-1.0f), kInstallFailed},
         {}},
        {"InstallOverlongLineSendsNothing",
         Runner::Install,
         L1 + "\n" + std::string(1024, 'a') + "\n",
         {},
         {kInstalling, P(-1.0f), kInstallFailed},
         {}},
        {"UpdateTwoLines",
         Runner::Update,
         L1 + "\n" + L2 + "\n",
         {},
         {kInstalling, P(0.0f), P(u3[0]), P(u3[1]), P(1.0f), kInstalled},
         {L1, L2}},
        {"UpdateRefusedAnswerFails",
         Runner::Update,
         L1 + "\n" + L2 + "\n" + L3,
         {{1, {"6985"}}},
         {kInstalling, P(0.0f), P(u3[0]), L("WalletFail to install"), P(-1.0f), kUpdateFailed},
         {L1, L2}},
        {"UpdateTransportFails",
         Runner::Update,
         L1 + "\n" + L2,
         {{0, {"", true}}},
         {kInstalling, P(0.0f), kSendFailed, P(-1.0f), kUpdateFailed},
         {L1}},
        {"UpdateFileMissing",
         Runner::Update,
         kNoFile,
         {},
         {kInstalling, kMissing, P(-1.0f), kUpdateFailed},
         {}},
        {"UpdateEmptyFileFails",
         Runner::Update,
         "",
         {},
         {kInstalling, P(-1.0f), kUpdateFailed},
         {}},
        {"DeleteSingleLine",
         Runner::Delete,
         L3,
         {},
         {kUninstalling, P(0.5f), P(1.0f), kUninstalled, P(-1.0f)},
         {L3}},
        {"DeleteSendsTheLastLineOnly",
         Runner::Delete,
         L1 + "\n" + L3 + "\n",
         {},
         {kUninstalling, P(0.5f), P(1.0f), kUninstalled, P(-1.0f)},
         {L3}},
        {"DeleteRefused",
         Runner::Delete,
         L3,
         {{0, {"6a88"}}},
         {kUninstalling, P(0.5f), P(-1.0f), kDeleteFailed},
         {L3}},
        {"DeleteTransportFails",
         Runner::Delete,
         L3,
         {{0, {"", true}}},
         {kUninstalling, P(0.5f), kUninstallSendFailed, P(-1.0f), kDeleteFailed},
         {L3}},
        {"DeleteFileMissing",
         Runner::Delete,
         kNoFile,
         {},
         {kUninstalling, kMissing, P(-1.0f), kDeleteFailed},
         {}},
        {"DeleteEmptyFileFails",
         Runner::Delete,
         "\n",
         {},
         {kUninstalling, P(-1.0f), kDeleteFailed},
         {}},
    };
}

class AppletRunnerTest : public ControllerFixture,
                         public ::testing::WithParamInterface<RunnerRow> {};

TEST_P(AppletRunnerTest, TimelineAndApdus) {
    const RunnerRow& row = GetParam();
    // Install and update both read installScript; only delete reads deleteScript.
    const char* file = row.runner == Runner::Delete ? "deleteScript" : "installScript";
    if (row.script != kNoFile) writeFile(file, row.script);
    for (const auto& [index, answer] : row.faults) card->answerAt(index, answer);
    // Captures stdout only to keep runner output off the console; the text is discarded.
    testing::internal::CaptureStdout();
    switch (row.runner) {
        case Runner::Install:
            EXPECT_EQ(key->InstallScript(device(), kInfo), 0);
            break;
        case Runner::Update: {
            DisplayKeyInfo info = kInfo;
            key->UpdateScriptThread(device(), info);
            info.appName = "gone";  // the run keeps its own copy
            break;
        }
        case Runner::Delete:
            key->DeleteScriptThread(device(), kInfo);
            break;
    }
    // The launched runs end with their last signal, and none tells the busy state: that is the
    // calling operation's. Destroying the controller waits for the worker, so nothing can
    // arrive after the comparison.
    const std::string& last = row.timeline.back();
    // Waits until the last expected entry has appeared as many times as the timeline holds it, so
    // an earlier occurrence of the same text is not taken as the end.
    EXPECT_TRUE(rec->waitForEntry(
        last, static_cast<int>(std::count(row.timeline.begin(), row.timeline.end(), last))));
    key.reset();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec->timeline(), row.timeline);
    EXPECT_EQ(card->received(), row.sent);
}

INSTANTIATE_TEST_SUITE_P(Table, AppletRunnerTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<RunnerRow>& info) {
                             return info.param.name;
                         });

// A line with anything but hex digits (once its trailing carriage returns and blanks are gone)
// fails the run before any line is sent: cut at the stray byte it would be another command.
struct StrayLine {
    const char* name;
    std::string line;
};

// Each line breaks the hex rule in a different way: a NUL inside or at the end, blanks, a carriage
// return inside, a 0x prefix, a non-hex letter, a byte above 0x7f, and a trailing form feed, which
// is not stripped like carriage returns and blanks.
const StrayLine kStrayLines[] = {
    {"NulInside", std::string("80e6") + '\0' + "0200"},
    {"NulAtEnd", std::string("80e60200") + '\0'},
    {"BlankInside", "80e6 0200"},
    {"LeadingBlank", " 80e60200"},
    {"CarriageReturnInside", "80e6\r0200"},
    {"HexPrefix", "0x80e60200"},
    {"NotADigit", "80e6020g"},
    {"HighByte", std::string("80e6") + '\xff' + "0200"},
    {"TrailingFormFeed", "80e60200\f"},
};

using StrayCase = std::tuple<Runner, StrayLine>;

class StrayLineTest : public ControllerFixture, public ::testing::WithParamInterface<StrayCase> {};

// The stray line sits between two valid lines, so an empty received list shows that the file is
// checked before its first APDU. No wait comes before the comparison, so these calls finish their
// run before returning.
TEST_P(StrayLineTest, NothingSentAndTheRunFails) {
    const auto& [runner, stray] = GetParam();
    const std::string script = L1 + "\n" + stray.line + "\n" + L2 + "\n";
    std::vector<std::string> timeline;
    testing::internal::CaptureStdout();
    switch (runner) {
        case Runner::Install:
            writeFile("installScript", script);
            key->InstallScript(device(), kInfo);
            timeline = {kInstalling, P(-1.0f), kInstallFailed};
            break;
        case Runner::Update:
            writeFile("installScript", script);
            key->UpdateScript(device(), kInfo);
            timeline = {kInstalling, P(-1.0f), kUpdateFailed};
            break;
        case Runner::Delete:
            // Delete would send only the last line, L3, yet the stray line earlier in the file
            // still fails the run.
            writeFile("deleteScript", script + L3);
            key->DeleteScript(device(), kInfo);
            timeline = {kUninstalling, P(-1.0f), kDeleteFailed};
            break;
    }
    // The runner reports the read error on stdout as exactly this one line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err:Read File Error.\n");
    EXPECT_EQ(rec->timeline(), timeline);
    EXPECT_TRUE(card->received().empty());
}

// Indexes kRunners by the enum's underlying value, so the array follows Runner's order of Install,
// Update, Delete, giving names such as InstallNulInside.
std::string strayCaseName(const ::testing::TestParamInfo<StrayCase>& info) {
    static const char* const kRunners[] = {"Install", "Update", "Delete"};
    return std::string(kRunners[static_cast<int>(std::get<0>(info.param))]) +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Table, StrayLineTest,
                         ::testing::Combine(::testing::Values(Runner::Install, Runner::Update,
                                                              Runner::Delete),
                                            ::testing::ValuesIn(kStrayLines)),
                         strayCaseName);

}  // namespace
