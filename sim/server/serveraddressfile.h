#pragma once
// Points a program in `dir` at a started simulated server: its "ip_config.info", one line
// HOST:PORT, as the program reads it beside itself.

#include <string>

#include "simupdateserver.h"

namespace vorsim {

// False when the file could not be written whole.
bool writeServerAddressFile(const SimUpdateServer& server, const std::string& dir = ".");

}  // namespace vorsim
