// critical_test.cpp: critical regions: the default region under its three
// names, recursion, waiting and trying from other threads, and the counters.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kernel/critical_internal.h"
#include "kernel/systhread_internal.h"
#include "kiv/critical.h"
#include "support/post_capture.h"

namespace {

// Tries the region from a fresh thread, because a try by the thread that already holds it would
// count as a recursive entry and succeed. A try that gets in is undone by the same thread, so the
// probe leaves the region as it found it. The result is 0 if another thread could enter at this
// moment, nonzero if not.
short tryenter_elsewhere(t_critical region)
{
    short result = -1;
    std::thread([&] {
        result = critical_tryenter(region);
        if (result == 0)
            critical_exit(region);
    }).join();
    // The join has finished by now, so the thread's write through the captured reference is
    // complete and visible here.
    return result;
}

// Holds a region on its own thread until released.
struct HeldElsewhere {
    explicit HeldElsewhere(t_critical r) : region(r)
    {
        // Started in the body rather than in the initialiser list, so both flags are initialised
        // before the new thread can touch them.
        thread = std::thread([this] {
            critical_enter(region);
            held = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            critical_exit(region);
        });
        // The constructor returns only once the other thread is inside, so a test can rely on the
        // region being taken from the next statement on.
        while (!held.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ~HeldElsewhere()
    {
        // The flag must be set before the join: the holder loops until it sees it, and a join
        // first would wait forever.
        release = true;
        thread.join();
    }
    t_critical region;
    std::atomic<bool> held{false}, release{false};
    std::thread thread;
};

}  // namespace

// Entered once under each name, the default region needs all three exits
// before another thread gets in: the names are one recursive lock.
TEST(Critical, NullMinusOneAndTheTimerRegionAreOneLock)
{
    ASSERT_EQ(critical_enter(nullptr), 0);
    ASSERT_NE(g_timer_critical, nullptr);
    ASSERT_EQ(critical_enter(KIV_CRITICAL_DEFAULT), 0);
    ASSERT_EQ(critical_enter(g_timer_critical), 0);
    const t_critical names[] = {nullptr, KIV_CRITICAL_DEFAULT, g_timer_critical};
    // Another thread is probed at depths 3, 2 and 1, under each name every time, and must fail in
    // all nine cases. Only after the third exit do the three probes below succeed.
    for (t_critical name : names) {
        for (t_critical other : names)
            EXPECT_NE(tryenter_elsewhere(other), 0);
        EXPECT_EQ(critical_exit(name), 0);
    }
    for (t_critical other : names)
        EXPECT_EQ(tryenter_elsewhere(other), 0);
}

TEST(Critical, RecursiveEntryNeedsAsManyExits)
{
    t_critical region = nullptr;
    critical_new(&region);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(critical_enter(region), 0);
    // A try by the holder is a second entry, not a refusal, so it needs an exit of its own: the
    // depth goes 1, 2, then 1 after the first exit, and the region is still closed to others.
    EXPECT_EQ(critical_tryenter(region), 0);
    EXPECT_NE(tryenter_elsewhere(region), 0);
    EXPECT_EQ(critical_exit(region), 0);
    EXPECT_NE(tryenter_elsewhere(region), 0);
    EXPECT_EQ(critical_exit(region), 0);
    EXPECT_EQ(tryenter_elsewhere(region), 0);
    critical_free(region);
}

TEST(Critical, TryenterOnTheDefaultFailsWhileAnotherThreadHoldsIt)
{
    HeldElsewhere held(nullptr);
    EXPECT_NE(critical_tryenter(nullptr), 0);
    EXPECT_NE(critical_tryenter(KIV_CRITICAL_DEFAULT), 0);
}

TEST(Critical, EnterWaitsForTheHolder)
{
    t_critical region = nullptr;
    critical_new(&region);
    std::atomic<bool> entered{false};
    // Declared outside the block so that it can be joined after the holder is gone. A join inside
    // the block would deadlock, since the waiter cannot enter until the holder's destructor runs.
    std::thread waiter;
    {
        HeldElsewhere held(region);
        waiter = std::thread([&] {
            critical_enter(region);
            entered = true;
            critical_exit(region);
        });
        // Gives the waiter time to reach critical_enter. A waiter that starts late still passes
        // the check below; only one that got in too early fails it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(entered.load());
    }
    waiter.join();
    EXPECT_TRUE(entered.load());
    critical_free(region);
}

TEST(Critical, NullPointersAreIgnored)
{
    critical_new(nullptr);
    critical_free(nullptr);
    critical_free(KIV_CRITICAL_DEFAULT);
    EXPECT_EQ(critical_tryenter(nullptr), 0);  // the default region survived
    // Balances the successful try above, so that the default region is free again for later tests.
    critical_exit(nullptr);
}

// The counters are process-wide and only ever grow, so the test reads them
// first and expects its own counts on top.
TEST(Critical, DebugCountersSplitTimerAndOtherThreads)
{
    long before[4] = {};
    {
        PostCapture cap;
        critical_print();
        ASSERT_EQ(cap.texts().size(), 2u);
        ASSERT_EQ(std::sscanf(cap.texts()[0].c_str(), "i-ent %ld i-ex %ld", &before[0], &before[1]), 2);
        ASSERT_EQ(std::sscanf(cap.texts()[1].c_str(), "e-ent %ld e-ex %ld", &before[2], &before[3]), 2);
    }
    // The return value tells which pair was counted: 0 for the e- counters, 1 for the i- counters
    // on a thread that called systhread_timerstacksetup. Starting from i 5/5 and e 7/7, the calls
    // below must end at i 6/5 and e 9/8.
    EXPECT_EQ(critical_debug_enter(), 0);
    EXPECT_EQ(critical_debug_enter(), 0);
    EXPECT_EQ(critical_debug_exit(), 0);
    long on_timer = -1;
    std::thread([&] {
        systhread_timerstacksetup();
        on_timer = critical_debug_enter();
    }).join();
    EXPECT_EQ(on_timer, 1);

    PostCapture cap;
    critical_print();
    auto line = [](const char* format, long a, long b) {
        char text[64];
        std::snprintf(text, sizeof text, format, a, b);
        return std::string(text);
    };
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               line("i-ent %ld i-ex %ld", before[0] + 1, before[1]),
                               line("e-ent %ld e-ex %ld", before[2] + 2, before[3] + 1)}));
}
