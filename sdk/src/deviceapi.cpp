// The exported device functions: listing, connection, queries and raw APDUs.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "VOR_SDK.h"
#include "context/autocontextmanager.h"
#include "deviceregistry.h"
#include "exportguard.h"
#include "resultstring.h"
#include "token/exclusiveuse.h"
#include "token/vorlanesbrimpl.h"

using vor::ExclusiveUse;
using vor::guarded;
using vor::guardedBool;

namespace {

// Listings run one at a time: two of them must never both register one new path.
std::mutex g_listingMutex;

// A null out-pointer is refused before the device is looked up or anything is sent.
template <class Query>
VOR_RV textQuery(VOR_UINT16 deviceID, VOR_RV unregistered, char** out, Query query) {
    // The null check comes before guarded, so it needs no registry lookup.
    if (out == nullptr) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return guarded([&]() -> VOR_RV {
        auto token = vor::deviceRegistry()->getOne(deviceID);
        if (!token) {
            // The code for an unknown id comes from the caller: Vor_EnumSupportCoins passes
            // VOR_RV_ERROR, the others VOR_RV_ARGUMENT_BAD.
            return unregistered;
        }
        std::string text;
        const VOR_RV rv = query(*token, text);
        if (rv != VOR_RV_OK) {
            return rv;
        }
        // The text goes out as a newly issued copy, which the caller releases with VOR_FreeMemory.
        return vor::makeResultString(text, out);
    });
}

// textQuery() of a query that may leave no coin applet selected: the mark goes while the device
// is still held, before another thread can use it.
template <class Query>
VOR_RV selectingQuery(VOR_UINT16 deviceID, VOR_RV unregistered, char** out, Query query) {
    return textQuery(deviceID, unregistered, out,
                     [&](vor::TokenInterface& token, std::string& text) {
                         // Exclusive use covers both the query and the clearing of the mark, so no
                         // other thread's command can run between them.
                         ExclusiveUse exclusive(token);
                         const VOR_RV rv = query(token, text);
                         // The mark is cleared whether or not the query succeeded.
                         vor::contextRegistry()->clearLast();
                         return rv;
                     });
}

}  // namespace

extern "C" {

// deviceIDs has room for 8 handles. With 10 registered, only the first 8 are copied. With 3,
// entries 3 to 7 keep whatever the caller put there, and nothing tells the caller the count.
VOR_RV VOR_ListDeviceHid(VOR_UINT16 deviceIDs[8]) {
    if (deviceIDs == nullptr) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return guarded([&]() -> VOR_RV {
        std::lock_guard<std::mutex> listing(g_listingMutex);
        const std::vector<std::string> paths = vor::VorlaneHidDevice::enumDevice();
        vor::DeviceRegistry* registry = vor::deviceRegistry();
        std::vector<std::string> known;
        // First pass: a registered device whose path is no longer enumerated is dropped from the
        // registry, and every other path is remembered as known.
        for (VOR_UINT16 handle : registry->getHandleList()) {
            auto token = registry->getOne(handle);
            if (!token) {
                continue;
            }
            std::string path = token->getPath();
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
                // The object closes its handle once the last user lets go of it.
                registry->clearOne(handle);
            } else {
                known.push_back(std::move(path));
            }
        }
        // Second pass: each path not yet known gets a new device object. Adding the path to known
        // also stops a path that was listed twice from being registered twice.
        for (const std::string& path : paths) {
            if (std::find(known.begin(), known.end(), path) == known.end()) {
                registry->addOne(std::make_shared<vor::VorlaneSBRImpl>(path));
                known.push_back(path);
            }
        }
        const std::vector<VOR_UINT16> handles = registry->getHandleList();
        std::copy_n(handles.begin(), std::min<size_t>(handles.size(), 8), deviceIDs);
        return VOR_RV_OK;
    });
}

VOR_RV VOR_ConnetDeviceHid(VOR_UINT16 deviceID) {
    return guarded([&]() -> VOR_RV {
        auto token = vor::deviceRegistry()->getOne(deviceID);
        // An unknown id gives VOR_RV_ARGUMENT_BAD. Otherwise the device's own connect result is
        // returned.
        return token ? token->connectToken() : VOR_RV_ARGUMENT_BAD;
    });
}

VOR_RV VOR_DisconnetDeviceHid(VOR_UINT16 deviceID) {
    return guarded([&]() -> VOR_RV {
        vor::DeviceRegistry* registry = vor::deviceRegistry();
        auto token = registry->getOne(deviceID);
        if (!token) {
            return VOR_RV_ARGUMENT_BAD;
        }
        // The registry entry is dropped only after a successful disconnect. After a failed one,
        // the handle stays valid.
        const VOR_RV rv = token->disconnectToken();
        if (rv != VOR_RV_OK) {
            return rv;
        }
        registry->clearOne(deviceID);
        return VOR_RV_OK;
    });
}

VOR_RV VOR_GetDeviceSystemError(VOR_UINT16 deviceID, VOR_UINT32* errorNumber) {
    if (errorNumber == nullptr) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return guarded([&]() -> VOR_RV {
        auto token = vor::deviceRegistry()->getOne(deviceID);
        if (!token) {
            return VOR_RV_ARGUMENT_BAD;
        }
        *errorNumber = static_cast<VOR_UINT32>(token->lastSystemError());
        return VOR_RV_OK;
    });
}

VOR_BOOL VOR_IsBootLoader(VOR_UINT16 deviceID) {
    return guardedBool([&] {
        auto token = vor::deviceRegistry()->getOne(deviceID);
        if (!token) {
            return false;
        }
        // The query's SELECT leaves no coin applet selected; no other thread's coin command
        // may come between the mark going and the SELECT.
        ExclusiveUse exclusive(*token);
        vor::contextRegistry()->clearLast();
        return token->isBootLoader();
    });
}

VOR_BOOL VOR_IsInitialize(VOR_UINT16 deviceID) {
    return guardedBool([&] {
        auto token = vor::deviceRegistry()->getOne(deviceID);
        // An unknown id gives false, the same answer as a device that is not initialized. Unlike
        // VOR_IsBootLoader, this takes no exclusive use and leaves the mark alone.
        return token && token->isInitialize();
    });
}

VOR_RV VOR_GetDeviceInfo(VOR_UINT16 deviceID, VOR_DeviceInfoRecord* info) {
    if (info == nullptr) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return guarded([&]() -> VOR_RV {
        auto token = vor::deviceRegistry()->getOne(deviceID);
        if (!token) {
            return VOR_RV_ARGUMENT_BAD;
        }
        // The record is zeroed because the getters' results are ignored, so a field that a failed
        // getter never writes reads as zeros.
        VOR_DeviceInfoRecord record;
        std::memset(&record, 0, sizeof record);
        unsigned char retriesLeft = 0;
        unsigned char retriesMax = 0;
        {
            ExclusiveUse exclusive(*token);
            // Its result is dropped. It runs for the mark it clears and the SELECT it sends before
            // the queries below, all under the same hold.
            VOR_IsBootLoader(deviceID);
            token->getPinRetry(retriesLeft);
            token->getPinMaxRetry(retriesMax);
            token->getSN(reinterpret_cast<unsigned char*>(record.serialNumber));
            token->getLabel(reinterpret_cast<unsigned char*>(record.label));
            token->getBleVersion(reinterpret_cast<unsigned char*>(record.bluetoothVersion));
            token->getFwVersion(reinterpret_cast<unsigned char*>(record.firmwareVersion));
        }
        // The counts are copied into the record after the hold is released, and *info is written
        // only when the whole call succeeds.
        record.pinRetriesLeft = retriesLeft;
        record.pinRetriesMax = retriesMax;
        *info = record;
        return VOR_RV_OK;
    });
}

VOR_RV VOR_GetDeviceCert(VOR_UINT16 deviceID, char** cert) {
    return textQuery(deviceID, VOR_RV_ARGUMENT_BAD, cert,
                     [&](vor::TokenInterface& token, std::string& text) {
                         ExclusiveUse exclusive(token);
                         // As in VOR_GetDeviceInfo, this call is made only for its effect on the
                         // device before the certificate query.
                         VOR_IsBootLoader(deviceID);
                         return token.getDeviceCert(text);
                     });
}

VOR_RV VOR_SendOneApdu(VOR_UINT16 deviceID, const char* apduHex, char** responseHex) {
    if (apduHex == nullptr) {
        return VOR_RV_ARGUMENT_BAD;
    }
    // Whatever the APDU selected, no coin applet is known to be selected.
    return selectingQuery(deviceID, VOR_RV_ARGUMENT_BAD, responseHex,
                          [&](vor::TokenInterface& token, std::string& text) {
                              return token.sendOneApdu(apduHex, text);
                          });
}

VOR_RV VOR_EnumApplets(VOR_UINT16 deviceID, char** appletList) {
    // Its SELECT left no coin applet selected.
    return selectingQuery(
        deviceID, VOR_RV_ARGUMENT_BAD, appletList,
        [](vor::TokenInterface& token, std::string& text) { return token.enumApplet(text); });
}

VOR_RV Vor_EnumSupportCoins(VOR_UINT16 deviceID, char** coinList) {
    // It selected each installed applet.
    return selectingQuery(
        deviceID, VOR_RV_ERROR, coinList,
        [](vor::TokenInterface& token, std::string& text) { return token.enumSupportCoins(text); });
}

VOR_RV VOR_GetAppletVersion(VOR_UINT16 deviceID, const char* appletIdHex, char** version) {
    if (appletIdHex == nullptr) {
        return VOR_RV_ARGUMENT_BAD;
    }
    // It selected the applet asked for.
    return selectingQuery(deviceID, VOR_RV_ARGUMENT_BAD, version,
                          [&](vor::TokenInterface& token, std::string& text) {
                              return token.getAppletVersion(appletIdHex, text);
                          });
}

// This always reports VOR_RV_NOT_SUPPORTED and touches neither argument.
VOR_RV VOR_QueryBattery(VOR_UINT16, VOR_UINT8*) { return VOR_RV_NOT_SUPPORTED; }

}  // extern "C"
