#pragma once

#include <cstdint>

// The client's own selectors for script requests; gRPClient maps them onto the protocol's enums.
enum ScriptTypeEnum : int32_t {
    SCRIPT_UNINSTALL = 0,
    SCRIPT_INSTALL = 1,
    SCRIPT_VM2BL = 2,
    SCRIPT_BL2VM = 3,
    SCRIPT_ALL = 4,
};

enum EnvTypeEnum : int32_t {
    ENV_VM = 0,
    ENV_BOOTLOADER = 1,
};
