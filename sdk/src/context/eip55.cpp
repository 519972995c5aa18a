/*
 * Checks the EIP-55 mixed-case checksum of an address's hex digits against Keccak-256 of their
 * lower-case form. Text in a single case passes without hashing.
 */
#include "context/eip55.h"

#include <crypto++/keccak.h>

#include <algorithm>
#include <cctype>

namespace vor {

namespace {

bool isLower(char c) { return c >= 'a' && c <= 'f'; }
bool isUpper(char c) { return c >= 'A' && c <= 'F'; }

}  // namespace

bool addressCaseHolds(const std::string& digits) {
    const bool anyLower = std::any_of(digits.begin(), digits.end(), isLower);
    const bool anyUpper = std::any_of(digits.begin(), digits.end(), isUpper);
    // The digits 0-9 count as neither case, so an all-numeric address also passes.
    if (!anyLower || !anyUpper) {
        return true;
    }
    std::string lower = digits;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    unsigned char hash[CryptoPP::Keccak_256::DIGESTSIZE];
    CryptoPP::Keccak_256().CalculateDigest(
        hash, reinterpret_cast<const CryptoPP::byte*>(lower.data()), lower.size());
    // A letter is upper case exactly where the hash's nibble at its position is 8 or more.
    for (size_t i = 0; i < digits.size(); ++i) {
        // Nibble i of the hash: an even i takes the high half of byte i/2, an odd i the low half.
        // For example, i=3 reads the low four bits of hash[1].
        const unsigned nibble = (i % 2 == 0 ? hash[i / 2] >> 4 : hash[i / 2]) & 0x0F;
        if ((isLower(digits[i]) && nibble >= 8) || (isUpper(digits[i]) && nibble < 8)) {
            return false;
        }
    }
    return true;
}

}  // namespace vor
