#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "token/dataslice.h"

namespace vor {

void InvertBuffer(unsigned char* bytes, size_t count);

// All views' bytes one after the other.
std::vector<unsigned char> buildData(std::initializer_list<DataSlice> views);

// Removes the padding that the last byte announces; false, and the bytes untouched, when it
// cannot be padding for the block size.
bool StripPKCSPadding(std::vector<unsigned char>& bytes, size_t blockSize);

}  // namespace vor
