/*
 * Tests uchar_vector's hex conversion and constructors, its stream-style writers, reverse and
 * assignment, and the byteorder helpers. The writers are << for raw little-endian values and
 * bytes, & for script pushes, && for compact-size-prefixed data, and build_compact_size. Each case
 * compares getHex output, or a rebuilt vector, with a literal.
 */
#include "uchar_vector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "byteorder.h"

using bitcoin::util::uchar_vector;
using Bytes = std::vector<unsigned char>;

// getHex writes two lower-case digits per byte. With true it puts one space between bytes, none at
// the end, and returns an empty string for an empty vector.
TEST(UcharVectorHex, GetHex) {
    EXPECT_EQ(uchar_vector().getHex(), "");
    EXPECT_EQ(uchar_vector().getHex(true), "");
    EXPECT_EQ(uchar_vector(Bytes{0xab}).getHex(true), "ab");
    EXPECT_EQ(uchar_vector(Bytes{0x00, 0x0a, 0xff}).getHex(), "000aff");
    EXPECT_EQ(uchar_vector(Bytes{0x00, 0x0a, 0xff}).getHex(true), "00 0a ff");
    // All 256 byte values are checked against snprintf's "%02x".
    for (int v = 0; v < 256; ++v) {
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02x", v);
        EXPECT_EQ(uchar_vector(Bytes{static_cast<unsigned char>(v)}).getHex(), expected);
    }
}

TEST(UcharVectorHex, SetHex) {
    struct Case {
        const char* hex;
        Bytes bytes;
    };
    // Case does not matter. With an odd digit count the first digit forms a byte alone, so "123"
    // gives 01 23 and "F" gives 0f.
    const Case cases[] = {
        {"", {}},
        {"F", {0x0f}},
        {"123", {0x01, 0x23}},
        {"DFFF028101", {0xdf, 0xff, 0x02, 0x81, 0x01}},
        {"dfff028101", {0xdf, 0xff, 0x02, 0x81, 0x01}},
        {"dFfF028101", {0xdf, 0xff, 0x02, 0x81, 0x01}},
        // Pairs that are not two digits are read as "%x" reads them.
        {"1g", {0x01}},
        {" f", {0x0f}},
        {"zz", {0x00}},
    };
    // v starts with two bytes, so setHex must replace the contents rather than append. The
    // hex-string constructor must agree.
    for (const Case& c : cases) {
        uchar_vector v(Bytes{0x55, 0x66});
        v.setHex(c.hex);
        EXPECT_EQ(v, uchar_vector(c.bytes)) << c.hex;
        EXPECT_EQ(uchar_vector(std::string(c.hex)), uchar_vector(c.bytes)) << c.hex;
    }
}

TEST(UcharVectorHex, ConstructorsAndRoundTrip) {
    Bytes all;
    // Fills 255 down to 0, so the round trip covers every byte value.
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<unsigned char>(255 - v));
    const uchar_vector bytes(all);
    EXPECT_EQ(uchar_vector(bytes.getHex()), bytes);
    // The pointer-and-count and pointer-range constructors copy exactly that span.
    EXPECT_EQ(uchar_vector(all.data(), 3u), uchar_vector(Bytes{255, 254, 253}));
    EXPECT_EQ(uchar_vector(all.data() + 1, all.data() + 3), uchar_vector(Bytes{254, 253}));
    const std::string text = "m/4";
    // An iterator range over chars stores their character codes, so "m/4" becomes 6d 2f 34.
    EXPECT_EQ(uchar_vector(text.begin(), text.end()), uchar_vector(Bytes{0x6d, 0x2f, 0x34}));
    EXPECT_TRUE(uchar_vector().empty());
    EXPECT_EQ((uchar_vector{0x00, 0xa4}).getHex(), "00a4");
}

TEST(UcharVectorWriters, Integers) {
    uchar_vector v;
    // << writes an integer little-endian in its own width: unsigned gives 4 bytes, unsigned long
    // long gives 8 bytes, and 1000 = 0x3e8 becomes e803 followed by zeros.
    v << 1u;
    EXPECT_EQ(v.getHex(), "01000000");
    v = uchar_vector();
    v << 1000ull;
    EXPECT_EQ(v.getHex(), "e803000000000000");
    v = uchar_vector();
    v << static_cast<unsigned short>(0x1234);
    EXPECT_EQ(v.getHex(), "3412");
    v = uchar_vector();
    // An unsigned char and an opcode each add one byte (OP_CHECKSIG is ac). Strings and byte
    // vectors are appended raw with no length, giving 7f ac 6d2f3434 0102.
    v << static_cast<unsigned char>(0x7f) << bitcoin::script::OP_CHECKSIG << std::string("m/44")
      << Bytes{0x01, 0x02};
    EXPECT_EQ(v.getHex(), "7fac6d2f34340102");
}

TEST(UcharVectorWriters, ScriptPushes) {
    struct Case {
        size_t size;
        const char* prefix;
    };
    // Up to 75 bytes the prefix is the length itself. 76 to 255 use 4c plus one byte, up to 65535
    // use 4d plus two little-endian bytes, and larger sizes use 4e plus four.
    const Case cases[] = {{0, "00"},     {20, "14"},      {75, "4b"},        {76, "4c4c"},
                          {255, "4cff"}, {256, "4d0001"}, {65535, "4dffff"}, {65536, "4e00000100"}};
    for (const Case& c : cases) {
        const Bytes data(c.size, 0x5a);
        uchar_vector v;
        v& data;
        const std::string prefix = c.prefix;
        // The total must be the prefix bytes plus the data, so nothing else is written.
        ASSERT_EQ(v.size(), prefix.size() / 2 + c.size) << c.size;
        EXPECT_EQ(uchar_vector(Bytes(v.begin(), v.begin() + prefix.size() / 2)).getHex(), prefix);
        EXPECT_EQ(Bytes(v.begin() + prefix.size() / 2, v.end()), data);
    }
}

TEST(UcharVectorWriters, CompactSizes) {
    struct Case {
        unsigned long long n;
        const char* hex;
    };
    // Below 253 the size is one byte. Up to 0xffff it is fd plus two bytes, up to 0xffffffff it is
    // fe plus four, and beyond that it is ff plus eight, all little-endian.
    const Case cases[] = {{0, "00"},
                          {252, "fc"},
                          {253, "fdfd00"},
                          {65535, "fdffff"},
                          {65536, "fe00000100"},
                          {4294967295ull, "feffffffff"},
                          {4294967296ull, "ff0000000001000000"}};
    for (const Case& c : cases) {
        const uchar_vector v(Bytes{0x99});
        EXPECT_EQ(v.build_compact_size(c.n).getHex(), c.hex) << c.n;
        EXPECT_EQ(v, uchar_vector(Bytes{0x99}));
    }
    uchar_vector v;
    // && appends a compact-size length and then the data, so empty data adds just 00.
    v&& Bytes{};
    EXPECT_EQ(v.getHex(), "00");
    // The 253 bytes land after the earlier 00 with the prefix fdfd00, for 1 + 3 + 253 bytes in
    // all.
    v&& Bytes(253, 0x01);
    EXPECT_EQ(v.size(), 1u + 3u + 253u);
    EXPECT_EQ(uchar_vector(Bytes(v.begin(), v.begin() + 4)).getHex(), "00fdfd00");
}

TEST(UcharVectorWriters, ReverseAndAssignment) {
    uchar_vector v;
    // Reversing an empty or one-byte vector leaves it as it is.
    v.reverse();
    EXPECT_TRUE(v.empty());
    v = uchar_vector(Bytes{7});
    v.reverse();
    EXPECT_EQ(v.getHex(), "07");
    v = uchar_vector(Bytes{1, 2, 3});
    v.reverse();
    EXPECT_EQ(v.getHex(), "030201");
    // Self-assignment through a reference must keep the bytes. The move then replaces them with
    // the moved vector's contents.
    uchar_vector& self = v;
    v = self;
    EXPECT_EQ(v.getHex(), "030201");
    uchar_vector moved(Bytes{9, 8});
    v = std::move(moved);
    EXPECT_EQ(v.getHex(), "0908");
}

TEST(ByteOrder, HelpersGiveTheNamedByteOrderInMemory) {
    // Copies the value's memory as it lies, so the hex shows the byte order the helper produced
    // regardless of the host's order.
    auto bytesOf = [](auto value) {
        Bytes bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return uchar_vector(bytes).getHex();
    };
    EXPECT_EQ(bytesOf(htole16(static_cast<unsigned short>(0x0102))), "0201");
    EXPECT_EQ(bytesOf(htole32(0x01020304u)), "04030201");
    EXPECT_EQ(bytesOf(htole64(0x0102030405060708ull)), "0807060504030201");
    EXPECT_EQ(bytesOf(htobe64(0x0102030405060708ull)), "0102030405060708");
}
