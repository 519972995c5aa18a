#ifndef VOR_CONVERTBITS_H
#define VOR_CONVERTBITS_H

#include <vector>

namespace vor::detail {

// Regroups values of `frombits` bits into values of `tobits` bits (BIP-173). Without padding it
// returns false when a whole input value or nonzero bits are left over; the values regrouped so
// far stay appended to `out` either way.
template <int frombits, int tobits, bool pad>
bool convertbits(std::vector<unsigned char>& out, const std::vector<unsigned char>& in) {
    int acc = 0;
    int bits = 0;
    const int maxv = (1 << tobits) - 1;
    const int maxAcc = (1 << (frombits + tobits - 1)) - 1;
    for (unsigned char value : in) {
        acc = ((acc << frombits) | value) & maxAcc;
        bits += frombits;
        while (bits >= tobits) {
            bits -= tobits;
            out.push_back(static_cast<unsigned char>((acc >> bits) & maxv));
        }
    }
    if (pad) {
        if (bits) out.push_back(static_cast<unsigned char>((acc << (tobits - bits)) & maxv));
        return true;
    }
    return bits < frombits && ((acc << (tobits - bits)) & maxv) == 0;
}

}  // namespace vor::detail

#endif
