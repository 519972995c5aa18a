/*
 * Bitcoin-family operations passed to the BTC applet of the context's device, each answering
 * VOR_RV_ARGUMENT_BAD when the device is gone. Activation must come before the other commands: it
 * selects the applet and resends the stored time-out, unit and coin type, which setTimeout() and
 * setUnit() keep even when the device refuses them.
 */
#include "context/contextbtc.h"

namespace vor {

ContextBTC::ContextBTC(const CONTEXT_PARAMS_BTC& params, VOR_UINT16 deviceID)
    : Context(deviceID, params.mainPath), coinType(params.coinType), transType(params.transType) {}

uint64_t ContextBTC::activeSelf() {
    auto token = device();
    if (!token) {
        return VOR_RV_ARGUMENT_BAD;
    }
    uint64_t rv = token->selectApplet_BTC();
    if (rv == VOR_RV_OK) {
        rv = token->setTimeout(timeout);
    }
    if (rv == VOR_RV_OK) {
        rv = token->setUnit_BTC(unitType);
    }
    if (rv == VOR_RV_OK) {
        rv = token->setCoinType_BTC(coinType);
    }
    return rv;
}

uint64_t ContextBTC::getHDNode(BIP32_Path path, std::string& xpub) {
    auto token = device();
    // getHDNode() and getAddress() send the prefix plus change and index; getMainHDNode() sends
    // the prefix alone.
    return token ? token->getHDNode_BTC(transType, full_bip32_path(path), xpub)
                 : VOR_RV_ARGUMENT_BAD;
}

uint64_t ContextBTC::getMainHDNode(std::string& xpub) {
    auto token = device();
    return token ? token->getHDNode_BTC(transType, mainPath, xpub) : VOR_RV_ARGUMENT_BAD;
}

uint64_t ContextBTC::getAddress(BIP32_Path path, VOR_UINT16 tag, std::string& address) {
    auto token = device();
    return token ? token->getAddress_BTC(transType, full_bip32_path(path), tag, address)
                 : VOR_RV_ARGUMENT_BAD;
}

uint64_t ContextBTC::setMyAddress(BIP32_Path path, std::string& address) {
    // The same address command as getAddress(), with the tag fixed at 2.
    return getAddress(path, 2, address);
}

uint64_t ContextBTC::setUnit(VOR_BTC_UNIT_TYPE unit) {
    // Stored first, so the next activeSelf() sends it even when this command fails or the device
    // is gone.
    unitType = unit;
    auto token = device();
    return token ? token->setUnit_BTC(unitType) : VOR_RV_ARGUMENT_BAD;
}

}  // namespace vor
