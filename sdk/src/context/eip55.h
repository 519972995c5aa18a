#pragma once

#include <string>

namespace vor {

// Whether the case of the 40 hex digits of an address allows it: all lower or all upper case
// carries no checksum; mixed case must be the EIP-55 checksum, so that a mistyped address is
// not paid.
bool addressCaseHolds(const std::string& digits);

}  // namespace vor
