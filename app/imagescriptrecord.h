#pragma once

#include <map>
#include <string>

// The script that draws one numbered picture on the device's screen.
struct ImageScriptRecord {
    std::string imageNo;
    std::string imageScript;
    std::string imageUrl;
};

struct ImageScriptResult {
    std::string code;
    std::string result;
    // Keyed by the image number as the server's text, so keys sort as text ("11" before "2").
    std::map<std::string, ImageScriptRecord> imageScriptMap;
};
