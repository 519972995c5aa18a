#ifndef VOR_SDK_H
#define VOR_SDK_H
/* The exported interface of the device library. Plain C, unmangled names. */

#include "VOR_CoinRecords.h"
#include "VOR_Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by VOR_GetDeviceInfo. Fixed layout without gaps; text fields carry no terminator
   when full. */
typedef struct VOR_DeviceInfoRecord {
    char label[32];
    char serialNumber[24];
    VOR_UINT16 pinRetriesLeft;
    VOR_UINT16 pinRetriesMax;
    char bluetoothVersion[4];
    char firmwareVersion[4];
} VOR_DeviceInfoRecord;

/* Devices. Handles run from 1 to 0xFFFE: 0 and 0xFFFF are never issued. Every function may be
   called from several threads; the exchanges of one device are serialized. */
VOR_RV VOR_ListDeviceHid(VOR_UINT16 deviceIDs[8]);
VOR_RV VOR_ConnetDeviceHid(VOR_UINT16 deviceID);
VOR_RV VOR_DisconnetDeviceHid(VOR_UINT16 deviceID);
/* The system's reason (errno) of the device's last failed open or exchange, so that a node the
   user may not open, or a device that cannot be read, is told as such; 0 when its last open or
   exchange succeeded or only timed out. Unregistered handle or null: VOR_RV_ARGUMENT_BAD. */
VOR_RV VOR_GetDeviceSystemError(VOR_UINT16 deviceID, VOR_UINT32* errorNumber);

/* Device queries */
VOR_RV VOR_GetDeviceInfo(VOR_UINT16 deviceID, VOR_DeviceInfoRecord* info);
VOR_RV VOR_GetDeviceCert(VOR_UINT16 deviceID, char** cert);
VOR_BOOL VOR_IsBootLoader(VOR_UINT16 deviceID);
VOR_BOOL VOR_IsInitialize(VOR_UINT16 deviceID);
VOR_RV VOR_SendOneApdu(VOR_UINT16 deviceID, const char* apduHex, char** responseHex);
VOR_RV VOR_EnumApplets(VOR_UINT16 deviceID, char** appletList);
VOR_RV Vor_EnumSupportCoins(VOR_UINT16 deviceID, char** coinList);
VOR_RV VOR_GetAppletVersion(VOR_UINT16 deviceID, const char* appletIdHex, char** version);
VOR_RV VOR_QueryBattery(VOR_UINT16 deviceID, VOR_UINT8* level);

/* Library */
const char* VOR_GetVersion(void);
VOR_RV VOR_FreeMemory(const char* memory);

/* Exclusive use: holds the device's exchange lock for the calling thread across several calls,
   so that a sequence of APDUs (a SELECT and its query) is never interleaved with another
   thread's. Recursive on one thread; pair every successful VOR_LockDevice with
   VOR_UnlockDevice on the same thread (what a thread still holds when it ends is released
   then, and never passes to another thread). Unregistered handle or a lock not held by this
   thread: VOR_RV_ARGUMENT_BAD; the lock not obtained within the exchange time-out:
   VOR_RV_TRANSMIT_ERROR. */
VOR_RV VOR_LockDevice(VOR_UINT16 deviceID);
VOR_RV VOR_UnlockDevice(VOR_UINT16 deviceID);

/* Coin contexts. A context works with one coin family on one device; every function that takes
   a contextID selects the family's applet and resends the context's settings first unless that
   context was the last one used, with no context created and no device function that selects
   applets or sends raw APDUs called since.
   Unregistered handles, contexts of the other family and null pointers give
   VOR_RV_ARGUMENT_BAD, and so does a text argument that does not denote exactly one value,
   before anything is sent. A key-path prefix (mainPath) is "m" and per level "/" and a decimal
   index below 2^31, hardened with ' or h; the change and address index of a BIP32_Path are
   below 2^31 too (non-hardened levels). A context whose activation the device refuses at
   creation is not kept: the code is returned and no handle written. */
VOR_RV VOR_CreateContextBTC(CONTEXT_PARAMS_BTC params, VOR_UINT16 deviceID, VOR_UINT16* contextID);
VOR_RV VOR_CreateContextETH(CONTEXT_PARAMS_ETH params, VOR_UINT16 deviceID, VOR_UINT16* contextID);
VOR_RV VOR_ClearContext(VOR_UINT16 contextID);

/* On a context of either family. The PIN is decimal digits; the time-out is at most 600. */
VOR_RV VOR_ShowVirtualPwd(VOR_UINT16 contextID);
VOR_RV VOR_CancelVirtualPwd(VOR_UINT16 contextID);
VOR_RV VOR_VerifyPIN(VOR_UINT16 contextID, const char* pin, unsigned long* retry);
VOR_RV VOR_SetTimeOut(VOR_UINT16 contextID, VOR_UINT16 timeout);

/* Bitcoin family: Bitcoin, Bitcoin Cash, Litecoin, USDT. Counts, key-path lengths and change
   output indexes above 255 give VOR_RV_ARGUMENT_BAD before anything is sent, and so do a
   previous transaction id other than 64 hex digits and a payment or USDT recipient address the
   context's coin cannot pay: Bitcoin and USDT pay Base58Check versions 00 and 05 and bech32
   "bc", Litecoin Base58Check versions 30, 32 and 05 and bech32 "ltc", Bitcoin Cash cashaddr
   "bitcoincash". So do a transaction type other than legacy and segwit, a unit above 255, a
   transaction without inputs or without outputs, and an amount, or a sum of the inputs' or of
   the outputs' amounts, above the coin's money supply: 21 million coins of 10^8 units for
   Bitcoin, Bitcoin Cash and USDT, 84 million for Litecoin. */
VOR_RV VOR_GetHDNodeBTC(VOR_UINT16 contextID, BIP32_Path path, char** xpub);
VOR_RV VOR_GetMainHDNodeBTC(VOR_UINT16 contextID, char** xpub);
VOR_RV VOR_SetUnitBTC(VOR_UINT16 contextID, VOR_BTC_UNIT_TYPE unit);
VOR_RV VOR_GetAddressBTC(VOR_UINT16 contextID, BIP32_Path path, VOR_UINT32 tag, char** address);
VOR_RV VOR_SetMyAddressBTC(VOR_UINT16 contextID, BIP32_Path path, char** address);
VOR_RV VOR_SignTransactionBTC(VOR_UINT16 contextID, const INPUT_BTC* inputs, VOR_UINT16 inputCount,
                              const OUTPUT_BTC* outputs, VOR_UINT16 outputCount,
                              VOR_UINT32 lockTime, char** raw);
/* Fills outputs[0] with the Omni Layer payload and outputs[1] with the payment of 546 units to
   the recipient, whose pointer (not a copy) it keeps: the text must outlive the records. Only on
   a Bitcoin or USDT context. */
VOR_RV VOR_BuildUSDTOutputs(VOR_UINT16 contextID, const char* recipient, VOR_UINT64 amount,
                            OUTPUT_BTC outputs[2]);

/* Ethereum family: Ethereum and Ethereum Classic. The chain id of a context is 1 to 255, the
   byte the device signs. Gas price and value are decimal texts in wei below 2^256 (an empty
   value is 0); the recipient is empty or "0x" (a contract creation) or 40 hex digits, all lower
   case, all upper case or with the EIP-55 checksum in mixed case; the data whole bytes of hex
   digits, at most VOR_ETH_DATA_MAX bytes, so that the signed transaction comes back whole. Each
   text may begin with "0x"; a text that is not valid gives VOR_RV_ARGUMENT_BAD and nothing is
   sent. Results are "0x" and lower-case hex, except the extended key of format 1. */
#define VOR_ETH_DATA_MAX 1876
VOR_RV VOR_GetAddressETH(VOR_UINT16 contextID, BIP32_Path path, VOR_UINT32 tag, char** address);
VOR_RV VOR_SetMyAddressETH(VOR_UINT16 contextID, BIP32_Path path, char** address);
/* Format 0: the public key; 1: the extended public key; only the low byte counts. */
VOR_RV VOR_GetHDNodeETH(VOR_UINT16 contextID, VOR_UINT32 format, BIP32_Path path, char** key);
VOR_RV VOR_GetMainHDNodeETH(VOR_UINT16 contextID, VOR_UINT32 format, char** key);
/* Data beginning with "0xa9059cbb" is signed as an ERC-20 token transfer. */
VOR_RV VOR_SignTransactionETH(VOR_UINT16 contextID, BIP32_Path path, VOR_UINT32 nonce,
                              VOR_UINT32 gasLimit, const char* gasPrice, const char* to,
                              const char* value, const char* data, char** raw);
/* transfer(to, amount): to must be 40 hex digits, amount a decimal text below 2^256. */
VOR_RV VOR_BuildERC20AbiETH(VOR_UINT16 contextID, const char* to, const char* amount, char** abi);

/* Bluetooth: not available on this platform, each reports VOR_RV_NOT_SUPPORTED. */
VOR_RV VOR_initDevice(void);
VOR_RV VOR_enumDevices(void);
VOR_RV VOR_stopEnumDevices(void);
VOR_RV VOR_connectDevice(void* device, VOR_UINT32 deviceLen, void* options, VOR_UINT32 optionsLen);
VOR_RV VOR_cancelConnect(void* device);
VOR_RV VOR_disconnectDevice(VOR_UINT16 deviceID);
VOR_RV VOR_isDeviceConnect(VOR_UINT16 deviceID);

#ifdef __cplusplus
}
#endif

#endif
