/*
 * Encodes and decodes cashaddr text: a prefix, ':', the 5-bit values and eight checksum values.
 * The checksum is a 40-bit polymod over the low five bits of each prefix character, a zero, the
 * values and the checksum. polymod already XORs in 1, so encoding writes the result of a run with
 * eight zero values, and decoding requires 0 over the full text.
 */
#include "cashaddr.h"

#include <cstdint>

#include "charset.h"

namespace cashaddr {

namespace {

uint64_t polymod(const std::vector<unsigned char>& values) {
    static const uint64_t kGenerator[5] = {0x98f2bc8e61, 0x79b76d99e2, 0xf33e5fb3c4, 0xae2eabe2a8,
                                           0x1e4f43e470};
    uint64_t c = 1;
    for (unsigned char v : values) {
        // The remainder keeps 40 bits, and the five bits shifted out select the generator
        // constants.
        const uint64_t top = c >> 35;
        c = ((c & 0x07ffffffffULL) << 5) ^ v;
        for (int i = 0; i < 5; ++i) {
            if ((top >> i) & 1) c ^= kGenerator[i];
        }
    }
    return c ^ 1;
}

std::vector<unsigned char> expandPrefix(const std::string& prefix) {
    std::vector<unsigned char> out;
    out.reserve(prefix.size() + 1);
    // Only the low five bits enter the checksum, so 'A' and 'a' give the same value.
    for (char c : prefix) out.push_back(static_cast<unsigned char>(c) & 0x1f);
    out.push_back(0);
    return out;
}

}  // namespace

std::string Encode(const std::string& prefix, const std::vector<unsigned char>& values) {
    std::vector<unsigned char> enc = expandPrefix(prefix);
    enc.insert(enc.end(), values.begin(), values.end());
    enc.resize(enc.size() + 8);
    const uint64_t mod = polymod(enc);
    std::string text = prefix + ':';
    text.reserve(text.size() + values.size() + 8);
    for (unsigned char v : values) text += formats::kCharset[v & 31];
    // Eight 5-bit groups, most significant first, cover the 40-bit remainder.
    for (int i = 0; i < 8; ++i) text += formats::kCharset[(mod >> (5 * (7 - i))) & 31];
    return text;
}

std::pair<std::string, std::vector<unsigned char>> Decode(const std::string& text) {
    bool lower = false;
    bool upper = false;
    size_t separator = 0;
    bool haveSeparator = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'z') {
            lower = true;
        } else if (c >= 'A' && c <= 'Z') {
            upper = true;
        } else if (c >= '0' && c <= '9') {
            // A digit before the separator fails. The prefix therefore holds only letters, and OR
            // 0x20 below lower-cases it exactly.
            if (!haveSeparator) return {};
        } else if (c == ':') {
            // The separator may not open the text or appear a second time.
            if (i == 0 || haveSeparator) return {};
            haveSeparator = true;
            separator = i;
        } else {
            return {};
        }
    }
    if (!haveSeparator || (lower && upper)) return {};
    std::string prefix;
    prefix.reserve(separator);
    for (size_t i = 0; i < separator; ++i) prefix += static_cast<char>(text[i] | 0x20);
    std::vector<unsigned char> values;
    values.reserve(text.size() - separator - 1);
    for (size_t i = separator + 1; i < text.size(); ++i) {
        const int v = formats::charsetValue(static_cast<unsigned char>(text[i]));
        if (v < 0) return {};
        values.push_back(static_cast<unsigned char>(v));
    }
    // Eight values hold the checksum alone; fewer cannot carry it.
    if (values.size() < 8) return {};
    std::vector<unsigned char> enc = expandPrefix(prefix);
    enc.insert(enc.end(), values.begin(), values.end());
    if (polymod(enc) != 0) return {};
    values.resize(values.size() - 8);
    return {prefix, values};
}

std::vector<unsigned char> EncodingCharset() {
    return std::vector<unsigned char>(formats::kCharset, formats::kCharset + 32);
}

}  // namespace cashaddr
