// tick_test.cpp: what one main-thread tick serves, under overdrive and the
// message debugger's trace loop, its re-entry guard and its serial number.

#include <gtest/gtest.h>

#include <string>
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

TEST_F(Tick, OnlyTheFirstTickInstallsTheMenuBar)
{
    kiv_tick();
    tobra_idle();
    EXPECT_EQ(jmenu_startup_count(), 1);
}

}  // namespace
