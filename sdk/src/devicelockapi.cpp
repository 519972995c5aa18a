// Exclusive use of a device across several exported calls by one thread.
#include <map>
#include <memory>
#include <vector>

#include "VOR_SDK.h"
#include "deviceregistry.h"
#include "exportguard.h"

namespace {

// The devices this thread holds, one entry per successful lock. Holding the object keeps it
// alive, so the unlock finds it even after a listing dropped it. What the thread still holds
// when it ends is released then: the lock must not wait for a thread that is gone, nor pass to
// a later thread given the same id.
class HeldDevices {
public:
    HeldDevices() = default;
    HeldDevices(const HeldDevices&) = delete;
    HeldDevices& operator=(const HeldDevices&) = delete;
    ~HeldDevices() {
        for (auto& entry : byHandle) {
            for (auto& token : entry.second) {
                token->unlockExchanges();
            }
        }
    }

    std::map<VOR_UINT16, std::vector<std::shared_ptr<vor::TokenInterface>>> byHandle;
};

thread_local HeldDevices t_held;

}  // namespace

extern "C" {

VOR_RV VOR_LockDevice(VOR_UINT16 deviceID) {
    return vor::guarded([&]() -> VOR_RV {
        auto token = vor::deviceRegistry()->getOne(deviceID);
        if (!token) {
            return VOR_RV_ARGUMENT_BAD;
        }
        auto& held = t_held.byHandle[deviceID];
        held.reserve(held.size() + 1);
        if (!token->lockExchanges()) {
            return VOR_RV_TRANSMIT_ERROR;
        }
        held.push_back(std::move(token));
        return VOR_RV_OK;
    });
}

VOR_RV VOR_UnlockDevice(VOR_UINT16 deviceID) {
    return vor::guarded([&]() -> VOR_RV {
        auto found = t_held.byHandle.find(deviceID);
        if (found == t_held.byHandle.end() || found->second.empty()) {
            return VOR_RV_ARGUMENT_BAD;
        }
        std::shared_ptr<vor::TokenInterface> token = std::move(found->second.back());
        found->second.pop_back();
        if (found->second.empty()) {
            t_held.byHandle.erase(found);
        }
        token->unlockExchanges();
        return VOR_RV_OK;
    });
}

}  // extern "C"
