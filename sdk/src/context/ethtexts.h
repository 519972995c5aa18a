#pragma once
// The caller's texts of the Ethereum functions read as the bytes they denote; a text that does
// not denote exactly one value is read as nothing, so the call is refused before it reaches the
// device.

#include <optional>
#include <vector>

namespace vor {

struct EthSigningTexts {
    std::vector<unsigned char> gasPrice;
    std::vector<unsigned char> to;  // empty for a contract creation
    std::vector<unsigned char> value;
    std::vector<unsigned char> data;
};

// Gas price and value decimal below 2^256 (an empty value is none); the recipient empty, "0x"
// or an address; the data empty or whole bytes of hex after an optional "0x", at most
// VOR_ETH_DATA_MAX of them.
std::optional<EthSigningTexts> readSigningTexts(const char* gasPrice, const char* to,
                                                const char* value, const char* data);

struct EthTransferTexts {
    std::vector<unsigned char> to;
    std::vector<unsigned char> amount;
};

// An address and a decimal amount below 2^256.
std::optional<EthTransferTexts> readTransferTexts(const char* to, const char* amount);

}  // namespace vor
