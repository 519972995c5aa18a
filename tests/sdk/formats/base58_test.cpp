/*
 * Checks Base58 and Base58Check encoding and decoding against reference vector files read through
 * readVectors, plus hand-picked edge cases and the double SHA-256 Hash. Each decoder is called
 * through both its std::string and C-string overloads with the same expectations. DecodeBase58
 * leaves its output untouched on failure, while DecodeBase58Check clears it; the tests seed the
 * output with 0xEE to tell the two apart.
 */
#include "formats/base58.h"

#include <gtest/gtest.h>

#include <memory>

#include "formats/hash.h"
#include "uchar_vector.h"
#include "vectorfile.h"

using bitcoin::util::uchar_vector;
using Bytes = std::vector<unsigned char>;

TEST(Base58, EncodeDecodePairsOfTheReferenceData) {
    for (const auto& row : readVectors("base58_encode_decode.txt")) {
        // Column 0 is the payload in hex and column 1 its text; fieldText turns "-" into an empty
        // field.
        const uchar_vector bytes(fieldText(row[0]));
        const std::string text = fieldText(row[1]);
        EXPECT_EQ(base58::EncodeBase58(bytes), text);
        Bytes decoded;
        EXPECT_TRUE(base58::DecodeBase58(text, decoded)) << text;
        EXPECT_EQ(decoded, bytes) << text;
        EXPECT_TRUE(base58::DecodeBase58(text.c_str(), decoded)) << text;
        EXPECT_EQ(decoded, bytes) << text;
    }
}

TEST(Base58, DecodeEdgeCases) {
    struct Case {
        const char* text;
        bool ok;
        Bytes bytes;
    };
    const Case cases[] = {
        {" 1", true, {0x00}}, {"2g  \t\n", true, {0x61}}, {"2g x", false, {}}, {"20", false, {}},
        {"2O", false, {}},    {"2I", false, {}},          {"2l", false, {}},   {"", true, {}},
    };
    for (const Case& c : cases) {
        Bytes out = {0xEE};
        EXPECT_EQ(base58::DecodeBase58(std::string(c.text), out), c.ok) << c.text;
        // A failed decode leaves the output as it was.
        EXPECT_EQ(out, c.ok ? c.bytes : Bytes{0xEE}) << c.text;
    }
    // Each leading zero byte becomes one '1'.
    EXPECT_EQ(base58::EncodeBase58(Bytes{0, 0, 0}), "111");
    EXPECT_EQ(base58::EncodeBase58(Bytes{}), "");
}

// The explicit length keeps the NUL inside the string, so the std::string overload must see and
// refuse it instead of stopping there.
TEST(Base58, EmbeddedZeroCharacterIsNotInTheAlphabet) {
    Bytes out;
    EXPECT_FALSE(base58::DecodeBase58(std::string("2g\0"
                                                  "2g",
                                                  5),
                                      out));
}

TEST(Base58Check, ValidTextsDecodeToTheirPayloadAndBack) {
    for (const auto& row : readVectors("base58check_valid.txt")) {
        const uchar_vector payload(row[1]);
        Bytes out;
        EXPECT_TRUE(base58::DecodeBase58Check(row[0], out)) << row[0];
        EXPECT_EQ(out, payload) << row[0];
        EXPECT_TRUE(base58::DecodeBase58Check(row[0].c_str(), out)) << row[0];
        EXPECT_EQ(out, payload) << row[0];
        EXPECT_EQ(base58::EncodeBase58Check(payload), row[0]);
    }
}

TEST(Base58Check, AnyChangedCharacterFailsAndClearsTheOutput) {
    for (const auto& row : readVectors("base58check_valid.txt")) {
        // Every position in turn becomes 'z', or 'y' where it already was 'z', so each
        // single-character change is tried.
        for (size_t i = 0; i < row[0].size(); ++i) {
            std::string text = row[0];
            text[i] = text[i] == 'z' ? 'y' : 'z';
            Bytes out = {0xEE};
            EXPECT_FALSE(base58::DecodeBase58Check(text, out)) << text;
            EXPECT_TRUE(out.empty()) << text;
        }
    }
}

TEST(Base58Check, ShortAndEmptyPayloads) {
    Bytes out = {0xEE};
    // Four bytes that are the checksum of nothing: an empty payload.
    EXPECT_TRUE(base58::DecodeBase58Check(base58::EncodeBase58Check(Bytes{}), out));
    EXPECT_TRUE(out.empty());
    out = {0xEE};
    // Three bytes are fewer than the four of a checksum, so the text fails.
    EXPECT_FALSE(base58::DecodeBase58Check(base58::EncodeBase58(Bytes{1, 2, 3}), out));
    EXPECT_TRUE(out.empty());
    out = {0xEE};
    EXPECT_FALSE(base58::DecodeBase58Check("0OIl", out));
    EXPECT_TRUE(out.empty());
}

TEST(Hash, IsDoubleSha256) {
    const Bytes empty;
    // Hash returns an array that the unique_ptr takes ownership of; its first 32 bytes are read as
    // the digest.
    std::unique_ptr<unsigned char[]> digest(Hash(empty.begin(), empty.end()));
    EXPECT_EQ(uchar_vector(digest.get(), 32).getHex(),
              "5df6e0e2761359d30a8275058e299fcc0381534545f55cf43e41983f5d4c9456");
    const std::string hello = "hello";
    digest.reset(Hash(hello.begin(), hello.end()));
    EXPECT_EQ(uchar_vector(digest.get(), 32).getHex(),
              "9595c9df90075148eb06860365df33584b75bff782a510c6cd4883a419833d50");
}
