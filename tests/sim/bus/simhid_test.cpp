// The HID face of the simulated bus, driven through raw hidapi calls.
#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scriptedresponder.h"
#include "simbus.h"

using vorsim::Bus;
using vorsim::Bytes;
using vorsim::FaultPlan;
using vorsim::HotplugEvent;

namespace {

// A header-only report. Writing it succeeds with 8 bytes and queues one 64-byte answer, which the
// bus produces without calling the responder.
const Bytes kInit = {0x00, 0x00, 0x00, 0x00, 0x01, 0x86, 0x00, 0x00};

// Answers are read back at a full 64 bytes, so expected answers are zero-filled to 64 to compare
// byte for byte.
Bytes padded(Bytes b) {
    b.resize(64, 0);
    return b;
}

// Frames a command in one report: a report number, header bytes, the length big-endian at indexes
// 6 and 7, then the command. For example, msg({0x01}) is 9 bytes long, hence the 9 that the writes
// below expect.
Bytes msg(const Bytes& command) {
    Bytes r(8 + command.size());
    const uint8_t header[] = {
        0x00, 0x00, 0x00, 0x00, 0x01, 0x83, uint8_t(command.size() >> 8), uint8_t(command.size())};
    std::copy(std::begin(header), std::end(header), r.begin());
    std::copy(command.begin(), command.end(), r.begin() + 8);
    return r;
}

int write(hid_device* dev, const Bytes& report) {
    return hid_write(dev, report.data(), report.size());
}

// Gives an empty vector both on a time-out (0) and on an error (-1), so tests that need to tell
// them apart call hid_read_timeout themselves.
Bytes read(hid_device* dev) {
    Bytes buf(65, 0);
    const int n = hid_read_timeout(dev, buf.data(), buf.size(), 1000);
    buf.resize(n > 0 ? size_t(n) : 0);
    return buf;
}

// Listeners may run on other threads, so adding and reading share the mutex, and get returns a
// copy.
struct EventLog {
    std::mutex m;
    std::vector<std::pair<int, HotplugEvent>> events;
    void add(int usbId, HotplugEvent e) {
        std::lock_guard<std::mutex> lk(m);
        events.emplace_back(usbId, e);
    }
    std::vector<std::pair<int, HotplugEvent>> get() {
        std::lock_guard<std::mutex> lk(m);
        return events;
    }
};

class SimHidTest : public ::testing::Test {
protected:
    // Resetting the shared bus clears devices, listeners, faults and records left by an earlier
    // test. Then one device with two paths is plugged; a0 becomes interface 0 and a1 interface 1.
    void SetUp() override {
        bus.reset();
        bus.setRecording(true);
        token = std::make_shared<vorsim::ScriptedResponder>();
        usbId = bus.plug(0x3F7C, 0x0891, {"a0", "a1"}, token);
    }
    void TearDown() override { bus.reset(); }

    Bus& bus = Bus::instance();
    std::shared_ptr<vorsim::ScriptedResponder> token;
    int usbId = 0;
};

TEST_F(SimHidTest, EnumeratesEveryInterfaceAndFilters) {
    bus.plug(0x3F7C, 0x0893, {"b0"}, token);
    bus.plug(0x1111, 0x0891, {"c0"}, token);
    struct Entry {
        std::string path;
        unsigned short vid, pid;
        int interface;
        bool operator==(const Entry& o) const {
            return path == o.path && vid == o.vid && pid == o.pid && interface == o.interface;
        }
    };
    auto list = [](unsigned short vid, unsigned short pid) {
        std::vector<Entry> out;
        hid_device_info* devs = hid_enumerate(vid, pid);
        for (auto* d = devs; d; d = d->next) {
            out.push_back({d->path, d->vendor_id, d->product_id, d->interface_number});
        }
        hid_free_enumeration(devs);
        return out;
    };
    // One entry per path, in plug order, with interfaces numbered from 0 within each device.
    EXPECT_EQ(list(0, 0), (std::vector<Entry>{{"a0", 0x3F7C, 0x0891, 0},
                                              {"a1", 0x3F7C, 0x0891, 1},
                                              {"b0", 0x3F7C, 0x0893, 0},
                                              {"c0", 0x1111, 0x0891, 0}}));
    EXPECT_EQ(list(0x3F7C, 0x0893), (std::vector<Entry>{{"b0", 0x3F7C, 0x0893, 0}}));
    // A vendor of 0 matches any vendor, so a0, a1 and c0 all have product 0x0891.
    EXPECT_EQ(list(0, 0x0891).size(), 3u);
    EXPECT_TRUE(list(0x3F7C, 0x0892).empty());
    // Plugging a path that is already present throws.
    EXPECT_THROW(bus.plug(0x3F7C, 0x0891, {"b0"}, token), std::invalid_argument);
}

// What a refused open leaves in errno, as the system's open of the node would.
struct RefusedOpen {
    const char* name;
    const char* path;
    int planned;  // the plan's open error; 0 plans none
    int error;
};

// Each case starts from the fixture's plugged a0/a1 device, with the case's plan applied to it.
class OpenRefusal : public SimHidTest, public ::testing::WithParamInterface<RefusedOpen> {};

// An unknown path fails with ENOENT even with an empty plan. A planned error comes back as errno.
// openHandles stays 0, because no refused open is counted.
TEST_P(OpenRefusal, FailsWithTheSystemsReason) {
    FaultPlan plan;
    plan.openError = GetParam().planned;
    bus.setFaults(usbId, plan);
    // Clearing errno first means the check sees only what the failed open set.
    errno = 0;
    EXPECT_EQ(hid_open_path(GetParam().path), nullptr);
    EXPECT_EQ(errno, GetParam().error);
    EXPECT_EQ(bus.openHandles(GetParam().path), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, OpenRefusal,
                         ::testing::Values(RefusedOpen{"absentPath", "absent", 0, ENOENT},
                                           RefusedOpen{"notPermitted", "a0", EACCES, EACCES},
                                           RefusedOpen{"heldElsewhere", "a1", EBUSY, EBUSY}),
                         [](const auto& info) { return std::string(info.param.name); });

// The plan belongs to the plugged device, not to the path. After an unplug and a fresh plug of a0
// with no plan, the open succeeds.
TEST_F(SimHidTest, TheRefusalEndsWithThePlug) {
    FaultPlan plan;
    plan.openError = EACCES;
    bus.setFaults(usbId, plan);
    ASSERT_EQ(hid_open_path("a0"), nullptr);
    bus.unplug(usbId);
    bus.plug(0x3F7C, 0x0891, {"a0"}, token);
    hid_device* dev = hid_open_path("a0");
    EXPECT_NE(dev, nullptr);
    hid_close(dev);
}

// A node refused from its arrival on is refused to whoever hears of the arrival first.
TEST_F(SimHidTest, FaultsPluggedWithTheDeviceHoldFromItsArrival) {
    FaultPlan plan;
    plan.openError = EACCES;
    std::vector<int> errors;
    const int listener =
        bus.addHotplugListener([&](const vorsim::PluggedDevice& device, HotplugEvent event) {
            if (event != HotplugEvent::Arrived || device.paths != std::vector<std::string>{"b0"})
                return;
            errno = 0;
            hid_device* dev = hid_open_path("b0");
            errors.push_back(dev ? 0 : errno);
            if (dev) hid_close(dev);
        });
    // The plan goes to plug itself, so it already holds when the listener, called during this
    // plug, tries its open.
    bus.plug(0x3F7C, 0x0891, {"b0"}, token, plan);
    bus.removeHotplugListener(listener);
    EXPECT_EQ(errors, std::vector<int>{EACCES});
}

// A failed read or write leaves the planned error in errno, or ENODEV once the device left.
struct FailedTransfer {
    const char* name;
    int readError;  // the plan's; 0 keeps its default
    bool unplugged;
    int error;
};

class TransferFailure : public SimHidTest, public ::testing::WithParamInterface<FailedTransfer> {};

TEST_P(TransferFailure, LeavesTheSystemsReason) {
    FaultPlan plan;
    // readFailsAfter 0 makes the first read fail. writeFailsAfter 1 lets kInit through, and the
    // second write below fails.
    plan.readFailsAfter = 0;
    plan.writeFailsAfter = 1;
    if (GetParam().readError != 0) plan.readError = GetParam().readError;
    bus.setFaults(usbId, plan);
    hid_device* dev = hid_open_path("a0");
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(write(dev, kInit), 8);  // its answer waits to be read
    // In deviceGone the unplug comes after the successful write. The queued answer is then not
    // delivered, and both calls fail with ENODEV instead of the default EIO.
    if (GetParam().unplugged) bus.unplug(usbId);
    unsigned char buf[65];
    errno = 0;
    // -1 means a failure; a plain time-out would return 0.
    EXPECT_EQ(hid_read_timeout(dev, buf, sizeof buf, 10), -1);
    EXPECT_EQ(errno, GetParam().error);
    errno = 0;
    EXPECT_EQ(write(dev, kInit), -1);
    EXPECT_EQ(errno, GetParam().error);
    hid_close(dev);
}

INSTANTIATE_TEST_SUITE_P(Faults, TransferFailure,
                         ::testing::Values(FailedTransfer{"byDefault", 0, false, EIO},
                                           FailedTransfer{"planned", EPROTO, false, EPROTO},
                                           FailedTransfer{"deviceGone", 0, true, ENODEV}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimHidTest, ExchangeIsRecordedByteForByte) {
    // Queued before the command so that the responder has this answer ready when the command
    // arrives.
    token->push({0xAB, 0x90, 0x00});
    hid_device* dev = hid_open_path("a1");
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(bus.openHandles("a1"), 1);
    ASSERT_EQ(write(dev, kInit), 8);
    const Bytes initAnswer =
        padded({0x00, 0x00, 0x00, 0x01, 0x86, 0x00, 0x11, 0,    0,    0,    0,    0,
                0,    0,    0,    0x00, 0x00, 0x00, 0x01, 0x02, 0x01, 0x00, 0x00, 0x00});
    // The answer to kInit comes from the bus alone: token->commands() below lists only the framed
    // command.
    EXPECT_EQ(read(dev), initAnswer);
    ASSERT_EQ(write(dev, msg({0x00, 0xA4, 0x04})), 11);
    const Bytes answer = padded({0x00, 0x00, 0x00, 0x01, 0x83, 0x00, 0x03, 0xAB, 0x90, 0x00});
    EXPECT_EQ(read(dev), answer);
    EXPECT_TRUE(read(dev).empty());  // nothing more: a time-out at once
    unsigned char buf[65];
    // With nothing queued, hid_read returns 0 at once instead of blocking.
    EXPECT_EQ(hid_read(dev, buf, sizeof buf), 0);

    EXPECT_EQ(token->commands(), (std::vector<Bytes>{{0x00, 0xA4, 0x04}}));
    // Written reports are kept as written, report number included, and read reports as their 64
    // padded bytes. Path a0 belongs to the same device but keeps its own record.
    EXPECT_EQ(bus.reportsWritten("a1"), (std::vector<Bytes>{kInit, msg({0x00, 0xA4, 0x04})}));
    EXPECT_EQ(bus.reportsRead("a1"), (std::vector<Bytes>{initAnswer, answer}));
    EXPECT_TRUE(bus.reportsWritten("a0").empty());
    hid_close(dev);
    EXPECT_EQ(bus.openHandles("a1"), 0);
}

TEST_F(SimHidTest, KeepAlivesSurroundAnswerPackets) {
    FaultPlan plan;
    plan.keepAlivesBefore = 1;
    plan.keepAlivesBetween = 1;
    // The announced length is raised by 2, so the 60-byte answer is announced as 62.
    plan.announcedLengthDelta = 2;
    bus.setFaults(usbId, plan);
    Bytes sent(60);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t(i + 1);
    token->push(sent);
    hid_device* dev = hid_open_path("a0");
    ASSERT_EQ(write(dev, msg({0x01})), 9);
    // The plan inserts this padded report once before the first answer packet and once between
    // packets.
    const Bytes keepAlive = padded({0x00, 0x00, 0x00, 0x01, 0xBB, 0x00, 0x01, 0x01});
    // The first packet has 7 header bytes plus 57 payload bytes, which fill all 64 with no
    // padding. Its length byte says 62.
    Bytes first = {0x00, 0x00, 0x00, 0x01, 0x83, 0x00, 62};
    first.insert(first.end(), sent.begin(), sent.begin() + 57);
    // The continuation has 5 header bytes ending in sequence byte 0, followed by the last 3
    // payload bytes, and is then padded to 64.
    Bytes second = {0x00, 0x00, 0x00, 0x01, 0x00};
    second.insert(second.end(), sent.begin() + 57, sent.end());
    EXPECT_EQ(read(dev), keepAlive);
    EXPECT_EQ(read(dev), first);
    EXPECT_EQ(read(dev), keepAlive);
    EXPECT_EQ(read(dev), padded(second));
    EXPECT_TRUE(read(dev).empty());
    hid_close(dev);
}

TEST_F(SimHidTest, ShortReportsAreCut) {
    FaultPlan plan;
    // Each answer report is cut to its first 5 bytes, so read returns exactly those five.
    plan.shortReportBytes = 5;
    bus.setFaults(usbId, plan);
    token->push({0x90, 0x00});
    hid_device* dev = hid_open_path("a0");
    ASSERT_EQ(write(dev, msg({0x01})), 9);
    EXPECT_EQ(read(dev), (Bytes{0x00, 0x00, 0x00, 0x01, 0x83}));
    hid_close(dev);
}

TEST_F(SimHidTest, FaultCountersLetTheGivenNumberPass) {
    FaultPlan plan;
    // Two writes pass. Later writes return -1 and are not recorded. One read passes and gets one
    // of the two queued answers; the next read fails instead of returning the other.
    plan.writeFailsAfter = 2;
    plan.readFailsAfter = 1;
    bus.setFaults(usbId, plan);
    hid_device* dev = hid_open_path("a0");
    EXPECT_EQ(write(dev, kInit), 8);
    EXPECT_EQ(write(dev, kInit), 8);
    EXPECT_EQ(write(dev, kInit), -1);
    EXPECT_EQ(write(dev, kInit), -1);
    EXPECT_EQ(bus.reportsWritten("a0").size(), 2u);
    unsigned char buf[65];
    EXPECT_EQ(hid_read_timeout(dev, buf, sizeof buf, 10), 64);
    EXPECT_EQ(hid_read_timeout(dev, buf, sizeof buf, 10), -1);
    EXPECT_EQ(bus.reportsRead("a0").size(), 1u);
    hid_close(dev);
}

// The first report announces 100 bytes but carries 57, so the device waits for a continuation. A
// continuation with sequence 1 drops the partial command: the responder is not called and no
// answer is queued. The next complete command still goes through.
TEST_F(SimHidTest, BrokenContinuationLosesOnlyThatCommand) {
    hid_device* dev = hid_open_path("a0");
    Bytes first = msg(Bytes(57, 0x11));
    first[7] = 100;  // 100 bytes announced, 57 sent
    ASSERT_GT(write(dev, first), 0);
    ASSERT_GT(write(dev, {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x22}), 0);  // sequence 1, not 0
    EXPECT_TRUE(token->commands().empty());
    EXPECT_TRUE(read(dev).empty());
    ASSERT_GT(write(dev, msg({0x33})), 0);
    EXPECT_EQ(token->commands(), (std::vector<Bytes>{{0x33}}));
    hid_close(dev);
}

// A handle opened before the unplug can still be closed, but reads and writes on it fail, and the
// path can no longer be opened. Closing still brings openHandles back to 0.
TEST_F(SimHidTest, HandleOfUnpluggedDeviceFails) {
    hid_device* dev = hid_open_path("a0");
    ASSERT_NE(dev, nullptr);
    bus.unplug(usbId);
    EXPECT_EQ(write(dev, kInit), -1);
    unsigned char buf[65];
    EXPECT_EQ(hid_read_timeout(dev, buf, sizeof buf, 10), -1);
    EXPECT_EQ(hid_open_path("a0"), nullptr);
    hid_close(dev);
    EXPECT_EQ(bus.openHandles("a0"), 0);
}

// A token that switches mode leaves the bus and comes back under a new path and product id
// from inside its own responder.
class ReEnumerating : public vorsim::Responder {
public:
    // Points at the test's id variable, so the responder can unplug its own device and hand back
    // the new id.
    int* usbId = nullptr;
    // The bus calls this with the received command. Unplugging and replugging from inside it must
    // not block, which is what the test checks. Its answer is never read, because the device has
    // left.
    vorsim::Bytes respond(const std::string&, const vorsim::Bytes&) override {
        Bus::instance().unplug(*usbId);
        *usbId = Bus::instance().plug(0x3F7C, 0x0893, {"boot0"},
                                      std::make_shared<vorsim::ScriptedResponder>());
        return {0x90, 0x00};
    }
};

TEST_F(SimHidTest, ResponderReEnumeratesWithoutDeadlock) {
    EventLog log;
    bus.addHotplugListener(
        [&](const vorsim::PluggedDevice& d, HotplugEvent e) { log.add(d.usbId, e); });
    auto switching = std::make_shared<ReEnumerating>();
    int id = bus.plug(0x3F7C, 0x0891, {"norm0"}, switching);
    const int oldId = id;
    switching->usbId = &id;
    hid_device* dev = hid_open_path("norm0");
    ASSERT_GT(write(dev, msg({0x01})), 0);
    unsigned char buf[65];
    EXPECT_EQ(hid_read_timeout(dev, buf, sizeof buf, 10), -1);  // its device is gone
    hid_close(dev);
    // The new id, written back through switching->usbId, belongs to boot0's arrival, which follows
    // the old device's departure.
    EXPECT_EQ(log.get(), (std::vector<std::pair<int, HotplugEvent>>{{oldId, HotplugEvent::Arrived},
                                                                    {oldId, HotplugEvent::Left},
                                                                    {id, HotplugEvent::Arrived}}));
    // Only boot0 carries product 0x0893, so it is the one entry.
    hid_device_info* devs = hid_enumerate(0x3F7C, 0x0893);
    ASSERT_NE(devs, nullptr);
    EXPECT_STREQ(devs->path, "boot0");
    EXPECT_EQ(devs->next, nullptr);
    hid_free_enumeration(devs);
}

// The pointer argument receives the devices present at registration, here only a0/a1, and no
// events for them. A 0x0892 device is unplugged from inside its own arrival callback, and that
// nested departure is logged before the next plug's arrival.
TEST_F(SimHidTest, ListenerSnapshotAndNestedEventsStayInOrder) {
    EventLog log;
    std::vector<vorsim::PluggedDevice> present;
    bus.addHotplugListener(
        [&](const vorsim::PluggedDevice& d, HotplugEvent e) {
            log.add(d.usbId, e);
            if (e == HotplugEvent::Arrived && d.productId == 0x0892)
                Bus::instance().unplug(d.usbId);
        },
        &present);
    ASSERT_EQ(present.size(), 1u);
    EXPECT_EQ(present[0].usbId, usbId);
    EXPECT_EQ(present[0].paths, (std::vector<std::string>{"a0", "a1"}));
    const int passing = bus.plug(0x3F7C, 0x0892, {"p0"}, token);
    const int staying = bus.plug(0x3F7C, 0x0891, {"s0"}, token);
    EXPECT_EQ(log.get(),
              (std::vector<std::pair<int, HotplugEvent>>{{passing, HotplugEvent::Arrived},
                                                         {passing, HotplugEvent::Left},
                                                         {staying, HotplugEvent::Arrived}}));
    bus.reset();
    bus.plug(0x3F7C, 0x0891, {"after-reset"}, token);
    EXPECT_EQ(log.get().size(), 3u);  // reset removes listeners
}

}  // namespace
