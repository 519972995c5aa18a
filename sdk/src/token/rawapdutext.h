#pragma once

#include <optional>
#include <string>

namespace vor {

// The command text of a raw APDU with trailing CR, LF and blanks removed, when what remains is
// a non-empty text of hex digit pairs; nothing otherwise. A stray character must never turn
// into a different command on the device.
std::optional<std::string> rawApduHex(const std::string& text);

}  // namespace vor
