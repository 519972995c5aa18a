/*
 * Computes double SHA-256 with mbed TLS. sha256 hashes once into a caller's buffer, and
 * DoubleSha256 hashes that digest again into a new[] array the caller releases with delete[].
 */
#include "hash.h"

#include <mbedtls/sha256.h>

namespace {

void sha256(const unsigned char* bytes, size_t length, unsigned char* digest) {
    mbedtls_sha256_context ctx;
    mbedtls_sha256_init(&ctx);
    mbedtls_sha256_starts_ret(&ctx, 0);
    mbedtls_sha256_update_ret(&ctx, bytes, length);
    mbedtls_sha256_finish_ret(&ctx, digest);
    mbedtls_sha256_free(&ctx);
}

}  // namespace

unsigned char* DoubleSha256(const unsigned char* bytes, size_t length) {
    unsigned char first[32];
    sha256(bytes, length, first);
    unsigned char* digest = new unsigned char[32];
    sha256(first, sizeof first, digest);
    return digest;
}
