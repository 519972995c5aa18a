#pragma once
// Base58Check text of extended keys and legacy addresses.

#include <string>

#include "bytes.h"

namespace vorsim {

// The payload with its four checksum bytes, in the Base58 alphabet.
std::string base58CheckEncode(const Bytes& payload);

}  // namespace vorsim
