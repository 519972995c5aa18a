/*
 * Checks cashaddr::Decode and Encode. Valid texts round-trip, decoded payloads match legacy
 * Base58Check addresses and a payload table, malformed texts give an empty prefix and empty data,
 * and case is folded. Decode returns the lower-case prefix and the 5-bit values; payloadOf
 * regroups them into bytes with vor::bch::convertbits, and the first of those bytes is the version
 * byte.
 */
#include "formats/cashaddr.h"

#include <gtest/gtest.h>

#include "bchtransaction.h"
#include "formats/base58.h"
#include "uchar_vector.h"
#include "vectorfile.h"

using bitcoin::util::uchar_vector;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes payloadOf(const std::string& address) {
    const auto decoded = cashaddr::Decode(address);
    Bytes payload;
    // Regrouping fails, and the failure is recorded, when the left-over bits make a whole value or
    // are not zero.
    EXPECT_TRUE((vor::bch::convertbits<5, 8, false>(payload, decoded.second))) << address;
    return payload;
}

}  // namespace

TEST(Cashaddr, ChecksumStringsDecodeAndEncodeBack) {
    for (const auto& row : readVectors("cashaddr_valid.txt")) {
        const auto decoded = cashaddr::Decode(row[0]);
        ASSERT_FALSE(decoded.first.empty()) << row[0];
        // The prefix is the text before ':', lower-cased.
        EXPECT_EQ(decoded.first, lower(row[0].substr(0, row[0].find(':'))));
        EXPECT_EQ(cashaddr::Encode(decoded.first, decoded.second), lower(row[0]));
    }
}

TEST(Cashaddr, AddressTableMatchesTheLegacyAddresses) {
    for (const auto& row : readVectors("cashaddr_addresses.txt")) {
        const Bytes payload = payloadOf(row[1]);
        ASSERT_FALSE(payload.empty()) << row[1];
        // Column 0 is a legacy address, column 1 its cashaddr form, column 2 the version byte in
        // hex and column 3 the hash in hex. The legacy decode's own version byte is dropped before
        // its hash is compared.
        EXPECT_EQ(uchar_vector(Bytes(payload.begin(), payload.begin() + 1)).getHex(), row[2]);
        EXPECT_EQ(uchar_vector(Bytes(payload.begin() + 1, payload.end())).getHex(), row[3]);
        Bytes legacy;
        ASSERT_TRUE(base58::DecodeBase58Check(row[0], legacy)) << row[0];
        EXPECT_EQ(uchar_vector(Bytes(legacy.begin() + 1, legacy.end())).getHex(), row[3]);
    }
}

TEST(Cashaddr, PayloadTableRows) {
    for (const auto& row : readVectors("cashaddr_payloads.txt")) {
        const Bytes payload = payloadOf(row[0]);
        ASSERT_EQ(payload.size(), 21u) << row[0];
        // A 20-byte hash leaves the low three bits of the version byte at 0, so the byte is the
        // type number of column 1 shifted left by 3.
        EXPECT_EQ(payload[0], std::stoi(row[1]) << 3) << row[0];
        EXPECT_EQ(uchar_vector(Bytes(payload.begin() + 1, payload.end())), uchar_vector(row[2]));
    }
}

TEST(Cashaddr, MalformedTextsAreRefused) {
    const char* const cases[] = {
        "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",                 // no prefix
        ":qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",                // empty prefix
        "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6b",     // checksum
        "bitcoincash:bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcw",  // two separators
        "bitcoin2cash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",    // digit in the prefix
        "bitcoincash:Qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",     // mixed case
        "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6i",     // not in the character set
        "bitcoincash:qpm2 qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",    // blank
        "p:gpf8m4h",                                                  // fewer than eight values
        "",
    };
    // Each text must give both an empty prefix and empty data.
    for (const char* text : cases) {
        const auto decoded = cashaddr::Decode(text);
        EXPECT_TRUE(decoded.first.empty()) << text;
        EXPECT_TRUE(decoded.second.empty()) << text;
    }
}

TEST(Cashaddr, UpperCaseTextGivesTheLowerCasePrefix) {
    const auto upper = cashaddr::Decode("BITCOINCASH:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVY22GDX6A");
    const auto lowerCase =
        cashaddr::Decode("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a");
    EXPECT_EQ(upper.first, "bitcoincash");
    EXPECT_EQ(upper, lowerCase);
}

TEST(Cashaddr, EncodingCharsetIsTheCharacterSetInOrder) {
    const std::string expected = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
    // The position of a character in this set is the 5-bit value it stands for.
    EXPECT_EQ(cashaddr::EncodingCharset(), Bytes(expected.begin(), expected.end()));
}
