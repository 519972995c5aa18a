// Key-path texts of the contexts: prefix, change and index, nothing validated or added.
#include <gtest/gtest.h>

#include "context/contextbtc.h"
#include "context/tostring.h"

namespace {

// change is signed so that a negative level can be checked as it is printed, for example "-1".
struct PathCase {
    const char* prefix;
    int32_t change;
    uint64_t index;
    const char* expected;
};

class KeyPath : public ::testing::TestWithParam<PathCase> {};

// The context's prefix is joined with "/change/index" and nothing is checked or added. An empty
// prefix gives "/1/5", UINT64_MAX is printed in full, and -1 and 2 pass through unchanged.
TEST_P(KeyPath, FullPath) {
    const PathCase& c = GetParam();
    const CONTEXT_PARAMS_BTC params{VOR_COINTYPE_BTC, c.prefix, VOR_BTC_TRANS_LEGACY};
    const vor::ContextBTC context(params, 1);
    const BIP32_Path path{static_cast<VOR_ENUM_BOOL>(c.change), c.index};
    EXPECT_EQ(context.full_bip32_path(path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyPath,
                         ::testing::Values(PathCase{"m/44'/60'/0'", 0, 0, "m/44'/60'/0'/0/0"},
                                           PathCase{"m/44'/0'/0'", 1, 7, "m/44'/0'/0'/1/7"},
                                           PathCase{"", 1, 5, "/1/5"},
                                           PathCase{"m", 0, UINT64_MAX, "m/0/18446744073709551615"},
                                           PathCase{"m", -1, 3, "m/-1/3"},
                                           PathCase{"m", 2, 3, "m/2/3"}));

// An enumeration is printed as its number: VOR_BTC_TRANS_SEGWIT gives "1".
TEST(ToString, EnumerationAsItsNumber) {
    EXPECT_EQ(vor::to_string(VOR_BTC_TRANS_SEGWIT), "1");
    EXPECT_EQ(vor::to_string(18446744073709551615ULL), "18446744073709551615");
}

// getSelf returns the address of the object it is called on.
TEST(ContextSelf, GetSelfIsTheObject) {
    const CONTEXT_PARAMS_BTC params{VOR_COINTYPE_BTC, "m", VOR_BTC_TRANS_LEGACY};
    vor::ContextBTC context(params, 1);
    EXPECT_EQ(context.getSelf(), &context);
}

}  // namespace
