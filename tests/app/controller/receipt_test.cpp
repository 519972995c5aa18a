// The receipt's two commands, byte for byte as the card receives them, and its answer table.
#include <gtest/gtest.h>

#include "controllerfixture.h"

namespace {

// Fixed bytes that open the second command's data. They count 27 bytes, which together with one
// key-length byte and the key make up that command's length byte.
const std::string kPrefix = "a6179002110795013c800188810110840880808080808080805f49";
// A sixteen-byte receipt, expected back as exactly these 32 hex digits.
const std::string kReceipt = "00112233445566778899aabbccddeeff";

// Hex text for count bytes, each written as two copies of digit; bytesHex(8, '3') is sixteen
// threes.
std::string bytesHex(size_t count, char digit) { return std::string(count * 2, digit); }

// One receipt case. env picks the first command's form, answers are installed by command index,
// receipt is the expected return, sent is the exact commands received, and userLog is the user
// lines logged.
struct ReceiptRow {
    const char* name;
    vorlanewallet::EnvType env;
    std::string cert;
    std::string key;
    std::vector<CardAnswer> answers;
    std::string receipt;
    std::vector<std::string> sent;
    std::vector<std::string> userLog;
};

void PrintTo(const ReceiptRow& row, std::ostream* os) { *os << row.name; }

// 0x9a = 154 certificate bytes, written as 308 hex digits.
const std::string kCert9a = bytesHex(0x9a, '1');
// A 65-byte key: 04 followed by 64 bytes.
const std::string kKey65 = "04" + bytesHex(64, '2');
// First command: four header bytes, then the certificate length as one byte (9a), then the
// certificate. The normal and bootloader forms differ only in the fourth byte, 10 against 20.
const std::string kFirstVm = "802a18109a" + kCert9a;
const std::string kFirstBl = "802a18209a" + kCert9a;
// Second command: header, then length 5d = 93 = 27 prefix bytes + 1 key-length byte (41 = 65) + 65
// key bytes, followed by the prefix, the key length and the key.
const std::string kSecond65 = "808218155d" + kPrefix + "41" + kKey65;
// The single user line that every failing row expects, whether the failure comes from a length
// check or from a card answer.
const std::string kFailed = "GetRecipt error, please try again.";

class ReceiptTest : public ControllerFixture, public ::testing::WithParamInterface<ReceiptRow> {};

// Answers go in before the call because the card answers by command index. Stdout is captured only
// to keep GetRecipt's console output out of the test log, and GetCapturedStdout must be called to
// end the capture.
TEST_P(ReceiptTest, CommandsAndReceipt) {
    const ReceiptRow& row = GetParam();
    for (size_t i = 0; i < row.answers.size(); ++i)
        card->answerAt(static_cast<int>(i), row.answers[i]);
    testing::internal::CaptureStdout();
    std::string receipt = key->GetRecipt(row.cert, row.key, row.env);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(receipt, row.receipt);
    EXPECT_EQ(card->received(), row.sent);
    EXPECT_EQ(rec->userLog(), row.userLog);
}

// The first answer must be exactly 9000; 905a, or data before the status, fails after one command.
// The second answer accepts 9000 or 905a and must carry 16 bytes, so eight bytes, a bare status or
// a refused status fail. Both lengths are single bytes: a 255-byte certificate and a 227-byte key
// (27 + 1 + 227 = 255) still go out, while 256 or 228 fail before any command is sent. An empty
// key or certificate sends nothing and logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ReceiptTest,
    ::testing::Values(ReceiptRow{"NormalMode",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"9000"}, {kReceipt + "9000"}},
                                 kReceipt,
                                 {kFirstVm, kSecond65},
                                 {}},
                      ReceiptRow{"BootloaderMode",
                                 vorlanewallet::BOOTLOADER,
                                 kCert9a,
                                 kKey65,
                                 {{"9000"}, {"aabb" + kReceipt + "9000"}},
                                 kReceipt,
                                 {kFirstBl, kSecond65},
                                 {}},
                      ReceiptRow{"SecondAnswer905a",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"9000"}, {kReceipt + "905a"}},
                                 kReceipt,
                                 {kFirstVm, kSecond65},
                                 {}},
                      ReceiptRow{"FirstAnswer905aFails",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"905a"}},
                                 "",
                                 {kFirstVm},
                                 {kFailed}},
                      ReceiptRow{"FirstAnswerWithDataFails",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"01029000"}},
                                 "",
                                 {kFirstVm},
                                 {kFailed}},
                      ReceiptRow{"FirstTransportFails",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"", true}},
                                 "",
                                 {kFirstVm},
                                 {kFailed}},
                      ReceiptRow{"SecondStatusOnly",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"9000"}, {"9000"}},
                                 "",
                                 {kFirstVm, kSecond65},
                                 {kFailed}},
                      ReceiptRow{"SecondTooShort",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"9000"}, {"00112233445566779000"}},
                                 "",
                                 {kFirstVm, kSecond65},
                                 {kFailed}},
                      ReceiptRow{"SecondRefusedCarriesNoReceipt",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"9000"}, {kReceipt + "6982"}},
                                 "",
                                 {kFirstVm, kSecond65},
                                 {kFailed}},
                      ReceiptRow{"SecondTransportFails",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 kKey65,
                                 {{"9000"}, {"", true}},
                                 "",
                                 {kFirstVm, kSecond65},
                                 {kFailed}},
                      ReceiptRow{"ShortLengthsAreTwoDigits",
                                 vorlanewallet::VM,
                                 bytesHex(8, '3'),
                                 bytesHex(5, '4'),
                                 {{"9000"}, {kReceipt + "9000"}},
                                 kReceipt,
                                 {"802a181008" + bytesHex(8, '3'),
                                  "8082181521" + kPrefix + "05" + bytesHex(5, '4')},
                                 {}},
                      ReceiptRow{"LongestKeyFitsTheShortLc",
                                 vorlanewallet::VM,
                                 bytesHex(255, '5'),
                                 bytesHex(227, '6'),
                                 {{"9000"}, {kReceipt + "9000"}},
                                 kReceipt,
                                 {"802a1810ff" + bytesHex(255, '5'),
                                  "80821815ff" + kPrefix + "e3" + bytesHex(227, '6')},
                                 {}},
                      ReceiptRow{"CertificateTooLongIsNotSent",
                                 vorlanewallet::VM,
                                 bytesHex(256, '5'),
                                 kKey65,
                                 {},
                                 "",
                                 {},
                                 {kFailed}},
                      ReceiptRow{"KeyTooLongIsNotSent",
                                 vorlanewallet::VM,
                                 kCert9a,
                                 bytesHex(228, '6'),
                                 {},
                                 "",
                                 {},
                                 {kFailed}},
                      ReceiptRow{
                          "EmptyKeyTouchesNothing", vorlanewallet::VM, kCert9a, "", {}, "", {}, {}},
                      ReceiptRow{"EmptyCertificateTouchesNothing",
                                 vorlanewallet::BOOTLOADER,
                                 "",
                                 kKey65,
                                 {},
                                 "",
                                 {},
                                 {}}),
    [](const ::testing::TestParamInfo<ReceiptRow>& info) { return info.param.name; });

}  // namespace
