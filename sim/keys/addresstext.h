#pragma once
// Address texts of the token's keys: Base58Check, bech32 (witness version 0) and cashaddr.

#include <optional>
#include <string>

#include "bytes.h"

namespace vorsim {

// The version byte, then the 20-byte hash.
std::string base58CheckAddress(uint8_t version, const Bytes& hash);
// hrp "1" witness version and program; nullopt for a program of another length than 2 to 40.
std::optional<std::string> segwitAddress(const std::string& hrp, const Bytes& program);
// prefix ":" payload, the payload being the version byte and the hash; the version byte's
// type bits are 0 for a key hash and 1 for a script hash, its size bits those of a 20-byte
// hash.
std::string cashAddress(const std::string& prefix, bool scriptHash, const Bytes& hash);

}  // namespace vorsim
