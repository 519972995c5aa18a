// The exported coin functions that create and clear contexts and those that work on a context
// of either family.
#include <memory>

#include "VOR_SDK.h"
#include "context/contextbtc.h"
#include "context/contextcall.h"
#include "context/contexteth.h"
#include "context/keypathtext.h"
#include "deviceregistry.h"
#include "enumbits.h"

namespace {

// Registers the context and activates it directly; the activation's code. Only a context whose
// settings the device took is kept and its handle written. Its applet is selected either way, so
// no other context stays marked, and neither does this one: its first use activates it again.
VOR_RV createContext(VOR_UINT16 deviceID, VOR_UINT16* contextID,
                     const std::shared_ptr<vor::Context>& context) {
    const std::shared_ptr<vor::TokenInterface> token = vor::deviceRegistry()->getOne(deviceID);
    if (!token) {
        return VOR_RV_ARGUMENT_BAD;
    }
    const VOR_UINT16 handle = vor::contextRegistry()->addOne(context);
    if (handle == 0) {
        return VOR_RV_HOST_MEMORY;  // every handle is in use
    }
    vor::ExclusiveUse hold(*token);
    vor::contextRegistry()->clearLast();
    const VOR_RV rv = context->activeSelf();
    if (rv != VOR_RV_OK) {
        vor::contextRegistry()->clearOne(handle);
        return rv;
    }
    *contextID = handle;
    return VOR_RV_OK;
}

// Any other character would reach the device as a wrong digit and cost a try.
bool isDigits(const char* pin) {
    for (; *pin != '\0'; ++pin) {
        if (*pin < '0' || *pin > '9') return false;
    }
    return true;
}

}  // namespace

extern "C" {

VOR_RV VOR_CreateContextBTC(CONTEXT_PARAMS_BTC params, VOR_UINT16 deviceID, VOR_UINT16* contextID) {
    return vor::guarded([&]() -> VOR_RV {
        if (params.mainPath == nullptr || !vor::isKeyPathText(params.mainPath) ||
            contextID == nullptr) {
            return VOR_RV_ARGUMENT_BAD;
        }
        // The applet gets the coin type's low byte: a larger number would reach it as another
        // coin. A transaction of any other type could be neither serialized nor signed.
        const uint32_t transType = vor::enumBits(params.transType);
        if (vor::enumBits(params.coinType) > 0xFF ||
            (transType != VOR_BTC_TRANS_LEGACY && transType != VOR_BTC_TRANS_SEGWIT)) {
            return VOR_RV_ARGUMENT_BAD;
        }
        return createContext(deviceID, contextID,
                             std::make_shared<vor::ContextBTC>(params, deviceID));
    });
}

VOR_RV VOR_CreateContextETH(CONTEXT_PARAMS_ETH params, VOR_UINT16 deviceID, VOR_UINT16* contextID) {
    return vor::guarded([&]() -> VOR_RV {
        // The device signs the chain id's low byte alone: a larger one would be signed for
        // another chain, where the transaction could be replayed. Chain id 0 names no chain; its
        // signature carries a v no node reads.
        if (params.mainPath == nullptr || !vor::isKeyPathText(params.mainPath) ||
            contextID == nullptr || params.chainId < 1 || params.chainId > 0xFF) {
            return VOR_RV_ARGUMENT_BAD;
        }
        return createContext(
            deviceID, contextID,
            std::make_shared<vor::ContextETH>(params.mainPath, params.chainId, deviceID));
    });
}

VOR_RV VOR_ClearContext(VOR_UINT16 contextID) {
    return vor::guarded([&]() -> VOR_RV {
        vor::contextRegistry()->clearOne(contextID);
        return VOR_RV_OK;
    });
}

VOR_RV VOR_ShowVirtualPwd(VOR_UINT16 contextID) {
    return vor::withContext<vor::Context>(contextID,
                                          [](vor::Context& c) { return c.showVirtualPwd(); });
}

VOR_RV VOR_CancelVirtualPwd(VOR_UINT16 contextID) {
    return vor::withContext<vor::Context>(contextID,
                                          [](vor::Context& c) { return c.cancelVirtualPwd(); });
}

VOR_RV VOR_VerifyPIN(VOR_UINT16 contextID, const char* pin, unsigned long* retry) {
    if (pin == nullptr || retry == nullptr || !isDigits(pin)) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return vor::withContext<vor::Context>(
        contextID, [&](vor::Context& c) { return c.verifyPIN(pin, *retry); });
}

VOR_RV VOR_SetTimeOut(VOR_UINT16 contextID, VOR_UINT16 timeout) {
    return vor::withContext<vor::Context>(contextID, [&](vor::Context& c) -> VOR_RV {
        if (timeout > 600) {
            return VOR_RV_ARGUMENT_BAD;
        }
        return c.setTimeout(static_cast<VOR_UINT16>(timeout * 2));
    });
}

}  // extern "C"
