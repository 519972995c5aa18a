/*
 * Checks the applet and system version text conversions in both directions, using pairs that must
 * read back unchanged and texts that must be refused.
 */
#include "versions.h"

#include <gtest/gtest.h>

namespace vorsim {
namespace {

TEST(Versions, AppletTextsRoundTripTheProgramsReading) {
    const std::pair<const char*, uint32_t> cases[] = {{"1.0.21", 0x01000201},
                                                      {"1.0.05", 0x01000005},
                                                      {"2.1.3", 0x02010003},
                                                      {"2.0.256", 0x02000100},
                                                      {"2.1.15", 0x0201000F}};
    // Each pair must convert both ways, so the writer must reproduce the exact text, including the
    // leading zero of 1.0.05.
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(appletVersionFromText(text), value) << text;
        EXPECT_EQ(appletVersionToText(value), text) << text;
    }
    // Wrong field counts, letters, an empty field, a first field of 256 and a third field of 2560
    // must each be refused.
    for (const char* bad : {"", "1.0", "1.0.2.3", "a.b.c", "1..2", "256.0.0", "1.0.2560"}) {
        EXPECT_FALSE(appletVersionFromText(bad)) << bad;
    }
}

TEST(Versions, SystemVersionsAreDigitsWithoutDots) {
    // System texts drop their dots and read the digits as hex digits, so 1.0.22 becomes 0x1022.
    // The writer restores the dots after the first two digits and keeps leading zeros, as in
    // 0.1.05.
    EXPECT_EQ(systemVersionFromText("1.0.22"), 0x1022);
    EXPECT_EQ(systemVersionFromText("1021"), 0x1021);
    EXPECT_EQ(systemVersionToText(0x1022), "1.0.22");
    EXPECT_EQ(systemVersionToText(0x0105), "0.1.05");
    for (const char* bad : {"", "...", "1.0.2.2.2", "1.a.2"}) {
        EXPECT_FALSE(systemVersionFromText(bad)) << bad;
    }
}

}  // namespace
}  // namespace vorsim
