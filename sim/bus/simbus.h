#pragma once
// The simulated USB bus: devices plugged at HID paths, one responder per device, hot-plug
// events for the USB side, a fault plan and a byte-exact record of reports per path.
// One bus per process; every member is thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorsim {

using Bytes = std::vector<uint8_t>;

// What sits behind a device's HID paths: one complete command (the bytes the host framed into
// reports) in, the complete answer out. Called without any bus lock held, so a responder may
// call back into the bus (for example to re-enumerate itself).
class Responder {
public:
    virtual ~Responder() = default;
    virtual Bytes respond(const std::string& path, const Bytes& command) = 0;
};

// Faults the bus injects for one device (all its paths). Counters count down as they fire.
struct FaultPlan {
    bool openFails = false;
    int writeFailsAfter = -1;        // writes that succeed before every later write fails; -1 never
    int readTimeoutAfter = -1;       // answer reads that succeed before reads time out (return 0 at once)
    int readFailsAfter = -1;         // answer reads that succeed before reads fail (return -1)
    int keepAlivesBefore = 0;        // keep-alive reports before each answer's first packet
    int keepAlivesBetween = 0;       // keep-alive reports between answer packets
    int shortReportBytes = 0;        // when > 0, every answer report is cut to this many bytes
    int announcedLengthDelta = 0;    // added to the length announced in the first answer packet
    bool noInitAnswer = false;       // the INIT report is swallowed without an answer
};

struct PluggedDevice {
    int usbId = 0;                   // the USB device's bus-wide id (one per plug)
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::vector<std::string> paths;  // one HID path per interface
};

enum class HotplugEvent { Arrived, Left };
using HotplugListener = std::function<void(const PluggedDevice&, HotplugEvent)>;

class Bus {
public:
    static Bus& instance();

    // Plugs a device with one HID path per interface; returns its usb id.
    int plug(uint16_t vendorId, uint16_t productId, std::vector<std::string> paths,
             std::shared_ptr<Responder> responder);
    // Unplugs it: its paths vanish, open handles on them fail every later call.
    void unplug(int usbId);
    std::vector<PluggedDevice> devices() const;
    void reset();  // unplugs everything, clears records, faults and listeners

    void setFaults(int usbId, const FaultPlan& plan);

    // Every report written to / answered on a path, byte for byte, in order.
    std::vector<Bytes> reportsWritten(const std::string& path) const;
    std::vector<Bytes> reportsRead(const std::string& path) const;
    void clearRecords();

    // USB side: listeners are told of arrivals and departures as they happen.
    int addHotplugListener(HotplugListener listener);
    void removeHotplugListener(int listenerId);
};

}  // namespace vorsim
