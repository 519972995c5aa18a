/*
 * Checks CommandApdu parsing of the ISO 7816-4 cases 1 to 4 in short and extended form, the
 * refusal of inconsistent lengths, and that encode picks short form whenever the data fits. Each
 * parse row gives the raw hex, the expected data hex, Le, and whether the extended form was
 * detected.
 */
#include "commandapdu.h"

#include <gtest/gtest.h>

namespace vorsim {
namespace {

// Dereferences fromHex unchecked, so every literal passed here must be valid hex.
Bytes hex(const std::string& text) { return *fromHex(text); }

struct ParseCase {
    const char* raw;
    const char* data;
    // Empty when the command carries no Le; a zero Le byte reads as 256 in short form, and 0000
    // reads as 65536 in extended form.
    std::optional<uint32_t> le;
    bool extended;
};

class CommandApduParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandApduParse, ReadsEachCase) {
    const auto& c = GetParam();
    const auto apdu = CommandApdu::parse(hex(c.raw));
    ASSERT_TRUE(apdu) << c.raw;
    EXPECT_EQ(toHex(apdu->data), c.data);
    EXPECT_EQ(apdu->le, c.le);
    EXPECT_EQ(apdu->extended, c.extended);
}

const std::string k300(600, 'a');

// Example from the 2E row: header 00b00000, then 00 marks extended form, and 012c is Le 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandApduParse,
    testing::Values(ParseCase{"00a40400", "", std::nullopt, false},  // 1
                    ParseCase{"00a4040000", "", 256, false},         // 2S, Le 00
                    ParseCase{"80cb800005dfff028003", "dfff028003", std::nullopt, false},  // 3S
                    ParseCase{"00a4040002a00010", "a000", 16, false},                      // 4S
                    ParseCase{"00b0000000012c", "", 300, true},                            // 2E
                    ParseCase{"00b00000000000", "", 65536, true},                 // 2E, Le 0000
                    ParseCase{"80e8000000000201020003", "0102", 3, true},         // 4E
                    ParseCase{"80e800000000020102", "0102", std::nullopt, true},  // 3E
                    // The library's three-byte Le behind a short and behind an extended Lc.
                    ParseCase{"80e80000020102000100", "0102", 256, false},
                    ParseCase{"80e80000000002010200012c", "0102", 300, true}));

TEST(CommandApdu, RefusesInconsistentLengths) {
    // Each row breaks the length rules: empty, a header under four bytes, Lc 3 with two data
    // bytes, Lc 1 followed by extra bytes, six bytes that fit neither a short Le nor an extended
    // one, and extended Lc 3 with two data bytes.
    for (const char* raw : {"", "00a404", "00a4040003a000", "00a4040001a001020304", "00a404000000",
                            "00a40400000003a000"}) {
        EXPECT_FALSE(CommandApdu::parse(hex(raw))) << raw;
    }
}

TEST(CommandApdu, EncodesShortWhenItFitsAndRoundTrips) {
    // 255 data bytes and Le 256 both fit short form, giving header, Lc, data and one Le byte: 4 +
    // 1 + 255 + 1 = 261 bytes.
    CommandApdu shortOne{0x80, 0xE8, 0x00, 0x01, Bytes(255, 0xAB), 256, false};
    const Bytes s = shortOne.encode();
    EXPECT_EQ(s.size(), 4u + 1 + 255 + 1);
    EXPECT_EQ(CommandApdu::parse(s)->data, shortOne.data);

    CommandApdu longOne{0x80, 0xE8, 0x00, 0x01, Bytes(300, 0xCD), std::nullopt, false};
    const Bytes l = longOne.encode();
    // 300 data bytes exceed the 255 that one Lc byte holds, so encode switches to extended form:
    // header 80e80001, marker 00 and Lc 012c, which is 300.
    EXPECT_EQ(toHex(Bytes(l.begin(), l.begin() + 7)), "80e8000100012c");
    const auto back = CommandApdu::parse(l);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->extended);
    EXPECT_EQ(back->data, longOne.data);
}

}  // namespace
}  // namespace vorsim
