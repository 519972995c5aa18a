#pragma once
// The applets the user's roads through the model and through the screens both work with.

#include <string>

#include "bytes.h"

namespace roadapplets {

inline const std::string kBtc =
    "f07a35c19e8300534252000042544301";  // held 1.0.21, offered up to 1.0.22
inline const std::string kEth = "f07a35c19e8300534252000045544801";  // offered 1.0.10, not held

inline vorsim::Bytes bytesOf(const std::string& hex) { return *vorsim::fromHex(hex); }

}  // namespace roadapplets
