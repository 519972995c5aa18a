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
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF) {
            if (std::ferror(file)) return false;
            atEnd = true;
            break;
        }
        if (c == '\n') break;
        // One character beyond the line and a possible carriage return is already too long;
        // reading stops there so a file without line feeds cannot grow the line without bound.
        if (line.size() > kMaxScriptLine) return false;
        line.push_back(static_cast<char>(c));
    }
    while (!line.empty() && isLineEndFiller(line.back())) line.pop_back();
    // The line is handed on as a C text: a NUL or any other stray byte would send a shorter or
    // different command than the server wrote.
    return line.size() <= kMaxScriptLine && std::all_of(line.begin(), line.end(), isHexDigit);
}

bool hasScriptLine(const std::string& script) {
    // Line feeds are blanks too, so any other character lies on a line that counts.
    return std::any_of(script.begin(), script.end(),
                       [](unsigned char c) { return !std::isspace(c); });
}
