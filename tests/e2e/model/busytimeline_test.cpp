// The busy overlay of a road comes up once and goes once: none of its steps, nor the step the
// window asks for on a step's result, lets it go between its first command and its last.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "appletstorestore.h"
#include "busyroadfixture.h"
#include "windowfollower.h"

namespace {

using namespace firmwareroad;

class BusyTimeline;

struct BusyCase {
    const char* name;
    std::function<void(BusyTimeline&)> before;  // brings the device where the road starts
    std::function<void(BusyTimeline&)> road;    // asks for the road, as the page does
    const char* last;                           // the road's last event but the busy state's
};

class BusyTimeline : public BusyRoad, public ::testing::WithParamInterface<BusyCase> {
public:
    AppletListModel& model() { return *m_model; }
    WindowFollower& window() { return *m_window; }
    using FirmwareRoad::leaveTheBootloaderAsItIs;
    using FirmwareRoad::reenumerate;
    using FirmwareRoad::start;
    using FirmwareRoad::startVerifiedWithRows;
    using FirmwareRoad::switchToBootloader;

    void follow() { m_window = std::make_unique<WindowFollower>(*m_model); }

protected:
    std::unique_ptr<WindowFollower> m_window;
};

TEST_P(BusyTimeline, ComesUpOnceAndGoesOnce) {
    const BusyCase& c = GetParam();
    c.before(*this);
    if (!m_window) follow();
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    clearRecords();
    c.road(*this);
    ASSERT_TRUE(waitForEvent(c.last)) << dump(m_timeline.events());
    ASSERT_TRUE(waitForIdle()) << dump(m_timeline.events());
    EXPECT_EQ(busyRuns(), (std::vector<std::string>{"busy:true", "busy:false"}))
        << dump(m_timeline.events());
    // Up until the road's end: a step asked on a result (the re-enumeration on the switch's,
    // before the switch's own thread has ended) runs in a place of the state.
    EXPECT_TRUE(m_timeline.inOrder({c.last, "busy:false"})) << dump(m_timeline.events());
}

void verifiedWithRows(BusyTimeline& r) { r.startVerifiedWithRows(); }

void onTheBootloaderPage(BusyTimeline& r) {
    r.startVerifiedWithRows();
    r.switchToBootloader();
    r.reenumerate();
    ASSERT_TRUE(r.model().isBootLoader());
}

// The firmware pages re-enumerate on the result of a switch or an update.
void onTheFirmwarePage(BusyTimeline& r) {
    r.follow();
    r.window().reenumerateAfterSwitch();
}

void PrintTo(const BusyCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Road, BusyTimeline,
    ::testing::Values(BusyCase{"switchToBootloaderMode",
                               [](BusyTimeline& r) {
                                   verifiedWithRows(r);
                                   onTheFirmwarePage(r);
                               },
                               [](BusyTimeline& r) { r.model().convertScriptThread(true); },
                               // The re-enumeration's end: the device's departure no longer
                               // expected.
                               "switching:false"},
                      BusyCase{"switchBackWithTheApplets",
                               [](BusyTimeline& r) {
                                   onTheBootloaderPage(r);
                                   onTheFirmwarePage(r);
                               },
                               [](BusyTimeline& r) { r.model().convertScriptThread(false); },
                               "log:Data collection completed."},
                      BusyCase{"firmwareUpdateWithTheApplets",
                               [](BusyTimeline& r) {
                                   onTheBootloaderPage(r);
                                   onTheFirmwarePage(r);
                                   r.leaveTheBootloaderAsItIs();
                               },
                               [](BusyTimeline& r) {
                                   r.model().showBitMapPrepareToUpdate();
                                   r.model().cosUpdateScriptThread();
                               },
                               "log:Data collection completed."},
                      // A device back in normal mode by another road gets its applets back at
                      // verification; the window asks for the rows at its result.
                      BusyCase{"recoveryAtVerification",
                               [](BusyTimeline& r) {
                                   ASSERT_EQ(RecordWrite::Written,
                                             saveAppletsToRestore(kAppletsToRestoreFile,
                                                                  {{vorsim::TokenState().serial,
                                                                    {{kBtc, {"BTC", "1.0.22"}}}}})
                                                 .write);
                                   vorsim::TokenOptions options = genuineToken();
                                   options.state.applets = {{bytesOf(kU2f), 0x01000201}};
                                   r.start(options);
                               },
                               [](BusyTimeline& r) { r.model().verifyDeviceThread(); },
                               "log:Data collection completed."},
                      BusyCase{"install", verifiedWithRows,
                               [](BusyTimeline& r) {
                                   r.window().followProgress();
                                   r.model().installScriptThread(kEth.c_str(), "1.0.10", "ETH");
                               },
                               "log:Data collection completed."}),
    [](const ::testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

}  // namespace
