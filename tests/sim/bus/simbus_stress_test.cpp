// The bus under load: one thread plugs, unplugs and lists while two others exchange, a
// hot-plug listener counts and a libusb watcher handles events. Built for the thread
// sanitizer as well.
#include <gtest/gtest.h>
#include <hidapi/hidapi.h>
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "simbus.h"

using vorsim::Bus;
using vorsim::Bytes;

namespace {

constexpr int kRounds = 400;

// Echo returns the command unchanged, so a worker can check each answer against what it sent with
// no script. The one instance serves w0, w1 and every churned device.
class Echo : public vorsim::Responder {
public:
    Bytes respond(const std::string&, const Bytes& command) override { return command; }
};

// One framed exchange of a short command: a single MSG report out, a single packet back.
bool exchange(hid_device* dev, const Bytes& command) {
    // The written report starts with a zero report number, then seven header bytes with the
    // length's low byte at index 7. The commands here are three bytes long, so one length byte is
    // enough.
    Bytes report = {0x00, 0x00, 0x00, 0x00, 0x01, 0x83, 0x00, uint8_t(command.size())};
    std::copy(command.begin(), command.end(), std::back_inserter(report));
    if (hid_write(dev, report.data(), report.size()) < 0) return false;
    unsigned char buf[65] = {};
    // After a 100 ms time-out, or on an error, the exchange counts as failed and the worker goes
    // on with the next round.
    if (hid_read_timeout(dev, buf, sizeof buf, 100) <= 0) return false;
    // The report read back has no report number, so its length byte sits at buf[6] and its payload
    // starts at buf[7], one place earlier than in the written report.
    return buf[6] == command.size() && std::equal(command.begin(), command.end(), buf + 7);
}

// Returns -1 if the path won't open, otherwise the number of rounds whose echo matched. The test
// expects all kRounds.
int worker(const std::string& path, uint8_t seed) {
    hid_device* dev = hid_open_path(path.c_str());
    if (!dev) return -1;
    int good = 0;
    for (int i = 0; i < kRounds; ++i) {
        // The seed keeps the two workers' commands apart, and the round number (low byte, then
        // high byte) makes each round's command different, so a crossed or stale answer fails the
        // comparison.
        const Bytes command = {seed, uint8_t(i), uint8_t(i >> 8)};
        if (exchange(dev, command)) ++good;
    }
    hid_close(dev);
    return good;
}

struct Arrivals {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
};

// Runs during registration for enumerated devices and later on the watcher thread. It counts only
// arrivals, under the mutex, and wakes the waiting test. Returning 0 keeps the callback
// registered.
int LIBUSB_CALL countArrival(libusb_context*, libusb_device*, libusb_hotplug_event event,
                             void* user) {
    auto* a = static_cast<Arrivals*>(user);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
        std::lock_guard<std::mutex> lk(a->m);
        ++a->count;
        a->cv.notify_all();
    }
    return 0;
}

TEST(SimBusStress, PlugUnplugAndListWhileTwoExchange) {
    Bus& bus = Bus::instance();
    bus.reset();
    bus.setRecording(true);
    auto echo = std::make_shared<Echo>();
    bus.plug(0x3F7C, 0x0891, {"w0"}, echo);
    bus.plug(0x3F7C, 0x0891, {"w1"}, echo);
    std::atomic<int> events{0};
    // Only plugs and unplugs made after this listener is added reach it. Each churn round adds one
    // arrival and one departure, which gives the 2 * kRounds checked below.
    bus.addHotplugListener([&](const vorsim::PluggedDevice&, vorsim::HotplugEvent) { ++events; });

    libusb_context* ctx = nullptr;
    ASSERT_EQ(libusb_init(&ctx), LIBUSB_SUCCESS);
    Arrivals arrivals;
    libusb_hotplug_callback_handle hotplug = 0;
    ASSERT_EQ(libusb_hotplug_register_callback(
                  ctx, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                  LIBUSB_HOTPLUG_ENUMERATE, 0x3F7C, LIBUSB_HOTPLUG_MATCH_ANY,
                  LIBUSB_HOTPLUG_MATCH_ANY, countArrival, &arrivals, &hotplug),
              LIBUSB_SUCCESS);
    std::atomic<bool> watching{true};
    auto watcher = std::async(std::launch::async, [&] {
        while (watching) libusb_handle_events_completed(ctx, nullptr);
    });

    auto a = std::async(std::launch::async, worker, "w0", uint8_t(0xA0));
    auto b = std::async(std::launch::async, worker, "w1", uint8_t(0xB0));
    // Each round plugs a device with another product id, lists through hidapi and the bus, then
    // unplugs it, all while the workers exchange on w0 and w1.
    auto churn = std::async(std::launch::async, [&] {
        size_t seen = 0;
        for (int i = 0; i < kRounds; ++i) {
            const int id = bus.plug(0x3F7C, 0x0893, {"churn" + std::to_string(i)}, echo);
            // Product 0 matches any product, so each listing finds w0, w1 and this round's device,
            // which makes three entries.
            hid_device_info* devs = hid_enumerate(0x3F7C, 0);
            for (auto* d = devs; d; d = d->next) ++seen;
            hid_free_enumeration(devs);
            // bus.devices() lists the same three, so every round adds 6 to seen.
            seen += bus.devices().size();
            bus.unplug(id);
        }
        return seen;
    });

    EXPECT_EQ(a.get(), kRounds);
    EXPECT_EQ(b.get(), kRounds);
    EXPECT_EQ(churn.get(), size_t(kRounds) * 6);  // both workers' devices and the churned one
    EXPECT_EQ(events.load(), 2 * kRounds);
    EXPECT_EQ(bus.reportsWritten("w0").size(), size_t(kRounds));
    EXPECT_EQ(bus.reportsRead("w1").size(), size_t(kRounds));
    {
        // Two enumerated at registration, then every churned arrival, on the watcher.
        std::unique_lock<std::mutex> lk(arrivals.m);
        // Waits up to 10 s, because arrivals reach the callback on the watcher thread and may
        // still be on their way.
        EXPECT_TRUE(arrivals.cv.wait_for(lk, std::chrono::seconds(10),
                                         [&] { return arrivals.count == 2 + kRounds; }));
    }
    // The flag is cleared before deregistering so the watcher leaves its loop. The five-second
    // bound below fails the test if it stays blocked.
    watching = false;
    libusb_hotplug_deregister_callback(ctx, hotplug);
    ASSERT_EQ(watcher.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    libusb_exit(ctx);
    bus.reset();
}

}  // namespace
