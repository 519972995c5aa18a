#ifndef VOR_BCHTRANSACTION_H
#define VOR_BCHTRANSACTION_H

#include <string>
#include <vector>

#include "VOR_CoinRecords.h"
#include "convertbits.h"
#include "uchar_vector.h"

// Unsigned transactions and output scripts of Bitcoin Cash: cashaddr addresses of 160-bit key
// and script hashes; never segwit.
namespace vor::bch {

using vor::detail::convertbits;

// Replaces `unsignedTx` by the serialized transaction; on failure leaves it as it was. The
// transaction kind is accepted and not used.
VOR_RV serializeUnsignedTX(VOR_BTC_TRANS_TYPE transType, std::vector<INPUT_BTC> inputs,
                           std::vector<OUTPUT_BTC> outputs, unsigned int lockTime,
                           bitcoin::util::uchar_vector& unsignedTx);
// Appends the output script paying to the address; appends nothing on failure.
VOR_RV buildScriptPubFromAddress(std::string address, bitcoin::util::uchar_vector& scriptPub);

}  // namespace vor::bch

#endif
