#ifndef VOR_TESTS_VECTORFILE_H
#define VOR_TESTS_VECTORFILE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Reads a vector file of tests/data: one case a line, fields separated by blanks, lines starting
// with "#" ignored, "\xNN" in a field standing for the byte NN. A missing or empty file fails.
inline std::vector<std::vector<std::string>> readVectors(const std::string& name) {
    std::ifstream in(std::string(VOR_TEST_DATA_DIR) + "/" + name);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<std::string> row;
        std::string field;
        while (fields >> field) {
            std::string text;
            for (size_t i = 0; i < field.size(); ++i) {
                if (field.compare(i, 2, "\\x") == 0 && i + 3 < field.size()) {
                    text +=
                        static_cast<char>(std::strtol(field.substr(i + 2, 2).c_str(), nullptr, 16));
                    i += 3;
                } else {
                    text += field[i];
                }
            }
            row.push_back(text);
        }
        rows.push_back(row);
    }
    if (rows.empty()) ADD_FAILURE() << "no vectors in " << name;
    return rows;
}

// "-" stands for an empty field.
inline std::string fieldText(const std::string& field) { return field == "-" ? "" : field; }

inline std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

#endif
