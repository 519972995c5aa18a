#ifndef VOR_BTCTRANSACTION_H
#define VOR_BTCTRANSACTION_H

#include <string>
#include <vector>

#include "VOR_CoinRecords.h"
#include "convertbits.h"
#include "uchar_vector.h"

// Unsigned transactions and output scripts of Bitcoin and Litecoin: Base58Check addresses of
// versions 00, 30 (key hash) and 05, 32 (script hash), and bech32 "bc" and "ltc" addresses of
// witness version 0. Which of them a coin may pay is not decided here (coinPays()).
namespace vor::btc {

using vor::detail::convertbits;

// Replaces `unsignedTx` by the serialized transaction; on failure leaves it as it was.
VOR_RV serializeUnsignedTX(VOR_BTC_TRANS_TYPE transType, std::vector<INPUT_BTC> inputs,
                           std::vector<OUTPUT_BTC> outputs, unsigned int lockTime,
                           bitcoin::util::uchar_vector& unsignedTx);
// Appends the output script paying to the address; appends nothing on failure.
VOR_RV buildScriptPubFromAddress(std::string address, bitcoin::util::uchar_vector& scriptPub);

}  // namespace vor::btc

#endif
