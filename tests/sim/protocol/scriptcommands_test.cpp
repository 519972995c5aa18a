/*
 * Checks the script line builders against the parser. Each builder emits a command as upper-case
 * hex, and parseLine feeds it back through CommandApdu::parse, isScriptCommand and script::parse,
 * expecting status 9000 and a command variant. The multi-line builders are checked for line count,
 * order, block numbering and the last flag. The system update is checked for a commit holding the
 * SHA-256 of its concatenated blocks, and the parser for the status word it returns on each kind
 * of malformed command.
 */
#include "scriptcommands.h"

#include <gtest/gtest.h>
#include <mbedtls/sha256.h>

namespace vorsim::script {
namespace {

const Bytes kAid = {0xA0, 0x00, 0x00, 0x03, 0x33, 0x01, 0x01};

// Checks each line at the APDU, script-class and command levels before the caller unpacks the
// variant with std::get, which throws bad_variant_access if the line parsed as another kind.
Command parseLine(const std::string& line) {
    const auto apdu = CommandApdu::parse(*fromHex(line));
    EXPECT_TRUE(apdu) << line;
    EXPECT_TRUE(isScriptCommand(*apdu)) << line;
    const auto result = script::parse(*apdu);
    EXPECT_EQ(result.status, 0x9000) << line;
    EXPECT_TRUE(result.command) << line;
    return *result.command;
}

TEST(ScriptCommands, LinesAreUpperCaseHexOfTheDocumentedForm) {
    // Class 80, instruction E4, P2 80 and Lc 09, around one 4F element carrying the seven-byte
    // AID.
    EXPECT_EQ(deleteLine(kAid),
              "80E4008009"
              "4F07A0000003330101");
    // Lc 0F is 15: the 9-byte AID element plus the 6-byte 84 element holding the four version
    // bytes.
    EXPECT_EQ(installForInstallLine(kAid, 0x01000201),
              "80E60C000F"
              "4F07A0000003330101"
              "840401000201");
    EXPECT_EQ(switchModeLine(TargetMode::Bootloader), "80C40100");
    EXPECT_EQ(switchModeLine(TargetMode::Normal), "80C40200");
    // The six data bytes are version 0106, then the image size 1234 padded to four bytes.
    EXPECT_EQ(updateBeginLine(UpdateTarget::Bluetooth, 0x0106, 0x1234),
              "80D003000601060000"
              "1234");
    // P2 5B is image number 91, and Lc 02 counts the pixel bytes.
    EXPECT_EQ(drawImageLine(91, Bytes{0x01, 0x02}), "80D8005B020102");
}

TEST(ScriptCommands, InstallScriptParsesBackInOrder) {
    // 450 code bytes split by a block size of 200 give three load blocks between the
    // install-for-load and install-for-install lines.
    const auto lines = installScript(kAid, 0x01000203, 450, 200);
    ASSERT_EQ(lines.size(), 6u);  // delete, install for load, 3 blocks, install for install
    EXPECT_EQ(std::get<DeleteApplet>(parseLine(lines[0])).aid, kAid);
    const auto load = std::get<InstallForLoad>(parseLine(lines[1]));
    EXPECT_EQ(load.aid, kAid);
    EXPECT_EQ(load.codeSize, 450u);
    size_t total = 0;
    for (int i = 0; i < 3; ++i) {
        const auto block = std::get<LoadBlock>(parseLine(lines[2 + i]));
        // Blocks are numbered from zero, and only the third carries the last flag.
        EXPECT_EQ(block.blockNumber, i);
        EXPECT_EQ(block.last, i == 2);
        total += block.code.size();
    }
    EXPECT_EQ(total, 450u);
    const auto install = std::get<InstallForInstall>(parseLine(lines[5]));
    EXPECT_EQ(install.aid, kAid);
    EXPECT_EQ(install.version, 0x01000203u);
    EXPECT_EQ(installScript(kAid, 0x01000203, 450, 200), lines);  // reproducible
}

TEST(ScriptCommands, SystemUpdateCommitsTheDigestOfItsBlocks) {
    // 1000 bytes at 200 per block give five update blocks, so with the begin and commit lines the
    // script has seven.
    const auto lines = systemUpdateScript(UpdateTarget::Firmware, 0x1022, 1000, 200);
    ASSERT_EQ(lines.size(), 7u);
    const auto begin = std::get<UpdateBegin>(parseLine(lines.front()));
    EXPECT_EQ(begin.target, UpdateTarget::Firmware);
    EXPECT_EQ(begin.version, 0x1022);
    EXPECT_EQ(begin.imageSize, 1000u);
    Bytes image;
    // The middle lines are the blocks, and concatenating them in order rebuilds the image whose
    // SHA-256 the commit line must carry.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const auto block = std::get<UpdateBlock>(parseLine(lines[i]));
        EXPECT_EQ(block.blockNumber, i - 1);
        image.insert(image.end(), block.image.begin(), block.image.end());
    }
    Bytes digest(32);
    mbedtls_sha256_ret(image.data(), image.size(), digest.data(), 0);
    EXPECT_EQ(std::get<UpdateCommit>(parseLine(lines.back())).digest, digest);
    // Each line must stay within 1023 characters.
    for (const auto& line : lines) EXPECT_LE(line.size(), 1023u);
}

TEST(ScriptCommands, ImagesAndLogoParseBack) {
    const auto image = std::get<DrawImage>(parseLine(imageScript(43)));
    EXPECT_EQ(image.imageNo, 43);
    EXPECT_EQ(image.pixels.size(), 64u);
    // Only the second and third of the logo's three lines are parsed: the last flag must be clear
    // on the second and set on the third.
    const auto logo = storeLogoScript(450, 200);
    ASSERT_EQ(logo.size(), 3u);
    EXPECT_FALSE(std::get<StoreLogo>(parseLine(logo[1])).last);
    EXPECT_TRUE(std::get<StoreLogo>(parseLine(logo[2])).last);
    EXPECT_EQ(std::get<SwitchMode>(parseLine(switchModeScript(TargetMode::Normal)[0])).target,
              TargetMode::Normal);
}

TEST(ScriptCommands, ParserRefusesMalformedCommandsWithTheirStatus) {
    // Each row parses as an APDU but is refused by the script parser with its own status: 6A86 for
    // a bad P1 or P2, 6A80 for bad data contents, 6700 for a wrong length, 6D00 for an instruction
    // outside the set, and 6E00 for another class.
    const std::pair<const char*, uint16_t> cases[] = {
        {"80E4000009"
         "4F07A0000003330101",
         0x6A86},  // delete with P2 00
        {"80E4008003"
         "4F01A0",
         0x6A80},  // AID too short
        {"80E4008005"
         "4F07A00000",
         0x6A80},                // element overruns
        {"80E6030000", 0x6A86},  // unknown install kind
        {"80E60C0009"
         "4F07A0000003330101",
         0x6A80},              // install without version
        {"80C40300", 0x6A86},  // unknown mode
        {"80C4010001"
         "00",
         0x6700},                            // switch with data
        {"80D0040006010600001234", 0x6A86},  // unknown target
        {"80D0010005"
         "0106000012",
         0x6700},  // short begin
        {"80D4010001"
         "00",
         0x6700},              // commit without digest
        {"80D8005B", 0x6700},  // image without pixels
        {"80DA000201"
         "00",
         0x6A86},              // logo flag other than 00/01
        {"80EE0000", 0x6D00},  // not in the set
        {"00E4008009"
         "4F07A0000003330101",
         0x6E00},  // other class
    };
    for (const auto& [line, status] : cases) {
        const auto apdu = CommandApdu::parse(*fromHex(line));
        ASSERT_TRUE(apdu) << line;
        const auto result = script::parse(*apdu);
        EXPECT_FALSE(result.command) << line;
        EXPECT_EQ(result.status, status) << line;
    }
}

TEST(ScriptCommands, ScriptTextEndsEveryLineWithALineFeed) {
    // Every line, the last one included, is followed by a line feed, and no lines give empty text.
    EXPECT_EQ(toScriptText({"80C40100"}), "80C40100\n");
    EXPECT_EQ(toScriptText({"A", "B"}), "A\nB\n");
    EXPECT_EQ(toScriptText({}), "");
}

}  // namespace
}  // namespace vorsim::script
