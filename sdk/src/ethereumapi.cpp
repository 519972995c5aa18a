// The exported functions of the Ethereum family.
#include "VOR_SDK.h"
#include "context/contextcall.h"
#include "context/contexteth.h"
#include "context/ethtexts.h"
#include "context/keypathtext.h"

using vor::ContextETH;
using vor::withContextText;
using vor::withKeyText;

extern "C" {

// tag is cut to 16 bits, so 0x10001 reaches getAddress as 1.
VOR_RV VOR_GetAddressETH(VOR_UINT16 contextID, BIP32_Path path, VOR_UINT32 tag, char** address) {
    return withKeyText<ContextETH>(contextID, path, address, [&](ContextETH& c, std::string& text) {
        return c.getAddress(path, static_cast<VOR_UINT16>(tag), text);
    });
}

VOR_RV VOR_SetMyAddressETH(VOR_UINT16 contextID, BIP32_Path path, char** address) {
    return withKeyText<ContextETH>(contextID, path, address, [&](ContextETH& c, std::string& text) {
        return c.setMyAddress(path, text);
    });
}

// format is cut to 8 bits, so 0x101 is passed on as 1.
VOR_RV VOR_GetHDNodeETH(VOR_UINT16 contextID, VOR_UINT32 format, BIP32_Path path, char** key) {
    return withKeyText<ContextETH>(contextID, path, key, [&](ContextETH& c, std::string& text) {
        return c.getHDNode(static_cast<VOR_UINT8>(format), path, text);
    });
}

VOR_RV VOR_GetMainHDNodeETH(VOR_UINT16 contextID, VOR_UINT32 format, char** key) {
    return withContextText<ContextETH>(contextID, key, [&](ContextETH& c, std::string& text) {
        return c.getMainHDNode(static_cast<VOR_UINT8>(format), text);
    });
}

VOR_RV VOR_SignTransactionETH(VOR_UINT16 contextID, BIP32_Path path, VOR_UINT32 nonce,
                              VOR_UINT32 gasLimit, const char* gasPrice, const char* to,
                              const char* value, const char* data, char** raw) {
    // Read before the lookup too, so that a refused call does not even activate the context.
    const VOR_RV checked = vor::guarded([&] {
        // The key path and all four texts must pass, and an exception thrown while checking
        // becomes VOR_RV_ERROR. nonce and gasLimit are passed on without any check.
        return vor::isKeyPathSuffix(path) && vor::readSigningTexts(gasPrice, to, value, data)
                   ? VOR_RV_OK
                   : VOR_RV_ARGUMENT_BAD;
    });
    if (checked != VOR_RV_OK) {
        return checked;
    }
    return withContextText<ContextETH>(contextID, raw, [&](ContextETH& c, std::string& text) {
        return c.signTransaction(path, nonce, gasLimit, gasPrice, to, value, data, text);
    });
}

VOR_RV VOR_BuildERC20AbiETH(VOR_UINT16 contextID, const char* to, const char* amount, char** abi) {
    // The same early check as for signing, covering only the recipient and the amount texts.
    const VOR_RV checked = vor::guarded(
        [&] { return vor::readTransferTexts(to, amount) ? VOR_RV_OK : VOR_RV_ARGUMENT_BAD; });
    if (checked != VOR_RV_OK) {
        return checked;
    }
    // The call data is built in the context, only after the texts have passed the check above.
    return withContextText<ContextETH>(contextID, abi, [&](ContextETH& c, std::string& text) {
        return c.buildERC20Abi(to, amount, text);
    });
}

}  // extern "C"
