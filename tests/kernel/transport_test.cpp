// transport_test.cpp: the global transport driven by a headless loop: its
// clocks fire on their ticks, seeks move them, tempo changes keep the
// position continuous, event-list clocks play again, and the records outside
// components read are filled from it.

#include "kernel/transport_test_support.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <cmath>
#include <thread>

#include "app/kiv_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/sched_internal.h"
#include "support/next_unique_name.h"
#include "support/post_capture.h"

namespace {

// At 120 bpm and 480 ticks a quarter the transport runs 0.96 ticks a ms. From tick 100 a quarter
// alone would end at 580; the quantize of 1n, a 4/4 bar of 1920 ticks, moves it on to 1920.
TEST_F(TransportTest, AQuarterQuantizedToABarFromTickHundredFiresAtTheBar)
{
    std::vector<TaskCall> calls;
    TimeOwner* owner = time_owner_new(TIME_FLAGS_USECLOCK | TIME_FLAGS_TICKFN, &calls);
    time_set(owner->interval, {S("4n")});
    time_set(owner->quantize, {S("1n")});
    itm_resume(x);
    itm_seek(x, itm_getticks(x), 100.0, 0);
    time_schedule(owner->interval, owner->quantize);
    EXPECT_EQ(owner->interval->tclock->position, 1920.0);
    EXPECT_EQ(owner->interval->tclock->quantum, 1920);
    advance(3000.0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ticks, 1920.0);
    // 1820 ticks at 0.96 a ms, at the clock's own logical time.
    EXPECT_NEAR(calls[0].ms, 1820.0 / 0.96, 1e-9);
    object_free(owner);
}

// 960 ticks fall at 1000 ms, 962 at about 1002.08 and 964 at about 1004.17. Stopping at 1002
// leaves the second clock's own time still ahead, so its call must have come from the firing at
// 960.
TEST_F(TransportTest, AClockTwoTicksAheadRunsInTheSameFiringOneFourAheadArmsTheTickClock)
{
    Probe first, near, far;
    itm_resume(x);
    itmclock_set(probe_clock(&first, x), x, nullptr, 960.0);
    itmclock_set(probe_clock(&near, x), x, nullptr, 962.0);
    itmclock_set(probe_clock(&far, x), x, nullptr, 964.0);
    advance(1002.0);
    ASSERT_EQ(first.calls.size(), 1u);
    ASSERT_EQ(near.calls.size(), 1u);
    EXPECT_EQ(near.calls[0].ticks, 962.0) << "it reads its own position";
    EXPECT_EQ(near.calls[0].ms, first.calls[0].ms) << "in the same firing";
    EXPECT_TRUE(far.calls.empty());
    t_clock* tick = (t_clock*)x->tickclock;
    EXPECT_NE(tick->c_list, nullptr) << "armed for the clock 4 ticks ahead";
    EXPECT_NEAR(tick->c_time, 964.0 / 0.96, 1e-9);
    advance(10.0);
    ASSERT_EQ(far.calls.size(), 1u);
    EXPECT_EQ(far.calls[0].ticks, 964.0);
    for (Probe* p : {&first, &near, &far})
        object_free(p->clock);
}

TEST_F(TransportTest, MoreClocksDueThanOneFiringRunsAllRunTheLastAtTheNextFiring)
{
    std::vector<Probe> probes(301);
    itm_resume(x);
    itm_seek(x, itm_getticks(x), 480.0, 0);
    for (Probe& p : probes)
        itmclock_set(probe_clock(&p, x), x, nullptr, 480.0);
    // The tick clock is taken out of the scheduler so that itm_tick below is the first firing;
    // finding it armed afterwards then proves that itm_tick did it.
    clock_unset(x->tickclock);

    itm_tick(x);
    for (size_t i = 0; i < 300; i++)
        EXPECT_EQ(probes[i].calls.size(), 1u) << i;
    EXPECT_TRUE(probes[300].calls.empty()) << "a firing runs at most 300";
    t_clock* tick = (t_clock*)x->tickclock;
    ASSERT_NE(tick->c_list, nullptr) << "the next firing is armed at once";
    EXPECT_EQ(tick->c_time, now);

    advance(1.0);
    EXPECT_EQ(probes[300].calls.size(), 1u);
    EXPECT_EQ(probes[300].calls[0].ticks, 480.0);
    for (Probe& p : probes)
        object_free(p.clock);
}

TEST_F(TransportTest, SeeksMoveRegularClocks)
{
    struct Case {
        const char* what;
        bool running;
        double from, at, quantum, to, expected;
    };
    // Row one moves by 20 - 500 = -480, so 960 becomes 480. In row two 1440 is the first multiple
    // of 480 past 1000. In row three 998 is on no grid point, but it is 2 ticks behind the target
    // and is left alone. In the last the clock, 100 behind, ends at the target itself.
    const Case cases[] = {
        {"back by the seek's distance", true, 500, 960, 0, 20, 480},
        {"a quantized clock far behind goes to the next grid point", true, 0, 100, 480, 1000, 1440},
        {"a quantized clock within 3 ticks stays", true, 0, 998, 480, 1000, 998},
        {"a clock behind, set while stopped, goes to the new position", false, 500, 400, 0, 1000, 1000},
    };
    for (const Case& c : cases) {
        // SetUp runs again by hand so that each row starts stopped at tick 0; gtest itself calls
        // it once for the whole test.
        SetUp();
        if (c.running)
            itm_resume(x);
        itm_seek(x, itm_getticks(x), c.from, 0);
        Probe p;
        // The delay counts from the current position, so at - from puts the clock on at. In the
        // last row it is -100, behind the transport.
        itmclock_delay(probe_clock(&p, x), x, nullptr, c.at - c.from, (t_atom_long)c.quantum);
        itm_seek(x, c.from, c.to, 0);
        EXPECT_EQ(p.clock->position, c.expected) << c.what;
        object_free(p.clock);
        itm_pause(x);
    }
}

// Before the seek the quantized clock waits at 2000 and the plain one after it at 2100. The seek
// moves the plain clock by -1950 to 150, while the quantized one goes to the first bar line past
// 100, at 1920. Their order is reversed, so a list not sorted again would keep the later clock in
// front.
TEST_F(TransportTest, ASeekKeepsTheClocksInPositionOrder)
{
    Probe quantized, plain;
    itm_resume(x);
    itm_seek(x, itm_getticks(x), 2050.0, 0);
    itmclock_delay(probe_clock(&quantized, x), x, nullptr, -50.0, 1920);
    itmclock_delay(probe_clock(&plain, x), x, nullptr, 50.0, 0);
    itm_seek(x, 2050.0, 100.0, 0);
    EXPECT_EQ(quantized.clock->position, 1920.0);
    EXPECT_EQ(plain.clock->position, 150.0);
    advance(200.0);
    ASSERT_EQ(plain.calls.size(), 1u) << "not held back behind the later clock";
    EXPECT_EQ(plain.calls[0].ticks, 150.0);
    object_free(quantized.clock);
    object_free(plain.clock);
}

TEST_F(TransportTest, TempoSixtyHalvesTheRateAndKeepsThePositionContinuous)
{
    itm_resume(x);
    advance(1000.0);
    EXPECT_DOUBLE_EQ(itm_getticks(x), 960.0);
    EXPECT_DOUBLE_EQ(x->ticksperms, 0.96);
    // The rate changes with no time passing, so the position has to read 960 on both sides. Worked
    // out as all the elapsed time at the new rate, it would fall to 1000 * 0.48 = 480.
    object_attr_setfloat(x, gensym("tempo"), 60.0);
    EXPECT_DOUBLE_EQ(x->ticksperms, 0.48);
    EXPECT_DOUBLE_EQ(itm_mstoticks(x, 1.0), 0.48);
    EXPECT_DOUBLE_EQ(itm_getticks(x), 960.0);
    advance(1000.0);
    EXPECT_DOUBLE_EQ(itm_getticks(x), 1440.0);
}

TEST_F(TransportTest, ATempoOfZeroOrLessOrNotANumberIsRefused)
{
    // NaN fails any ordered comparison and infinity is above zero, so a plain test for zero or
    // less would let both through; the setter has to turn them away too, with the same message.
    for (double bad : {0.0, -10.0, (double)NAN, (double)INFINITY}) {
        PostCapture posts;
        object_attr_setfloat(x, gensym("tempo"), bad);
        EXPECT_EQ(object_attr_getfloat(x, gensym("tempo")), 120.0) << bad;
        ASSERT_FALSE(posts.lines().empty()) << bad;
        EXPECT_EQ(posts.lines().back().text, "cannot set master clock tempo negative or zero");
        EXPECT_EQ(posts.lines().back().kind, 1);
    }
}

TEST_F(TransportTest, NextBeatInSixEightCountsToTheNextEighth)
{
    itm_settimesignature(x, 6, 8);
    struct Case {
        double at, expected;
    };
    // A beat in 6/8 is an eighth, 240 ticks: from 250 the next is at 480, 230 away. On a beat the
    // distance is 0, not a whole beat, and from -100 the next beat is at 0.
    const Case cases[] = {{100, 140}, {240, 0}, {250, 230}, {-100, 100}};
    for (const Case& c : cases) {
        itm_seek(x, itm_getticks(x), c.at, 0);
        EXPECT_EQ(itm_nextbeat(x), c.expected) << c.at;
    }
    EXPECT_EQ(itm_nextunit(x, 0.0), 0.0);
    EXPECT_EQ(itm_nextunit(x, -480.0), 0.0);
}

TEST_F(TransportTest, OddTimeSignaturesAreRefused)
{
    struct Case {
        t_atom_long n, d, expect_n, expect_d;
    };
    // A refused signature leaves the 4/4 set just before it. A denominator of 0 is not refused but
    // taken as 1, so 3/0 gives 3/1.
    const Case cases[] = {{0, 4, 4, 4}, {-3, 4, 4, 4}, {3, -4, 4, 4}, {3, 0, 3, 1}};
    for (const Case& c : cases) {
        itm_settimesignature(x, 4, 4);
        itm_settimesignature(x, c.n, c.d);
        t_atom_long n = 0, d = 0;
        itm_gettimesignature(x, &n, &d);
        EXPECT_EQ(n, c.expect_n) << c.n << "/" << c.d;
        EXPECT_EQ(d, c.expect_d) << c.n << "/" << c.d;
    }
}

TEST_F(TransportTest, PauseHoldsThePositionAndResumeGoesOnFromIt)
{
    itm_resume(x);
    advance(500.0);
    itm_pause(x);
    double held = itm_getticks(x);
    EXPECT_DOUBLE_EQ(held, 480.0);
    // Scheduler time goes on for 500 ms during the pause. Resuming must not count that gap: the
    // end is 960, from 1000 running ms, not 1440.
    advance(500.0);
    EXPECT_EQ(itm_getticks(x), held);
    EXPECT_EQ(itm_getstate(x), 0);
    itm_resume(x);
    advance(500.0);
    EXPECT_DOUBLE_EQ(itm_getticks(x), 960.0);
}

TEST_F(TransportTest, EventListClocksStayAndPlayAgainAfterASeekBack)
{
    Probe p;
    itm_resume(x);
    itmclock_set(probe_clock(&p, x, 1), x, nullptr, 480.0);
    advance(600.0);
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].ticks, 480.0);
    EXPECT_EQ(linklist_getsize(x->permanent), 1);
    // The clock is not set a second time: being permanent it stayed in its list at 480, and the
    // seek puts it ahead of the transport again. Unlike the regular clocks in the seek table it
    // isn't moved by the distance.
    itm_seek(x, itm_getticks(x), 0.0, 0);
    advance(600.0);
    ASSERT_EQ(p.calls.size(), 2u);
    EXPECT_EQ(p.calls[1].ticks, 480.0);
    itmclock_unset(p.clock);
    EXPECT_EQ(linklist_getsize(x->permanent), 0);
    object_free(p.clock);
}

TEST_F(TransportTest, FreeingOneOfTwoTransportsOfANameLeavesTheOtherFindable)
{
    for (int first_goes : {0, 1}) {
        t_object* other = scheduler_new();
        t_symbol* name = gensym(first_goes ? "transport_test_twins_a" : "transport_test_twins_b");
        t_itm* a = itm_new(name, nullptr, nullptr);
        t_itm* b = itm_new(name, other, nullptr);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(itm_getnamed(name, nullptr, nullptr, 0), a);
        EXPECT_EQ(itm_getnamed(name, other, nullptr, 0), b);
        t_itm* gone = first_goes ? a : b;
        t_itm* kept = first_goes ? b : a;
        object_free(gone);
        EXPECT_EQ(itm_getnamed(name, kept->sched, nullptr, 0), kept);
        // The freed transport's scheduler now finds nothing and doesn't fall back to the twin on
        // the other one. With a last argument of 0, a miss makes no transport.
        EXPECT_EQ(itm_getnamed(name, gone == a ? nullptr : other, nullptr, 0), nullptr);
        object_free(kept);
        EXPECT_EQ(itm_getnamed(name, nullptr, nullptr, 0), nullptr);
        object_free(other);
    }
}

TEST_F(TransportTest, TheEmptyNameAndDefaultFindTheGlobalTransport)
{
    EXPECT_EQ(itm_getnamed(gensym(""), nullptr, nullptr, 0), x);
    EXPECT_EQ(itm_getnamed(gensym("<default>"), nullptr, nullptr, 0), x);
    EXPECT_EQ(itm_getname(x), gensym("internal"));
    EXPECT_EQ(x->refcount.load(), 2);
}

TEST_F(TransportTest, TheSyncRecordFillsFromTheTransport)
{
    t_itm_syncrecord* r = (t_itm_syncrecord*)gensym("##plugsync_host##")->thing;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->transport, x);
    itm_resume(x);
    // Tick 2500 is 580 into the second bar, which is 100 into its second beat; bars and beats
    // count from 1. A beat at 120 bpm is 500 ms, 22050 samples at 44100.
    itm_seek(x, itm_getticks(x), 2500.0, 0);
    r->update(r);
    EXPECT_DOUBLE_EQ(r->quarternotes, 2500.0 / 480.0);
    EXPECT_EQ(r->numerator, 4);
    EXPECT_EQ(r->denominator, 4);
    EXPECT_EQ(r->quartersperbeat, 1.0f);
    EXPECT_EQ(r->bar, 2);
    EXPECT_EQ(r->beat, 2);
    EXPECT_DOUBLE_EQ(r->beatfraction, 100.0 / 480.0);
    EXPECT_DOUBLE_EQ(r->samplesperbeat, 22050.0);
    EXPECT_EQ(r->state, 1);
    EXPECT_EQ(r->flags, 0x1eu);
    EXPECT_EQ(r->tempo, 120.0);
    EXPECT_EQ(r->header, 0u);
}

TEST_F(TransportTest, AnOutsideSourceGivesPositionTempoAndSignature)
{
    t_itm_clocksource* s = itm_clocksource_getnamed(gensym("transport_test_host"), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(itm_clocksource_getnamed(gensym("transport_test_host"), 0), s);
    EXPECT_EQ(itm_clocksource_getnamed(gensym("transport_test_nobody"), 0), nullptr);
    t_itm* y = itm_new(gensym("transport_test_synced"), nullptr, gensym("transport_test_host"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(itm_getstate(y), 0);
    EXPECT_EQ(itm_getticks(y), 0.0);
    EXPECT_EQ(object_attr_getfloat(y, gensym("tempo")), 127.0);
    EXPECT_EQ(object_attr_getfloat(y, gensym("sr")), 44100.0);
    object_attr_setfloat(y, gensym("sr"), 1000.0);
    EXPECT_EQ(object_attr_getfloat(y, gensym("sr")), 44100.0) << "the source's to say";
    EXPECT_EQ(object_attr_getlong(y, gensym("externalsync")), 1);
    EXPECT_EQ(object_attr_getlong(x, gensym("externalsync")), 0);
    long count = 0;
    t_symbol** names = nullptr;
    itm_getclocksources(&count, &names);
    bool listed = false;
    for (long i = 0; i < count; i++)
        listed = listed || names[i] == gensym("transport_test_host");
    EXPECT_TRUE(listed);
    // The array is the caller's to free; the symbols in it are not.
    if (names)
        sysmem_freeptr(names);
    object_free(y);
}

TEST_F(TransportTest, TheDumpListsEachClockWithItsOwner)
{
    Probe p;
    itmclock_set(probe_clock(&p, x), x, nullptr, 100.0);
    // A null arg leaves the dump no owner to name. The transport stays stopped, so the clock
    // doesn't fire in this state.
    p.clock->arg = nullptr;
    PostCapture posts;
    itm_dump(x);
    // The whole output is compared, so a clock that another test left on the global transport
    // would break this one. Tests must free the clocks they make.
    std::vector<std::string> expected = {"internal regular list:", "<no owner> 100.00",
                                         "internal permanent list:", "internal current eventlist:"};
    EXPECT_EQ(posts.texts(), expected);
    object_free(p.clock);
}

TEST_F(TransportTest, NamedEventListsAreMadeSwitchedAndDeleted)
{
    Probe p;
    probe_clock(&p, x, 1);
    itmclock_set(p.clock, x, gensym("verse"), 960.0);
    t_linklist* verse = itm_switcheventlist(x, gensym("verse"));
    ASSERT_NE(verse, nullptr);
    EXPECT_EQ(linklist_getindex(verse, 0), p.clock);
    EXPECT_EQ(x->eventlistseek, 1);
    EXPECT_EQ(itm_switcheventlist(x, gensym("chorus")), nullptr) << "no list is made";
    EXPECT_EQ(itm_switcheventlist(x, nullptr), x->permanent);
    long count = 0;
    t_symbol** names = nullptr;
    itm_geteventlistnames(x, &count, &names);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], gensym("verse"));
    sysmem_freeptr(names);

    // verse is made current again so that deleting it has to fall back to the permanent list.
    // Before that come deletes of a name with no list and of no name.
    itm_switcheventlist(x, gensym("verse"));
    itm_deleteeventlist(x, gensym("chorus"));
    itm_deleteeventlist(x, nullptr);
    itm_deleteeventlist(x, gensym("verse"));
    EXPECT_EQ(x->currentlist, x->permanent);
    EXPECT_EQ(p.clock->itm, nullptr) << "its list went with the name";
    itmclock_unset(p.clock);
    object_free(p.clock);
}

TEST_F(TransportTest, AnOutsideSynchroniserDrivesTheTransportByNotifications)
{
    t_itm_clocksource* s = itm_clocksource_getnamed(gensym("transport_test_sync"), 1);
    t_itm* y = itm_new(gensym("transport_test_driven"), nullptr, gensym("transport_test_sync"));
    ASSERT_NE(y, nullptr);
    // The source answers from the transport's own settings, as a host would.
    s->getstate = [](t_itm_clocksource*, t_itm* t) -> t_atom_long { return t->state; };
    // The data pointer itself is the value here: non-null for running, null for stopped.
    object_notify(s, gensym("updatestate"), (void*)1);
    EXPECT_EQ(itm_getstate(y), 1);
    double tempo = 90.0;
    object_notify(s, gensym("tempo"), &tempo);
    EXPECT_EQ(y->lastsettempo, 90.0);
    // The receiver gets an untyped pointer, so the order and types of these fields are the
    // message's format and must match what it reads.
    struct {
        t_atom_long n, d;
        double originpos;
        t_atom_long originbar;
    } signature = {7, 8, 0.0, 1};
    object_notify(s, gensym("timesigchanged"), &signature);
    EXPECT_EQ(y->numerator, 7);
    EXPECT_EQ(y->denominator, 8);
    Probe p;
    itmclock_set(probe_clock(&p, y), y, nullptr, 500.0);
    // From 0 to 200: the waiting clock moves by that distance, 500 + 200 = 700.
    double seek[2] = {0.0, 200.0};
    object_notify(s, gensym("seek"), seek);
    EXPECT_EQ(p.clock->position, 700.0);
    object_notify(s, gensym("updatestate"), nullptr);
    EXPECT_EQ(itm_getstate(y), 0);
    object_free(p.clock);
    object_free(y);
}

// A clock that sets itself again 24 ticks on at every firing.
struct Chain {
    t_itmclock* clock = nullptr;
    t_itm* itm = nullptr;
    // Atomic because the timer thread adds to it while the main thread reads it.
    std::atomic<long> firings{0};
};

// One lost re-arm ends the chain for good, which is what the test watches for. 24 ticks take 25 ms
// at 120 bpm and 15 ms at 200.
void chain_fire(Chain* c)
{
    c->firings.fetch_add(1);
    itmclock_delay(c->clock, c->itm, nullptr, 24.0, 0);
}

TEST_F(TransportTest, ChangesFromTheMainThreadMeetFiringsOnTheTimerThread)
{
    Chain chain;
    chain.itm = x;
    chain.clock = itmclock_new(&chain, nullptr, (method)chain_fire, nullptr, 0);
    // Its calls vector has no lock and fills on the timer thread, so the test doesn't read it.
    Probe other;
    probe_clock(&other, x);
    itm_resume(x);
    g_kiv_overdrive.store(1);
    systimer_setinterval(1.0);
    sched_start();
    itmclock_delay(chain.clock, x, nullptr, 24.0, 0);
    // The passes sleep for at least 90 ms in all, so firings of the chain fall among the changes.
    // Setting the probe on every pass and unsetting it on every third alters the clock list while
    // the other thread may be running it.
    for (int i = 0; i < 300; i++) {
        object_attr_setfloat(x, gensym("tempo"), i % 2 ? 200.0 : 120.0);
        double pos = itm_getticks(x);
        itm_seek(x, pos, pos + 1.0, 0);
        itmclock_delay(other.clock, x, nullptr, 5.0, 0);
        if (i % 3 == 0)
            itmclock_unset(other.clock);
        itm_settimesignature(x, i % 2 ? 3 : 4, 4);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // The count is taken after the last change, so a higher one shows a later firing. The wait
    // ends at the first such firing and gives up after 5000 sleeps of 1 ms.
    long seen = chain.firings.load();
    bool alive = false;
    for (int i = 0; i < 5000 && !alive; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        alive = chain.firings.load() > seen;
    }
    // The timer is stopped and the transport paused before the clocks are freed, since a firing
    // uses chain and other, which live on this stack.
    g_kiv_overdrive.store(0);
    systimer_stop();
    itm_pause(x);
    EXPECT_TRUE(alive) << "the chain goes on after the changes";
    EXPECT_GT(seen, 0);
    object_free(chain.clock);
    object_free(other.clock);
}

}  // namespace

// Makers that registered under a unique name once went on using the object
// the registry freed when the name was taken: each now answers none, leaves
// the holder alone, and makes one the next time.
TEST(UniqueNameTaken, MakersAnswerNoneAndLeaveTheHolder)
{
    // Called before any name is predicted, so whatever it registers can't use up a name between
    // next_unique_name and a maker.
    itm_getglobal();
    struct Maker {
        const char* what;
        const char* name_space;
        std::function<void*()> make;
    };
    int source = 0;
    const Maker makers[] = {
        {"transport", "nobox", [] { return (void*)itm_new(gensym("uniquetaken"), nullptr, nullptr); }},
        {"clock source", "nobox",
         [&source] {
             // A new name on each call, since a name already in use would answer the existing
             // source and make nothing.
             std::string name = "uniquetaken_source" + std::to_string(source++);
             return (void*)itm_clocksource_getnamed(gensym(name.c_str()), 1);
         }},
        {"message stack", "stack",
         [] {
             void* made = nullptr;
             // A new thread has no stack yet, so the call has to make one. The thread has ended by
             // the time the pointer is returned, and the test just compares it with null.
             std::thread([&made] { made = msg_stack_current(); }).join();
             return made;
         }},
    };
    for (const Maker& m : makers) {
        t_symbol* next = next_unique_name();
        ASSERT_NE(next, nullptr) << m.what;
        auto* holder = (t_object*)linklist_new();
        ASSERT_EQ(object_register(gensym(m.name_space), next, holder), holder) << m.what;
        EXPECT_EQ(m.make(), nullptr) << m.what;
        EXPECT_EQ(object_findregistered(gensym(m.name_space), next), holder) << m.what;
        // The holder still has its name here, so a success means that the maker went on to another
        // one. That is why the holder is freed last.
        void* made = m.make();
        EXPECT_NE(made, nullptr) << m.what;
        if (made && std::string(m.what) == "transport")
            object_free(made);
        object_free(holder);
    }
}
