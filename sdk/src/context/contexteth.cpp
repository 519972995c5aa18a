/*
 * Ethereum-family operations passed to the ETH applet of the context's device, each answering
 * VOR_RV_ARGUMENT_BAD when the device is gone. Activation selects the applet and resends the
 * stored time-out; unlike the Bitcoin family, it sends no unit or coin type. Key paths are the
 * prefix plus change and index, or the prefix alone for the main node.
 */
#include "context/contexteth.h"

namespace vor {

ContextETH::ContextETH(std::string mainPath, int32_t chainId, VOR_UINT16 deviceID)
    : Context(deviceID, std::move(mainPath)), chainId(chainId) {}

uint64_t ContextETH::activeSelf() {
    auto token = device();
    if (!token) {
        return VOR_RV_ARGUMENT_BAD;
    }
    const uint64_t rv = token->selectApplet_ETH();
    if (rv != VOR_RV_OK) {
        return rv;
    }
    return token->setTimeout(timeout);
}

uint64_t ContextETH::getAddress(BIP32_Path path, VOR_UINT16 tag, std::string& address) {
    auto token = device();
    return token ? token->getAddress_ETH(full_bip32_path(path), tag, address) : VOR_RV_ARGUMENT_BAD;
}

uint64_t ContextETH::setMyAddress(BIP32_Path path, std::string& address) {
    return getAddress(path, 2, address);
}

uint64_t ContextETH::getHDNode(VOR_UINT8 format, BIP32_Path path, std::string& key) {
    auto token = device();
    return token ? token->getHDNode_ETH(format, full_bip32_path(path), key) : VOR_RV_ARGUMENT_BAD;
}

uint64_t ContextETH::getMainHDNode(VOR_UINT8 format, std::string& key) {
    auto token = device();
    return token ? token->getHDNode_ETH(format, mainPath, key) : VOR_RV_ARGUMENT_BAD;
}

}  // namespace vor
