#include "token/rawapdutext.h"

#include <cctype>

namespace vor {

std::optional<std::string> rawApduHex(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ')) {
        --end;
    }
    if (end == 0 || end % 2 != 0) {
        return std::nullopt;
    }
    for (size_t i = 0; i < end; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
    }
    return text.substr(0, end);
}

}  // namespace vor
