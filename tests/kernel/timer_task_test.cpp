// timer_task_test.cpp: the host clock, the timer thread with overdrive off
// and on, and the takeover of the scheduler by an engine thread of the
// test's own, with its resynchronising jump.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/kiv_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"

namespace {

struct ran_record {
    std::atomic<int> count{0};
    std::atomic<short> on_timer{0};
};

void mark_ran(void* x)
{
    ran_record* r = (ran_record*)x;
    r->on_timer.store(isr());
    r->count.fetch_add(1);
}

// Waits for a thread of the system to do something; the limit only keeps a
// broken build from hanging.
template <class Pred>
bool wait_for(Pred pred)
{
    for (int i = 0; i < 5000; i++) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class TimerTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        scheduler_init();
        defer_init();
        sched_init();
        scheduler_dropclocks((t_object*)g_global_scheduler);
        clock_ = clock_new(&ran_, (method)mark_ran);
    }
    void TearDown() override
    {
        // Overdrive off first, so that letting go starts no task.
        g_kiv_overdrive.store(0);
        sched_set_takeover(nullptr);
        systimer_stop();
        EXPECT_EQ(systimer_running(), 0);
        clock_free(clock_);
        systimer_setinterval(1.0);
    }
    void set_clock_at_timer_time(double ahead) { clock_fset(clock_, systimer_gettimertime() + ahead); }

    ran_record ran_;
    void* clock_ = nullptr;
};

TEST(TimerInterval, NeverBelowTheMinimum)
{
    struct {
        double in, out;
    } cases[] = {{0.5, 1.0}, {0.0, 1.0}, {-3.0, 1.0}, {1.0, 1.0}, {5.0, 5.0}, {20.0, 20.0}};
    for (const auto& c : cases) {
        systimer_setinterval(c.in);
        EXPECT_EQ(systimer_getinterval(), c.out) << c.in;
    }
    systimer_setinterval(NAN);
    EXPECT_TRUE(std::isnan(systimer_getinterval()));
    systimer_setinterval(1.0);
}

TEST(HostTime, SettimeMovesTheOriginSoTheClockReadsThatValueNow)
{
    systimer_settime(5000.0);
    EXPECT_EQ(systimer_gettimertime(), 5000.0);
    double t = systimer_gettime();
    EXPECT_GE(t, 5000.0);
    EXPECT_LT(t, 6000.0);
    double later = systimer_gettime();
    EXPECT_GE(later, t);

    // Before the origin the clock reads negative, not a wrapped count.
    systimer_settime(-5.0);
    EXPECT_LT(systimer_gettime(), 1000.0);
    EXPECT_GE(systimer_gettime(), -5.0);
}

TEST_F(TimerTask, StartsOnceAndStops)
{
    sched_start();
    EXPECT_EQ(systimer_running(), 1);
    EXPECT_GE(systimer_getinterval(), 1.0);
    EXPECT_NE(gensym("systimer_notifystartiovector")->thing, nullptr);
    double before = systimer_gettimertime();
    EXPECT_TRUE(wait_for([&] { return systimer_gettimertime() > before + 3.0; }));
    systimer_stop();
    EXPECT_EQ(systimer_running(), 0);
}

TEST_F(TimerTask, AnIntervalThatIsNotANumberStepsByTheMinimum)
{
    systimer_setinterval(NAN);
    sched_start();
    double before = systimer_gettimertime();
    EXPECT_TRUE(wait_for([&] { return systimer_gettimertime() > before + 3.0; }));
    EXPECT_FALSE(std::isnan(systimer_gettimertime()));
}

TEST_F(TimerTask, OverdriveOffTheMainThreadPolls)
{
    sched_start();
    set_clock_at_timer_time(0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran_.count.load(), 0);
    EXPECT_TRUE(wait_for([&] {
        sched_poll(1);
        return ran_.count.load() == 1;
    }));
    EXPECT_EQ(ran_.on_timer.load(), 0);
}

TEST_F(TimerTask, OverdriveOnTheTimerThreadPolls)
{
    g_kiv_overdrive.store(1);
    sched_start();
    set_clock_at_timer_time(2.0);
    EXPECT_TRUE(wait_for([&] { return ran_.count.load() == 1; }));
    EXPECT_EQ(ran_.on_timer.load(), 1);
}

// With overdrive off the main thread polls, so the timer thread sleeps; the
// time it keeps still moves with the host's, by whole intervals, counted by
// whoever reads it.
TEST_F(TimerTask, WithOverdriveOffTheTaskSleepsAndItsTimeKeepsStep)
{
    sched_start();
    ASSERT_TRUE(wait_for([] { return systimer_sleeping() == 1; }));
    const double before = systimer_gettimertime();
    const double from = systimer_gettime();
    ASSERT_TRUE(wait_for([&] { return systimer_gettime() >= from + 20.0; }));
    const double after = systimer_gettimertime();
    const double host = systimer_gettime();
    EXPECT_GE(after - before, 19.0);
    EXPECT_NEAR(after - before, std::round(after - before), 1e-6);
    // A firing leaves the time at most one interval ahead of the host's.
    EXPECT_GT(after, host - 1e-6);
    EXPECT_LE(after, host + 1.0 + 1e-6);
    EXPECT_EQ(systimer_sleeping(), 1);
}

// With overdrive on it sleeps until its head clock is near; a clock set
// meanwhile for sooner wakes it, and runs on it at its time.
TEST_F(TimerTask, WithOverdriveOnTheTaskSleepsUntilAClockIsNear)
{
    g_kiv_overdrive.store(1);
    sched_start();
    static std::atomic<int> far_runs{0};
    far_runs.store(0);
    void* later = clock_new(nullptr, (method) + [](void*) { far_runs.fetch_add(1); });
    set_clock_at_timer_time(0.0);
    clock_fset(later, systimer_gettimertime() + 600000.0);
    ASSERT_TRUE(wait_for([&] { return ran_.count.load() == 1 && systimer_sleeping() == 1; }));
    const double at = systimer_gettimertime() + 5.0;
    clock_fset(clock_, at);
    EXPECT_TRUE(wait_for([&] { return ran_.count.load() == 2; }));
    EXPECT_EQ(ran_.on_timer.load(), 1);
    EXPECT_GE(systimer_gettime(), at - 1.0);
    EXPECT_EQ(far_runs.load(), 0);
    EXPECT_TRUE(wait_for([] { return systimer_sleeping() == 1; }));
    clock_free(later);
}

// Overdrive switched on wakes the sleeping task, which then polls the clocks
// already set, on its own thread.
TEST_F(TimerTask, OverdriveSwitchedOnWakesTheSleepingTaskToPoll)
{
    sched_start();
    ASSERT_TRUE(wait_for([] { return systimer_sleeping() == 1; }));
    set_clock_at_timer_time(5.0);
    kiv_overdrive_apply(1);
    EXPECT_TRUE(wait_for([&] { return ran_.count.load() == 1; }));
    EXPECT_EQ(ran_.on_timer.load(), 1);
    kiv_overdrive_apply(0);
}

// What the engine thread of the tests sees.
struct engine_result {
    short stopped_timer = 0;
    double timer_after_jump = 0;
    double engine_jump = 0;
    double engine_small = 0;
    double timer_after_small = -1;
    double timer_before_small = 0;
    double global_after_small = 0;
    int clock_runs_on_engine = 0;
};

TEST_F(TimerTask, AnEngineTakesOverAndResynchronisesOnALargeJump)
{
    g_kiv_overdrive.store(1);
    sched_start();
    ASSERT_EQ(systimer_running(), 1);

    engine_result r;
    std::thread engine([&] {
        t_takeover* rec = (t_takeover*)gensym("__takeover")->thing;
        int token = 0;
        rec->set_takeover(&token);
        r.stopped_timer = systimer_running() ? 0 : 1;

        // 150 ms ahead of the host clock: the action moves the timer time there.
        double engine = systimer_gettime() + 150.0;
        rec->time.store(engine);
        rec->action();
        r.timer_after_jump = systimer_gettimertime();
        r.engine_jump = engine;

        // 50 ms ahead: the timer time stays, the poll still runs at the engine's time.
        r.timer_before_small = systimer_gettimertime();
        engine = systimer_gettime() + 50.0;
        clock_fset(clock_, engine - 1.0);
        rec->time.store(engine);
        rec->action();
        r.timer_after_small = systimer_gettimertime();
        scheduler_gettime(nullptr, &r.global_after_small);
        r.clock_runs_on_engine = ran_.count.load();
        r.engine_small = engine;

        rec->set_takeover(nullptr);
    });
    engine.join();

    EXPECT_EQ(r.stopped_timer, 1);
    EXPECT_EQ(r.timer_after_jump, r.engine_jump);
    EXPECT_EQ(r.timer_after_small, r.timer_before_small);
    EXPECT_EQ(r.global_after_small, r.engine_small);
    EXPECT_EQ(r.clock_runs_on_engine, 1);
    EXPECT_EQ(ran_.on_timer.load(), 1);   // the engine's thread counts as a timer thread
    EXPECT_EQ(systimer_running(), 1);     // letting go restarts the task
}

TEST_F(TimerTask, TakingOverWithOverdriveOffLeavesTheTaskAndTheActionIdle)
{
    sched_start();
    int token = 0;
    sched_set_takeover(&token);
    EXPECT_EQ(systimer_running(), 1);

    set_clock_at_timer_time(-5.0);
    t_takeover* rec = sched_gettakeover();
    rec->time.store(systimer_gettimertime() + 10.0);
    systimer_takeaction();
    EXPECT_EQ(ran_.count.load(), 0);

    // Overdrive on: the task stops and the engine's calls poll.
    g_kiv_overdrive.store(1);
    sched_preempt(0, 1);
    EXPECT_EQ(systimer_running(), 0);
    rec->time.store(systimer_gettime());
    systimer_takeaction();
    EXPECT_EQ(ran_.count.load(), 1);

    // And off again: the task runs once more from the engine's time.
    g_kiv_overdrive.store(0);
    sched_preempt(1, 0);
    EXPECT_EQ(systimer_running(), 1);
}

TEST_F(TimerTask, ATimerStoppedFromItsOwnClockEndsCleanly)
{
    g_kiv_overdrive.store(1);
    sched_start();
    static std::atomic<int> stops{0};
    stops.store(0);
    void* stopper = clock_new(nullptr, (method)+[](void*) {
        systimer_stop();
        stops.fetch_add(1);
    });
    clock_fset(stopper, systimer_gettimertime() + 1.0);
    EXPECT_TRUE(wait_for([] { return stops.load() == 1; }));
    EXPECT_EQ(systimer_running(), 0);
    clock_free(stopper);
}

}  // namespace
