#include "token/rawapdutext.h"

#include <array>
#include <string_view>

namespace vor {

namespace {

// The digits isxdigit accepts in every locale, one look-up a character of a command instead of a
// call into the C library.
constexpr std::array<bool, 256> kHexDigits = [] {
    std::array<bool, 256> digits{};
    for (char c : std::string_view("0123456789abcdefABCDEF"))
        digits[static_cast<unsigned char>(c)] = true;
    return digits;
}();

bool isHexDigit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

}  // namespace

std::optional<std::string> rawApduHex(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ')) {
        --end;
    }
    if (end == 0 || end % 2 != 0) {
        return std::nullopt;
    }
    for (size_t i = 0; i < end; ++i) {
        if (!isHexDigit(text[i])) {
            return std::nullopt;
        }
    }
    return text.substr(0, end);
}

}  // namespace vor
