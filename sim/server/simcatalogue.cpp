/*
 * Builds the simulated server's catalogue, either from built-in demo data or from tab-separated
 * text, and looks applets up by AID. parse goes line by line, splits each line on tabs and checks
 * its field count and sizes. On bad input it throws runtime_error naming the line. load reads a
 * whole file and hands its text to parse. AIDs are compared without regard to case, and both
 * lookup and version attachment use the latest applet of a matching AID.
 */
#include "simcatalogue.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorsim {

namespace {

// Compares character by character ignoring case, so "F07A" matches "f07a". Texts of different
// lengths never match.
bool sameHex(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Empty fields are kept: "a\t\tb" gives three fields and a trailing tab gives a final empty field,
// so field counts stay exact. A line with no tab yields one field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        // When no tab is found, tab is npos, so tab - start is huge and substr takes the rest of
        // the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

uint32_t parseSize(const std::string& text, int lineNo) {
    // At most nine digits keeps the value below 10^9, which fits uint32_t. Signs, spaces and empty
    // text are rejected before stoul is called.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        throw std::runtime_error("catalogue line " + std::to_string(lineNo) + ": bad size '" +
                                 text + "'");
    }
    return static_cast<uint32_t>(std::stoul(text));
}

}  // namespace

const SimApplet* SimCatalogue::findApplet(const std::string& aid) const {
    // The search runs from the back, so a later listing of a repeated AID wins.
    for (auto it = applets.rbegin(); it != applets.rend(); ++it) {
        if (sameHex(it->aid, aid)) {
            return &*it;
        }
    }
    return nullptr;
}

SimCatalogue SimCatalogue::demo() {
    SimCatalogue c;
    const std::string model = "VorlaneSBR";
    // VOR_SIM_ICON_DIR must expand to a string literal; it is joined to the adjacent literals at
    // compile time.
    const std::string icons = "file://" VOR_SIM_ICON_DIR "/";
    c.applets.push_back({"f07a35c19e8300534252000042544301",
                         "BTC",
                         model,
                         icons + "btc.png",
                         "Bitcoin, Bitcoin Cash, Litecoin and USDT",
                         {{"1.0.21", "1536", "First release", "First release"},
                          {"1.0.22", "1600", "Faster signing", "Faster signing"}}});
    c.applets.push_back({"f07a35c19e8300534252000045544801",
                         "ETH",
                         model,
                         icons + "eth.png",
                         "Ethereum, Ethereum Classic and ERC-20 tokens",
                         {{"1.0.10", "1400", "First release", "First release"}}});
    c.firmware = {"1.0.22", "Firmware with faster start-up", 2400};
    c.bluetooth = {"1.0.3", "Bluetooth firmware with better range", 1800};
    c.bootloader = {"1.0.2", "Bootloader with safer updates", 1200};
    // All 23 image numbers point at the same image.
    for (int32_t n : {1,  2,  11, 12, 13, 19, 21, 22, 23, 30, 31, 32,
                      33, 34, 81, 82, 83, 91, 92, 40, 41, 42, 43}) {
        c.images[n] = "qrc:/img/bg_left_logo.png";
    }
    return c;
}

SimCatalogue SimCatalogue::parse(const std::string& text) {
    SimCatalogue c;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A trailing CR is stripped so that files with CRLF line endings parse the same as LF
        // files.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto f = splitTabs(line);
        // The field count must match exactly. n - 1 is reported because the first field is the
        // entry kind. f is never empty, since splitTabs returns at least one field.
        const auto need = [&](size_t n) {
            if (f.size() != n) {
                throw std::runtime_error("catalogue line " + std::to_string(lineNo) + ": " + f[0] +
                                         " takes " + std::to_string(n - 1) + " fields");
            }
        };
        if (f[0] == "firmware" || f[0] == "bluetooth" || f[0] == "bootloader") {
            need(4);
            SimSystemRelease& r = f[0] == "firmware"    ? c.firmware
                                  : f[0] == "bluetooth" ? c.bluetooth
                                                        : c.bootloader;
            // The line's field order is kind, version, size, notes, while the struct takes
            // version, notes, size. A later line of the same kind replaces the earlier one.
            r = {f[1], f[3], parseSize(f[2], lineNo)};
        } else if (f[0] == "applet") {
            need(6);
            c.applets.push_back({f[1], f[2], f[3], f[4], f[5], {}});
        } else if (f[0] == "version") {
            need(6);
            // The search runs newest-first, so a version joins the latest applet line of its AID,
            // as findApplet would pick it.
            auto it = std::find_if(c.applets.rbegin(), c.applets.rend(),
                                   [&](const SimApplet& a) { return sameHex(a.aid, f[1]); });
            if (it == c.applets.rend()) {
                throw std::runtime_error("catalogue line " + std::to_string(lineNo) +
                                         ": version of unknown applet " + f[1]);
            }
            // The size is only validated here and is stored as its text.
            parseSize(f[3], lineNo);
            it->versions.push_back({f[2], f[3], f[4], f[5]});
        } else if (f[0] == "image") {
            need(3);
            // The nine-digit limit keeps the number below 10^9, so the cast to int32_t stays
            // non-negative. A repeated number overwrites the earlier URL.
            c.images[static_cast<int32_t>(parseSize(f[1], lineNo))] = f[2];
        } else {
            throw std::runtime_error("catalogue line " + std::to_string(lineNo) +
                                     ": unknown entry '" + f[0] + "'");
        }
    }
    return c;
}

SimCatalogue SimCatalogue::load(const std::string& path) {
    // Binary mode keeps CR bytes, which parse strips itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read catalogue " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

}  // namespace vorsim
