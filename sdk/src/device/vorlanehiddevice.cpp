/*
 * Drives one HID device of the family through hidapi. enumDevice lists device paths, connect opens
 * one, and sendData splits a command into reports on the fixed channel, then puts the answer back
 * together from the packets read. Only the object's first exchange starts with an INIT packet, and
 * only if disconnect has not run before it. Every failed hidapi read or write records errno
 * through noteSystemError. A failed transfer closes the handle through failTransfer, so the next
 * sendData reopens the stored path.
 */
#include "device/vorlanehiddevice.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "VOR_Types.h"

namespace vor {

namespace {

constexpr uint16_t kVendorId = 0x3F7C;
// enumDevice searches for both product ids, but the productId field only ever holds the first one.
constexpr uint16_t kProductIds[] = {0x0891, 0x0893};
constexpr unsigned char kReportId = 0x00;
constexpr unsigned char kChannel[4] = {0x00, 0x00, 0x00, 0x01};
constexpr unsigned char kCmdInit = 0x86;
constexpr unsigned char kCmdMsg = 0x83;
constexpr unsigned char kKeepAlive = 0xBB;
// A first write report holds 1 report-id byte, 4 channel bytes, the command byte and a 2-byte
// length, then 57 data bytes, 65 bytes in all. A continuation report has one sequence byte in
// place of the command and length, which leaves room for 59 data bytes.
constexpr size_t kFirstData = 57;
constexpr size_t kContData = 59;
constexpr size_t kReadSize = 65;
constexpr size_t kMaxCommand = 0xFFFF;  // the length field has 16 bits
constexpr int kInitAnswerTimeoutMs = 3000;

}  // namespace

VorlaneHidDevice::VorlaneHidDevice() : VorlaneHidDevice(std::string()) {}

VorlaneHidDevice::VorlaneHidDevice(std::string path)
    : handle(nullptr),
      vendorId(kVendorId),
      productId(kProductIds[0]),
      path(std::move(path)),
      firstExchange(true),
      systemError(0) {}

VorlaneHidDevice::~VorlaneHidDevice() {
    if (handle) hid_close(handle);
}

// Paths come out grouped by product id, in hidapi's order within each group. Entries without a
// path are skipped, and each enumeration is freed before the next product id is searched.
std::vector<std::string> VorlaneHidDevice::enumDevice() {
    std::vector<std::string> paths;
    for (uint16_t pid : kProductIds) {
        hid_device_info* devs = hid_enumerate(kVendorId, pid);
        for (hid_device_info* d = devs; d; d = d->next) {
            if (d->path) paths.emplace_back(d->path);
        }
        hid_free_enumeration(devs);
    }
    return paths;
}

uint64_t VorlaneHidDevice::connect(std::string newPath) {
    // A handle still open would otherwise leak; closing it is not a disconnect, so a first
    // exchange still starts with INIT.
    if (handle) {
        hid_close(handle);
        handle = nullptr;
    }
    // Clearing errno first lets noteSystemError tell a system failure apart from one of hidapi's
    // own checks, which it records as EIO.
    errno = 0;
    handle = hid_open_path(newPath.c_str());
    if (!handle) {
        noteSystemError();
        return VOR_RV_OPEN_FAILED;
    }
    systemError = 0;
    // The path is stored only when the open succeeds, so a failed connect leaves the old path for
    // a later reopen by sendData.
    path = std::move(newPath);
    return VOR_RV_OK;
}

uint64_t VorlaneHidDevice::disconnect() {
    // After a disconnect, a reopen done by sendData skips INIT, because this flag never becomes
    // true again.
    firstExchange = false;
    if (handle) {
        hid_close(handle);
        handle = nullptr;
    }
    return VOR_RV_OK;
}

int VorlaneHidDevice::write(const unsigned char* data, size_t len) {
    errno = 0;
    const int n = hid_write(handle, data, len);
    if (n < 0) noteSystemError();
    return n;
}

int VorlaneHidDevice::read(unsigned char* buf, size_t len, int timeoutMs) {
    errno = 0;
    const int n = hid_read_timeout(handle, buf, len, timeoutMs);
    if (n < 0) noteSystemError();
    return n;
}

int VorlaneHidDevice::lastSystemError() const { return systemError; }

// Taken right after the failed call. A failure the system gave no reason for (hidapi's own
// checks) is an input/output error.
void VorlaneHidDevice::noteSystemError() { systemError = errno != 0 ? errno : EIO; }

// Closing the handle means the next sendData reopens the device instead of reading packets left
// over from the broken exchange.
uint64_t VorlaneHidDevice::failTransfer() {
    disconnect();
    return VOR_RV_TRANSMIT_ERROR;
}

// Reads the next answer packet, skipping keep-alives; false when a read timed out or failed.
bool VorlaneHidDevice::readPacket(unsigned char* buf, int timeoutMs) {
    for (;;) {
        std::memset(buf, 0, kReadSize);
        const int n = read(buf, kReadSize, timeoutMs);
        if (n <= 0) return false;
        // A keep-alive has its marker where an answer carries its command byte. A read of 5 bytes
        // or fewer is returned as it is.
        if (n > 5 && buf[4] == kKeepAlive) continue;
        return true;
    }
}

uint64_t VorlaneHidDevice::sendData(const unsigned char* data, size_t len, unsigned char* out,
                                    size_t* outLen, size_t timeoutMs) {
    // The length is checked before any open, because it must fit the 16-bit field. A length of
    // 65536 would be sent as 0.
    if (len > kMaxCommand) return VOR_RV_TRANSMIT_ERROR;
    if (!handle) {
        const uint64_t rv = connect(path);
        if (rv != VOR_RV_OK) return rv;
    }

    if (firstExchange) {
        firstExchange = false;  // cleared first, so a failed INIT is never repeated
        const unsigned char init[] = {kReportId,   kChannel[0], kChannel[1], kChannel[2],
                                      kChannel[3], kCmdInit,    0x00,        0x00};
        if (write(init, sizeof init) < 0) return failTransfer();
        unsigned char answer[kReadSize] = {};
        // The INIT answer's content is never checked; all that matters is that some packet arrives
        // within 3 seconds.
        if (read(answer, sizeof answer, kInitAnswerTimeoutMs) <= 0) return failTransfer();
    }

    size_t offset = 0;
    unsigned sequence = 0;
    // Example: len 130 sends a first report with 57 bytes, then sequence 0 with 59 bytes and
    // sequence 1 with 14 bytes. With len 0 no report is sent, but an answer is still awaited.
    while (offset < len) {
        std::vector<unsigned char> report{kReportId, kChannel[0], kChannel[1], kChannel[2],
                                          kChannel[3]};
        size_t count = 0;
        if (offset == 0) {
            report.push_back(kCmdMsg);
            report.push_back(static_cast<unsigned char>(len >> 8));
            report.push_back(static_cast<unsigned char>(len & 0xFF));
            count = std::min(len, kFirstData);
        } else {
            report.push_back(static_cast<unsigned char>(sequence++ & 0xFF));
            count = std::min(len - offset, kContData);
        }
        report.insert(report.end(), data + offset, data + offset + count);
        offset += count;
        if (write(report.data(), report.size()) < 0) return failTransfer();
    }

    // hidapi takes an int timeout, so the value is clamped. Each packet read gets the full wait;
    // it is not a total for the whole answer.
    const int waitMs = static_cast<int>(std::min<size_t>(timeoutMs, INT_MAX));
    unsigned char buf[kReadSize];
    if (!readPacket(buf, waitMs)) return failTransfer();
    // The answer length is big-endian in bytes 5 and 6 of the first packet, and its data starts at
    // byte 7.
    const size_t total = size_t(buf[5]) << 8 | buf[6];
    const size_t first = std::min(total, kFirstData);
    // *outLen is read as the capacity of out. When it is too small, neither out nor *outLen is
    // written.
    if (*outLen < total) {
        // The rest of this answer is read and dropped, or the next exchange would take it
        // for its own answer. A device that stops sending is closed, for the same reason.
        for (size_t left = total - first; left > 0; left -= std::min(left, kContData)) {
            if (!readPacket(buf, waitMs)) {
                disconnect();
                break;
            }
        }
        return VOR_RV_BUFFER_TOO_SMALL;
    }
    // The answer is built in a temporary, so out stays untouched when a continuation read fails.
    std::vector<unsigned char> answer(total);
    if (first > 0) std::memcpy(answer.data(), buf + 7, first);
    for (offset = first; offset < total;) {
        if (!readPacket(buf, waitMs)) return failTransfer();
        const size_t count = std::min(total - offset, kContData);
        // Continuation data starts after the 4 channel bytes and the sequence byte. The sequence
        // number is not checked.
        std::memcpy(answer.data() + offset, buf + 5, count);
        offset += count;
    }
    *outLen = total;
    if (total > 0) std::memcpy(out, answer.data(), total);
    return VOR_RV_OK;
}

}  // namespace vor
