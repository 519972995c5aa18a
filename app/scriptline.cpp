#include "scriptline.h"

#include <algorithm>
#include <cctype>

namespace {

bool isLineEndFiller(char c) { return c == '\r' || c == ' ' || c == '\t'; }

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool readScriptLine(std::FILE* file, std::string& line, bool& atEnd) {
    line.clear();
    atEnd = false;
    // The line and one character more, for a carriage return or blank that may end it.
    char buffer[kMaxScriptLine + 1];
    size_t size = 0;
    bool fits = true;
    bool endOfFile = false;
    // Held for the whole line, so each character is taken from the stream's buffer without a
    // lock of its own.
    flockfile(file);
    for (;;) {
        const int c = getc_unlocked(file);
        if (c == EOF) {
            endOfFile = true;
            break;
        }
        if (c == '\n') break;
        // One character beyond that is already too long; reading stops there so a file without
        // line feeds cannot grow the line without bound.
        if (size > kMaxScriptLine) {
            fits = false;
            break;
        }
        buffer[size++] = static_cast<char>(c);
    }
    const bool readFailed = endOfFile && ferror_unlocked(file);
    funlockfile(file);
    if (readFailed || !fits) return false;
    atEnd = endOfFile;
    while (size > 0 && isLineEndFiller(buffer[size - 1])) --size;
    // The line is handed on as a C text: a NUL or any other stray byte would send a shorter or
    // different command than the server wrote.
    if (size > kMaxScriptLine ||
        !std::all_of(buffer, buffer + size, [](char c) { return isHexDigit(c); }))
        return false;
    line.assign(buffer, size);
    return true;
}

bool hasScriptLine(const std::string& script) {
    // Line feeds are blanks too, so any other character lies on a line that counts.
    return std::any_of(script.begin(), script.end(),
                       [](unsigned char c) { return !std::isspace(c); });
}
