// The Ethereum signing flows: the caller's numbers and texts become the applet's elements.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "byteconverter.h"
#include "context/contexteth.h"
#include "erc20abi.h"
#include "textutils.h"

namespace vor {

namespace {

using Bytes = std::vector<unsigned char>;

std::optional<Bytes> hexBytes(const char* text) {
    bool valid = false;
    Bytes bytes =
        ByteConverter::charStrToBytes(reinterpret_cast<const unsigned char*>(text), &valid);
    if (!valid) {
        return std::nullopt;
    }
    return bytes;
}

// Big-endian bytes of a decimal text below 2^256; "0" gives no bytes.
std::optional<Bytes> decimalBytes(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    bool valid = false;
    const std::string hex = ByteConverter::DecStringToHexString(text, &valid);
    if (!valid) {
        return std::nullopt;
    }
    return ByteConverter::stringToBytes(hex);
}

// An empty text stands for no bytes.
template <class Convert>
std::optional<Bytes> optionalBytes(const char* text, Convert convert) {
    if (text != nullptr && *text == '\0') {
        return Bytes();
    }
    return convert(text);
}

// Exactly 40 hex digits after an optional "0x": a shorter text would name another address.
bool isAddressText(const char* text, const Bytes& bytes) {
    const size_t digits = std::strlen(text) - (std::strncmp(text, "0x", 2) == 0 ? 2 : 0);
    return bytes.size() == 20 && digits == 40;
}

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
    const std::optional<Bytes> gasPriceBytes = decimalBytes(gasPrice);
    const std::optional<Bytes> toBytes = hexBytes(to);
    const std::optional<Bytes> valueBytes = optionalBytes(value, decimalBytes);
    const std::optional<Bytes> dataBytes = optionalBytes(data, hexBytes);
    if (!gasPriceBytes || !toBytes || !valueBytes || !dataBytes) {
        return VOR_RV_ARGUMENT_BAD;
    }
    Bytes signedTx;
    const uint64_t rv =
        token->signTX_ETH(isERC20Transfer(data), ByteConverter::numberToBytes(nonce),
                          *gasPriceBytes, ByteConverter::numberToBytes(gasLimit), *toBytes,
                          *valueBytes, *dataBytes, charactersOf(full_bip32_path(path)),
                          Bytes{static_cast<unsigned char>(chainId & 0xFF)}, signedTx);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    raw = ETHCharPtr2HexStr(signedTx);
    return VOR_RV_OK;
}

uint64_t ContextETH::buildERC20Abi(const char* to, const char* amount, std::string& abi) {
    const std::optional<Bytes> toBytes = hexBytes(to);
    const std::optional<Bytes> amountBytes = decimalBytes(amount);
    if (!toBytes || !isAddressText(to, *toBytes) || !amountBytes) {
        return VOR_RV_ARGUMENT_BAD;
    }
    abi = ETHCharPtr2HexStr(eth::ERC20Abi::serialize(*toBytes, *amountBytes));
    return VOR_RV_OK;
}

}  // namespace vor
