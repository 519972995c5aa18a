// Which coins a device can serve, from its applet list and the applets' versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokentestsupport.h"

using namespace tokentest;

namespace {

// Applet ids used both to build the device's applet list and to check the coin table; kEth is the
// id that the ETH select command sends.
const std::string kBtc = "f07a35c19e8300534252000042544301";
const std::string kEth = "f07a35c19e8300534252000045544801";
const std::string kU2f = "a0000006472f0001";

// An applet on the device; an empty version makes its version query fail.
struct Applet {
    std::string aid;
    std::string version;
};

struct CoinCase {
    const char* name;
    std::vector<Applet> applets;
    // Expected result: coin names, each followed by a space.
    std::string coins;
};

class SupportedCoins : public TokenFixture, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(SupportedCoins, Listed) {
    Bytes list;
    for (const Applet& a : GetParam().applets) {
        const Bytes aid = hex(a.aid);
        // Each id becomes a TLV of tag 0x4F, a one-byte length and the id.
        list = cat(cat(list, {0x4F, static_cast<unsigned char>(aid.size())}), aid);
    }
    // A bare 9000 and then the list are the first two answers; the version answers follow in
    // applet order.
    answer({hex("9000"), cat(list, hex("9000"))});
    for (const Applet& a : GetParam().applets) {
        if (a.version.empty()) {
            responder->push(hex("6a82"));
        } else if (a.aid == kU2f) {
            // The U2F applet takes two exchanges, and its version comes after six zero bytes in
            // the second answer.
            answer({hex("9000"), hex("000000000000" + a.version + "9000")});
        } else {
            // Other applets answer in one exchange, with the 4-byte version after 6f0e8404.
            responder->push(hex("6f0e8404" + a.version + "9000"));
        }
    }
    std::string coins;
    EXPECT_EQ(token->enumSupportCoins(coins), VOR_RV_OK);
    EXPECT_EQ(coins, GetParam().coins);
}

// A coin is listed only when the version is above its row's minimum: 01070003 equals the BCH and
// LTC minimum and adds nothing, while 01070004 adds both. Names follow the applet order, then
// table order within one applet.
INSTANTIATE_TEST_SUITE_P(
    Cases, SupportedCoins,
    ::testing::Values(
        CoinCase{"btcAtBchMinimum", {{kBtc, "01070003"}}, "BTC "},
        CoinCase{"btcAboveBchMinimum", {{kBtc, "01070004"}}, "BTC BCH LTC "},
        CoinCase{"btcAboveUsdtMinimum", {{kBtc, "01080003"}}, "BTC BCH LTC USDT "},
        CoinCase{"ethAtEtcMinimum", {{kEth, "01010000"}}, "ETH "},
        CoinCase{"ethAboveEtcMinimum", {{kEth, "01010001"}}, "ETH ETC "},
        CoinCase{"deviceOrder", {{kEth, "01010001"}, {kBtc, "01070004"}}, "ETH ETC BTC BCH LTC "},
        CoinCase{"noCoinApplets", {{kU2f, "01000201"}}, ""},
        CoinCase{"failedVersionSkipped", {{kEth, ""}, {kBtc, "01000000"}}, "BTC "}),
    [](const auto& info) { return info.param.name; });

TEST_F(SupportedCoins, UnreadableListGivesNoCoins) {
    // An unreadable list still returns OK and leaves coins as it was.
    answer({hex("6d00")});
    std::string coins = "kept ";
    EXPECT_EQ(token->enumSupportCoins(coins), VOR_RV_OK);
    EXPECT_EQ(coins, "kept ");
}

TEST(SupportedCoinTable, RowsInOrder) {
    // Row order is the order in which coins appear for one applet; BTC and ETH carry the minimum
    // 0000000.
    const auto& table = vor::VorlaneSBRImpl::g_appinfo;
    const std::vector<std::vector<std::string>> expected = {
        {"BTC", kBtc, "0000000"},  {"ETH", kEth, "0000000"},  {"ETC", kEth, "01010000"},
        {"BCH", kBtc, "01070003"}, {"LTC", kBtc, "01070003"}, {"USDT", kBtc, "01080002"}};
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].coinName, expected[i][0]);
        EXPECT_EQ(hexOf(table[i].appletId), expected[i][1]);
        EXPECT_EQ(table[i].minVersion, expected[i][2]);
    }
}

}  // namespace
