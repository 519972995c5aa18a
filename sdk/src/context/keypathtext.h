#pragma once

#include "VOR_CoinRecords.h"

namespace vor {

// "m", then per level "/" and a decimal index below 2^31, hardened with ' or h: a key path as
// BIP-32 writes it. Any other text names no single key.
bool isKeyPathText(const char* text);

// Change and address index are non-hardened levels, each below 2^31: anything larger would
// reach the device as another level's number, or as none ("-1", "4294967296").
bool isKeyPathSuffix(const BIP32_Path& path);

}  // namespace vor
