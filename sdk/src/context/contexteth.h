#pragma once

#include <cstdint>
#include <string>

#include "VOR_CoinRecords.h"
#include "context/context.h"

namespace vor {

// The Ethereum family on one device: the coins the ETH applet serves, on one chain.
class ContextETH : public Context {
public:
    // The chain id must fit the byte the device signs (VOR_CreateContextETH checks it).
    ContextETH(std::string mainPath, int32_t chainId, VOR_UINT16 deviceID);

    // Selects the ETH applet and sends the time-out; the first failure's code.
    uint64_t activeSelf() override;

    virtual uint64_t getAddress(BIP32_Path path, VOR_UINT16 tag, std::string& address);
    // The address command with tag 2.
    virtual uint64_t setMyAddress(BIP32_Path path, std::string& address);
    // Format 0: "0x" and the public key's hex; 1: the extended key; others: a bad argument.
    virtual uint64_t getHDNode(VOR_UINT8 format, BIP32_Path path, std::string& key);
    virtual uint64_t getMainHDNode(VOR_UINT8 format, std::string& key);
    // Gas price and value are decimal texts in wei, recipient and data hex texts, as
    // readSigningTexts() takes them. A text that is not what it should be is a bad argument and
    // nothing is signed. On success raw is "0x" and the signed transaction's hex.
    virtual uint64_t signTransaction(BIP32_Path path, VOR_UINT32 nonce, VOR_UINT32 gasLimit,
                                     const char* gasPrice, const char* to, const char* value,
                                     const char* data, std::string& raw);
    // Call data of transfer(to, amount): to must be 20 bytes of hex, amount a decimal text
    // below 2^256, else a bad argument and no call data.
    virtual uint64_t buildERC20Abi(const char* to, const char* amount, std::string& abi);

private:
    int32_t chainId;
};

}  // namespace vor
