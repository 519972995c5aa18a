#pragma once
// Version texts of the catalogue and the device's version bytes.

#include <cstdint>
#include <optional>
#include <string>

namespace vorsim {

// Applet versions: major.minor.patch <-> the four bytes the device reports (8 hex digits).
// With major 1 the patch is stored as two decimal digits in bytes 2 and 3 (1.0.21 -> 01000201),
// otherwise as a 16-bit number (2.1.3 -> 02010003), the reading the program applies.
std::optional<uint32_t> appletVersionFromText(const std::string& semantic);
std::string appletVersionToText(uint32_t version);

// Firmware, Bluetooth and bootloader versions: the dotted text without its dots, read as
// hexadecimal digits (1.0.22 -> 0x1022), so the device's four hex digits read back as 1022.
// Only decimal digits, at most four, are accepted.
std::optional<uint16_t> systemVersionFromText(const std::string& dotted);
std::string systemVersionToText(uint16_t version);  // 0x1022 -> "1.0.22"

}  // namespace vorsim
