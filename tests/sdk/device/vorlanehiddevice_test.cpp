// The HID transport against the simulated bus: framing byte for byte, answer layouts, faults.
#include "device/vorlanehiddevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "VOR_Types.h"
#include "scriptedresponder.h"
#include "simbus.h"

using vor::VorlaneHidDevice;
using vorsim::Bus;
using vorsim::Bytes;
using vorsim::FaultPlan;

namespace {

// The path under which `SetUp` plugs the simulated device. It is also the key for the bus's
// per-path records.
const char kPath[] = "sim-hid/0001:0000";
// The exact first report written after a fresh open; `isInit` recognises it by byte 5, 0x86.
const Bytes kInit = {0x00, 0x00, 0x00, 0x00, 0x01, 0x86, 0x00, 0x00};

// Byte i is (i*7 + seed) mod 256: seed 3 gives 3, 10, 17, … and i = 37 gives 262 → 6. Different
// seeds keep commands and answers apart.
Bytes pattern(size_t n, uint8_t seed = 3) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + seed);
    return b;
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Does no bounds check; callers keep from + count within the size.
Bytes slice(const Bytes& b, size_t from, size_t count) {
    return Bytes(b.begin() + from, b.begin() + from + count);
}

// Byte 5 is 0x86 in an INIT report. A command's first report has 0x83 there and a continuation has
// its sequence number, as `CommandFraming` expects.
bool isInit(const Bytes& report) { return report.size() > 5 && report[5] == 0x86; }

class TransportTest : public ::testing::Test {
protected:
    // Resets the process-wide bus and records traffic. It then plugs one device with vendor 0x3F7C
    // and product 0x0891 under `kPath`, answered by `token`.
    void SetUp() override {
        bus.reset();
        bus.setRecording(true);
        token = std::make_shared<vorsim::ScriptedResponder>();
        usbId = bus.plug(0x3F7C, 0x0891, {kPath}, token);
    }
    void TearDown() override { bus.reset(); }

    // Pre-fills `answer` with 0xEE up to `capacity` and passes `capacity` as the in/out length. It
    // shrinks `answer` only on success but always stores the returned length in `lastLen`, so
    // failure cases can check what the transport reported.
    uint64_t exchange(VorlaneHidDevice& dev, const Bytes& command, Bytes& answer,
                      size_t capacity = 1024) {
        answer.assign(capacity, 0xEE);
        size_t len = capacity;
        const uint64_t rv = dev.sendData(command.data(), command.size(), answer.data(), &len, 50);
        if (rv == VOR_RV_OK) answer.resize(len);
        lastLen = len;
        return rv;
    }

    Bus& bus = Bus::instance();
    std::shared_ptr<vorsim::ScriptedResponder> token;
    int usbId = 0;
    size_t lastLen = 0;
};

// Command lengths to the exact reports written after the INIT.
struct CommandCase {
    size_t length;
    uint8_t lengthHigh, lengthLow;
    // With 57 data bytes in the first report and 59 in each continuation, this is ceil((length −
    // 57) / 59) for lengths above 57.
    size_t continuations;  // sequence bytes 0, 1, ... one per continuation report
    size_t lastContinuationBytes;
};

class CommandFraming : public TransportTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandFraming, WritesExactReports) {
    const CommandCase c = GetParam();
    const Bytes command = pattern(c.length);
    token->push({0x90, 0x00});
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    Bytes answer;
    // A command of length 0 writes no MSG report: the exchange only reads, and the device,
    // having been asked nothing, sends nothing.
    ASSERT_EQ(exchange(dev, command, answer), c.length > 0 ? VOR_RV_OK : VOR_RV_TRANSMIT_ERROR);

    // The INIT comes first. Then a first report with an 8-byte header carrying the big-endian
    // length and up to 57 bytes, then continuations with a 6-byte header whose byte 5 is the
    // sequence number, carrying up to 59 bytes each.
    std::vector<Bytes> expected{kInit};
    if (c.length > 0) {
        const size_t firstBytes = std::min<size_t>(c.length, 57);
        expected.push_back(cat({0x00, 0x00, 0x00, 0x00, 0x01, 0x83, c.lengthHigh, c.lengthLow},
                               slice(command, 0, firstBytes)));
        for (size_t i = 0; i < c.continuations; ++i) {
            // For 300: 300 − 57 = 243 = 4×59 + 7, so five continuations and the last carries 7.
            // For 2050: 1993 = 33×59 + 46, so 34 continuations ending with 46.
            const size_t bytes = i + 1 == c.continuations ? c.lastContinuationBytes : 59;
            expected.push_back(cat({0x00, 0x00, 0x00, 0x00, 0x01, uint8_t(i)},
                                   slice(command, 57 + 59 * i, bytes)));
        }
    }
    EXPECT_EQ(bus.reportsWritten(kPath), expected);
    // The token sees the reassembled command exactly once, or nothing for length 0.
    EXPECT_EQ(token->commands(), c.length > 0 ? std::vector<Bytes>{command} : std::vector<Bytes>{});
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, CommandFraming,
    ::testing::Values(CommandCase{0, 0, 0, 0, 0}, CommandCase{1, 0x00, 0x01, 0, 0},
                      CommandCase{57, 0x00, 0x39, 0, 0}, CommandCase{58, 0x00, 0x3A, 1, 1},
                      CommandCase{116, 0x00, 0x74, 1, 59}, CommandCase{117, 0x00, 0x75, 2, 1},
                      CommandCase{300, 0x01, 0x2C, 5, 7}, CommandCase{2050, 0x08, 0x02, 34, 46}),
    [](const auto& info) { return std::to_string(info.param.length); });

// Answer layouts to the exact result.
struct AnswerCase {
    const char* name;
    size_t answerLength;
    int keepAlivesBefore;
    int keepAlivesBetween;
    size_t capacity;
    uint64_t rv;
};

class AnswerLayout : public TransportTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerLayout, ReadsExactResult) {
    const AnswerCase c = GetParam();
    const Bytes expected = pattern(c.answerLength, 11);
    FaultPlan plan;
    plan.keepAlivesBefore = c.keepAlivesBefore;
    plan.keepAlivesBetween = c.keepAlivesBetween;
    bus.setFaults(usbId, plan);
    // A second answer is queued for the follow-up exchange, so a left-over of this answer would
    // show up in place of 61 62.
    token->push(expected);
    token->push({0x61, 0x62});
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);

    Bytes answer;
    ASSERT_EQ(exchange(dev, {0x00, 0xA4}, answer, c.capacity), c.rv);
    if (c.rv == VOR_RV_OK) {
        EXPECT_EQ(answer, expected);
        EXPECT_EQ(lastLen, c.answerLength);
    } else {
        // When the answer does not fit, the length stays at `capacity` and no byte of `answer` is
        // written.
        EXPECT_EQ(lastLen, c.capacity);
        EXPECT_EQ(answer, Bytes(c.capacity, 0xEE));  // out untouched
    }
    // The next exchange gets its own answer, never left-overs of this one.
    ASSERT_EQ(exchange(dev, {0x00, 0xB0}, answer), VOR_RV_OK);
    EXPECT_EQ(answer, (Bytes{0x61, 0x62}));
    // One open handle shows that a too-long answer which could be drained does not close the
    // device.
    EXPECT_EQ(bus.openHandles(kPath), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AnswerLayout,
    ::testing::Values(AnswerCase{"Empty", 0, 0, 0, 1024, VOR_RV_OK},
                      AnswerCase{"OneByte", 1, 0, 0, 1024, VOR_RV_OK},
                      AnswerCase{"TwoPackets", 100, 0, 0, 1024, VOR_RV_OK},
                      AnswerCase{"KeepAlivesBefore", 100, 3, 0, 1024, VOR_RV_OK},
                      AnswerCase{"KeepAlivesBetween", 300, 0, 2, 1024, VOR_RV_OK},
                      AnswerCase{"KeepAlivesEverywhere", 300, 4, 1, 1024, VOR_RV_OK},
                      AnswerCase{"FitsExactly", 11, 0, 0, 11, VOR_RV_OK},
                      AnswerCase{"OneTooLong", 11, 0, 0, 10, VOR_RV_BUFFER_TOO_SMALL},
                      AnswerCase{"TooLongDrained", 300, 0, 0, 10, VOR_RV_BUFFER_TOO_SMALL},
                      AnswerCase{"TooLongDrainedPastKeepAlives", 300, 1, 2, 10,
                                 VOR_RV_BUFFER_TOO_SMALL}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that stops sending while the rest of a too-long answer is dropped is closed, so
// whatever it sends late cannot become the next answer.
TEST_F(TransportTest, StalledDrainClosesTheDevice) {
    FaultPlan plan;
    // The announced length becomes 60 + 120 = 180. Draining the too-long answer therefore waits
    // for packets that never come, and the transport closes the device.
    plan.announcedLengthDelta = 120;
    bus.setFaults(usbId, plan);
    token->push(pattern(60));
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    Bytes answer;
    EXPECT_EQ(exchange(dev, {0x01}, answer, 10), VOR_RV_BUFFER_TOO_SMALL);
    EXPECT_EQ(lastLen, 10u);
    EXPECT_EQ(bus.openHandles(kPath), 0);
}

TEST_F(TransportTest, HundredBytesArriveAs57And43) {
    const Bytes expected = pattern(100);
    token->push(expected);
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    Bytes answer;
    ASSERT_EQ(exchange(dev, {0x01}, answer), VOR_RV_OK);
    const auto reads = bus.reportsRead(kPath);
    // Read reports lack the leading zero byte of written ones. So the first packet's header is 7
    // bytes, 0x64 = 100 is its length, and data starts at offset 7, or at offset 5 in a
    // continuation.
    ASSERT_EQ(reads.size(), 3u);  // INIT answer, first packet, one continuation
    EXPECT_EQ(slice(reads[1], 0, 7), (Bytes{0x00, 0x00, 0x00, 0x01, 0x83, 0x00, 0x64}));
    EXPECT_EQ(slice(reads[1], 7, 57), slice(expected, 0, 57));
    EXPECT_EQ(slice(reads[2], 5, 43), slice(expected, 57, 43));
    EXPECT_EQ(answer, expected);
}

TEST_F(TransportTest, ShortReportLeavesMissingBytesZero) {
    FaultPlan plan;
    // A 30-byte report minus the 7-byte header leaves 23 data bytes. The answer keeps the
    // announced 40 bytes, with the 17 that are missing as zero.
    plan.shortReportBytes = 30;  // 23 data bytes survive in the first packet
    bus.setFaults(usbId, plan);
    const Bytes sent = pattern(40);
    token->push(sent);
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    Bytes answer;
    ASSERT_EQ(exchange(dev, {0x01}, answer), VOR_RV_OK);
    EXPECT_EQ(answer, cat(slice(sent, 0, 23), Bytes(17, 0)));
}

TEST_F(TransportTest, ShorterAnnouncedLengthCutsTheAnswer) {
    FaultPlan plan;
    // Announced = real + delta, so 20 − 1 = 19 bytes are returned and the last one is dropped.
    plan.announcedLengthDelta = -1;
    bus.setFaults(usbId, plan);
    const Bytes sent = pattern(20);
    token->push(sent);
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    Bytes answer;
    ASSERT_EQ(exchange(dev, {0x01}, answer), VOR_RV_OK);
    EXPECT_EQ(answer, slice(sent, 0, 19));
}

// Transfer failures: each closes the device, the next exchange reopens the stored path and
// sends no INIT. A failed read or write keeps the system's reason; a time-out has none.
struct FailureCase {
    const char* name;
    FaultPlan plan;
    // The command is `pattern(60)`, which is two reports: 57 + 3 bytes. With the INIT that makes 3
    // when every write succeeds. `writeFailsAfter = 2` stops after the INIT and the first command
    // report.
    size_t reportsBeforeFailure;  // reports the device received in the failed exchange
    // `errno` value expected from `lastSystemError`; 0 for a time-out, a missing answer or a
    // length mismatch.
    int systemError;
};

// Lets each case set one field of a default plan inside an expression.
FaultPlan plan(void (*set)(FaultPlan&)) {
    FaultPlan p;
    set(p);
    return p;
}

class TransferFailure : public TransportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransferFailure, ClosesAndReopensWithoutInit) {
    const FailureCase c = GetParam();
    bus.setFaults(usbId, c.plan);
    token->push(pattern(70));  // two packets
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    Bytes answer;
    EXPECT_EQ(exchange(dev, pattern(60), answer), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(bus.openHandles(kPath), 0);
    EXPECT_EQ(bus.reportsWritten(kPath).size(), c.reportsBeforeFailure);
    EXPECT_EQ(dev.lastSystemError(), c.systemError);

    // Removing the faults and the records leaves only the retry's reports to count.
    bus.setFaults(usbId, FaultPlan{});
    bus.clearRecords();
    ASSERT_EQ(exchange(dev, {0x80, 0xCA}, answer), VOR_RV_OK);
    EXPECT_EQ(token->commands().back(), (Bytes{0x80, 0xCA}));
    EXPECT_EQ(bus.openHandles(kPath), 1);
    EXPECT_EQ(dev.lastSystemError(), 0);
    const auto written = bus.reportsWritten(kPath);
    // {0x80, 0xCA} fits one report, and a reopen after a failure sends no INIT in front of it.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_FALSE(isInit(written[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TransferFailure,
    ::testing::Values(
        FailureCase{"InitWriteFails", plan([](FaultPlan& p) { p.writeFailsAfter = 0; }), 0, EIO},
        FailureCase{"InitAnswerMissing", plan([](FaultPlan& p) { p.noInitAnswer = true; }), 1, 0},
        FailureCase{"InitReadFails", plan([](FaultPlan& p) { p.readFailsAfter = 0; }), 1, EIO},
        FailureCase{"CommandWriteFails", plan([](FaultPlan& p) { p.writeFailsAfter = 2; }), 2, EIO},
        FailureCase{"AnswerTimesOut", plan([](FaultPlan& p) { p.readTimeoutAfter = 1; }), 3, 0},
        FailureCase{"AnswerReadFails", plan([](FaultPlan& p) { p.readFailsAfter = 1; }), 3, EIO},
        FailureCase{"ContinuationTimesOut", plan([](FaultPlan& p) { p.readTimeoutAfter = 2; }), 3,
                    0},
        FailureCase{"LongerAnnouncedLength",
                    plan([](FaultPlan& p) { p.announcedLengthDelta = 60; }), 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportTest, NeverConnectedFailsToOpen) {
    VorlaneHidDevice dev;
    Bytes answer;
    // With no path ever given, there is nothing to open and nothing is written.
    EXPECT_EQ(exchange(dev, {0x00}, answer), VOR_RV_OPEN_FAILED);
    EXPECT_TRUE(bus.reportsWritten(kPath).empty());
}

TEST_F(TransportTest, PathGivenAtConstructionOpensOnDemand) {
    // The constructor only stores the path. The first exchange opens it and sends the INIT first.
    VorlaneHidDevice dev(kPath);
    token->push({0x90, 0x00});
    Bytes answer;
    EXPECT_EQ(exchange(dev, {0x00}, answer), VOR_RV_OK);
    EXPECT_EQ(answer, (Bytes{0x90, 0x00}));
    EXPECT_EQ(bus.openHandles(kPath), 1);
    ASSERT_FALSE(bus.reportsWritten(kPath).empty());
    EXPECT_TRUE(isInit(bus.reportsWritten(kPath).front()));
}

TEST_F(TransportTest, OpenFailureKeepsTheStoredPath) {
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    // The failed open releases the handle on `kPath` but keeps `kPath` as the stored path, which
    // the next exchange reopens.
    EXPECT_EQ(dev.connect("sim-hid/absent"), VOR_RV_OPEN_FAILED);
    EXPECT_EQ(bus.openHandles(kPath), 0);
    token->push({0x90, 0x00});
    Bytes answer;
    EXPECT_EQ(exchange(dev, {0x00}, answer), VOR_RV_OK);  // reopens kPath
    FaultPlan fails;
    fails.openError = EACCES;
    bus.setFaults(usbId, fails);
    EXPECT_EQ(dev.connect(kPath), VOR_RV_OPEN_FAILED);
}

// A refused open keeps the system's reason, and so does an exchange that cannot reopen; the
// next open that succeeds clears it.
TEST_F(TransportTest, RefusedOpenKeepsTheSystemsReason) {
    for (const int refusal : {EACCES, EBUSY}) {
        FaultPlan refused;
        refused.openError = refusal;
        bus.setFaults(usbId, refused);
        // A fresh object each round, so the reason checked comes only from this round's refusal.
        VorlaneHidDevice dev(kPath);
        EXPECT_EQ(dev.connect(kPath), VOR_RV_OPEN_FAILED);
        EXPECT_EQ(dev.lastSystemError(), refusal);
        Bytes answer;
        // The exchange tries to reopen, is refused again and keeps the same reason.
        EXPECT_EQ(exchange(dev, {0x00}, answer), VOR_RV_OPEN_FAILED);
        EXPECT_EQ(dev.lastSystemError(), refusal);
        bus.setFaults(usbId, FaultPlan{});
        EXPECT_EQ(dev.connect(kPath), VOR_RV_OK);
        EXPECT_EQ(dev.lastSystemError(), 0);
    }
}

TEST_F(TransportTest, DisconnectBeforeFirstExchangeMeansNoInitEver) {
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    // The device is closed before any exchange. From then on neither the reopen by exchange nor a
    // later `connect` sends an INIT.
    EXPECT_EQ(dev.disconnect(), VOR_RV_OK);
    EXPECT_EQ(bus.openHandles(kPath), 0);
    token->push({0x90, 0x00});
    token->push({0x90, 0x00});
    Bytes answer;
    ASSERT_EQ(exchange(dev, {0x01}, answer), VOR_RV_OK);
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    ASSERT_EQ(exchange(dev, {0x02}, answer), VOR_RV_OK);
    for (const auto& r : bus.reportsWritten(kPath)) EXPECT_FALSE(isInit(r));
}

TEST_F(TransportTest, InitOnlyBeforeTheFirstExchange) {
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    // Connecting again to an open path keeps a single handle and does not count as a disconnect,
    // so the INIT is still due.
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);  // reconnecting is not a disconnect
    EXPECT_EQ(bus.openHandles(kPath), 1);
    Bytes answer;
    ASSERT_EQ(exchange(dev, {0x01}, answer), VOR_RV_OK);
    ASSERT_EQ(exchange(dev, {0x02}, answer), VOR_RV_OK);
    const auto written = bus.reportsWritten(kPath);
    // The INIT plus one report for each of the two one-byte commands.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], kInit);
    EXPECT_FALSE(isInit(written[1]));
    EXPECT_FALSE(isInit(written[2]));
}

TEST_F(TransportTest, DestroyingClosesTheHandle) {
    {
        VorlaneHidDevice dev;
        ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
        EXPECT_EQ(bus.openHandles(kPath), 1);
    }
    EXPECT_EQ(bus.openHandles(kPath), 0);
}

TEST_F(TransportTest, OverlongCommandIsRefusedBeforeWriting) {
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    Bytes answer;
    // 65536 does not fit the 16-bit length field, so the command is refused before any report and
    // the device stays open.
    EXPECT_EQ(exchange(dev, Bytes(65536, 0x5A), answer), VOR_RV_TRANSMIT_ERROR);
    EXPECT_TRUE(bus.reportsWritten(kPath).empty());
    EXPECT_EQ(bus.openHandles(kPath), 1);
    // The longest command still fits the length field.
    token->push({0x90, 0x00});
    // 0xFFFF bytes are sent as 57 in the first report and 65478 = 1109×59 + 47 in continuations:
    // 1110 of them, the last with 47.
    ASSERT_EQ(exchange(dev, Bytes(65535, 0x5A), answer), VOR_RV_OK);
    ASSERT_EQ(token->commands().size(), 1u);
    EXPECT_EQ(token->commands()[0].size(), 65535u);
}

TEST_F(TransportTest, UnpluggedDeviceFailsThenCannotReopen) {
    VorlaneHidDevice dev;
    ASSERT_EQ(dev.connect(kPath), VOR_RV_OK);
    bus.unplug(usbId);
    Bytes answer;
    // The unplugged device fails the transfer and is closed, so the second exchange has to reopen,
    // which fails.
    EXPECT_EQ(exchange(dev, {0x01}, answer), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(exchange(dev, {0x01}, answer), VOR_RV_OPEN_FAILED);
}

// Only vendor 0x3F7C with products 0x0891 and 0x0893 are listed, lower product id first. Within
// one product, plug order decides, then path order within a device. Product 0x0892 and the other
// vendor are left out.
TEST(TransportEnumeration, ListsFamilyPathsByProductIdThenBusOrder) {
    Bus& bus = Bus::instance();
    bus.reset();
    auto token = std::make_shared<vorsim::ScriptedResponder>();
    bus.plug(0x3F7C, 0x0893, {"boot-a"}, token);
    bus.plug(0x3F7C, 0x0891, {"norm-a0", "norm-a1"}, token);
    bus.plug(0x3F7C, 0x0892, {"other-pid"}, token);
    bus.plug(0x1234, 0x0891, {"other-vendor"}, token);
    bus.plug(0x3F7C, 0x0891, {"norm-b"}, token);
    EXPECT_EQ(VorlaneHidDevice::enumDevice(),
              (std::vector<std::string>{"norm-a0", "norm-a1", "norm-b", "boot-a"}));
    bus.reset();
    EXPECT_TRUE(VorlaneHidDevice::enumDevice().empty());
}

}  // namespace
