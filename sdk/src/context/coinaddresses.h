#pragma once

#include "VOR_CoinRecords.h"

namespace vor {

// Whether a payment of the coin can go to the address: only its own network's address forms,
// which the serializer can write as an output script. Bitcoin and USDT: Base58Check versions 00
// and 05, bech32 "bc"; Litecoin: versions 30, 32 and its older 05, bech32 "ltc"; Bitcoin Cash:
// cashaddr "bitcoincash". A text longer than the network's longest address is refused without
// decoding. A coin type without address rules says yes: signing refuses it.
bool coinPays(VOR_ENUM_COINTYPE_BTC coinType, const char* address);

}  // namespace vor
