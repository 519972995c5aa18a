#pragma once

#include <mutex>
#include <set>
#include <string>

#include "VOR_Types.h"

// Every result string handed out and not yet released; guarded by g_issuedStringsMutex.
extern std::set<const char*> g_issuedStrings;
extern std::mutex g_issuedStringsMutex;

namespace vor {

// Copies text into a new zero-terminated array, registers it and stores it in *out.
// VOR_RV_HOST_MEMORY leaves *out null; VOR_RV_MEMORY_REGISTERED leaves the array with the
// caller unregistered.
VOR_RV makeResultString(const std::string& text, char** out);

}  // namespace vor
