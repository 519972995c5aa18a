/*
 * Checks bech32::decode and encode against vector files. Valid texts round-trip, invalid and
 * Bech32m texts decode to an empty prefix and empty data, and segwit addresses rebuild their
 * output script. decode returns the lower-case prefix and the data as 5-bit values, which
 * convertbits from vor::btc regroups into bytes.
 */
#include "formats/bech32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "btctransaction.h"
#include "uchar_vector.h"
#include "vectorfile.h"

using bitcoin::util::uchar_vector;
using Bytes = std::vector<unsigned char>;

TEST(Bech32, ValidStringsDecodeAndEncodeBack) {
    for (const auto& row : readVectors("bech32_valid.txt")) {
        const auto decoded = bech32::decode(row[0]);
        ASSERT_FALSE(decoded.first.empty()) << row[0];
        // The prefix is the text before the last '1', lower-cased, and encoding gives back the
        // lower-case form of the whole text.
        EXPECT_EQ(decoded.first, lower(row[0].substr(0, row[0].rfind('1'))));
        EXPECT_EQ(bech32::encode(decoded.first, decoded.second), lower(row[0]));
    }
}

TEST(Bech32, InvalidStringsAreRefused) {
    for (const auto& row : readVectors("bech32_invalid.txt")) {
        const auto decoded = bech32::decode(row[0]);
        // Column 1 names why the text is invalid and is printed on failure.
        EXPECT_TRUE(decoded.first.empty()) << row[1];
        EXPECT_TRUE(decoded.second.empty()) << row[1];
    }
}

TEST(Bech32, Bech32mStringsAreRefused) {
    for (const auto& row : readVectors("bech32m_valid.txt")) {
        const auto decoded = bech32::decode(row[0]);
        EXPECT_TRUE(decoded.first.empty()) << row[0];
        EXPECT_TRUE(decoded.second.empty()) << row[0];
    }
}

TEST(Bech32, SegwitAddressesDecodeToTheirWitnessProgram) {
    for (const auto& row : readVectors("segwit_addresses_valid.txt")) {
        const auto decoded = bech32::decode(row[0]);
        ASSERT_FALSE(decoded.second.empty()) << row[0];
        // The first 5-bit value is the witness version and the rest, regrouped into bytes, is the
        // program. The script is the version opcode (0 for version 0, 0x50 + v for versions 1 to
        // 16), then the program's length as a push, then the program.
        const unsigned char version = decoded.second[0];
        Bytes program;
        const Bytes data(decoded.second.begin() + 1, decoded.second.end());
        EXPECT_TRUE((vor::btc::convertbits<5, 8, false>(program, data)));
        uchar_vector script;
        script << static_cast<unsigned char>(version == 0 ? 0 : 0x50 + version)
               << static_cast<unsigned char>(program.size()) << program;
        EXPECT_EQ(script.getHex(), row[1]) << row[0];
    }
}

TEST(Bech32, UpperAndLowerCaseDecodeAlikeAndMixedCaseFails) {
    const std::string text = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_EQ(bech32::decode(upper), bech32::decode(text));
    EXPECT_EQ(bech32::decode(text).first, "bc");
    std::string mixed = text;
    // Position 5 is in the data part, so one upper-case letter among lower-case ones makes the
    // text mixed case.
    mixed[5] = 'W';
    EXPECT_TRUE(bech32::decode(mixed).first.empty());
}

TEST(Bech32, LengthLimits) {
    // 90 characters is the most a text may have.
    const std::string hrp(83, 'a');
    const std::string at90 = bech32::encode(hrp, {});
    ASSERT_EQ(at90.size(), 90u);
    EXPECT_EQ(bech32::decode(at90).first, hrp);
    const std::string at91 = bech32::encode(std::string(84, 'a'), {});
    EXPECT_TRUE(bech32::decode(at91).first.empty());
}

TEST(ConvertBits, RegroupsWithoutPaddingAndJudgesLeftOvers) {
    struct Case {
        Bytes in;
        bool ok;
        Bytes out;
    };
    // 0x1f, 0x1c is 10 bits: one byte 0xff with two zero bits left over. With 0x1d the left-over
    // bits are 01, so the call fails. Three values are 15 bits, leaving 7 over, which is at least
    // a whole value. Eight zeros are 40 bits, five bytes. Output is appended after 0xAA, and bytes
    // made before a failure stay.
    const Case cases[] = {
        {{}, true, {}},
        {{0x1f, 0x1c}, true, {0xff}},         // 2 bits left over, zero
        {{0x1f, 0x1d}, false, {0xff}},        // 2 bits left over, not zero
        {{0x1f, 0x1c, 0x00}, false, {0xff}},  // 7 bits left over: a whole value too many
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true, {0, 0, 0, 0, 0}},
        {{0x1f}, false, {}},
    };
    for (const Case& c : cases) {
        Bytes out = {0xAA};
        EXPECT_EQ((vor::btc::convertbits<5, 8, false>(out, c.in)), c.ok);
        Bytes expected = {0xAA};
        expected.insert(expected.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(out, expected);
    }
}
