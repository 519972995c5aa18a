// Signing of Bitcoin-family transactions and the outputs of a USDT transfer.
#include <algorithm>

#include "bchtransaction.h"
#include "btctransaction.h"
#include "context/coinaddresses.h"
#include "context/contextbtc.h"
#include "context/moneysupply.h"
#include "enumbits.h"
#include "uchar_vector.h"

namespace vor {

namespace {

// The fixed amount given to the payment output that buildUSDTOutputs pairs with the data record.
constexpr uint64_t kUsdtDustAmount = 546;
// "omni", version 0, simple send, property 31.
const char kOmniSimpleSendHeader[] = "6f6d6e69000000000000001f";

// Any nonzero value counts, also one the enumeration has no room for.
bool isSet(const VOR_ENUM_BOOL& flag) { return enumBits(flag) != 0; }

}  // namespace

bool ContextBTC::canPay(const char* address) const { return coinPays(coinType, address); }

bool ContextBTC::canMove(const std::vector<uint64_t>& amounts) const {
    return withinMoneySupply(coinType, amounts);
}

// The Omni Layer records of USDT live on Bitcoin alone.
bool ContextBTC::canPayUsdt(const char* address) const {
    return (coinType == VOR_COINTYPE_BTC || coinType == VOR_COINTYPE_USDT) && canPay(address);
}

uint64_t ContextBTC::signTX(std::vector<INPUT_BTC> inputs, std::vector<OUTPUT_BTC> outputs,
                            uint32_t lockTime, std::string& raw) {
    // Without a device nothing can sign, so the call ends before any serialization.
    auto token = device();
    if (!token) {
        return VOR_RV_ARGUMENT_BAD;
    }
    std::vector<unsigned long long> amounts;
    std::vector<std::string> inputPaths;
    // Amounts and full key paths are kept index for index with the inputs, which is how they are
    // handed to the device.
    for (const INPUT_BTC& input : inputs) {
        amounts.push_back(input.amount);
        inputPaths.push_back(full_bip32_path(input.path));
    }
    std::vector<unsigned short> changeIndexes;
    std::vector<std::string> changePaths;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const OUTPUT_BTC& output = outputs[i];
        // Only payment outputs flagged as change reach the device, each by its position in the
        // output list and its full key path. For example, change at output 1 gives index 1.
        if (enumBits(output.type) == VOR_BTC_OUTPUT_PAYMENT && isSet(output.payment.isChange)) {
            changeIndexes.push_back(static_cast<unsigned short>(i));
            changePaths.push_back(full_bip32_path(output.payment.path));
        }
    }

    bitcoin::util::uchar_vector unsignedTx;
    // A coin outside the four handled below keeps NOT_SUPPORTED, which is returned before the
    // device is reached.
    uint64_t rv = VOR_RV_NOT_SUPPORTED;
    if (coinType == VOR_COINTYPE_BTC || coinType == VOR_COINTYPE_LTC ||
        coinType == VOR_COINTYPE_USDT) {
        // USDT is serialized exactly as Bitcoin is.
        rv = btc::serializeUnsignedTX(transType, inputs, outputs, lockTime, unsignedTx);
    } else if (coinType == VOR_COINTYPE_BCH) {
        rv = bch::serializeUnsignedTX(transType, inputs, outputs, lockTime, unsignedTx);
    }
    if (rv != VOR_RV_OK) {
        return rv;
    }

    std::vector<unsigned char> signedTx;
    rv = token->signTX_BTC(transType, static_cast<unsigned short>(inputs.size()), amounts,
                           inputPaths, changeIndexes, changePaths, unsignedTx, signedTx);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // The signed bytes leave as hex text in raw, which is left untouched on every failure above.
    raw = bitcoin::util::uchar_vector(signedTx).getHex();
    return VOR_RV_OK;
}

uint64_t ContextBTC::buildUSDTOutputs(const char* address, uint64_t amount, OUTPUT_BTC& payload,
                                      OUTPUT_BTC& payment) {
    // The recipient is checked here as well, so this method refuses an unpayable address by
    // itself.
    if (!canPayUsdt(address)) {
        return VOR_RV_ARGUMENT_BAD;
    }
    bitcoin::util::uchar_vector data{std::string(kOmniSimpleSendHeader)};
    // The amount follows the header as eight big-endian bytes, so 1 gives 00 00 00 00 00 00 00 01.
    for (int shift = 56; shift >= 0; shift -= 8) {
        data.push_back(static_cast<unsigned char>(amount >> shift));
    }
    payload.type = VOR_BTC_OUTPUT_NULL_DATA;
    // The record output carries no value; only the payment output carries the fixed amount.
    payload.nullData.amount = 0;
    payload.nullData.dataLength = static_cast<VOR_UINT16>(data.size());
    std::copy(data.begin(), data.end(), payload.nullData.data);

    payment.type = VOR_BTC_OUTPUT_PAYMENT;
    payment.payment.address = address;
    payment.payment.amount = kUsdtDustAmount;
    payment.payment.isChange = VOR_BOOL_FALSE;
    return VOR_RV_OK;
}

}  // namespace vor
