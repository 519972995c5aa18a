/*
 * Converts version texts to and from the packed numbers the device reports. Applet versions go
 * through semanticParts, which accepts exactly three dotted decimal parts of at most 65535 each;
 * they are then packed as major, minor and two patch bytes. System versions read their decimal
 * digits as hex nibbles. The ToText functions turn the packed forms back into dotted text.
 */
#include "versions.h"

#include <cctype>
#include <vector>

namespace vorsim {

namespace {
// Three dot-separated decimal numbers, nothing else.
std::optional<std::vector<uint32_t>> semanticParts(const std::string& text) {
    // Parsing starts with one part at 0 and each dot opens another. digit records whether the
    // current part has a digit yet, so "1..2", ".1" and "1." all fail.
    std::vector<uint32_t> parts(1, 0);
    bool digit = false;
    for (char c : text) {
        if (c == '.') {
            if (!digit) return std::nullopt;
            parts.push_back(0);
            digit = false;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            parts.back() = parts.back() * 10 + static_cast<uint32_t>(c - '0');
            // The value is checked after every digit, so the running value stays far from uint32_t
            // overflow.
            if (parts.back() > 0xFFFF) return std::nullopt;
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit || parts.size() != 3) return std::nullopt;
    return parts;
}
}  // namespace

std::optional<uint32_t> appletVersionFromText(const std::string& semantic) {
    const auto parts = semanticParts(semantic);
    if (!parts) return std::nullopt;
    const uint32_t major = (*parts)[0], minor = (*parts)[1], patch = (*parts)[2];
    if (major > 0xFF || minor > 0xFF) return std::nullopt;
    uint32_t high, low;
    // With major 1, patch 21 gives high 2 and low 1, so 0x01000201. A patch of 2560 would give
    // high 256 and is rejected. Other majors store the patch as two bytes: 2.1.3 becomes
    // 0x02010003.
    if (major == 1) {
        if (patch / 10 > 0xFF) return std::nullopt;
        high = patch / 10;
        low = patch % 10;
    } else {
        high = patch >> 8;
        low = patch & 0xFF;
    }
    return major << 24 | minor << 16 | high << 8 | low;
}

std::string appletVersionToText(uint32_t version) {
    const uint32_t major = version >> 24, minor = version >> 16 & 0xFF;
    const uint32_t high = version >> 8 & 0xFF, low = version & 0xFF;
    std::string text = std::to_string(major) + "." + std::to_string(minor) + ".";
    if (major == 1) {
        const uint32_t patch = high * 10 + low;
        // For major 1 the two bytes are rejoined as decimal digits. 0x01000201 gives patch 21,
        // printed as "2" then "1", so "1.0.21".
        text += std::to_string(patch / 10) + std::to_string(patch % 10);
    } else {
        text += std::to_string(high << 8 | low);
    }
    return text;
}

std::optional<uint16_t> systemVersionFromText(const std::string& dotted) {
    uint32_t value = 0;
    int digits = 0;
    for (char c : dotted) {
        if (c == '.') continue;
        // Decimal digits only, so that the device's four hex digits read back as the same number.
        if (!std::isdigit(static_cast<unsigned char>(c)) || ++digits > 4) return std::nullopt;
        // Each decimal digit fills one nibble: "1.0.22" gives 1, 0, 2, 2, so 0x1022. Dots are
        // skipped wherever they appear.
        value = value << 4 | static_cast<uint32_t>(c - '0');
    }
    if (digits == 0) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::string systemVersionToText(uint16_t version) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (int shift = 12; shift >= 0; shift -= 4) hex.push_back(digits[version >> shift & 0xF]);
    std::string text;
    for (size_t i = 0; i < hex.size(); ++i) {
        // Dots go after the first and the second hex digit: 0x1022 becomes "1022", then "1.0.22".
        // Nibbles above 9 print as a to f.
        if (i == 1 || i == 2) text.push_back('.');
        text.push_back(hex[i]);
    }
    return text;
}

}  // namespace vorsim
