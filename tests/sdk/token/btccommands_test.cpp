// The BTC applet commands byte for byte: the signing packages and how they are cut, the
// read-back pages, the key and address commands, and the values refused before sending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokentestsupport.h"

using namespace tokentest;

namespace {

// Drives the BTC commands of the token through TokenFixture's scripted answers and checks the
// return codes and the exact commands recorded. signTX_BTC sends an amounts command, then the
// path, transaction and change packages, then a signing command whose answer is the signed length,
// then one read-back page per 256 bytes. Each test therefore queues one answer per command, in
// that order. The parameterised suites vary the read-back length, the transaction size that
// decides how its package is cut, the values refused before anything is sent, and the step at
// which an error status stops signing. Failing runs must leave signedTx or the text output as it
// was.
const std::string kOk = "9000";

using Strings = std::vector<std::string>;

class BtcCommands : public TokenFixture {
protected:
    // Answers the amounts command and the three packages (one piece each unless `pieces`).
    void acceptPackages(size_t pieces = 3) {
        // One answer for the amounts command plus one for each package piece; with the default of
        // 3, each of the three packages is one piece.
        for (size_t i = 0; i < 1 + pieces; ++i) answer({hex(kOk)});
    }
    // Defaults to one input of 100000 at path "m/0/1" with no change. The input count is
    // amounts.size() narrowed to unsigned short.
    uint64_t sign(const Bytes& unsignedTx, Bytes& signedTx,
                  VOR_BTC_TRANS_TYPE type = VOR_BTC_TRANS_LEGACY,
                  std::vector<unsigned long long> amounts = {100000},
                  std::vector<std::string> paths = {"m/0/1"},
                  std::vector<unsigned short> changeIndexes = {},
                  std::vector<std::string> changePaths = {}) {
        return token->signTX_BTC(type, static_cast<unsigned short>(amounts.size()), amounts, paths,
                                 changeIndexes, changePaths, unsignedTx, signedTx);
    }
    // Returns the commands from index skip on; skip is clamped, so skipping past the end gives an
    // empty list.
    Strings after(size_t skip) const {
        const Strings all = commandsHex();
        return Strings(all.begin() + std::min(skip, all.size()), all.end());
    }
};

// The amount 100000 (0x0186A0) goes out as eight little-endian bytes, a086010000000000. The length
// answer 0x0155 = 341 leads to one full 256-byte page and an 85-byte page (0x55), and their data
// is joined into signedTx.
TEST_F(BtcCommands, WorkedSigningTraffic) {
    acceptPackages();
    answer({hex("0155" + kOk), cat(pattern(256), hex(kOk)), cat(pattern(85), hex(kOk))});
    Bytes signedTx;
    ASSERT_EQ(
        sign(hex("0102"), signedTx, VOR_BTC_TRANS_SEGWIT, {100000}, {"m/0/1"}, {1}, {"m/1/0"}),
        VOR_RV_OK);
    EXPECT_EQ(commandsHex(), (Strings{"00f801040b010e08a086010000000000",
                                      "00f8020408"
                                      "0f06"
                                      "056d2f302f31",
                                      "00f8020404"
                                      "0d020102",
                                      "00f803040a"
                                      "1008"
                                      "0101056d2f312f30",
                                      "002a0004", "00f90000", "00f9010055"}));
    EXPECT_EQ(signedTx, cat(pattern(256), pattern(85)));
}

struct ReadBackCase {
    size_t length;
    Strings pages;
};

class ReadBack : public BtcCommands, public ::testing::WithParamInterface<ReadBackCase> {};

// The length is answered as two big-endian bytes, followed by one answer per 256-byte slice.
// signedTx starts as {0xAA} to show its contents are replaced, not appended to.
TEST_P(ReadBack, Pages) {
    const ReadBackCase& c = GetParam();
    acceptPackages();
    answer({hex(
        hexOf({static_cast<unsigned char>(c.length >> 8), static_cast<unsigned char>(c.length)}) +
        kOk)});
    const Bytes expected = pattern(c.length);
    for (size_t offset = 0; offset < c.length; offset += 256) {
        const size_t n = std::min<size_t>(256, c.length - offset);
        answer({cat(Bytes(expected.begin() + offset, expected.begin() + offset + n), hex(kOk))});
    }
    Bytes signedTx = {0xAA};
    ASSERT_EQ(sign(hex("00"), signedTx), VOR_RV_OK);
    // Skipping five commands (amounts, three packages, signing) leaves only the page reads.
    EXPECT_EQ(after(5), c.pages);
    EXPECT_EQ(signedTx, expected);
}

// A length of 100 gives one page command ending in 0x64. A length of 300 gives a full page, then
// 44 (0x2c). A length of 0 sends no page command, and 512 sends two full pages with no trailing
// size byte.
INSTANTIATE_TEST_SUITE_P(Lengths, ReadBack,
                         ::testing::Values(ReadBackCase{0, {}}, ReadBackCase{100, {"00f9000064"}},
                                           ReadBackCase{300, {"00f90000", "00f901002c"}},
                                           ReadBackCase{341, {"00f90000", "00f9010055"}},
                                           ReadBackCase{512, {"00f90000", "00f90100"}}));

struct CutCase {
    // The package length is txBytes plus its TLV header of 2, 3 or 4 bytes.
    size_t txBytes;  // the package is its TLV: 2, 3 or 4 bytes more
    Strings heads;   // header and Lc of each piece of the transaction package
};

class PackageCuts : public BtcCommands, public ::testing::WithParamInterface<CutCase> {};

TEST_P(PackageCuts, TransactionPackagePieces) {
    const CutCase& c = GetParam();
    // Pieces are the path package, the change package and each transaction piece. The length
    // answer 0000 means no page reads follow, so the total is amounts, paths, the pieces, change
    // and signing: 4 + pieces.
    acceptPackages(2 + c.heads.size());
    answer({hex("0000" + kOk)});
    Bytes signedTx;
    ASSERT_EQ(sign(pattern(c.txBytes), signedTx), VOR_RV_OK);
    const Strings all = commandsHex();
    ASSERT_EQ(all.size(), 4 + c.heads.size());
    for (size_t i = 0; i < c.heads.size(); ++i) {
        // The first 10 hex characters are the four header bytes and Lc of each transaction piece,
        // which starts at command index 2.
        EXPECT_EQ(all[2 + i].substr(0, 10), c.heads[i]) << i;
    }
}

// A piece carries at most 0xe6 = 230 bytes. 227 + 3 = 230 fits in one piece, 228 + 3 = 231 leaves
// 1 byte for a second piece, and 456 + 4 = 460 fills two pieces of 230.
INSTANTIATE_TEST_SUITE_P(Sizes, PackageCuts,
                         ::testing::Values(CutCase{227, {"00f80200e6"}},                // 230
                                           CutCase{228, {"00f80200e6", "00f8020001"}},  // 231
                                           CutCase{456, {"00f80200e6", "00f80200e6"}}   // 460
                                           ));

// 1 + 4 + 320 = 325 = 0x0145 bytes is more than 255, so Lc is written as 00 01 45, with 0x28 = 40
// as the count. The 6a80 answer then ends signing after that single command.
TEST_F(BtcCommands, AmountsOfManyInputsTakeAThreeByteLc) {
    answer({hex("6a80")});
    Bytes signedTx;
    const std::vector<unsigned long long> amounts(40, 1);
    EXPECT_EQ(sign(hex("00"), signedTx, VOR_BTC_TRANS_LEGACY, amounts, Strings(40, "m")),
              VOR_RV_TRANSMIT_ERROR);
    // 1 count byte, 0E 82 01 40, 320 amount bytes.
    ASSERT_EQ(commandsHex().size(), 1u);
    EXPECT_EQ(commandsHex()[0].substr(0, 22), "00f80100000145280e8201");
}

struct Refused {
    const char* name;
    size_t inputs;
    size_t pathLength;
    std::vector<unsigned short> changeIndexes;
};

class RefusedBeforeSending : public BtcCommands, public ::testing::WithParamInterface<Refused> {};

// Each case puts 256 in one place: the input count, a path length, a change index or the number of
// change indexes. Each must give ARGUMENT_BAD with nothing sent and signedTx untouched.
TEST_P(RefusedBeforeSending, NothingSent) {
    const Refused& c = GetParam();
    Bytes signedTx = {0x01};
    EXPECT_EQ(sign(hex("00"), signedTx, VOR_BTC_TRANS_LEGACY,
                   std::vector<unsigned long long>(c.inputs, 1),
                   Strings(c.inputs, std::string(c.pathLength, '1')), c.changeIndexes,
                   Strings(c.changeIndexes.size(), "m")),
              VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(commandsHex().empty());
    EXPECT_EQ(signedTx, Bytes{0x01});
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedBeforeSending,
    ::testing::Values(Refused{"Inputs256", 256, 1, {}}, Refused{"Path256", 1, 256, {}},
                      Refused{"ChangeIndex256", 1, 1, {256}},
                      Refused{"ChangeCount256", 1, 1, std::vector<unsigned short>(256, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// 255 in all of those places is accepted and sent. The refusal of the first command then stops
// signing.
TEST_F(BtcCommands, LargestByteValuesGoOut) {
    answer({hex("6a80")});
    Bytes signedTx;
    EXPECT_EQ(
        sign(hex("00"), signedTx, VOR_BTC_TRANS_LEGACY, std::vector<unsigned long long>(255, 1),
             Strings(255, std::string(255, '1')), {255}, {"m"}),
        VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(commandsHex().size(), 1u);
}

struct SignFailure {
    const char* name;
    // Index of the command that gets the failing answer.
    size_t failingCommand;  // answered with the status, every earlier one with 9000
    std::string answer;
    VOR_RV expected;
};

class SigningFailures : public BtcCommands, public ::testing::WithParamInterface<SignFailure> {};

TEST_P(SigningFailures, StopsWithItsCode) {
    const SignFailure& c = GetParam();
    // Four packages, a length of 341, a full page.
    const std::vector<Bytes> accepted = {hex(kOk), hex(kOk),          hex(kOk),
                                         hex(kOk), hex("0155" + kOk), cat(pattern(256), hex(kOk))};
    // Earlier commands get their normal answers. Exactly failingCommand + 1 commands must go out,
    // so nothing is sent after the failure.
    for (size_t i = 0; i < c.failingCommand; ++i) answer({accepted[i]});
    answer({hex(c.answer)});
    Bytes signedTx = {0x01};
    EXPECT_EQ(sign(hex("00"), signedTx), c.expected);
    EXPECT_EQ(commandsHex().size(), c.failingCommand + 1);
    EXPECT_EQ(signedTx, Bytes{0x01});
}

// At step 4, status 6f09 gives SIGN_FAILED but 6985 gives TRANSMIT_ERROR. A one-byte length is a
// transfer error, while a three-byte length is BUFFER_TOO_SMALL. At step 5, a 255-byte page is too
// short and a 257-byte page too long.
INSTANTIATE_TEST_SUITE_P(
    Steps, SigningFailures,
    ::testing::Values(
        SignFailure{"AmountsRefused", 0, "6f09", VOR_RV_TRANSMIT_ERROR},
        SignFailure{"PathsRefused", 1, "6a80", VOR_RV_TRANSMIT_ERROR},
        SignFailure{"ChangeRefused", 3, "6f09", VOR_RV_TRANSMIT_ERROR},
        SignFailure{"SignRefused", 4, "6f09", VOR_RV_SIGN_FAILED},
        SignFailure{"LengthStatus", 4, "6985", VOR_RV_TRANSMIT_ERROR},
        SignFailure{"LengthOneByte", 4, "01" + kOk, VOR_RV_TRANSMIT_ERROR},
        SignFailure{"LengthThreeBytes", 4, "000001" + kOk, VOR_RV_BUFFER_TOO_SMALL},
        SignFailure{"ShortPage", 5, std::string(255 * 2, 'a') + kOk, VOR_RV_TRANSMIT_ERROR},
        SignFailure{"LongPage", 5, std::string(257 * 2, 'a') + kOk, VOR_RV_BUFFER_TOO_SMALL},
        SignFailure{"PageStatus", 6, "6a86", VOR_RV_TRANSMIT_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

// Type 2 is refused for signing and for addresses before anything is sent, and text stays "kept".
// getHDNode accepts type 2, and its command differs from the segwit one only in the fourth byte
// (00 versus 01).
TEST_F(BtcCommands, TransactionTypes) {
    Bytes signedTx;
    EXPECT_EQ(sign(hex("00"), signedTx, static_cast<VOR_BTC_TRANS_TYPE>(2)), VOR_RV_NOT_SUPPORTED);
    std::string text = "kept";
    EXPECT_EQ(token->getAddress_BTC(static_cast<VOR_BTC_TRANS_TYPE>(2), "m", 0, text),
              VOR_RV_NOT_SUPPORTED);
    EXPECT_TRUE(commandsHex().empty());
    EXPECT_EQ(text, "kept");

    answer({hex("78" + kOk), hex("79" + kOk), hex("7a" + kOk)});
    ASSERT_EQ(token->getHDNode_BTC(static_cast<VOR_BTC_TRANS_TYPE>(2), "m/1", text), VOR_RV_OK);
    EXPECT_EQ(text, "x");
    ASSERT_EQ(token->getHDNode_BTC(VOR_BTC_TRANS_SEGWIT, "m/1", text), VOR_RV_OK);
    ASSERT_EQ(token->getAddress_BTC(VOR_BTC_TRANS_SEGWIT, "m/1", 0x0102, text), VOR_RV_OK);
    EXPECT_EQ(commandsHex(),
              (Strings{"00e600000508036d2f31", "00e600010508036d2f31", "00f602040508036d2f31"}));
}

// The answer 616200ff gives "ab", so text stops at the zero byte. 2048 characters are accepted and
// 2049 give BUFFER_TOO_SMALL. Both failures leave the previous 2048-character text in place.
TEST_F(BtcCommands, TextAnswers) {
    answer({cat(hex("616200ff"), hex(kOk)), cat(Bytes(2048, 'a'), hex(kOk)),
            cat(Bytes(2049, 'a'), hex(kOk)), hex("6a82")});
    std::string text;
    ASSERT_EQ(token->getAddress_BTC(VOR_BTC_TRANS_LEGACY, "m", 2, text), VOR_RV_OK);
    EXPECT_EQ(text, "ab");
    ASSERT_EQ(token->getAddress_BTC(VOR_BTC_TRANS_LEGACY, "m", 2, text), VOR_RV_OK);
    EXPECT_EQ(text, std::string(2048, 'a'));
    EXPECT_EQ(token->getAddress_BTC(VOR_BTC_TRANS_LEGACY, "m", 2, text), VOR_RV_BUFFER_TOO_SMALL);
    EXPECT_EQ(token->getHDNode_BTC(VOR_BTC_TRANS_LEGACY, "m", text), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(text, std::string(2048, 'a'));
}

// Only the low byte of coin type 0x0103 goes out, as 03. Status 6d00 still counts as OK for the
// coin type but is an error for the unit, while 6a86 fails the coin type.
TEST_F(BtcCommands, Settings) {
    answer({hex(kOk), hex("6d00"), hex("6a86"), hex("6d00"), hex(kOk)});
    EXPECT_EQ(token->setCoinType_BTC(static_cast<VOR_ENUM_COINTYPE_BTC>(0x0103)), VOR_RV_OK);
    EXPECT_EQ(token->setCoinType_BTC(VOR_COINTYPE_BCH), VOR_RV_OK);
    EXPECT_EQ(token->setCoinType_BTC(VOR_COINTYPE_BCH), VOR_RV_ERROR);
    EXPECT_EQ(token->setUnit_BTC(VOR_BTC_UNIT_MBTC), VOR_RV_ERROR);
    EXPECT_EQ(token->selectApplet_BTC(), VOR_RV_OK);
    EXPECT_EQ(commandsHex(), (Strings{"00f50300", "00f50100", "00f50100", "00fa0100",
                                      "00a4040010f07a35c19e8300534252000042544301"}));
}

}  // namespace
