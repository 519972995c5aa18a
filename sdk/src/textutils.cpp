/*
 * Converts between the library's texts and bytes: splitting and joining on a delimiter, lower-case
 * hex of bytes, byte-wise sorting, null-terminated arrays into lists, and bytes into text with or
 * without zero bytes.
 */
#include "textutils.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vor {

std::vector<std::string> split(std::string text, std::string delimiter) {
    if (delimiter.empty()) {
        return {text};
    }
    // Ending the text with the delimiter lets every find succeed, so next is never npos. For "a,b"
    // and ",", the working text is "a,b," and the pieces are "a" and "b". An empty text gives one
    // empty piece.
    text += delimiter;
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = text.find(delimiter, pos);
        pieces.push_back(text.substr(pos, next - pos));
        pos = next + delimiter.size();
    }
    return pieces;
}

std::string join(const std::vector<std::string>& texts, const std::string& delimiter) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) {
            joined += delimiter;
        }
        joined += texts[i];
    }
    return joined;
}

std::string CharPtr2HexStr(std::vector<unsigned char> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // The high nibble comes first, so byte 0x3A becomes "3a".
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

std::string CharArray2HexStr(std::array<unsigned char, 32> bytes) {
    return CharPtr2HexStr(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::string ETHCharPtr2HexStr(std::vector<unsigned char> bytes) {
    return "0x" + CharPtr2HexStr(std::move(bytes));
}

std::vector<const char*> sortLexicographically(std::vector<const char*> texts) {
    std::sort(texts.begin(), texts.end(),
              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return texts;
}

std::vector<std::string> sortLexicographically(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        // strcmp stops at the first zero byte, so a string that holds one sorts only by the
        // characters before it.
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    return texts;
}

std::vector<std::string> CharPtrArr2StrVector(const char* const* array) {
    std::vector<std::string> texts;
    if (array == nullptr) {
        return texts;
    }
    for (; *array != nullptr; ++array) {
        texts.emplace_back(*array);
    }
    return texts;
}

std::string dataToString(const DataSlice& bytes) {
    const unsigned char* end = bytes.end();
    // Only one zero is dropped: bytes 61 62 00 give "ab", while 61 00 00 keep one zero at the end.
    if (!bytes.empty() && *(end - 1) == 0) {
        --end;
    }
    return std::string(bytes.begin(), end);
}

std::vector<unsigned char> charactersOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string textUpToZero(const std::vector<unsigned char>& bytes) {
    // find returns end when there is no zero, so then every byte becomes text.
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

}  // namespace vor
