/*
 * Holds the simulated bus behind one mutex: plugged devices with their responders and fault plans,
 * the device owning each path, open handle counts, read counts, the optional report record and
 * hot-plug listeners. Plug and unplug change that state and queue an event under the lock, then
 * deliver events with the lock released. The HID face opens paths, then passes every written and
 * read report through takeWrite and takeRead, where fault counters decide each outcome.
 */
#include "simbus.h"

#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

namespace vorsim {

namespace {

struct Device {
    PluggedDevice info;
    std::shared_ptr<Responder> responder;
    FaultPlan faults;
};

// A fault counter lets `count` calls pass, then fires for every later call; -1 never fires.
bool fires(int& counter) {
    // For example, a counter of 2 lets two calls pass (2, then 1, then 0); the third and every
    // later call fires, as the counter stays at 0.
    if (counter < 0) return false;
    if (counter == 0) return true;
    --counter;
    return false;
}

}  // namespace

struct Bus::State {
    mutable std::mutex m;
    int nextUsbId = 1;  // never reset, so a stale handle can never name a new device
    int nextListenerId = 1;
    std::map<int, Device> devices;  // usb ids grow, so this is plug order
    // Maps each plugged path to the usb id owning it; kept in step with devices so openPath can
    // find the owner directly.
    std::map<std::string, int> pathOwner;
    std::map<std::string, size_t> readCounts;  // plugged paths only
    bool recording = false;
    std::map<std::string, std::vector<Bytes>> written;
    std::map<std::string, std::vector<Bytes>> read;
    std::map<std::pair<int, std::string>, int> openHandles;  // by (usb id, path)
    std::map<int, std::shared_ptr<HotplugListener>> listeners;
    UsbFaultPlan usbFaults;

    struct Event {
        PluggedDevice device;
        HotplugEvent event;
        // Listeners are held by shared pointer, so one removed after the event was raised still
        // lives while it is called.
        std::vector<std::shared_ptr<HotplugListener>> to;
    };
    std::deque<Event> pending;
    bool delivering = false;

    // Called under m: the listeners are taken now, so an event reaches exactly the listeners
    // registered when it happened.
    void raise(const PluggedDevice& device, HotplugEvent event) {
        Event e{device, event, {}};
        for (auto& [id, l] : listeners) e.to.push_back(l);
        pending.push_back(std::move(e));
    }
};

Bus& Bus::instance() {
    // Never destroyed: detached threads (workers, a watcher) may still use it at exit.
    static Bus* bus = new Bus;
    return *bus;
}

Bus::Bus() : s_(std::make_unique<State>()) {}
Bus::~Bus() = default;

int Bus::plug(uint16_t vendorId, uint16_t productId, std::vector<std::string> paths,
              std::shared_ptr<Responder> responder, const FaultPlan& faults) {
    int id = 0;
    {
        std::lock_guard<std::mutex> lk(s_->m);
        for (const auto& p : paths) {
            // Every path is checked before anything changes, so a refused plug leaves no path
            // owned and uses no usb id.
            if (s_->pathOwner.count(p)) throw std::invalid_argument("path already plugged: " + p);
        }
        id = s_->nextUsbId++;
        Device d;
        d.info = PluggedDevice{id, vendorId, productId, std::move(paths)};
        d.responder = std::move(responder);
        d.faults = faults;
        for (const auto& p : d.info.paths) s_->pathOwner[p] = id;
        // The event is queued under the lock but delivered only after the lock is released,
        // through deliverEvents.
        s_->raise(d.info, HotplugEvent::Arrived);
        s_->devices.emplace(id, std::move(d));
    }
    deliverEvents();
    return id;
}

void Bus::unplug(int usbId) {
    {
        std::lock_guard<std::mutex> lk(s_->m);
        auto it = s_->devices.find(usbId);
        if (it == s_->devices.end()) return;
        for (const auto& p : it->second.info.paths) {
            s_->pathOwner.erase(p);
            // Dropping the read count here is what makes reportsReadCount give 0 once the device
            // has left.
            s_->readCounts.erase(p);
        }
        s_->raise(it->second.info, HotplugEvent::Left);
        // Open handles keep their usb id; with the device gone, takeWrite and takeRead fail for
        // it.
        s_->devices.erase(it);
    }
    deliverEvents();
}

// Whoever raised an event delivers the queue unless another thread already does; that keeps
// events in order and lets a listener plug or unplug without deadlocking.
void Bus::deliverEvents() {
    std::unique_lock<std::mutex> lk(s_->m);
    if (s_->delivering) return;
    s_->delivering = true;
    // Events raised by a listener during delivery join the queue and are picked up by this loop,
    // since their raiser returns at the delivering check.
    while (!s_->pending.empty()) {
        State::Event e = std::move(s_->pending.front());
        s_->pending.pop_front();
        lk.unlock();
        for (auto& l : e.to) (*l)(e.device, e.event);
        lk.lock();
    }
    s_->delivering = false;
}

std::vector<PluggedDevice> Bus::devices() const {
    std::lock_guard<std::mutex> lk(s_->m);
    std::vector<PluggedDevice> out;
    for (const auto& [id, d] : s_->devices) out.push_back(d.info);
    return out;
}

// The usb id and listener id counters are left as they are, so ids handed out before a reset are
// never reused after it.
void Bus::reset() {
    std::lock_guard<std::mutex> lk(s_->m);
    s_->devices.clear();
    s_->pathOwner.clear();
    s_->readCounts.clear();
    s_->recording = false;
    s_->written.clear();
    s_->read.clear();
    s_->openHandles.clear();
    s_->listeners.clear();
    s_->pending.clear();
    s_->usbFaults = UsbFaultPlan{};
}

void Bus::setFaults(int usbId, const FaultPlan& plan) {
    std::lock_guard<std::mutex> lk(s_->m);
    auto it = s_->devices.find(usbId);
    if (it != s_->devices.end()) it->second.faults = plan;
}

void Bus::setUsbFaults(const UsbFaultPlan& plan) {
    std::lock_guard<std::mutex> lk(s_->m);
    s_->usbFaults = plan;
}

UsbFaultPlan Bus::usbFaults() const {
    std::lock_guard<std::mutex> lk(s_->m);
    return s_->usbFaults;
}

size_t Bus::reportsReadCount(const std::string& path) const {
    std::lock_guard<std::mutex> lk(s_->m);
    auto it = s_->readCounts.find(path);
    return it == s_->readCounts.end() ? 0 : it->second;
}

void Bus::setRecording(bool on) {
    std::lock_guard<std::mutex> lk(s_->m);
    s_->recording = on;
    if (!on) {
        s_->written.clear();
        s_->read.clear();
    }
}

namespace {

// A path with nothing recorded gives an empty list, but only while recording is on.
std::vector<Bytes> recordOf(const std::map<std::string, std::vector<Bytes>>& records,
                            bool recording, const std::string& path) {
    if (!recording) throw std::logic_error("the bus records no reports: turn recording on");
    auto it = records.find(path);
    return it == records.end() ? std::vector<Bytes>{} : it->second;
}

}  // namespace

std::vector<Bytes> Bus::reportsWritten(const std::string& path) const {
    std::lock_guard<std::mutex> lk(s_->m);
    return recordOf(s_->written, s_->recording, path);
}

std::vector<Bytes> Bus::reportsRead(const std::string& path) const {
    std::lock_guard<std::mutex> lk(s_->m);
    return recordOf(s_->read, s_->recording, path);
}

size_t Bus::reportsKept() const {
    std::lock_guard<std::mutex> lk(s_->m);
    size_t n = 0;
    for (const auto& [path, reports] : s_->written) n += reports.size();
    for (const auto& [path, reports] : s_->read) n += reports.size();
    return n;
}

void Bus::clearRecords() {
    std::lock_guard<std::mutex> lk(s_->m);
    s_->written.clear();
    s_->read.clear();
}

int Bus::openHandles(const std::string& path) const {
    std::lock_guard<std::mutex> lk(s_->m);
    int n = 0;
    // Counts are keyed by usb id and path, so handles still open on a device that left and on a
    // new device at the same path are summed.
    for (const auto& [key, count] : s_->openHandles) {
        if (key.second == path) n += count;
    }
    return n;
}

int Bus::addHotplugListener(HotplugListener listener, std::vector<PluggedDevice>* presentNow) {
    std::lock_guard<std::mutex> lk(s_->m);
    int id = s_->nextListenerId++;
    s_->listeners.emplace(id, std::make_shared<HotplugListener>(std::move(listener)));
    if (presentNow) {
        presentNow->clear();
        for (const auto& [usbId, d] : s_->devices) presentNow->push_back(d.info);
    }
    return id;
}

void Bus::removeHotplugListener(int listenerId) {
    std::lock_guard<std::mutex> lk(s_->m);
    s_->listeners.erase(listenerId);
}

int Bus::openPath(const std::string& path, int& systemError) {
    std::lock_guard<std::mutex> lk(s_->m);
    auto it = s_->pathOwner.find(path);
    if (it == s_->pathOwner.end()) {
        systemError = ENOENT;
        return 0;
    }
    // at cannot miss here: pathOwner and devices are updated together under the lock. A planned
    // openError fails every open without counting a handle.
    systemError = s_->devices.at(it->second).faults.openError;
    if (systemError != 0) return 0;
    ++s_->openHandles[{it->second, path}];
    return it->second;
}

void Bus::closePath(int usbId, const std::string& path) {
    std::lock_guard<std::mutex> lk(s_->m);
    auto it = s_->openHandles.find({usbId, path});
    // An unknown pair is ignored; the entry is erased when its count reaches zero.
    if (it != s_->openHandles.end() && --it->second <= 0) s_->openHandles.erase(it);
}

bool Bus::isPlugged(int usbId) const {
    std::lock_guard<std::mutex> lk(s_->m);
    return s_->devices.count(usbId) != 0;
}

std::shared_ptr<Responder> Bus::responderOf(int usbId) const {
    std::lock_guard<std::mutex> lk(s_->m);
    auto it = s_->devices.find(usbId);
    // A copy of the shared pointer lets the caller run the responder after an unplug without it
    // being destroyed.
    return it == s_->devices.end() ? nullptr : it->second.responder;
}

FaultPlan Bus::faultsOf(int usbId) const {
    std::lock_guard<std::mutex> lk(s_->m);
    auto it = s_->devices.find(usbId);
    return it == s_->devices.end() ? FaultPlan{} : it->second.faults;
}

bool Bus::takeWrite(int usbId, const std::string& path, const Bytes& report) {
    std::lock_guard<std::mutex> lk(s_->m);
    auto it = s_->devices.find(usbId);
    // The fault counter is applied before recording, so a refused write never appears in
    // reportsWritten.
    if (it == s_->devices.end() || fires(it->second.faults.writeFailsAfter)) return false;
    if (s_->recording) s_->written[path].push_back(report);
    return true;
}

ReadOutcome Bus::takeRead(int usbId, const std::string& path, const Bytes& report) {
    std::lock_guard<std::mutex> lk(s_->m);
    auto it = s_->devices.find(usbId);
    if (it == s_->devices.end()) return ReadOutcome::Failed;
    FaultPlan& f = it->second.faults;
    // The fail counter is checked first; only when it lets the call pass does the time-out counter
    // count down. Only delivered reports are counted and recorded.
    if (fires(f.readFailsAfter)) return ReadOutcome::Failed;
    if (fires(f.readTimeoutAfter)) return ReadOutcome::TimedOut;
    ++s_->readCounts[path];
    if (s_->recording) s_->read[path].push_back(report);
    return ReadOutcome::Deliver;
}

}  // namespace vorsim
