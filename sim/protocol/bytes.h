#pragma once
// Byte strings and their hex text, as scripts and the update protocol carry them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsim {

using Bytes = std::vector<uint8_t>;

// Two digits per byte, no separators; lower case unless `upper`.
std::string toHex(const Bytes& bytes, bool upper = false);
// Either case; nullopt for odd length or any other character (nothing is guessed).
std::optional<Bytes> fromHex(std::string_view text);

}  // namespace vorsim
