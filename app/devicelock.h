#pragma once
// Holds the library's exchange lock of one device for a scope, so that a sequence of APDUs is
// never interleaved with another thread's. When the lock cannot be had (unknown handle, time-out)
// the sequence goes on unlocked and its exchanges report the failure themselves.

#include "VOR_SDK.h"

class DeviceLock {
public:
    explicit DeviceLock(VOR_UINT16 deviceID)
        : m_deviceID(deviceID), m_held(VOR_LockDevice(deviceID) == VOR_RV_OK) {}
    ~DeviceLock() { release(); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

    // Gives the lock back early, before the device object is disconnected and destroyed.
    void release() {
        if (m_held) VOR_UnlockDevice(m_deviceID);
        m_held = false;
    }

private:
    VOR_UINT16 m_deviceID;
    bool m_held;
};
