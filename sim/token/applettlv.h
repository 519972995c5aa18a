#pragma once
// The simple TLV of the coin applets' command data: one tag byte, a length (the byte itself up
// to 80, which means 128; 81 nn; 82 hh ll), the value.

#include <optional>
#include <vector>

#include "bytes.h"

namespace vorsim::applettlv {

struct Element {
    uint8_t tag = 0;
    Bytes value;
};

// The elements that exactly fill `bytes`; nullopt when one overruns the end.
std::optional<std::vector<Element>> parse(const Bytes& bytes);
// The value of the single element of `bytes` when it has `tag`.
std::optional<Bytes> single(const Bytes& bytes, uint8_t tag);

}  // namespace vorsim::applettlv
