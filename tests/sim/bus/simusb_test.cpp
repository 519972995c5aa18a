// The libusb face of the simulated bus: hot-plug registration, delivery and shutdown.
#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scriptedresponder.h"
#include "simbus.h"

using vorsim::Bus;

namespace {

// Bounds every wait on the handler thread, so a lost event fails a test instead of hanging it.
constexpr auto kBound = std::chrono::seconds(5);

// The thread id tells enumeration during registration, which runs on the caller's thread, from
// delivery on the handler thread.
struct Seen {
    libusb_hotplug_event event;
    uint16_t vendorId;
    uint16_t productId;
    std::thread::id thread;
};

struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Seen> seen;
    int finishAfter = 0;  // > 0: the callback asks to be deregistered after this many events

    // Returns true once at least n events are recorded, or false after kBound.
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, kBound, [&] { return seen.size() >= n; });
    }
    std::vector<Seen> get() {
        std::lock_guard<std::mutex> lk(m);
        return seen;
    }
};

// Reads the descriptor of the device it is handed, then appends under the mutex and wakes waiters.
// Returning 1 asks libusb to deregister the callback; with finishAfter at 0 it always returns 0.
int LIBUSB_CALL record(libusb_context*, libusb_device* dev, libusb_hotplug_event event,
                       void* user) {
    auto* r = static_cast<Recorder*>(user);
    libusb_device_descriptor desc{};
    EXPECT_EQ(libusb_get_device_descriptor(dev, &desc), LIBUSB_SUCCESS);
    std::lock_guard<std::mutex> lk(r->m);
    r->seen.push_back({event, desc.idVendor, desc.idProduct, std::this_thread::get_id()});
    r->cv.notify_all();
    return r->finishAfter > 0 && int(r->seen.size()) >= r->finishAfter ? 1 : 0;
}

class SimUsbTest : public ::testing::Test {
protected:
    // The bus is reset before init, so the new context sees no devices or faults from earlier
    // tests.
    void SetUp() override {
        bus.reset();
        ASSERT_EQ(libusb_init(&ctx), LIBUSB_SUCCESS);
    }
    // The handler stops before libusb_exit, so no thread is still using ctx when it goes.
    void TearDown() override {
        stopHandler();
        libusb_exit(ctx);
        bus.reset();
    }

    // Each device gets its own responder. The vendor default matches registerRecorder's default
    // filter.
    int plug(uint16_t pid, const std::string& path, uint16_t vid = 0x3F7C) {
        return bus.plug(vid, pid, {path}, std::make_shared<vorsim::ScriptedResponder>());
    }

    // Product and class match anything. EXPECT is used rather than ASSERT because the function
    // returns a value; a failed registration is reported and the handle is still returned.
    int registerRecorder(int flags, int vid = 0x3F7C,
                         int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                      LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) {
        libusb_hotplug_callback_handle h = 0;
        EXPECT_EQ(
            libusb_hotplug_register_callback(ctx, events, flags, vid, LIBUSB_HOTPLUG_MATCH_ANY,
                                             LIBUSB_HOTPLUG_MATCH_ANY, record, &rec, &h),
            LIBUSB_SUCCESS);
        return h;
    }

    // The watcher's loop: handle events until told to stop.
    void startHandler() {
        running = true;
        // The future yields the watcher's thread id, which stopHandler stores in handlerId so
        // tests can check the delivering thread.
        handler = std::async(std::launch::async, [this] {
            while (running) libusb_handle_events_completed(ctx, nullptr);
            return std::this_thread::get_id();
        });
    }
    // When TearDown calls this after a test has already stopped the handler, the future is no
    // longer valid, so the call only clears the flag.
    void stopHandler() {
        running = false;
        if (handler.valid()) {
            // The loop sees running false only after a pass of handle_events returns, so it must
            // finish within kBound.
            ASSERT_EQ(handler.wait_for(kBound), std::future_status::ready);
            handlerId = handler.get();
        }
    }

    Bus& bus = Bus::instance();
    libusb_context* ctx = nullptr;
    Recorder rec;
    std::atomic<bool> running{false};
    std::future<std::thread::id> handler;
    std::thread::id handlerId;
};

// With ENUMERATE, matching devices already present are reported inside register, on the calling
// thread. The 0x1234 device is filtered out by vendor, which leaves 2.
TEST_F(SimUsbTest, EnumerateFlagReportsPresentDevicesDuringRegistration) {
    plug(0x0891, "a0");
    plug(0x0893, "b0");
    plug(0x0891, "other", 0x1234);
    registerRecorder(LIBUSB_HOTPLUG_ENUMERATE);
    const auto seen = rec.get();  // already there: no event handling needed
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    EXPECT_EQ(seen[0].productId, 0x0891);
    EXPECT_EQ(seen[1].productId, 0x0893);
    EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
}

TEST_F(SimUsbTest, WithoutEnumerateFlagPresentDevicesAreNotReported) {
    plug(0x0891, "a0");
    registerRecorder(LIBUSB_HOTPLUG_NO_FLAGS);
    startHandler();
    // Only the device plugged after registration is reported, as an arrival and then a departure.
    const int late = plug(0x0893, "b0");
    ASSERT_TRUE(rec.waitFor(1));
    bus.unplug(late);
    ASSERT_TRUE(rec.waitFor(2));
    const auto seen = rec.get();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].productId, 0x0893);
    EXPECT_EQ(seen[1].productId, 0x0893);
}

TEST_F(SimUsbTest, ArrivalsAndDeparturesReachTheHandlingThread) {
    registerRecorder(LIBUSB_HOTPLUG_ENUMERATE);
    startHandler();
    const int normal = plug(0x0891, "norm0");
    plug(0x0891, "foreign", 0x1234);  // another vendor: filtered out
    ASSERT_TRUE(rec.waitFor(1));
    // The token re-enumerates in bootloader mode under a new path.
    bus.unplug(normal);
    const int boot = plug(0x0893, "boot0");
    ASSERT_TRUE(rec.waitFor(3));
    bus.unplug(boot);
    ASSERT_TRUE(rec.waitFor(4));
    stopHandler();

    const auto seen = rec.get();
    ASSERT_EQ(seen.size(), 4u);
    const std::vector<std::pair<libusb_hotplug_event, uint16_t>> expected = {
        {LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, 0x0891},
        {LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0x0891},
        {LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, 0x0893},
        {LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0x0893}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].event, expected[i].first) << i;
        EXPECT_EQ(seen[i].productId, expected[i].second) << i;
        EXPECT_EQ(seen[i].vendorId, 0x3F7C) << i;
        // Every delivered event ran on the watcher thread, whose id stopHandler stored.
        EXPECT_EQ(seen[i].thread, handlerId) << i;
    }
}

// The mask selects departures only, so a0's arrival is not recorded.
TEST_F(SimUsbTest, EventMaskSelectsEvents) {
    registerRecorder(LIBUSB_HOTPLUG_ENUMERATE, 0x3F7C, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    startHandler();
    const int id = plug(0x0891, "a0");
    bus.unplug(id);
    ASSERT_TRUE(rec.waitFor(1));
    stopHandler();
    const auto seen = rec.get();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
}

TEST_F(SimUsbTest, DeregisteringStopsDeliveryAndLetsTheWatcherLeave) {
    const int h = registerRecorder(LIBUSB_HOTPLUG_ENUMERATE);
    startHandler();
    plug(0x0891, "a0");
    ASSERT_TRUE(rec.waitFor(1));
    // What a controller's destructor does: clear the flag, deregister, wait for the thread.
    running = false;
    libusb_hotplug_deregister_callback(ctx, h);
    stopHandler();
    // A plug after deregistration is not delivered, even by the extra pass of event handling
    // below.
    plug(0x0893, "b0");
    EXPECT_EQ(libusb_handle_events_completed(ctx, nullptr), LIBUSB_SUCCESS);
    EXPECT_EQ(rec.get().size(), 1u);
}

// After its first event the callback returns 1 and is deregistered. The unplug and the next plug
// then add nothing, even after a further pass of event handling.
TEST_F(SimUsbTest, CallbackThatFinishesIsDeregistered) {
    rec.finishAfter = 1;
    registerRecorder(LIBUSB_HOTPLUG_ENUMERATE);
    startHandler();
    const int id = plug(0x0891, "a0");
    ASSERT_TRUE(rec.waitFor(1));
    bus.unplug(id);
    plug(0x0891, "a1");
    stopHandler();
    EXPECT_EQ(libusb_handle_events_completed(ctx, nullptr), LIBUSB_SUCCESS);
    EXPECT_EQ(rec.get().size(), 1u);
}

// With the completed flag already nonzero, the call returns at once without waiting for events.
TEST_F(SimUsbTest, CompletedFlagReturnsAtOnce) {
    int completed = 1;
    EXPECT_EQ(libusb_handle_events_completed(ctx, &completed), LIBUSB_SUCCESS);
}

TEST_F(SimUsbTest, DescriptorCarriesTheIds) {
    plug(0x0893, "b0");
    // MATCH_ANY for the vendor matches every vendor; b0 is the only device plugged.
    registerRecorder(LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY);
    ASSERT_EQ(rec.get().size(), 1u);
    EXPECT_EQ(rec.get()[0].vendorId, 0x3F7C);
    EXPECT_EQ(rec.get()[0].productId, 0x0893);
}

// The bus's USB fault plan applies to the next libusb call. With initFails, init fails and leaves
// ctx null.
TEST(SimUsbFaults, InitCapabilityAndRegistrationFailAsPlanned) {
    Bus& bus = Bus::instance();
    bus.reset();
    EXPECT_EQ(libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG), 1);

    vorsim::UsbFaultPlan plan;
    plan.initFails = true;
    bus.setUsbFaults(plan);
    libusb_context* ctx = nullptr;
    EXPECT_NE(libusb_init(&ctx), LIBUSB_SUCCESS);
    EXPECT_EQ(ctx, nullptr);

    Recorder rec;
    libusb_hotplug_callback_handle h = 0;
    const auto tryRegister = [&] {
        return libusb_hotplug_register_callback(
            ctx, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, LIBUSB_HOTPLUG_ENUMERATE, 0x3F7C,
            LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, record, &rec, &h);
    };
    // The empty plan clears every fault, so this init gives the live context that the registration
    // attempts need.
    bus.setUsbFaults({});
    ASSERT_EQ(libusb_init(&ctx), LIBUSB_SUCCESS);
    plan = {};
    plan.hotplugUnsupported = true;
    bus.setUsbFaults(plan);
    // hotplugUnsupported turns the capability off and makes registration return NOT_SUPPORTED.
    // registerFails is checked only as something other than success.
    EXPECT_EQ(libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG), 0);
    EXPECT_EQ(tryRegister(), LIBUSB_ERROR_NOT_SUPPORTED);
    plan = {};
    plan.registerFails = true;
    bus.setUsbFaults(plan);
    EXPECT_NE(tryRegister(), LIBUSB_SUCCESS);
    bus.setUsbFaults({});
    EXPECT_EQ(tryRegister(), LIBUSB_SUCCESS);
    libusb_exit(ctx);
    bus.reset();
}

}  // namespace
