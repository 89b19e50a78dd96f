// sched_sleep_test.cpp: the main tick's sleep while nothing is due: what
// the tick waits for, the wake that work arriving on another thread sends
// it, and the scheduler times read while no poll keeps them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "app/kiv_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "support/queue_drain.h"

namespace {

constexpr double kPeriod = 2.0;

std::atomic<int> g_wakes{0};

void count_wake() { g_wakes.fetch_add(1); }

void nothing(void*) {}

void nothing_deferred(t_object*, t_symbol*, short, t_atom*) {}

void nothing_sys(void*, void*) {}

// Waits, at most five seconds, for something another thread or the clock
// does; false when it never came.
bool wait_for(const std::function<bool()>& pred)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Until the host clock has moved on by ms.
bool host_time_passes(double ms)
{
    const double from = systimer_gettime();
    return wait_for([&] { return systimer_gettime() >= from + ms; });
}

t_object* mainthread_scheduler() { return scheduler_getglobal(1); }

struct MainSleep : ::testing::Test {
    void SetUp() override
    {
        scheduler_init();
        defer_init();
        sched_init();
        sysqelem_initclass();
        scheduler_dropclocks((t_object*)g_global_scheduler);
        scheduler_dropclocks(mainthread_scheduler());
        clock_ = clock_new(nullptr, (method)nothing);
        mainclock_ = clock_new_withscheduler(nullptr, (method)nothing, mainthread_scheduler());
        q_ = qelem_new(nullptr, nothing);
        sys_ = (t_sysqelem*)object_new(gensym("nobox"), gensym("sysqelem"), nullptr,
                                       (void*)nothing_sys, nullptr, nullptr);
        // Spare regions for the heaps, and no release of memory still asked
        // for by an earlier test: it is served a second after the last ask.
        clear_work();
        // Its first firing sets the timer time to the host's.
        sched_start();
        ASSERT_TRUE(wait_for([] { return systimer_sleeping() == 1; }));
        sched_poll(1);
        g_wakes.store(0);
        sched_setmainwake(count_wake);
    }
    void TearDown() override
    {
        sched_main_woke();
        sched_mainticked();
        sched_setmainwake(nullptr);
        clear_work();
        clock_free(clock_);
        clock_free(mainclock_);
        qelem_free(q_);
        object_free(sys_);
        systimer_stop();
        sched_poll(1);
    }

    // Takes back whatever work a case left, and waits for a release of
    // memory it asked for to be served.
    void clear_work()
    {
        g_kiv_overdrive.store(0);
        g_msg_debug.intraceloop.store(0);
        clock_unset(clock_);
        clock_unset(mainclock_);
        drain_queue();
        sysqelem_unset(sys_);
        ASSERT_TRUE(wait_for([] {
            utils_poll();
            return std::isinf(utils_nextdue(systimer_gettime()));
        }));
    }

    void* clock_ = nullptr;
    void* mainclock_ = nullptr;
    void* q_ = nullptr;
    t_sysqelem* sys_ = nullptr;
};

// What the tick waits for: the host time its next work falls due, against
// the time now, for each kind of work, alone.
TEST_F(MainSleep, TheTickWaitsForItsEarliestWork)
{
    const double interval = 1000.0 / 30.0;
    const struct {
        const char* what;
        std::function<void(MainSleep&)> set;
        double from, to;  // the due time's bounds, from now; infinite: none of its own
    } cases[] = {
        {"nothing of its own", [](MainSleep&) {}, INFINITY, INFINITY},
        {"a queued element", [](MainSleep& t) { qelem_set(t.q_); }, -1e9, 0.0},
        {"a global clock 500 ms on", [](MainSleep& t) { clock_fdelay(t.clock_, 500.0); }, 497.0,
         502.0},
        {"a global clock with overdrive on",
         [](MainSleep& t) {
             g_kiv_overdrive.store(1);
             clock_fdelay(t.clock_, 500.0);
         },
         INFINITY, INFINITY},
        {"a global every-time clock", [](MainSleep& t) { clock_everytime_set(t.clock_); }, -1e9,
         0.0},
        {"a main-thread clock 500 ms on", [](MainSleep& t) { clock_fdelay(t.mainclock_, 500.0); },
         497.0 + kPeriod, 502.0 + kPeriod},
        {"a system element", [](MainSleep& t) { sysqelem_set(t.sys_); }, -1e9, interval + 1.0},
        // Asked in whole milliseconds of the system clock.
        {"memory to give back", [](MainSleep&) { sysmem_release_when_quiet(); }, 998.0, 1001.0},
        {"the message debugger's loop", [](MainSleep&) { g_msg_debug.intraceloop.store(1); },
         -1e9, 0.0},
    };
    for (const auto& c : cases) {
        // Delays count from the time the last poll and tick set; whatever
        // else the process has due (a file watcher's clock) comes first
        // when it is sooner.
        sched_poll(1);
        scheduler_tickmainthread();
        const double others = sched_main_nextdue(kPeriod);
        c.set(*this);
        const double before = systimer_gettime();
        const double due = sched_main_nextdue(kPeriod);
        const double after = systimer_gettime();
        if (std::isinf(c.from)) {
            EXPECT_EQ(due, others) << c.what << ": " << due - before;
        } else {
            EXPECT_GE(due, std::fmin(before + c.from, others)) << c.what;
            EXPECT_LE(due, std::fmin(after + c.to, others)) << c.what;
        }
        clear_work();
    }
}

// Work that arrives on another thread while the tick sleeps wakes it, once;
// a global clock with overdrive on is the timer thread's, not the tick's.
TEST_F(MainSleep, WorkArrivingOnAnotherThreadWakesTheSleepingTick)
{
    const struct {
        const char* what;
        std::function<void(MainSleep&)> bring;
        int wakes;
    } cases[] = {
        {"a queued element", [](MainSleep& t) { qelem_set(t.q_); }, 1},
        {"an element at the front", [](MainSleep& t) { qelem_front(t.q_); }, 1},
        {"a deferred call", [](MainSleep&) { defer_low(nullptr, nothing_deferred, nullptr, 0, nullptr); },
         1},
        {"a global clock", [](MainSleep& t) { clock_fdelay(t.clock_, 50.0); }, 1},
        {"a global every-time clock", [](MainSleep& t) { clock_everytime_set(t.clock_); }, 1},
        {"a main-thread clock", [](MainSleep& t) { clock_fdelay(t.mainclock_, 50.0); }, 1},
        {"a system element", [](MainSleep& t) { sysqelem_set(t.sys_); }, 1},
        {"memory to give back", [](MainSleep&) { sysmem_release_when_quiet(); }, 1},
        {"a global clock with overdrive on",
         [](MainSleep& t) {
             g_kiv_overdrive.store(1);
             clock_fdelay(t.clock_, 50.0);
         },
         0},
    };
    for (const auto& c : cases) {
        // Work of the process's own (a file watcher's notice) may wake the
        // tick before the case brings its own: such a try is made again,
        // five times at most.
        bool tried = false;
        for (int attempt = 0; attempt < 5 && !tried; attempt++) {
            g_wakes.store(0);
            // Until whatever else the process has due (a file watcher's clock).
            ASSERT_EQ(sched_main_sleep(sched_main_nextdue(kPeriod), kPeriod), 1) << c.what;
            std::thread bringer([&] {
                tried = sched_main_asleep() == 1;
                c.bring(*this);
                // Awake now: more work sends no second wake.
                c.bring(*this);
            });
            bringer.join();
            if (tried) {
                EXPECT_EQ(g_wakes.load(), c.wakes) << c.what;
                EXPECT_EQ(sched_main_asleep(), c.wakes ? 0 : 1) << c.what;
            }
            sched_main_woke();
            clear_work();
        }
        EXPECT_TRUE(tried) << c.what;
    }
}

// Work that came before the tick went to sleep keeps it awake.
TEST_F(MainSleep, ATickWithWorkDoesNotSleep)
{
    qelem_set(q_);
    EXPECT_EQ(sched_main_sleep(INFINITY, kPeriod), 0);
    EXPECT_EQ(sched_main_asleep(), 0);
    EXPECT_EQ(g_wakes.load(), 0);
}

// While the tick sleeps no poll sets the global time, nor a tick the
// main-thread scheduler's: they read as those polls and ticks would have set
// them, so a delay set meanwhile counts from now, not from the last poll.
TEST_F(MainSleep, TimesReadWhileTheTickSleepsAreTheTimeNow)
{
    double polled = 0.0;
    scheduler_gettime(nullptr, &polled);
    ASSERT_EQ(sched_main_sleep(INFINITY, kPeriod), 1);
    ASSERT_TRUE(host_time_passes(30.0));
    double global = 0.0, mainthread = 0.0;
    scheduler_gettime(nullptr, &global);
    scheduler_gettime(mainthread_scheduler(), &mainthread);
    EXPECT_GE(global, polled + 29.0);
    EXPECT_GE(mainthread, polled + 29.0);
    clock_fdelay(clock_, 100.0);
    EXPECT_GE(((t_clock*)clock_)->c_keytime, polled + 129.0);
    // A poll keeps the time again.
    sched_main_woke();
    sched_poll(1);
    double after = 0.0;
    scheduler_gettime(nullptr, &after);
    EXPECT_EQ(after, g_global_scheduler->s_time.load());
}

}  // namespace
