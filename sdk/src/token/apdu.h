#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vor {

// One ISO 7816-4 command as the token class builds it; only the low byte of each header field
// is encoded.
struct APDU {
    uint64_t cla = 0;
    uint64_t ins = 0;
    uint64_t p1 = 0;
    uint64_t p2 = 0;
    uint64_t lc = 0;
    uint64_t le = 0;
    std::vector<unsigned char> data;

    APDU(uint64_t cla, uint64_t ins, uint64_t p1, uint64_t p2, uint64_t lc,
         const unsigned char* data, uint64_t le);

    // Replaces the data bytes; lc is the caller's to keep in step.
    void SetData(const unsigned char* data, size_t len);
    void SetApdu(uint64_t cla, uint64_t ins, uint64_t p1, uint64_t p2, uint64_t lc,
                 const unsigned char* data, uint64_t le);
};

}  // namespace vor
