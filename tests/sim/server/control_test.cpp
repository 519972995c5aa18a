// The test controls and the record of requests.

#include <chrono>
#include <future>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "serverfixture.h"

using namespace vorlanewallet;
using vorsim::SimMethod;

namespace {

TEST_F(ServerTest, ForcedCodeReplacesOnlyTheCode) {
    // The brace fields are used here as forced code, transport failure, delay and omitted version
    // info, and a forced code replaces only the code field.
    m_server.controls().set(SimMethod::getAppVersion, {std::string("000999"), false, {}, false});
    VersionResponse a;
    ASSERT_TRUE(m_stub->getAppVersion(context().get(), VersionRequest(), &a).ok());
    EXPECT_EQ(a.code(), "000999");
    EXPECT_EQ(a.appletinfo_size(), 2);  // the demo catalogue's applets are still there

    // After reset the normal code 000000 comes back.
    m_server.controls().reset();
    ASSERT_TRUE(m_stub->getAppVersion(context().get(), VersionRequest(), &a).ok());
    EXPECT_EQ(a.code(), "000000");
}

TEST_F(ServerTest, ControlTakesEffectAfterThePassedCalls) {
    vorsim::SimMethodControl refuseThird;
    refuseThird.forcedCode = "000999";
    // passFirst lets the first two calls through unchanged, and the forced code then applies to
    // the calls after them, as the four collected codes show.
    refuseThird.passFirst = 2;
    m_server.controls().set(SimMethod::getCosVersion, refuseThird);
    std::vector<std::string> codes;
    for (int i = 0; i < 4; ++i) {
        CosVersionResponse a;
        ASSERT_TRUE(m_stub->getCosVersion(context().get(), CosVersionRequest(), &a).ok());
        codes.push_back(a.code());
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"000000", "000000", "000999", "000999"}));
}

TEST_F(ServerTest, TransportFailureIsAStatusNotAnAnswer) {
    m_server.controls().set(SimMethod::getCosVersion, {std::nullopt, true, {}, false});
    CosVersionResponse a;
    const grpc::Status status = m_stub->getCosVersion(context().get(), CosVersionRequest(), &a);
    // A transport failure arrives as a gRPC UNAVAILABLE status, not as a response with a code, and
    // it affects only the controlled method.
    EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE);
    // Other methods are untouched.
    BluetoothVersionResponse b;
    EXPECT_TRUE(m_stub->getBluetoothVersion(context().get(), BluetoothVersionRequest(), &b).ok());
}

TEST_F(ServerTest, DelayOutlastingTheCallersDeadlineEndsWithIt) {
    m_server.controls().set(SimMethod::getBootloaderVersion,
                            {std::nullopt, false, std::chrono::minutes(10), false});
    grpc::ClientContext ctx;
    // A ten-minute delay against a 100 ms deadline: the call must end with DEADLINE_EXCEEDED
    // instead of waiting out the delay.
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(100));
    BootloaderVersionResponse a;
    EXPECT_EQ(m_stub->getBootloaderVersion(&ctx, BootloaderVersionRequest(), &a).error_code(),
              grpc::StatusCode::DEADLINE_EXCEEDED);
}

// A stop ends once its calls have, with a call waiting out a long delay or with none: it never
// waits out the bound that catches a stop that hangs.
struct StopCase {
    const char* name;
    bool callPending;
};

void PrintTo(const StopCase& row, std::ostream* os) { *os << row.name; }

class ServerStop : public ServerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ServerStop, EndsPromptly) {
    m_server.controls().set(SimMethod::getCosVersion,
                            {std::nullopt, false, std::chrono::minutes(10), false});
    std::optional<grpc::Status> status;
    std::thread caller;
    if (GetParam().callPending) {
        caller = std::thread([&] {
            CosVersionResponse a;
            status = m_stub->getCosVersion(context().get(), CosVersionRequest(), &a);
        });
        // Waits until the server has counted the pending call, so the stop begins with a call
        // inside the delay; the ten-second bound only guards against a hang.
        ASSERT_TRUE(m_server.requests().waitForCount(1, std::chrono::seconds(10)));
    }
    // Stop runs on its own thread, so a stop that hangs shows up as a failed wait below instead of
    // a stuck test.
    std::future<void> stopped = std::async(std::launch::async, [&] { m_server.stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // get rethrows any exception stop threw.
    stopped.get();
    if (caller.joinable()) caller.join();
    if (GetParam().callPending) {
        ASSERT_TRUE(status);
        // The call cut short by the stop must end with an error status, not an answer.
        EXPECT_FALSE(status->ok());
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, ServerStop,
                         ::testing::Values(StopCase{"withACallWaitingOutADelay", true},
                                           StopCase{"withNoCall", false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             // The row name becomes the suffix of the test name.
                             return info.param.name;
                         });

TEST_F(ServerTest, OmittedVersionInfoLeavesTheNestedMessageOut) {
    for (SimMethod m : {SimMethod::getAppVersion, SimMethod::getCosVersion,
                        SimMethod::getBluetoothVersion, SimMethod::getBootloaderVersion}) {
        // The fourth field makes each version method leave its newest-version message unset while
        // still answering with code 000000.
        m_server.controls().set(m, {std::nullopt, false, {}, true});
    }
    VersionResponse v;
    ASSERT_TRUE(m_stub->getAppVersion(context().get(), VersionRequest(), &v).ok());
    EXPECT_FALSE(v.has_newestcosversioninfo());
    CosVersionResponse c;
    ASSERT_TRUE(m_stub->getCosVersion(context().get(), CosVersionRequest(), &c).ok());
    EXPECT_FALSE(c.has_newestcosversioninfo());
    BluetoothVersionResponse b;
    ASSERT_TRUE(m_stub->getBluetoothVersion(context().get(), BluetoothVersionRequest(), &b).ok());
    EXPECT_FALSE(b.has_newestbluetoothversioninfo());
    BootloaderVersionResponse l;
    ASSERT_TRUE(m_stub->getBootloaderVersion(context().get(), BootloaderVersionRequest(), &l).ok());
    EXPECT_FALSE(l.has_newestbootloaderversioninfo());
    EXPECT_EQ(l.code(), "000000");
}

TEST_F(ServerTest, RecordKeepsEveryRequestWithItsFieldsFromManyThreads) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> threads;
    // Four threads send ten requests each, with serials distinct across threads and iterations.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                BluetoothVersionRequest q;
                q.set_devicesn("T" + std::to_string(t) + "-" + std::to_string(i));
                q.set_envtype(BOOTLOADER);
                q.set_hardwaremodel("VorlaneORB");
                BluetoothVersionResponse a;
                EXPECT_TRUE(m_stub->getBluetoothVersion(context().get(), q, &a).ok());
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    const auto sent =
        m_server.requests().of<BluetoothVersionRequest>(SimMethod::getBluetoothVersion);
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(kThreads * kEach));
    std::set<std::string> serials;
    for (const auto& q : sent) {
        serials.insert(q.devicesn());
        EXPECT_EQ(q.envtype(), BOOTLOADER);
        EXPECT_EQ(q.hardwaremodel(), "VorlaneORB");
    }
    // Forty distinct serials show that concurrent requests were neither dropped nor stored twice.
    EXPECT_EQ(serials.size(), sent.size());
    EXPECT_TRUE(m_server.requests().of<CosVersionRequest>(SimMethod::getCosVersion).empty());

    // After clear the count also returns to zero.
    m_server.requests().clear();
    EXPECT_EQ(m_server.requests().count(), 0u);
}

// The server keeps its copies of the requests only while a test asks for them: the demo asks
// none and so keeps nothing however long it runs. How many came is counted always.
struct RequestRecordCase {
    const char* name;
    bool asked;
};

void PrintTo(const RequestRecordCase& row, std::ostream* os) { *os << row.name; }

class RequestRecord : public ServerTest, public ::testing::WithParamInterface<RequestRecordCase> {};

TEST_P(RequestRecord, KeepsCopiesOnlyWhileAsked) {
    vorsim::SimRequestLog& log = m_server.requests();
    // Copying is switched per case, while counting goes on either way, so count reaches three in
    // both cases.
    log.setRecording(GetParam().asked);
    const std::vector<std::string> serials = {"T-0", "T-1", "T-2"};
    for (const std::string& serial : serials) {
        CosVersionRequest q;
        q.set_devicesn(serial);
        CosVersionResponse a;
        ASSERT_TRUE(m_stub->getCosVersion(context().get(), q, &a).ok());
    }
    EXPECT_EQ(log.count(), serials.size());
    if (GetParam().asked) {
        EXPECT_EQ(log.kept(), serials.size());
        std::vector<std::string> sent;
        for (const auto& q : log.of<CosVersionRequest>(SimMethod::getCosVersion))
            sent.push_back(q.devicesn());
        EXPECT_EQ(sent, serials);
        // Turned off, it lets go of what it kept.
        log.setRecording(false);
    }
    // Whether recording was never on or was switched off, nothing is kept, and reading the copies
    // throws logic_error instead of returning an empty list.
    EXPECT_EQ(log.kept(), 0u);
    EXPECT_THROW(log.all(), std::logic_error);
    EXPECT_THROW(log.of<CosVersionRequest>(SimMethod::getCosVersion), std::logic_error);
}

INSTANTIATE_TEST_SUITE_P(Asked, RequestRecord,
                         ::testing::Values(RequestRecordCase{"asked", true},
                                           RequestRecordCase{"notAsked", false}),
                         [](const ::testing::TestParamInfo<RequestRecordCase>& info) {
                             return info.param.name;
                         });

TEST_F(ServerTest, UnknownEnumValuesAreRecordedAsSent) {
    ScriptRequest q;
    // 7 is not a declared value of the enum, and the record must keep the raw number as it was
    // sent.
    q.set_scripttype(static_cast<ScriptRequest_ScriptType>(7));
    ScriptResponse a;
    ASSERT_TRUE(m_stub->getScript(context().get(), q, &a).ok());
    const auto sent = m_server.requests().of<ScriptRequest>(SimMethod::getScript);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<int>(sent[0].scripttype()), 7);
}

TEST(SimUpdateServer, PortZeroPicksDistinctFreePorts) {
    vorsim::SimUpdateServer a;
    vorsim::SimUpdateServer b;
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    // Port zero lets the system pick a free port, so two servers get different ones, and target
    // reports the loopback address with that port.
    EXPECT_GT(a.port(), 0);
    EXPECT_NE(a.port(), b.port());
    EXPECT_EQ(a.target(), "127.0.0.1:" + std::to_string(a.port()));
    EXPECT_FALSE(a.start());  // already running

    vorsim::SimUpdateServer c;
    // start reports a failure to bind as false rather than by throwing.
    EXPECT_FALSE(c.start("127.0.0.1", a.port()));  // taken
}

}  // namespace
