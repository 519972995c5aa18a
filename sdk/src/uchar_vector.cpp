/*
 * Implements the hex conversion and byte writers of uchar_vector. getHex renders each byte from a
 * lazily built 256-entry table of digit pairs, while setHex pads odd-length text with a leading
 * '0' and decodes each pair through a compile-time digit table, falling back to sscanf for pairs
 * that are not two hex digits. Integer writers convert to little-endian and append the raw bytes;
 * the length-prefix writers choose the prefix width from the size before appending the data.
 */
#include "uchar_vector.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "byteorder.h"

namespace bitcoin::util {

namespace {

// Each byte's two lower-case hex digits, without a terminator; getHex appends exactly two
// characters from an entry.
struct HexTable {
    char digits[256][2];
    HexTable() {
        static const char kDigits[] = "0123456789abcdef";
        for (int i = 0; i < 256; ++i) {
            digits[i][0] = kDigits[i >> 4];
            digits[i][1] = kDigits[i & 0x0f];
        }
    }
};

const HexTable& hexTable() {
    // Built on the first call; C++ runs this initialization once even when first calls overlap.
    static const HexTable table;
    return table;
}

// Each byte's value as a hex digit, or -1: one look-up a digit of every command sent.
constexpr std::array<signed char, 256> kDigitValues = [] {
    std::array<signed char, 256> values{};
    for (signed char& v : values) v = -1;
    for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        values['a' + i] = static_cast<signed char>(10 + i);
        values['A' + i] = static_cast<signed char>(10 + i);
    }
    return values;
}();

// The cast keeps bytes above 0x7F from indexing with a negative value.
int hexDigitValue(char c) { return kDigitValues[static_cast<unsigned char>(c)]; }

unsigned char pairValue(char high, char low) {
    const int h = hexDigitValue(high);
    const int l = hexDigitValue(low);
    if (h >= 0 && l >= 0) return static_cast<unsigned char>((h << 4) | l);
    // Anything but two digits is read as "%x" reads it: blanks skipped, a sign accepted,
    // stopping at the first non-digit; no number at all leaves 0.
    const char pair[3] = {high, low, '\0'};
    unsigned int value = 0;
    // Examples: " f" gives 0x0F and "1z" gives 0x01.
    std::sscanf(pair, "%x", &value);
    return static_cast<unsigned char>(value & 0xff);
}

template <typename T>
void appendRaw(std::vector<unsigned char>& out, T littleEndian) {
    unsigned char buffer[sizeof(T)] = {};
    // The value was already converted to little-endian, so copying its memory bytes writes the low
    // byte first on any host.
    std::memcpy(buffer, &littleEndian, sizeof(T));
    out.insert(out.end(), buffer, buffer + sizeof(T));
}

}  // namespace

uchar_vector& uchar_vector::operator=(const uchar_vector& other) {
    if (this != &other) std::vector<unsigned char>::operator=(other);
    return *this;
}

uchar_vector& uchar_vector::operator=(uchar_vector&& other) noexcept {
    std::vector<unsigned char>::operator=(std::move(other));
    return *this;
}

std::string uchar_vector::getHex(bool spaced) const {
    std::string hex;
    hex.reserve(size() * 2);
    const HexTable& table = hexTable();
    for (size_t i = 0; i < size(); ++i) {
        if (spaced && i > 0) hex.push_back(' ');
        hex.append(table.digits[(*this)[i]], 2);
    }
    return hex;
}

void uchar_vector::setHex(std::string hex) {
    clear();
    // hex is a copy, so padding leaves the caller's text alone: "abc" becomes "0abc" and decodes
    // to 0A BC.
    if (hex.size() % 2 != 0) hex.insert(hex.begin(), '0');
    resize(hex.size() / 2);
    unsigned char* out = data();
    for (size_t i = 0; i < hex.size(); i += 2) *out++ = pairValue(hex[i], hex[i + 1]);
}

uchar_vector& uchar_vector::operator<<(bitcoin::script::opcodetype opcode) {
    push_back(static_cast<unsigned char>(opcode));
    return *this;
}

uchar_vector& uchar_vector::operator<<(unsigned char byte) {
    push_back(byte);
    return *this;
}

uchar_vector& uchar_vector::operator<<(unsigned short value) {
    appendRaw<unsigned short>(*this, htole16(value));
    return *this;
}

uchar_vector& uchar_vector::operator<<(unsigned int value) {
    appendRaw<unsigned int>(*this, htole32(value));
    return *this;
}

uchar_vector& uchar_vector::operator<<(unsigned long long value) {
    appendRaw<unsigned long long>(*this, htole64(value));
    return *this;
}

uchar_vector& uchar_vector::operator<<(const std::vector<unsigned char>& bytes) {
    insert(end(), bytes.begin(), bytes.end());
    return *this;
}

uchar_vector& uchar_vector::operator<<(const std::string& text) {
    insert(end(), text.begin(), text.end());
    return *this;
}

uchar_vector& uchar_vector::operator&(const std::vector<unsigned char>& bytes) {
    using namespace bitcoin::script;
    const size_t n = bytes.size();
    // A length below OP_PUSHDATA1 is its own prefix byte; longer data get the opcode followed by
    // the length in 1, 2 or 4 little-endian bytes: 300 gives OP_PUSHDATA2, 2C 01.
    if (n < OP_PUSHDATA1) {
        *this << static_cast<unsigned char>(n);
    } else if (n <= 0xff) {
        *this << OP_PUSHDATA1 << static_cast<unsigned char>(n);
    } else if (n <= 0xffff) {
        *this << OP_PUSHDATA2 << static_cast<unsigned short>(n);
    } else {
        *this << OP_PUSHDATA4 << static_cast<unsigned int>(n);
    }
    return *this << bytes;
}

uchar_vector& uchar_vector::operator&&(const std::vector<unsigned char>& bytes) {
    return *this << build_compact_size(bytes.size()) << bytes;
}

uchar_vector uchar_vector::build_compact_size(unsigned long long n) {
    uchar_vector out;
    // 300 gives FD 2C 01, 70,000 gives FE 70 11 01 00, and anything past 32 bits gives FF and
    // eight bytes.
    if (n < 0xfd) {
        out << static_cast<unsigned char>(n);
    } else if (n <= 0xffff) {
        out << static_cast<unsigned char>(0xfd) << static_cast<unsigned short>(n);
    } else if (n <= 0xffffffffULL) {
        out << static_cast<unsigned char>(0xfe) << static_cast<unsigned int>(n);
    } else {
        out << static_cast<unsigned char>(0xff) << n;
    }
    return out;
}

void uchar_vector::reverse() { std::reverse(begin(), end()); }

}  // namespace bitcoin::util
