/*
 * Turns Bitcoin Cash cashaddr text into output scripts and hands that builder to the shared
 * unsigned-transaction serializer. buildScriptPubFromAddress decodes the address, regroups its
 * 5-bit values into bytes, and reads the first byte as the kind: 0x00 gives a key-hash script and
 * 0x08 a script-hash one. serializeUnsignedTX always passes false as the segwit flag.
 */
#include "bchtransaction.h"

#include "formats/cashaddr.h"
#include "unsignedtransaction.h"

namespace vor::bch {

namespace {
constexpr size_t kHash160Size = 20;
}

VOR_RV buildScriptPubFromAddress(std::string address, bitcoin::util::uchar_vector& scriptPub) {
    const auto decoded = cashaddr::Decode(address);
    std::vector<unsigned char> payload;
    // Left-over bits that are not zero padding mean the text is not a cashaddr encoding.
    if (!convertbits<5, 8, false>(payload, decoded.second) || payload.empty()) {
        return VOR_RV_ERROR;
    }
    // The kind byte is dropped, and what remains must be exactly the 20-byte hash; a 21-byte
    // payload passes.
    const std::vector<unsigned char> hash(payload.begin() + 1, payload.end());
    if (hash.size() != kHash160Size) return VOR_RV_ERROR;
    switch (payload[0]) {
        case 0x00:
            vor::detail::appendPayToPubKeyHash(scriptPub, hash);
            return VOR_RV_OK;
        case 0x08:
            vor::detail::appendPayToScriptHash(scriptPub, hash);
            return VOR_RV_OK;
        default:
            return VOR_RV_ERROR;
    }
}

VOR_RV serializeUnsignedTX(VOR_BTC_TRANS_TYPE, std::vector<INPUT_BTC> inputs,
                           std::vector<OUTPUT_BTC> outputs, unsigned int lockTime,
                           bitcoin::util::uchar_vector& unsignedTx) {
    return vor::detail::serializeUnsignedTransaction(false, &buildScriptPubFromAddress, inputs,
                                                     outputs, lockTime, unsignedTx);
}

}  // namespace vor::bch
