// Command records and their short and extended encodings.
#include "token/apdu.h"

#include <gtest/gtest.h>

#include <vector>

#include "VOR_Types.h"
#include "token/dataslice.h"
#include "token/vorapudbuiler.h"

using Bytes = std::vector<unsigned char>;
using vor::APDU;

namespace {

// Bytes 1, 6, 11 and on (i*5+1 cut to a byte), so a shifted or shortened payload shows up as a
// mismatch.
Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 5 + 1);
    return b;
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A builder error fails the test without stopping it; the bytes appended so far are returned
// either way.
Bytes encode(const APDU& apdu) {
    Bytes out;
    EXPECT_EQ(vor::VorApudBuiler().buildApdu(&apdu, out), VOR_RV_OK);
    return out;
}

// lcField and leField are the exact bytes expected for Lc and Le, empty where the field must be
// left out.
struct EncodingCase {
    const char* name;
    uint64_t cla, lc, le;
    Bytes lcField, leField;
};

class Encoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encoding, HeaderLengthsAndData) {
    const EncodingCase c = GetParam();
    const Bytes data = pattern(c.lc);
    // With lc zero the pointer is null, and the record carries no data.
    const APDU apdu(c.cla, 0xA4, 0x04, 0x00, c.lc, c.lc ? data.data() : nullptr, c.le);
    // Expected: the low byte of CLA, then A4 04 00, the Lc field, the data and the Le field.
    const Bytes expected =
        cat(cat(cat({static_cast<unsigned char>(c.cla & 0xFF), 0xA4, 0x04, 0x00}, c.lcField), data),
            c.leField);
    EXPECT_EQ(encode(apdu), expected);
}

// Up to 255 a length is one byte; from 256 it takes three, 00 and the length big-endian, so 300 =
// 0x012C gives 00 01 2C and 256 gives 00 01 00, for Lc and Le alike. claLowByte checks that 0x1FF
// goes out as FF.
INSTANTIATE_TEST_SUITE_P(
    Cases, Encoding,
    ::testing::Values(EncodingCase{"bare", 0x00, 0, 0, {}, {}},
                      EncodingCase{"lc1", 0x80, 1, 0, {0x01}, {}},
                      EncodingCase{"lc255", 0x00, 255, 0, {0xFF}, {}},
                      EncodingCase{"lc256", 0x00, 256, 0, {0x00, 0x01, 0x00}, {}},
                      EncodingCase{"le255", 0x00, 0, 255, {}, {0xFF}},
                      EncodingCase{"le256", 0x00, 0, 256, {}, {0x00, 0x01, 0x00}},
                      EncodingCase{
                          "lc300le300", 0x00, 300, 300, {0x00, 0x01, 0x2C}, {0x00, 0x01, 0x2C}},
                      EncodingCase{"lc5le1", 0x00, 5, 1, {0x05}, {0x01}},
                      EncodingCase{"claLowByte", 0x1FF, 0, 0, {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(Encoding, KnownCommands) {
    EXPECT_EQ(encode(APDU(0x00, 0xA4, 0x04, 0x00, 0, nullptr, 0)), (Bytes{0x00, 0xA4, 0x04, 0x00}));
    const Bytes item = {0xDF, 0xFF, 0x02, 0x81, 0x06};
    EXPECT_EQ(encode(APDU(0x80, 0xCB, 0x80, 0x00, 5, item.data(), 0)),
              (Bytes{0x80, 0xCB, 0x80, 0x00, 0x05, 0xDF, 0xFF, 0x02, 0x81, 0x06}));
}

// buildApdu appends to the vector it is given instead of replacing its contents.
TEST(Encoding, AppendsBehindExistingBytes) {
    Bytes out = {0xAA, 0xBB};
    const APDU apdu(0x00, 0x29, 0x80, 0x00, 0, nullptr, 0);
    ASSERT_EQ(vor::VorApudBuiler().buildApdu(&apdu, out), VOR_RV_OK);
    EXPECT_EQ(out, (Bytes{0xAA, 0xBB, 0x00, 0x29, 0x80, 0x00}));
}

// A record whose lc claims more data than it holds is refused, and the output is left as it was; a
// null pointer with lc 1 leaves the record with no data at all.
TEST(Encoding, RefusesLcBeyondItsDataAndAppendsNothing) {
    const APDU apdu(0x00, 0xD6, 0xFE, 0xED, 1, nullptr, 0);
    EXPECT_TRUE(apdu.data.empty());
    Bytes out = {0x11};
    EXPECT_EQ(vor::VorApudBuiler().buildApdu(&apdu, out), VOR_RV_ERROR);
    EXPECT_EQ(out, Bytes{0x11});

    APDU shrunk(0x00, 0xF8, 0x02, 0x00, 4, pattern(4).data(), 0);
    shrunk.SetData(pattern(2).data(), 2);  // lc still says 4
    out.clear();
    EXPECT_EQ(vor::VorApudBuiler().buildApdu(&shrunk, out), VOR_RV_ERROR);
    EXPECT_TRUE(out.empty());
}

// The constructor copies lc bytes from the pointer, none when lc is zero; SetApdu resets every
// field the same way, and SetData replaces the data alone.
TEST(Record, DataFollowsLcAndPointer) {
    const Bytes data = pattern(8);
    EXPECT_TRUE(APDU(0, 0, 0, 0, 0, data.data(), 0).data.empty());
    EXPECT_EQ(APDU(0, 0, 0, 0, 3, data.data(), 0).data, pattern(3));

    APDU apdu(0, 0, 0, 0, 8, data.data(), 0);
    apdu.SetApdu(0x80, 0xCA, 1, 2, 0, const_cast<unsigned char*>(data.data()), 0);
    EXPECT_TRUE(apdu.data.empty());
    EXPECT_EQ(apdu.cla, 0x80u);
    EXPECT_EQ(apdu.p2, 2u);

    apdu.SetData(data.data(), 5);
    EXPECT_EQ(apdu.data, pattern(5));
    EXPECT_EQ(apdu.lc, 0u);  // SetData leaves lc to the caller
}

// DataSlice points into the vector's own storage, so its data, begin and end are the vector's
// addresses; an empty vector gives an empty slice.
TEST(Slice, ViewsAVector) {
    const Bytes three = {1, 2, 3};
    const vor::DataSlice slice(three);
    EXPECT_EQ(slice.size(), 3u);
    EXPECT_EQ(slice.data(), three.data());
    EXPECT_EQ(slice.begin(), three.data());
    EXPECT_EQ(slice.end(), three.data() + 3);
    EXPECT_FALSE(slice.empty());

    const Bytes none;
    EXPECT_TRUE(vor::DataSlice(none).empty());
    EXPECT_EQ(vor::DataSlice(none).size(), 0u);
}

}  // namespace
