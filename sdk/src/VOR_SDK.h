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
   VOR_UnlockDevice on the same thread. Unregistered handle or a lock not held by this thread:
   VOR_RV_ARGUMENT_BAD; the lock not obtained within the exchange time-out: VOR_RV_TRANSMIT_ERROR.
 */
VOR_RV VOR_LockDevice(VOR_UINT16 deviceID);
VOR_RV VOR_UnlockDevice(VOR_UINT16 deviceID);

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
