/*
 * Turns a hash or witness program into address text. Base58Check puts the version byte first and
 * hands the rest to base58CheckEncode. segwitAddress and cashAddress instead regroup the bytes
 * into 5-bit values. They then run polymod over an expanded prefix, the data and zero padding,
 * append the checksum as 5-bit values and spell everything from the 32-character set. The two
 * checksums share polymod and differ only in generator, width and how the prefix is expanded.
 */
#include "addresstext.h"

#include "base58check.h"

namespace vorsim {

namespace {

const char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// Regroups bits, padding the last group with zero bits.
Bytes regroup(const Bytes& data, int fromBits, int toBits) {
    Bytes out;
    unsigned acc = 0;
    int bits = 0;
    const unsigned mask = (1u << toBits) - 1;
    for (uint8_t value : data) {
        acc = (acc << fromBits) | value;
        bits += fromBits;
        while (bits >= toBits) {
            bits -= toBits;
            out.push_back(static_cast<uint8_t>((acc >> bits) & mask));
        }
    }
    if (bits > 0) out.push_back(static_cast<uint8_t>((acc << (toBits - bits)) & mask));
    return out;
}

// The checksum codes of bech32 (30 bits) and cashaddr (40 bits): the same generator scheme over
// 5-bit values, of different width.
template <class Word>
Word polymod(const Bytes& values, const Word (&generator)[5], int topShift) {
    const Word lowMask = (Word(1) << topShift) - 1;
    Word chk = 1;
    for (uint8_t v : values) {
        const unsigned top = static_cast<unsigned>(chk >> topShift);
        chk = ((chk & lowMask) << 5) ^ v;
        for (int i = 0; i < 5; ++i) {
            if ((top >> i) & 1) chk ^= generator[i];
        }
    }
    return chk;
}

const uint32_t kBech32Generator[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
const uint64_t kCashGenerator[5] = {0x98f2bc8e61, 0x79b76d99e2, 0xf33e5fb3c4, 0xae2eabe2a8,
                                    0x1e4f43e470};

// Each value must be below 32 to index the character set; regroup's mask and the checksum's "& 31"
// keep them so.
std::string spell(const Bytes& values) {
    std::string text;
    for (uint8_t v : values) text.push_back(kCharset[v]);
    return text;
}

}  // namespace

std::string base58CheckAddress(uint8_t version, const Bytes& hash) {
    Bytes payload = {version};
    payload.insert(payload.end(), hash.begin(), hash.end());
    return base58CheckEncode(payload);
}

std::optional<std::string> segwitAddress(const std::string& hrp, const Bytes& program) {
    // Programs outside 2 to 40 bytes are refused before any text is built.
    if (program.size() < 2 || program.size() > 40) return std::nullopt;
    Bytes data = {0};  // witness version 0
    const Bytes groups = regroup(program, 8, 5);
    data.insert(data.end(), groups.begin(), groups.end());

    Bytes check;
    // The prefix is expanded as the high three bits of each character, a zero separator, then the
    // low five bits of each character.
    for (char c : hrp) check.push_back(static_cast<uint8_t>(c) >> 5);
    check.push_back(0);
    for (char c : hrp) check.push_back(static_cast<uint8_t>(c) & 31);
    check.insert(check.end(), data.begin(), data.end());
    // Six zero values hold the checksum's place, and the result is XORed with 1 on the next line.
    check.insert(check.end(), 6, 0);
    const uint32_t mod = polymod(check, kBech32Generator, 25) ^ 1;
    // Splits the 30-bit code into six 5-bit values, most significant first: i = 0 shifts by 25 and
    // i = 5 by 0.
    for (int i = 0; i < 6; ++i) data.push_back(static_cast<uint8_t>((mod >> (5 * (5 - i))) & 31));
    return hrp + "1" + spell(data);
}

std::string cashAddress(const std::string& prefix, bool scriptHash, const Bytes& hash) {
    // scriptHash sets the version byte to 0x08, otherwise it is 0.
    Bytes payload = {static_cast<uint8_t>(scriptHash ? 0x08 : 0x00)};
    payload.insert(payload.end(), hash.begin(), hash.end());
    Bytes data = regroup(payload, 8, 5);

    Bytes check;
    // Unlike bech32, cashaddr expands the prefix as only the low five bits of each character, then
    // a single zero.
    for (char c : prefix) check.push_back(static_cast<uint8_t>(c) & 31);
    check.push_back(0);
    check.insert(check.end(), data.begin(), data.end());
    check.insert(check.end(), 8, 0);
    const uint64_t mod = polymod(check, kCashGenerator, 35) ^ 1;
    // Splits the 40-bit code into eight values, most significant first: i = 0 shifts by 35.
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>((mod >> (5 * (7 - i))) & 31));
    return prefix + ":" + spell(data);
}

}  // namespace vorsim
