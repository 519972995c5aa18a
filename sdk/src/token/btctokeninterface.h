#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VOR_CoinRecords.h"

namespace vor {

// The commands of the token's BTC applet, which serves Bitcoin, Bitcoin Cash, Litecoin and
// USDT. Key paths travel as their characters.
class BTCTokenInterface {
public:
    virtual ~BTCTokenInterface() = default;

    virtual uint64_t selectApplet_BTC() = 0;
    virtual uint64_t setUnit_BTC(VOR_BTC_UNIT_TYPE unit) = 0;
    virtual uint64_t setCoinType_BTC(VOR_ENUM_COINTYPE_BTC coinType) = 0;
    // Sends amounts, input paths, the unsigned transaction and the change entries, then reads
    // the signed transaction back; every value must fit its one-byte field.
    virtual uint64_t signTX_BTC(VOR_BTC_TRANS_TYPE transType, unsigned short inputCount,
                                std::vector<unsigned long long> amounts,
                                std::vector<std::string> inputPaths,
                                std::vector<unsigned short> changeIndexes,
                                std::vector<std::string> changePaths,
                                std::vector<unsigned char> unsignedTx,
                                std::vector<unsigned char>& signedTx) = 0;
    virtual uint64_t getHDNode_BTC(VOR_BTC_TRANS_TYPE transType, std::string path,
                                   std::string& xpub) = 0;
    virtual uint64_t getAddress_BTC(VOR_BTC_TRANS_TYPE transType, std::string path,
                                    unsigned short tag, std::string& address) = 0;
};

}  // namespace vor
