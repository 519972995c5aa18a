/*
 * Splits the coin applets' command data into tag-length-value elements and picks out one expected
 * element. parse reads each tag and length in turn; single accepts only input that parses to
 * exactly one element with the wanted tag, so empty input gives nullopt.
 */
#include "applettlv.h"

namespace vorsim::applettlv {

std::optional<std::vector<Element>> parse(const Bytes& bytes) {
    std::vector<Element> elements;
    size_t pos = 0;
    while (pos < bytes.size()) {
        Element element;
        element.tag = bytes[pos++];
        if (pos >= bytes.size()) return std::nullopt;
        size_t length = bytes[pos++];
        // After 81 or 82, the next one or two bytes give the length, big-endian. For example, 0E
        // 81 C8 gives a 200-byte value and 0E 82 01 2C gives a 300-byte one.
        if (length == 0x81 || length == 0x82) {
            const size_t count = length - 0x80;
            if (bytes.size() - pos < count) return std::nullopt;
            length = 0;
            for (size_t i = 0; i < count; ++i) length = length << 8 | bytes[pos++];
        }
        if (bytes.size() - pos < length) return std::nullopt;
        element.value.assign(bytes.begin() + pos, bytes.begin() + pos + length);
        pos += length;
        elements.push_back(std::move(element));
    }
    return elements;
}

std::optional<Bytes> single(const Bytes& bytes, uint8_t tag) {
    auto elements = parse(bytes);
    if (!elements || elements->size() != 1 || elements->front().tag != tag) return std::nullopt;
    return std::move(elements->front().value);
}

}  // namespace vorsim::applettlv
