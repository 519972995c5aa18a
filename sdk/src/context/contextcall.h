#pragma once

#include <memory>
#include <string>
#include <utility>

#include "VOR_Types.h"
#include "context/autocontextmanager.h"
#include "context/keypathtext.h"
#include "exportguard.h"
#include "resultstring.h"
#include "token/exclusiveuse.h"

namespace vor {

// The course of an exported coin function: when the context is of the family F, it is fetched
// (and activated when another was used last) and `op` runs on it. The context's device is held
// from the activation to the end of `op`, so no other thread's command lands in between.
// Unregistered handles and contexts of the other family give VOR_RV_ARGUMENT_BAD before the
// activation, so nothing is sent.
template <class F, class Op>
VOR_RV withContext(VOR_UINT16 contextID, Op&& op) {
    return guarded([&]() -> VOR_RV {
        AutoContextManager* registry = contextRegistry();
        const std::shared_ptr<Context> context = registry->find(contextID);
        F* member = dynamic_cast<F*>(context.get());
        if (member == nullptr) {
            return VOR_RV_ARGUMENT_BAD;
        }
        const std::shared_ptr<TokenInterface> token = context->device();
        std::unique_ptr<ExclusiveUse> hold;
        if (token) {
            hold = std::make_unique<ExclusiveUse>(*token);
        }
        // Cleared by another thread meanwhile.
        if (registry->getOne(contextID) != context) {
            return VOR_RV_ARGUMENT_BAD;
        }
        return op(*member);
    });
}

// withContext() for a function with a text result, handed out only on success.
template <class F, class Op>
VOR_RV withContextText(VOR_UINT16 contextID, char** out, Op&& op) {
    if (out == nullptr) {
        return VOR_RV_ARGUMENT_BAD;
    }
    std::string text;
    const VOR_RV rv = withContext<F>(contextID, [&](F& context) { return op(context, text); });
    if (rv != VOR_RV_OK) {
        return rv;
    }
    return guarded([&] { return makeResultString(text, out); });
}

// withContextText() for a function of the key at `path` below the context's prefix; a path that
// names no such key is refused before the lookup, so nothing is sent.
template <class F, class Op>
VOR_RV withKeyText(VOR_UINT16 contextID, const BIP32_Path& path, char** out, Op&& op) {
    if (!isKeyPathSuffix(path)) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return withContextText<F>(contextID, out, std::forward<Op>(op));
}

}  // namespace vor
