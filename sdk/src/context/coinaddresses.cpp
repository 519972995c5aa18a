#include "context/coinaddresses.h"

#include <algorithm>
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

// The serializers read every network's versions and parts alike, so the network is told apart
// here first.
bool onNetwork(const BitcoinNetwork& network, const std::string& address) {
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

bool onBitcoinCash(const std::string& address) {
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
