#include "scriptline.h"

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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.size() <= kMaxScriptLine;
}
