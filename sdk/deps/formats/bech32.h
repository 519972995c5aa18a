#ifndef VOR_FORMATS_BECH32_H
#define VOR_FORMATS_BECH32_H

#include <string>
#include <utility>
#include <vector>

// bech32 as BIP-173 defines it (checksum constant 1; bech32m texts are refused).
namespace bech32 {

// hrp, "1", the characters of the 5-bit values and the six checksum characters.
std::string encode(const std::string& hrp, const std::vector<unsigned char>& values);
// The lower-cased human-readable part and the 5-bit values without the checksum; an empty
// part and no values when the text is not valid bech32.
std::pair<std::string, std::vector<unsigned char>> decode(const std::string& text);

}  // namespace bech32

#endif
