// sched_poll_test.cpp: the poll of the global scheduler: its throttle, the
// slop, the busy timer region, stopping by Command-period and the hooks
// sched_init publishes.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/critical.h"
#include "midi/midi_internal.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// The global time each clock saw when it ran, in running order.
std::vector<double> g_seen;

// Asking with a null scheduler reads the global one, so this records the time shown to the clock
// while it runs, which may differ from the time of the poll.
void record_time(void*)
{
    double t;
    scheduler_gettime(nullptr, &t);
    g_seen.push_back(t);
}

// Stands in for the timer: the poll takes its time from the test and not from the host clock,
// which keeps each due time exact.
void poll_at(double t) { sched_takepoll(1, &t); }

// Starts each test with no clocks on the global scheduler and the time at 1000, so times just
// above that lie ahead. The tunables are process-wide: SetUp reads them by passing -1, which
// changes nothing, and TearDown writes them back.
class SchedPoll : public ::testing::Test {
protected:
    void SetUp() override
    {
        scheduler_init();
        defer_init();
        sched_init();
        sched_setpollthrottle(-1, &throttle_);
        sched_setslop(&slop_, -1.0);
        scheduler_dropclocks((t_object*)g_global_scheduler);
        g_seen.clear();
        poll_at(1000.0);
    }
    void TearDown() override
    {
        for (void* c : clocks_)
            clock_free(c);
        // A test may end with the scheduler stopped; it is started again so the next one doesn't
        // have its clocks dropped.
        sched_restart();
        sched_setpollthrottle(throttle_, nullptr);
        sched_setslop(nullptr, slop_);
        g_kiv_disableschedstop.store(0);
    }
    // A clock of the global scheduler that records the time it runs at.
    void* clock_at(double time, double offset = 0.0)
    {
        void* c = clock_new(nullptr, (method)record_time);
        clocks_.push_back(c);
        clock_fset2(c, time, offset);
        return c;
    }

    t_atom_long throttle_ = 0;
    double slop_ = 0.0;
    std::vector<void*> clocks_;
};

TEST_F(SchedPoll, ThrottleBoundsOnePollAndTheNextTakesTheRest)
{
    // A value the call would not report, so reading 20 afterwards shows that old was really
    // written.
    t_atom_long old = -5;
    sched_setpollthrottle(20, &old);
    EXPECT_EQ(old, 20);   // the default
    for (int i = 0; i < 30; i++)
        clock_at(1001.0);
    // All 30 are due, but the poll stops after 20. The other 10 stay pending and run at the next
    // poll, none lost.
    poll_at(1002.0);
    EXPECT_EQ(g_seen.size(), 20u);
    poll_at(1003.0);
    EXPECT_EQ(g_seen.size(), 30u);
}

TEST_F(SchedPoll, TunablesReportTheOldValueAndMinusOneLeavesThem)
{
    t_atom_long old = 0;
    sched_setpollthrottle(7, nullptr);
    sched_setpollthrottle(-1, &old);
    EXPECT_EQ(old, 7);
    EXPECT_EQ(sched_getpollthrottle(), 7);

    t_atom_long qold = 0, qthrottle = 0;
    // Read first so it can be put back at the end, because the fixture restores the poll throttle
    // and the slop but not this one.
    sched_setqueuethrottle(-1, &qthrottle);
    sched_setqueuethrottle(3, &qold);
    EXPECT_EQ(qold, qthrottle);
    EXPECT_EQ(sched_getqueuethrottle(), 3);
    sched_setqueuethrottle(qthrottle, nullptr);

    double sold = 0.0;
    sched_setslop(&sold, -1.0);
    EXPECT_EQ(sold, 25.0);
    EXPECT_EQ(sched_getslop(), 25.0);
}

// The slop in force, the time of the poll, and the time the clock due at 1100 should see.
struct SlopCase {
    double slop;
    double polltime;
    double seen;
};

// Lateness is the poll time minus 1100. Below the slop the clock sees 1100; from the slop on it
// sees the poll's time. With a slop of 25, 24.9 late still shows 1100 and exactly 25 late shows
// 1125. With a slop of 5, 10 late shows 1110.
TEST_F(SchedPoll, AClockLessThanTheSlopLateRunsAtItsOwnTime)
{
    // The clock is due at 1100 (key and logical time).
    const SlopCase cases[] = {
        {25.0, 1100.0, 1100.0}, {25.0, 1110.0, 1100.0}, {25.0, 1124.9, 1100.0},
        {25.0, 1125.0, 1125.0}, {25.0, 1130.0, 1130.0}, {5.0, 1110.0, 1110.0},
    };
    for (const auto& c : cases) {
        sched_setslop(nullptr, c.slop);
        g_seen.clear();
        // Takes the time back from the previous row's poll, so the clock set next is in the future
        // again.
        poll_at(1000.0);
        clock_at(1100.0);
        poll_at(c.polltime);
        ASSERT_EQ(g_seen.size(), 1u) << c.polltime;
        EXPECT_EQ(g_seen[0], c.seen) << c.slop << " " << c.polltime;
        double after;
        scheduler_gettime(nullptr, &after);
        // Whatever time the clock saw, the scheduler ends the poll at the poll's own time.
        EXPECT_EQ(after, c.polltime);
    }
}

TEST_F(SchedPoll, TheOffsetOrdersTheClockButItShowsItsLogicalTime)
{
    clock_at(1050.0, 10.0);   // key 1060
    clock_at(1055.0);
    // At 1057 the clock with key 1055 is due. The other one's logical time of 1050 has passed, but
    // its key of 1060 hasn't, so it waits for the poll at 1061 and is then shown 1050.
    poll_at(1057.0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], 1055.0);
    poll_at(1061.0);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1], 1050.0);
}

// The clock set last runs first, so each poll gives 2, 1. Neither has a due time, and running
// doesn't use them up.
TEST_F(SchedPoll, EveryTimeClocksRunAtEveryPollNewestFirst)
{
    std::vector<int> order;
    struct tag {
        std::vector<int>* order;
        int id;
    } a{&order, 1}, b{&order, 2};
    auto fn = [](void* x) {
        tag* t = (tag*)x;
        t->order->push_back(t->id);
    };
    // The lambda captures nothing, so it converts to a plain function pointer, which can then be
    // cast to method.
    void (*run)(void*) = fn;
    void* ca = clock_new_withscheduler(&a, (method)run, (t_object*)g_global_scheduler);
    void* cb = clock_new_withscheduler(&b, (method)run, (t_object*)g_global_scheduler);
    // Listed so that TearDown frees both before another poll: they point to a and b, which end
    // with this test.
    clocks_.push_back(ca);
    clocks_.push_back(cb);
    clock_everytime_set(ca);
    clock_everytime_set(cb);
    poll_at(1001.0);
    poll_at(1002.0);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 2, 1}));
}

// The holder keeps the region until stage is 2, and that is set only after the poll returns. A
// poll that waited for the region would therefore hang the test instead of failing it.
TEST_F(SchedPoll, APollIsSkippedWhileAnotherThreadHoldsTheTimerRegion)
{
    clock_at(1001.0);
    std::atomic<int> stage{0};
    std::thread holder([&] {
        critical_enter(nullptr);
        stage.store(1);
        while (stage.load() != 2)
            std::this_thread::yield();
        critical_exit(nullptr);
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    // The clock is due, but the poll gives up at once and leaves it pending; the poll at 1003 runs
    // it.
    poll_at(1002.0);
    EXPECT_TRUE(g_seen.empty());
    stage.store(2);
    holder.join();
    poll_at(1003.0);
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(SchedPoll, CommandPeriodDropsClocksUntilResume)
{
    clock_at(1001.0);
    {
        SyslogCapture log;
        sched_cmdperiod_check(1);
        EXPECT_EQ(log.text(), "Choose Resume to restart the scheduler.\n");
    }
    EXPECT_EQ(sched_isstopped(), 1);
    clock_at(1002.0);   // set while stopped: dropped at the next poll
    poll_at(1005.0);
    // Neither the clock set before the stop nor the one set during it comes back after the
    // restart. One set after the restart runs as usual.
    sched_restart();
    poll_at(1006.0);
    EXPECT_TRUE(g_seen.empty());

    clock_at(1007.0);
    poll_at(1008.0);
    EXPECT_EQ(g_seen, std::vector<double>{1007.0});
}

TEST_F(SchedPoll, CommandPeriodStopsNothingWhenKeptFrom)
{
    sched_cmdperiod_check(0);
    EXPECT_EQ(sched_isstopped(), 0);

    // The flag alone is enough to keep the same call from stopping the scheduler. TearDown clears
    // it too, in case the test ends early.
    g_kiv_disableschedstop.store(1);
    sched_cmdperiod_check(1);
    EXPECT_EQ(sched_isstopped(), 0);
    g_kiv_disableschedstop.store(0);

    // Ctrl and period are not held here.
    sched_cmdperiodtest();
    EXPECT_EQ(sched_isstopped(), 0);
}

TEST_F(SchedPoll, SuspendKeepsCommandPeriodFromStoppingAndQueuesItsNotice)
{
    // Counted from whatever is already queued, since only the increase matters: one notice for the
    // suspend and one for the resume.
    long queued = qelem_queue_count();
    sched_suspend();
    EXPECT_EQ(qelem_queue_count(), queued + 1);
    sched_cmdperiod_check(1);
    EXPECT_EQ(sched_isstopped(), 0);
    sched_resume();
    EXPECT_EQ(qelem_queue_count(), queued + 2);
    // No outlet is stored under "##suspend##": the notices run and send nothing.
    while (qelem_queue_count() > 0)
        sched_dequeue();
    SyslogCapture log;
    sched_cmdperiod_check(1);
    EXPECT_EQ(sched_isstopped(), 1);
}

// sched_ignorecancel returns the previous setting. Switching it off at time 1000 puts the real end
// at 2000, so a stop is still refused now and accepted after the poll at 2001.
TEST_F(SchedPoll, IgnoringCancelHoldsUntilASecondAfterItEnds)
{
    EXPECT_EQ(sched_ignorecancel(1), 0);
    sched_cmdperiod_check(1);
    EXPECT_EQ(sched_isstopped(), 0);

    EXPECT_EQ(sched_ignorecancel(0), 1);
    sched_cmdperiod_check(1);
    EXPECT_EQ(sched_isstopped(), 0);   // still ignored: the reset comes 1,000 ms later

    poll_at(2001.0);
    SyslogCapture log;
    sched_cmdperiod_check(1);
    EXPECT_EQ(sched_isstopped(), 1);
}

TEST_F(SchedPoll, SchedStopEmptiesTheGlobalList)
{
    clock_at(1001.0);
    sched_stop();
    // Without the restart a stopped scheduler could hide a clock left in the list; running again,
    // the poll at 1002 would have shown it.
    sched_restart();
    poll_at(1002.0);
    EXPECT_TRUE(g_seen.empty());
}

// The packet and the input state the port should hold after it.
struct PacketCase {
    std::vector<unsigned char> bytes;
    long type, channel;
    char insysex;
};

// The type is the status byte's high half less 8 and the channel is its low half plus the port's
// offset: 0x93 gives 1 and 3 + 16 = 19. System exclusive gives 7 and stays open until 0xF7 is
// seen.
TEST_F(SchedPoll, MidiPacketsSetTheTimeAndThePortsInputState)
{
    const PacketCase cases[] = {
        {{0x93, 60, 100}, 1, 3 + 16, 0},   // note-on, channel 4 of the port's second group
        {{0xB0, 7, 1}, 3, 0 + 16, 0},
        {{0xF0, 0x7E, 0x01}, 7, 0 + 16, 1},  // system exclusive runs on
        {{0xF0, 0x7E, 0xF7}, 7, 0 + 16, 0},  // and ends within the packet
        {{0xF8}, -1, -1, 0},                  // real time: the state is left alone
    };
    for (const auto& c : cases) {
        t_object owner{};
        t_midiport port{};
        port.driver = &owner;  // a port the system still has
        port.offset = 16;
        // Start values that no channel message here produces, so the real-time row can show that
        // the type and channel weren't touched.
        port.parsekind = -1;
        port.parsechan = -1;
        std::vector<unsigned char> bytes = c.bytes;
        sched_midipacket(&port, bytes.data(), (long)bytes.size(), 1234.5);
        double t;
        scheduler_gettime(nullptr, &t);
        EXPECT_EQ(t, 1234.5);
        EXPECT_EQ(port.parsekind, c.type) << (int)c.bytes[0];
        EXPECT_EQ(port.parsechan, c.channel) << (int)c.bytes[0];
        EXPECT_EQ(port.insysex, c.insysex) << (int)c.bytes[0];
        // The port is left pointing at the caller's bytes, not at a copy, so they have to stay
        // alive for as long as the port may read them.
        EXPECT_EQ(port.pktbytes, bytes.data());
        EXPECT_EQ(port.pktlen, (long)bytes.size());
    }
}

// One call for each ground of refusal: no port, no bytes, a length of zero, and no driver. A
// refused packet doesn't set the time either, which stays at SetUp's 1000 and not the 5.0 passed
// in.
TEST_F(SchedPoll, MidiPacketsWithoutPortOrBytesAreIgnored)
{
    unsigned char note[] = {0x90, 60, 1};
    sched_midipacket(nullptr, note, 3, 5.0);
    t_midiport port{};
    sched_midipacket(&port, nullptr, 3, 5.0);
    sched_midipacket(&port, note, 0, 5.0);
    sched_midipacket(&port, note, 3, 5.0);  // a deleted port: no driver
    EXPECT_EQ(port.pktbytes, nullptr);
    double t;
    scheduler_gettime(nullptr, &t);
    EXPECT_EQ(t, 1000.0);
}

TEST_F(SchedPoll, InitPublishesTheHooksAndTheTakeoverRecord)
{
    t_takeover* rec = (t_takeover*)gensym("__takeover")->thing;
    // The record found by name is the scheduler's own. This has to hold before the fields below
    // are read through the pointer.
    ASSERT_EQ(rec, sched_gettakeover());
    EXPECT_EQ(rec->action, systimer_takeaction);
    EXPECT_EQ(rec->set_takeover, sched_set_takeover);
    EXPECT_EQ(rec->samples_per_ms, 44.1);
    // The reciprocal of samples_per_ms: 1 / 44.1.
    EXPECT_EQ(rec->ms_per_sample, 0.022675736961451247);
    EXPECT_EQ(rec->samples_per_ms2, 44.1);
    EXPECT_EQ(rec->ms_per_sample2, 0.022675736961451247);
    EXPECT_NE(rec->time_dummy, nullptr);
    EXPECT_EQ(rec->reserved, 0);
    // Points at the live flag, so whoever holds the record sees each change.
    EXPECT_EQ(rec->overdrive, reinterpret_cast<char*>(&g_kiv_overdrive));
    EXPECT_EQ((void*)gensym("##_initialenable_##")->thing, (void*)1);
    EXPECT_EQ((void*)gensym("sched_start")->thing, (void*)systimer_start);
    EXPECT_EQ((void*)gensym("sched_disablequeue")->thing, (void*)sched_disablequeue);
    EXPECT_EQ((void*)gensym("sched_midipacket_scheduler")->thing, (void*)sched_midipacket_scheduler);
    EXPECT_NE(gensym("##suspend##")->thing, nullptr);
}

// The word comes back whole, 3 and not just 1, so a caller can save it and restore exactly what
// was there.
TEST_F(SchedPoll, DisablingTheQueueReturnsThePreviousWord)
{
    EXPECT_EQ(sched_disablequeue(3), 0);
    EXPECT_EQ(sched_getdisablequeue(), 3);
    EXPECT_EQ(sched_disablequeue(0), 3);
}

// The list is in key order. Each line shows the key before the logical time: 1200 with an offset
// of 5 prints as 1205.00 and 1200.00, while without an offset both are the same.
TEST_F(SchedPoll, TakedumpPostsTheTimeAndEachPendingClock)
{
    clock_at(1200.0, 5.0);
    clock_at(1300.0);
    PostCapture posts;
    sched_takedump();
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{
                                 "time 1000.0000",
                                 "  1: t  1205.00  1200.00     0",
                                 "  2: t  1300.00  1300.00     0",
                             }));
}

// Both setters return 0 and change nothing visible here except that each posts a line saying so.
TEST_F(SchedPoll, IsrAndTheUnsupportedSetters)
{
    EXPECT_EQ(isr(), 0);
    PostCapture posts;
    EXPECT_EQ(isr_set(1), 0);
    EXPECT_EQ(inisr_set(1), 0);
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{"isr_set: not supported!", "inisr_set: not supported!"}));
}

}  // namespace
