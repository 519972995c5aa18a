#ifndef VOR_UCHAR_VECTOR_H
#define VOR_UCHAR_VECTOR_H

#include <initializer_list>
#include <string>
#include <vector>

#include "opcodetype.h"

namespace bitcoin::util {

// Byte vector with hex text conversion and stream-style writers. Every writer appends at the
// end and returns the vector itself, so calls chain. Integers are written little-endian.
class uchar_vector : public std::vector<unsigned char> {
public:
    uchar_vector() = default;
    uchar_vector(const std::vector<unsigned char>& bytes) : std::vector<unsigned char>(bytes) {}
    // Hex text in either case; an odd-length text is read with a "0" in front.
    uchar_vector(const std::string& hex) { setHex(hex); }
    uchar_vector(const unsigned char* bytes, unsigned int length)
        : std::vector<unsigned char>(bytes, bytes + length) {}
    // Braces list bytes, as for std::vector; without this, {0x00, 0xA4} would pick the
    // pointer-and-length or the iterator constructor.
    uchar_vector(std::initializer_list<unsigned char> bytes) : std::vector<unsigned char>(bytes) {}
    template <typename InputIt>
    uchar_vector(InputIt first, InputIt last) : std::vector<unsigned char>(first, last) {}

    uchar_vector(const uchar_vector&) = default;
    uchar_vector(uchar_vector&&) noexcept = default;
    uchar_vector& operator=(const uchar_vector& other);
    uchar_vector& operator=(uchar_vector&& other) noexcept;

    // Lower-case hex, two digits a byte; `spaced` puts one blank between bytes.
    std::string getHex(bool spaced = false) const;
    // Replaces the bytes by the value of the text. Each pair is read as "%x" reads it, so a
    // pair with no hex digit at all gives 00.
    void setHex(std::string hex);

    uchar_vector& operator<<(bitcoin::script::opcodetype opcode);
    uchar_vector& operator<<(unsigned char byte);
    uchar_vector& operator<<(unsigned short value);
    uchar_vector& operator<<(unsigned int value);
    uchar_vector& operator<<(unsigned long long value);
    uchar_vector& operator<<(const std::vector<unsigned char>& bytes);
    uchar_vector& operator<<(const std::string& text);
    // Script data push: the length prefix chosen by size, then the bytes.
    uchar_vector& operator&(const std::vector<unsigned char>& bytes);
    // CompactSize length, then the bytes.
    uchar_vector& operator&&(const std::vector<unsigned char>& bytes);

    static uchar_vector build_compact_size(unsigned long long n);
    void reverse();
};

}  // namespace bitcoin::util

#endif
