// Handle registries, the context registry's switching rule and the device exchange lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "context/autocontextmanager.h"
#include "singleton.h"
#include "token/exchangemutex.h"
#include "xmanager.h"

using Handles = std::vector<VOR_UINT16>;

namespace {

// Tests the handle registry template, a context registry built on it, the once-only singleton and
// the device exchange lock. Item bumps an optional counter when it is destroyed, so a test can see
// exactly when the registry and any outside shared_ptr holders have let it go. The Wrap cases
// subclass the registry to fill its protected handle map and counter directly, then check which
// handles the next adds return. The context tests use a CountingContext whose activeSelf only
// counts, so the activation count shows when getOne switches from one context to another.
struct Item {
    explicit Item(int* destroyed = nullptr) : destroyed(destroyed) {}
    ~Item() {
        if (destroyed) ++*destroyed;
    }
    int* destroyed;
};

// Handles start at 1 and rise by one. After 2 is cleared, the next add gives 4 rather than 2, so a
// freed handle is not handed out again before the counter wraps.
TEST(Registry, IssuesHandlesInOrderAndNeverReusesEarly) {
    xManager<Item> registry;
    EXPECT_TRUE(registry.getHandleList().empty());
    EXPECT_EQ(registry.addOne(std::make_shared<Item>()), 1);
    EXPECT_EQ(registry.addOne(std::make_shared<Item>()), 2);
    EXPECT_EQ(registry.addOne(std::make_shared<Item>()), 3);
    registry.clearOne(2);
    EXPECT_EQ(registry.getHandleList(), (Handles{1, 3}));
    EXPECT_EQ(registry.getOne(2), nullptr);
    EXPECT_EQ(registry.addOne(std::make_shared<Item>()), 4);
}

// seed is the counter value before the first add. issued lists the exact handles the following
// adds must return, one add per entry.
struct WrapCase {
    VOR_UINT16 seed;
    Handles inUse;  // registered before the seed takes effect
    Handles issued;
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

// Traces: from seed 0xFFFD the adds give 0xFFFE, then skip 0xFFFF and 0 to give 1 and 2. From
// 0xFFFE with 1, 2 and 4 in use they give 3 and then 5.
TEST_P(Wrap, SkipsZeroTheEmptyMarkerAndHandlesInUse) {
    // Handles in use are registered directly, then the counter is moved to the seed.
    struct Seeded : xManager<Item> {
        // Writes handleMap and handleCounter directly rather than through addOne, so the in-use
        // handles need not come from the counter.
        Seeded(const Handles& inUse, VOR_UINT16 seed) {
            for (VOR_UINT16 h : inUse) handleMap.emplace(h, std::make_shared<Item>());
            handleCounter = seed;
        }
    } registry(GetParam().inUse, GetParam().seed);
    Handles issued;
    for (size_t i = 0; i < GetParam().issued.size(); ++i) {
        issued.push_back(registry.addOne(std::make_shared<Item>()));
    }
    EXPECT_EQ(issued, GetParam().issued);
}

INSTANTIATE_TEST_SUITE_P(Cases, Wrap,
                         ::testing::Values(WrapCase{0xFFFD, {}, {0xFFFE, 1, 2}},
                                           WrapCase{0xFFFE, {}, {1, 2}},
                                           WrapCase{0xFFFE, {1, 2, 4}, {3, 5}},
                                           WrapCase{0xFFFC, {0xFFFD}, {0xFFFE, 1}}));

// The constructor argument seeds the same counter: from 0xFFFE, the first handle issued is 1, as
// in the second Wrap case.
TEST(Registry, SeededCounterThroughTheConstructor) {
    xManager<Item> registry(0xFFFE);
    EXPECT_EQ(registry.addOne(std::make_shared<Item>()), 1);
}

TEST(Registry, FullRegistryIssuesNothingAndDoesNotKeepTheObject) {
    xManager<Item> registry;
    // Fills every issuable handle from 1 to 0xFFFE (65534 of them, because 0 and 0xFFFF are never
    // issued).
    for (unsigned i = 1; i <= 0xFFFE; ++i) ASSERT_NE(registry.addOne(std::make_shared<Item>()), 0);
    int destroyed = 0;
    auto extra = std::make_shared<Item>(&destroyed);
    // With no handle free, addOne returns 0. use_count staying at 1 shows the registry kept no
    // reference to the rejected object.
    EXPECT_EQ(registry.addOne(extra), 0);
    EXPECT_EQ(extra.use_count(), 1);
    EXPECT_EQ(registry.getHandleList().size(), 0xFFFEu);
}

// clearOne drops only the registry's reference, and a second clearOne on the same handle changes
// nothing. The Item dies only when the last outside shared_ptr is reset.
TEST(Registry, ClearOneReleasesOnceAndSharedUsersKeepTheObject) {
    xManager<Item> registry;
    int destroyed = 0;
    const VOR_UINT16 h = registry.addOne(std::make_shared<Item>(&destroyed));
    std::shared_ptr<Item> user = registry.getOne(h);
    registry.clearOne(h);
    registry.clearOne(h);
    EXPECT_EQ(destroyed, 0);  // still in use
    user.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Registry, HandleListIsACopy) {
    xManager<Item> registry;
    registry.addOne(std::make_shared<Item>());
    // getHandleList returns a snapshot, so the later add must not show up in before.
    const Handles before = registry.getHandleList();
    registry.addOne(std::make_shared<Item>());
    EXPECT_EQ(before, Handles{1});
}

struct Probe {
    // The counter is shared by all threads, and it is atomic so concurrent constructions are
    // counted exactly.
    static std::atomic<int> made;
    Probe() { ++made; }
};
std::atomic<int> Probe::made{0};

// Eight threads race on the first GetInstance. Exactly one Probe may be built, and every thread
// must get the same pointer.
TEST(Singleton_, OneInstanceForConcurrentFirstCalls) {
    std::vector<std::thread> threads;
    std::vector<Probe*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = Singleton<Probe>::GetInstance(); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(Probe::made.load(), 1);
    for (Probe* p : seen) EXPECT_EQ(p, seen[0]);
}

// A context that counts its activations; it talks to no device.
class CountingContext : public vor::Context {
public:
    explicit CountingContext(int* activations) : Context(0, "m/44'/0'/0'"), count(activations) {}
    // Counts the activation and reports success without any device traffic.
    uint64_t activeSelf() override {
        ++*count;
        return VOR_RV_OK;
    }

private:
    int* count;
};

// Each test gets a fresh AutoContextManager and three zeroed activation counters.
class ContextRegistry : public ::testing::Test {
protected:
    VOR_UINT16 add(int* counter) {
        return registry.addOne(std::make_shared<CountingContext>(counter));
    }
    vor::AutoContextManager registry;
    int a = 0, b = 0, c = 0;
};

// Trace: getOne(hc) marks hc, and c is zeroed. The first getOne(ha) switches (a=1) and the repeat
// does not. getOne(hb) switches (b=1) and getOne(ha) switches back (a=2), so a+b=3.
TEST_F(ContextRegistry, ActivatesOnlyOnASwitch) {
    const VOR_UINT16 ha = add(&a), hb = add(&b), hc = add(&c);
    registry.getOne(hc);
    c = 0;
    registry.getOne(ha);
    registry.getOne(ha);
    EXPECT_EQ(a, 1);
    registry.getOne(hb);
    registry.getOne(ha);
    EXPECT_EQ(a + b, 3);
}

// clearLast forgets the mark, so asking for the same context again activates it a second time:
// a=2.
TEST_F(ContextRegistry, ClearLastForcesActivation) {
    const VOR_UINT16 ha = add(&a);
    registry.getOne(ha);
    registry.clearLast();
    registry.getOne(ha);
    EXPECT_EQ(a, 2);
}

// A lookup of an unknown handle returns null and keeps ha as the marked context, so the next
// getOne(ha) does not activate it again.
TEST_F(ContextRegistry, AMissLeavesTheMark) {
    const VOR_UINT16 ha = add(&a);
    registry.getOne(ha);
    EXPECT_EQ(registry.getOne(0x4321), nullptr);
    registry.getOne(ha);
    EXPECT_EQ(a, 1);
}

TEST_F(ContextRegistry, ClearedMarkedContextIsNeverMistakenForANewOne) {
    const VOR_UINT16 ha = add(&a);
    registry.getOne(ha);
    registry.clearOne(ha);
    const VOR_UINT16 hb = add(&b);  // may reuse the freed memory
    // b must reach 1 even if hb's object sits at the address ha's object had.
    registry.getOne(hb);
    EXPECT_EQ(b, 1);
}

TEST_F(ContextRegistry, GetSelfIsTheObject) {
    const VOR_UINT16 ha = add(&a);
    auto context = registry.getOne(ha);
    EXPECT_EQ(context->getSelf(), context.get());
}

// Trace: the owner locks twice without blocking. Another thread fails within 1 ms and cannot
// unlock. The owner's two unlocks succeed and a third fails. Once the lock is free, another thread
// takes it even with a zero timeout.
TEST(ExchangeMutexTest, RecursiveForTheOwnerBoundedForOthers) {
    vor::ExchangeMutex mutex;
    ASSERT_TRUE(mutex.lockFor(std::chrono::milliseconds(0)));
    ASSERT_TRUE(mutex.lockFor(std::chrono::milliseconds(0)));
    bool otherGot = true;
    bool otherUnlocked = true;
    std::thread([&] {
        otherGot = mutex.lockFor(std::chrono::milliseconds(1));
        otherUnlocked = mutex.unlock();
    }).join();
    EXPECT_FALSE(otherGot);
    EXPECT_FALSE(otherUnlocked);
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.unlock());
    EXPECT_FALSE(mutex.unlock());
    std::thread([&] {
        otherGot = mutex.lockFor(std::chrono::milliseconds(0));
        mutex.unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

}  // namespace
