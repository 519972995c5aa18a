#ifndef VOR_FORMATS_HASH_H
#define VOR_FORMATS_HASH_H

#include <cstddef>
#include <vector>

// Double SHA-256 of `length` bytes into a new 32-byte array; the caller releases it with delete[].
unsigned char* DoubleSha256(const unsigned char* bytes, size_t length);

// Double SHA-256 of the bytes in [first, last), the Base58Check checksum hash.
template <typename It>
unsigned char* Hash(It first, It last) {
    const std::vector<unsigned char> bytes(first, last);
    return DoubleSha256(bytes.data(), bytes.size());
}

#endif
