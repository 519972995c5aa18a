#include "context/keypathtext.h"

#include <cstdint>

#include "enumbits.h"

namespace vor {

namespace {

constexpr uint32_t kFirstHardenedIndex = 0x80000000u;

// One level's index and mark from `text` on; false when there is none. `text` ends after it.
bool readLevel(const char*& text) {
    uint64_t index = 0;
    const char* start = text;
    for (; *text >= '0' && *text <= '9'; ++text) {
        index = index * 10 + static_cast<uint64_t>(*text - '0');
        if (index >= kFirstHardenedIndex) return false;
    }
    if (text == start) return false;
    if (*text == '\'' || *text == 'h') ++text;
    return true;
}

}  // namespace

bool isKeyPathText(const char* text) {
    if (*text != 'm') return false;
    ++text;
    while (*text == '/') {
        ++text;
        if (!readLevel(text)) return false;
    }
    return *text == '\0';
}

bool isKeyPathSuffix(const BIP32_Path& path) {
    return enumBits(path.change) < kFirstHardenedIndex && path.addressIndex < kFirstHardenedIndex;
}

}  // namespace vor
