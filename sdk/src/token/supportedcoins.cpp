/*
 * Lists the coins whose applet is on the device in a high enough version. It matches each
 * enumerated applet against a fixed table while holding the exchange lock once.
 */
#include <iterator>

#include "VOR_Types.h"
#include "textutils.h"
#include "token/appletids.h"
#include "token/vorlanesbrimpl.h"

namespace vor {

namespace {

// These are defined before g_appinfo in this file, so they are built before the table copies them.
const std::vector<unsigned char> kBitcoinApplet(std::begin(kBtcAppletId), std::end(kBtcAppletId));
const std::vector<unsigned char> kEthereumApplet(std::begin(kEthAppletId), std::end(kEthAppletId));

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
        // If the device cannot be had, the result is still VOR_RV_OK with nothing added to coins.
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
            // Ids match as lower-case hex, and versions compare as strings: "01070004" lists LTC,
            // while an equal "01070003" does not.
            if (CharPtr2HexStr(entry.appletId) == appletId && entry.minVersion < version) {
                // Each name is appended with a trailing blank, such as "BTC LTC ", after whatever
                // coins already held.
                coins += entry.coinName + " ";
            }
        }
    }
    return VOR_RV_OK;
}

}  // namespace vor
