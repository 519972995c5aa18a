#ifndef VOR_FORMATS_CASHADDR_H
#define VOR_FORMATS_CASHADDR_H

#include <string>
#include <utility>
#include <vector>

// The Bitcoin Cash address format: prefix, ":", 5-bit values and an eight-value checksum.
namespace cashaddr {

std::string Encode(const std::string& prefix, const std::vector<unsigned char>& values);
// The lower-cased prefix and the 5-bit values without the checksum; an empty prefix and no
// values when the text is not valid cashaddr. The prefix is required.
std::pair<std::string, std::vector<unsigned char>> Decode(const std::string& text);
std::vector<unsigned char> EncodingCharset();

}  // namespace cashaddr

#endif
