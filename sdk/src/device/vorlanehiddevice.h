#pragma once

#include <hidapi/hidapi.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/devicetypebase.h"

namespace vor {

// One device of the family on USB HID: commands and answers travel in U2F-style HID reports
// on the fixed channel 00 00 00 01. Not for use by two threads at once.
class VorlaneHidDevice final : public DeviceTypeBase {
public:
    VorlaneHidDevice();
    // A device known by its path before any connect: a command opens it there on demand.
    explicit VorlaneHidDevice(std::string path);
    ~VorlaneHidDevice();
    VorlaneHidDevice(const VorlaneHidDevice&) = delete;
    VorlaneHidDevice& operator=(const VorlaneHidDevice&) = delete;

    // HID paths of every present device of the family, one per HID interface.
    static std::vector<std::string> enumDevice();

    uint64_t connect(std::string path) override;
    uint64_t disconnect() override;
    uint64_t sendData(const unsigned char* data, size_t len, unsigned char* out, size_t* outLen,
                      size_t timeoutMs) override;

    int write(const unsigned char* data, size_t len);
    int read(unsigned char* buf, size_t len, int timeoutMs);

    // The system's reason (an errno value) why the last open or exchange failed; 0 when it
    // succeeded or only timed out. Safe to read from any thread.
    int lastSystemError() const;

private:
    uint64_t failTransfer();
    void noteSystemError();
    bool readPacket(unsigned char* buf, int timeoutMs);

    hid_device* handle;
    [[maybe_unused]] uint16_t vendorId;  // set once, read by nothing
    [[maybe_unused]] uint16_t productId;
    std::string path;
    bool firstExchange;
    std::atomic<int> systemError;
};

}  // namespace vor
