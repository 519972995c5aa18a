#pragma once
// Applet version texts: the device's four version bytes as 8 hex digits and the server's
// major.minor.patch text.

#include <cstdint>
#include <string>

struct VersionTriple {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
};

// Reads the device's version (exactly 8 hex digits: major, minor, patch high, patch low).
// Version 1 applets keep the patch as two decimal digits (tens in the high byte).
// Throws std::runtime_error("invalid str") on any other text.
VersionTriple FromString(const std::string& versionStr);

// major.minor.patch; a version 1 patch is written with at least two digits (1.0.05).
std::string ToSemanticString(const VersionTriple& version);

// Reads major.minor.patch (empty pieces between dots are dropped). Throws std::runtime_error
// unless there are exactly three pieces, each starting with a 32-bit decimal number.
VersionTriple FromSemanticString(const std::string& text);

// True when `installed` is an older version than `offered`, compared as (major, minor, patch).
bool isOlderVersion(const VersionTriple& installed, const VersionTriple& offered);
