// The exported functions of the Bitcoin family.
#include <vector>

#include "VOR_SDK.h"
#include "context/contextbtc.h"
#include "context/contextcall.h"
#include "enumbits.h"

using vor::ContextBTC;
using vor::withContext;
using vor::withContextText;

namespace {

// Every text the serializer will read must be there.
bool recordsReadable(const INPUT_BTC* inputs, VOR_UINT16 inputCount, const OUTPUT_BTC* outputs,
                     VOR_UINT16 outputCount) {
    if ((inputCount != 0 && inputs == nullptr) || (outputCount != 0 && outputs == nullptr)) {
        return false;
    }
    for (VOR_UINT16 i = 0; i < inputCount; ++i) {
        if (inputs[i].prevTxHash == nullptr) return false;
    }
    for (VOR_UINT16 i = 0; i < outputCount; ++i) {
        if (vor::enumBits(outputs[i].type) == VOR_BTC_OUTPUT_PAYMENT &&
            outputs[i].payment.address == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" {

VOR_RV VOR_GetHDNodeBTC(VOR_UINT16 contextID, BIP32_Path path, char** xpub) {
    return withContextText<ContextBTC>(
        contextID, xpub, [&](ContextBTC& c, std::string& text) { return c.getHDNode(path, text); });
}

VOR_RV VOR_GetMainHDNodeBTC(VOR_UINT16 contextID, char** xpub) {
    return withContextText<ContextBTC>(
        contextID, xpub, [](ContextBTC& c, std::string& text) { return c.getMainHDNode(text); });
}

VOR_RV VOR_SetUnitBTC(VOR_UINT16 contextID, VOR_BTC_UNIT_TYPE unit) {
    if (!vor::fitsEnum(vor::enumBits(unit))) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return withContext<ContextBTC>(contextID, [&](ContextBTC& c) { return c.setUnit(unit); });
}

VOR_RV VOR_GetAddressBTC(VOR_UINT16 contextID, BIP32_Path path, VOR_UINT32 tag, char** address) {
    return withContextText<ContextBTC>(contextID, address, [&](ContextBTC& c, std::string& text) {
        return c.getAddress(path, static_cast<VOR_UINT16>(tag), text);
    });
}

VOR_RV VOR_SetMyAddressBTC(VOR_UINT16 contextID, BIP32_Path path, char** address) {
    return withContextText<ContextBTC>(contextID, address, [&](ContextBTC& c, std::string& text) {
        return c.setMyAddress(path, text);
    });
}

VOR_RV VOR_SignTransactionBTC(VOR_UINT16 contextID, const INPUT_BTC* inputs, VOR_UINT16 inputCount,
                              const OUTPUT_BTC* outputs, VOR_UINT16 outputCount,
                              VOR_UINT32 lockTime, char** raw) {
    if (!recordsReadable(inputs, inputCount, outputs, outputCount)) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return withContextText<ContextBTC>(contextID, raw, [&](ContextBTC& c, std::string& text) {
        std::vector<INPUT_BTC> in(inputs, inputs + inputCount);
        std::vector<OUTPUT_BTC> out(outputs, outputs + outputCount);
        return c.signTX(std::move(in), std::move(out), lockTime, text);
    });
}

VOR_RV VOR_BuildUSDTOutputs(VOR_UINT16 contextID, const char* recipient, VOR_UINT64 amount,
                            OUTPUT_BTC outputs[2]) {
    if (recipient == nullptr || outputs == nullptr) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return withContext<ContextBTC>(contextID, [&](ContextBTC& c) {
        return c.buildUSDTOutputs(recipient, amount, outputs[0], outputs[1]);
    });
}

}  // extern "C"
