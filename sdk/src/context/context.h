#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VOR_CoinRecords.h"
#include "VOR_Types.h"
#include "token/tokeninterface.h"

namespace vor {

// One coin family on one device. The device is looked up by handle on every operation and
// never owned, so a context outlives a device that went away and then reports a bad argument.
class Context {
public:
    Context(VOR_UINT16 deviceID, std::string mainPath);
    virtual ~Context() = default;

    virtual uint64_t showVirtualPwd();
    virtual uint64_t cancelVirtualPwd();
    virtual uint64_t verifyPIN(const char* pin, unsigned long& retry);
    // Selects the family's applet and sends the context's settings.
    virtual uint64_t activeSelf() = 0;
    // Keeps t even when the device refuses it, so later activations send it.
    virtual uint64_t setTimeout(VOR_UINT16 t);
    virtual Context* getSelf();

    // mainPath "/" change "/" index; nothing is validated or marked hardened.
    std::string full_bip32_path(const BIP32_Path& path) const;

    // The registered device, or null when it is gone.
    std::shared_ptr<TokenInterface> device() const;

protected:
    VOR_UINT16 deviceID;
    std::string mainPath;
    VOR_UINT16 timeout = 240;
};

}  // namespace vor
