#include "VOR_Types.h"
#include "textutils.h"
#include "token/vorlanesbrimpl.h"

namespace vor {

namespace {

// Provider id F0 7A 35 C1 9E, 83 00, "SBR", 00 00, the coin's letters, 01.
const std::vector<unsigned char> kBitcoinApplet = {0xF0, 0x7A, 0x35, 0xC1, 0x9E, 0x83, 0x00, 0x53,
                                                   0x42, 0x52, 0x00, 0x00, 0x42, 0x54, 0x43, 0x01};
const std::vector<unsigned char> kEthereumApplet = {0xF0, 0x7A, 0x35, 0xC1, 0x9E, 0x83, 0x00, 0x53,
                                                    0x42, 0x52, 0x00, 0x00, 0x45, 0x54, 0x48, 0x01};

}  // namespace

const std::array<CoinAppletEntry, 6> VorlaneSBRImpl::g_appinfo = {{
    {kBitcoinApplet, "BTC", "0000000"},
    {kEthereumApplet, "ETH", "0000000"},
    {kEthereumApplet, "ETC", "01010000"},
    {kBitcoinApplet, "BCH", "01070003"},
    {kBitcoinApplet, "LTC", "01070003"},
    {kBitcoinApplet, "USDT", "01080002"},
}};

uint64_t VorlaneSBRImpl::enumSupportCoins(std::string& coins) {
    // One device sequence: the list and every version query.
    ExchangeGuard guard(exchangeMutex, std::chrono::milliseconds(kTimeoutMs));
    if (!guard.owns()) {
        return VOR_RV_OK;
    }
    std::string applets;
    enumApplet(applets);
    for (const std::string& appletId : split(applets, " ")) {
        std::string version;
        if (getAppletVersion(appletId, version) != VOR_RV_OK) {
            continue;
        }
        for (const CoinAppletEntry& entry : g_appinfo) {
            if (CharPtr2HexStr(entry.appletId) == appletId && entry.minVersion < version) {
                coins += entry.coinName + " ";
            }
        }
    }
    return VOR_RV_OK;
}

}  // namespace vor
