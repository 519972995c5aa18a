/*
 * Tests ByteConverter: numbers to minimal big-endian bytes, hex text with or without "0x" to bytes
 * with a validity flag, decimal text to "0x" hex up to 2^256 − 1, and bytes back to "0x" text.
 * Table cases run in loops. Random values are checked against printf and against a read-back
 * through ADD_INT and MUL_INT, and a vector file supplies the fields of an EIP-155 example.
 */
#include "byteconverter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "../formats/vectorfile.h"
#include "formats/decimalstring.h"
#include "uchar_vector.h"

using bitcoin::util::uchar_vector;
using Bytes = std::vector<unsigned char>;

namespace {

// 2^256 − 1, the largest decimal that converts; the same number plus one is refused.
const char kMax256[] =
    "115792089237316195423570985008687907853269984665640564039457584007913129639935";

// Uppercase hex with no prefix or leading zeros, the digits DecStringToHexString puts after "0x".
std::string hexOf(unsigned long long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%llX", v);
    return text;
}

// The decimal value of a "0x" hex text, by the arithmetic functions: digit after digit, times 16.
std::string decimalOfHex(const std::string& hex) {
    // Example: "0x1F" gives 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31. Only uppercase digits are read
    // correctly, which is what the converter produces.
    std::string value = "0";
    for (size_t i = 2; i < hex.size(); ++i) {
        const int digit = hex[i] <= '9' ? hex[i] - '0' : hex[i] - 'A' + 10;
        value = ADD_INT(MUL_INT(value, "16"), std::to_string(digit));
    }
    return value;
}

}  // namespace

TEST(ByteConverter, NumberToBytes) {
    struct Case {
        unsigned int n;
        Bytes bytes;
    };
    // The fewest bytes are used: 0 is one zero byte, 256 is 01 00, and 21000 is 0x5208.
    const Case cases[] = {{0, {0x00}},
                          {255, {0xff}},
                          {256, {0x01, 0x00}},
                          {21000, {0x52, 0x08}},
                          {4294967295u, {0xff, 0xff, 0xff, 0xff}}};
    for (const Case& c : cases) EXPECT_EQ(ByteConverter::numberToBytes(c.n), c.bytes) << c.n;
}

TEST(ByteConverter, HexTextToBytes) {
    struct Case {
        std::string text;
        bool valid;
        Bytes bytes;
    };
    // An odd digit count gets a leading zero nibble, so "0xFFF" gives 0f ff. Empty text and a bare
    // "0x" are valid and empty. Uppercase "0X", spaces, signs, a repeated prefix and an embedded
    // NUL are invalid and give empty bytes.
    const Case cases[] = {
        {"0xFFF", true, {0x0f, 0xff}},
        {"0x", true, {}},
        {"", true, {}},
        {"a9059cbb", true, {0xa9, 0x05, 0x9c, 0xbb}},
        {"0xA9059CBB", true, {0xa9, 0x05, 0x9c, 0xbb}},
        {"0", true, {0x00}},
        {"0x0", true, {0x00}},
        {"12x34", false, {}},
        {"0x0x12", false, {}},
        {"xx", false, {}},
        {"0xg1", false, {}},
        {" 12", false, {}},
        {"12 ", false, {}},
        {"-1", false, {}},
        {"0X12", false, {}},
        {std::string("12\0"
                     "34",
                     5),
         false,
         {}},
    };
    for (const Case& c : cases) {
        // Starting the flag at the opposite of the expected value proves the call sets it in both
        // directions.
        bool valid = !c.valid;
        EXPECT_EQ(ByteConverter::stringToBytes(c.text, &valid), c.bytes) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
        EXPECT_EQ(ByteConverter::stringToBytes(c.text), c.bytes) << c.text;
        // charStrToBytes reads up to the first NUL, so the embedded-NUL case cannot be passed to
        // it and is skipped here.
        if (c.text.find('\0') == std::string::npos) {
            valid = !c.valid;
            const auto* chars = reinterpret_cast<const unsigned char*>(c.text.c_str());
            EXPECT_EQ(ByteConverter::charStrToBytes(chars, &valid), c.bytes) << c.text;
            EXPECT_EQ(valid, c.valid) << c.text;
        }
    }
    // A null pointer gives empty bytes and clears the flag.
    bool valid = true;
    EXPECT_TRUE(ByteConverter::charStrToBytes(nullptr, &valid).empty());
    EXPECT_FALSE(valid);
}

TEST(ByteConverter, LongHexTextsAreNotCutShort) {
    Bytes bytes;
    for (int i = 0; i < 700; ++i) bytes.push_back(static_cast<unsigned char>(i * 7));
    const std::string hex = uchar_vector(bytes).getHex();
    EXPECT_EQ(ByteConverter::stringToBytes("0x" + hex), bytes);
    // 700 bytes make 1400 hex digits. Dropping the first digit leaves an odd count, and padding it
    // still gives 700 bytes, so no length limit cuts the input short.
    EXPECT_EQ(ByteConverter::stringToBytes("0x" + hex.substr(1)).size(), bytes.size());
}

TEST(ByteConverter, DecimalToHexText) {
    struct Case {
        std::string decimal;
        bool valid;
        std::string hex;
    };
    // Zero has no digits ("0x"). Leading zeros are ignored even past 78 digits, since the limit is
    // on the value and not the length. 2^256, 78 nines, an empty string, signs, spaces, letters
    // and a "0x" prefix are all refused.
    const Case cases[] = {
        {"255", true, "0xFF"},
        {"16", true, "0x10"},
        {"4095", true, "0xFFF"},
        {"0", true, "0x"},
        {"000", true, "0x"},
        {"00255", true, "0xFF"},
        {kMax256, true, "0x" + std::string(64, 'F')},
        {"115792089237316195423570985008687907853269984665640564039457584007913129639936", false,
         ""},
        {std::string(78, '9'), false, ""},
        {std::string(79, '0'), true, "0x"},
        {std::string(79, '0') + "5", true, "0x5"},
        {std::string(79, '0') + kMax256, true, "0x" + std::string(64, 'F')},
        {std::string(79, '0') +
             "115792089237316195423570985008687907853269984665640564039457584007913129639936",
         false, ""},
        {"", false, ""},
        {"-1", false, ""},
        {"+1", false, ""},
        {"12a", false, ""},
        {" 1", false, ""},
        {"1 ", false, ""},
        {"0x10", false, ""},
    };
    for (const Case& c : cases) {
        bool valid = !c.valid;
        EXPECT_EQ(ByteConverter::DecStringToHexString(c.decimal, &valid), c.hex) << c.decimal;
        EXPECT_EQ(valid, c.valid) << c.decimal;
    }
}

TEST(ByteConverter, DecimalToHexAgreesWithPrintfAndCoversUint256) {
    std::mt19937_64 random(0x5eed);
    std::vector<unsigned long long> values = {1, 9, 10, 15, 16, 255, 256, ~0ull, 1ull << 63};
    // Zero has no digits at all ("0x"), unlike printf's "0"; the table above covers it.
    for (int i = 0; i < 300; ++i) {
        // A random shift of 0 to 63 spreads the values over every bit length.
        const unsigned long long v = random() >> (random() % 64);
        if (v != 0) values.push_back(v);
    }
    for (unsigned long long v : values) {
        bool valid = false;
        EXPECT_EQ(ByteConverter::DecStringToHexString(std::to_string(v), &valid), "0x" + hexOf(v))
            << v;
        EXPECT_TRUE(valid);
    }
    EXPECT_EQ(ByteConverter::DecStringToHexString(kMax256), "0x" + std::string(64, 'F'));
}

TEST(ByteConverter, DecimalToHexReadsBackThroughTheArithmeticFunctionsUpTo78Digits) {
    std::mt19937 random(0xdec);
    for (size_t length = 1; length <= 78; ++length) {
        // A first digit from 1 to 9 means no leading zero, so the hex must not start with '0'
        // either, and reading it back must give the same text.
        std::string decimal(1, static_cast<char>('1' + random() % 9));
        // 78 digits stay below 2^256 when they begin with 10.
        if (length == 78) decimal = "10";
        while (decimal.size() < length) decimal.push_back(static_cast<char>('0' + random() % 10));
        const std::string hex = ByteConverter::DecStringToHexString(decimal);
        ASSERT_EQ(hex.rfind("0x", 0), 0u);
        EXPECT_NE(hex[2], '0') << decimal;
        EXPECT_EQ(decimalOfHex(hex), decimal);
    }
}

TEST(ByteConverter, Eip155ExampleFields) {
    // Each row holds a kind, an input and the expected hex. "number" goes through numberToBytes,
    // "decimal" through decimal-to-hex and then bytes, and any other kind is parsed as hex text.
    for (const auto& row : readVectors("eip155_example.txt")) {
        Bytes bytes;
        bool valid = true;
        if (row[0] == "number") {
            bytes = ByteConverter::numberToBytes(static_cast<unsigned int>(std::stoul(row[1])));
        } else if (row[0] == "decimal") {
            bool decimalValid = false;
            bytes = ByteConverter::stringToBytes(
                ByteConverter::DecStringToHexString(row[1], &decimalValid), &valid);
            EXPECT_TRUE(decimalValid);
        } else {
            bytes = ByteConverter::stringToBytes(row[1], &valid);
        }
        EXPECT_TRUE(valid) << row[1];
        EXPECT_EQ(uchar_vector(bytes).getHex(), row[2]) << row[1];
    }
}

TEST(ByteConverter, BytesToString) {
    // Output is lowercase with a "0x" prefix; no bytes give a bare "0x".
    EXPECT_EQ(ByteConverter::bytesToString({0x00, 0xab}), "0x00ab");
    EXPECT_EQ(ByteConverter::bytesToString({}), "0x");
}
