#pragma once

#include <cstdint>
#include <cstring>

namespace vor {

// A C caller may store any 32-bit value in an enumeration of the interface, also one with the
// top bit set, which the C++ enumeration has no room for. Loading that as the enumeration is
// undefined, so caller-filled enumeration fields and arguments are read by their bytes.
template <class E>
uint32_t enumBits(const E& field) {
    static_assert(sizeof(E) == sizeof(uint32_t), "the interface's enumerations are 32 bits");
    uint32_t bits = 0;
    std::memcpy(&bits, &field, sizeof bits);
    return bits;
}

}  // namespace vor
