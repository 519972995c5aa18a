#ifndef VOR_COINRECORDS_H
#define VOR_COINRECORDS_H
/* Records and enumerations of the coin half of the exported interface. Plain C.
 * Text fields are zero-terminated strings owned by the caller. Every enumeration carries a
 * 0x7FFFFFFF member so that it is 32 bits wide and any 32-bit value a caller passes is valid. */

#include "VOR_Types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    VOR_BOOL_FALSE = 0,
    VOR_BOOL_TRUE = 1,
    VOR_ENUM_BOOL_MAX = 0x7FFFFFFF
} VOR_ENUM_BOOL;

typedef enum {
    VOR_BTC_TRANS_LEGACY = 0,
    VOR_BTC_TRANS_SEGWIT = 1,
    VOR_BTC_TRANS_TYPE_MAX = 0x7FFFFFFF
} VOR_BTC_TRANS_TYPE;

/* 1 selects the Bitcoin Cash rules, the others the Bitcoin rules; the applet gets the number. */
typedef enum {
    VOR_COINTYPE_BTC = 0,
    VOR_COINTYPE_BCH = 1,
    VOR_COINTYPE_LTC = 2,
    VOR_COINTYPE_USDT = 3,
    VOR_ENUM_COINTYPE_BTC_MAX = 0x7FFFFFFF
} VOR_ENUM_COINTYPE_BTC;

/* Display unit on the device; the library passes the number on without reading it, as the one
   byte the applet takes. */
typedef enum {
    VOR_BTC_UNIT_SATOSHI = 0,
    VOR_BTC_UNIT_MBTC = 1,
    VOR_BTC_UNIT_BTC = 2,
    VOR_BTC_UNIT_TYPE_MAX = 0x7FFFFFFF
} VOR_BTC_UNIT_TYPE;

typedef enum {
    VOR_BTC_OUTPUT_PAYMENT = 0,
    VOR_BTC_OUTPUT_NULL_DATA = 1,
    VOR_BTC_OUTPUT_TYPE_MAX = 0x7FFFFFFF
} VOR_BTC_OUTPUT_TYPE;

/* Room for the data of a null-data output (the OP_RETURN payload). */
#define VOR_BTC_NULL_DATA_MAX 46

typedef struct {
    VOR_ENUM_BOOL change;
    VOR_UINT64 addressIndex;
} BIP32_Path;

typedef struct {
    const char* prevTxHash;
    VOR_UINT16 prevOutIndex;
    VOR_UINT64 amount;
    BIP32_Path path;
} INPUT_BTC;

typedef struct {
    const char* address;
    VOR_UINT64 amount;
    VOR_ENUM_BOOL isChange;
    BIP32_Path path;
} OUTPUT_BTC_PAYMENT;

typedef struct {
    VOR_UINT64 amount;
    VOR_UINT16 dataLength;
    VOR_UINT8 data[VOR_BTC_NULL_DATA_MAX];
} OUTPUT_BTC_NULL_DATA;

/* `type` selects the variant; both share the storage after it, so every record of an array
 * has the same size. */
typedef struct {
    VOR_BTC_OUTPUT_TYPE type;
    union {
        OUTPUT_BTC_PAYMENT payment;
        OUTPUT_BTC_NULL_DATA nullData;
    };
} OUTPUT_BTC;

typedef struct {
    VOR_ENUM_COINTYPE_BTC coinType;
    const char* mainPath;
    VOR_BTC_TRANS_TYPE transType;
} CONTEXT_PARAMS_BTC;

typedef struct {
    const char* mainPath;
    int32_t chainId;
} CONTEXT_PARAMS_ETH;

#ifdef __cplusplus
}
#endif

#endif
