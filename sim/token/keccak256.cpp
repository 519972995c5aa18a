/*
 * Hashes a byte string with Crypto++'s Keccak-256 and returns a new 32-byte digest.
 */
#include "keccak256.h"

#include <crypto++/keccak.h>

namespace vorsim {

Bytes keccak256(const Bytes& message) {
    CryptoPP::Keccak_256 hash;
    Bytes digest(CryptoPP::Keccak_256::DIGESTSIZE);
    hash.CalculateDigest(digest.data(), message.data(), message.size());
    return digest;
}

}  // namespace vorsim
