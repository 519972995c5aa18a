// A signing on one thread while another thread queries the same device with commands that
// select other applets: every signing holds the device from its activation to its last page,
// so none of the other thread's SELECTs lands between its packages.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "btcnode.h"
#include "coinfixture.h"

namespace {

using BtcConcurrency = cointest::CoinFixture;

TEST_F(BtcConcurrency, SigningBesideAppletQueries) {
    const VOR_UINT16 ctx = createBtc(VOR_COINTYPE_BTC, VOR_BTC_TRANS_SEGWIT, "m/84'/0'/0'");
    const INPUT_BTC input{"7777777777777777777777777777777777777777777777777777777777777777", 0,
                          50000, BIP32_Path{VOR_BOOL_FALSE, 4}};
    OUTPUT_BTC output{};
    output.type = VOR_BTC_OUTPUT_PAYMENT;
    output.payment.address = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";
    output.payment.amount = 49000;

    constexpr int kRounds = 20;
    std::atomic<bool> signing{true};
    std::atomic<int> queries{0};
    std::atomic<int> queryFailures{0};
    std::thread querying([&] {
        for (int i = 0; signing || i < 2; ++i, ++queries) {
            char* text = nullptr;
            const VOR_RV rv = i % 2 == 0 ? VOR_EnumApplets(device, &text)
                                         : VOR_GetAppletVersion(device, "A0000006472F0001", &text);
            if (rv != VOR_RV_OK) ++queryFailures;
            if (text != nullptr) VOR_FreeMemory(text);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        char* raw = nullptr;
        const VOR_RV rv = VOR_SignTransactionBTC(ctx, &input, 1, &output, 1, 0, &raw);
        EXPECT_EQ(rv, VOR_RV_OK) << i;
        if (rv != VOR_RV_OK) continue;
        const btcnode::Verdict verdict =
            btcnode::verify(take(raw), btcnode::Rules::Segwit, {{"m/84'/0'/0'/0/4", 50000}});
        EXPECT_TRUE(verdict.faults.empty()) << i;
    }
    signing = false;
    querying.join();
    EXPECT_EQ(queryFailures.load(), 0);
    EXPECT_GT(queries.load(), 2);
}

}  // namespace
