#pragma once
// Ethereum's hash: Keccak-256 with the original padding (not SHA3-256).

#include "bytes.h"

namespace vorsim {

Bytes keccak256(const Bytes& message);

}  // namespace vorsim
