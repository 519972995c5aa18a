// The Ethereum signing flows: the caller's numbers and texts become the applet's elements.
#include <cstring>
#include <string>
#include <vector>

#include "byteconverter.h"
#include "context/contexteth.h"
#include "context/ethtexts.h"
#include "erc20abi.h"
#include "textutils.h"

namespace vor {

namespace {

using Bytes = std::vector<unsigned char>;

// Token transfers go to the applet's token instruction; the prefix is compared as it stands.
bool isERC20Transfer(const char* data) { return std::strncmp(data, "0xa9059cbb", 10) == 0; }

}  // namespace

uint64_t ContextETH::signTransaction(BIP32_Path path, VOR_UINT32 nonce, VOR_UINT32 gasLimit,
                                     const char* gasPrice, const char* to, const char* value,
                                     const char* data, std::string& raw) {
    auto token = device();
    if (!token) {
        return VOR_RV_ARGUMENT_BAD;
    }
    // All four texts are read before any command, so a malformed gas price, recipient, value or
    // data refuses the call with nothing sent. A null data text also ends here, so data is not
    // null below.
    const std::optional<EthSigningTexts> texts = readSigningTexts(gasPrice, to, value, data);
    if (!texts) {
        return VOR_RV_ARGUMENT_BAD;
    }
    Bytes signedTx;
    // The path goes as its text's characters and the chain id as its low byte alone;
    // VOR_CreateContextETH keeps it in 1..255, so nothing is cut. The flag is set when the data
    // text starts with the transfer selector, which sends the transaction to the token
    // instruction.
    const uint64_t rv =
        token->signTX_ETH(isERC20Transfer(data), ByteConverter::numberToBytes(nonce),
                          texts->gasPrice, ByteConverter::numberToBytes(gasLimit), texts->to,
                          texts->value, texts->data, charactersOf(full_bip32_path(path)),
                          Bytes{static_cast<unsigned char>(chainId & 0xFF)}, signedTx);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // raw stays untouched on any failure.
    raw = ETHCharPtr2HexStr(signedTx);
    return VOR_RV_OK;
}

uint64_t ContextETH::buildERC20Abi(const char* to, const char* amount, std::string& abi) {
    const std::optional<EthTransferTexts> texts = readTransferTexts(to, amount);
    if (!texts) {
        return VOR_RV_ARGUMENT_BAD;
    }
    // The call data are built on the host without any device command, so this works even when the
    // context's device is gone.
    abi = ETHCharPtr2HexStr(eth::ERC20Abi::serialize(texts->to, texts->amount));
    return VOR_RV_OK;
}

}  // namespace vor
