// channel_threads_test.cpp: sends between schedulers. A sender on one
// scheduler's thread reaches receivers of another through their peer's
// queue, flushed by that scheduler at the sender's logical time.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "builtins/through_internal.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"

namespace {

// Two schedulers, neither chained to the global one, and a way to make box
// objects served by either: the object's patcher (a stand-in) names it.
class CrossScheduler : public ::testing::Test {
protected:
    // The sender's clock is put 500 ahead of the receiver's, so a queued send is due later than
    // the receiver's present time and the tests can look at the gap.
    void SetUp() override
    {
        sender_ = scheduler_new();
        receiver_ = scheduler_new();
        ASSERT_TRUE(sender_ && receiver_);
        scheduler_settime(sender_, 1500.0);
        scheduler_settime(receiver_, 1000.0);
        patch_ = new Patch;
    }
    // The patch goes first because its objects still use the schedulers while they are freed.
    void TearDown() override
    {
        delete patch_;
        object_free(receiver_);
        object_free(sender_);
    }
    // The new object finds its scheduler through the patcher bound to #P, so a probe carrying the
    // scheduler under #S is bound there just while the box is made. The outer binding is put back
    // even when make returns null.
    t_object* make_on(t_object* sched, const char* text)
    {
        t_object* holder = patch_->probe("holder");
        object_obex_store(holder, gensym("#S"), sched);
        t_symbol* poundP = gensym("#P");
        t_object* outer = poundP->thing;
        poundP->thing = holder;
        t_object* made = patch_->make(text);
        poundP->thing = outer;
        return made;
    }
    // Runs fn on a thread of the sending scheduler, as its poll would.
    void on_sender_thread(const std::function<void()>& fn)
    {
        // Setting the scheduler marks this thread as the sender's, which is what makes sends to
        // another scheduler queue. Joining before the return lets the tests read the log without
        // locks.
        std::thread t([&] {
            scheduler_set(sender_);
            fn();
            scheduler_set(nullptr);
        });
        t.join();
    }
    Patch& p() { return *patch_; }

    t_object* sender_ = nullptr;
    t_object* receiver_ = nullptr;
    Patch* patch_ = nullptr;
};

// Atomic because completions may run on either thread. Tests that use it reset it first.
std::atomic<int> g_done{0};
// The argument is the amount to add, carried as an integer inside the pointer.
void count_done(void* arg) { g_done.fetch_add((int)(intptr_t)arg); }

}  // namespace

TEST_F(CrossScheduler, ReceiversGetTheSendsLaterAtTheSendersTimeInOrder)
{
    t_object* s = make_on(sender_, "s chan_x1");
    t_object* r = make_on(receiver_, "r chan_x1");
    ASSERT_TRUE(s && r);
    t_object* out = p().probe("out");
    p().connect(r, 0, out);

    on_sender_thread([&] {
        p().send(s, "1");
        p().send(s, "two 2");
        p().send(s, "3.5");
    });
    EXPECT_TRUE(p().take().empty()) << "nothing arrives on the sender's thread";
    // The sends carry the sender's time, 1500, so a run up to 1499 must leave them queued, and a
    // run to exactly 1500 delivers them.
    scheduler_run(receiver_, 1499.0);
    EXPECT_TRUE(p().take().empty()) << "not before the sender's time";
    scheduler_run(receiver_, 1500.0);
    EXPECT_EQ(p().take(), (std::vector<std::string>{"out: int 1", "out: two 2", "out: float 3.5"}));
    scheduler_run(receiver_, 2000.0);
    EXPECT_TRUE(p().take().empty()) << "each send arrives once";
}

TEST_F(CrossScheduler, NeverQueueFlagSkipsOtherSchedulersReceivers)
{
    t_object* r = make_on(receiver_, "r chan_x2");
    t_object* out = p().probe("out");
    p().connect(r, 0, out);
    t_through* c = (t_through*)gensym("chan_x2")->thing;
    // The fourth argument, 1 here and 0 in the other tests, forbids queueing.
    on_sender_thread([&] { through_scheduler_int(c, sender_, nullptr, 1, 5); });
    // Runs well past 1500, so an empty log means the value was dropped and not merely late.
    scheduler_run(receiver_, 2000.0);
    EXPECT_TRUE(p().take().empty());
}

TEST_F(CrossScheduler, SendOnTheMainThreadArrivesAtOnce)
{
    t_object* s = make_on(sender_, "s chan_x3");
    t_object* r = make_on(receiver_, "r chan_x3");
    t_object* out = p().probe("out");
    p().connect(r, 0, out);
    // Sent from the test's own thread, which has no scheduler set: the value arrives inside the
    // call, with no run of the receiver although the schedulers differ.
    p().send(s, "9");
    EXPECT_EQ(p().take(), (std::vector<std::string>{"out: int 9"}));
}

TEST_F(CrossScheduler, ReceiversOnTheSendersSchedulerGetItAtOnce)
{
    t_object* s = make_on(sender_, "s chan_x4");
    t_object* near = make_on(sender_, "r chan_x4");
    t_object* far = make_on(receiver_, "r chan_x4");
    p().connect(near, 0, p().probe("near"));
    p().connect(far, 0, p().probe("far"));
    std::vector<std::string> during;
    on_sender_thread([&] {
        p().send(s, "bang");
        // Taken on the sending thread right after the send, to tell what arrived at once from what
        // was queued for the far receiver.
        during = p().take();
    });
    EXPECT_EQ(during, (std::vector<std::string>{"near: bang"}));
    scheduler_run(receiver_, 1500.0);
    EXPECT_EQ(p().take(), (std::vector<std::string>{"far: bang"}));
}

TEST_F(CrossScheduler, CompletionComesAfterTheLastQueuedDelivery)
{
    t_object* r = make_on(receiver_, "r chan_x5");
    p().connect(r, 0, p().probe("out"));
    t_through* c = (t_through*)gensym("chan_x5")->thing;
    g_done = 0;
    t_atom a;
    atom_setlong(&a, 1);
    on_sender_thread([&] {
        through_scheduler_sendit_extended(c, sender_, nullptr, 0, gensym("int"), 1, &a,
                                          count_done, (void*)1);
    });
    // The send has returned but its delivery still waits, so the callback must not have run yet.
    EXPECT_EQ(g_done.load(), 0);
    scheduler_run(receiver_, 1500.0);
    EXPECT_EQ(g_done.load(), 1);
    EXPECT_EQ(p().take(), (std::vector<std::string>{"out: int 1"}));

    // Nothing queued: completion at once.
    through_scheduler_sendit_extended(c, sender_, nullptr, 0, gensym("int"), 1, &a, count_done,
                                      (void*)1);
    EXPECT_EQ(g_done.load(), 2);
    p().take();
}

TEST_F(CrossScheduler, QueuedDeliveriesGoWithTheirPeer)
{
    t_object* r = make_on(receiver_, "r chan_x6");
    t_through* c = (t_through*)gensym("chan_x6")->thing;
    g_done = 0;
    on_sender_thread([&] {
        // There is no send object here: the receiver alone keeps the channel alive, and freeing it
        // takes the peer, the queue and the channel together.
        through_scheduler_sendit_extended(c, sender_, nullptr, 0, gensym("bang"), 0, nullptr,
                                          count_done, (void*)1);
    });
    // The receiving scheduler never ran: freeing the receiver frees the queue.
    p().free(r);
    // A discarded delivery still reports completion, once, so a sender that waits for it is not
    // left hanging.
    EXPECT_EQ(g_done.load(), 1);
    EXPECT_EQ(gensym("chan_x6")->thing, nullptr);
}

TEST_F(CrossScheduler, SendsFromManyThreadsAllArriveInEachThreadsOrder)
{
    t_object* r = make_on(receiver_, "r chan_x7");
    p().connect(r, 0, p().probe("out"));
    t_through* c = (t_through*)gensym("chan_x7")->thing;
    // kEach must not exceed 1000, or the values of two threads would overlap.
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            // All four threads act for the same sending scheduler, so they compete for one peer's
            // queue.
            scheduler_set(sender_);
            for (int i = 0; i < kEach; i++)
                through_scheduler_int(c, sender_, nullptr, 0, t * 1000 + i);
            scheduler_set(nullptr);
        });
    }
    // The receiving scheduler flushes while the senders queue.
    for (int i = 0; i < 50; i++)
        scheduler_run(receiver_, 1500.0);
    for (auto& t : threads)
        t.join();
    // The loop above may end before the senders do; once they are joined, this run collects
    // whatever is left.
    scheduler_run(receiver_, 1500.0);
    std::vector<int> next(kThreads, 0);
    std::vector<std::string> got = p().take();
    ASSERT_EQ(got.size(), (size_t)(kThreads * kEach));
    for (const std::string& line : got) {
        int n = std::stoi(line.substr(std::string("out: int ").size()));
        // The value holds thread and position: 2057 is number 57 of thread 2. The counter for each
        // thread rises by one per line, which checks order within a thread and leaves the mixing
        // between threads free.
        EXPECT_EQ(n % 1000, next[n / 1000]++) << line;
    }
}
