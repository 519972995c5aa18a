#pragma once
// Records the device controller hands to the list model.

#include <QString>
#include <cstdint>
#include <map>
#include <string>

// The controller's copy of the library's device information record, with text fields.
struct KeyDeviceInfo {
    std::string label;
    std::string serialNumber;
    std::string bluetoothVersion;
    std::string firmwareVersion;
    uint32_t pinRetriesLeft = 0;
    uint32_t pinRetriesMax = 0;
};

// Why the device cannot be used, as the system told it: its node refused to open, or its
// reads or writes failed; with the system's error number.
struct DeviceFault {
    enum class Kind { None, OpenRefused, ReadFailed };
    Kind kind = Kind::None;
    int systemError = 0;
};

// Names the applet in the script runners' user log lines.
struct DisplayKeyInfo {
    QString appName;
    QString version;
};

// Applet id (lower-case hex) to the device's applet version (8 hex digits).
using AppletVersionMap = std::map<std::string, std::string>;
