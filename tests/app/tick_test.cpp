// tick_test.cpp: what one main-thread tick serves, under overdrive and the
// message debugger's trace loop, its re-entry guard and its serial number.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/kiv_internal.h"
#include "app/startup.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/application.h"
#include "kiv/kernel.h"
#include "shell/menus_internal.h"
#include "support/queue_drain.h"

namespace {

std::vector<std::string> g_ran;

void note_clock(void*) { g_ran.push_back("clock"); }
void note_defer(t_object*, t_symbol* s, short, t_atom*) { g_ran.push_back(s->name); }
void note_sysqelem(void*, void*) { g_ran.push_back("sysqelem"); }

class Tick : public ::testing::Test {
protected:
    void SetUp() override
    {
        sysqelem_initclass();
        scheduler_dropclocks((t_object*)g_global_scheduler);
        drain_queue();
        g_ran.clear();
        saved_time_ = systimer_gettime();
        // Far from every earlier service, so the first tick here serves the
        // system queue, and ahead of every clock set before.
        now_ = saved_time_ + 1.0e6;
        systimer_settime(now_);
        kiv_tick();
        g_ran.clear();
    }
    void TearDown() override
    {
        g_kiv_overdrive.store(0);
        g_msg_debug.intraceloop.store(0);
        for (void* c : clocks_)
            clock_free(c);
        for (t_sysqelem* e : sysqelems_)
            object_free(e);
        drain_queue();
        systimer_settime(saved_time_);
    }
    void at(double offset) { systimer_settime(now_ + offset); }
    void clock_due()
    {
        void* c = clock_new(nullptr, (method)note_clock);
        clocks_.push_back(c);
        clock_fset2(c, now_, 0.0);
    }
    void sysqelem_due()
    {
        auto* e = (t_sysqelem*)object_new(gensym("nobox"), gensym("sysqelem"), nullptr,
                                          (void*)note_sysqelem, nullptr, nullptr);
        sysqelems_.push_back(e);
        sysqelem_set(e);
    }
    void defer_due(const char* name) { defer_low(nullptr, note_defer, gensym(name), 0, nullptr); }

    double saved_time_ = 0.0;
    double now_ = 0.0;
    std::vector<void*> clocks_;
    std::vector<t_sysqelem*> sysqelems_;
};

struct TickMode {
    const char* what;
    char overdrive;
    char intraceloop;
    std::vector<std::string> ran;   // in the tick's order
};

TEST_F(Tick, OverdriveAndTheTraceLoopDecideWhatRuns)
{
    const TickMode modes[] = {
        {"plain", 0, 0, {"queue", "sysqelem", "clock"}},
        {"overdrive: the timer thread polls", 1, 0, {"queue", "sysqelem"}},
        {"trace loop: no queue, no poll", 0, 1, {"sysqelem"}},
    };
    double step = 0.0;
    for (const auto& m : modes) {
        step += 100.0;
        at(step);
        clock_due();
        sysqelem_due();
        defer_due("queue");
        g_kiv_overdrive.store(m.overdrive);
        g_msg_debug.intraceloop.store(m.intraceloop);
        g_ran.clear();
        kiv_tick();
        EXPECT_EQ(g_ran, m.ran) << m.what;
        g_kiv_overdrive.store(0);
        g_msg_debug.intraceloop.store(0);
        clock_unset(clocks_.back());
        drain_queue();
    }
}

TEST_F(Tick, ElevenDeferredCallsTakeTwoTicks)
{
    for (int i = 0; i < 11; i++)
        defer_due("d");
    kiv_tick();
    EXPECT_EQ(g_ran.size(), 10u);
    kiv_tick();
    EXPECT_EQ(g_ran.size(), 11u);
}

TEST_F(Tick, SystemQueueWaitsForTheRefreshInterval)
{
    // SetUp's tick served the system queue at now_.
    sysqelem_due();
    at(10.0);
    kiv_tick();
    EXPECT_TRUE(g_ran.empty());
    at(40.0);
    kiv_tick();
    EXPECT_EQ(g_ran, std::vector<std::string>{"sysqelem"});
}

long g_inner_before = 0;
long g_inner_after = 0;

void tick_inside(t_object*, t_symbol*, short, t_atom*)
{
    g_inner_before = serialno();
    kiv_tick();
    g_inner_after = serialno();
}

TEST_F(Tick, ATickInsideATickDoesNothing)
{
    defer_low(nullptr, tick_inside, nullptr, 0, nullptr);
    defer_due("later");
    t_atom_long old = 0;
    sched_setqueuethrottle(1, &old);
    long before = serialno();
    kiv_tick();
    sched_setqueuethrottle(old, nullptr);
    EXPECT_EQ(g_inner_before, before + 1);
    EXPECT_EQ(g_inner_after, g_inner_before);
    // The inner tick did not serve the queue either.
    EXPECT_TRUE(g_ran.empty());
    kiv_tick();
    EXPECT_EQ(serialno(), before + 2);
    EXPECT_EQ(g_ran, std::vector<std::string>{"later"});
}

// Waits, at most five seconds, for the host clock to move on by ms.
bool host_time_passes(double ms)
{
    const double from = systimer_gettime();
    for (int i = 0; i < 5000 && systimer_gettime() < from + ms; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return systimer_gettime() >= from + ms;
}

// The ticks the application timer sleeps through count, one a period, as
// if they ran: something done once per tick is still done once a period.
// Awake again, the count stands until the next real tick.
TEST_F(Tick, TheSerialNumberCountsTheTicksSleptThrough)
{
    const double period = 2.0;
    // Work that another thread of the process brings meanwhile wakes the
    // tick, which then counts its own ticks again: that sleep is tried anew,
    // five times at most.
    bool slept_through = false;
    long during = 0;
    for (int attempt = 0; attempt < 5 && !slept_through; attempt++) {
        const long before = serialno();
        const double slept = systimer_gettime();
        ASSERT_EQ(sched_main_sleep(sched_main_nextdue(period), period), 1);
        ASSERT_TRUE(host_time_passes(20.0));
        const double from = systimer_gettime();
        during = serialno();
        const double to = systimer_gettime();
        if (!sched_main_asleep())
            continue;
        slept_through = true;
        EXPECT_GE(during - before, (long)((from - slept) / period) - 1);
        EXPECT_LE(during - before, (long)((to - slept) / period) + 1);
        EXPECT_GE(during - before, 9);
    }
    ASSERT_TRUE(slept_through);
    sched_main_woke();
    const long awake = serialno();
    EXPECT_GE(awake, during);
    ASSERT_TRUE(host_time_passes(10.0));
    EXPECT_EQ(serialno(), awake);
    kiv_tick();
    EXPECT_EQ(serialno(), awake + 1);
}

TEST_F(Tick, OnlyTheFirstTickInstallsTheMenuBar)
{
    kiv_tick();
    tobra_idle();
    EXPECT_EQ(jmenu_startup_count(), 1);
}

}  // namespace
