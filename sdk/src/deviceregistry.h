/*
 * The registry through which every exported device call looks up device objects by handle.
 */
#pragma once

#include "singleton.h"
#include "token/tokeninterface.h"
#include "xmanager.h"

namespace vor {

using DeviceRegistry = xManager<TokenInterface>;

inline DeviceRegistry* deviceRegistry() { return Singleton<DeviceRegistry>::GetInstance(); }

}  // namespace vor
