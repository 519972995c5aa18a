#include "token/rawapdutext.h"

namespace vor {

namespace {

// The digits isxdigit accepts in every locale, tested without a call into the C library for each
// character of a command.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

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
