#include "context/moneysupply.h"

#include <optional>

namespace vor {

namespace {

constexpr uint64_t kUnitsPerCoin = 100'000'000;

std::optional<uint64_t> moneySupply(VOR_ENUM_COINTYPE_BTC coinType) {
    switch (coinType) {
        case VOR_COINTYPE_BTC:
        case VOR_COINTYPE_BCH:
        case VOR_COINTYPE_USDT:
            return 21'000'000 * kUnitsPerCoin;
        case VOR_COINTYPE_LTC:
            return 84'000'000 * kUnitsPerCoin;
        default:
            return std::nullopt;
    }
}

}  // namespace

bool withinMoneySupply(VOR_ENUM_COINTYPE_BTC coinType, const std::vector<uint64_t>& amounts) {
    const std::optional<uint64_t> supply = moneySupply(coinType);
    if (!supply) {
        return true;
    }
    // What is left of the supply, so the sum is never formed and cannot wrap.
    uint64_t left = *supply;
    for (uint64_t amount : amounts) {
        if (amount > left) {
            return false;
        }
        left -= amount;
    }
    return true;
}

}  // namespace vor
