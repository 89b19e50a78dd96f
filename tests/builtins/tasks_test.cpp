// tasks_test.cpp: tasks run from the queue, named table access, the
// most-recently-used symbol list and the retired entry points.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "builtins/legacy_entries.h"
#include "builtins/symlist.h"
#include "kernel/qelem_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"
#include "support/queue_drain.h"

namespace {

using Log = std::vector<std::string>;

// One pass of the queue, whatever the throttle.
void queue_pass()
{
    // The first call raises the throttle and hands back the old setting, which is restored
    // afterwards so that later tests run under the setting they expect.
    t_atom_long old = 0;
    sched_setqueuethrottle(1000000, &old);
    sched_dequeue();
    sched_setqueuethrottle(old, nullptr);
}

// What a task's work and done functions saw.
struct TaskProbe {
    // One probe serves as the argument of both functions of a task, so it must outlive the task.
    // The tests keep it as a local and end the task before they return.
    int runs = 0;
    int done = 0;
    std::vector<t_atom_long> results;  // what work returns, run by run; then 0
    std::vector<t_atom_long> seen;     // the first atom at every run
    t_object* target_seen = nullptr;
    std::vector<std::string>* order = nullptr;
    const char* name = "";
};

t_atom_long probe_work(t_object* target, void* arg, long argc, t_atom* argv)
{
    auto* p = (TaskProbe*)arg;
    p->target_seen = target;
    if (argc > 0)
        p->seen.push_back(atom_getlong(argv));
    if (p->order)
        p->order->push_back(p->name);
    // The result is looked up by the number of earlier runs, before runs is raised. Past the end
    // of the script the answer is 0, which asks for another run at the next pass; a positive
    // result asks for a wait and a negative one ends the task.
    t_atom_long r = p->runs < (int)p->results.size() ? p->results[(size_t)p->runs] : 0;
    p->runs++;
    return r;
}

void probe_done(t_spawn_task*, void* arg, long argc, t_atom* argv)
{
    auto* p = (TaskProbe*)arg;
    p->done++;
    // The atom is stored negated, so calls to done stand out from runs in the same list: three
    // runs and an end with the atom 7 read 7, 7, 7, -7.
    if (argc > 0)
        p->seen.push_back(-atom_getlong(argv));
}

// An object with an extended header, as box objects have.
struct Target {
    t_object ob;
    void* obex;
};

t_class* target_class()
{
    // A static local builds and registers the class on the first call, and all later tests share
    // it.
    static t_class* c = [] {
        t_class* k = class_new("h2_tasktarget", nullptr, nullptr, (long)sizeof(Target), nullptr, 0);
        // The kernel finds the extended header by this offset, so it must follow the field if the
        // struct changes.
        class_obexoffset_set(k, offsetof(Target, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The queue is shared by the whole process, so it is emptied on both sides of a test. TearDown
// runs after the test body, when a local TaskProbe is already gone, so a test must not leave a
// task alive for that last drain.
class Tasks : public ::testing::Test {
protected:
    void SetUp() override { drain_queue(); }
    void TearDown() override { drain_queue(); }
};

}  // namespace

TEST_F(Tasks, ZeroRunsAtEveryPassUntilKilled)
{
    TaskProbe p;
    t_atom a;
    atom_setlong(&a, 7);
    t_spawn_task* t = spawn_new(nullptr, probe_work, probe_done, &p, 1, &a, 0);
    ASSERT_TRUE(t);
    atom_setlong(&a, 99);  // the task holds its own copy
    EXPECT_EQ(p.runs, 0);
    queue_pass();
    queue_pass();
    queue_pass();
    EXPECT_EQ(p.runs, 3);
    // Killing stops further runs, and done is expected once the next pass is over. The extra pass
    // after that shows that done is not called twice.
    spawn_kill(t);
    queue_pass();
    EXPECT_EQ(p.runs, 3);
    EXPECT_EQ(p.done, 1);
    EXPECT_EQ(p.seen, (std::vector<t_atom_long>{7, 7, 7, -7}));
    queue_pass();
    EXPECT_EQ(p.done, 1);
    spawn_kill(nullptr);
}

TEST_F(Tasks, PositiveResultWaitsThatManyMilliseconds)
{
    t_object* global = scheduler_getglobal(0);
    ASSERT_TRUE(global);
    TaskProbe p;
    // The first run asks for a 10 ms wait and the second ends the task.
    p.results = {10, -1};
    spawn_new(nullptr, probe_work, probe_done, &p, 0, nullptr, 0);
    queue_pass();
    EXPECT_EQ(p.runs, 1);
    double now = 0;
    scheduler_gettime(global, &now);
    // A pass alone must not run a waiting task. Time then stops at 9 ms, still too early, and at
    // 10 ms, when the following pass runs the work again.
    queue_pass();
    scheduler_run(global, now + 9);
    queue_pass();
    EXPECT_EQ(p.runs, 1);
    scheduler_run(global, now + 10);
    queue_pass();
    EXPECT_EQ(p.runs, 2);
    // The negative second result ended it.
    EXPECT_EQ(p.done, 1);
}

TEST_F(Tasks, FreeingTheTargetEndsTheTaskAndDoneIsStillCalled)
{
    auto* target = (t_object*)object_alloc(target_class());
    ASSERT_TRUE(target);
    TaskProbe p;
    spawn_new(target, probe_work, probe_done, &p, 0, nullptr, 0);
    queue_pass();
    EXPECT_EQ(p.runs, 1);
    EXPECT_EQ(p.target_seen, target);
    // The work would keep returning 0 and so run at every pass; only the loss of the target ends
    // it. Done still receives its argument, so that argument has to outlive the target.
    object_free(target);
    queue_pass();
    EXPECT_EQ(p.runs, 1);
    EXPECT_EQ(p.done, 1);
}

TEST_F(Tasks, ATaskThatEndsFirstLetsGoOfItsTarget)
{
    auto* target = (t_object*)object_alloc(target_class());
    TaskProbe p;
    // The first run ends the task, so done has been called before the target is freed and the
    // count must stay at 1.
    p.results = {-1};
    spawn_new(target, probe_work, probe_done, &p, 0, nullptr, 0);
    queue_pass();
    EXPECT_EQ(p.done, 1);
    // Freeing the target afterwards must not reach the freed task.
    object_free(target);
    EXPECT_EQ(p.done, 1);
}

// The last argument of spawn_new marks the second task urgent. Both tasks write to one shared
// list, which shows the later one running first, and both end after a single run.
TEST_F(Tasks, UrgentRunsGoToTheFrontOfTheQueue)
{
    std::vector<std::string> order;
    TaskProbe plain, urgent;
    plain.order = urgent.order = &order;
    plain.name = "plain";
    urgent.name = "urgent";
    plain.results = {-1};
    urgent.results = {-1};
    spawn_new(nullptr, probe_work, probe_done, &plain, 0, nullptr, 0);
    spawn_new(nullptr, probe_work, probe_done, &urgent, 0, nullptr, 1);
    queue_pass();
    EXPECT_EQ(order, (std::vector<std::string>{"urgent", "plain"}));
    EXPECT_EQ(plain.done + urgent.done, 2);
}

// A task without a work function counts as finished: the first pass just calls done.
TEST_F(Tasks, NoWorkFunctionEndsAtTheFirstRun)
{
    TaskProbe p;
    spawn_new(nullptr, nullptr, probe_done, &p, 0, nullptr, 0);
    queue_pass();
    EXPECT_EQ(p.done, 1);
}

// ---- tables ----

namespace {

// A table of the test's own: "tabledata" as the outside table objects are.
struct TableData {
    t_object ob;
    void* obex;
    t_atom_long* values;
    long count;
};

// Gives the address of the field, not the values themselves, so a caller dereferences twice, as in
// (*h)[2]. The handle points into the object and is good only as long as the object lives.
void* tabledata_gettabhandle(TableData* x) { return &x->values; }
// The count travels inside the pointer-sized return value and points at nothing.
void* tabledata_getsize(TableData* x) { return (void*)(t_ptr_int)x->count; }

t_class* tabledata_class()
{
    static t_class* c = [] {
        t_class* k = class_new("tabledata", nullptr, nullptr, (long)sizeof(TableData), nullptr, 0);
        class_obexoffset_set(k, offsetof(TableData, obex));
        class_addmethod(k, (method)tabledata_gettabhandle, "gettabhandle", A_CANT, 0);
        class_addmethod(k, (method)tabledata_getsize, "getsize", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Records the notices it hears as a client.
struct Listener {
    t_object ob;
    // Must point to a live vector before the listener is attached, as notify writes straight into
    // it.
    std::vector<std::string>* heard;
};

t_kiv_err listener_notify(Listener* x, t_symbol*, t_symbol* msg, void*, void*)
{
    x->heard->push_back(msg->name);
    return 0;
}

t_class* listener_class()
{
    static t_class* c = [] {
        t_class* k = class_new("h2_listener", nullptr, nullptr, (long)sizeof(Listener), nullptr, 0);
        class_addmethod(k, (method)listener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

TEST(Tables, GetGivesTheDataOfATableObject)
{
    t_atom_long values[3] = {4, 5, 6};
    auto* table = (TableData*)object_alloc(tabledata_class());
    // The values stay in the test's own array; the table object only borrows them.
    table->values = values;
    table->count = 3;
    t_symbol* name = gensym("h2_table");
    name->thing = (t_object*)table;

    t_atom_long** h = nullptr;
    long size = 0;
    EXPECT_EQ(table_get(name, &h, &size), 0);
    ASSERT_TRUE(h);
    EXPECT_EQ(size, 3);
    EXPECT_EQ((*h)[2], 6);

    // The symbol outlives the object, so the name is cleared before the table is freed.
    name->thing = nullptr;
    object_free(table);
}

TEST(Tables, NamesThatNameNoTableLeaveTheOutputsAlone)
{
    Patch p;
    t_symbol* bound = gensym("h2_notatable");
    bound->thing = p.make("+ 1");
    // A recognisable address and the size 42 are put in first, so an unchanged pair afterwards
    // proves that a failed lookup wrote neither output.
    t_atom_long* untouched[1] = {nullptr};
    // The three ways to fail: a name bound to an object that is no table, a name bound to nothing,
    // and no name.
    for (t_symbol* name : {bound, gensym("h2_unbound"), (t_symbol*)nullptr}) {
        t_atom_long** h = untouched;
        long size = 42;
        EXPECT_EQ(table_get(name, &h, &size), -1);
        EXPECT_EQ(h, untouched);
        EXPECT_EQ(size, 42);
        EXPECT_EQ(table_dirty(name), -1);
    }
    bound->thing = nullptr;
}

TEST(Tables, DirtyTellsTheClientsModified)
{
    auto* table = (TableData*)object_alloc(tabledata_class());
    table->values = nullptr;
    table->count = 0;
    t_symbol* name = gensym("h2_dirty");
    name->thing = (t_object*)table;
    std::vector<std::string> heard;
    auto* client = (Listener*)object_alloc(listener_class());
    client->heard = &heard;
    // Being registered as a client is what makes the listener hear the table's notices.
    ASSERT_EQ(object_attach_byptr_register(client, table, gensym("nobox")), 0);

    EXPECT_EQ(table_dirty(name), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"modified"}));

    // The client is detached while both objects still exist, and only then is either one freed.
    object_detach_byptr(client, table);
    object_free(client);
    name->thing = nullptr;
    object_free(table);
}

TEST(Tables, TabfromhandleMakesNothing)
{
    t_handle h = sysmem_newhandle(16);
    EXPECT_EQ(tabfromhandle(h, 2), nullptr);
    sysmem_freehandle(h);  // still the caller's
}

// ---- most-recently-used list ----

namespace {

std::string symlist_text(t_symlist* head)
{
    std::string out;
    // The walk ends at the first null, so it relies on symlist_get returning null just past the
    // last entry.
    for (long i = 0; t_symbol* s = symlist_get(head, i); i++)
        out += s->name;
    return out;
}

void symlist_clear(t_symlist** head)
{
    // The next entry is saved in the head before the current one is freed, and the head ends up
    // null.
    while (t_symlist* n = *head) {
        *head = n->next;
        sysmem_freeptr(n);
    }
}

}  // namespace

TEST(Symlist, KeepsTheNewestUpToTheMaximum)
{
    struct Case {
        long maximum;
        const char* inserts;
        const char* expected;
    };
    // Each letter is one insert and the newest comes first. With a maximum of 3, abcd leaves dcb,
    // as a falls off the end. A repeated name is moved, not added twice: after abc the list is
    // cba, and another a makes it acb.
    const Case cases[] = {
        {3, "abcd", "dcb"},
        {3, "abcdb", "bdc"},
        {3, "abca", "acb"},  // moving to the front drops nothing
        {1, "ab", "b"},
        {1, "aa", "a"},
        {5, "abc", "cba"},
    };
    for (const auto& c : cases) {
        t_symlist* head = nullptr;
        for (const char* p = c.inserts; *p; p++)
            symlist_insert(&head, gensym(std::string(1, *p).c_str()), c.maximum);
        EXPECT_EQ(symlist_text(head), c.expected) << c.inserts << " max " << c.maximum;
        symlist_clear(&head);
    }
    EXPECT_EQ(symlist_get(nullptr, 0), nullptr);
}

// ---- retired entry points ----

TEST(RetiredEntries, SayTheyAreGone)
{
    Patch p;
    EXPECT_EQ(patchbox(), nullptr);
    EXPECT_EQ(ed_new(nullptr), nullptr);
    ed_vis(nullptr);
    ed_settext(nullptr, nullptr, 0);
    EXPECT_EQ(ed_open(nullptr), nullptr);
    EXPECT_EQ(ed_binbuf(nullptr, nullptr), nullptr);
    EXPECT_EQ(ed_openfile(nullptr, "x", 0), nullptr);
    EXPECT_EQ(off_new(nullptr), nullptr);
    off_size(nullptr, nullptr);
    off_maxrect(nullptr, nullptr);
    off_tooff(nullptr, nullptr);
    off_copyrect(nullptr, nullptr);
    off_copy(nullptr);
    off_free(nullptr);
    // The log must match call by call. Some entries report an error and others a bug, and the
    // wording differs between them, down to the exclamation mark of patchbox.
    EXPECT_EQ(p.console(), (Log{
                               "error : patchbox: no longer supported!",
                               "error : ed_new: no longer supported",
                               "error : ed_vis: no longer supported",
                               "error : ed_settext: no longer supported",
                               "bug : ed_open: need to implement",
                               "bug : ed_binbuf: need to implement",
                               "bug : ed_openfile: need to implement",
                               "bug : off_new: not supported",
                               "bug : off_size: not supported",
                               "bug : off_maxrect: not supported",
                               "bug : off_tooff: not supported",
                               "bug : off_copyrect: not supported",
                               "bug : off_copy: not supported",
                               "bug : off_free: not supported",
                           }));
}

TEST(RetiredEntries, PictureHasNoClassYet)
{
    EXPECT_EQ(qpicture_new(gensym("picture"), 0, nullptr), nullptr);
}
