#pragma once
// The host end of one HID path, framing whole commands as the transport does, through the
// simulated hidapi.

#include <optional>
#include <string>

#include "simbus.h"

struct hid_device_;

namespace vorsim {

class HidHost {
public:
    explicit HidHost(const std::string& path);
    ~HidHost();
    HidHost(const HidHost&) = delete;
    HidHost& operator=(const HidHost&) = delete;

    bool isOpen() const { return device_ != nullptr; }
    // The whole answer, or nullopt when the path fails (a device that left, for example).
    std::optional<Bytes> exchange(const Bytes& command);
    std::optional<std::string> exchangeHex(const std::string& hex);

private:
    hid_device_* device_ = nullptr;
};

}  // namespace vorsim
