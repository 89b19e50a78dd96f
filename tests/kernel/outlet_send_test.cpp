// outlet_send_test.cpp: delivery order and paths, the stack guard with the
// disabling of a patcher's outlets, and the grab substitution.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/outlet_send_internal.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/outlets.h"
#include "kiv/proxy.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "support/kept_classes.h"

namespace {

std::vector<std::string> g_events;

struct node {
    t_object ob;
    void* obex;
    const char* name;
    t_outlet* out;
    long zeros;        // nested sends that were refused
    bool recurse;      // the int method sends on through its own outlet
    bool unplug;       // the int method removes the connection it came through
    t_outlet* unplugfrom;
    void (*once)(node*); // done by the int method at its next call, then forgotten
    node* other;
};

void node_int(node* x, t_atom_long v)
{
    g_events.push_back(std::string(x->name) + " int " + std::to_string(v));
    if (auto once = x->once) {
        x->once = nullptr;
        once(x);
    }
    if (x->unplug)
        outlet_rm(x->unplugfrom, x);
    if (x->recurse && !outlet_int(x->out, v + 1))
        x->zeros++;
    else if (!x->recurse && x->out)
        outlet_int(x->out, v * 10);
}

void node_int_other(node* x, t_atom_long v)
{
    g_events.push_back(std::string(x->name) + " other int " + std::to_string(v));
}

void node_bang(node* x) { g_events.push_back(std::string(x->name) + " bang"); }

void node_float(node* x, double f)
{
    g_events.push_back(std::string(x->name) + " float " + std::to_string(f));
}

void node_anything(node* x, t_symbol* s, long ac, t_atom*)
{
    g_events.push_back(std::string(x->name) + " " + s->name + " " + std::to_string(ac));
}

void node_monitor(node* x, t_symbol* s, long ac, t_atom* av)
{
    std::string e = std::string(x->name) + " hears " + s->name;
    for (long i = 0; i < ac; i++)
        if (av[i].type == A_LONG)
            e += " " + std::to_string(av[i].value.w_long);
    g_events.push_back(e);
}

t_class* make_class(const char* name, method intfn, bool full)
{
    t_class* c = test_keepclass(class_new(name, nullptr, nullptr, (long)sizeof(node), nullptr, 0));
    class_obexoffset_set(c, (long)offsetof(node, obex));
    class_addmethod(c, intfn, "int", A_LONG, 0);
    if (full) {
        class_addmethod(c, (method)node_bang, "bang", 0);
        class_addmethod(c, (method)node_float, "float", A_FLOAT, 0);
        class_addmethod(c, (method)node_monitor, "monitor", A_CANT, 0);
    } else {
        class_addmethod(c, (method)node_anything, "anything", A_GIMME, 0);
    }
    class_register(gensym("nobox"), c);
    return c;
}

t_class* g_node_class = nullptr;
t_class* g_other_class = nullptr;    // same record, another int method
t_class* g_anything_class = nullptr; // only int and anything

class OutletSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        msg_stack_init();
        if (!g_node_class) {
            g_node_class = make_class("outsendtest_node", (method)node_int, true);
            g_other_class = make_class("outsendtest_other", (method)node_int_other, true);
            g_anything_class = make_class("outsendtest_anything", (method)node_int, false);
        }
        g_events.clear();
    }

    // Senders are made before their receivers: freeing in that order takes
    // each connection away while its receiver still exists.
    void TearDown() override
    {
        for (t_object* x : made_)
            object_free(x);
    }

    node* make(const char* name, t_class* c = nullptr, const char* outtype = nullptr)
    {
        node* x = (node*)object_alloc(c ? c : g_node_class);
        x->name = name;
        x->out = outlet_append((t_object*)x, nullptr, outtype ? gensym(outtype) : nullptr);
        made_.push_back((t_object*)x);
        return x;
    }

    // For an object the test frees itself.
    void forget(void* x) { made_.erase(std::find(made_.begin(), made_.end(), (t_object*)x)); }

    std::vector<t_object*> made_;
};

TEST_F(OutletSend, AnOutletWithoutConnectionsSendsAndCallsNothing)
{
    node* a = make("a");
    t_atom two[2] = {L(1), L(2)};
    EXPECT_EQ(outlet_bang(a->out), (void*)1);
    EXPECT_EQ(outlet_int(a->out, 1), (void*)1);
    EXPECT_EQ(outlet_float(a->out, 1.5), (void*)1);
    EXPECT_EQ(outlet_list(a->out, gensym("list"), 2, two), (void*)1);
    EXPECT_EQ(outlet_anything(a->out, gensym("foo"), 2, two), (void*)1);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(OutletSend, TheNewerConnectionHearsFirst)
{
    node* src = make("src");
    node* older = make("older");
    node* newer = make("newer");
    ASSERT_EQ(outlet_add(src->out, older), 0);
    ASSERT_EQ(outlet_add(src->out, newer), 0);
    outlet_bang(src->out);
    outlet_int(src->out, 5);
    EXPECT_EQ(g_events, std::vector<std::string>(
                            {"newer bang", "older bang", "newer int 5", "older int 5"}));
}

// The typed outlet calls the method found when it was connected; an untyped
// one reads the receiver's method list at every send.
TEST_F(OutletSend, TypedOutletCallsTheCachedMethodUntypedScansEachTime)
{
    node* typed_src = make("typed", nullptr, "int");
    node* plain_src = make("plain");
    node* r = make("r");
    ASSERT_EQ(outlet_add(typed_src->out, r), 0);
    ASSERT_EQ(outlet_add(plain_src->out, r), 0);
    t_messlist* own = r->ob.messlist;
    r->ob.messlist = ((t_object*)make("donor", g_other_class))->messlist;
    outlet_int(typed_src->out, 1);
    outlet_int(plain_src->out, 2);
    r->ob.messlist = own;
    EXPECT_EQ(g_events, std::vector<std::string>({"r int 1", "r other int 2"}));
}

// The sender keeps the receiver of a typed outlet's one connection from send
// to send; whatever changes the connection in between, the receiver of the
// moment is the one called, and the one of a moment ago never is.
TEST_F(OutletSend, ATypedOutletsOneConnectionIsTheOneOfTheMomentAfterEachChange)
{
    node* src = make("src", nullptr, "int");
    node* mid = make("mid", nullptr, "int");
    node* a = make("a");
    node* b = make("b");
    node* mon = make("mon");
    ASSERT_EQ(outlet_add(src->out, mid), 0);
    ASSERT_EQ(outlet_add(mid->out, a), 0);
    outlet_int(src->out, 1);
    outlet_rm(mid->out, a);
    ASSERT_EQ(outlet_add(mid->out, b), 0);
    outlet_int(src->out, 2);
    outlet_rm(mid->out, b);
    node* c = make("c", g_other_class);
    ASSERT_EQ(outlet_add(mid->out, c), 0);
    outlet_int(src->out, 3);
    forget(c);
    object_free(c);
    outlet_int(src->out, 4);
    EXPECT_EQ(g_events, std::vector<std::string>({"mid int 1", "a int 10", "mid int 2",
                                                  "b int 20", "mid int 3", "c other int 30",
                                                  "mid int 4"}));
    g_events.clear();
    outlet_rm(src->out, mid);
    ASSERT_EQ(outlet_add(src->out, a), 0);
    outlet_int(src->out, 5);
    outlet_addmonitor(src->out, (t_object*)mon, (t_object*)a, gensym("monitor"), 1);
    outlet_int(src->out, 6);
    ASSERT_EQ(outlet_add(src->out, b), 0);
    outlet_int(src->out, 7);
    // Alone again, the watched connection still has its monitor to tell.
    outlet_rm(src->out, b);
    outlet_int(src->out, 8);
    outlet_removemonitor(src->out, (t_object*)a, gensym("monitor"), 1);
    outlet_int(src->out, 9);
    EXPECT_EQ(g_events, std::vector<std::string>({"a int 5", "mon hears int 6", "a int 6",
                                                  "b int 7", "mon hears int 7", "a int 7",
                                                  "mon hears int 8", "a int 8", "a int 9"}));
}

TEST_F(OutletSend, TypedIntOutletSendingBangScansAndReportsAMissingBang)
{
    node* src = make("src", nullptr, "int");
    node* r = make("r", g_anything_class);
    ASSERT_EQ(outlet_add(src->out, r), 0);
    PostCapture posts;
    EXPECT_EQ(outlet_bang(src->out), (void*)1);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].obj, (t_object*)r);
    EXPECT_EQ(posts.lines()[0].kind, 1);
    EXPECT_EQ(posts.lines()[0].text, "doesn't understand \"bang\"");
    EXPECT_TRUE(g_events.empty());
}

TEST_F(OutletSend, NomessNamesBadReceiversAndMessages)
{
    node* r = make("r");
    PostCapture posts;
    nomess(nullptr, gensym("int"));
    nomess((t_object*)r, nullptr);
    nomess((t_object*)r, gensym("foo"));
    EXPECT_EQ(posts.texts(), std::vector<std::string>(
                                 {"bad receiver", "bad message", "doesn't understand \"foo\""}));
}

TEST_F(OutletSend, AnythingSkipsAReceiverWithoutAMethodBeforeItsMonitors)
{
    node* src = make("src");
    node* plain = make("plain");                   // no anything method
    node* catchall = make("all", g_anything_class); // takes anything
    node* mon = make("mon");
    ASSERT_EQ(outlet_add(src->out, plain), 0);
    ASSERT_EQ(outlet_add(src->out, catchall), 0);
    outlet_addmonitor(src->out, (t_object*)mon, (t_object*)plain, gensym("monitor"), 1);
    t_atom two[2] = {L(1), L(2)};
    EXPECT_EQ(outlet_anything(src->out, gensym("foo"), 2, two), (void*)1);
    EXPECT_EQ(g_events, std::vector<std::string>({"all foo 2"}));
}

TEST_F(OutletSend, AMonitorHearsIntSevenBeforeTheReceiver)
{
    node* src = make("src", nullptr, "int");
    node* r = make("r");
    node* mon = make("mon");
    ASSERT_EQ(outlet_add(src->out, r), 0);
    outlet_addmonitor(src->out, (t_object*)mon, (t_object*)r, gensym("monitor"), 1);
    outlet_int(src->out, 7);
    EXPECT_EQ(g_events, std::vector<std::string>({"mon hears int 7", "r int 7"}));
}

TEST_F(OutletSend, AReceiverThatRemovesItsConnectionLetsTheSendGoOn)
{
    node* src = make("src");
    node* older = make("older");
    node* newer = make("newer");
    ASSERT_EQ(outlet_add(src->out, older), 0);
    ASSERT_EQ(outlet_add(src->out, newer), 0);
    newer->unplug = true;
    newer->unplugfrom = src->out;
    EXPECT_EQ(outlet_int(src->out, 3), (void*)1);
    EXPECT_EQ(g_events, std::vector<std::string>({"newer int 3", "older int 3"}));
    EXPECT_EQ(outlet_connected(src->out, (t_object*)newer), 0);
}

// What the first of three receivers does to the others of its outlet, at the
// first send (the outlet is its unplugfrom, the object its other).
void free_other(node* x) { object_free(x->other); }
void disconnect_other(node* x) { outlet_rm(x->unplugfrom, x->other); }
void connect_other(node* x) { outlet_add(x->unplugfrom, x->other); }

// The send goes on past a receiver that the one before it freed or
// disconnected, which hears nothing more; one connected meanwhile hears from
// the next send on.
TEST_F(OutletSend, AReceiverMayFreeDisconnectOrConnectAnotherDuringTheSend)
{
    struct Case {
        const char* what;
        void (*act)(node*);
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"free", free_other, {"first int 1", "third int 1", "first int 2", "third int 2"}},
        {"disconnect", disconnect_other,
         {"first int 1", "third int 1", "first int 2", "third int 2"}},
        {"connect", connect_other,
         {"first int 1", "second int 1", "third int 1", "late int 2", "first int 2",
          "second int 2", "third int 2"}},
    };
    for (const Case& c : cases) {
        for (const char* type : {"int", (const char*)nullptr}) {
            node* src = make("src", nullptr, type);
            node* third = make("third");
            node* second = make("second");
            node* first = make("first");
            node* late = make("late");
            for (node* r : {third, second, first})
                ASSERT_EQ(outlet_add(src->out, r), 0);
            first->once = c.act;
            first->unplugfrom = src->out;
            first->other = c.act == connect_other ? late : second;
            if (c.act == free_other)
                forget(second);
            g_events.clear();
            EXPECT_EQ(outlet_int(src->out, 1), (void*)1);
            EXPECT_EQ(outlet_int(src->out, 2), (void*)1);
            EXPECT_EQ(g_events, c.heard) << c.what << " " << (type ? type : "untyped");
        }
    }
}

// While a receiver of a grab handles the message, what it sends goes out
// through the donor's connections; afterwards through its own again.
TEST_F(OutletSend, GrabSendsTheReceiversOutputThroughTheDonor)
{
    node* grabber = make("grabber");
    t_outlet* donor = grabber->out;
    t_outlet* via = outlet_append((t_object*)grabber, nullptr, nullptr);
    node* grabbed = make("grabbed");
    node* collector = make("collector");
    node* usual = make("usual");
    collector->out = nullptr;
    usual->out = nullptr;
    ASSERT_EQ(outlet_add(donor, collector), 0);
    ASSERT_EQ(outlet_add(via, grabbed), 0);
    ASSERT_EQ(outlet_add(grabbed->out, usual), 0);
    t_atom three = L(3);
    EXPECT_EQ(outlet_substmess(via, donor, gensym("int"), 1, &three), (void*)1);
    outlet_int(grabbed->out, 4);
    EXPECT_EQ(g_events, std::vector<std::string>(
                            {"grabbed int 3", "collector int 30", "usual int 4"}));
}

// What a grabbed object may do to connections while it handles the grab's
// message: each case runs as the grabbed object's int method begins.
struct grab_scene {
    t_outlet* donor;
    node* grabbed;
    node* collector;
    node* usual;
    node* late;
};
grab_scene g_scene;

void unplug_lent(node*) { outlet_rm(g_scene.grabbed->out, g_scene.collector); }
void unplug_donor(node*) { outlet_rm(g_scene.donor, g_scene.collector); }
void free_own_receiver(node*) { object_free(g_scene.usual); }
void unplug_own(node*) { outlet_rm(g_scene.grabbed->out, g_scene.usual); }
void plug_own(node*) { outlet_add(g_scene.grabbed->out, g_scene.late); }
void plug_donor(node*) { outlet_add(g_scene.donor, g_scene.late); }

// The donor's connections as they are at each send carry the grabbed
// object's output; its own, changed meanwhile, are its own again after.
TEST_F(OutletSend, AGrabbedObjectMayChangeConnectionsWhileItHandlesTheGrab)
{
    struct Case {
        const char* what;
        void (*act)(node*);
        std::vector<std::string> heard;
        bool bug;  // "outlet_rm: wasn't in table"
    };
    const Case cases[] = {
        {"disconnect the donor's receiver through its own outlet", unplug_lent,
         {"grabbed int 3", "collector int 30", "collector int 7", "usual int 4"}, true},
        {"disconnect the donor's receiver", unplug_donor, {"grabbed int 3", "usual int 4"},
         false},
        {"free its own receiver", free_own_receiver,
         {"grabbed int 3", "collector int 30", "collector int 7"}, false},
        {"disconnect its own receiver", unplug_own,
         {"grabbed int 3", "collector int 30", "collector int 7"}, false},
        {"connect its own", plug_own,
         {"grabbed int 3", "collector int 30", "collector int 7", "late int 4", "usual int 4"},
         false},
        {"connect the donor's", plug_donor,
         {"grabbed int 3", "late int 30", "collector int 30", "late int 7", "collector int 7",
          "usual int 4"},
         false},
    };
    for (const Case& c : cases) {
        for (const char* type : {"int", (const char*)nullptr}) {
            node* grabber = make("grabber", nullptr, type);
            t_outlet* via = outlet_append((t_object*)grabber, nullptr, nullptr);
            node* collector = make("collector");
            node* usual = make("usual");
            node* late = make("late");
            node* grabbed = make("grabbed", nullptr, type);
            collector->out = usual->out = late->out = nullptr;
            ASSERT_EQ(outlet_add(grabber->out, collector), 0);
            ASSERT_EQ(outlet_add(via, grabbed), 0);
            ASSERT_EQ(outlet_add(grabbed->out, usual), 0);
            g_scene = {grabber->out, grabbed, collector, usual, late};
            grabbed->once = c.act;
            if (c.act == free_own_receiver)
                forget(usual);
            g_events.clear();
            PostCapture cap;
            t_atom three = L(3);
            EXPECT_EQ(outlet_substmess(via, grabber->out, gensym("int"), 1, &three), (void*)1);
            outlet_int(grabber->out, 7);
            outlet_int(grabbed->out, 4);
            const std::string label = std::string(c.what) + (type ? " typed" : " untyped");
            EXPECT_EQ(g_events, c.heard) << label;
            EXPECT_EQ(cap.texts(), c.bug ? std::vector<std::string>{"outlet_rm: wasn't in table"}
                                         : std::vector<std::string>{})
                << label;
            // Every list is whole again: the grabbed outlet lists its own
            // connections only, each once.
            for (t_dll* d = grabbed->out->o_connections; d; d = d->d_next)
                EXPECT_EQ(d->d_flags & (DLL_FLAG_LENT | DLL_FLAG_GONE), 0) << label;
        }
    }
}

// The grab outlives what the grab's message frees: the grabbed object
// itself, or the grabber whose outlet lends. Without the grab taking note,
// its return unlinked a record from a freed outlet and released it twice.
node* g_doomed = nullptr;

void free_doomed(node*) { object_free(g_doomed); }

void node_int_free_self(node* x, t_atom_long v)
{
    g_events.push_back(std::string(x->name) + " int " + std::to_string(v) + ", frees itself");
    object_free(x);
}

TEST_F(OutletSend, AGrabOutlivesTheFreeOfTheGrabbedObjectOrOfTheGrabber)
{
    static t_class* self_freeing =
        make_class("outsendtest_selffree", (method)node_int_free_self, true);
    struct Case {
        const char* what;
        bool grabber_goes;
        std::vector<std::string> heard;
    };
    // The later receiver is grabbed after the first; once the grabber is
    // gone there is nothing left to grab through, so the walk stops.
    const Case cases[] = {
        {"the grabbed object frees itself", false,
         {"grabbed int 3, frees itself", "later int 3", "collector int 30", "collector int 7",
          "usual int 4"}},
        {"the grabbed object frees the grabber", true, {"grabbed int 3", "usual int 4"}},
    };
    for (const Case& c : cases) {
        for (const char* type : {"int", (const char*)nullptr}) {
            const std::string label = std::string(c.what) + (type ? " typed" : " untyped");
            node* grabber = make("grabber", nullptr, type);
            t_outlet* via = outlet_append((t_object*)grabber, nullptr, nullptr);
            node* collector = make("collector");
            node* usual = make("usual");
            node* later = make("later", nullptr, type);
            node* grabbed = make("grabbed", c.grabber_goes ? nullptr : self_freeing, type);
            collector->out = usual->out = nullptr;
            ASSERT_EQ(outlet_add(grabber->out, collector), 0);
            ASSERT_EQ(outlet_add(via, later), 0);
            ASSERT_EQ(outlet_add(via, grabbed), 0);
            node* speaker = c.grabber_goes ? grabbed : later;
            ASSERT_EQ(outlet_add(speaker->out, usual), 0);
            if (c.grabber_goes) {
                g_doomed = grabber;
                grabbed->once = free_doomed;
                forget(grabber);
            } else {
                forget(grabbed);
            }
            g_events.clear();
            PostCapture cap;
            t_atom three = L(3);
            EXPECT_EQ(outlet_substmess(via, grabber->out, gensym("int"), 1, &three), (void*)1)
                << label;
            if (!c.grabber_goes)
                outlet_int(grabber->out, 7);
            outlet_int(speaker->out, 4);
            EXPECT_EQ(g_events, c.heard) << label;
            EXPECT_EQ(cap.texts(), std::vector<std::string>{}) << label;
            for (t_dll* d = speaker->out->o_connections; d; d = d->d_next)
                EXPECT_EQ(d->d_flags & (DLL_FLAG_LENT | DLL_FLAG_GONE), 0) << label;
        }
    }
}

// A patcher stands in through the "#P" entry of its objects.
struct Overflow : OutletSend {
    void SetUp() override
    {
#if KIV_TSAN
        GTEST_SKIP() << "the thread sanitizer's shadow call stack has a fixed depth, which a "
                        "runaway chain outgrows before the stack guard stops it";
#endif
        OutletSend::SetUp();
        // Kept alive: without a view nothing dismisses the message, so the
        // patcher stays disabled, and a new object at its address would too.
        patcher_ = (node*)object_alloc(g_node_class);
        static auto& kept = *new std::vector<node*>;
        kept.push_back(patcher_);
        loop_ = make("loop");
        object_obex_store(loop_, gensym("#P"), (t_object*)patcher_);
        loop_->recurse = true;
        ASSERT_EQ(outlet_add(loop_->out, loop_), 0);
    }
    node* patcher_ = nullptr;
    node* loop_ = nullptr;
};

TEST_F(Overflow, RunawayRecursionStopsAndDisablesThePatcherOnce)
{
    PostCapture posts;
    const long before = outlet_inside_overflow_count();
    outlet_int(loop_->out, 0);
    EXPECT_EQ(loop_->zeros, 1);  // only the send at the limit is refused
    // The thread is normal again; the disabled patcher still counts.
    EXPECT_EQ(outlet_inside_overflow_count(), before + 1);
    EXPECT_GT(g_events.size(), 100u);
    EXPECT_EQ(jpatcher_get_outletsdisabled((t_object*)patcher_), 1);
    EXPECT_TRUE(posts.lines().empty());  // shown by the main thread's queue service

    g_events.clear();
    loop_->recurse = false;
    EXPECT_EQ(outlet_int(loop_->out, 1), nullptr);
    EXPECT_TRUE(g_events.empty());
    node* outside = make("outside");
    node* heard = make("heard");
    ASSERT_EQ(outlet_add(outside->out, heard), 0);
    heard->out = nullptr;
    EXPECT_EQ(outlet_int(outside->out, 2), (void*)1);

    sched_dequeue();
    sched_dequeue();
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].obj, (t_object*)loop_);
    EXPECT_EQ(posts.lines()[0].kind, 1);
    EXPECT_EQ(posts.lines()[0].text,
              "stack overflow -- outlets are disabled until this message is cleared");

    // A second disabling of the same patcher queues nothing more.
    object_patcher_disableoutlets((t_object*)loop_);
    sched_dequeue();
    EXPECT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(outlet_inside_overflow_count(), before + 1);
}

// The debugger's tracing flag and the overflow count share the senders'
// gate word: neither may change what the other reads.
TEST_F(Overflow, TracingAndTheOverflowCountKeepApart)
{
    PostCapture posts;
    const long before = outlet_inside_overflow_count();
    outlet_int(loop_->out, 0);
    ASSERT_EQ(outlet_inside_overflow_count(), before + 1);
    EXPECT_FALSE(msg_debug_tracing());
    g_msg_debug.tracing = 1;
    EXPECT_TRUE(msg_debug_tracing());
    EXPECT_EQ(outlet_inside_overflow_count(), before + 1);
    g_msg_debug.tracing = 0;
    EXPECT_FALSE(msg_debug_tracing());
    EXPECT_EQ(outlet_inside_overflow_count(), before + 1);
    sched_dequeue();
    sched_dequeue();
}

struct ThreadRun {
    node* loop;
    long result;
};

__attribute__((noinline)) void thread_sends(ThreadRun* run)
{
    outlet_int(run->loop->out, 0);
    // Normal again once the outermost send returned: no patcher to disable.
    run->loop->recurse = false;
    outlet_rm(run->loop->out, run->loop);
    run->result = (long)(t_ptr_int)outlet_int(run->loop->out, 0);
}

// The thread's first send comes deep in its stack: a limit counted down from
// that frame by the stack's whole size would lie below the stack's end.
void* thread_recurse(void* arg)
{
    volatile char pad[200 * 1024];
    pad[0] = 0;
    pad[sizeof(pad) - 1] = 0;
    thread_sends((ThreadRun*)arg);
    outlet_thread_destroy();
    return (void*)(t_ptr_int)pad[0];
}

// The limit comes from the real bounds of the thread's own small stack:
// measured against the main thread's, or counted from the frame of a first
// send made deep in the stack, the recursion would run off its end.
// The main thread sends without the timer region; another thread that
// holds it (the timer thread, with overdrive on) may disconnect meanwhile.
// The two meet at stated points: the main thread's send is held inside its
// first receiver while the other thread disconnects the second.
struct meeting {
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;  // the main thread is inside the first receiver
    bool done = false;  // the other thread has disconnected
    bool wait(bool meeting::*flag)
    {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::seconds(30), [&] { return this->*flag; });
    }
    void set(bool meeting::*flag)
    {
        {
            std::lock_guard<std::mutex> l(lock);
            this->*flag = true;
        }
        changed.notify_all();
    }
};
meeting* g_meeting = nullptr;

void hold_main(node*)
{
    g_meeting->set(&meeting::held);
    EXPECT_TRUE(g_meeting->wait(&meeting::done));
}

struct other_thread_run {
    node* trigger;  // sent through on the other thread, or null to disconnect directly
    t_outlet* from;
    node* to;
};

void* other_thread_disconnect(void* arg)
{
    auto* run = (other_thread_run*)arg;
    if (g_meeting->wait(&meeting::held)) {
        if (run->trigger)
            outlet_int(run->trigger->out, 1);
        else
            outlet_rm(run->from, run->to);
    }
    g_meeting->set(&meeting::done);
    return nullptr;
}

// The record the main thread's walk holds next is not freed under it: the
// walk steps over it, and the main thread frees it from its queue.
TEST_F(OutletSend, AConnectionTakenAwayOnAnotherThreadOutlivesTheMainThreadsWalk)
{
    for (bool within_a_send : {false, true}) {
        for (const char* type : {"int", (const char*)nullptr}) {
            node* src = make("src", nullptr, type);
            node* second = make("second");
            node* first = make("first");
            node* trigger = make("trigger");
            node* unplugger = make("unplugger");
            second->out = first->out = unplugger->out = nullptr;
            ASSERT_EQ(outlet_add(src->out, second), 0);
            ASSERT_EQ(outlet_add(src->out, first), 0);
            ASSERT_EQ(outlet_add(trigger->out, unplugger), 0);
            unplugger->once = disconnect_other;
            unplugger->unplugfrom = src->out;
            unplugger->other = second;
            first->once = hold_main;
            meeting m;
            g_meeting = &m;
            other_thread_run run = {within_a_send ? trigger : nullptr, src->out, second};
            g_events.clear();
            pthread_t t;
            ASSERT_EQ(pthread_create(&t, nullptr, other_thread_disconnect, &run), 0);
            EXPECT_EQ(outlet_int(src->out, 1), (void*)1);
            pthread_join(t, nullptr);
            g_meeting = nullptr;
            drain_queue();
            const std::string label =
                std::string(within_a_send ? "within a send" : "directly") +
                (type ? " typed" : " untyped");
            std::vector<std::string> heard = {"first int 1"};
            if (within_a_send)
                heard.push_back("unplugger int 1");
            EXPECT_EQ(g_events, heard) << label;
            EXPECT_EQ(outlet_connected(src->out, (t_object*)second), 0) << label;
            g_events.clear();
            EXPECT_EQ(outlet_int(src->out, 2), (void*)1);
            EXPECT_EQ(g_events, std::vector<std::string>{"first int 2"}) << label;
        }
    }
}

TEST_F(OutletSend, AnotherThreadIsStoppedAtItsOwnStack)
{
    node* loop = make("loop");
    loop->recurse = true;
    ASSERT_EQ(outlet_add(loop->out, loop), 0);
    ThreadRun run = {loop, 0};
    const long before = outlet_inside_overflow_count();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, thread_recurse, &run), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(loop->zeros, 1);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(outlet_inside_overflow_count(), before);  // no patcher to disable
    // The main thread's sends were never stopped.
    node* heard = make("heard");
    heard->out = nullptr;
    ASSERT_EQ(outlet_add(loop->out, heard), 0);
    g_events.clear();
    EXPECT_EQ(outlet_int(loop->out, 9), (void*)1);
    EXPECT_EQ(g_events, std::vector<std::string>({"heard int 9"}));
}

}  // namespace
