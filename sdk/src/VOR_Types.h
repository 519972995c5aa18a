/*
 * Fixed-width integer aliases and the numeric result codes that the exported C interface returns.
 * VOR_RV is 64 bits wide, and VOR_BOOL is 32 bits.
 */
#ifndef VOR_TYPES_H
#define VOR_TYPES_H
/* Basic types and the return codes shared by the whole exported interface. Plain C. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t VOR_UINT8;
typedef uint16_t VOR_UINT16;
typedef uint32_t VOR_UINT32;
typedef uint64_t VOR_UINT64;
typedef uint32_t VOR_BOOL;
typedef uint64_t VOR_RV;

/* Zero is success. Every other code is a distinct failure, and callers compare codes for equality. */
#define VOR_RV_OK 0x00ULL
#define VOR_RV_ERROR 0x01ULL
#define VOR_RV_HOST_MEMORY 0x02ULL
#define VOR_RV_EMPTY_ARGUMENT 0x03ULL
#define VOR_RV_NOT_SUPPORTED 0x04ULL
#define VOR_RV_UNKNOWN_MEMORY 0x08ULL
#define VOR_RV_MEMORY_REGISTERED 0x09ULL
#define VOR_RV_BUFFER_TOO_SMALL 0x0AULL
#define VOR_RV_OPEN_FAILED 0x61ULL
#define VOR_RV_TRANSMIT_ERROR 0x62ULL
#define VOR_RV_PIN_WRONG 0x64ULL
#define VOR_RV_SIGN_FAILED 0x65ULL
#define VOR_RV_ARGUMENT_BAD 0x66ULL
#define VOR_RV_PIN_REFUSED 0x67ULL

#ifdef __cplusplus
}
#endif

#endif
