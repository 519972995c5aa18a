#include "coinrecords_layout.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "VOR_CoinRecords.h"

namespace {

// The layout of a 64-bit caller: natural alignment, 8-byte pointers.
const size_t kExpected[kCoinRecordsLayoutCount] = {
    4,  4,  4,  4,  4,   // enumerations
    16, 0,  8,           // BIP32_Path
    40, 0,  8,  16, 24,  // INPUT_BTC
    64, 0,               // OUTPUT_BTC, type
    8,  16, 24, 32,      // payment variant
    8,  16, 18, 46,      // null-data variant
    24, 0,  8,  16,      // CONTEXT_PARAMS_BTC
    16, 0,  8,           // CONTEXT_PARAMS_ETH
    1,  1,  1,  2,  1,   // VOR_BOOL_TRUE, SEGWIT, BCH, unit 2, NULL_DATA
};

}  // namespace

TEST(CoinRecords, CLayoutIsTheDocumentedOne) {
    static_assert(sizeof(void*) == 8, "the expected table is that of a 64-bit build");
    size_t values[kCoinRecordsLayoutCount] = {};
    vorCoinRecordsLayoutC(values);
    for (size_t i = 0; i < kCoinRecordsLayoutCount; ++i) {
        EXPECT_EQ(values[i], kExpected[i]) << "entry " << i;
    }
}

TEST(CoinRecords, CxxSeesTheSameLayout) {
    EXPECT_EQ(sizeof(OUTPUT_BTC), kExpected[13]);
    EXPECT_EQ(offsetof(OUTPUT_BTC, nullData.data), kExpected[21]);
    EXPECT_EQ(offsetof(OUTPUT_BTC, payment.path), kExpected[18]);
    EXPECT_EQ(sizeof(INPUT_BTC), kExpected[8]);
    EXPECT_EQ(offsetof(INPUT_BTC, path), kExpected[12]);
    EXPECT_EQ(sizeof(CONTEXT_PARAMS_BTC), kExpected[23]);
    EXPECT_EQ(sizeof(CONTEXT_PARAMS_ETH), kExpected[27]);
    // Every 32-bit value a caller passes is a value of the enumeration.
    EXPECT_EQ(sizeof(VOR_ENUM_COINTYPE_BTC), 4u);
    EXPECT_EQ(static_cast<unsigned>(VOR_ENUM_COINTYPE_BTC_MAX), 0x7fffffffu);
}
