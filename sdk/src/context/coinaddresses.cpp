#include "context/coinaddresses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bchtransaction.h"
#include "btctransaction.h"
#include "formats/base58.h"
#include "formats/bech32.h"
#include "formats/cashaddr.h"

namespace vor {

namespace {

struct BitcoinNetwork {
    std::vector<unsigned char> versions;  // Base58Check version bytes
    const char* bech32Part;
};

const BitcoinNetwork kBitcoin{{0x00, 0x05}, "bc"};
const BitcoinNetwork kLitecoin{{0x30, 0x32, 0x05}, "ltc"};

// Base58Check of a version byte, a 160-bit hash and the checksum: 25 bytes, at most 35 digits.
constexpr size_t kLongestBase58Check = 35;
// After a bech32 part: "1", the witness version, 52 values of a 32-byte program, 6 of checksum.
constexpr size_t kWitnessScriptHashTail = 1 + 1 + 52 + 6;
// "bitcoincash:", 34 values of a version byte and a 160-bit hash, 8 of checksum.
constexpr size_t kLongestCashAddress = 12 + 34 + 8;

// The Base58 decoding takes time growing with the square of the length, so a text longer than
// any address of the network is refused before any decoding.
bool longerThan(const char* text, size_t length) { return strnlen(text, length + 1) > length; }

size_t longestAddress(const BitcoinNetwork& network) {
    return std::max(kLongestBase58Check, std::strlen(network.bech32Part) + kWitnessScriptHashTail);
}

// The serializers read every network's versions and parts alike, so the network is told apart
// here first.
bool onNetwork(const BitcoinNetwork& network, const char* text) {
    if (longerThan(text, longestAddress(network))) return false;
    const std::string address(text);
    std::vector<unsigned char> payload;
    if (base58::DecodeBase58Check(address, payload)) {
        if (payload.empty() || std::find(network.versions.begin(), network.versions.end(),
                                         payload[0]) == network.versions.end()) {
            return false;
        }
    } else if (bech32::decode(address).first != network.bech32Part) {
        return false;
    }
    bitcoin::util::uchar_vector script;
    return btc::buildScriptPubFromAddress(address, script) == VOR_RV_OK;
}

bool onBitcoinCash(const char* text) {
    if (longerThan(text, kLongestCashAddress)) return false;
    const std::string address(text);
    if (cashaddr::Decode(address).first != "bitcoincash") return false;
    bitcoin::util::uchar_vector script;
    return bch::buildScriptPubFromAddress(address, script) == VOR_RV_OK;
}

}  // namespace

bool coinPays(VOR_ENUM_COINTYPE_BTC coinType, const char* address) {
    switch (coinType) {
        case VOR_COINTYPE_BTC:
        case VOR_COINTYPE_USDT:
            return onNetwork(kBitcoin, address);
        case VOR_COINTYPE_LTC:
            return onNetwork(kLitecoin, address);
        case VOR_COINTYPE_BCH:
            return onBitcoinCash(address);
        default:
            return true;
    }
}

}  // namespace vor
