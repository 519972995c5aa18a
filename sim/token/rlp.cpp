/*
 * Encodes byte strings, integers and lists in recursive length prefix form, and decodes one
 * canonical item back. Every encoder goes through withPrefix. It uses a one-byte header for
 * payloads under 56 bytes, or a long header that carries the big-endian bytes of the length.
 * Decoding walks the input with a Reader that keeps a single position and recurses into list
 * payloads. decode accepts the result only if that position lands exactly on the end.
 */
#include "rlp.h"

namespace vorsim::rlp {

namespace {

// Gives the minimal big-endian bytes of n, most significant first: 300 gives 01 2C, and zero gives
// an empty string.
Bytes bigEndianLength(size_t n) {
    Bytes out;
    for (; n != 0; n >>= 8) out.insert(out.begin(), static_cast<uint8_t>(n));
    return out;
}

Bytes withPrefix(uint8_t shortBase, uint8_t longBase, const Bytes& payload) {
    Bytes out;
    if (payload.size() < 56) {
        out.push_back(static_cast<uint8_t>(shortBase + payload.size()));
    } else {
        const Bytes length = bigEndianLength(payload.size());
        // The first byte of a long header counts the length bytes: a 300-byte string gets B7+2 =
        // B9, then 01 2C.
        out.push_back(static_cast<uint8_t>(longBase + length.size()));
        out.insert(out.end(), length.begin(), length.end());
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

struct Reader {
    const Bytes& in;
    size_t pos = 0;

    // The length of a long form, canonical only: no leading zero, and too long for the short form.
    std::optional<size_t> longLength(size_t lengthBytes) {
        if (lengthBytes > sizeof(size_t) || in.size() - pos < lengthBytes || in[pos] == 0) {
            return std::nullopt;
        }
        size_t n = 0;
        for (size_t i = 0; i < lengthBytes; ++i) n = n << 8 | in[pos++];
        if (n < 56) return std::nullopt;
        return n;
    }

    std::optional<Item> item() {
        if (pos >= in.size()) return std::nullopt;
        const uint8_t prefix = in[pos++];
        // A single byte below 80 is its own encoding, a string with no prefix.
        if (prefix < 0x80) return Item{false, {prefix}, {}};
        const bool list = prefix >= 0xC0;
        const uint8_t base = list ? 0xC0 : 0x80;
        size_t length = prefix - base;
        // Prefixes above base+55 give the number of length bytes that follow: F9 is a list whose
        // length is in the next two bytes.
        if (length > 55) {
            const auto n = longLength(length - 55);
            if (!n) return std::nullopt;
            length = *n;
        }
        if (in.size() - pos < length) return std::nullopt;
        const size_t end = pos + length;
        Item out;
        out.isList = list;
        if (!list) {
            out.bytes.assign(in.begin() + pos, in.begin() + end);
            pos = end;
            // A lone byte below 80 must be written unprefixed, so its prefixed form is refused as
            // non-canonical.
            if (length == 1 && out.bytes[0] < 0x80) return std::nullopt;
            return out;
        }
        while (pos < end) {
            auto child = item();
            // Child lengths are checked against the whole input, so a child that runs past the
            // list's declared end is caught here.
            if (!child || pos > end) return std::nullopt;
            out.items.push_back(std::move(*child));
        }
        return out;
    }
};

}  // namespace

Bytes encodeString(const Bytes& bytes) {
    if (bytes.size() == 1 && bytes[0] < 0x80) return bytes;
    return withPrefix(0x80, 0xB7, bytes);
}

Bytes encodeInteger(const Bytes& bigEndian) {
    // Skipping leading zeros gives the shortest form; all zeros leave an empty string.
    size_t first = 0;
    while (first < bigEndian.size() && bigEndian[first] == 0) ++first;
    return encodeString(Bytes(bigEndian.begin() + first, bigEndian.end()));
}

Bytes encodeInteger(uint64_t value) { return encodeString(bigEndianLength(value)); }

Bytes encodeList(const std::vector<Bytes>& encodedItems) {
    Bytes payload;
    for (const Bytes& item : encodedItems) payload.insert(payload.end(), item.begin(), item.end());
    return withPrefix(0xC0, 0xF7, payload);
}

std::optional<Item> decode(const Bytes& encoded) {
    Reader reader{encoded};
    auto item = reader.item();
    if (!item || reader.pos != encoded.size()) return std::nullopt;
    return item;
}

}  // namespace vorsim::rlp
