/*
 * Appends the first four bytes of the payload's double SHA-256 and converts the whole as one
 * big-endian number to base 58. Base 58 drops leading zero bytes, so each one is written back as a
 * '1' before the digits.
 */
#include "base58check.h"

#include "hashes.h"

namespace vorsim {

namespace {
const char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
}

std::string base58CheckEncode(const Bytes& payload) {
    Bytes data = payload;
    const Bytes check = hashes::sha256d(payload);
    data.insert(data.end(), check.begin(), check.begin() + 4);

    // Repeated division of the big-endian number by 58; digits come out least significant first.
    Bytes digits;
    // Each byte multiplies the number so far by 256 and adds itself, carrying through the digits.
    // Example: data {01, 00}: the first byte gives digits [1]; the second gives carry 256, so the
    // digit becomes 24 and 4 is pushed, and reading in reverse gives 4*58 + 24 = 256.
    for (uint8_t byte : data) {
        unsigned carry = byte;
        for (uint8_t& d : digits) {
            carry += static_cast<unsigned>(d) << 8;
            d = static_cast<uint8_t>(carry % 58);
            carry /= 58;
        }
        while (carry != 0) {
            digits.push_back(static_cast<uint8_t>(carry % 58));
            carry /= 58;
        }
    }
    std::string text;
    // One '1' per leading zero byte; the division above produced no digit for them.
    for (size_t i = 0; i < data.size() && data[i] == 0; ++i) text.push_back('1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) text.push_back(kAlphabet[*it]);
    return text;
}

}  // namespace vorsim
