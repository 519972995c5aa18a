#pragma once
// ISO 7816-4 command APDUs, short and extended forms.

#include <optional>

#include "bytes.h"

namespace vorsim {

struct CommandApdu {
    uint8_t cla = 0;
    uint8_t ins = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;
    Bytes data;
    std::optional<uint32_t> le;  // expected length Ne (1..65536); absent when no Le field
    bool extended = false;       // the length fields used the extended form

    // Cases 1, 2S, 3S, 4S, 2E, 3E and 4E; nullopt for any other length layout.
    static std::optional<CommandApdu> parse(const Bytes& raw);
    // The short form when data and Le allow it (or `extended` is false and they fit), else
    // extended.
    Bytes encode() const;
    std::string hex() const { return toHex(encode(), true); }
};

}  // namespace vorsim
