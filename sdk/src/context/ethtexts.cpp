#include "context/ethtexts.h"

#include <cstring>
#include <string>

#include "VOR_SDK.h"
#include "byteconverter.h"
#include "context/eip55.h"

namespace vor {

namespace {

using Bytes = std::vector<unsigned char>;

// The hex digits after an optional "0x".
const char* digitsOf(const char* text) {
    return std::strncmp(text, "0x", 2) == 0 ? text + 2 : text;
}

// Whole bytes: an odd digit count would have to be padded, and the padding guessed.
std::optional<Bytes> hexBytes(const char* text) {
    if (text == nullptr || std::strlen(digitsOf(text)) % 2 != 0) {
        return std::nullopt;
    }
    bool valid = false;
    Bytes bytes =
        ByteConverter::charStrToBytes(reinterpret_cast<const unsigned char*>(text), &valid);
    if (!valid) {
        return std::nullopt;
    }
    return bytes;
}

// Exactly 40 hex digits, a shorter text would name another address; in mixed case with their
// checksum.
std::optional<Bytes> addressBytes(const char* text) {
    if (text == nullptr || std::strlen(digitsOf(text)) != 40 || !addressCaseHolds(digitsOf(text))) {
        return std::nullopt;
    }
    return hexBytes(text);
}

// The signed transaction comes back in the applet commands' 2,048-byte answer room. Around its
// data it holds at most 172 bytes: the list header 3, nonce 5, gas price 33, gas limit 5,
// recipient 21, value 33, the data's own header 3, v 3 (chain ids up to 255), r 33 and s 33.
static_assert(VOR_ETH_DATA_MAX == 2048 - 172, "the largest signed transaction fits the room");

std::optional<Bytes> readData(const char* text) {
    std::optional<Bytes> bytes = hexBytes(text);
    if (bytes && bytes->size() > VOR_ETH_DATA_MAX) {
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

// "" (and for hex texts "0x") stands for no bytes.
template <class Read>
std::optional<Bytes> orNone(const char* text, bool hex, Read read) {
    if (text != nullptr && (*text == '\0' || (hex && std::strcmp(text, "0x") == 0))) {
        return Bytes();
    }
    return read(text);
}

}  // namespace

std::optional<EthSigningTexts> readSigningTexts(const char* gasPrice, const char* to,
                                                const char* value, const char* data) {
    std::optional<Bytes> gasPriceBytes = decimalBytes(gasPrice);
    std::optional<Bytes> toBytes = orNone(to, true, addressBytes);
    std::optional<Bytes> valueBytes = orNone(value, false, decimalBytes);
    std::optional<Bytes> dataBytes = orNone(data, true, readData);
    if (!gasPriceBytes || !toBytes || !valueBytes || !dataBytes) {
        return std::nullopt;
    }
    return EthSigningTexts{std::move(*gasPriceBytes), std::move(*toBytes), std::move(*valueBytes),
                           std::move(*dataBytes)};
}

std::optional<EthTransferTexts> readTransferTexts(const char* to, const char* amount) {
    std::optional<Bytes> toBytes = addressBytes(to);
    std::optional<Bytes> amountBytes = decimalBytes(amount);
    if (!toBytes || !amountBytes) {
        return std::nullopt;
    }
    return EthTransferTexts{std::move(*toBytes), std::move(*amountBytes)};
}

}  // namespace vor
