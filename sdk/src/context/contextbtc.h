#pragma once

#include <string>
#include <vector>

#include "VOR_CoinRecords.h"
#include "context/context.h"

namespace vor {

// The Bitcoin family: the coins the BTC applet serves.
class ContextBTC : public Context {
public:
    ContextBTC(const CONTEXT_PARAMS_BTC& params, VOR_UINT16 deviceID);

    // Select, time-out, unit, coin type; the first failure ends it.
    uint64_t activeSelf() override;

    virtual uint64_t getHDNode(BIP32_Path path, std::string& xpub);
    virtual uint64_t getMainHDNode(std::string& xpub);
    virtual uint64_t getAddress(BIP32_Path path, VOR_UINT16 tag, std::string& address);
    virtual uint64_t setMyAddress(BIP32_Path path, std::string& address);
    // The signed transaction as lowercase hex; nothing reaches the device when the
    // transaction cannot be serialized.
    virtual uint64_t signTX(std::vector<INPUT_BTC> inputs, std::vector<OUTPUT_BTC> outputs,
                            uint32_t lockTime, std::string& raw);
    // Whether a payment of the context's coin can go to the address (coinPays()).
    bool canPay(const char* address) const;
    // Whether the amounts, each and summed, fit the coin's money supply (withinMoneySupply()).
    bool canMove(const std::vector<uint64_t>& amounts) const;
    // Whether USDT can go to the address: on a Bitcoin or USDT context, to a payable address.
    bool canPayUsdt(const char* address) const;
    // Keeps unit even when the device refuses it.
    virtual uint64_t setUnit(VOR_BTC_UNIT_TYPE unit);
    // The Omni Layer simple send of `amount` to `address` (the pointer itself is kept) as a
    // null-data record and a 546-unit payment record. An address USDT cannot go to
    // (canPayUsdt()) is a bad argument and the records are left alone.
    virtual uint64_t buildUSDTOutputs(const char* address, uint64_t amount, OUTPUT_BTC& payload,
                                      OUTPUT_BTC& payment);

protected:
    VOR_ENUM_COINTYPE_BTC coinType;
    VOR_BTC_TRANS_TYPE transType;
    VOR_BTC_UNIT_TYPE unitType = static_cast<VOR_BTC_UNIT_TYPE>(2);
};

}  // namespace vor
