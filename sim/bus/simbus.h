#pragma once
// The simulated USB bus: devices plugged at HID paths, one responder per device, hot-plug
// events for the USB side, a fault plan, a count of the reports answered on each plugged path
// and, while a test asks for it, a byte-exact record of reports per path.
// One bus per process; every member is thread-safe.

#include <cerrno>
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
    int openError = 0;             // when not 0, every open fails with this errno (EACCES: a
                                   // node the user may not read; EBUSY: one another program holds)
    int writeFailsAfter = -1;      // writes that succeed before every later write fails; -1 never
    int readTimeoutAfter = -1;     // answer reads that succeed before reads time out (return 0 at
                                   // once); INIT answers and keep-alives are reads too
    int readFailsAfter = -1;       // answer reads that succeed before reads fail (return -1)
    int readError = EIO;           // the errno a failing read or write leaves
    int keepAlivesBefore = 0;      // keep-alive reports before each answer's first packet
    int keepAlivesBetween = 0;     // keep-alive reports between answer packets
    int shortReportBytes = 0;      // when > 0, every answer report is cut to this many bytes
    int announcedLengthDelta = 0;  // added to the length announced in the first answer packet
    bool noInitAnswer = false;     // the INIT report is swallowed without an answer
};

// Faults of the USB face (libusb), for the whole bus.
struct UsbFaultPlan {
    bool initFails = false;           // libusb_init fails
    bool hotplugUnsupported = false;  // no hot-plug capability; registration is refused
    bool registerFails = false;       // hot-plug registration fails
};

struct PluggedDevice {
    int usbId = 0;  // the USB device's bus-wide id (one per plug)
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::vector<std::string> paths;  // one HID path per interface
};

enum class HotplugEvent { Arrived, Left };
using HotplugListener = std::function<void(const PluggedDevice&, HotplugEvent)>;

// How the bus answers one report read on an open handle.
enum class ReadOutcome { Deliver, TimedOut, Failed };

class Bus {
public:
    static Bus& instance();

    // Plugs a device with one HID path per interface and the faults it has from its arrival on;
    // returns its usb id. A path that is already plugged is refused with std::invalid_argument.
    int plug(uint16_t vendorId, uint16_t productId, std::vector<std::string> paths,
             std::shared_ptr<Responder> responder, const FaultPlan& faults = {});
    // Unplugs it: its paths vanish, open handles on them fail every later call.
    void unplug(int usbId);
    std::vector<PluggedDevice> devices() const;
    // Unplugs everything, clears counts, records, faults and listeners; recording is off.
    void reset();

    void setFaults(int usbId, const FaultPlan& plan);
    void setUsbFaults(const UsbFaultPlan& plan);
    UsbFaultPlan usbFaults() const;

    // Reports answered on a path while its device stays plugged; 0 once it left.
    size_t reportsReadCount(const std::string& path) const;

    // The record of reports is kept only while recording is on, so a long run that reads none
    // (the demo) does not grow with every exchange. Turning it off drops what was recorded.
    void setRecording(bool on);
    // Every report written to / answered on a path since recording was turned on, byte for
    // byte, in order. Asked while recording is off, they throw std::logic_error: a test that
    // reads them without turning recording on would see nothing and prove nothing.
    std::vector<Bytes> reportsWritten(const std::string& path) const;
    std::vector<Bytes> reportsRead(const std::string& path) const;
    // Reports held in the record over all paths.
    size_t reportsKept() const;
    void clearRecords();
    // Handles currently open on a path.
    int openHandles(const std::string& path) const;

    // USB side: listeners are told of arrivals and departures as they happen, in order, on the
    // thread that plugged or unplugged (or on one that is delivering at the time), never under
    // a bus lock. When presentNow is given it receives, atomically with the registration, the
    // devices already plugged: exactly the ones the listener will not hear arrive. A listener
    // may still be called by an event raised just before its removal, so it must stay safe to
    // call (capture shared state, not raw pointers to things removal frees).
    int addHotplugListener(HotplugListener listener,
                           std::vector<PluggedDevice>* presentNow = nullptr);
    void removeHotplugListener(int listenerId);

    // The HID face's access to a device (used by vor_sim_hid).
    // Opens a handle on a path: the usb id, or 0 when the path is absent or opening fails, with
    // the errno the system would give in systemError.
    int openPath(const std::string& path, int& systemError);
    void closePath(int usbId, const std::string& path);
    bool isPlugged(int usbId) const;
    std::shared_ptr<Responder> responderOf(int usbId) const;
    FaultPlan faultsOf(int usbId) const;
    // Applies the write fault counter; records the report when the device takes it.
    bool takeWrite(int usbId, const std::string& path, const Bytes& report);
    // Applies the read fault counters; records the report when it is delivered.
    ReadOutcome takeRead(int usbId, const std::string& path, const Bytes& report);

    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

private:
    Bus();
    ~Bus();
    void deliverEvents();

    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace vorsim
