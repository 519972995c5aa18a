/*
 * Writes the started server's target as one line to ip_config.info in dir, replacing any earlier
 * content.
 */
#include "serveraddressfile.h"

#include <fstream>

namespace vorsim {

bool writeServerAddressFile(const SimUpdateServer& server, const std::string& dir) {
    std::ofstream file(dir + "/ip_config.info", std::ios::trunc);
    file << server.target() << '\n';
    file.close();
    // Checking after close catches a failure in opening, writing or flushing alike.
    return !file.fail();
}

}  // namespace vorsim
