/*
 * Shared behaviour of a coin-family context. Each operation looks the device up in the device
 * registry by its handle. When the device is gone it answers VOR_RV_ARGUMENT_BAD and sends
 * nothing; otherwise it passes the call straight to the device. Key paths are built from the
 * context's prefix.
 */
#include "context/context.h"

#include "context/tostring.h"
#include "deviceregistry.h"
#include "enumbits.h"

namespace vor {

Context::Context(VOR_UINT16 deviceID, std::string mainPath)
    : deviceID(deviceID), mainPath(std::move(mainPath)) {}

std::shared_ptr<TokenInterface> Context::device() const {
    return deviceRegistry()->getOne(deviceID);
}

uint64_t Context::showVirtualPwd() {
    auto token = device();
    return token ? token->showVirtualPwd() : VOR_RV_ARGUMENT_BAD;
}

uint64_t Context::cancelVirtualPwd() {
    auto token = device();
    return token ? token->cancelVirtualPwd() : VOR_RV_ARGUMENT_BAD;
}

uint64_t Context::verifyPIN(const char* pin, unsigned long& retry) {
    auto token = device();
    return token ? token->verifyPIN(std::string(pin), retry) : VOR_RV_ARGUMENT_BAD;
}

uint64_t Context::setTimeout(VOR_UINT16 t) {
    // Stored before the device lookup, so a missing or refusing device still leaves the value for
    // the next activeSelf() to send.
    timeout = t;
    auto token = device();
    return token ? token->setTimeout(t) : VOR_RV_ARGUMENT_BAD;
}

Context* Context::getSelf() { return this; }

std::string Context::full_bip32_path(const BIP32_Path& path) const {
    const int32_t change = static_cast<int32_t>(enumBits(path.change));
    return mainPath + "/" + to_string(change) + "/" +
           to_string(static_cast<unsigned long long>(path.addressIndex));
}

}  // namespace vor
