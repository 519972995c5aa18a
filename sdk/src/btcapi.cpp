// The exported functions of the Bitcoin family.
#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include "VOR_SDK.h"
#include "context/contextbtc.h"
#include "context/contextcall.h"
#include "context/keypathtext.h"
#include "enumbits.h"

using vor::ContextBTC;
using vor::withContext;
using vor::withContextText;
using vor::withKeyText;

namespace {

// 64 hex digits: any other text would be read as the id of some other transaction.
bool isTransactionId(const char* text) {
    size_t digits = 0;
    for (; text[digits] != '\0'; ++digits) {
        if (digits == 64 || std::isxdigit(static_cast<unsigned char>(text[digits])) == 0) {
            return false;
        }
    }
    return digits == 64;
}

// A payment with its address, and for change a key below the prefix; or a null-data output
// whose data fit the record.
bool outputUsable(const OUTPUT_BTC& output) {
    switch (vor::enumBits(output.type)) {
        case VOR_BTC_OUTPUT_PAYMENT:
            return output.payment.address != nullptr &&
                   (vor::enumBits(output.payment.isChange) == 0 ||
                    vor::isKeyPathSuffix(output.payment.path));
        case VOR_BTC_OUTPUT_NULL_DATA:
            return output.nullData.dataLength <= VOR_BTC_NULL_DATA_MAX;
        default:
            return false;
    }
}

// Every text the serializer will read must be there, every previous id one, and every key path
// one of a key.
bool recordsUsable(const INPUT_BTC* inputs, VOR_UINT16 inputCount, const OUTPUT_BTC* outputs,
                   VOR_UINT16 outputCount) {
    // No node takes a transaction without inputs or without outputs.
    if (inputCount == 0 || outputCount == 0 || inputs == nullptr || outputs == nullptr) {
        return false;
    }
    for (VOR_UINT16 i = 0; i < inputCount; ++i) {
        if (inputs[i].prevTxHash == nullptr || !isTransactionId(inputs[i].prevTxHash) ||
            !vor::isKeyPathSuffix(inputs[i].path)) {
            return false;
        }
    }
    for (VOR_UINT16 i = 0; i < outputCount; ++i) {
        if (!outputUsable(outputs[i])) {
            return false;
        }
    }
    return true;
}

// The handle's Bitcoin-family context, found without activating it: addresses are read before
// the lookup activates the context, so that a refused call sends nothing. Null for any other
// handle, which that lookup refuses.
std::shared_ptr<ContextBTC> unactivated(VOR_UINT16 contextID) {
    return std::dynamic_pointer_cast<ContextBTC>(vor::contextRegistry()->find(contextID));
}

// Every payment goes to an address the coin can pay.
bool payable(VOR_UINT16 contextID, const OUTPUT_BTC* outputs, VOR_UINT16 outputCount) {
    const std::shared_ptr<ContextBTC> context = unactivated(contextID);
    for (VOR_UINT16 i = 0; context && i < outputCount; ++i) {
        if (vor::enumBits(outputs[i].type) == VOR_BTC_OUTPUT_PAYMENT &&
            !context->canPay(outputs[i].payment.address)) {
            return false;
        }
    }
    return true;
}

// The inputs' amounts and the outputs' amounts each within the coin's money supply; for usable
// records.
bool movable(VOR_UINT16 contextID, const INPUT_BTC* inputs, VOR_UINT16 inputCount,
             const OUTPUT_BTC* outputs, VOR_UINT16 outputCount) {
    const std::shared_ptr<ContextBTC> context = unactivated(contextID);
    if (!context) {
        return true;
    }
    std::vector<uint64_t> spent;
    for (VOR_UINT16 i = 0; i < inputCount; ++i) {
        spent.push_back(inputs[i].amount);
    }
    std::vector<uint64_t> paid;
    for (VOR_UINT16 i = 0; i < outputCount; ++i) {
        paid.push_back(vor::enumBits(outputs[i].type) == VOR_BTC_OUTPUT_PAYMENT
                           ? outputs[i].payment.amount
                           : outputs[i].nullData.amount);
    }
    return context->canMove(spent) && context->canMove(paid);
}

VOR_RV argumentBadUnless(bool sound) { return sound ? VOR_RV_OK : VOR_RV_ARGUMENT_BAD; }

}  // namespace

extern "C" {

VOR_RV VOR_GetHDNodeBTC(VOR_UINT16 contextID, BIP32_Path path, char** xpub) {
    return withKeyText<ContextBTC>(contextID, path, xpub, [&](ContextBTC& c, std::string& text) {
        return c.getHDNode(path, text);
    });
}

VOR_RV VOR_GetMainHDNodeBTC(VOR_UINT16 contextID, char** xpub) {
    return withContextText<ContextBTC>(
        contextID, xpub, [](ContextBTC& c, std::string& text) { return c.getMainHDNode(text); });
}

VOR_RV VOR_SetUnitBTC(VOR_UINT16 contextID, VOR_BTC_UNIT_TYPE unit) {
    // The applet gets the unit's low byte: a larger number would reach it as another unit.
    if (vor::enumBits(unit) > 0xFF) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return withContext<ContextBTC>(contextID, [&](ContextBTC& c) { return c.setUnit(unit); });
}

VOR_RV VOR_GetAddressBTC(VOR_UINT16 contextID, BIP32_Path path, VOR_UINT32 tag, char** address) {
    return withKeyText<ContextBTC>(contextID, path, address, [&](ContextBTC& c, std::string& text) {
        return c.getAddress(path, static_cast<VOR_UINT16>(tag), text);
    });
}

VOR_RV VOR_SetMyAddressBTC(VOR_UINT16 contextID, BIP32_Path path, char** address) {
    return withKeyText<ContextBTC>(contextID, path, address, [&](ContextBTC& c, std::string& text) {
        return c.setMyAddress(path, text);
    });
}

VOR_RV VOR_SignTransactionBTC(VOR_UINT16 contextID, const INPUT_BTC* inputs, VOR_UINT16 inputCount,
                              const OUTPUT_BTC* outputs, VOR_UINT16 outputCount,
                              VOR_UINT32 lockTime, char** raw) {
    const VOR_RV checked = vor::guarded([&] {
        return argumentBadUnless(recordsUsable(inputs, inputCount, outputs, outputCount) &&
                                 movable(contextID, inputs, inputCount, outputs, outputCount) &&
                                 payable(contextID, outputs, outputCount));
    });
    if (checked != VOR_RV_OK) {
        return checked;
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
    const VOR_RV checked = vor::guarded([&] {
        const std::shared_ptr<ContextBTC> context = unactivated(contextID);
        return argumentBadUnless(!context || context->canPayUsdt(recipient));
    });
    if (checked != VOR_RV_OK) {
        return checked;
    }
    return withContext<ContextBTC>(contextID, [&](ContextBTC& c) {
        return c.buildUSDTOutputs(recipient, amount, outputs[0], outputs[1]);
    });
}

}  // extern "C"
