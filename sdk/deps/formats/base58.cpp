/*
 * Converts between bytes and Base58 text by base conversion on a big-endian digit buffer. The
 * Check variants add or verify a checksum made of the first four bytes of the double SHA-256 from
 * hash.h. The public decoders pass a character range to decode. Leading zero bytes and leading '1'
 * characters map one to one in both directions.
 */
#include "base58.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "hash.h"

namespace base58 {

namespace {

const char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

int digitValue(char c) {
    // strchr also matches the terminator of kAlphabet, so without this test a zero character would
    // read as digit 58.
    if (c == '\0') return -1;
    const char* found = std::strchr(kAlphabet, c);
    return found ? static_cast<int>(found - kAlphabet) : -1;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decodes the characters in [p, end); a zero character is outside the alphabet.
bool decode(const char* p, const char* end, std::vector<unsigned char>& out) {
    while (p != end && isSpace(*p)) ++p;
    size_t zeroes = 0;
    while (p != end && *p == '1') {
        ++zeroes;
        ++p;
    }
    // log(58) / log(256), rounded up.
    const size_t size = static_cast<size_t>(end - p) * 733 / 1000 + 1;
    std::vector<unsigned char> b256(size);
    size_t length = 0;
    // Each character multiplies the value held at the end of b256 by 58 and adds its own value.
    // length counts the low-order bytes used so far, so the inner loop stops once the carry is
    // spent past them.
    for (; p != end && !isSpace(*p); ++p) {
        int carry = digitValue(*p);
        if (carry < 0) return false;
        size_t i = 0;
        for (auto it = b256.rbegin(); (carry != 0 || i < length) && it != b256.rend(); ++it, ++i) {
            carry += 58 * (*it);
            *it = static_cast<unsigned char>(carry % 256);
            carry /= 256;
        }
        assert(carry == 0);
        length = i;
    }
    while (p != end && isSpace(*p)) ++p;
    // Only white space may follow the digits; anything else fails here with out untouched.
    if (p != end) return false;
    // The value sits in the last length bytes. Zero bytes there are skipped because leading zeros
    // come only from the '1' count. For example, "12" gives one zero and then digit 1, so out is
    // {0x00, 0x01}.
    auto it = b256.begin() + static_cast<std::ptrdiff_t>(size - length);
    while (it != b256.end() && *it == 0) ++it;
    out.assign(zeroes, 0x00);
    out.insert(out.end(), it, b256.end());
    return true;
}

bool decodeCheck(const char* p, const char* end, std::vector<unsigned char>& out) {
    if (!decode(p, end, out) || out.size() < 4) {
        out.clear();
        return false;
    }
    // The hash covers everything before the last four bytes. It comes back as a new[] array, hence
    // the delete[] below.
    const unsigned char* hash = Hash(out.begin(), out.end() - 4);
    const bool match = std::memcmp(hash, out.data() + out.size() - 4, 4) == 0;
    delete[] hash;
    if (!match) {
        out.clear();
        return false;
    }
    out.resize(out.size() - 4);
    return true;
}

}  // namespace

std::string EncodeBase58(const unsigned char* first, const unsigned char* last) {
    size_t zeroes = 0;
    while (first != last && *first == 0) {
        ++first;
        ++zeroes;
    }
    // log(256) / log(58), rounded up.
    const size_t size = static_cast<size_t>(last - first) * 138 / 100 + 1;
    std::vector<unsigned char> b58(size);
    size_t length = 0;
    for (; first != last; ++first) {
        int carry = *first;
        size_t i = 0;
        for (auto it = b58.rbegin(); (carry != 0 || i < length) && it != b58.rend(); ++it, ++i) {
            carry += 256 * (*it);
            *it = static_cast<unsigned char>(carry % 58);
            carry /= 58;
        }
        assert(carry == 0);
        length = i;
    }
    auto it = b58.begin() + static_cast<std::ptrdiff_t>(size - length);
    while (it != b58.end() && *it == 0) ++it;
    std::string text;
    text.reserve(zeroes + static_cast<size_t>(b58.end() - it));
    // Each skipped zero byte becomes '1', the alphabet's digit 0.
    text.assign(zeroes, '1');
    for (; it != b58.end(); ++it) text += kAlphabet[*it];
    return text;
}

std::string EncodeBase58(const std::vector<unsigned char>& bytes) {
    return EncodeBase58(bytes.data(), bytes.data() + bytes.size());
}

bool DecodeBase58(const char* text, std::vector<unsigned char>& out) {
    return decode(text, text + std::strlen(text), out);
}

bool DecodeBase58(const std::string& text, std::vector<unsigned char>& out) {
    return decode(text.data(), text.data() + text.size(), out);
}

std::string EncodeBase58Check(const unsigned char* first, const unsigned char* last) {
    std::vector<unsigned char> bytes(first, last);
    const unsigned char* hash = Hash(first, last);
    bytes.insert(bytes.end(), hash, hash + 4);
    delete[] hash;
    return EncodeBase58(bytes);
}

std::string EncodeBase58Check(const std::vector<unsigned char>& bytes) {
    return EncodeBase58Check(bytes.data(), bytes.data() + bytes.size());
}

bool DecodeBase58Check(const char* text, std::vector<unsigned char>& out) {
    return decodeCheck(text, text + std::strlen(text), out);
}

bool DecodeBase58Check(const std::string& text, std::vector<unsigned char>& out) {
    return decodeCheck(text.data(), text.data() + text.size(), out);
}

}  // namespace base58
