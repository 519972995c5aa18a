/*
 * Turns the script command set into hex APDU lines and back again. Builders assemble a CommandApdu
 * through line() and return its hex, and the script functions chain builders into whole scripts.
 * parse maps a received CommandApdu onto one Command alternative or a status word. Code, image and
 * logo bytes come from filler, a SHA-256 counter stream, so equal arguments always give equal
 * lines. Builders throw std::invalid_argument on input they refuse, while parse reports every
 * problem as a status word.
 */
#include "scriptcommands.h"

#include <mbedtls/sha256.h>

#include <algorithm>
#include <stdexcept>

#include "tlv.h"

namespace vorsim::script {

namespace {

constexpr uint16_t kTagAid = 0x4F;
constexpr uint16_t kTagCodeSize = 0xC7;
constexpr uint16_t kTagVersion = 0x84;

// Writes `value` big-endian in exactly `size` bytes and drops any higher bytes, so be(0x12345, 2)
// gives 23 45.
Bytes be(uint32_t value, size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[size - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
    return out;
}

// Callers keep offset + size within bytes, and at most four bytes fit the result.
uint32_t readBe(const Bytes& bytes, size_t offset, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | bytes[offset + i];
    return value;
}

void checkAid(const Bytes& aid) {
    if (aid.size() < 5 || aid.size() > 16) throw std::invalid_argument("an AID has 5 to 16 bytes");
}

// No Le is set, so lines carry no Le field; data above 255 bytes would switch the line to the
// extended form.
std::string line(uint8_t ins, uint8_t p1, uint8_t p2, Bytes data = {}) {
    CommandApdu apdu;
    apdu.cla = kCla;
    apdu.ins = ins;
    apdu.p1 = p1;
    apdu.p2 = p2;
    apdu.data = std::move(data);
    return apdu.hex();
}

// Made-up but reproducible content: a byte stream keyed by `seed`.
Bytes filler(const Bytes& seed, size_t size) {
    Bytes out;
    out.reserve(size);
    Bytes block = seed;
    uint32_t counter = 0;
    // Each round hashes seed || four-byte counter and appends the digest, cutting the last one
    // short; 70 bytes come out as 32 + 32 + 6 from counters 0, 1 and 2.
    while (out.size() < size) {
        Bytes input = block;
        const Bytes c = be(counter++, 4);
        input.insert(input.end(), c.begin(), c.end());
        Bytes digest(32);
        mbedtls_sha256_ret(input.data(), input.size(), digest.data(), 0);
        for (uint8_t b : digest) {
            if (out.size() == size) break;
            out.push_back(b);
        }
    }
    return out;
}

std::vector<Bytes> chunks(const Bytes& bytes, size_t size) {
    if (size == 0) throw std::invalid_argument("block size 0");
    std::vector<Bytes> out;
    // Splits the bytes into pieces of `size` with a shorter last piece, so 450 bytes at size 200
    // give 200, 200 and 50.
    for (size_t pos = 0; pos < bytes.size(); pos += size) {
        out.emplace_back(bytes.begin() + pos, bytes.begin() + std::min(bytes.size(), pos + size));
    }
    // Empty input still gives one empty piece, so a script always gets at least one block line.
    if (out.empty()) out.emplace_back();
    return out;
}

// The AID element alone, or the AID element followed by one element with `tag` of `size` bytes.
std::optional<std::pair<Bytes, Bytes>> aidAnd(const Bytes& data, std::optional<uint16_t> tag,
                                              size_t size) {
    // Rejects undecodable TLV data and any element count other than the expected one, so extra or
    // repeated elements fail.
    const auto elements = tlv::parseAll(data);
    if (!elements || elements->size() != (tag ? 2u : 1u)) return std::nullopt;
    const auto& aid = (*elements)[0];
    if (aid.tag != kTagAid || aid.value.size() < 5 || aid.value.size() > 16) return std::nullopt;
    if (!tag) return std::make_pair(aid.value, Bytes());
    const auto& second = (*elements)[1];
    if (second.tag != *tag || second.value.size() != size) return std::nullopt;
    return std::make_pair(aid.value, second.value);
}

// Only the three defined targets pass, and any other P1 becomes nullopt, which the caller answers
// with 6A86.
std::optional<UpdateTarget> target(uint8_t p1) {
    switch (p1) {
        case static_cast<uint8_t>(UpdateTarget::Firmware):
        case static_cast<uint8_t>(UpdateTarget::Bootloader):
        case static_cast<uint8_t>(UpdateTarget::Bluetooth):
            return static_cast<UpdateTarget>(p1);
        default:
            return std::nullopt;
    }
}

ParseResult fail(uint16_t status) { return ParseResult{std::nullopt, status}; }
ParseResult ok(Command command) { return ParseResult{std::move(command), 0x9000}; }

}  // namespace

// Only the class and instruction are tested; P1, P2 and data are left to parse.
bool isScriptCommand(const CommandApdu& apdu) {
    if (apdu.cla != kCla) return false;
    switch (apdu.ins) {
        case kInsDelete:
        case kInsInstall:
        case kInsLoad:
        case kInsSwitchMode:
        case kInsUpdateBegin:
        case kInsUpdateBlock:
        case kInsUpdateCommit:
        case kInsDrawImage:
        case kInsStoreLogo:
            return true;
        default:
            return false;
    }
}

ParseResult parse(const CommandApdu& a) {
    // Checks run from class to instruction to P1/P2 to data, so the first failing level decides
    // the status word.
    if (a.cla != kCla) return fail(0x6E00);
    switch (a.ins) {
        case kInsDelete: {
            if (a.p1 != 0x00 || a.p2 != 0x80) return fail(0x6A86);
            const auto parts = aidAnd(a.data, std::nullopt, 0);
            if (!parts) return fail(0x6A80);
            return ok(DeleteApplet{parts->first});
        }
        case kInsInstall: {
            // P1 02 selects install for load with a four-byte code size and P1 0C selects install
            // for install with a four-byte version; any other P1 or P2 gives 6A86.
            if (a.p1 == 0x02 && a.p2 == 0x00) {
                const auto parts = aidAnd(a.data, kTagCodeSize, 4);
                if (!parts) return fail(0x6A80);
                return ok(InstallForLoad{parts->first, readBe(parts->second, 0, 4)});
            }
            if (a.p1 == 0x0C && a.p2 == 0x00) {
                const auto parts = aidAnd(a.data, kTagVersion, 4);
                if (!parts) return fail(0x6A80);
                return ok(InstallForInstall{parts->first, readBe(parts->second, 0, 4)});
            }
            return fail(0x6A86);
        }
        case kInsLoad:
            if (a.p1 != 0x00 && a.p1 != 0x80) return fail(0x6A86);
            // P2 is taken as the block number as it stands, and empty code is accepted.
            return ok(LoadBlock{a.p2, a.p1 == 0x80, a.data});
        case kInsSwitchMode:
            if ((a.p1 != 0x01 && a.p1 != 0x02) || a.p2 != 0x00) return fail(0x6A86);
            // P1/P2 are checked before the data, and because P1 is 01 or 02 here the cast always
            // gives a defined TargetMode.
            if (!a.data.empty()) return fail(0x6700);
            return ok(SwitchMode{static_cast<TargetMode>(a.p1)});
        case kInsUpdateBegin: {
            const auto t = target(a.p1);
            if (!t || a.p2 != 0x00) return fail(0x6A86);
            if (a.data.size() != 6) return fail(0x6700);
            // The six data bytes are a two-byte version followed by a four-byte size, so 00 03 00
            // 00 01 F4 gives version 3 and size 500.
            return ok(
                UpdateBegin{*t, static_cast<uint16_t>(readBe(a.data, 0, 2)), readBe(a.data, 2, 4)});
        }
        case kInsUpdateBlock: {
            const auto t = target(a.p1);
            if (!t) return fail(0x6A86);
            if (a.data.empty()) return fail(0x6700);
            return ok(UpdateBlock{*t, a.p2, a.data});
        }
        case kInsUpdateCommit: {
            const auto t = target(a.p1);
            if (!t || a.p2 != 0x00) return fail(0x6A86);
            if (a.data.size() != 32) return fail(0x6700);
            return ok(UpdateCommit{*t, a.data});
        }
        case kInsDrawImage:
            if (a.data.empty()) return fail(0x6700);
            // P1 and P2 together form the image number, so 01 02 gives 258, and neither is ever
            // rejected.
            return ok(DrawImage{static_cast<uint16_t>(a.p1 << 8 | a.p2), a.data});
        case kInsStoreLogo:
            if (a.p2 != 0x00 && a.p2 != 0x01) return fail(0x6A86);
            if (a.data.empty()) return fail(0x6700);
            // P1 is the block number and P2 01 marks the last block.
            return ok(StoreLogo{a.p1, a.p2 == 0x01, a.data});
        default:
            return fail(0x6D00);
    }
}

std::string deleteLine(const Bytes& aid) {
    checkAid(aid);
    return line(kInsDelete, 0x00, 0x80, tlv::encode(kTagAid, aid));
}

std::string installForLoadLine(const Bytes& aid, uint32_t codeSize) {
    checkAid(aid);
    Bytes data = tlv::encode(kTagAid, aid);
    tlv::append(data, kTagCodeSize, be(codeSize, 4));
    return line(kInsInstall, 0x02, 0x00, std::move(data));
}

std::string loadBlockLine(uint8_t blockNumber, bool last, const Bytes& code) {
    // The block number travels in P2 and the last flag in P1 as 80, the layout parse reads back.
    return line(kInsLoad, last ? 0x80 : 0x00, blockNumber, code);
}

std::string installForInstallLine(const Bytes& aid, uint32_t version) {
    checkAid(aid);
    Bytes data = tlv::encode(kTagAid, aid);
    tlv::append(data, kTagVersion, be(version, 4));
    return line(kInsInstall, 0x0C, 0x00, std::move(data));
}

std::string switchModeLine(TargetMode target) {
    return line(kInsSwitchMode, static_cast<uint8_t>(target), 0x00);
}

std::string updateBeginLine(UpdateTarget target, uint16_t version, uint32_t imageSize) {
    Bytes data = be(version, 2);
    const Bytes size = be(imageSize, 4);
    data.insert(data.end(), size.begin(), size.end());
    return line(kInsUpdateBegin, static_cast<uint8_t>(target), 0x00, std::move(data));
}

std::string updateBlockLine(UpdateTarget target, uint8_t blockNumber, const Bytes& image) {
    if (image.empty()) throw std::invalid_argument("an update block carries data");
    return line(kInsUpdateBlock, static_cast<uint8_t>(target), blockNumber, image);
}

std::string updateCommitLine(UpdateTarget target, const Bytes& digest) {
    if (digest.size() != 32) throw std::invalid_argument("the commit carries a SHA-256 digest");
    return line(kInsUpdateCommit, static_cast<uint8_t>(target), 0x00, digest);
}

std::string drawImageLine(uint16_t imageNo, const Bytes& pixels) {
    if (pixels.empty()) throw std::invalid_argument("an image has pixels");
    return line(kInsDrawImage, static_cast<uint8_t>(imageNo >> 8), static_cast<uint8_t>(imageNo),
                pixels);
}

std::string storeLogoLine(uint8_t blockNumber, bool last, const Bytes& data) {
    if (data.empty()) throw std::invalid_argument("a logo block carries data");
    return line(kInsStoreLogo, blockNumber, last ? 0x01 : 0x00, data);
}

std::vector<std::string> installScript(const Bytes& aid, uint32_t version, uint32_t codeSize,
                                       size_t blockSize) {
    // The seed is aid || four-byte version, so each version of an applet gets its own code bytes.
    Bytes seed = aid;
    const Bytes v = be(version, 4);
    seed.insert(seed.end(), v.begin(), v.end());
    const auto blocks = chunks(filler(seed, codeSize), blockSize);
    // The delete comes first and install for install last, with the load blocks in between; a
    // codeSize of 0 gives a single, empty, last load block.
    std::vector<std::string> lines = {deleteLine(aid), installForLoadLine(aid, codeSize)};
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Block numbers are cast to one byte, so a 257th block would again be numbered 0.
        lines.push_back(loadBlockLine(static_cast<uint8_t>(i), i + 1 == blocks.size(), blocks[i]));
    }
    lines.push_back(installForInstallLine(aid, version));
    return lines;
}

std::vector<std::string> deleteScript(const Bytes& aid) { return {deleteLine(aid)}; }

std::vector<std::string> switchModeScript(TargetMode target) { return {switchModeLine(target)}; }

std::vector<std::string> systemUpdateScript(UpdateTarget target, uint16_t version,
                                            uint32_t imageSize, size_t blockSize) {
    if (imageSize == 0) throw std::invalid_argument("an update image has bytes");
    // The seed is the target byte plus the two version bytes, so Firmware version 3 gives 01 00
    // 03.
    const Bytes seed = {static_cast<uint8_t>(target), static_cast<uint8_t>(version >> 8),
                        static_cast<uint8_t>(version)};
    const Bytes image = filler(seed, imageSize);
    std::vector<std::string> lines = {updateBeginLine(target, version, imageSize)};
    const auto blocks = chunks(image, blockSize);
    for (size_t i = 0; i < blocks.size(); ++i) {
        lines.push_back(updateBlockLine(target, static_cast<uint8_t>(i), blocks[i]));
    }
    Bytes digest(32);
    // The digest covers the whole image, which is the same bytes the block lines carry, in their
    // order.
    mbedtls_sha256_ret(image.data(), image.size(), digest.data(), 0);
    lines.push_back(updateCommitLine(target, digest));
    return lines;
}

std::string imageScript(uint16_t imageNo, size_t pixelBytes) {
    // A pixelBytes of 0 gives no pixels, and drawImageLine then throws.
    const Bytes seed = {0x1D, static_cast<uint8_t>(imageNo >> 8), static_cast<uint8_t>(imageNo)};
    return drawImageLine(imageNo, filler(seed, pixelBytes));
}

std::vector<std::string> storeLogoScript(size_t logoBytes, size_t blockSize) {
    if (logoBytes == 0) throw std::invalid_argument("a logo has bytes");
    // The logo content depends only on its fixed seed and its length; 600 bytes in 200-byte blocks
    // give blocks 0, 1 and 2, with block 2 marked last.
    const auto blocks = chunks(filler(Bytes{0x10, 0x60}, logoBytes), blockSize);
    std::vector<std::string> lines;
    for (size_t i = 0; i < blocks.size(); ++i) {
        lines.push_back(storeLogoLine(static_cast<uint8_t>(i), i + 1 == blocks.size(), blocks[i]));
    }
    return lines;
}

std::string toScriptText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) {
        text += l;
        // Every line ends with a line feed, the last one included, and an empty list gives an
        // empty string.
        text += '\n';
    }
    return text;
}

}  // namespace vorsim::script
