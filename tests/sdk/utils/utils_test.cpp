// Text, byte and TLV helpers of the device library, and the raw APDU text check.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "byteutils.h"
#include "textutils.h"
#include "tlv.h"
#include "token/rawapdutext.h"

using Bytes = std::vector<unsigned char>;
using Texts = std::vector<std::string>;
using vor::DataSlice;

namespace {

// Each byte is i * 3 + seed, wrapping modulo 256, so pattern(3) is 01 04 07.
Bytes pattern(size_t n, unsigned char seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 3 + seed);
    return b;
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SplitCase {
    std::string text, delimiter;
    Texts pieces;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, Pieces) {
    EXPECT_EQ(vor::split(GetParam().text, GetParam().delimiter), GetParam().pieces);
}

// Adjacent delimiters leave an empty piece and a trailing delimiter leaves an empty last piece.
// Empty text gives one empty piece, and an empty delimiter returns the text whole. The
// two-character delimiter in a--b-c does not split at the single dash.
INSTANTIATE_TEST_SUITE_P(Cases, Split,
                         ::testing::Values(SplitCase{"ab cd", " ", {"ab", "cd"}},
                                           SplitCase{"ab  cd", " ", {"ab", "", "cd"}},
                                           SplitCase{"a0 b1 ", " ", {"a0", "b1", ""}},
                                           SplitCase{"", " ", {""}},
                                           SplitCase{"a--b-c", "--", {"a", "b-c"}},
                                           SplitCase{"abc", "", {"abc"}}));

TEST(Text, Join) {
    EXPECT_EQ(vor::join({"a", "b", "c"}, ","), "a,b,c");
    EXPECT_EQ(vor::join({"only"}, ","), "only");
    // An empty list gives empty text, with no separator.
    EXPECT_EQ(vor::join({}, ","), "");
}

TEST(Text, HexForms) {
    // Two lower-case digits per byte, with leading zeros kept.
    EXPECT_EQ(vor::CharPtr2HexStr({0x00, 0x0F, 0xA0}), "000fa0");
    EXPECT_EQ(vor::CharPtr2HexStr({}), "");
    EXPECT_EQ(vor::ETHCharPtr2HexStr({0xAB}), "0xab");
    // The ETH form always adds 0x, even when there are no bytes.
    EXPECT_EQ(vor::ETHCharPtr2HexStr({}), "0x");
    std::array<unsigned char, 32> word{};
    word[0] = 0xFF;
    word[31] = 0x01;
    // 32 bytes give 64 digits: ff, sixty zeros, then 01.
    EXPECT_EQ(vor::CharArray2HexStr(word), "ff" + std::string(60, '0') + "01");
}

TEST(Text, SortsByteWise) {
    // Order is by unsigned byte value, so B (0x42) comes before a (0x61), a prefix comes before
    // its longer text, and 0xff comes last.
    EXPECT_EQ(vor::sortLexicographically(Texts{"b", "ab", "a", "\xff", "B"}),
              (Texts{"B", "a", "ab", "b", "\xff"}));
    const char* a = "ab";
    const char* b = "a";
    // Pointers are ordered by the text they point to, not by address.
    EXPECT_EQ(vor::sortLexicographically(std::vector<const char*>{a, b}),
              (std::vector<const char*>{b, a}));
}

TEST(Text, PointerArrayAndDataToString) {
    const char* const array[] = {"x", "", "yz", nullptr};
    // Reading stops at the null entry, and empty strings before it are kept. A null array gives an
    // empty vector.
    EXPECT_EQ(vor::CharPtrArr2StrVector(array), (Texts{"x", "", "yz"}));
    EXPECT_TRUE(vor::CharPtrArr2StrVector(nullptr).empty());

    const Bytes ab0 = {0x41, 0x42, 0x00};
    // Only one trailing zero is dropped: 41 42 00 gives AB, while 41 00 00 gives A followed by one
    // zero byte.
    EXPECT_EQ(vor::dataToString(DataSlice(ab0)), "AB");
    const Bytes a00 = {0x41, 0x00, 0x00};
    EXPECT_EQ(vor::dataToString(DataSlice(a00)), std::string("A\0", 2));
    const Bytes none;
    EXPECT_EQ(vor::dataToString(DataSlice(none)), "");
}

TEST(Bytes_, InvertAndBuild) {
    Bytes b = {1, 2, 3, 4, 5};
    vor::InvertBuffer(b.data(), b.size());
    EXPECT_EQ(b, (Bytes{5, 4, 3, 2, 1}));
    // A length of 1 leaves the buffer as it is.
    vor::InvertBuffer(b.data(), 1);
    EXPECT_EQ(b, (Bytes{5, 4, 3, 2, 1}));

    const Bytes x = {1, 2}, none, y = {3};
    // Slices are joined in order, and an empty slice adds nothing.
    EXPECT_EQ(vor::buildData({DataSlice(x), DataSlice(none), DataSlice(y)}), (Bytes{1, 2, 3}));
}

struct PaddingCase {
    Bytes bytes;
    bool stripped;
    size_t sizeAfter;
};

class Padding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(Padding, BlockSize16) {
    Bytes b = GetParam().bytes;
    EXPECT_EQ(vor::StripPKCSPadding(b, 16), GetParam().stripped);
    EXPECT_EQ(b.size(), GetParam().sizeAfter);
    // A refused strip must leave the bytes untouched.
    if (!GetParam().stripped) {
        EXPECT_EQ(b, GetParam().bytes);
    }
}

// 32 bytes ending in 0x04 lose 4 and keep 28, and sixteen 0x10 bytes are a whole block of padding
// that leaves nothing. A last byte of 0x00 is refused, as is 0x11, which is above the block size
// 16. Also refused are 8 bytes, which is not a multiple of 16, and no bytes at all.
INSTANTIATE_TEST_SUITE_P(Cases, Padding,
                         ::testing::Values(PaddingCase{cat(pattern(31), {0x04}), true, 28},
                                           PaddingCase{Bytes(16, 0x10), true, 0},
                                           PaddingCase{cat(pattern(15), {0x00}), false, 16},
                                           PaddingCase{cat(pattern(15), {0x11}), false, 16},
                                           PaddingCase{Bytes(8, 0x02), false, 8},
                                           PaddingCase{Bytes{}, false, 0}));

struct TlvCase {
    const char* name;
    size_t valueSize;
    Bytes lengthField;
};

class TlvLength : public ::testing::TestWithParam<TlvCase> {};

TEST_P(TlvLength, WritesAndReadsBack) {
    const Bytes value = pattern(GetParam().valueSize);
    const Bytes element = vor::toTlv(0x08, DataSlice(value));
    EXPECT_EQ(element, cat(cat({0x08}, GetParam().lengthField), value));
    EXPECT_EQ(vor::parseTlv(DataSlice(element)), std::vector<Bytes>{value});
}

// Lengths up to 128 take one byte, 129 to 255 take 0x81 and one byte, and up to 65535 take 0x82
// and two bytes big-endian, so 300 becomes 82 01 2c.
INSTANTIATE_TEST_SUITE_P(Cases, TlvLength,
                         ::testing::Values(TlvCase{"empty", 0, {0x00}},
                                           TlvCase{"v128", 128, {0x80}},
                                           TlvCase{"v129", 129, {0x81, 0x81}},
                                           TlvCase{"v255", 255, {0x81, 0xFF}},
                                           TlvCase{"v300", 300, {0x82, 0x01, 0x2C}},
                                           TlvCase{"v65535", 65535, {0x82, 0xFF, 0xFF}}),
                         [](const auto& info) { return info.param.name; });

TEST(Tlv, RefusesValuesItCannotDescribe) {
    const Bytes big(65536);
    // 65536 bytes need more than the 0x82 form gives, so toTlv throws instead of writing a length.
    EXPECT_THROW(vor::toTlv(0x08, DataSlice(big)), std::length_error);
}

TEST(Tlv, ParsesSequences) {
    const Bytes long129 = pattern(129);
    const Bytes input = cat({0x4F, 0x02, 0xA0, 0x00, 0x9F, 0x81, 0x81}, long129);
    // Only the values come back, with tags dropped; the 9F element uses the 0x81 form for its 129
    // bytes.
    EXPECT_EQ(vor::parseTlv(DataSlice(input)), (std::vector<Bytes>{{0xA0, 0x00}, long129}));
    const Bytes none;
    EXPECT_TRUE(vor::parseTlv(DataSlice(none)).empty());
    const Bytes emptyValue = {0x4F, 0x00};
    // A zero-length element still yields one empty value.
    EXPECT_EQ(vor::parseTlv(DataSlice(emptyValue)), std::vector<Bytes>{Bytes{}});
}

// Each input is an exact-size heap block: the sanitizer build reports any read past it.
class TlvTruncated : public ::testing::TestWithParam<Bytes> {};

TEST_P(TlvTruncated, StopsAtTheEndAndKeepsWholeElements) {
    const Bytes input = GetParam();
    EXPECT_EQ(vor::parseTlv(DataSlice(input)), (std::vector<Bytes>{{0xA0, 0x01}}));
}

// Each input has one whole element followed by a cut-off one: a lone tag, a length of 5 with one
// byte, 0x81 or 0x82 without all their length bytes, or a two-byte length of 2 with one byte.
INSTANTIATE_TEST_SUITE_P(Cases, TlvTruncated,
                         ::testing::Values(Bytes{0x4F, 0x02, 0xA0, 0x01, 0x4F},
                                           Bytes{0x4F, 0x02, 0xA0, 0x01, 0x4F, 0x05, 0x01},
                                           Bytes{0x4F, 0x02, 0xA0, 0x01, 0x4F, 0x81},
                                           Bytes{0x4F, 0x02, 0xA0, 0x01, 0x4F, 0x82, 0x01},
                                           Bytes{0x4F, 0x02, 0xA0, 0x01, 0x4F, 0x82, 0x00, 0x02,
                                                 0x01}));

struct RawCase {
    const char* name;
    std::string text;
    bool accepted;
    std::string command;
};

class RawApduText : public ::testing::TestWithParam<RawCase> {};

// Accepted text comes back with its letter case kept and only the trailing CR, LF and blanks
// removed.
TEST_P(RawApduText, AcceptsOnlyEvenHexText) {
    const auto result = vor::rawApduHex(GetParam().text);
    ASSERT_EQ(result.has_value(), GetParam().accepted);
    if (result) {
        EXPECT_EQ(*result, GetParam().command);
    }
}

// Refused: odd digit counts, non-hex letters, blanks at the start or inside, a 0x prefix, empty
// text, and text that is only a line end.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawApduText,
    ::testing::Values(RawCase{"plain", "00a40400", true, "00a40400"},
                      RawCase{"upper", "80CB800005DFFF028003", true, "80CB800005DFFF028003"},
                      RawCase{"crlf", "00a40400\r\n", true, "00a40400"},
                      RawCase{"trailingBlanks", "00a40400  ", true, "00a40400"},
                      RawCase{"odd", "00a4040", false, ""},
                      RawCase{"strayLetter", "00a4g400", false, ""},
                      RawCase{"innerBlank", "00a4 0400", false, ""},
                      RawCase{"leadingBlank", " 00a40400", false, ""},
                      RawCase{"prefix", "0x00a4", false, ""}, RawCase{"empty", "", false, ""},
                      RawCase{"onlyLineEnd", "\r\n", false, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
