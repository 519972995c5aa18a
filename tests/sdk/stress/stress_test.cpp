// One thread plugs, unplugs and lists while two others exchange APDUs through the same
// registry: every exchange on the device that stays must come back whole and in order, and
// nothing of the devices that left may stay open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VOR_SDK.h"
#include "simbus.h"
#include "uchar_vector.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Answers every command with the command itself and 9000.
class EchoResponder : public vorsim::Responder {
public:
    Bytes respond(const std::string&, const Bytes& command) override {
        Bytes answer = command;
        answer.push_back(0x90);
        answer.push_back(0x00);
        return answer;
    }
};

constexpr int kPlugCycles = 100;
constexpr int kMaxWorkerRounds = 100000;

struct Shared {
    std::mutex mutex;
    std::condition_variable progressed;
    std::vector<VOR_UINT16> handles;  // the watcher's last listing
    long rounds = 0;                  // worker rounds finished
    std::atomic<bool> done{false};

    void publish(std::vector<VOR_UINT16> listing) {
        std::lock_guard<std::mutex> lock(mutex);
        handles = std::move(listing);
    }
    // Lets the workers run against each listing before the next change (bounded).
    void awaitRounds(long count) {
        std::unique_lock<std::mutex> lock(mutex);
        const long target = rounds + count;
        progressed.wait_for(lock, std::chrono::seconds(10), [&] { return rounds >= target; });
    }
    void roundDone() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++rounds;
        }
        progressed.notify_all();
    }
};

std::vector<VOR_UINT16> listed() {
    VOR_UINT16 ids[8];
    for (auto& id : ids) id = 0xFFFF;
    VOR_ListDeviceHid(ids);
    std::vector<VOR_UINT16> handles;
    for (VOR_UINT16 id : ids) {
        if (id != 0xFFFF) handles.push_back(id);
    }
    return handles;
}

// An APDU of the worker's own, so its echo proves whose answer came back.
std::string command(int worker, int round, int part) {
    char text[32];
    std::snprintf(text, sizeof text, "80%02x%02x%02x%08x", 0x10 + worker, part, round & 0xFF,
                  static_cast<unsigned>(round));
    return text;
}

bool exchange(VOR_UINT16 handle, const std::string& apdu, std::string* answer) {
    char* text = nullptr;
    if (VOR_SendOneApdu(handle, apdu.c_str(), &text) != VOR_RV_OK) return false;
    *answer = text;
    VOR_FreeMemory(text);
    return true;
}

TEST(Stress, PlugListAndExchangeAtOnce) {
    vorsim::Bus& bus = vorsim::Bus::instance();
    bus.reset();
    listed();
    bus.plug(0x3F7C, 0x0891, {"sim-hid/stays"}, std::make_shared<EchoResponder>());
    const std::vector<VOR_UINT16> first = listed();
    ASSERT_EQ(first.size(), 1u);
    const VOR_UINT16 stays = first[0];
    ASSERT_EQ(VOR_ConnetDeviceHid(stays), VOR_RV_OK);

    Shared shared;
    shared.handles = first;
    std::vector<std::string> transientPaths;

    std::thread watcher([&] {
        for (int i = 0; i < kPlugCycles; ++i) {
            const std::string path = "sim-hid/comes-and-goes/" + std::to_string(i);
            transientPaths.push_back(path);
            const int id =
                bus.plug(0x3F7C, 0x0891, {path, path + "-if1"}, std::make_shared<EchoResponder>());
            shared.publish(listed());
            shared.awaitRounds(2);
            bus.unplug(id);  // while the workers may still use it
            shared.awaitRounds(1);
            shared.publish(listed());
        }
        shared.done = true;
    });

    std::atomic<int> badAnswers{0};
    std::atomic<int> stableExchanges{0};
    auto worker = [&](int id) {
        for (int round = 0; round < kMaxWorkerRounds && !shared.done; ++round) {
            // The device that stays, once alone and once as a locked two-command sequence.
            std::string answer;
            const std::string single = command(id, round, 0);
            if (!exchange(stays, single, &answer) || answer != single + "9000") ++badAnswers;
            if (VOR_LockDevice(stays) == VOR_RV_OK) {
                const std::string a = command(id, round, 1), b = command(id, round, 2);
                std::string answerA, answerB;
                if (!exchange(stays, a, &answerA) || !exchange(stays, b, &answerB) ||
                    answerA != a + "9000" || answerB != b + "9000") {
                    ++badAnswers;
                }
                VOR_UnlockDevice(stays);
            } else {
                ++badAnswers;
            }
            stableExchanges += 3;
            VOR_IsBootLoader(stays);
            // Whatever else is listed may vanish under the call: only safety counts there.
            std::vector<VOR_UINT16> handles;
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                handles = shared.handles;
            }
            for (VOR_UINT16 h : handles) {
                if (h == stays) continue;
                VOR_ConnetDeviceHid(h);
                exchange(h, command(id, round, 3), &answer);
            }
            shared.roundDone();
        }
    };
    std::thread w1(worker, 1), w2(worker, 2);
    watcher.join();
    w1.join();
    w2.join();

    EXPECT_EQ(badAnswers.load(), 0);
    EXPECT_GT(stableExchanges.load(), 0);
    EXPECT_EQ(listed(), std::vector<VOR_UINT16>{stays});
    for (const std::string& path : transientPaths) {
        EXPECT_EQ(bus.openHandles(path), 0) << path;
        EXPECT_EQ(bus.openHandles(path + "-if1"), 0) << path;
    }
    bus.reset();
    listed();
}

}  // namespace
