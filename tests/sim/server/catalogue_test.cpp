// The catalogue file of the standalone server.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "simcatalogue.h"

namespace {

TEST(SimCatalogue, ParsesEveryEntry) {
    // Fields are tab-separated. A comment line, a blank line and a CRLF ending are accepted, and
    // version lines join their applet whatever the case of the AID, as the lower-case lookup below
    // also shows.
    const auto c = vorsim::SimCatalogue::parse(
        "# demo\n"
        "firmware\t1.0.30\t3000\tnew firmware\r\n"
        "bluetooth\t1.0.4\t900\tradio\n"
        "bootloader\t1.0.3\t800\tloader\n"
        "\n"
        "applet\tA0000000AA\tDemo\tVorlaneSBR\ticon.png\tA demo applet\n"
        "version\ta0000000aa\t1.0.1\t1000\teins\tone\n"
        "version\tA0000000AA\t1.0.2\t1100\tzwei\ttwo\n"
        "image\t34\tlogo.png\n");
    EXPECT_EQ(c.firmware.versionNo, "1.0.30");
    EXPECT_EQ(c.firmware.imageSize, 3000u);
    EXPECT_EQ(c.firmware.descp, "new firmware");
    EXPECT_EQ(c.bluetooth.versionNo, "1.0.4");
    EXPECT_EQ(c.bootloader.imageSize, 800u);
    ASSERT_EQ(c.applets.size(), 1u);
    const auto* applet = c.findApplet("a0000000aa");
    ASSERT_NE(applet, nullptr);
    EXPECT_EQ(applet->name, "Demo");
    EXPECT_EQ(applet->iconUrl, "icon.png");
    ASSERT_EQ(applet->versions.size(), 2u);
    EXPECT_EQ(applet->versions[1].versionNo, "1.0.2");
    EXPECT_EQ(applet->versions[1].descpEn, "two");
    EXPECT_EQ(c.images.at(34), "logo.png");
}

TEST(SimCatalogue, RejectsMalformedLines) {
    // Each text breaks one rule: too few fields, a size that is not a number, a malformed version
    // line, an applet line short of fields, a non-numeric image number, an unknown keyword, and a
    // size too large to hold.
    for (const char* text :
         {"firmware\t1.0.1\t12\n", "firmware\t1.0.1\tbig\tnotes\n", "version\tA0\t1.0.1\t1\tx\ty\n",
          "applet\tA0\tname\n", "image\tx\turl\n", "picture\t1\turl\n",
          "firmware\t1.0.1\t99999999999999999999\tnotes\n"}) {
        EXPECT_THROW(vorsim::SimCatalogue::parse(text), std::runtime_error) << text;
    }
    // A file that cannot be opened is reported with the same exception type as a bad line.
    EXPECT_THROW(vorsim::SimCatalogue::load("/nonexistent/catalogue"), std::runtime_error);
}

TEST(SimCatalogue, DemoOffersTheImagesTheProgramAsksFor) {
    const auto c = vorsim::SimCatalogue::demo();
    // The image numbers the demo catalogue has to offer; each one must be a key of images.
    for (int n : {1,  2,  11, 12, 13, 19, 21, 22, 23, 30, 31, 32,
                  33, 34, 81, 82, 83, 91, 92, 40, 41, 42, 43}) {
        EXPECT_TRUE(c.images.count(n)) << n;
    }
    EXPECT_FALSE(c.applets.empty());
    EXPECT_FALSE(c.firmware.versionNo.empty());
}

// The program shows applet icons from these addresses; the demo has no network.
TEST(SimCatalogue, DemoIconsArePicturesOnThisMachine) {
    const std::string scheme = "file://";
    for (const auto& applet : vorsim::SimCatalogue::demo().applets) {
        ASSERT_EQ(applet.iconUrl.rfind(scheme, 0), 0u) << applet.iconUrl;
        std::ifstream picture(applet.iconUrl.substr(scheme.size()), std::ios::binary);
        char magic[8] = {};
        picture.read(magic, sizeof magic);
        EXPECT_EQ(std::string(magic, sizeof magic), std::string("\x89PNG\r\n\x1a\n", 8))
            << applet.iconUrl;
    }
}

}  // namespace
