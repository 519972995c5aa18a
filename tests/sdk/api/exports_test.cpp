// The library's exported functions carry their C names, unmangled, as defined text symbols.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Collects every global defined symbol of type 'T' from nm's listing of the library. A C++-mangled
// export would appear only under its mangled name, so finding the plain C name shows it is
// unmangled.
std::set<std::string> definedTextSymbols() {
    std::set<std::string> names;
    // VOR_NM and VOR_SDK_LIBRARY are macros; VOR_SDK_LIBRARY must be a string literal because it
    // is joined to the adjacent literals. The library path is quoted so it may contain spaces.
    const std::string command = std::string(VOR_NM) + " --defined-only -g \"" VOR_SDK_LIBRARY "\"";
    FILE* pipe = popen(command.c_str(), "r");
    // If nm cannot be started the set stays empty; the first test below reports that, and the
    // later tests fail name by name.
    if (pipe == nullptr) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char type = 0;
        char name[4096];
        // "<address> <type> <name>"
        if (std::sscanf(line, "%*s %c %4095s", &type, name) == 2 && (type == 'T')) {
            names.insert(name);
        }
    }
    pclose(pipe);
    return names;
}

TEST(Exports, DeviceFunctionsUnmangled) {
    const std::set<std::string> names = definedTextSymbols();
    // Catches a missing library or tool at once, instead of as 24 separate missing names.
    ASSERT_FALSE(names.empty()) << "nm gave nothing for " VOR_SDK_LIBRARY;
    for (const char* fn :
         {"VOR_ListDeviceHid",    "VOR_ConnetDeviceHid",  "VOR_DisconnetDeviceHid",
          "VOR_GetDeviceInfo",    "VOR_GetDeviceCert",    "VOR_IsBootLoader",
          "VOR_IsInitialize",     "VOR_SendOneApdu",      "VOR_EnumApplets",
          "Vor_EnumSupportCoins", "VOR_GetAppletVersion", "VOR_QueryBattery",
          "VOR_GetVersion",       "VOR_FreeMemory",       "VOR_LockDevice",
          "VOR_UnlockDevice",     "VOR_initDevice",       "VOR_enumDevices",
          "VOR_stopEnumDevices",  "VOR_connectDevice",    "VOR_cancelConnect",
          "VOR_disconnectDevice", "VOR_isDeviceConnect",  "VOR_GetDeviceSystemError"}) {
        // The set holds each name at most once, so a count of 1 means the symbol is present.
        EXPECT_EQ(names.count(fn), 1u) << fn;
    }
}

TEST(Exports, ContextAndBitcoinFunctionsUnmangled) {
    const std::set<std::string> names = definedTextSymbols();
    for (const char* fn :
         {"VOR_CreateContextBTC", "VOR_CreateContextETH", "VOR_ClearContext", "VOR_ShowVirtualPwd",
          "VOR_CancelVirtualPwd", "VOR_VerifyPIN", "VOR_SetTimeOut", "VOR_GetHDNodeBTC",
          "VOR_GetMainHDNodeBTC", "VOR_SetUnitBTC", "VOR_GetAddressBTC", "VOR_SetMyAddressBTC",
          "VOR_SignTransactionBTC", "VOR_BuildUSDTOutputs"}) {
        EXPECT_EQ(names.count(fn), 1u) << fn;
    }
}

TEST(Exports, EthereumFunctionsUnmangled) {
    const std::set<std::string> names = definedTextSymbols();
    for (const char* fn :
         {"VOR_CreateContextETH", "VOR_GetAddressETH", "VOR_SetMyAddressETH", "VOR_GetHDNodeETH",
          "VOR_GetMainHDNodeETH", "VOR_SignTransactionETH", "VOR_BuildERC20AbiETH"}) {
        EXPECT_EQ(names.count(fn), 1u) << fn;
    }
}

}  // namespace
