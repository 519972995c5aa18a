// The Bluetooth transport does not exist on this platform.
#include "VOR_SDK.h"

extern "C" {

VOR_RV VOR_initDevice(void) { return VOR_RV_NOT_SUPPORTED; }
VOR_RV VOR_enumDevices(void) { return VOR_RV_NOT_SUPPORTED; }
VOR_RV VOR_stopEnumDevices(void) { return VOR_RV_NOT_SUPPORTED; }
VOR_RV VOR_connectDevice(void*, VOR_UINT32, void*, VOR_UINT32) { return VOR_RV_NOT_SUPPORTED; }
VOR_RV VOR_cancelConnect(void*) { return VOR_RV_NOT_SUPPORTED; }
VOR_RV VOR_disconnectDevice(VOR_UINT16) { return VOR_RV_NOT_SUPPORTED; }
VOR_RV VOR_isDeviceConnect(VOR_UINT16) { return VOR_RV_NOT_SUPPORTED; }

}  // extern "C"
