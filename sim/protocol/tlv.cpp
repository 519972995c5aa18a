/*
 * Encodes and decodes tag-length-value elements. append writes one element onto a buffer and
 * encode wraps it in a fresh buffer. parseAll walks a buffer one element at a time and gives up on
 * any truncation or any length form it does not handle.
 */
#include "tlv.h"

namespace vorsim::tlv {

void append(Bytes& out, uint16_t tag, const Bytes& value) {
    // A tag above 0xFF is written high byte first. parseAll reads two tag bytes back only when the
    // first byte has its low five bits all set.
    if (tag > 0xFF) out.push_back(static_cast<uint8_t>(tag >> 8));
    out.push_back(static_cast<uint8_t>(tag));
    const size_t n = value.size();
    // Lengths by form: 0x7F takes one byte, 200 becomes 81 C8, and 300 becomes 82 01 2C.
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    }
    out.insert(out.end(), value.begin(), value.end());
}

Bytes encode(uint16_t tag, const Bytes& value) {
    Bytes out;
    append(out, tag, value);
    return out;
}

std::optional<std::vector<Element>> parseAll(const Bytes& bytes) {
    std::vector<Element> elements;
    size_t pos = 0;
    while (pos < bytes.size()) {
        Element element;
        uint8_t first = bytes[pos++];
        element.tag = first;
        if ((first & 0x1F) == 0x1F) {  // two-byte tag
            if (pos >= bytes.size()) return std::nullopt;
            element.tag = static_cast<uint16_t>(first << 8 | bytes[pos++]);
        }
        if (pos >= bytes.size()) return std::nullopt;
        size_t length = bytes[pos++];
        if (length == 0x81 || length == 0x82) {
            const size_t count = length - 0x80;
            // pos never passes bytes.size() here, so the difference cannot wrap. The remaining
            // bytes must cover the one or two length bytes that 0x81 or 0x82 announces.
            if (bytes.size() - pos < count) return std::nullopt;
            length = 0;
            for (size_t i = 0; i < count; ++i) length = length << 8 | bytes[pos++];
        } else if (length >= 0x80) {
            return std::nullopt;
        }
        if (bytes.size() - pos < length) return std::nullopt;
        element.value.assign(bytes.begin() + pos, bytes.begin() + pos + length);
        pos += length;
        elements.push_back(std::move(element));
    }
    return elements;
}

}  // namespace vorsim::tlv
