/*
 * Supplies htole16, htole32, htole64 and htobe64 as inline functions when <endian.h> does not
 * define all four as macros. Each fallback writes the value's bytes in the wanted order into an
 * array using shifts. It then reads that array back as a native integer. The shifts do not depend
 * on the host's byte order, so the result is right on either kind of host without testing which
 * one it is.
 */
#ifndef VOR_BYTEORDER_H
#define VOR_BYTEORDER_H
// Host-to-little/big-endian conversions. glibc's <endian.h> provides them as macros; elsewhere
// (macOS has no such header) they are defined here with the same meaning.

#if defined(__has_include)
#if __has_include(<endian.h>)
#include <endian.h>
#endif
#endif

#if !defined(htole16) || !defined(htole32) || !defined(htole64) || !defined(htobe64)
#include <cstring>

namespace bitcoin::util::detail {
template <typename T>
inline T fromBytes(const unsigned char* b) {
    T v;
    // memcpy is the defined way to reinterpret the bytes as a T; casting the array pointer would
    // read it through a type it does not have.
    std::memcpy(&v, b, sizeof v);
    return v;
}
}  // namespace bitcoin::util::detail

inline unsigned short htole16(unsigned short v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    return bitcoin::util::detail::fromBytes<unsigned short>(b);
}
inline unsigned int htole32(unsigned int v) {
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    return bitcoin::util::detail::fromBytes<unsigned int>(b);
}
inline unsigned long long htole64(unsigned long long v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    return bitcoin::util::detail::fromBytes<unsigned long long>(b);
}
inline unsigned long long htobe64(unsigned long long v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * (7 - i)));
    return bitcoin::util::detail::fromBytes<unsigned long long>(b);
}
#endif

#endif
