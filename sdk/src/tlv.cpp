/*
 * Encodes and decodes tag-length-value elements with one tag byte and a short or 81/82-prefixed
 * length. parseTlv returns only the values, dropping the tags, and stops at the first element that
 * does not fit the input.
 */
#include "tlv.h"

#include <stdexcept>

namespace vor {

std::vector<std::vector<unsigned char>> parseTlv(const DataSlice& input) {
    std::vector<std::vector<unsigned char>> values;
    const unsigned char* pos = input.begin();
    const unsigned char* const end = input.end();
    while (pos < end) {
        ++pos;  // tag
        if (pos == end) {
            break;
        }
        // Any byte other than 81 or 82 is the length itself, so single-byte lengths above 128,
        // which toTlv never writes, are still accepted.
        size_t len = *pos++;
        if (len == 0x82) {
            if (end - pos < 2) {
                break;
            }
            // The two bytes are big-endian: 82 01 2C gives a length of 300.
            len = static_cast<size_t>(pos[0]) << 8 | pos[1];
            pos += 2;
        } else if (len == 0x81) {
            if (pos == end) {
                break;
            }
            len = *pos++;
        }
        if (static_cast<size_t>(end - pos) < len) {
            break;
        }
        values.emplace_back(pos, pos + len);
        pos += len;
    }
    return values;
}

std::vector<unsigned char> toTlv(unsigned char tag, const DataSlice& value) {
    const size_t n = value.size();
    if (n > 0xFFFF) {
        throw std::length_error("TLV value longer than 65535 bytes");
    }
    std::vector<unsigned char> out;
    // Four bytes cover the longest header of tag, 82 and two length bytes; a 300-byte value under
    // tag 08 starts 08 82 01 2C.
    out.reserve(n + 4);
    out.push_back(tag);
    if (n <= 128) {
        out.push_back(static_cast<unsigned char>(n));
    } else if (n <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<unsigned char>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(n & 0xFF));
    }
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

void appendTlv(std::vector<unsigned char>& out, unsigned char tag,
               const std::vector<unsigned char>& value) {
    const std::vector<unsigned char> element = toTlv(tag, DataSlice(value));
    out.insert(out.end(), element.begin(), element.end());
}

std::vector<unsigned char> pathTlv(const std::string& path) {
    return toTlv(0x08, DataSlice(std::vector<unsigned char>(path.begin(), path.end())));
}

}  // namespace vor
