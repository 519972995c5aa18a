// hidapi over the simulated bus: the functions the transport calls, with Debian's signatures.
#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <mutex>
#include <string>

#include "hidreports.h"
#include "simbus.h"

using vorsim::Bus;
using vorsim::Bytes;

struct hid_device_ {
    std::string path;
    int usbId = 0;
    std::mutex m;  // guards what follows; never held while the responder runs
    vorsim::CommandAssembler assembler;
    std::deque<Bytes> input;  // reports the device has sent and the host has not read yet
};

namespace {

// A failed call leaves errno as the system's call beneath hidapi does: the planned error, or
// ENODEV once the device is gone.
int failWith(const Bus& bus, int usbId) {
    errno = bus.isPlugged(usbId) ? bus.faultsOf(usbId).readError : ENODEV;
    return -1;
}

// The device answers within the write that completes a command, so a read never has to
// wait: an empty queue is a time-out at once.
int readReport(hid_device* dev, unsigned char* data, size_t length) {
    if (!dev || !data) return -1;
    Bus& bus = Bus::instance();
    std::lock_guard<std::mutex> lk(dev->m);
    if (dev->input.empty()) return bus.isPlugged(dev->usbId) ? 0 : failWith(bus, dev->usbId);
    Bytes delivered = dev->input.front();
    if (delivered.size() > length) delivered.resize(length);
    switch (bus.takeRead(dev->usbId, dev->path, delivered)) {
        case vorsim::ReadOutcome::Failed:
            return failWith(bus, dev->usbId);
        case vorsim::ReadOutcome::TimedOut:
            return 0;
        case vorsim::ReadOutcome::Deliver:
            break;
    }
    dev->input.pop_front();
    std::memcpy(data, delivered.data(), delivered.size());
    return int(delivered.size());
}

wchar_t* emptyText() { return static_cast<wchar_t*>(std::calloc(1, sizeof(wchar_t))); }

}  // namespace

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) { return 0; }

int HID_API_EXPORT HID_API_CALL hid_exit(void) { return 0; }

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id,
                                                                  unsigned short product_id) {
    hid_device_info* head = nullptr;
    hid_device_info** tail = &head;
    for (const auto& d : Bus::instance().devices()) {
        if ((vendor_id && d.vendorId != vendor_id) || (product_id && d.productId != product_id)) {
            continue;
        }
        for (size_t i = 0; i < d.paths.size(); ++i) {
            auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
            info->path = strdup(d.paths[i].c_str());
            info->vendor_id = d.vendorId;
            info->product_id = d.productId;
            info->serial_number = emptyText();
            info->manufacturer_string = emptyText();
            info->product_string = emptyText();
            info->interface_number = int(i);
            *tail = info;
            tail = &info->next;
        }
    }
    return head;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
    while (devs) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
    if (!path) return nullptr;
    int systemError = 0;
    const int usbId = Bus::instance().openPath(path, systemError);
    if (usbId == 0) {
        // As the open(2) beneath hidapi fails.
        errno = systemError;
        return nullptr;
    }
    auto* dev = new hid_device;
    dev->path = path;
    dev->usbId = usbId;
    return dev;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
    if (!dev) return;
    Bus::instance().closePath(dev->usbId, dev->path);
    delete dev;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data,
                                          size_t length) {
    if (!dev || !data || length == 0) return -1;
    Bus& bus = Bus::instance();
    const Bytes report(data, data + length);
    if (!bus.takeWrite(dev->usbId, dev->path, report)) return failWith(bus, dev->usbId);

    Bytes command;
    {
        std::lock_guard<std::mutex> lk(dev->m);
        switch (dev->assembler.feed(report)) {
            case vorsim::CommandAssembler::Step::Init:
                if (!bus.faultsOf(dev->usbId).noInitAnswer) {
                    dev->input.push_back(dev->assembler.initAnswer());
                }
                return int(length);
            case vorsim::CommandAssembler::Step::Command:
                command = dev->assembler.takeCommand();
                break;
            case vorsim::CommandAssembler::Step::Pending:
            case vorsim::CommandAssembler::Step::Ignored:
                return int(length);
        }
    }
    // The responder may re-enumerate its device from in here, so no lock is held.
    auto responder = bus.responderOf(dev->usbId);
    if (!responder) return int(length);
    Bytes answer = responder->respond(dev->path, command);
    auto reports = vorsim::answerReports(std::move(answer), bus.faultsOf(dev->usbId));
    std::lock_guard<std::mutex> lk(dev->m);
    dev->input.insert(dev->input.end(), reports.begin(), reports.end());
    return int(length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data,
                                                 size_t length, int milliseconds) {
    (void)milliseconds;  // simulated time-outs fire at once
    return readReport(dev, data, length);
}

// A blocking read on a device with nothing to send would hang for ever; the bus reports it
// as a time-out instead, so a faulty caller fails rather than stalls.
int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length) {
    return readReport(dev, data, length);
}

}  // extern "C"
