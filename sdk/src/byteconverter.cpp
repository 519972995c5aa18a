/*
 * Converts between hex texts, decimal texts, numbers and big-endian byte vectors. hexToBytes
 * checks every digit before producing any byte, so a bad text yields an empty result rather than
 * part of one; both text entry points feed it. DecStringToHexString bounds the decimal text by
 * 2^256, then divides its digit string by 16 in place repeatedly. It collects hex digits least
 * significant first and reverses them once. report writes the validity flag only when the caller
 * supplied one.
 */
#include "byteconverter.h"

#include <algorithm>
#include <cstring>

namespace {

// 2^256, the first value an Ethereum amount cannot take.
const char kTwoTo256[] =
    "115792089237316195423570985008687907853269984665640564039457584007913129639936";
// 78 digits: sizeof also counts the terminating null, which is subtracted here.
const size_t kMaxDecimalDigits = sizeof kTwoTo256 - 1;

// -1 marks a character that is not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void report(bool* valid, bool value) {
    if (valid) *valid = value;
}

std::vector<unsigned char> hexToBytes(const char* text, size_t length, bool* valid) {
    // Only a lower-case x counts as a prefix, so "0X12" fails at the X.
    if (length >= 2 && text[0] == '0' && text[1] == 'x') {
        text += 2;
        length -= 2;
    }
    for (size_t i = 0; i < length; ++i) {
        if (hexValue(text[i]) < 0) {
            report(valid, false);
            return {};
        }
    }
    std::vector<unsigned char> bytes;
    bytes.reserve((length + 1) / 2);
    size_t i = 0;
    // With an odd count the first digit alone forms the top byte, so "abc" gives 0A BC.
    if (length % 2 != 0) bytes.push_back(static_cast<unsigned char>(hexValue(text[i++])));
    for (; i < length; i += 2) {
        bytes.push_back(
            static_cast<unsigned char>((hexValue(text[i]) << 4) | hexValue(text[i + 1])));
    }
    report(valid, true);
    return bytes;
}

// One long division by 16 of the digits from `first` on: the quotient replaces them in place,
// `first` moves past its leading zeros and the remainder is returned.
int divideBy16(std::string& digits, size_t& first) {
    int remainder = 0;
    for (size_t i = first; i < digits.size(); ++i) {
        // The remainder is at most 15, so value is at most 159 and each quotient digit stays a
        // single decimal digit. For example, "255" becomes "015" with remainder 15, then "000"
        // with 15, giving "FF".
        const int value = remainder * 10 + (digits[i] - '0');
        digits[i] = static_cast<char>('0' + value / 16);
        remainder = value % 16;
    }
    while (first < digits.size() && digits[first] == '0') ++first;
    return remainder;
}

}  // namespace

std::vector<unsigned char> ByteConverter::numberToBytes(unsigned int n) {
    std::vector<unsigned char> bytes;
    // The do-while makes 0 still produce one byte. For example, 0x1234 pushes 34 then 12, and the
    // reversal gives 12 34.
    do {
        bytes.push_back(static_cast<unsigned char>(n & 0xff));
        n >>= 8;
    } while (n != 0);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

std::vector<unsigned char> ByteConverter::charStrToBytes(const unsigned char* text, bool* valid) {
    if (text == nullptr) {
        report(valid, false);
        return {};
    }
    const char* chars = reinterpret_cast<const char*>(text);
    return hexToBytes(chars, std::strlen(chars), valid);
}

std::vector<unsigned char> ByteConverter::stringToBytes(std::string text, bool* valid) {
    return hexToBytes(text.data(), text.size(), valid);
}

std::string ByteConverter::DecStringToHexString(std::string decimal, bool* valid) {
    const bool digitsOnly =
        !decimal.empty() &&
        std::all_of(decimal.begin(), decimal.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly) {
        report(valid, false);
        return {};
    }
    // Leading zeros do not count towards the bound.
    size_t first = std::min(decimal.find_first_not_of('0'), decimal.size());
    const size_t significant = decimal.size() - first;
    // Two digit strings of equal length compare lexically in the same order as the numbers they
    // spell.
    if (significant > kMaxDecimalDigits ||
        (significant == kMaxDecimalDigits &&
         decimal.compare(first, kMaxDecimalDigits, kTwoTo256) >= 0)) {
        report(valid, false);
        return {};
    }
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    digits.reserve(decimal.size() + 2);  // never more hex digits than decimal ones
    // Least significant first; the prefix goes in backwards too and one reversal ends it.
    while (first < decimal.size()) digits.push_back(kDigits[divideBy16(decimal, first)]);
    // Written as "x0" so that the reversal turns it into the leading "0x".
    digits.append("x0");
    std::reverse(digits.begin(), digits.end());
    report(valid, true);
    return digits;
}

std::string ByteConverter::bytesToString(std::vector<unsigned char> bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "0x";
    text.reserve(2 + bytes.size() * 2);
    // High nibble first, so byte 0x0A becomes "0a".
    for (unsigned char b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0f]);
    }
    return text;
}
