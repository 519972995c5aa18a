#pragma once

#include <string>
#include <vector>

namespace vor {

// A coin the library knows: the applet that serves it and the version that applet must exceed.
struct CoinAppletEntry {
    std::vector<unsigned char> appletId;
    std::string coinName;
    std::string minVersion;
};

}  // namespace vor
