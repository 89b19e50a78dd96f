// defer_test.cpp: deferred calls to the main thread (at once or queued, in
// order, purged with their receiver) and scheduled calls made by a clock of
// the receiver's scheduler.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/clocks.h"
#include "kiv/eventcontext.h"
#include "kiv/kernel.h"
#include "kiv/qelem.h"
#include "support/atom_builders.h"
#include "support/queue_drain.h"

namespace {

// A snapshot of one run of record(). The argument values are copied out of the atoms, so a test
// can check them after the call has returned.
struct call {
    std::string selector;
    t_object* receiver;
    std::vector<t_atom_long> values;
    bool on_main;
    t_object* context_object;
};

// Shared by the tests in this file and emptied by SetUp. It has no lock: calls queued by worker
// threads are expected to reach record() on the main thread, which is also where the tests read
// the list.
std::vector<call> g_calls;

void record(t_object* x, t_symbol* s, short ac, t_atom* av)
{
    call c;
    c.selector = s ? s->name : "";
    c.receiver = x;
    for (short i = 0; i < ac; i++)
        c.values.push_back(atom_getlong(av + i));
    c.on_main = systhread_ismainthread() != 0;
    // The context has to be read while the call is running. Without a current context the object
    // is recorded as null.
    t_eventcontext* ec = eventcontext_get();
    c.context_object = ec ? ec->object : nullptr;
    g_calls.push_back(c);
}

std::vector<std::string> selectors()
{
    std::vector<std::string> out;
    for (const auto& c : g_calls)
        out.push_back(c.selector);
    return out;
}

class DeferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defer_init();
        sysqelem_initclass();
        // Drain before clear: calls left over from an earlier test still run through record() and
        // land in g_calls, and the next line then discards them. In the other order they would
        // count towards this test.
        drain_queue();
        g_calls.clear();
        // A linklist serves as receiver because the tests need a real object that can be freed,
        // not any behaviour of its own.
        receiver_ = (t_object*)linklist_new();
    }
    void TearDown() override
    {
        // Pending calls run while their receiver still exists. A test that frees the receiver
        // itself sets the pointer to null, so that it is not freed a second time here.
        drain_queue();
        if (receiver_)
            object_free(receiver_);
    }
    t_object* receiver_ = nullptr;
};

TEST_F(DeferTest, OnTheMainThreadCallsAtOnceAndReturnsNull)
{
    t_atom a[1];
    atom_setlong(a, 7);
    // A null result goes with a call that ran before defer returned. Nothing was queued, which the
    // queue count at the end confirms.
    EXPECT_EQ(defer(receiver_, record, gensym("now"), 1, a), nullptr);
    EXPECT_EQ(defer_medium(receiver_, record, gensym("medium"), 0, nullptr), nullptr);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].values, std::vector<t_atom_long>({7}));
    EXPECT_EQ(qelem_queue_count(), 0);
}

TEST_F(DeferTest, FromAnotherThreadRunsOnTheMainThreadAtTheNextService)
{
    void* made = nullptr;
    std::thread worker([&] {
        // These atoms live on the worker's stack and are gone when the main thread serves the
        // queue, so receiving {1, 2} later shows that the call kept its own copy.
        t_atom a[2];
        atom_setlong(a, 1);
        atom_setlong(a + 1, 2);
        made = defer(receiver_, record, gensym("later"), 2, a);
    });
    worker.join();
    EXPECT_NE(made, nullptr);
    EXPECT_TRUE(g_calls.empty());
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].on_main);
    EXPECT_EQ(g_calls[0].receiver, receiver_);
    EXPECT_EQ(g_calls[0].values, std::vector<t_atom_long>({1, 2}));
}

TEST_F(DeferTest, QueuedCallsKeepTheirOrderAndFrontGoesFirst)
{
    t_atom a[1];
    atom_setlong(a, 1);
    defer_low(receiver_, record, gensym("first"), 1, a);
    // The call holds a copy: changing the caller's atoms afterwards is harmless.
    atom_setlong(a, 99);
    defer_low(receiver_, record, gensym("second"), 0, nullptr);
    defer_front(receiver_, record, gensym("front"), 0, nullptr);
    sched_dequeue();
    // The queue grows as [first], [first, second], [front, first, second]: the call added last
    // runs first. That puts "first" at index 1, where the value must be the 1 passed in and not
    // the later 99.
    EXPECT_EQ(selectors(), std::vector<std::string>({"front", "first", "second"}));
    EXPECT_EQ(g_calls[1].values, std::vector<t_atom_long>({1}));
}

TEST_F(DeferTest, CallSeesItsReceiverAsTheContextObject)
{
    defer_low(receiver_, record, gensym("ctx"), 0, nullptr);
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].receiver, receiver_);
    EXPECT_EQ(g_calls[0].context_object, receiver_);
}

TEST_F(DeferTest, FreeingTheReceiverRemovesItsPendingCalls)
{
    defer_low(receiver_, record, gensym("gone"), 0, nullptr);
    defer_front(receiver_, record, gensym("gone too"), 0, nullptr);
    // Has no receiver, so freeing receiver_ cannot match it. Of three queued calls one remains.
    defer_low(nullptr, record, gensym("kept"), 0, nullptr);
    object_free(receiver_);
    receiver_ = nullptr;
    EXPECT_EQ(qelem_queue_count(), 1);
    sched_dequeue();
    EXPECT_EQ(selectors(), std::vector<std::string>({"kept"}));
}

TEST_F(DeferTest, IdlePriorityCallsHaveNoOwner)
{
    // With ps_idlepriority as the selector a call is not tied to its receiver. The purge for
    // receiver_ below therefore finds neither call, the count stays at 2 and both still run. The
    // flags are read while the calls are pending.
    t_defer* low = (t_defer*)defer_low(receiver_, record, ps_idlepriority, 0, nullptr);
    t_defer* front = (t_defer*)defer_front(receiver_, record, ps_idlepriority, 0, nullptr);
    EXPECT_EQ(low->d_flags, 0);
    EXPECT_EQ(front->d_flags, DEFER_FLAG_IDLEFRONT);
    sched_purgeqelems(receiver_);
    EXPECT_EQ(qelem_queue_count(), 2);
    sched_dequeue();
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(DeferTest, CallForAnInvalidReceiverIsDropped)
{
    // Zeroed memory the size of an object: no magic word.
    t_object* fake = (t_object*)sysmem_newptrclear(sizeof(t_object));
    defer_low(fake, record, gensym("dropped"), 0, nullptr);
    // The receiver is judged when the call comes up, not when it is queued: the call leaves the
    // queue without reaching record(). The fake memory must stay allocated until then.
    sched_dequeue();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(qelem_queue_count(), 0);
    sysmem_freeptr(fake);
}

TEST_F(DeferTest, SystemQueueCallRunsAtTheNextSystemService)
{
    double saved = systimer_gettime();
    systimer_settime(saved + 2.0e6);
    sysqelem_dequeue();  // starts the refresh interval from here
    defer_sys_low(receiver_, record, gensym("sys"), 0, nullptr);
    // Serving the ordinary queue must not run the call, since it waits in the system queue.
    sched_dequeue();
    EXPECT_TRUE(g_calls.empty());
    // Moves the clock 40 past the service that started the interval, far enough for the next
    // sysqelem_dequeue to serve the call.
    systimer_settime(saved + 2.0e6 + 40.0);
    sysqelem_dequeue();
    EXPECT_EQ(selectors(), std::vector<std::string>({"sys"}));
    // The system time is shared, so the shift is taken back for the tests that follow.
    systimer_settime(saved);
}

TEST_F(DeferTest, CallsFromManyThreadsEachArriveOnce)
{
    const int threads = 4, per_thread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([t] {
            for (int i = 0; i < per_thread; i++) {
                t_atom a[1];
                // Gives every call a number of its own from 0 to 799: thread 3 at i = 199 sends 3
                // * 200 + 199 = 799. The number later serves as the index into seen.
                atom_setlong(a, t * per_thread + i);
                defer(nullptr, record, gensym("burst"), 1, a);
            }
        });
    // The main thread services while the others are still queuing.
    while (qelem_queue_count() == 0)
        std::this_thread::yield();
    sched_dequeue();
    for (auto& w : workers)
        w.join();
    // Takes the calls that arrived after the service above. It must follow the joins, or a worker
    // could still add more.
    drain_queue();
    ASSERT_EQ(g_calls.size(), (size_t)(threads * per_thread));
    std::vector<bool> seen((size_t)(threads * per_thread), false);
    for (const auto& c : g_calls) {
        EXPECT_TRUE(c.on_main);
        seen[(size_t)c.values.at(0)] = true;
    }
    // Exactly 800 calls arrived and no number is missing, so none was lost and none ran twice.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

// ---- scheduled calls ----

class ScheduleTest : public DeferTest {
protected:
    void SetUp() override
    {
        // The base goes first because it creates receiver_, on which the scheduler is stored
        // below.
        DeferTest::SetUp();
        sched_ = scheduler_new();
        ASSERT_NE(sched_, nullptr);
        scheduler_settime(sched_, 1000.0);
        // The receiver is served by the test's own scheduler.
        object_obex_store(receiver_, gensym("#S"), sched_);
    }
    void TearDown() override
    {
        // The receiver is freed before the scheduler it refers to, so its "#S" entry does not
        // point at a freed object while it is being taken down.
        DeferTest::TearDown();
        object_free(sched_);
    }
    t_object* sched_ = nullptr;
};

TEST_F(ScheduleTest, DelayedCallFiresOnTheReceiversScheduler)
{
    t_atom a[1];
    atom_setlong(a, 5);
    // Due at 1000 + 10 = 1010. The run to 1005 is too early, the run to exactly 1010 fires it, and
    // the run to 1100 shows that it does not repeat.
    schedule_delay(receiver_, record, 10, gensym("tick"), 1, a);
    scheduler_run(sched_, 1005.0);
    EXPECT_TRUE(g_calls.empty());
    scheduler_run(sched_, 1010.0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].values, std::vector<t_atom_long>({5}));
    scheduler_run(sched_, 1100.0);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ScheduleTest, TimeAlreadyPastRunsAtTheNextRun)
{
    schedule(receiver_, record, -5000, gensym("past"), 0, nullptr);
    schedulef(receiver_, record, -5000.0, gensym("pastf"), 0, nullptr);
    schedule_fdelay(receiver_, record, -3.0, gensym("negative"), 0, nullptr);
    double now = 0.0;
    scheduler_gettime(sched_, &now);
    // The run goes no further than the current time, 1000. The negative delay is due at 1000 - 3 =
    // 997 and comes first; the two past calls share time 1000 and keep the order in which they
    // were scheduled.
    scheduler_run(sched_, now);
    // The negative delay lies before now; the past times are clamped to now.
    EXPECT_EQ(selectors(), std::vector<std::string>({"negative", "past", "pastf"}));
}

TEST_F(ScheduleTest, FreeingTheReceiverTakesThePendingCallAway)
{
    schedule_delay(receiver_, record, 10, gensym("gone"), 0, nullptr);
    object_free(receiver_);
    receiver_ = nullptr;
    // Runs well past the due time of 1010, so a clock that had survived its receiver would have
    // fired.
    scheduler_run(sched_, 2000.0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ScheduleTest, DeferVariantMovesTheCallToTheMainThread)
{
    // The call takes two steps. The run to 1020 passes the due time of 1010 on the engine thread
    // and only queues the call; sched_dequeue on the main thread then makes it.
    schedule_defer(receiver_, record, 10, gensym("moved"), 0, nullptr);
    // The scheduler runs on a thread of its own, as an engine's would.
    std::thread engine([&] { scheduler_run(sched_, 1020.0); });
    engine.join();
    EXPECT_TRUE(g_calls.empty());
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].on_main);
}

}  // namespace
