#ifndef VOR_UNSIGNEDTRANSACTION_H
#define VOR_UNSIGNEDTRANSACTION_H

#include <string>
#include <vector>

#include "VOR_CoinRecords.h"
#include "uchar_vector.h"

namespace vor::detail {

using ScriptBuilder = VOR_RV (*)(std::string address, bitcoin::util::uchar_vector& scriptPub);

// The unsigned transaction layout shared by the Bitcoin and Bitcoin Cash serializers; `segwit`
// adds the marker and flag after the version and one witness placeholder before the lock time.
VOR_RV serializeUnsignedTransaction(bool segwit, ScriptBuilder buildScript,
                                    const std::vector<INPUT_BTC>& inputs,
                                    const std::vector<OUTPUT_BTC>& outputs, unsigned int lockTime,
                                    bitcoin::util::uchar_vector& unsignedTx);

// 76 A9 push(hash) 88 AC.
void appendPayToPubKeyHash(bitcoin::util::uchar_vector& script,
                           const std::vector<unsigned char>& hash);
// A9 push(hash) 87.
void appendPayToScriptHash(bitcoin::util::uchar_vector& script,
                           const std::vector<unsigned char>& hash);

}  // namespace vor::detail

#endif
