// Script files: one hex APDU per line, read line by line into a list.

#include <QDebug>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "cvorkey.h"
#include "scriptline.h"

// Each line that readScriptLine yields is kept as it comes, in file order. A failure to open or
// read clears the whole list, so the caller gets either every line or nothing. An empty result
// therefore does not tell a failure apart from an empty script.
std::vector<std::string> CVorKey::GetScriptFromFile(std::string fileName) {
    qDebug() << "GetScriptFromFile"
             << "Begin" << fileName.c_str();
    std::vector<std::string> lines;
    bool readError = false;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        error_exit("File open failed.");
        LogToText(m_errorTexts.value("Error8"));
        readError = true;
    } else {
        try {
            std::string line;
            bool atEnd = false;
            while (!atEnd) {
                if (!readScriptLine(file, line, atEnd)) {
                    readError = true;
                    break;
                }
                lines.push_back(std::move(line));
            }
        } catch (...) {
            // Exceptions are caught inside the else branch, so the file is still closed on that
            // path.
            readError = true;
        }
        std::fclose(file);
    }
    if (readError) {
        error_exit("Read File Error.");
        lines.clear();
    }
    qDebug() << "Script size:" << lines.size();
    qDebug() << "GetScriptFromFile"
             << "End" << fileName.c_str();
    return lines;
}
