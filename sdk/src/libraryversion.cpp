/*
 * Derives the library version from the compile date and gives C callers one static, formatted copy
 * of it.
 */
#include "libraryversion.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "VOR_SDK.h"

namespace vor {

namespace {

int number(const std::string& digits) { return std::atoi(digits.c_str()); }

}  // namespace

std::string versionFromBuildDate(const std::string& date) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The year is the last two characters: "Jul 16 2021" gives 21, so the version is 1.1.0.210716.
    const int year = date.size() >= 2 ? number(date.substr(date.size() - 2)) : 0;
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        // The first month name found wins; when none is found, the month is 0.
        if (date.find(months[i]) != std::string::npos) {
            month = i + 1;
            break;
        }
    }
    // __DATE__ pads a one-digit day with a space, so "Jul  6 2021" reads " 6", which atoi turns
    // into 6.
    const int day = date.size() >= 6 ? number(date.substr(4, 2)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "1.1.0.%02d%02d%02d", year, month, day);
    return text;
}

}  // namespace vor

extern "C" const char* VOR_GetVersion(void) {
    // Written once: callers on several threads read the same buffer.
    static char buffer[32];
    static std::once_flag formatted;
    std::call_once(formatted, [] {
        const std::string text = vor::versionFromBuildDate(__DATE__);
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    });
    return buffer;
}
