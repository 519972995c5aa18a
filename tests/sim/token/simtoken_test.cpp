/*
 * Tests a simulated token plugged onto the process-wide Bus and talked to through HidHost on the
 * paths it reports. They cover the record of received APDUs, forced status words, failures,
 * unplugs and holds at given script lines, and mode switches that re-enumerate under new paths.
 * They also cover counterfeit identities, concurrent hosts, and dropping a token while it
 * restarts. The bus is reset before and after each test so that no device outlives its test.
 */
#include "simtoken.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "hidhost.h"
#include "identities.h"
#include "scriptcommands.h"

namespace vorsim {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 5s;  // bound of every wait for a re-enumeration

class SimTokenTest : public testing::Test {
protected:
    void SetUp() override { Bus::instance().reset(); }
    void TearDown() override { Bus::instance().reset(); }

    // The delays are kept short so that re-enumerations finish well within kWait.
    static TokenOptions fast() {
        TokenOptions o;
        o.leaveDelay = 0ms;
        o.returnDelay = 10ms;
        return o;
    }
    // Opens a new HidHost for each call; a failed exchange returns "<failed>", which tests compare
    // against.
    static std::string send(const std::string& path, const std::string& hex) {
        HidHost host(path);
        return host.exchangeHex(hex).value_or("<failed>");
    }
    // The last four hex digits, the status word; shorter answers are returned whole.
    static std::string sw(const std::string& answer) {
        return answer.size() >= 4 ? answer.substr(answer.size() - 4) : answer;
    }
};

TEST_F(SimTokenTest, PlugsOnePathPerInterfaceAndRecordsEveryApdu) {
    TokenOptions options = fast();
    options.interfaces = 2;
    // Two interfaces give one device on the bus with two paths, in the order token->paths()
    // reports them.
    auto token = SimToken::plugNew(options);
    const auto devices = Bus::instance().devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].vendorId, kTokenVendorId);
    EXPECT_EQ(devices[0].productId, kNormalProductId);
    ASSERT_EQ(devices[0].paths.size(), 2u);
    EXPECT_EQ(devices[0].paths, token->paths());

    EXPECT_EQ(send(devices[0].paths[0], "00a40400"), "9000");
    EXPECT_EQ(send(devices[0].paths[1], "80cb800005dfff028102"), "059000");
    // A two-byte command is refused with 6700 but is still recorded, so the record holds all
    // three.
    EXPECT_EQ(sw(send(devices[0].paths[1], "00a4")), "6700");
    const auto received = token->received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].path, devices[0].paths[0]);
    EXPECT_EQ(received[1].path, devices[0].paths[1]);
    // receivedHex gives each command as it was sent, in order of arrival.
    EXPECT_EQ(token->receivedHex(),
              (std::vector<std::string>{"00a40400", "80cb800005dfff028102", "00a4"}));
    token->clearReceived();
    EXPECT_TRUE(token->received().empty());
}

// As the demo makes it: it answers as any other, and a long run keeps nothing of it.
TEST_F(SimTokenTest, ATokenThatKeepsNothingAnswersAllTheSameAndRefusesToBeRead) {
    TokenOptions options = fast();
    options.keepsReceived = false;
    auto token = SimToken::plugNew(options);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(send(token->paths()[0], "00a40400"), "9000");
    // With keepsReceived off, reading the record throws, while the exchanges above were still
    // answered.
    EXPECT_THROW(token->received(), std::logic_error);
    EXPECT_THROW(token->receivedHex(), std::logic_error);
}

TEST_F(SimTokenTest, ForcedStatusWordsReplaceTheAnswerAsOftenAsAsked) {
    auto token = SimToken::plugNew(fast());
    const std::string path = token->paths().at(0);
    // The prefix is given in upper case yet matches the lower-case command; the count of 1 makes
    // it apply once, after which select answers 9000 again.
    token->forceStatus("00A40400", 0x6E00, 1);
    // With no count, the forced word applies every time; the prefix covers ...028101 and ...028102
    // but not ...028003, which gets its normal answer.
    token->forceStatus("80cb800005dfff0281", 0x6F00);
    EXPECT_EQ(send(path, "00a40400"), "6e00");
    EXPECT_EQ(send(path, "00a40400"), "9000");
    EXPECT_EQ(send(path, "80cb800005dfff028101"), "6f00");
    EXPECT_EQ(send(path, "80cb800005dfff028102"), "6f00");
    EXPECT_EQ(send(path, "80cb800005dfff028003"), "10219000");
    token->clearForcedStatus();
    EXPECT_EQ(send(path, "80cb800005dfff028102"), "059000");
}

TEST_F(SimTokenTest, ALineCanFailWithAStatusWordAndHasNoEffect) {
    auto token = SimToken::plugNew(fast());
    const std::string path = token->paths().at(0);
    const Bytes aid = {0xA0, 0x00, 0x00, 0x03, 0x33, 0x01, 0x01};
    send(path, "00a40400");  // not a script line: not counted
    token->failAtLine(2, 0x6A84);
    std::vector<std::string> statuses;
    for (const auto& line : script::installScript(aid, 0x01000203, 10)) {
        statuses.push_back(sw(send(path, line)));
    }
    // The install for load failed, so neither the block nor the install finds a load.
    EXPECT_EQ(statuses, (std::vector<std::string>{"6a88", "6a84", "6985", "6985"}));
    // No applet was installed under aid.
    EXPECT_EQ(token->state().applets.count(aid), 0u);
}

TEST_F(SimTokenTest, ALineCanUnplugTheTokenWhichComesBackUnderANewPath) {
    auto token = SimToken::plugNew(fast());
    const std::string before = token->paths().at(0);
    // The first script line makes the token leave the bus, and the exchange on the old path fails.
    token->unplugAtLine(1, 10ms);
    EXPECT_EQ(send(before, script::imageScript(21)), "<failed>");
    // A plug count of 2 means the token has arrived again after the unplug, in normal mode.
    ASSERT_TRUE(token->waitPlugged(TokenMode::Normal, 2, kWait));
    EXPECT_NE(token->paths().at(0), before);
    // The screen is empty once the token is back.
    EXPECT_TRUE(token->state().screen.empty());
    EXPECT_EQ(send(token->paths().at(0), script::imageScript(21)), "9000");
}

TEST_F(SimTokenTest, AHeldLineIsAnsweredOnceReleasedOrUnplugged) {
    auto token = SimToken::plugNew(fast());
    const std::string path = token->paths().at(0);
    token->holdAtLine(1);
    token->holdAtLine(2);
    for (const bool byUnplug : {false, true}) {
        std::string answer;
        // The host runs on its own thread because its exchange blocks while the line is held.
        std::thread host([&] { answer = send(path, script::imageScript(21)); });
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        // Spins, bounded by kWait, until the token reports the hold, so that the release or unplug
        // acts on a held line.
        while (!token->holding() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(token->holding());
        if (byUnplug)
            token->unplug();
        else
            token->releaseHold();
        host.join();
        EXPECT_FALSE(token->holding());
        EXPECT_EQ(answer, byUnplug ? "<failed>" : "9000");
    }
}

TEST_F(SimTokenTest, AcceptedSwitchReenumeratesInBootloaderModeWithoutApplets) {
    auto token = SimToken::plugNew(fast());
    std::mutex m;
    std::vector<std::pair<HotplugEvent, uint16_t>> events;
    // Events are appended under the mutex and read under it at the end of the test.
    Bus::instance().addHotplugListener([&](const PluggedDevice& d, HotplugEvent e) {
        std::lock_guard<std::mutex> lock(m);
        events.emplace_back(e, d.productId);
    });
    const std::string normalPath = token->paths().at(0);
    EXPECT_EQ(send(normalPath, script::switchModeLine(script::TargetMode::Bootloader)), "9000");
    // Plug count 2: normal mode first, then bootloader mode; the return to normal below makes 3.
    ASSERT_TRUE(token->waitPlugged(TokenMode::Bootloader, 2, kWait));
    EXPECT_EQ(token->productId(), kBootloaderProductId);
    EXPECT_TRUE(token->state().applets.empty());
    const std::string bootPath = token->paths().at(0);
    EXPECT_NE(bootPath, normalPath);
    EXPECT_EQ(send(bootPath, "00a40400"),
              "d0426f6f746c6f61646572"
              "2000"
              "9000");

    EXPECT_EQ(send(bootPath, script::switchModeLine(script::TargetMode::Normal)), "9000");
    ASSERT_TRUE(token->waitPlugged(TokenMode::Normal, 3, kWait));
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(events, (std::vector<std::pair<HotplugEvent, uint16_t>>{
                          {HotplugEvent::Left, kNormalProductId},
                          {HotplugEvent::Arrived, kBootloaderProductId},
                          {HotplugEvent::Left, kBootloaderProductId},
                          {HotplugEvent::Arrived, kNormalProductId}}));
}

TEST_F(SimTokenTest, RefusedOrFailedSwitchStaysOnTheBus) {
    for (auto [confirmation, status] :
         {std::pair{Confirmation::Refuse, "90a5"}, std::pair{Confirmation::Fail, "6985"}}) {
        auto token = SimToken::plugNew(fast());
        token->setConfirmation(confirmation);
        const std::string path = token->paths().at(0);
        EXPECT_EQ(send(path, script::switchModeLine(script::TargetMode::Bootloader)), status);
        EXPECT_EQ(send(path, "00a40400"), "9000");  // still there, still normal
        // Neither kind left the bus: the plug count stays 1.
        EXPECT_EQ(token->plugCount(), 1);
        token->unplug();
    }
}

TEST_F(SimTokenTest, FirmwareRunEndsWithTheTokenBackInNormalModeWithTheNewVersion) {
    TokenOptions options = fast();
    options.state.mode = TokenMode::Bootloader;
    options.state.applets.clear();
    auto token = SimToken::plugNew(options);
    EXPECT_EQ(token->productId(), kBootloaderProductId);
    const std::string path = token->paths().at(0);
    // Blocks of 300 bytes travel as extended APDUs.
    for (const auto& line :
         script::systemUpdateScript(script::UpdateTarget::Firmware, 0x1022, 900, 300)) {
        ASSERT_EQ(send(path, line), "9000");
    }
    ASSERT_TRUE(token->waitPlugged(TokenMode::Normal, 2, kWait));
    // The same 80cb command that answered 1021 in ForcedStatusWords now answers 1022, the value
    // given to systemUpdateScript.
    EXPECT_EQ(send(token->paths().at(0), "80cb800005dfff028003"), "10229000");
}

TEST_F(SimTokenTest, CounterfeitsCarryTheirOwnCertificates) {
    TokenOptions cloned = fast();
    cloned.counterfeit = Counterfeit::ClonedCertificate;
    TokenOptions selfSigned = fast();
    selfSigned.counterfeit = Counterfeit::SelfSigned;
    SimToken genuine(fast()), clone(cloned), fake(selfSigned);
    // A cloned certificate is byte for byte the genuine one, while the key behind it differs.
    EXPECT_EQ(clone.certificate(), genuine.certificate());
    EXPECT_NE(clone.key().publicPoint(), genuine.key().publicPoint());
    const auto fakeCert = Certificate::parse(fake.certificate());
    ASSERT_TRUE(fakeCert);
    // A self-signed fake's certificate holds its own public key and is not signed by makerKey.
    EXPECT_EQ(fakeCert->publicKey, fake.key().publicPoint());
    EXPECT_FALSE(fakeCert->isSignedBy(makerKey()));
}

TEST_F(SimTokenTest, ConcurrentHostsOnTwoInterfacesAndStateReaders) {
    TokenOptions options = fast();
    options.interfaces = 2;
    auto token = SimToken::plugNew(options);
    const auto paths = token->paths();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (const auto& path : paths) {
        // Each thread takes its own path by value.
        threads.emplace_back([&, path] {
            HidHost host(path);
            for (int i = 0; i < 50; ++i) {
                if (host.exchangeHex(script::imageScript(uint16_t(i))) != "9000") ++failures;
            }
        });
    }
    threads.emplace_back([&] {
        // Reads the state while the two hosts are sending.
        for (int i = 0; i < 50; ++i) (void)token->state().screen.size();
    });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // Each accepted image line adds one screen entry and one received command: 2 threads times 50.
    EXPECT_EQ(token->state().screen.size(), 100u);
    EXPECT_EQ(token->received().size(), 100u);
}

TEST_F(SimTokenTest, DroppingATokenDuringItsRestartIsSafe) {
    TokenOptions options = fast();
    options.returnDelay = 20ms;
    auto token = SimToken::plugNew(options);
    EXPECT_EQ(send(token->paths().at(0), script::switchModeLine(script::TargetMode::Bootloader)),
              "9000");
    // Waits until the token has left for its restart, so the reset below comes while it is away.
    ASSERT_TRUE(token->waitUnplugged(kWait));
    token.reset();  // the restart thread holds no reference now and ends on its own
    Bus::instance().reset();
}

}  // namespace
}  // namespace vorsim
