#pragma once

namespace vor {

// "m", then per level "/" and a decimal index below 2^31, hardened with ' or h: a key path as
// BIP-32 writes it. Any other text names no single key.
bool isKeyPathText(const char* text);

}  // namespace vor
