#pragma once

#include <array>
#include <string>
#include <vector>

#include "token/dataslice.h"

namespace vor {

// The pieces between delimiters, empty ones included; a text ending in the delimiter yields a
// final empty piece. An empty delimiter yields the text as its only piece.
std::vector<std::string> split(std::string text, std::string delimiter);
std::string join(const std::vector<std::string>& texts, const std::string& delimiter);

// Lower-case hex, two digits per byte, no separators.
std::string CharArray2HexStr(std::array<unsigned char, 32> bytes);
std::string CharPtr2HexStr(std::vector<unsigned char> bytes);
std::string ETHCharPtr2HexStr(std::vector<unsigned char> bytes);

// Ascending by byte-wise comparison of the zero-terminated texts; not stable.
std::vector<const char*> sortLexicographically(std::vector<const char*> texts);
std::vector<std::string> sortLexicographically(std::vector<std::string> texts);

// One text per entry of a null-terminated array; a null array gives an empty list.
std::vector<std::string> CharPtrArr2StrVector(const char* const* array);

// The bytes as text, without one final zero byte.
std::string dataToString(const DataSlice& bytes);
// The text's characters as bytes, nothing added.
std::vector<unsigned char> charactersOf(const std::string& text);
// The bytes up to the first zero byte, or all of them.
std::string textUpToZero(const std::vector<unsigned char>& bytes);

}  // namespace vor
