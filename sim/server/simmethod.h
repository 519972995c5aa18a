#pragma once
// The twelve methods of the update service, as the simulated server's controls and record name
// them.

#include <array>
#include <cstddef>

namespace vorsim {

enum class SimMethod {
    getAppVersion,
    getServeCert,
    verifyRecipt,
    getScript,
    getCosVersion,
    getCosScript,
    getImageScript,
    getConvertScript,
    getBluetoothVersion,
    getBluetoothScript,
    getBootloaderVersion,
    getBootloaderScript,
};

inline constexpr std::size_t kSimMethodCount = 12;

inline constexpr std::array<const char*, kSimMethodCount> kSimMethodNames = {
    "getAppVersion",       "getServeCert",       "verifyRecipt",         "getScript",
    "getCosVersion",       "getCosScript",       "getImageScript",       "getConvertScript",
    "getBluetoothVersion", "getBluetoothScript", "getBootloaderVersion", "getBootloaderScript",
};

inline const char* simMethodName(SimMethod m) {
    return kSimMethodNames[static_cast<std::size_t>(m)];
}

}  // namespace vorsim
