// A device lock belongs to the thread that took it: what a thread still holds when it ends is
// released then, and never passes to a thread that later reuses its id.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "apitestsupport.h"

using namespace apitest;

namespace {

// A thread of its own that makes one call when told. Started before the holder, it never has
// the holder's id, which a thread started after the holder ended may well be given again.
class Probe {
public:
    explicit Probe(std::function<void()> call) : state(std::make_shared<State>()) {
        finished = state->done.get_future();
        worker =
            std::thread([s = state, go = state->go.get_future(), call = std::move(call)]() mutable {
                if (go.get()) call();
                s->done.set_value();
            });
    }
    ~Probe() {
        if (worker.joinable()) {
            state->go.set_value(false);
            worker.join();
        }
    }
    // False when the call is still blocked after `bound`; it is then left to finish alone, so it
    // must capture by value.
    bool runWithin(std::chrono::seconds bound) {
        state->go.set_value(true);
        if (finished.wait_for(bound) != std::future_status::ready) {
            worker.detach();
            return false;
        }
        worker.join();
        return true;
    }

private:
    struct State {
        std::promise<bool> go;
        std::promise<void> done;
    };
    std::shared_ptr<State> state;
    std::future<void> finished;
    std::thread worker;
};

constexpr std::chrono::seconds kBound(30);

struct EndedHolder {
    const char* name;
    int locks;
    int unlocks;
};

class LockOfAnEndedThread : public ConnectedFixture,
                            public ::testing::WithParamInterface<EndedHolder> {};

TEST_P(LockOfAnEndedThread, IsReleasedWhenItEnds) {
    const EndedHolder& holder = GetParam();
    const VOR_UINT16 h = handle;
    struct Outcome {
        VOR_RV lock = VOR_RV_ERROR, send = VOR_RV_ERROR, unlock = VOR_RV_ERROR;
        std::string answer;
    };
    auto outcome = std::make_shared<Outcome>();
    Probe probe([h, outcome] {
        outcome->lock = VOR_LockDevice(h);
        char* text = nullptr;
        outcome->send = VOR_SendOneApdu(h, "00a40400", &text);
        if (outcome->send == VOR_RV_OK) {
            outcome->answer = text;
            VOR_FreeMemory(text);
        }
        outcome->unlock = VOR_UnlockDevice(h);
    });
    int locked = 0;
    int unlocked = 0;
    std::thread([&] {
        for (int i = 0; i < holder.locks; ++i) locked += VOR_LockDevice(h) == VOR_RV_OK;
        for (int i = 0; i < holder.unlocks; ++i) unlocked += VOR_UnlockDevice(h) == VOR_RV_OK;
    }).join();
    ASSERT_EQ(locked, holder.locks);
    ASSERT_EQ(unlocked, holder.unlocks);
    EXPECT_EQ(VOR_UnlockDevice(h), VOR_RV_ARGUMENT_BAD);  // not this thread's lock

    device.responder->push(hex("9000"));
    ASSERT_TRUE(probe.runWithin(kBound));
    EXPECT_EQ(outcome->lock, VOR_RV_OK);
    EXPECT_EQ(outcome->send, VOR_RV_OK);
    EXPECT_EQ(outcome->answer, "9000");
    EXPECT_EQ(outcome->unlock, VOR_RV_OK);
    EXPECT_EQ(commandsHex(device), std::vector<std::string>{"00a40400"});
}

INSTANTIATE_TEST_SUITE_P(Holders, LockOfAnEndedThread,
                         ::testing::Values(EndedHolder{"LockedOnce", 1, 0},
                                           EndedHolder{"LockedTwice", 2, 0},
                                           EndedHolder{"LockedTwiceUnlockedOnce", 2, 1},
                                           EndedHolder{"Balanced", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
