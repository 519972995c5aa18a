#pragma once

#include <cstdint>
#include <vector>

#include "VOR_CoinRecords.h"

namespace vor {

// Whether each amount and their sum are at most the coin's money supply in its smallest units
// (21 million coins of 10^8 for Bitcoin, Bitcoin Cash and USDT's Bitcoin outputs, 84 million for
// Litecoin): no node takes a transaction that moves more. A coin type without rules says yes:
// signing refuses it.
bool withinMoneySupply(VOR_ENUM_COINTYPE_BTC coinType, const std::vector<uint64_t>& amounts);

}  // namespace vor
