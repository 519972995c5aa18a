/*
 * Builds output scripts for Bitcoin and Litecoin addresses and passes that builder to the shared
 * serializer. An address is first tried as Base58Check, and only when that fails is it read as
 * bech32. Base58 payloads choose their script by version byte. Bech32 ones are regrouped from
 * 5-bit values into a witness program. The segwit flag of the serialized transaction is true only
 * for the segwit transaction kind.
 */
#include "btctransaction.h"

#include "formats/base58.h"
#include "formats/bech32.h"
#include "unsignedtransaction.h"

namespace vor::btc {

namespace {

constexpr size_t kHash160Size = 20;
constexpr size_t kWitnessScriptHashSize = 32;

VOR_RV scriptFromBase58(const std::vector<unsigned char>& payload,
                        bitcoin::util::uchar_vector& scriptPub) {
    // With no version byte there is nothing to switch on, and returning here keeps payload.begin()
    // + 1 inside the vector.
    if (payload.empty()) return VOR_RV_ERROR;
    const std::vector<unsigned char> hash(payload.begin() + 1, payload.end());
    // Anything but a 160-bit hash would pay to a script nobody can satisfy.
    if (hash.size() != kHash160Size) return VOR_RV_ERROR;
    // For example, version 0x05 followed by 20 hash bytes gives a script-hash script, while
    // version 0x30 with 20 bytes gives a key-hash one.
    switch (payload[0]) {
        case 0x00:
        case 0x30:
            vor::detail::appendPayToPubKeyHash(scriptPub, hash);
            return VOR_RV_OK;
        case 0x05:
        case 0x32:
            vor::detail::appendPayToScriptHash(scriptPub, hash);
            return VOR_RV_OK;
        default:
            return VOR_RV_ERROR;
    }
}

VOR_RV scriptFromBech32(const std::string& address, bitcoin::util::uchar_vector& scriptPub) {
    const auto decoded = bech32::decode(address);
    const std::vector<unsigned char>& values = decoded.second;
    // Bitcoin's and Litecoin's parts: the same witness scripts on either network.
    if ((decoded.first != "bc" && decoded.first != "ltc") || values.empty()) return VOR_RV_ERROR;
    // Only version 0 has the script 00 push(program); a later version written that way could
    // never be spent.
    if (values[0] != 0) return VOR_RV_ERROR;
    std::vector<unsigned char> program;
    // Regrouping without padding fails when left-over bits are not zero, so such text is refused.
    if (!convertbits<5, 8, false>(program,
                                  std::vector<unsigned char>(values.begin() + 1, values.end()))) {
        return VOR_RV_ERROR;
    }
    // 20 bytes is a key-hash program and 32 a script-hash one. For example, 32 five-bit values are
    // 160 bits, which makes exactly 20 bytes.
    if (program.size() != kHash160Size && program.size() != kWitnessScriptHashSize) {
        return VOR_RV_ERROR;
    }
    scriptPub << static_cast<unsigned char>(0x00);
    scriptPub& program;
    return VOR_RV_OK;
}

}  // namespace

VOR_RV buildScriptPubFromAddress(std::string address, bitcoin::util::uchar_vector& scriptPub) {
    std::vector<unsigned char> payload;
    // The checksum decides: any text that fails it, bech32 text included, falls through to the
    // bech32 reader.
    if (base58::DecodeBase58Check(address, payload)) return scriptFromBase58(payload, scriptPub);
    return scriptFromBech32(address, scriptPub);
}

VOR_RV serializeUnsignedTX(VOR_BTC_TRANS_TYPE transType, std::vector<INPUT_BTC> inputs,
                           std::vector<OUTPUT_BTC> outputs, unsigned int lockTime,
                           bitcoin::util::uchar_vector& unsignedTx) {
    return vor::detail::serializeUnsignedTransaction(transType == VOR_BTC_TRANS_SEGWIT,
                                                     &buildScriptPubFromAddress, inputs, outputs,
                                                     lockTime, unsignedTx);
}

}  // namespace vor::btc
