/*
 * Converts applet versions between the device's 8-hex-digit form, the server's dotted text and a
 * VersionTriple, and orders two triples. Major 1 packs the patch as decimal tens and units in two
 * bytes, so its reading and its text differ from those of other majors.
 */
#include "versiontext.h"

#include <stdexcept>
#include <tuple>

#include "cvorkeyhelpers.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error("invalid str");
}

}  // namespace

VersionTriple FromString(const std::string& versionStr) {
    if (versionStr.size() != 8) throw std::runtime_error("invalid str");
    uint32_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint32_t>(hexDigit(versionStr[2 * i]) * 16 +
                                     hexDigit(versionStr[2 * i + 1]));
    VersionTriple v;
    v.major = b[0];
    v.minor = b[1];
    // Major 1 with bytes 03 and 05 gives 3 * 10 + 5 = 35; any other major gives 3 * 256 + 5 = 773.
    v.patch = b[0] == 1 ? b[2] * 10 + b[3] : b[2] * 256 + b[3];
    return v;
}

std::string ToSemanticString(const VersionTriple& version) {
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + ".";
    if (version.major == 1)
        return text + std::to_string(version.patch / 10) + std::to_string(version.patch % 10);
    return text + std::to_string(version.patch);
}

VersionTriple FromSemanticString(const std::string& text) {
    const std::vector<std::string> pieces = split(text, '.', true);
    if (pieces.size() != 3) throw std::runtime_error("invalid version text: " + text);
    // std::stoi accepts leading blanks and a sign and stops at the first non-digit; it throws
    // when no digit leads or the value leaves the 32-bit range.
    VersionTriple v;
    v.major = static_cast<uint32_t>(std::stoi(pieces[0]));
    v.minor = static_cast<uint32_t>(std::stoi(pieces[1]));
    v.patch = static_cast<uint32_t>(std::stoi(pieces[2]));
    return v;
}

bool isOlderVersion(const VersionTriple& installed, const VersionTriple& offered) {
    // Lexicographic: 1.2.9 is older than 1.10.0, because 2 < 10 decides before the patches are
    // compared.
    return std::tie(installed.major, installed.minor, installed.patch) <
           std::tie(offered.major, offered.minor, offered.patch);
}
