// The busy state counts the running operations' places: up with the first, down after the
// last, ends given back on the owner's thread, and a successor asked meanwhile inherits the
// last place.

#include "busystate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class BusyStateTest : public ::testing::Test {
protected:
    // The owner's thread: the ends posted to it, taken back when the test says.
    void runPosted() {
        for (; posted > 0; --posted) state->takeBack();
    }

    std::vector<std::string> told;
    int posted = 0;
    std::unique_ptr<BusyState> state = std::make_unique<BusyState>(
        [this](bool running) { told.push_back(running ? "up" : "down"); }, [this] { ++posted; });
};

TEST_F(BusyStateTest, OneClaimRefusesTheNextUntilItsEndIsGivenBack) {
    BusyPlace first = state->tryClaim();
    ASSERT_TRUE(first);
    EXPECT_TRUE(state->running());
    EXPECT_FALSE(state->tryClaim());

    first = BusyPlace();
    // Not down before the owner's thread took the end back.
    EXPECT_TRUE(state->running());
    EXPECT_FALSE(state->tryClaim());
    runPosted();
    EXPECT_FALSE(state->running());
    EXPECT_EQ(told, (std::vector<std::string>{"up", "down"}));
    EXPECT_TRUE(state->tryClaim());
}

TEST_F(BusyStateTest, StaysUpUntilTheLastPlaceEnds) {
    BusyPlace operation = state->tryClaim();
    BusyPlace copy = operation;
    BusyPlace step = state->joinIfRunning();
    ASSERT_TRUE(step);
    operation = BusyPlace();
    copy = BusyPlace();
    runPosted();
    EXPECT_TRUE(state->running());
    step = BusyPlace();
    runPosted();
    EXPECT_FALSE(state->running());
    EXPECT_EQ(told, (std::vector<std::string>{"up", "down"}));
}

TEST_F(BusyStateTest, JoinsStartTheStateAndJoinIfRunningNever) {
    EXPECT_FALSE(state->joinIfRunning());
    EXPECT_TRUE(told.empty());
    BusyPlace continued = state->join();
    EXPECT_TRUE(state->running());
    EXPECT_EQ(told, (std::vector<std::string>{"up"}));
}

TEST_F(BusyStateTest, ASuccessorAskedMeanwhileTakesTheLastPlace) {
    BusyPlace operation = state->tryClaim();
    BusyPlace inherited;
    int runs = 0;
    auto successor = [&](BusyPlace place) {
        ++runs;
        inherited = std::move(place);
    };
    state->whenIdle(successor);
    state->whenIdle(successor);  // asked again before it ran
    EXPECT_EQ(runs, 0);

    operation = BusyPlace();
    runPosted();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(state->running());
    // Never down between the operation and its successor.
    EXPECT_EQ(told, (std::vector<std::string>{"up"}));

    inherited = BusyPlace();
    runPosted();
    EXPECT_EQ(told.back(), "down");
    EXPECT_FALSE(state->running());
}

TEST_F(BusyStateTest, ASuccessorAskedWhenIdleRunsAtOnce) {
    bool ran = false;
    state->whenIdle([&](BusyPlace place) {
        ran = true;
        EXPECT_TRUE(place);
    });
    EXPECT_TRUE(ran);
    runPosted();
    EXPECT_EQ(told, (std::vector<std::string>{"up", "down"}));
}

TEST_F(BusyStateTest, APlaceThatOutlivesTheStateEndsWithoutAWord) {
    BusyPlace late = state->tryClaim();
    state.reset();
    late = BusyPlace();
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(told, (std::vector<std::string>{"up"}));
}

}  // namespace
