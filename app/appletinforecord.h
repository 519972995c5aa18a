#pragma once

#include <map>
#include <string>
#include <vector>

// One version of an applet as the update server offers it.
struct VersionInfoRecord {
    std::string versionNo;
    std::string size;
    std::string descp;
};

// One applet of the update server's list.
struct AppletInfoRecord {
    std::string appletAid;
    std::string appletName;
    std::string hardwareModel;
    std::string descp;
    std::vector<VersionInfoRecord> versionInfo;  // in server order
    std::string iconDownloadurl;
};

// Keyed by the applet identifier text; a later listing of the same identifier replaces the earlier.
using AppletInfoMap = std::map<std::string, AppletInfoRecord>;
