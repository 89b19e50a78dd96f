// clocks_test.cpp: clocks fire once at their scheduler's logical time, in
// the order they were set; the owner's freeing removes its pending clocks;
// freeing a scheduler lets go of its clocks; chained schedulers alias the
// global one. Each test drives a scheduler of its own with scheduler_run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"

namespace {

// Callbacks append one of these per firing to g_fired, and the tests read the vector back once
// scheduler_run has returned. The tag tells which clock ran, and the time is what
// kiv_clock_gettime answered inside the callback, so order and logical time can be checked
// separately. A typical test makes clocks with make_clock, sets them against a scheduler standing
// at 1000.0, runs it up to a chosen time and compares the record.
struct Firing {
    int tag;
    double time;
};

// Has no lock, so only callbacks that run on the test's own thread may write here. The test with a
// runner thread counts in an atomic FireCount instead.
std::vector<Firing> g_fired;

// A clock's argument: a tag and, optionally, how often it sets itself again.
struct Probe {
    int tag;
    // Filled in by make_clock; probe_fire needs it to set the same clock again.
    void* clock;
    int again;
    // An absolute time for clock_fset, not a delay.
    double again_at;
};

// The firing is logged before the clock is set again, and again counts the repeats still allowed:
// 0 fires once per setting, 1000 allows 1001 firings.
void probe_fire(Probe* p)
{
    g_fired.push_back({p->tag, kiv_clock_gettime()});
    if (p->again > 0) {
        p->again--;
        clock_fset(p->clock, p->again_at);
    }
}

// An object with an extended header, to own clocks and name a scheduler.
struct Owned {
    t_object ob;
    void* obex;
};

// The static local registers the class on the first call, and later calls return that same class,
// so tests can call this freely.
t_class* owned_class()
{
    static t_class* c = [] {
        t_class* k = class_new("clocks_test_owned", (method)nullptr, (method)nullptr,
                               sizeof(Owned), nullptr, 0);
        // Tells the object code where the extended header lies; the #S and #P entries that tests
        // store on these objects depend on it.
        class_obexoffset_set(k, offsetof(Owned, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The tag is the low byte of the argument's address. x is not dereferenced, so a clock whose
// argument has been set to null can still fire this and logs tag 0.
void owned_fire(t_object* x) { g_fired.push_back({(int)(intptr_t)x & 0xff, kiv_clock_gettime()}); }

// Gives each test a scheduler of its own, standing at 1000.0, so a clock set to 1050.0 is 50
// ahead. Clocks listed in the fixture are freed after the test body, without being run.
class Clocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fired.clear();
        sched = scheduler_new();
        ASSERT_NE(sched, nullptr);
        scheduler_settime(sched, 1000.0);
    }
    void TearDown() override
    {
        // Clocks go before the scheduler they may still be pending on. A test that frees the
        // scheduler itself sets sched to null, and the check below then skips it.
        for (void* c : clocks)
            clock_free(c);
        if (sched)
            object_free(sched);
    }
    // The Probe is the callback's argument and usually a local of the test body, so it is gone by
    // the time TearDown runs; nothing may run the clock after that. Passing on puts the clock on
    // another scheduler than the fixture's.
    void* make_clock(Probe* p, t_object* on = nullptr)
    {
        void* c = clock_new_withscheduler(p, (method)probe_fire, on ? on : sched);
        p->clock = c;
        clocks.push_back(c);
        return c;
    }
    std::vector<int> tags() const
    {
        std::vector<int> out;
        for (const Firing& f : g_fired)
            out.push_back(f.tag);
        return out;
    }
    t_object* sched = nullptr;
    std::vector<void*> clocks;
};

TEST_F(Clocks, FdelayFiresAtExactlyTheDelayAfterNow)
{
    Probe p = {1, nullptr, 0, 0};
    void* c = make_clock(&p);
    clock_fdelay(c, 100.0);
    // Now is 1000.0, so a delay of 100.0 is due at 1100.0. A run up to 1099.0 must leave it
    // pending, and a run up to exactly 1100.0 must fire it.
    scheduler_run(sched, 1099.0);
    EXPECT_TRUE(g_fired.empty());
    scheduler_run(sched, 1100.0);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].time, 1100.0);
    scheduler_run(sched, 2000.0);
    EXPECT_EQ(g_fired.size(), 1u) << "a clock runs once per setting";
    // A run leaves the scheduler at the time it was given, even when no clock was due on the way.
    double now = 0;
    scheduler_gettime(sched, &now);
    EXPECT_EQ(now, 2000.0);
}

TEST_F(Clocks, EqualTimesRunInTheOrderSetAndResettingMovesBehind)
{
    Probe a = {1, nullptr, 0, 0}, b = {2, nullptr, 0, 0}, c = {3, nullptr, 0, 0};
    clock_fset(make_clock(&a), 1050.0);
    clock_fset(make_clock(&b), 1050.0);
    clock_fset(make_clock(&c), 1050.0);
    // Setting a again to the time it already has takes it out and puts it behind its equals: 1, 2,
    // 3 becomes 2, 3, 1.
    clock_fset(a.clock, 1050.0);
    scheduler_run(sched, 1050.0);
    EXPECT_EQ(tags(), (std::vector<int>{2, 3, 1}));
}

TEST_F(Clocks, UnsetRemovesAndResetMovesToTheNewTime)
{
    Probe a = {1, nullptr, 0, 0}, b = {2, nullptr, 0, 0};
    clock_fset(make_clock(&a), 1010.0);
    clock_fset(make_clock(&b), 1020.0);
    // Moves b from 1020.0 to 1005.0; the single firing at 1005.0 shows that the earlier setting
    // left no second entry behind.
    clock_fset(b.clock, 1005.0);
    clock_unset(a.clock);
    clock_unset(a.clock);  // unsetting an unset clock does nothing
    scheduler_run(sched, 1100.0);
    ASSERT_EQ(tags(), (std::vector<int>{2}));
    EXPECT_EQ(g_fired[0].time, 1005.0);
}

TEST_F(Clocks, NegativeDelaysAreDueAtOnce)
{
    Probe a = {1, nullptr, 0, 0}, b = {2, nullptr, 0, 0};
    // The integer call treats -5 as no delay and gives 1000.0, while the float call keeps the sign
    // and gives 995.0. That is why b, set second, runs first.
    clock_delay(make_clock(&a), -5);
    clock_fdelay(make_clock(&b), -5.0);
    EXPECT_EQ(((t_clock*)a.clock)->c_time, 1000.0);
    EXPECT_EQ(((t_clock*)b.clock)->c_time, 995.0);
    scheduler_run(sched, 1000.0);
    EXPECT_EQ(tags(), (std::vector<int>{2, 1}));
}

TEST_F(Clocks, AClockThatSetsItselfDueRunsAgainUntilTheThrottle)
{
    t_atom_long throttle = 0;
    sched_setpollthrottle(-1, &throttle);
    // Each firing sets the clock to 1000.0 again, which is still due in the same run, so only the
    // throttle ends the run. The 1000 repeats allow 1001 firings, enough for two full runs as long
    // as the throttle is at most 500.
    Probe p = {1, nullptr, 1000, 1000.0};
    clock_fset(make_clock(&p), 1000.0);
    scheduler_run(sched, 1000.0);
    EXPECT_EQ((t_atom_long)g_fired.size(), throttle);
    scheduler_run(sched, 1000.0);
    EXPECT_EQ((t_atom_long)g_fired.size(), 2 * throttle) << "the rest waits for the next run";
}

struct SlopCase {
    double previous_until;
    double shown;
};

TEST_F(Clocks, ALateClockShowsItsOwnTimeOnlyWithinTheSlop)
{
    double old = 0;
    // The slop is not tied to one scheduler, so the old value is kept and put back at the end for
    // the tests that follow.
    sched_setslop(&old, 25.0);
    // With a slop of 25, a clock for 100.0 set when the scheduler stands at 110.0 is 10 late and
    // shows its own 100.0. At 130.0 it is 30 late, beyond the slop, and shows 150.0, the time the
    // run goes up to.
    const SlopCase cases[] = {{110.0, 100.0}, {130.0, 150.0}};
    for (const SlopCase& k : cases) {
        g_fired.clear();
        // No clock is pending here; the run just places the scheduler. It moves time backwards,
        // from 1000.0 to 110.0 and later from 150.0 to 130.0.
        scheduler_run(sched, k.previous_until);
        Probe p = {1, nullptr, 0, 0};
        clock_fset(make_clock(&p), 100.0);
        scheduler_run(sched, 150.0);
        ASSERT_EQ(g_fired.size(), 1u);
        EXPECT_EQ(g_fired[0].time, k.shown) << k.previous_until;
    }
    sched_setslop(nullptr, old);
}

TEST_F(Clocks, OffsetsOrderTheListButTheLogicalTimeIsShown)
{
    double old = 0;
    sched_setslop(&old, 25.0);
    Probe a = {1, nullptr, 0, 0}, b = {2, nullptr, 0, 0};
    clock_fset(make_clock(&a), 1010.0);
    // The offset gives b a sorting key of 1020 - 15 = 1005, ahead of a at 1010.0, yet its callback
    // still sees 1020.0.
    clock_fset2(make_clock(&b), 1020.0, -15.0);
    scheduler_run(sched, 1030.0);
    ASSERT_EQ(tags(), (std::vector<int>{2, 1}));
    EXPECT_EQ(g_fired[0].time, 1020.0);
    sched_setslop(nullptr, old);
}

TEST_F(Clocks, EverytimeClocksRunAtEveryRunNewestFirstUntilUnset)
{
    Probe a = {1, nullptr, 0, 0}, b = {2, nullptr, 0, 0};
    // Such a clock has no due time and runs once in each pass. b was added last and so leads: two
    // runs give 2, 1, 2, 1.
    clock_everytime_set(make_clock(&a));
    clock_everytime_set(make_clock(&b));
    scheduler_run(sched, 1001.0);
    scheduler_run(sched, 1002.0);
    EXPECT_EQ(tags(), (std::vector<int>{2, 1, 2, 1}));
    clock_unset(b.clock);
    g_fired.clear();
    scheduler_run(sched, 1003.0);
    EXPECT_EQ(tags(), (std::vector<int>{1}));
}

TEST_F(Clocks, ShiftMovesTheTimeAndThePendingClocks)
{
    Probe p = {1, nullptr, 0, 0};
    clock_fset(make_clock(&p), 1050.0);
    // The present and the pending time move together, 1000 to 1100 and 1050 to 1150, so the clock
    // still has 50 to wait.
    scheduler_shift(sched, 100.0);
    double now = 0;
    scheduler_gettime(sched, &now);
    EXPECT_EQ(now, 1100.0);
    scheduler_run(sched, 1149.0);
    EXPECT_TRUE(g_fired.empty());
    scheduler_run(sched, 1150.0);
    EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(Clocks, FreeingTheOwnerRemovesItsPendingClocksAndTheClockStaysUsable)
{
    t_object* x = (t_object*)object_alloc(owned_class());
    ASSERT_NE(x, nullptr);
    // Must come before clock_new, which picks the scheduler from its argument at creation. Without
    // #S the clock would go to the global scheduler.
    object_obex_store(x, gensym("#S"), sched);
    void* c = clock_new(x, (method)owned_fire);
    clocks.push_back(c);
    ASSERT_EQ(((t_clock*)c)->c_sched, sched);
    EXPECT_EQ(((t_clock*)c)->c_owner, x);
    // Making the clock marks its owner at once, before the clock is ever set.
    EXPECT_TRUE(object_obex_flags_get(x) & OBEX_FLAG_NEEDSCHEDPURGE);
    clock_fdelay(c, 10.0);
    // c is pending for 1010.0 at this point; the run up to 2000.0 passes that time and would call
    // owned_fire if the entry had survived.
    object_free(x);
    scheduler_run(sched, 2000.0);
    EXPECT_TRUE(g_fired.empty());

    // The clock itself stays valid: with an argument that is no longer an
    // object, it fires again once set (the function only logs a tag).
    auto setowner = (void (*)(t_clock*, t_object*))(void*)gensym("clock_setowner")->thing;
    ASSERT_EQ(setowner, &clock_setowner) << "published for code that cannot link to it";
    // x has been freed, so both the owner and the argument are cleared before the clock is set
    // again. The scheduler stands at 2000.0 by then, which makes it due at 2010.0.
    setowner((t_clock*)c, nullptr);
    ((t_clock*)c)->c_arg = nullptr;
    clock_fdelay(c, 10.0);
    scheduler_run(sched, 2010.0);
    EXPECT_EQ(g_fired.size(), 1u);
}

// Walks the scheduler's list of timed clocks inside its clock region, because another thread may
// change the list meanwhile. The region is fetched once so that enter and exit use the same one
// even if chaining changes the scheduler's answer.
bool listed(t_object* sched, void* clock)
{
    t_critical region = scheduler_get_clock_critical(sched);
    critical_enter(region);
    bool found = false;
    for (t_clock* c = *scheduler_getclkset(sched); c; c = c->c_next)
        found = found || c == clock;
    critical_exit(region);
    return found;
}

TEST_F(Clocks, FreeingTheOwnerReachesTheGlobalAndMainThreadSchedulers)
{
    t_object* x = (t_object*)object_alloc(owned_class());
    t_object* global = scheduler_getglobal(0);
    t_object* main = scheduler_getglobal(1);
    // x has no #S, so this clock lands on the global scheduler; the next one names the main-thread
    // scheduler outright.
    void* on_global = clock_new(x, (method)owned_fire);
    void* on_main = clock_new_withscheduler(x, (method)owned_fire, main);
    clocks.push_back(on_global);
    clocks.push_back(on_main);
    // Far enough ahead that neither clock falls due during the test, so only freeing x can take
    // them off their lists.
    clock_fdelay(on_global, 1e9);
    clock_fdelay(on_main, 1e9);
    ASSERT_TRUE(listed(global, on_global));
    ASSERT_TRUE(listed(main, on_main));
    object_free(x);
    EXPECT_FALSE(listed(global, on_global));
    EXPECT_FALSE(listed(main, on_main));
}

TEST_F(Clocks, FreeingASchedulerLetsGoOfItsClocks)
{
    // Covers the three states a clock can be in when its scheduler goes: pending at a time,
    // running at every pass, and never set.
    Probe a = {1, nullptr, 0, 0}, b = {2, nullptr, 0, 0}, idle = {3, nullptr, 0, 0};
    clock_fset(make_clock(&a), 1050.0);
    clock_everytime_set(make_clock(&b));
    make_clock(&idle);
    object_free(sched);
    sched = nullptr;
    for (void* c : clocks) {
        EXPECT_EQ(((t_clock*)c)->c_sched, nullptr);
        EXPECT_EQ(((t_clock*)c)->c_list, nullptr);
    }
    // Now on the global scheduler: setting and unsetting work there.
    clock_fdelay(a.clock, 1e9);
    // A clock left without a scheduler uses the global list, which is also what a null scheduler
    // stands for here.
    EXPECT_EQ(((t_clock*)a.clock)->c_list, scheduler_getclkset(nullptr));
    clock_unset(a.clock);
    EXPECT_EQ(((t_clock*)a.clock)->c_list, nullptr);
}

TEST_F(Clocks, ChainingMovesPendingClocksIntoTheGlobalListAndBack)
{
    t_object* global = scheduler_getglobal(0);
    Probe p = {1, nullptr, 0, 0};
    // The offset makes the sorting key differ from the time, so the check on c_keytime below can
    // show that the move resets it to 1e9.
    clock_fset2(make_clock(&p), 1e9, 5.0);
    t_atom on;
    // A value other than 0 or 1, to show that s_chained stores plain 1.
    atom_setlong(&on, 7);
    EXPECT_EQ(object_attr_setvalueof(sched, gensym("chaintoglobal"), 1, &on), 0);
    EXPECT_EQ(((t_scheduler*)sched)->s_chained.load(), 1);
    t_clock* c = (t_clock*)p.clock;
    EXPECT_EQ(c->c_list, scheduler_getclkset(global));
    EXPECT_EQ(c->c_time, 1e9);
    EXPECT_EQ(c->c_keytime, 1e9) << "the move drops the offset";
    // Chained schedulers guard their clocks with the global scheduler's region, since the clocks
    // now sit in its list.
    EXPECT_EQ(scheduler_get_clock_critical(sched), scheduler_get_clock_critical(global));

    double mine = 0, theirs = 0;
    scheduler_gettime(sched, &mine);
    scheduler_gettime(global, &theirs);
    EXPECT_EQ(mine, theirs);

    // Unchaining moves the pending clock back into the scheduler's own list; setting the attribute
    // without a value is refused with -1.
    EXPECT_EQ(scheduler_chaintoglobal(sched, 0), 0);
    EXPECT_EQ(c->c_list, &((t_scheduler*)sched)->s_clocks);
    EXPECT_EQ(object_attr_setvalueof(sched, gensym("chaintoglobal"), 0, nullptr), -1);
}

TEST_F(Clocks, AnUnchainedSchedulerMakesOtherThreadsPossible)
{
    // Whatever other tests left behind, this unchained one counts.
    EXPECT_EQ(scheduler_any_threads_possible(), 1);
    scheduler_chaintoglobal(sched, 1);
    // Read while sched is chained. Freeing it must lower the number of schedulers and the number
    // of chained ones together, or the answer could change.
    long chained = scheduler_allchainedtoglobal();
    object_free(sched);
    sched = nullptr;
    EXPECT_EQ(scheduler_allchainedtoglobal(), chained) << "freeing undoes both counts";
}

TEST_F(Clocks, AFreshSchedulerStartsFromTheGlobalTime)
{
    t_object* fresh = scheduler_new();
    // t starts at -1 so that a call which wrote nothing could not pass for a global time of 0.
    double global = 0, t = -1;
    scheduler_gettime(nullptr, &global);
    scheduler_gettime(fresh, &t);
    EXPECT_EQ(t, global);
    object_free(fresh);
}

TEST_F(Clocks, TheCurrentSchedulerIsPerThreadAndDefaultsToTheGlobalOne)
{
    t_object* global = scheduler_getglobal(0);
    EXPECT_EQ(scheduler_get(), global);
    EXPECT_EQ(scheduler_set(sched), global) << "not null when none was set";
    EXPECT_EQ(scheduler_get(), sched);
    t_object* seen = nullptr;
    // The new thread has no current scheduler even though this one has set sched. The join comes
    // before seen is read, so a plain variable is enough.
    std::thread([&] { seen = scheduler_get(); }).join();
    EXPECT_EQ(seen, global);
    double t = 0;
    clock_getftime(&t);
    EXPECT_EQ(t, 1000.0);
    // Takes sched out of this thread's current slot before TearDown frees it, and returns it as
    // the previous value.
    EXPECT_EQ(scheduler_set(nullptr), sched);
    EXPECT_EQ(scheduler_get(), global);
}

TEST_F(Clocks, FromObjectFallsBackToTheGlobalScheduler)
{
    t_object* global = scheduler_getglobal(0);
    t_object* x = (t_object*)object_alloc(owned_class());
    t_object* patcher = (t_object*)object_alloc(owned_class());
    t_object bogus = {};
    // Big enough to be read as an object header, without the magic word.
    t_ptr_int not_an_object[4] = {};
    EXPECT_EQ(scheduler_fromobject(nullptr), global);
    EXPECT_EQ(scheduler_fromobject(not_an_object), global);
    EXPECT_EQ(scheduler_fromobject(x), global) << "no #S, no #P";

    object_obex_store(x, gensym("#S"), &bogus);
    EXPECT_EQ(scheduler_fromobject(x), global) << "an invalid #S counts as absent";
    object_obex_storelong(x, gensym("#S"), 1234);
    EXPECT_EQ(scheduler_fromobject(x), global) << "so does a number";

    // Empties #S so that only the route through #P is left to find a scheduler.
    object_obex_store(x, gensym("#S"), nullptr);
    object_obex_store(x, gensym("#P"), patcher);
    EXPECT_EQ(scheduler_fromobject(x), global) << "a patcher without #S";
    object_obex_store(patcher, gensym("#S"), sched);
    EXPECT_EQ(scheduler_fromobject(x), sched);
    t_object* cached = nullptr;
    object_obex_lookup(x, gensym("#S"), &cached);
    EXPECT_EQ(cached, sched) << "the patcher's scheduler is kept for the next lookup";

    // x lets go of the patcher before the patcher is freed, so it holds no pointer to a dead
    // object.
    object_obex_store(x, gensym("#P"), nullptr);
    object_free(patcher);
    object_free(x);
}

TEST_F(Clocks, TheMainThreadSchedulerRunsAtTheGlobalTime)
{
    t_object* main = scheduler_getglobal(1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(scheduler_getglobal(1), main);
    EXPECT_NE(main, scheduler_getglobal(0));
    double global = 0;
    scheduler_gettime(nullptr, &global);
    Probe p = {1, nullptr, 0, 0};
    // Due at the global time just read, so the next tick must run it; the tick takes no time
    // argument of its own.
    clock_fset(make_clock(&p, main), global);
    scheduler_tickmainthread();
    ASSERT_EQ(g_fired.size(), 1u);
    double t = 0;
    scheduler_gettime(main, &t);
    EXPECT_EQ(t, global);
}

TEST_F(Clocks, AStoppedSchedulerDropsItsPendingClocks)
{
    Probe p = {1, nullptr, 0, 0};
    clock_fset(make_clock(&p), 1000.0);
    sched_stop();
    // The run while stopped fires nothing and also discards the pending clock, so the run after
    // the restart finds none. The clock itself can be set again.
    scheduler_run(sched, 1000.0);
    sched_restart();
    scheduler_run(sched, 1000.0);
    EXPECT_TRUE(g_fired.empty());
    clock_fset(p.clock, 1000.0);
    scheduler_run(sched, 1000.0);
    EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(Clocks, ARunIsSkippedWhileAnotherThreadHoldsTheTimerRegion)
{
    Probe p = {1, nullptr, 0, 0};
    clock_fset(make_clock(&p), 1000.0);
    // Handshake between the threads: 1 means the holder is inside the timer region, 2 lets it
    // leave.
    std::atomic<int> step{0};
    std::thread holder([&] {
        critical_enter(scheduler_get_timer_critical(sched));
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        critical_exit(scheduler_get_timer_critical(sched));
    });
    while (step != 1)
        std::this_thread::yield();
    // Has to return without waiting for the region. The holder leaves only on step 2, which is set
    // after this call, so a waiting run would hang the test.
    scheduler_run(sched, 1000.0);
    EXPECT_TRUE(g_fired.empty());
    step = 2;
    holder.join();
    // The skipped run left the clock pending, so this one still fires it.
    scheduler_run(sched, 1000.0);
    EXPECT_EQ(g_fired.size(), 1u);
}

// A clock's argument is read as an object when it could be one, so the
// counter sits in a record at least the size of an object header.
struct FireCount {
    t_ptr_int header[4] = {};
    std::atomic<int> n{0};
};

void count_fire(FireCount* c) { c->n.fetch_add(1); }

TEST_F(Clocks, ClocksAreSetAndUnsetFromOtherThreadsWhileTheSchedulerRuns)
{
    FireCount fired;
    const int kClocks = 64;
    std::vector<void*> mine;
    for (int i = 0; i < kClocks; i++) {
        mine.push_back(clock_new_withscheduler(&fired, (method)count_fire, sched));
        clocks.push_back(mine.back());
    }
    std::atomic<bool> done{false};
    std::thread runner([&] {
        // Time rises by 1.0 with each pass, so a clock set with no delay is due at the next pass
        // at the latest.
        double t = 1000.0;
        while (!done)
            scheduler_run_flags(sched, 1, t += 1.0);
    });
    std::vector<std::thread> setters;
    for (int k = 0; k < 2; k++) {
        setters.emplace_back([&, k] {
            for (int round = 0; round < 2000; round++) {
                // Setter 0 takes the even clocks and setter 1 the odd ones, and 64 being even
                // keeps them apart after wrapping. They compete with each other and the runner for
                // the list, not for a single clock.
                void* c = mine[(round * 2 + k) % kClocks];
                if (round % 3)
                    clock_fdelay(c, 0.0);
                else
                    clock_unset(c);
            }
        });
    }
    for (auto& t : setters)
        t.join();
    // On a busy machine the setters can finish before the runner's first
    // pass; one more clock, and the runner goes on until something fired.
    clock_fdelay(mine[0], 0.0);
    // The limit on spins makes a scheduler that fires nothing fail the expectation below instead
    // of hanging.
    for (int spins = 0; fired.n.load() == 0 && spins < 10000000; spins++)
        std::this_thread::yield();
    // Must be set before the join, since the runner loops until it sees it.
    done = true;
    runner.join();
    EXPECT_GT(fired.n.load(), 0);
}

}  // namespace
