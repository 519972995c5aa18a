// The status-word test and the raw-APDU queries, each against a card answering by plan.
#include <gtest/gtest.h>

#include <functional>

#include "controllerfixture.h"

namespace {

// Expected command strings, compared with what the card records; in the table every query except
// the Bluetooth ones sends kSelect first.
const std::string kSelect = "00a40400";
const std::string kCert = "80cabf2106a60483021518";
const std::string kBlVersion = "80ca8009";
const std::string kCosVersion = "80cb800005dfff028003";
const std::string kBtVersion = "80cb800005dfff028100";
// The IsBootLoader rows show this byte string counting as the marker wherever it sits in the
// select answer.
const std::string kMarker = "d0426f6f746c6f61646572";

// Spells each byte of text as two lowercase hex digits, high nibble first, so serial answers read
// plainly in the table; "AB" gives "4142".
std::string asciiHex(const std::string& text) {
    std::string hex;
    for (unsigned char c : text) {
        static const char d[] = "0123456789abcdef";
        hex.push_back(d[c >> 4]);
        hex.push_back(d[c & 15]);
    }
    return hex;
}

struct StatusRow {
    std::string answer;
    bool success;
};

class StatusWordTest : public ::testing::TestWithParam<StatusRow> {};

// Runs isApduSuccess with no card. The table expects success only when the last four characters
// are exactly 9000 or lowercase 905a, so 905A in upper case, a three-digit answer, an empty one
// and a trailing 9001 all fail.
TEST_P(StatusWordTest, OnlyTheFinalStatusWordCounts) {
    CVorKey key;
    EXPECT_EQ(key.isApduSuccess(GetParam().answer), GetParam().success) << GetParam().answer;
}

INSTANTIATE_TEST_SUITE_P(Table, StatusWordTest,
                         ::testing::Values(StatusRow{"9000", true}, StatusRow{"905a", true},
                                           StatusRow{"01029000", true}, StatusRow{"0102905a", true},
                                           StatusRow{"0102905A", false}, StatusRow{"6a82", false},
                                           StatusRow{"900", false}, StatusRow{"", false},
                                           StatusRow{"90009001", false}));

using Query = std::function<std::string(CVorKey&)>;

// One query case: answers are installed by command index before the query runs, result is the
// string the query returns, and sent is every command the card received, in order.
struct QueryRow {
    const char* name;
    Query query;
    std::vector<CardAnswer> answers;  // the n-th command's answer
    std::string result;
    std::vector<std::string> sent;
};

// gtest prints a parameter through PrintTo when a case fails; printing only the name keeps the
// long answer strings out of the message.
void PrintTo(const QueryRow& row, std::ostream* os) { *os << row.name; }

std::string boolText(bool b) { return b ? "true" : "false"; }

// IsBootLoader runs before the state is read, so the state reflects this call. On a fresh fixture
// an answer without the marker leaves the state empty, giving "false/".
const Query kIsBootLoader = [](CVorKey& k) {
    std::string mode = boolText(k.IsBootLoader());
    return mode + "/" + k.getBootLoaderCurrentState().toStdString();
};
// The 905a success word counts here too, so it gives true.
const Query kSelectQuery = [](CVorKey& k) { return boolText(k.isSelectBootlooaderAppSuccess()); };
// SerialFromTheCertificate expects the 16 characters after 9310. ShortSerialTail shows everything
// after 9310 decoded, status word included, when less follows: 4142 then 9000 give A, B, 0x90 and
// 0x00.
const Query kSn = [](CVorKey& k) { return k.GetBootLoaderSN(); };
// The model rows expect one string when the serial can be read, and a fixed fallback string when
// the select is refused.
const Query kModel = [](CVorKey& k) { return k.GetHardwareModle(); };
// The certificate rows return the answer without its status word only on 9000. 905a, which
// isApduSuccess accepts, gives an empty result here.
const Query kBlCert = [](CVorKey& k) { return k.GetBootLoaderDeviceCert(); };
const Query kBlVersionQuery = [](CVorKey& k) { return k.getBootLoaderVersion(); };
// The version rows keep the first four hex digits of the data, so 1021aabbccdd gives 1021. Two
// digits, a refused status or a failed transfer give an empty string.
const Query kCos = [](CVorKey& k) { return k.getCosversion(); };
const Query kBt = [](CVorKey& k) { return k.getBluetoothversion(); };

// The 16 serial characters follow 9310 as hex, with more data and the status word after them.
const std::string kSnAnswer =
    "7f2181" + std::string("9310") + asciiHex("VORIO00012345678") + "5f2002aabb9000";

class QueryTest : public ControllerFixture, public ::testing::WithParamInterface<QueryRow> {};

// The empty-timeline check asserts that a query emits no signal and no user log line.
TEST_P(QueryTest, AnswerToResultAndApdusSent) {
    const QueryRow& row = GetParam();
    for (size_t i = 0; i < row.answers.size(); ++i)
        card->answerAt(static_cast<int>(i), row.answers[i]);
    EXPECT_EQ(row.query(*key), row.result);
    EXPECT_EQ(card->received(), row.sent);
    EXPECT_TRUE(rec->timeline().empty()) << "queries emit nothing";
}

// In both marker rows the expected state is the four hex digits just before the status word (2000
// and 3000). A refused select answer gives false even when the marker is present.
INSTANTIATE_TEST_SUITE_P(
    Table, QueryTest,
    ::testing::Values(
        QueryRow{"BootloaderMarkerSetsTheState",
                 kIsBootLoader,
                 {{"6f10" + kMarker + "a5012000" + "9000"}},
                 "true/2000",
                 {kSelect}},
        QueryRow{"MarkerAnywhereCounts",
                 kIsBootLoader,
                 {{kMarker + "0000112233" + "3000" + "905a"}},
                 "true/3000",
                 {kSelect}},
        QueryRow{
            "NoMarkerIsNormalMode", kIsBootLoader, {{"6f0584030102039000"}}, "false/", {kSelect}},
        QueryRow{"RefusedSelectIsNotBootloader",
                 kIsBootLoader,
                 {{"6f10" + kMarker + "20006a82"}},
                 "false/",
                 {kSelect}},
        QueryRow{"SelectSucceeds", kSelectQuery, {{"905a"}}, "true", {kSelect}},
        QueryRow{"SelectRefused", kSelectQuery, {{"6d00"}}, "false", {kSelect}},
        QueryRow{"SerialFromTheCertificate",
                 kSn,
                 {{"9000"}, {kSnAnswer}},
                 "VORIO00012345678",
                 {kSelect, kCert}},
        QueryRow{"ShortSerialTail",
                 kSn,
                 {{"9000"}, {"9310" + asciiHex("AB") + "9000"}},
                 std::string("AB") + '\x90' + '\0',
                 {kSelect, kCert}},
        QueryRow{"NoSerialElement", kSn, {{"9000"}, {"7f21019000"}}, "", {kSelect, kCert}},
        QueryRow{"SerialNeedsTheSelect", kSn, {{"6a82"}}, "", {kSelect}},
        QueryRow{
            "HardwareModelOrb", kModel, {{"9000"}, {kSnAnswer}}, "VorlaneORB", {kSelect, kCert}},
        QueryRow{"HardwareModelWithoutSerial", kModel, {{"6a82"}}, "VorlaneSBR", {kSelect}},
        QueryRow{"BootloaderCertificate",
                 kBlCert,
                 {{"9000"},
                  {"7f2103010203"
                   "9000"}},
                 "7f2103010203",
                 {kSelect, kCert}},
        QueryRow{"BootloaderCertificateOn905a",
                 kBlCert,
                 {{"9000"}, {"7f2103010203905a"}},
                 "",
                 {kSelect, kCert}},
        QueryRow{
            "BootloaderCertificateRefused", kBlCert, {{"9000"}, {"6982"}}, "", {kSelect, kCert}},
        QueryRow{"BootloaderVersion",
                 kBlVersionQuery,
                 {{"9000"}, {"01059000"}},
                 "0105",
                 {kSelect, kBlVersion}},
        QueryRow{"FirmwareVersion", kCos, {{"9000"}, {"10219000"}}, "1021", {kSelect, kCosVersion}},
        QueryRow{"FirmwareVersionLongAnswer",
                 kCos,
                 {{"9000"}, {"1021aabbccdd9000"}},
                 "1021",
                 {kSelect, kCosVersion}},
        QueryRow{
            "FirmwareVersionTooShort", kCos, {{"9000"}, {"109000"}}, "", {kSelect, kCosVersion}},
        QueryRow{
            "FirmwareVersionRefused", kCos, {{"9000"}, {"10216a88"}}, "", {kSelect, kCosVersion}},
        QueryRow{"FirmwareVersionNeedsTheSelect", kCos, {{"6a82"}}, "", {kSelect}},
        QueryRow{"FirmwareVersionTransportFails",
                 kCos,
                 {{"9000"}, {"", true}},
                 "",
                 {kSelect, kCosVersion}},
        QueryRow{"BluetoothVersionWithoutSelect", kBt, {{"01009000"}}, "0100", {kBtVersion}},
        QueryRow{"BluetoothVersionRefused", kBt, {{"6d00"}}, "", {kBtVersion}}),
    [](const ::testing::TestParamInfo<QueryRow>& info) { return info.param.name; });

// Answers are keyed by command index, 0 then 1. IsBootLoader turns false on the later normal-mode
// answer, yet the stored state keeps 2000 from the earlier marker answer.
TEST_F(ControllerFixture, BootloaderStateSurvivesANormalModeAnswer) {
    card->answerAt(0, {"6f10" + kMarker + "20009000"});
    card->answerAt(1, {"6f0584039000"});
    EXPECT_TRUE(key->IsBootLoader());
    EXPECT_FALSE(key->IsBootLoader());
    EXPECT_EQ(key->getBootLoaderCurrentState(), "2000");
}

// After disConnect the slot is empty. Queries return false or empty, the model query falls back to
// its fixed string, and no command reaches the card.
TEST_F(ControllerFixture, QueriesOnAnEmptySlotFailWithoutTraffic) {
    key->disConnect();
    EXPECT_EQ(key->currentDevice(), CVorKey::kEmptySlot);
    EXPECT_FALSE(key->IsBootLoader());
    EXPECT_EQ(key->getCosversion(), "");
    EXPECT_EQ(key->GetHardwareModle(), "VorlaneSBR");
    EXPECT_TRUE(card->received().empty());
}

// Each pair is read as hex up to its first non-hex character, giving zero when there is none.
// "414" ends with 0x04 from the lone 4, "4g" gives 0x04 and "zz" gives a NUL.
TEST(Hex2AscII, PairsBecomeCharacters) {
    CVorKey key;
    EXPECT_EQ(key.Hex2AscII("564f52494f"), "VORIO");
    EXPECT_EQ(key.Hex2AscII("414"), "A\x04");
    EXPECT_EQ(key.Hex2AscII("4g"), "\x04");
    EXPECT_EQ(key.Hex2AscII("zz"), std::string(1, '\0'));
}

}  // namespace
