#pragma once
// BER-TLV as certificates and command data use it: one- or two-byte tags, definite lengths
// up to 65535 (short form, 81 or 82).

#include <optional>
#include <vector>

#include "bytes.h"

namespace vorsim::tlv {

struct Element {
    uint16_t tag = 0;  // one-byte tags as 00xx, two-byte tags as xxyy
    Bytes value;
};

// Appends tag, length and value.
void append(Bytes& out, uint16_t tag, const Bytes& value);
Bytes encode(uint16_t tag, const Bytes& value);
// The elements that exactly fill `bytes`; nullopt when anything overruns or is left over.
std::optional<std::vector<Element>> parseAll(const Bytes& bytes);

}  // namespace vorsim::tlv
