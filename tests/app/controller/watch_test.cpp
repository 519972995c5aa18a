// Device watching through the simulated libusb and HID faces of the bus: presence signals, the
// handle table, the switching flag and shutdown. CONCURRENCY: the watch thread reports while
// the test plugs and unplugs.
#include <gtest/gtest.h>

#include <algorithm>

#include "cvorkey.h"
#include "fakecard.h"
#include "signalrecorder.h"

namespace {

// The three timeline entries these tests compare against: kOne is reported when the first accepted
// card is present, kMore once a second one is, and kNone once none is left.
const std::string kOne = ev("changeIsInsert", true, false);
const std::string kMore = ev("changeIsInsert", true, true);
const std::string kNone = ev("changeIsInsert", false, false);

class WatchTest : public ::testing::Test {
protected:
    // The shared simulated bus is reset before the controller exists, so no card or fault left
    // from an earlier test is seen by the new watcher. The recorder is attached right after
    // construction, so it catches every signal.
    void SetUp() override {
        vorsim::Bus::instance().reset();
        key = std::make_unique<CVorKey>();
        rec = std::make_unique<SignalRecorder>(*key);
    }
    // The controller is destroyed before its recorder, because ending the controller also ends the
    // watch thread that reports into the recorder. The bus is reset last, so the next test starts
    // with nothing plugged.
    void TearDown() override {
        key.reset();
        rec.reset();
        vorsim::Bus::instance().reset();
    }
    // Each card gets a fresh name from the counter: the first call names it "sim:watch-1" and the
    // second "sim:watch-2". This way, cards plugged in one test never share a bus identity.
    std::shared_ptr<FakeCard> plug(uint16_t productId = FakeCard::kNormalProduct) {
        return FakeCard::plugNew("sim:watch-" + std::to_string(++plugs), productId);
    }
    // Ends the controller (the watch thread with it), so the timeline is final.
    std::vector<std::string> finalTimeline() {
        key.reset();
        return rec->timeline();
    }

    int plugs = 0;
    std::unique_ptr<CVorKey> key;
    std::unique_ptr<SignalRecorder> rec;
};

// A card already on the bus when watching starts gives exactly one kOne. Because finalTimeline
// stops the thread first, a late duplicate report would still show in the comparison.
TEST_F(WatchTest, DevicePresentBeforeWatchingIsReportedOnce) {
    plug();
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kOne));
    EXPECT_NE(key->currentDevice(), CVorKey::kEmptySlot);
    EXPECT_EQ(finalTimeline(), std::vector<std::string>{kOne});
}

// waitForEntry(kOne, 2) waits for the second kOne, the one reported after b leaves. At that point
// the first card's handle must be current again.
TEST_F(WatchTest, SecondDeviceAndRemovals) {
    auto a = plug();
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kOne));
    const VOR_UINT16 first = key->currentDevice();
    auto b = plug();
    ASSERT_TRUE(rec->waitForEntry(kMore));
    // While two cards are present, slot 1 of the table stays empty, so the hotplug watcher keeps
    // listing only one device.
    EXPECT_EQ(key->deviceTable()[1], CVorKey::kEmptySlot) << "no listing for a second device";
    vorsim::Bus::instance().unplug(b->usbId());
    ASSERT_TRUE(rec->waitForEntry(kOne, 2));
    EXPECT_EQ(key->currentDevice(), first);
    vorsim::Bus::instance().unplug(a->usbId());
    ASSERT_TRUE(rec->waitForEntry(kNone));
    EXPECT_EQ(key->currentDevice(), CVorKey::kEmptySlot);
    EXPECT_EQ(finalTimeline(), (std::vector<std::string>{kOne, kMore, kOne, kNone}));
}

// With the switching flag raised by isSuspend(true), the card leaving and coming back under the
// bootloader product gives a second kOne with a new handle, and no kNone in between.
TEST_F(WatchTest, ReEnumerationWhileSwitchingIsNeverReportedRemoved) {
    auto normal = plug();
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kOne));
    const VOR_UINT16 before = key->currentDevice();
    key->isSuspend(true);
    vorsim::Bus::instance().unplug(normal->usbId());
    plug(FakeCard::kBootloaderProduct);
    ASSERT_TRUE(rec->waitForEntry(kOne, 2));
    EXPECT_NE(key->currentDevice(), before);
    EXPECT_NE(key->currentDevice(), CVorKey::kEmptySlot);
    EXPECT_EQ(finalTimeline(),
              (std::vector<std::string>{kOne, ev("changeIsSwitching", true), kOne}));
}

// A departure seen while switching is held back. Clearing the flag reports changeIsSwitching false
// first and only then kNone.
TEST_F(WatchTest, DepartureIgnoredWhileSwitchingIsReportedOnceTheFlagClears) {
    auto card = plug();
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kOne));
    key->isSuspend(true);
    vorsim::Bus::instance().unplug(card->usbId());
    key->isSuspend(false);
    ASSERT_TRUE(rec->waitForEntry(kNone));
    EXPECT_EQ(key->currentDevice(), CVorKey::kEmptySlot);
    EXPECT_EQ(finalTimeline(), (std::vector<std::string>{kOne, ev("changeIsSwitching", true),
                                                         ev("changeIsSwitching", false), kNone}));
}

// Cards with the unaccepted product add no entry, whether they are plugged before or after
// watching starts. The accepted card plugged last gives kMore, which ends the wait.
TEST_F(WatchTest, UnacceptedProductIsIgnored) {
    plug(0x0892);
    plug();
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kOne));
    plug(0x0892);
    auto marker = plug();
    ASSERT_TRUE(rec->waitForEntry(kMore));
    EXPECT_EQ(finalTimeline(), (std::vector<std::string>{kOne, kMore}));
}

// The first controller is destroyed while its card is still plugged in. A new controller still
// reports kOne rather than kMore, so its device count starts from zero.
TEST_F(WatchTest, SecondControllerStartsFromACleanCount) {
    plug();
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kOne));
    key.reset();
    rec.reset();
    key = std::make_unique<CVorKey>();
    rec = std::make_unique<SignalRecorder>(*key);
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kOne));
    EXPECT_EQ(finalTimeline(), std::vector<std::string>{kOne});
}

// Each pass destroys a controller right after monitorThread starts it. The test passes only if
// every destructor returns.
TEST_F(WatchTest, DestroyedWhileWatchingReturns) {
    plug();
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kOne));
    key.reset();
    // Right after the start, while the watch thread may still be registering.
    for (int i = 0; i < 5; ++i) {
        key = std::make_unique<CVorKey>();
        key->monitorThread();
        key.reset();
    }
    SUCCEED();
}

struct UsbFaultRow {
    const char* name;
    vorsim::UsbFaultPlan faults;
};

void PrintTo(const UsbFaultRow& row, std::ostream* os) { *os << row.name; }

class WatchFaultTest : public WatchTest, public ::testing::WithParamInterface<UsbFaultRow> {};

// Each row sets one flag of the fault plan. monitor() runs on the test thread, returns 1, prints
// the hotplug-callback error line, and leaves the timeline empty.
TEST_P(WatchFaultTest, EndsWatchingWithItsLine) {
    plug();
    vorsim::Bus::instance().setUsbFaults(GetParam().faults);
    testing::internal::CaptureStdout();
    // On the test thread, so the failed start has certainly run when it returns.
    EXPECT_EQ(key->monitor(), 1);
    std::vector<std::string> timeline = finalTimeline();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error creating a hotplug callback\n");
    EXPECT_TRUE(timeline.empty());
}

// Each row sets exactly one of the plan's three flags, and the row's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Table, WatchFaultTest,
                         ::testing::Values(UsbFaultRow{"InitFails", {true, false, false}},
                                           UsbFaultRow{"NoHotplugSupport", {false, true, false}},
                                           UsbFaultRow{"RegistrationFails", {false, false, true}}),
                         [](const ::testing::TestParamInfo<UsbFaultRow>& info) {
                             return info.param.name;
                         });

// The poller started by isKeyInsertThread reports kOne again on a later cycle, so waiting for the
// second kOne works without any bus change. With two cards present, slots 0 and 1 are filled and
// slot 2 stays empty. Since the poller never connects, connectedID stays 0.
TEST_F(WatchTest, PollerReportsEveryCycle) {
    auto a = plug();
    key->isKeyInsertThread();
    ASSERT_TRUE(rec->waitForEntry(kOne, 2));
    auto b = plug();
    ASSERT_TRUE(rec->waitForEntry(kMore));
    std::array<VOR_UINT16, 8> table = key->deviceTable();
    EXPECT_NE(table[1], CVorKey::kEmptySlot);
    EXPECT_EQ(table[2], CVorKey::kEmptySlot);
    vorsim::Bus::instance().unplug(a->usbId());
    vorsim::Bus::instance().unplug(b->usbId());
    ASSERT_TRUE(rec->waitForEntry(kNone));
    EXPECT_EQ(key->currentDevice(), CVorKey::kEmptySlot);
    EXPECT_EQ(key->connectedID(), 0) << "the poller neither connects nor disconnects";
}

// connectDevice with an empty current slot prints the not-found line and leaves connectedID at
// kEmptySlot. disConnect afterwards runs without changing the current device.
TEST_F(WatchTest, ConnectWithAnEmptySlotReportsAndGoesOn) {
    testing::internal::CaptureStdout();
    key->connectDevice();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err:cannot find VorlnaeWallet\n");
    EXPECT_EQ(key->connectedID(), CVorKey::kEmptySlot);
    key->disConnect();
    EXPECT_EQ(key->currentDevice(), CVorKey::kEmptySlot);
}

// With nothing on the bus, ListDevices returns and leaves the current device at kEmptySlot.
TEST_F(WatchTest, ListingGivesUpWithAnEmptySlot) {
    key->ListDevices();
    EXPECT_EQ(key->currentDevice(), CVorKey::kEmptySlot);
}

}  // namespace
