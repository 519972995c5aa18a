// libusb hot-plug over the simulated bus: the calls the device watcher makes, with Debian's
// signatures. Events are queued as the bus raises them and reach the callbacks on the thread
// that handles events, as with libusb.
#include <libusb-1.0/libusb.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "simbus.h"

using vorsim::Bus;
using vorsim::HotplugEvent;
using vorsim::PluggedDevice;

// Holds a copy of the bus's device description. Callbacks receive pointers to shared objects kept
// in ContextState::devices.
struct libusb_device {
    PluggedDevice info;
};

namespace {

// The longest one libusb_handle_events_completed call waits with nothing queued, so a caller's
// loop re-checks its flag at least this often.
constexpr auto kEventWait = std::chrono::milliseconds(100);
// Bounds how long destroy waits for event handlers to leave.
constexpr auto kExitWait = std::chrono::seconds(2);

// listenerId stays 0 until the bus listener has been added during registration.
struct Callback {
    libusb_hotplug_callback_fn fn = nullptr;
    void* userData = nullptr;
    int listenerId = 0;
};

// A queued event is delivered only if its handle is still registered when the batch is handled.
struct Pending {
    libusb_hotplug_callback_handle handle;
    std::shared_ptr<libusb_device> device;
    libusb_hotplug_event event;
};

// Shared with the bus listeners, so a listener that fires while its context goes away only
// touches this.
struct ContextState {
    std::mutex m;
    std::condition_variable cv;
    std::map<libusb_hotplug_callback_handle, Callback> callbacks;
    // The same usbId yields the same libusb_device across arrival and departure, so callbacks can
    // compare pointers.
    std::map<int, std::shared_ptr<libusb_device>> devices;  // by usb id; valid until exit
    std::deque<Pending> events;
    // Starts at 1 and only increases, so a handle is never reused within one context.
    libusb_hotplug_callback_handle nextHandle = 1;
    // Set by deregistration and cleared by the next handler that wakes.
    bool wake = false;
    bool closed = false;
    int handlers = 0;  // threads inside libusb_handle_events_completed

    // Needs m held. operator[] inserts an empty pointer for a new id, which is then filled.
    std::shared_ptr<libusb_device> deviceFor(const PluggedDevice& d) {
        auto& dev = devices[d.usbId];
        if (!dev) dev = std::make_shared<libusb_device>(libusb_device{d});
        return dev;
    }
};

// LIBUSB_HOTPLUG_MATCH_ANY matches every value; otherwise only an exact match counts.
bool matches(int wanted, int actual) {
    return wanted == LIBUSB_HOTPLUG_MATCH_ANY || wanted == actual;
}

std::mutex defaultMutex;
libusb_context* defaultContext = nullptr;
// Each libusb_init(nullptr) adds a user and each libusb_exit(nullptr) removes one; the last
// removal destroys the default context.
int defaultUsers = 0;

}  // namespace

struct libusb_context {
    std::shared_ptr<ContextState> state = std::make_shared<ContextState>();
};

namespace {

// A null context means the default one, which is itself null before libusb_init(nullptr).
libusb_context* resolve(libusb_context* ctx) {
    if (ctx) return ctx;
    std::lock_guard<std::mutex> lk(defaultMutex);
    return defaultContext;
}

// Order matters. Closing and clearing under the lock makes racing listeners and handlers bail out;
// the bus listeners are removed after the lock is released; then the code waits for handlers
// before freeing.
void destroy(libusb_context* ctx) {
    auto s = ctx->state;
    std::vector<int> listeners;
    {
        std::unique_lock<std::mutex> lk(s->m);
        s->closed = true;
        for (auto& [h, cb] : s->callbacks) listeners.push_back(cb.listenerId);
        s->callbacks.clear();
        s->events.clear();
        s->cv.notify_all();
    }
    for (int id : listeners) Bus::instance().removeHotplugListener(id);
    std::unique_lock<std::mutex> lk(s->m);
    // A handler still inside holds the state itself; waiting only keeps it from running a
    // callback with this context after it is gone.
    s->cv.wait_for(lk, kExitWait, [&] { return s->handlers == 0; });
    lk.unlock();
    // Only the context object is freed; the state lives on in the shared pointers that listeners
    // and handlers hold.
    delete ctx;
}

}  // namespace

extern "C" {

int LIBUSB_CALL libusb_init(libusb_context** ctx) {
    // An injected bus fault fails before any context is created.
    if (Bus::instance().usbFaults().initFails) return LIBUSB_ERROR_OTHER;
    if (!ctx) {
        std::lock_guard<std::mutex> lk(defaultMutex);
        if (!defaultContext) defaultContext = new libusb_context;
        ++defaultUsers;
        return LIBUSB_SUCCESS;
    }
    *ctx = new libusb_context;
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_exit(libusb_context* ctx) {
    if (!ctx) {
        std::unique_lock<std::mutex> lk(defaultMutex);
        // Example: after two libusb_init(nullptr), the first exit drops the count from 2 to 1 and
        // returns; the second drops it to 0 and destroys.
        if (!defaultContext || --defaultUsers > 0) return;
        ctx = defaultContext;
        defaultContext = nullptr;
    }
    destroy(ctx);
}

// Only the capability query and hotplug are known. Hotplug follows the bus's fault flag.
int LIBUSB_CALL libusb_has_capability(uint32_t capability) {
    switch (capability) {
        case LIBUSB_CAP_HAS_CAPABILITY:
            return 1;
        case LIBUSB_CAP_HAS_HOTPLUG:
            return Bus::instance().usbFaults().hotplugUnsupported ? 0 : 1;
        default:
            return 0;
    }
}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* dev,
                                             struct libusb_device_descriptor* desc) {
    if (!dev || !desc) return LIBUSB_ERROR_INVALID_PARAM;
    *desc = libusb_device_descriptor{};
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 64;
    desc->idVendor = dev->info.vendorId;
    desc->idProduct = dev->info.productId;
    desc->bcdDevice = 0x0100;
    desc->bNumConfigurations = 1;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_hotplug_register_callback(libusb_context* ctx, int events, int flags,
                                                 int vendor_id, int product_id, int dev_class,
                                                 libusb_hotplug_callback_fn cb_fn, void* user_data,
                                                 libusb_hotplug_callback_handle* callback_handle) {
    ctx = resolve(ctx);
    const int known = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
    // Checked in order: a missing context or function, an empty event mask, or unknown bits give
    // INVALID_PARAM, before any fault flag is looked at.
    if (!ctx || !cb_fn || events == 0 || (events & ~known)) return LIBUSB_ERROR_INVALID_PARAM;
    const auto faults = Bus::instance().usbFaults();
    if (faults.hotplugUnsupported) return LIBUSB_ERROR_NOT_SUPPORTED;
    if (faults.registerFails) return LIBUSB_ERROR_NO_MEM;
    auto s = ctx->state;
    libusb_hotplug_callback_handle handle = 0;
    {
        std::lock_guard<std::mutex> lk(s->m);
        // The callback is registered before the listener exists; otherwise the listener's
        // callbacks.count check would drop its first events.
        handle = s->nextHandle++;
        s->callbacks[handle] = Callback{cb_fn, user_data, 0};
    }
    // Simulated devices are all of class 0 (classes defined per interface).
    auto wanted = [=](const PluggedDevice& d) {
        return matches(vendor_id, d.vendorId) && matches(product_id, d.productId) &&
               matches(dev_class, 0);
    };
    // The listener runs on the bus's side and only queues; callbacks run later in
    // libusb_handle_events_completed.
    auto listener = [s, handle, events, wanted](const PluggedDevice& d, HotplugEvent e) {
        const auto ev = e == HotplugEvent::Arrived ? LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED
                                                   : LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
        if (!(events & ev) || !wanted(d)) return;
        std::lock_guard<std::mutex> lk(s->m);
        if (s->closed || !s->callbacks.count(handle)) return;
        s->events.push_back(Pending{handle, s->deviceFor(d), ev});
        s->cv.notify_all();
    };
    std::vector<PluggedDevice> present;
    // present receives the devices the bus reports as already plugged.
    const int listenerId = Bus::instance().addHotplugListener(listener, &present);
    std::vector<std::shared_ptr<libusb_device>> attached;
    {
        std::lock_guard<std::mutex> lk(s->m);
        s->callbacks[handle].listenerId = listenerId;
        for (const auto& d : present) {
            if (wanted(d)) attached.push_back(s->deviceFor(d));
        }
    }
    if (callback_handle) *callback_handle = handle;

    // Enumeration calls the callback on the caller's thread before returning. A nonzero return
    // deregisters and stops enumeration, yet the call still succeeds with the handle already
    // written.
    if ((flags & LIBUSB_HOTPLUG_ENUMERATE) && (events & LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)) {
        for (const auto& dev : attached) {
            if (cb_fn(ctx, dev.get(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, user_data)) {
                libusb_hotplug_deregister_callback(ctx, handle);
                break;
            }
        }
    }
    return LIBUSB_SUCCESS;
}

// An unknown handle is ignored. The bus listener is removed after the lock is released.
void LIBUSB_CALL libusb_hotplug_deregister_callback(
    libusb_context* ctx, libusb_hotplug_callback_handle callback_handle) {
    ctx = resolve(ctx);
    if (!ctx) return;
    auto s = ctx->state;
    int listenerId = 0;
    {
        std::lock_guard<std::mutex> lk(s->m);
        auto it = s->callbacks.find(callback_handle);
        if (it == s->callbacks.end()) return;
        listenerId = it->second.listenerId;
        s->callbacks.erase(it);
        // Wakes a handler so that its caller can look at its own flags again.
        s->wake = true;
        s->cv.notify_all();
    }
    Bus::instance().removeHotplugListener(listenerId);
}

// Returns at once if *completed is already set. Otherwise it waits up to kEventWait, takes the
// whole queue, and delivers it outside the lock. This lets callbacks register or deregister, which
// lock the non-recursive mutex, without deadlock.
int LIBUSB_CALL libusb_handle_events_completed(libusb_context* ctx, int* completed) {
    ctx = resolve(ctx);
    if (!ctx) return LIBUSB_ERROR_INVALID_PARAM;
    auto s = ctx->state;
    std::deque<Pending> batch;
    {
        std::unique_lock<std::mutex> lk(s->m);
        if (s->closed) return LIBUSB_ERROR_INVALID_PARAM;
        if (completed && *completed) return LIBUSB_SUCCESS;
        // Counted so that destroy can wait for this call to leave.
        ++s->handlers;
        // On timeout the batch is empty and the call still returns success.
        s->cv.wait_for(lk, kEventWait, [&] { return !s->events.empty() || s->wake || s->closed; });
        s->wake = false;
        batch.swap(s->events);
    }
    for (const auto& e : batch) {
        Callback cb;
        {
            std::lock_guard<std::mutex> lk(s->m);
            auto it = s->callbacks.find(e.handle);
            // An earlier event in the same batch may already have deregistered this handle.
            if (s->closed || it == s->callbacks.end()) continue;  // deregistered meanwhile
            cb = it->second;
        }
        // A nonzero return deregisters the callback, as with libusb.
        if (cb.fn(ctx, e.device.get(), e.event, cb.userData)) {
            libusb_hotplug_deregister_callback(ctx, e.handle);
        }
    }
    std::lock_guard<std::mutex> lk(s->m);
    // The notify lets destroy's wait see the count reach zero.
    --s->handlers;
    s->cv.notify_all();
    return LIBUSB_SUCCESS;
}

}  // extern "C"
