#pragma once
// The properties bech32 and cashaddr share: a text that decodes is the lower-case encoding of
// what it decoded to; an encoding decodes back to its prefix and values, in either case; and a
// single character changed after the separator is always caught by the checksum.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/charset.h"
#include "fuzzcheck.h"

// Longest text either format is asked to carry; the checksum's guarantees are made for it.
constexpr size_t kMaxChecksummedText = 90;

template <typename Encode, typename Decode>
void checkChecksummedText(const uint8_t* data, size_t size, char separator, Encode encode,
                          Decode decode) {
    if (size > 2 * kMaxChecksummedText) return;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto decoded = decode(text);
    if (!decoded.first.empty()) {
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        FUZZ_CHECK(encode(decoded.first, decoded.second) == lower);
        for (unsigned char v : decoded.second) FUZZ_CHECK(v < 32);
    } else {
        FUZZ_CHECK(decoded.second.empty());
    }

    if (size < 2) return;
    // A prefix of letters and values taken from the input, within the longest text.
    const size_t prefixLength = 1 + data[0] % 8;
    std::string prefix;
    for (size_t i = 0; i < prefixLength; ++i)
        prefix.push_back(static_cast<char>('a' + data[(1 + i) % size] % 26));
    const std::string probe = encode(prefix, {});
    const size_t room = kMaxChecksummedText - probe.size();
    std::vector<unsigned char> values;
    for (size_t i = 2; i < size && values.size() < room; ++i) values.push_back(data[i] & 31);
    const std::string encoded = encode(prefix, values);
    FUZZ_CHECK(encoded.size() <= kMaxChecksummedText);
    FUZZ_CHECK(decode(encoded) == std::make_pair(prefix, values));
    std::string upper = encoded;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FUZZ_CHECK(decode(upper) == std::make_pair(prefix, values));

    const size_t body = encoded.rfind(separator) + 1;
    const size_t at = body + data[1] % (encoded.size() - body);
    const int old = formats::charsetValue(static_cast<unsigned char>(encoded[at]));
    std::string damaged = encoded;
    damaged[at] = formats::kCharset[(old + 1 + data[size - 1] % 31) % 32];
    FUZZ_CHECK(decode(damaged).first.empty());
}
