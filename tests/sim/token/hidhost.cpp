/*
 * Opens one HID path for the object's lifetime and frames each command as 64-byte reports on a
 * fixed channel: a first report with a command byte and big-endian length, then continuation
 * reports numbered from 0. The answer is read back report by report, skipping keep-alives, until
 * the length given in its first report is reached. Any failed write, failed read or two-second
 * read timeout gives nullopt; exchangeHex does the same in hex.
 */
#include "hidhost.h"

#include <hidapi/hidapi.h>

#include <algorithm>

#include "bytes.h"

namespace vorsim {

namespace {
constexpr size_t kReport = 64;
constexpr uint8_t kChannel[4] = {0, 0, 0, 1};
constexpr int kReadMs = 2000;
}  // namespace

HidHost::HidHost(const std::string& path) { device_ = hid_open_path(path.c_str()); }

HidHost::~HidHost() {
    if (device_) hid_close(device_);
}

std::optional<Bytes> HidHost::exchange(const Bytes& command) {
    if (!device_) return std::nullopt;
    // An initialisation packet with the length, then continuation packets numbered from 0.
    size_t offset = 0;
    // Testing packet == 0 makes even an empty command go out as one report.
    for (int packet = 0; packet == 0 || offset < command.size(); ++packet) {
        Bytes report = {0x00, kChannel[0], kChannel[1], kChannel[2], kChannel[3]};
        if (packet == 0) {
            report.insert(report.end(),
                          {0x83, uint8_t(command.size() >> 8), uint8_t(command.size())});
        } else {
            report.push_back(uint8_t(packet - 1));
        }
        // Each written report is 65 bytes with a leading report number 0, so the first carries 57
        // command bytes and each later one 59: a 100-byte command goes as 57, then 43 under
        // sequence 0.
        const size_t take = std::min(command.size() - offset, kReport + 1 - report.size());
        report.insert(report.end(), command.begin() + offset, command.begin() + offset + take);
        offset += take;
        report.resize(kReport + 1, 0);
        if (hid_write(device_, report.data(), report.size()) < 0) return std::nullopt;
    }
    Bytes answer;
    size_t expected = 0;
    bool first = true;
    while (first || answer.size() < expected) {
        unsigned char in[kReport] = {};
        const int n = hid_read_timeout(device_, in, sizeof in, kReadMs);
        if (n <= 0) return std::nullopt;
        if (in[4] == 0xBB) continue;  // keep-alive
        // Reports read back have no report number: the first has a 7-byte header ending in the
        // big-endian length, later ones a 5-byte header.
        const size_t header = first ? 7 : 5;
        if (first) expected = size_t(in[5]) << 8 | in[6];
        const size_t take = std::min(expected - answer.size(), size_t(n) - header);
        answer.insert(answer.end(), in + header, in + header + take);
        first = false;
    }
    return answer;
}

std::optional<std::string> HidHost::exchangeHex(const std::string& hex) {
    const auto answer = exchange(*fromHex(hex));
    if (!answer) return std::nullopt;
    return toHex(*answer);
}

}  // namespace vorsim
