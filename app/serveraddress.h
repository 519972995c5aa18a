#pragma once

#include <string>

// The update-server address: the first whitespace-delimited word of "ip_config.info" in the
// working directory, or `defaultEndpoint` when the file is missing or holds no word.
std::string readServerAddress(const std::string& defaultEndpoint);
