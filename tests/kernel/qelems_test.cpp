// qelems_test.cpp: queue elements, the low-priority queue service with its
// throttle and its purge by owner, and the system queue elements.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/msg_stack_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kiv/eventcontext.h"
#include "kiv/kernel.h"
#include "kiv/qelem.h"
#include "support/queue_drain.h"

namespace {

// Names in running order, shared by note and sys_note. Each fixture's SetUp clears it, so a test
// compares it with the exact order it expects; tests that compare twice without clearing see the
// runs add up.
std::vector<std::string> g_runs;

// The argument handed to an element. An element keeps a bare pointer to it, so a tagged has to
// outlive any service that could still run that element.
struct tagged {
    const char* name;
    void* self;       // the element, for functions that set or free it
    void* other;      // an element the function puts at the front
    long seen_kind;
    t_object* seen_object;
};

// Logs the run first, then copies the event context, if there is one. The copy is needed because
// the test looks at it after the service has ended.
void note(void* arg)
{
    tagged* t = (tagged*)arg;
    g_runs.push_back(t->name);
    if (t_eventcontext* ec = eventcontext_get()) {
        t->seen_kind = ec->kind;
        t->seen_object = ec->object;
    }
}

// Puts the element back in the queue from inside its own run, where a service that ran until the
// queue was empty would never end.
void note_and_set_self(void* arg)
{
    note(arg);
    qelem_set(((tagged*)arg)->self);
}

void note_and_front_other(void* arg)
{
    note(arg);
    qelem_front(((tagged*)arg)->other);
}

class QelemTest : public ::testing::Test {
protected:
    // Anything left queued by earlier tests runs before g_runs is cleared, so it can't show up in
    // this test's log. The throttle is set to 10 and the former value kept for TearDown.
    void SetUp() override
    {
        defer_init();
        drain_queue();
        sched_setqueuethrottle(10, &throttle_);
        g_runs.clear();
    }
    // The queue is emptied before the elements are freed. By now the test's local tagged values
    // are gone, so a test must not leave an element queued that points to one.
    void TearDown() override
    {
        drain_queue();
        sched_setqueuethrottle(throttle_, nullptr);
        for (void* q : made_)
            qelem_free(q);
    }
    // Registers the element for TearDown to free, so a test that frees an element itself must take
    // it from qelem_new instead.
    void* make(tagged* t, t_qelemfn fn = note)
    {
        void* q = qelem_new(t, fn);
        t->self = q;
        made_.push_back(q);
        return q;
    }
    t_atom_long throttle_ = 10;
    std::vector<void*> made_;
};

// Setting an element that is already queued adds no second entry: three sets leave a count of 1,
// and the second service finds nothing to run.
TEST_F(QelemTest, SettingThreeTimesRunsOnce)
{
    tagged a = {"a"};
    void* q = make(&a);
    qelem_set(q);
    qelem_set(q);
    qelem_set(q);
    EXPECT_EQ(qelem_queue_count(), 1);
    sched_dequeue();
    sched_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"a"}));
}

TEST_F(QelemTest, ElementRunsInAQueueContextNamingItsArgument)
{
    tagged a = {"a"};
    qelem_set(make(&a));
    sched_dequeue();
    EXPECT_EQ(a.seen_kind, class_queue);
    EXPECT_EQ(a.seen_object, (t_object*)&a);
}

// One row: how many elements are queued, the throttle, and the number of runs expected from each
// service in turn.
struct ThrottleCase {
    int queued;
    t_atom_long throttle;
    std::vector<long> per_service;
};

// With 25 queued and a throttle of 10 the services run 10, 10, 5 and then 0. A throttle of 0 or
// below runs nothing, and 4 queued under 10 all go in one service.
TEST_F(QelemTest, ThrottleBoundsEachService)
{
    const ThrottleCase cases[] = {
        {25, 10, {10, 10, 5, 0}},
        {25, 0, {0, 0}},
        {3, -2, {0}},
        {4, 10, {4, 0}},
        {7, 1, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        // Sized once and never grown, since each element holds the address of its entry and a
        // reallocation would leave those pointers dangling.
        std::vector<tagged> tags((size_t)c.queued, tagged{"x"});
        for (auto& t : tags)
            qelem_set(make(&t));
        sched_setqueuethrottle(c.throttle, nullptr);
        for (long expected : c.per_service) {
            g_runs.clear();
            sched_dequeue();
            EXPECT_EQ((long)g_runs.size(), expected)
                << c.queued << " queued, throttle " << c.throttle;
        }
        // Rows with a throttle of 0 or -2 leave everything queued, and the row of 7 leaves 4. A
        // positive throttle goes back first so that services can run elements again, and the queue
        // is emptied while tags still exists.
        sched_setqueuethrottle(10, nullptr);
        drain_queue();
        for (void* q : made_)
            qelem_free(q);
        // Without this, TearDown and the next row would free the same elements again.
        made_.clear();
    }
}

TEST_F(QelemTest, FrontMovesASetElementToTheHead)
{
    tagged a = {"a"}, b = {"b"}, c = {"c"};
    void* qa = make(&a);
    qelem_set(qa);
    qelem_set(make(&b));
    void* qc = make(&c);
    qelem_set(qc);
    // Moves c rather than adding it a second time: a, b, c becomes c, a, b and the count stays 3.
    // Fronting a next gives a, c, b, the order the service runs.
    qelem_front(qc);
    EXPECT_EQ(qelem_queue_count(), 3);
    qelem_front(qa);  // the element at the head already stays the only copy
    sched_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"a", "c", "b"}));
}

TEST_F(QelemTest, UnsetAndFreeTakeASetElementOutOfTheQueue)
{
    tagged a = {"a"}, b = {"b"}, c = {"c"};
    qelem_set(make(&a));
    void* qb = make(&b);
    qelem_set(qb);
    // Not taken from make, because the test frees this one itself and TearDown would free it
    // again.
    void* qc = qelem_new(&c, note);
    qelem_set(qc);
    // With a, b, c queued, this takes b from the middle and the free below takes c from the end,
    // which leaves only a.
    qelem_unset(qb);
    qelem_free(qc);
    EXPECT_EQ(qelem_queue_count(), 1);
    // The tail was unlinked: appending after it must still work.
    tagged d = {"d"};
    qelem_set(make(&d));
    sched_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"a", "d"}));
}

// The service makes as many passes as there were elements at its start, here one, so the element
// set during its own run waits for the next service.
TEST_F(QelemTest, ElementThatSetsItselfRunsAtALaterService)
{
    tagged a = {"a"};
    qelem_set(make(&a, note_and_set_self));
    sched_dequeue();
    EXPECT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(qelem_queue_count(), 1);
    // The element is queued again and points to the local a, so it has to leave the queue before a
    // goes out of scope.
    qelem_unset(a.self);
}

TEST_F(QelemTest, ElementPutInFrontDuringAServiceRunsInTheSameService)
{
    tagged a = {"a"}, b = {"b"}, c = {"c"};
    void* qb = make(&b);
    a.other = qb;
    // The queue starts as a, c. Running a puts b ahead of c, so the second of the two passes takes
    // b and c is left for the next service.
    qelem_set(make(&a, note_and_front_other));
    qelem_set(make(&c));
    sched_dequeue();
    // Two were queued at the start, so two passes: a, then b from the head.
    EXPECT_EQ(g_runs, std::vector<std::string>({"a", "b"}));
    sched_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"a", "b", "c"}));
}

TEST_F(QelemTest, ServiceDoesNothingWhileDisabledOrInTheTraceLoop)
{
    tagged a = {"a"};
    qelem_set(make(&a));

    long previous = sched_disablequeue(1);
    sched_dequeue();
    EXPECT_TRUE(g_runs.empty());
    sched_disablequeue(previous);

    g_msg_debug.intraceloop.store(1);
    sched_dequeue();
    g_msg_debug.intraceloop.store(0);
    EXPECT_TRUE(g_runs.empty());

    // Neither refused service dropped the element: it is still queued and runs once both obstacles
    // are gone.
    sched_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"a"}));
}

TEST_F(QelemTest, FreeingTheOwnerRemovesItsElements)
{
    // A list serves here simply as an object that can own elements and be freed.
    t_object* owner = (t_object*)linklist_new();
    tagged a = {"a"}, b = {"b"}, c = {"c"};
    void* qa = make(&a);
    void* qc = make(&c);
    qelem_setowner((t_qelem*)qa, owner);
    qelem_setowner((t_qelem*)qc, owner);
    qelem_set(qa);
    qelem_set(make(&b));
    qelem_set(qc);
    // Both owned elements, a at the head and c at the tail, leave the queue with their owner; b
    // has no owner and stays.
    object_free(owner);
    EXPECT_EQ(qelem_queue_count(), 1);
    sched_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"b"}));
}

TEST_F(QelemTest, SetOwnerIsPublishedByName)
{
    qelem_free(qelem_new(nullptr, note));
    EXPECT_EQ((void*)gensym("qelem_setowner")->thing, (void*)qelem_setowner);
}

// The return value tells a short queue from a long one: 9 waiting gives 1 and 12 gives 0, with the
// fixture's throttle at 10. Both calls leave the elements where they are.
TEST_F(QelemTest, IdleDequeueRunsNothingAndReportsAShortQueue)
{
    std::vector<tagged> tags(12, tagged{"x"});
    for (size_t i = 0; i < 9; i++)
        qelem_idleset(make(&tags[i]));
    EXPECT_EQ(sched_idledequeue(), 1);
    for (size_t i = 9; i < 12; i++)
        qelem_idleset(make(&tags[i]));
    EXPECT_EQ(sched_idledequeue(), 0);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(qelem_queue_count(), 12);
    drain_queue();  // while the arguments still exist
}

// ---- system queue elements ----

std::vector<void*> g_sys_elements;

// Gets the element as well as the argument, so a test can check that the function is told which
// element is running.
void sys_note(void* arg, void* element)
{
    g_runs.push_back((const char*)arg);
    g_sys_elements.push_back(element);
}

class SysqelemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sysqelem_initclass();
        saved_time_ = systimer_gettime();
        g_runs.clear();
        g_sys_elements.clear();
        // Far from any earlier service, so the first one here runs.
        now_ = saved_time_ + 1.0e6;
        at(now_);
        // This service makes now_ the time of the last one. The tests count from there: now_ + 10
        // is too early for another service and now_ + 40 is late enough.
        sysqelem_dequeue();
        g_runs.clear();
    }
    void TearDown() override
    {
        for (t_sysqelem* e : made_)
            object_free(e);
        // The timer time is shared by the whole process, so the jump ahead made in SetUp is taken
        // back.
        systimer_settime(saved_time_);
    }
    void at(double t) { systimer_settime(t); }
    // The name is passed as the argument itself and not copied here, so it should be a literal or
    // something else that outlives the element.
    t_sysqelem* make(const char* name)
    {
        t_sysqelem* e = (t_sysqelem*)object_new(gensym("nobox"), gensym("sysqelem"),
                                                (void*)name, (void*)sys_note, nullptr, nullptr);
        made_.push_back(e);
        return e;
    }
    double saved_time_ = 0.0;
    double now_ = 0.0;
    std::vector<t_sysqelem*> made_;
};

// The service at 10 ms runs nothing but keeps the mark, and the one at 40 ms runs the element once
// although it was set twice.
TEST_F(SysqelemTest, ServiceRunsOncePerRefreshInterval)
{
    t_sysqelem* a = make("a");
    sysqelem_set(a);
    sysqelem_set(a);
    at(now_ + 10.0);
    sysqelem_dequeue();
    EXPECT_TRUE(g_runs.empty());
    at(now_ + 40.0);
    sysqelem_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"a"}));
    EXPECT_EQ(g_sys_elements, std::vector<void*>({a}));
}

TEST_F(SysqelemTest, ThrottleBoundsAServiceAndKeepsMarkingOrder)
{
    t_atom_long old = 0;
    sysqelem_setthrottle(2, &old);
    EXPECT_EQ(old, 1000);
    // A throttle of -1 only reports: it gives back the 2 just set, and the first service below
    // still stops after two elements, leaving c for the next.
    sysqelem_setthrottle(-1, &old);
    EXPECT_EQ(old, 2);
    sysqelem_set(make("a"));
    sysqelem_set(make("b"));
    sysqelem_set(make("c"));
    at(now_ + 40.0);
    sysqelem_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"a", "b"}));
    at(now_ + 80.0);
    sysqelem_dequeue();
    EXPECT_EQ(g_runs, std::vector<std::string>({"a", "b", "c"}));
    // The throttle outlives the fixture, so the 1000 found at the start is put back for later
    // tests.
    sysqelem_setthrottle(1000, nullptr);
}

TEST_F(SysqelemTest, UnsetAndFreeTakeAnElementOutOfTheQueue)
{
    t_sysqelem* a = make("a");
    t_sysqelem* b = make("b");
    sysqelem_set(a);
    sysqelem_set(b);
    object_method(a, gensym("unset"));
    object_free(b);
    // b was made last, so this removes it from the list and keeps TearDown from freeing it twice.
    made_.pop_back();
    at(now_ + 40.0);
    sysqelem_dequeue();
    EXPECT_TRUE(g_runs.empty());
}

}  // namespace
