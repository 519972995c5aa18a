// The busy overlay of an operation comes up once and goes once: none of its steps lets it go
// between its first command and its last.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "appletstorestore.h"
#include "firmwareroadfixture.h"

namespace {

using namespace firmwareroad;

class BusyTimeline;

struct BusyCase {
    const char* name;
    std::function<void(BusyTimeline&)> before;  // brings the device where the road starts
    std::function<void(BusyTimeline&)> road;    // returns once the road ended
};

class BusyTimeline : public FirmwareRoad, public ::testing::WithParamInterface<BusyCase> {
public:
    AppletListModel& model() { return *m_model; }
    vorsim::SimToken& token() { return *m_token; }
    Timeline& timeline() { return m_timeline; }
    using FirmwareRoad::buildRows;
    using FirmwareRoad::leaveTheBootloaderAsItIs;
    using FirmwareRoad::reenumerate;
    using FirmwareRoad::start;
    using FirmwareRoad::startVerifiedWithRows;
    using FirmwareRoad::switchToBootloader;
    using FirmwareRoad::verify;
    using FirmwareRoad::waitForEvent;
    using FirmwareRoad::waitForWorkflows;

    // The busy signals, each run of the same value told once.
    std::vector<std::string> busyRuns() const {
        std::vector<std::string> runs;
        for (const std::string& e : m_timeline.startingWith("busy:"))
            if (runs.empty() || runs.back() != e) runs.push_back(e);
        return runs;
    }
};

TEST_P(BusyTimeline, ComesUpOnceAndGoesOnce) {
    const BusyCase& c = GetParam();
    c.before(*this);
    clearRecords();
    c.road(*this);
    EXPECT_EQ(busyRuns(), (std::vector<std::string>{"busy:true", "busy:false"}))
        << dump(m_timeline.events());
}

void verifiedWithRows(BusyTimeline& r) { r.startVerifiedWithRows(); }

void onTheBootloaderPage(BusyTimeline& r) {
    r.startVerifiedWithRows();
    r.switchToBootloader();
    r.reenumerate();
    ASSERT_TRUE(r.model().isBootLoader());
}

// The page re-enumerates on the result, and in normal mode the applets come back.
void reenumerateAfter(BusyTimeline& r, const char* result, TokenMode mode) {
    const int plugs = r.token().plugCount();
    ASSERT_TRUE(r.waitForEvent(result)) << dump(r.timeline().events());
    ASSERT_TRUE(r.token().waitPlugged(mode, plugs + 1, kReplugBound));
    r.reenumerate();
}

void PrintTo(const BusyCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Road, BusyTimeline,
    ::testing::Values(
        BusyCase{"switchToBootloaderMode", verifiedWithRows,
                 [](BusyTimeline& r) {
                     r.model().convertScriptThread(true);
                     reenumerateAfter(r, "operator:true", TokenMode::Bootloader);
                 }},
        BusyCase{"switchBackWithTheApplets", onTheBootloaderPage,
                 [](BusyTimeline& r) {
                     r.model().convertScriptThread(false);
                     reenumerateAfter(r, "operator:true", TokenMode::Normal);
                     EXPECT_TRUE(r.timeline().inOrder({"recovering:U2F", "recovering:BTC"}));
                 }},
        BusyCase{"firmwareUpdateWithTheApplets", onTheBootloaderPage,
                 [](BusyTimeline& r) {
                     r.leaveTheBootloaderAsItIs();
                     r.model().showBitMapPrepareToUpdate();
                     r.model().cosUpdateScriptThread();
                     ASSERT_TRUE(r.waitForEvent("cosSucceeded")) << dump(r.timeline().events());
                     ASSERT_TRUE(r.waitForWorkflows());
                     ASSERT_TRUE(r.token().waitPlugged(TokenMode::Normal, r.token().plugCount(),
                                                       kReplugBound));
                     r.reenumerate();
                     EXPECT_TRUE(r.timeline().inOrder({"recovering:U2F", "recovering:BTC"}));
                 }},
        // A device back in normal mode by another road gets its applets back at verification;
        // the row building that follows ends the busy state.
        BusyCase{"recoveryAtVerification",
                 [](BusyTimeline& r) {
                     ASSERT_TRUE(saveAppletsToRestore(
                         kAppletsToRestoreFile,
                         {{vorsim::TokenState().serial, {{kBtc, {"BTC", "1.0.22"}}}}}));
                     vorsim::TokenOptions options = genuineToken();
                     options.state.applets = {{bytesOf(kU2f), 0x01000201}};
                     r.start(options);
                 },
                 [](BusyTimeline& r) {
                     r.verify();
                     r.buildRows();
                     EXPECT_TRUE(r.timeline().has("recovering:BTC"));
                     EXPECT_EQ(r.token().state().applets.count(bytesOf(kBtc)), 1u);
                 }},
        BusyCase{"install", verifiedWithRows,
                 [](BusyTimeline& r) {
                     r.model().installScriptThread(kEth.c_str(), "1.0.10", "ETH");
                     ASSERT_TRUE(r.waitForEvent("progress:1"));
                     ASSERT_TRUE(r.waitForWorkflows());
                     ASSERT_TRUE(r.waitForEvent("busy:false"));
                 }}),
    [](const ::testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

}  // namespace
