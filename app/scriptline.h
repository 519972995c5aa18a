#pragma once
// Reading one line of a script file, shared by the script reader and the mode switch.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Capacity of the reader's line buffer, line feed not counted.
constexpr size_t kMaxScriptLine = 1023;

// Reads up to the next line feed (consumed, not kept) and drops the carriage returns and blanks
// that end the line. atEnd tells that the end of the file was met. False for a read error, a
// line longer than kMaxScriptLine or a line holding anything but hex digits; the line is then
// not usable.
bool readScriptLine(std::FILE* file, std::string& line, bool& atEnd);

// True when at least one line carries an APDU.
inline bool hasScriptLine(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (!line.empty()) return true;
    return false;
}

// The same for a whole script text: a line of blanks alone carries nothing.
bool hasScriptLine(const std::string& script);
