#pragma once
// The hashes of keys, addresses and transactions (mbed TLS).

#include "bytes.h"

namespace vorsim::hashes {

Bytes sha256(const Bytes& data);
// SHA-256 of SHA-256: transaction ids, signature digests and Base58Check checksums.
Bytes sha256d(const Bytes& data);
// RIPEMD-160 of SHA-256: key and script hashes of addresses.
Bytes hash160(const Bytes& data);
Bytes hmacSha512(const Bytes& key, const Bytes& data);

}  // namespace vorsim::hashes
