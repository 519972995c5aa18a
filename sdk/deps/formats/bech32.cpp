/*
 * Encodes and decodes bech32 text. The human-readable part is expanded into high bits, a zero and
 * low bits, followed by the 5-bit values, and polymod folds that sequence into a 30-bit remainder.
 * Encoding runs polymod with six zero values in place of the checksum and writes the result XORed
 * with 1. Decoding accepts a text only when polymod over the expanded part, the values and the
 * checksum gives 1.
 */
#include "bech32.h"

#include <cstdint>

#include "charset.h"

namespace bech32 {

namespace {

// Each value shifts the 30-bit remainder left by five bits. The five bits shifted out select which
// generator constants are XORed in.
uint32_t polymod(const std::vector<unsigned char>& values) {
    static const uint32_t kGenerator[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                           0x2a1462b3};
    uint32_t c = 1;
    for (unsigned char v : values) {
        const uint32_t top = c >> 25;
        c = ((c & 0x1ffffff) << 5) ^ v;
        for (int i = 0; i < 5; ++i) {
            if ((top >> i) & 1) c ^= kGenerator[i];
        }
    }
    return c;
}

std::vector<unsigned char> expandHrp(const std::string& hrp) {
    std::vector<unsigned char> out;
    out.reserve(hrp.size() * 2 + 1);
    // The high three bits of every character come first, then 0, then the low five bits, so the
    // whole character enters the checksum.
    for (char c : hrp) out.push_back(static_cast<unsigned char>(c) >> 5);
    out.push_back(0);
    for (char c : hrp) out.push_back(static_cast<unsigned char>(c) & 31);
    return out;
}

}  // namespace

std::string encode(const std::string& hrp, const std::vector<unsigned char>& values) {
    std::vector<unsigned char> enc = expandHrp(hrp);
    enc.insert(enc.end(), values.begin(), values.end());
    enc.resize(enc.size() + 6);
    const uint32_t mod = polymod(enc) ^ 1;
    std::string text = hrp + '1';
    text.reserve(text.size() + values.size() + 6);
    for (unsigned char v : values) text += formats::kCharset[v & 31];
    // Six 5-bit groups, most significant first, cover the 30-bit remainder.
    for (int i = 0; i < 6; ++i) text += formats::kCharset[(mod >> (5 * (5 - i))) & 31];
    return text;
}

std::pair<std::string, std::vector<unsigned char>> decode(const std::string& text) {
    bool lower = false;
    bool upper = false;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 33 || c > 126) return {};
        if (c >= 'a' && c <= 'z') lower = true;
        if (c >= 'A' && c <= 'Z') upper = true;
    }
    if (lower && upper) return {};
    const size_t pos = text.rfind('1');
    // rfind lets the human-readable part itself contain '1'. pos + 7 > size requires at least six
    // characters after the separator, which is the checksum alone.
    if (text.size() > 90 || pos == std::string::npos || pos == 0 || pos + 7 > text.size()) {
        return {};
    }
    std::vector<unsigned char> values;
    values.reserve(text.size() - pos - 1);
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const int v = formats::charsetValue(static_cast<unsigned char>(text[i]));
        if (v < 0) return {};
        values.push_back(static_cast<unsigned char>(v));
    }
    std::string hrp;
    hrp.reserve(pos);
    for (size_t i = 0; i < pos; ++i) {
        const char c = text[i];
        // The part is lower-cased to match the encoder. The data characters need no change because
        // charsetValue reads both cases.
        hrp += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::vector<unsigned char> enc = expandHrp(hrp);
    enc.insert(enc.end(), values.begin(), values.end());
    if (polymod(enc) != 1) return {};
    values.resize(values.size() - 6);
    return {hrp, values};
}

}  // namespace bech32
