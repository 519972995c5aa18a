/* Compiled as C: the coin records as a C caller lays them out. */
#include "coinrecords_layout.h"

#include <stddef.h>

#include "VOR_CoinRecords.h"

/* Writes 35 entries in a fixed order: enumeration sizes, record sizes and field offsets, the size
   of the null-data buffer, then five enumerator values. The caller must supply
   kCoinRecordsLayoutCount slots and compare them entry by entry against its table. */
void vorCoinRecordsLayoutC(size_t* values) {
    size_t i = 0;
    values[i++] = sizeof(VOR_ENUM_BOOL);
    values[i++] = sizeof(VOR_BTC_TRANS_TYPE);
    values[i++] = sizeof(VOR_ENUM_COINTYPE_BTC);
    values[i++] = sizeof(VOR_BTC_UNIT_TYPE);
    values[i++] = sizeof(VOR_BTC_OUTPUT_TYPE);
    values[i++] = sizeof(BIP32_Path);
    values[i++] = offsetof(BIP32_Path, change);
    values[i++] = offsetof(BIP32_Path, addressIndex);
    values[i++] = sizeof(INPUT_BTC);
    values[i++] = offsetof(INPUT_BTC, prevTxHash);
    values[i++] = offsetof(INPUT_BTC, prevOutIndex);
    values[i++] = offsetof(INPUT_BTC, amount);
    values[i++] = offsetof(INPUT_BTC, path);
    values[i++] = sizeof(OUTPUT_BTC);
    values[i++] = offsetof(OUTPUT_BTC, type);
    values[i++] = offsetof(OUTPUT_BTC, payment.address);
    values[i++] = offsetof(OUTPUT_BTC, payment.amount);
    values[i++] = offsetof(OUTPUT_BTC, payment.isChange);
    values[i++] = offsetof(OUTPUT_BTC, payment.path);
    values[i++] = offsetof(OUTPUT_BTC, nullData.amount);
    values[i++] = offsetof(OUTPUT_BTC, nullData.dataLength);
    values[i++] = offsetof(OUTPUT_BTC, nullData.data);
    /* The operand of sizeof is never evaluated, so the null pointer is not dereferenced; this
       gives the array's declared length in bytes. */
    values[i++] = sizeof(((OUTPUT_BTC*)0)->nullData.data);
    values[i++] = sizeof(CONTEXT_PARAMS_BTC);
    values[i++] = offsetof(CONTEXT_PARAMS_BTC, coinType);
    values[i++] = offsetof(CONTEXT_PARAMS_BTC, mainPath);
    values[i++] = offsetof(CONTEXT_PARAMS_BTC, transType);
    values[i++] = sizeof(CONTEXT_PARAMS_ETH);
    values[i++] = offsetof(CONTEXT_PARAMS_ETH, mainPath);
    values[i++] = offsetof(CONTEXT_PARAMS_ETH, chainId);
    /* The enumerators are stored as numbers, so the table also fixes their values as a C compiler
       assigns them. */
    values[i++] = (size_t)VOR_BOOL_TRUE;
    values[i++] = (size_t)VOR_BTC_TRANS_SEGWIT;
    values[i++] = (size_t)VOR_COINTYPE_BCH;
    values[i++] = (size_t)VOR_BTC_UNIT_BTC;
    values[i++] = (size_t)VOR_BTC_OUTPUT_NULL_DATA;
}
