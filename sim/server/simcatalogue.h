#pragma once
// What the simulated update server offers: applets with their versions, the newest system
// versions and the device-screen images.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorsim {

struct SimAppletVersion {
    std::string versionNo;  // major.minor.patch
    std::string size;       // code size in bytes, as decimal text
    std::string descp;
    std::string descpEn;
};

struct SimApplet {
    std::string aid;  // hex text
    std::string name;
    std::string hardwareModel;
    std::string iconUrl;
    std::string descp;
    std::vector<SimAppletVersion> versions;  // oldest first, the newest last
};

// Newest firmware, Bluetooth or bootloader release.
struct SimSystemRelease {
    std::string versionNo;  // dotted, for example 1.0.22
    std::string descp;
    uint32_t imageSize = 0;  // bytes the update script carries
};

struct SimCatalogue {
    std::vector<SimApplet> applets;  // in the order the server lists them; an AID may repeat
    SimSystemRelease firmware;
    SimSystemRelease bluetooth;
    SimSystemRelease bootloader;
    std::map<int32_t, std::string> images;  // image number to its URL
    // Image number to the script sent in place of the one made up for it (set by tests).
    std::map<int32_t, std::string> imageScripts;

    // The last listing of the AID (either case), or nullptr.
    const SimApplet* findApplet(const std::string& aid) const;

    // The catalogue of the demo: the coin applets, current system versions and the 23 images
    // the program asks for.
    static SimCatalogue demo();

    // Tab-separated lines; '#' starts a comment line, empty lines are skipped:
    //   firmware|bluetooth|bootloader <TAB> version <TAB> image size <TAB> notes
    //   applet  <TAB> aid <TAB> name <TAB> hardware model <TAB> icon url <TAB> description
    //   version <TAB> aid <TAB> version <TAB> size <TAB> notes <TAB> english notes
    //   image   <TAB> number <TAB> url
    // A version line belongs to the latest applet line of its AID. Throws std::runtime_error
    // naming the line on anything else.
    static SimCatalogue parse(const std::string& text);
    static SimCatalogue load(const std::string& path);
};

}  // namespace vorsim
