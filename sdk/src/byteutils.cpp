/*
 * Byte-buffer helpers: in-place reversal, concatenation of several slices into one vector, and
 * removal of trailing PKCS padding.
 */
#include "byteutils.h"

#include <utility>

namespace vor {

void InvertBuffer(unsigned char* bytes, size_t count) {
    // count / 2 swaps are done, so an odd middle byte stays put and a count of 0 or 1 changes
    // nothing.
    for (size_t i = 0; i < count / 2; ++i) {
        std::swap(bytes[i], bytes[count - 1 - i]);
    }
}

std::vector<unsigned char> buildData(std::initializer_list<DataSlice> views) {
    // Summing the sizes first lets a single reserve cover the whole joined result.
    size_t total = 0;
    for (const DataSlice& view : views) {
        total += view.size();
    }
    std::vector<unsigned char> joined;
    joined.reserve(total);
    for (const DataSlice& view : views) {
        joined.insert(joined.end(), view.begin(), view.end());
    }
    return joined;
}

bool StripPKCSPadding(std::vector<unsigned char>& bytes, size_t blockSize) {
    if (bytes.empty() || bytes.size() < blockSize) {
        return false;
    }
    const size_t pad = bytes.back();
    if (pad == 0 || pad > blockSize) {
        return false;
    }
    bytes.resize(bytes.size() - pad);
    return true;
}

}  // namespace vor
