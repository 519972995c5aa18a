/*
 * Holds the 32-character set and answers reverse lookups from a 256-entry table. The table is
 * built once, on the first call, and maps upper-case letters to the same value as lower-case ones.
 */
#include "charset.h"

namespace formats {

const char kCharset[33] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

namespace {

struct ReverseTable {
    signed char value[256];
    ReverseTable() {
        for (signed char& v : value) v = -1;
        for (int i = 0; i < 32; ++i) {
            const unsigned char c = static_cast<unsigned char>(kCharset[i]);
            value[c] = static_cast<signed char>(i);
            if (c >= 'a' && c <= 'z') value[c - 'a' + 'A'] = static_cast<signed char>(i);
        }
    }
};

}  // namespace

int charsetValue(unsigned char c) {
    static const ReverseTable table;
    return table.value[c];
}

}  // namespace formats
