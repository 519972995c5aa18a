#ifndef VOR_BYTECONVERTER_H
#define VOR_BYTECONVERTER_H

#include <string>
#include <vector>

// Conversions between numbers, decimal and hex texts and big-endian bytes for the Ethereum
// side. The text conversions set *valid (when given) to whether the input was acceptable; an
// unacceptable input gives an empty result.
class ByteConverter {
public:
    // n big-endian in the fewest bytes; 0 gives the single byte 00.
    static std::vector<unsigned char> numberToBytes(unsigned int n);
    // Hex digits of either case after an optional "0x"; an odd digit count is read with a "0"
    // in front. "0x" alone and the empty text give no bytes. A null text is invalid.
    static std::vector<unsigned char> charStrToBytes(const unsigned char* text,
                                                     bool* valid = nullptr);
    static std::vector<unsigned char> stringToBytes(std::string text, bool* valid = nullptr);
    // "0x" and the upper-case hex digits of a decimal text below 2^256, leading zeros allowed;
    // "0" gives "0x".
    static std::string DecStringToHexString(std::string decimal, bool* valid = nullptr);
    // "0x" and two lower-case hex digits per byte.
    static std::string bytesToString(std::vector<unsigned char> bytes);
};

#endif
