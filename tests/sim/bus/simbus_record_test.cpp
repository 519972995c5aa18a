// The bus keeps its record of reports only while a test asks for it: the demo asks nothing and
// so keeps nothing however long it runs; a test that asks gets every report, in order. The
// count of reports answered on a plugged path, which the simulated token needs, is kept always.
#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "scriptedresponder.h"
#include "simbus.h"

using vorsim::Bus;
using vorsim::Bytes;

namespace {

constexpr int kExchanges = 5;

// A one-byte command in one report: report id, channel, command mark, length, the byte.
Bytes command(int i) { return {0x00, 0x00, 0x00, 0x00, 0x01, 0x83, 0x00, 0x01, uint8_t(i)}; }

struct RecordCase {
    const char* name;
    bool asked;  // the test turns recording on
    size_t kept;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class SimBusRecord : public ::testing::TestWithParam<RecordCase> {
protected:
    void SetUp() override {
        bus.reset();  // as the demo's bus: nothing asked
        bus.setRecording(GetParam().asked);
        bus.plug(0x3F7C, 0x0891, {"r0"}, token);
    }
    void TearDown() override { bus.reset(); }

    // One command a report, one answer report each; the answers the host read.
    std::vector<Bytes> exchange() {
        std::vector<Bytes> answers;
        hid_device* dev = hid_open_path("r0");
        if (dev == nullptr) return answers;
        for (int i = 0; i < kExchanges; ++i) {
            token->push({uint8_t(i), 0x90, 0x00});
            const Bytes c = command(i);
            if (hid_write(dev, c.data(), c.size()) != int(c.size())) break;
            Bytes answer(65);
            const int n = hid_read_timeout(dev, answer.data(), answer.size(), 1000);
            if (n <= 0) break;
            answer.resize(size_t(n));
            answers.push_back(answer);
        }
        hid_close(dev);
        return answers;
    }

    Bus& bus = Bus::instance();
    std::shared_ptr<vorsim::ScriptedResponder> token =
        std::make_shared<vorsim::ScriptedResponder>();
};

TEST_P(SimBusRecord, KeepsReportsOnlyWhenAsked) {
    const RecordCase& c = GetParam();
    const std::vector<Bytes> answers = exchange();
    ASSERT_EQ(answers.size(), size_t(kExchanges));

    EXPECT_EQ(bus.reportsKept(), c.kept);
    EXPECT_EQ(bus.reportsReadCount("r0"), size_t(kExchanges));
    if (c.asked) {
        std::vector<Bytes> commands;
        for (int i = 0; i < kExchanges; ++i) commands.push_back(command(i));
        EXPECT_EQ(bus.reportsWritten("r0"), commands);
        EXPECT_EQ(bus.reportsRead("r0"), answers);
    } else {
        EXPECT_THROW(bus.reportsWritten("r0"), std::logic_error);
        EXPECT_THROW(bus.reportsRead("r0"), std::logic_error);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, SimBusRecord,
                         ::testing::Values(RecordCase{"nothingAsked", false, 0},
                                           RecordCase{"recordingAsked", true, 2 * kExchanges}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                             return info.param.name;
                         });

// What was recorded goes when recording is turned off, and a departure drops its count.
TEST(SimBusRecordEnd, RecordAndCountGoWithTheirCause) {
    Bus& bus = Bus::instance();
    bus.reset();
    bus.setRecording(true);
    auto token = std::make_shared<vorsim::ScriptedResponder>();
    const int id = bus.plug(0x3F7C, 0x0891, {"e0"}, token);
    token->push({0x90, 0x00});
    hid_device* dev = hid_open_path("e0");
    ASSERT_NE(dev, nullptr);
    const Bytes c = command(0);
    ASSERT_EQ(hid_write(dev, c.data(), c.size()), int(c.size()));
    Bytes answer(65);
    ASSERT_GT(hid_read_timeout(dev, answer.data(), answer.size(), 1000), 0);
    hid_close(dev);
    EXPECT_EQ(bus.reportsKept(), 2u);
    EXPECT_EQ(bus.reportsReadCount("e0"), 1u);

    bus.unplug(id);
    EXPECT_EQ(bus.reportsReadCount("e0"), 0u);
    EXPECT_EQ(bus.reportsKept(), 2u);  // the record outlives the device, for the test to read
    bus.setRecording(false);
    EXPECT_EQ(bus.reportsKept(), 0u);
    bus.reset();
}

}  // namespace
