/*
 * Thin wrappers over mbed TLS, each returning a new buffer of the digest's size: 32 bytes for
 * SHA-256 and its double, 20 for hash160 (RIPEMD-160 over the SHA-256 digest) and 64 for
 * HMAC-SHA-512.
 */
#include "hashes.h"

#include <mbedtls/md.h>
#include <mbedtls/ripemd160.h>
#include <mbedtls/sha256.h>

namespace vorsim::hashes {

Bytes sha256(const Bytes& data) {
    Bytes digest(32);
    // The final 0 selects SHA-256 rather than SHA-224.
    mbedtls_sha256_ret(data.data(), data.size(), digest.data(), 0);
    return digest;
}

Bytes sha256d(const Bytes& data) { return sha256(sha256(data)); }

Bytes hash160(const Bytes& data) {
    const Bytes inner = sha256(data);
    Bytes digest(20);
    mbedtls_ripemd160_ret(inner.data(), inner.size(), digest.data());
    return digest;
}

Bytes hmacSha512(const Bytes& key, const Bytes& data) {
    Bytes mac(64);
    mbedtls_md_hmac(mbedtls_md_info_from_type(MBEDTLS_MD_SHA512), key.data(), key.size(),
                    data.data(), data.size(), mac.data());
    return mac;
}

}  // namespace vorsim::hashes
