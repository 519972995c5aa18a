/*
 * Builds the byte image of a transaction before signing: version, the segwit marker and flag when
 * asked, inputs with empty scripts, outputs built per type, one witness placeholder when segwit,
 * then the lock time. Payment scripts come from the caller's ScriptBuilder, while null-data
 * scripts are built here. Any bad input or output returns VOR_RV_ERROR and leaves unsignedTx
 * untouched, since it is assigned only at the end.
 */
#include "unsignedtransaction.h"

#include "enumbits.h"

namespace vor::detail {

void appendPayToPubKeyHash(bitcoin::util::uchar_vector& script,
                           const std::vector<unsigned char>& hash) {
    using namespace bitcoin::script;
    script << OP_DUP << OP_HASH160;
    script& hash;
    script << OP_EQUALVERIFY << OP_CHECKSIG;
}

void appendPayToScriptHash(bitcoin::util::uchar_vector& script,
                           const std::vector<unsigned char>& hash) {
    using namespace bitcoin::script;
    script << OP_HASH160;
    script& hash;
    script << OP_EQUAL;
}

VOR_RV serializeUnsignedTransaction(bool segwit, ScriptBuilder buildScript,
                                    const std::vector<INPUT_BTC>& inputs,
                                    const std::vector<OUTPUT_BTC>& outputs, unsigned int lockTime,
                                    bitcoin::util::uchar_vector& unsignedTx) {
    using bitcoin::util::uchar_vector;
    uchar_vector tx;
    tx << 1u;
    if (segwit) tx << static_cast<unsigned char>(0x00) << static_cast<unsigned char>(0x01);
    tx << uchar_vector::build_compact_size(inputs.size());
    for (const INPUT_BTC& input : inputs) {
        if (input.prevTxHash == nullptr) return VOR_RV_ERROR;
        // The hash arrives as text and is parsed into bytes, then reversed: transaction ids are
        // shown in the opposite byte order to the one serialized.
        uchar_vector id(std::string(input.prevTxHash));
        id.reverse();
        // Each input is the reversed id, the output index, an empty script (length 0, filled at
        // signing) and a sequence of all ones.
        tx << id << static_cast<unsigned int>(input.prevOutIndex)
           << static_cast<unsigned char>(0x00) << 0xffffffffu;
    }
    tx << uchar_vector::build_compact_size(outputs.size());
    for (const OUTPUT_BTC& output : outputs) {
        uchar_vector script;
        const uint32_t type = enumBits(output.type);
        if (type == VOR_BTC_OUTPUT_PAYMENT) {
            const OUTPUT_BTC_PAYMENT& payment = output.payment;
            if (payment.address == nullptr || buildScript(payment.address, script) != VOR_RV_OK) {
                return VOR_RV_ERROR;
            }
            // In each output the amount precedes the script, so the amount is written inside the
            // branch and the script after it.
            tx << static_cast<unsigned long long>(payment.amount);
        } else if (type == VOR_BTC_OUTPUT_NULL_DATA) {
            const OUTPUT_BTC_NULL_DATA& nullData = output.nullData;
            // More than the record holds would read past it.
            if (nullData.dataLength > VOR_BTC_NULL_DATA_MAX) return VOR_RV_ERROR;
            // The null-data script is one opcode byte, a one-byte length and the data bytes
            // themselves.
            script << static_cast<unsigned char>(0x6a)
                   << static_cast<unsigned char>(nullData.dataLength);
            script.insert(script.end(), nullData.data, nullData.data + nullData.dataLength);
            tx << static_cast<unsigned long long>(nullData.amount);
        } else {
            // The output count already includes it; skipping it would leave a malformed
            // transaction.
            return VOR_RV_ERROR;
        }
        tx&& script;
    }
    if (segwit) tx << static_cast<unsigned char>(0x00);
    tx << lockTime;
    unsignedTx = tx;
    return VOR_RV_OK;
}

}  // namespace vor::detail
