#pragma once
// EIP-155 transactions as the simulated ETH applet signs them: secp256k1 with RFC 6979 nonces
// and a low S, over the Keccak-256 hash of the payload that binds the chain id.

#include <cstdint>
#include <optional>

#include "bytes.h"

namespace vorsim::eth {

// Numbers are big-endian byte strings (leading zeros allowed); `to` is 20 bytes, or empty for
// a contract creation.
struct Transaction {
    Bytes nonce;
    Bytes gasPrice;
    Bytes gasLimit;
    Bytes to;
    Bytes value;
    Bytes data;
    uint64_t chainId = 1;
};

// RLP of nonce, gas price, gas limit, to, value, data, chain id, 0, 0.
Bytes signingPayload(const Transaction& tx);
Bytes signingHash(const Transaction& tx);

// The signed transaction: RLP of the six fields, v = chain id * 2 + 35 + recovery id, r, s.
// nullopt for a private key that is not a valid secp256k1 scalar.
std::optional<Bytes> sign(const Transaction& tx, const Bytes& privateKey);

// 04 || X || Y of a private key; nullopt when the key is not valid.
std::optional<Bytes> publicKeyOf(const Bytes& privateKey);
// The last 20 bytes of the Keccak-256 hash of X || Y.
Bytes addressOf(const Bytes& uncompressedPublicKey);

}  // namespace vorsim::eth
