#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vor {

// The commands of the token's ETH applet. Key paths travel as their characters; the signing
// elements as the byte strings the applet puts into the transaction.
class ETHTokenInterface {
public:
    virtual ~ETHTokenInterface() = default;

    virtual uint64_t selectApplet_ETH() = 0;
    // "0x" and the lower-case hex of the address bytes.
    virtual uint64_t getAddress_ETH(std::string path, unsigned short tag, std::string& address) = 0;
    // Format 0: "0x" and the hex of the public key bytes; format 1: the extended-key text.
    virtual uint64_t getHDNode_ETH(unsigned char format, std::string path, std::string& key) = 0;
    // The ERC-20 flag picks the token-transfer instruction; the answer is the signed transaction.
    virtual uint64_t signTX_ETH(bool isERC20, std::vector<unsigned char> nonce,
                                std::vector<unsigned char> gasPrice,
                                std::vector<unsigned char> gasLimit, std::vector<unsigned char> to,
                                std::vector<unsigned char> value, std::vector<unsigned char> data,
                                std::vector<unsigned char> path, std::vector<unsigned char> chainId,
                                std::vector<unsigned char>& signedTx) = 0;
};

}  // namespace vor
