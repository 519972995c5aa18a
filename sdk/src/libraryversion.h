#pragma once

#include <string>

namespace vor {

// "1.1.0." and the date as two-digit year, month and day; date in the compiler's __DATE__
// form ("Jul 16 2021").
std::string versionFromBuildDate(const std::string& date);

}  // namespace vor
