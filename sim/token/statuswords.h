#pragma once
// The ISO 7816-4 status words the card and its applets answer with, and answers made of them.

#include "bytes.h"

namespace vorsim::statuswords {

inline constexpr uint16_t kOk = 0x9000;
inline constexpr uint16_t kWrongLength = 0x6700;
inline constexpr uint16_t kConditionsNotSatisfied = 0x6985;
inline constexpr uint16_t kWrongData = 0x6A80;
inline constexpr uint16_t kFunctionNotSupported = 0x6A81;
inline constexpr uint16_t kNotFound = 0x6A82;
inline constexpr uint16_t kWrongP1P2 = 0x6A86;
inline constexpr uint16_t kDataNotFound = 0x6A88;
inline constexpr uint16_t kInsNotSupported = 0x6D00;
inline constexpr uint16_t kClaNotSupported = 0x6E00;

// The status word alone.
inline Bytes sw(uint16_t status) {
    return {static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)};
}

// The data followed by 9000.
inline Bytes ok(Bytes data) {
    data.push_back(kOk >> 8);
    data.push_back(kOk & 0xFF);
    return data;
}

}  // namespace vorsim::statuswords
