#pragma once
// The script command set: the APDU lines the update server writes into scripts and the token
// executes. All use the proprietary class 80. Builders give upper-case hex lines, one APDU each.
//
//   80 E4 00 80  4F <aid>                     delete applet (6A88 when not installed)
//   80 E6 02 00  4F <aid> C7 04 <code size>   install for load: a load of that many code bytes
//   begins 80 E8 <00|80> <block>  <code>             load block (80 = last), blocks numbered from 0
//   80 E6 0C 00  4F <aid> 84 04 <version>     install for install: the loaded applet becomes
//   selectable 80 C4 <01|02> 00                          switch to bootloader (01) or normal (02)
//   mode 80 D0 <target> 00  <version 2> <size 4>   system update begins (target: 01 firmware,
//                                             02 bootloader, 03 Bluetooth)
//   80 D2 <target> <block mod 256>  <image>   system update block
//   80 D4 <target> 00  <SHA-256 of image>     system update commit: the new version takes effect
//   80 D8 <image no hi> <image no lo> <pixels>  draw an image on the screen
//   80 DA <block> <00|01>  <logo bytes>       store the bootloader logo (01 = last block)
//
// An install script begins with the delete, whose answer the program does not test, so it
// installs and updates alike. A system update takes effect only when all its lines went through.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bytes.h"
#include "commandapdu.h"

namespace vorsim::script {

inline constexpr uint8_t kCla = 0x80;
inline constexpr uint8_t kInsDelete = 0xE4;
inline constexpr uint8_t kInsInstall = 0xE6;
inline constexpr uint8_t kInsLoad = 0xE8;
inline constexpr uint8_t kInsSwitchMode = 0xC4;
inline constexpr uint8_t kInsUpdateBegin = 0xD0;
inline constexpr uint8_t kInsUpdateBlock = 0xD2;
inline constexpr uint8_t kInsUpdateCommit = 0xD4;
inline constexpr uint8_t kInsDrawImage = 0xD8;
inline constexpr uint8_t kInsStoreLogo = 0xDA;

inline constexpr size_t kDefaultBlockSize = 200;  // keeps every line far below 1023 characters

enum class TargetMode : uint8_t { Bootloader = 0x01, Normal = 0x02 };
enum class UpdateTarget : uint8_t { Firmware = 0x01, Bootloader = 0x02, Bluetooth = 0x03 };

// Parsed commands.
struct DeleteApplet {
    Bytes aid;
};
struct InstallForLoad {
    Bytes aid;
    uint32_t codeSize = 0;
};
struct LoadBlock {
    uint8_t blockNumber = 0;
    bool last = false;
    Bytes code;
};
struct InstallForInstall {
    Bytes aid;
    uint32_t version = 0;
};
struct SwitchMode {
    TargetMode target = TargetMode::Bootloader;
};
struct UpdateBegin {
    UpdateTarget target = UpdateTarget::Firmware;
    uint16_t version = 0;
    uint32_t imageSize = 0;
};
struct UpdateBlock {
    UpdateTarget target = UpdateTarget::Firmware;
    uint8_t blockNumber = 0;
    Bytes image;
};
struct UpdateCommit {
    UpdateTarget target = UpdateTarget::Firmware;
    Bytes digest;  // 32 bytes
};
struct DrawImage {
    uint16_t imageNo = 0;
    Bytes pixels;
};
struct StoreLogo {
    uint8_t blockNumber = 0;
    bool last = false;
    Bytes data;
};

using Command = std::variant<DeleteApplet, InstallForLoad, LoadBlock, InstallForInstall, SwitchMode,
                             UpdateBegin, UpdateBlock, UpdateCommit, DrawImage, StoreLogo>;

struct ParseResult {
    std::optional<Command> command;
    // 9000 with a command; otherwise the status word the device answers:
    // 6E00 other class, 6D00 other instruction, 6A86 bad P1/P2, 6A80 bad data, 6700 bad length.
    uint16_t status = 0x9000;
};
// Whether the APDU belongs to this command set at all (class 80 and one of its instructions).
bool isScriptCommand(const CommandApdu& apdu);
ParseResult parse(const CommandApdu& apdu);

// Single lines.
std::string deleteLine(const Bytes& aid);
std::string installForLoadLine(const Bytes& aid, uint32_t codeSize);
std::string loadBlockLine(uint8_t blockNumber, bool last, const Bytes& code);
std::string installForInstallLine(const Bytes& aid, uint32_t version);
std::string switchModeLine(TargetMode target);
std::string updateBeginLine(UpdateTarget target, uint16_t version, uint32_t imageSize);
std::string updateBlockLine(UpdateTarget target, uint8_t blockNumber, const Bytes& image);
std::string updateCommitLine(UpdateTarget target, const Bytes& digest);
std::string drawImageLine(uint16_t imageNo, const Bytes& pixels);
std::string storeLogoLine(uint8_t blockNumber, bool last, const Bytes& data);

// Whole scripts, one element per line. The code and image bytes are made up deterministically
// from the identifiers, so the same request always gives the same script.
std::vector<std::string> installScript(const Bytes& aid, uint32_t version, uint32_t codeSize,
                                       size_t blockSize = kDefaultBlockSize);
std::vector<std::string> deleteScript(const Bytes& aid);
std::vector<std::string> switchModeScript(TargetMode target);
std::vector<std::string> systemUpdateScript(UpdateTarget target, uint16_t version,
                                            uint32_t imageSize,
                                            size_t blockSize = kDefaultBlockSize);
std::string imageScript(uint16_t imageNo, size_t pixelBytes = 64);  // one line
std::vector<std::string> storeLogoScript(size_t logoBytes = 600,
                                         size_t blockSize = kDefaultBlockSize);

// Lines joined with a line feed after each, the form of a script file.
std::string toScriptText(const std::vector<std::string>& lines);

}  // namespace vorsim::script
