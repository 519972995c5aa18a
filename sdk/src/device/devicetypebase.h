#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vor {

// The transport a device object talks through. Objects are owned and destroyed as their
// concrete type, so the destructor is protected rather than virtual.
class DeviceTypeBase {
public:
    virtual uint64_t connect(std::string path) = 0;
    virtual uint64_t disconnect() = 0;
    virtual uint64_t sendData(const unsigned char* data, size_t len, unsigned char* out,
                              size_t* outLen, size_t timeoutMs) = 0;

protected:
    ~DeviceTypeBase() = default;
};

}  // namespace vor
