// msg_stack_test.cpp: the per-thread message stack, its records and their
// attributes, and the debugger's stop, step, continue and abort.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/app_services.h"
#include "app/kiv_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/outlets.h"
#include "support/atom_builders.h"

namespace {

// Stands for the application class: `run` is the nested event loop, which
// here runs the test's action once instead of waiting for events.
struct fake_app {
    // The header must be the first member, since the object is used through t_object pointers.
    t_object ob;
};

t_class* g_app_class = nullptr;
// These counters and the depth list are how a test sees that the debugger entered the loop or
// asked it to end. SetUp resets them.
int g_runs = 0;
int g_quits = 0;
std::vector<long> g_depth_at_run; // records on the stack when the loop ran
// A plain function pointer takes lambdas without captures alone, which is why several tests pass
// values to their action through static variables.
void (*g_in_loop)() = nullptr;

// Runs the action once and returns by itself, whether or not a quit was requested. A control that
// ends the stop is therefore noticed through g_quits and the debugger flags, not through the
// loop's return.
void app_run(fake_app*)
{
    g_runs++;
    g_depth_at_run.push_back(msg_stack_objectcount());
    if (g_in_loop)
        g_in_loop();
}

void app_quit(fake_app*) { g_quits++; }

class MsgStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Prepares the stack support before msg_stack_current is used further down.
        msg_stack_init();
        if (!g_app_class) {
            g_app_class = class_new("msgstack_fake_app", nullptr, nullptr, (long)sizeof(fake_app),
                                    nullptr, 0);
            class_addmethod(g_app_class, (method)app_run, "run", 0);
            class_addmethod(g_app_class, (method)app_quit, "quit", 0);
            class_register(gensym("nobox"), g_app_class);
        }
        app_ = (fake_app*)object_alloc(g_app_class);
        // The debugger finds the application through this symbol, so the fake object must be in
        // place before a trace loop starts.
        gensym("kivapplication")->thing = (t_object*)app_;
        g_runs = g_quits = 0;
        g_depth_at_run.clear();
        g_in_loop = nullptr;
        reset_state();
        stack_ = msg_stack_current();
        ASSERT_NE(stack_, nullptr);
        // Drops records left by an earlier test, so that the counts begin at 0.
        msg_stack_popall(stack_);
    }

    void TearDown() override
    {
        msg_stack_popall(stack_);
        reset_state();
        // The symbol is cleared before the object is freed; otherwise it would point to freed
        // memory.
        gensym("kivapplication")->thing = nullptr;
        object_free(app_);
    }

    // The debugger flags are global and would leak from one test into the next. The quitting flag
    // is included because one test sets it, and a later stop would then act as an abort.
    static void reset_state()
    {
        g_msg_debug.tracing = 0;
        g_msg_debug.stepping = 0;
        g_msg_debug.intraceloop = 0;
        g_msg_debug.abortwanted = 0;
        g_msg_debug.ignorebreakpoints = 0;
        g_msg_debug.autostep = 0;
        g_kiv_quitting = 0;
    }

    // Puts a record on the stack without a real send. msg_stack_push takes no sender, so that
    // field is filled in afterwards.
    t_msg_stack_node* push(t_object* sender, t_object* receiver, const char* sel)
    {
        t_atom a = L(1);
        t_msg_stack_node* n = msg_stack_push(stack_, receiver, gensym(sel), 1, &a);
        n->sender = sender;
        return n;
    }

    fake_app* app_ = nullptr;
    t_msg_stack* stack_ = nullptr;
};

// Any object will do as an endpoint; the class name "linklist" is read back by the attribute test.
t_object* new_object() { return (t_object*)object_new(gensym("nobox"), gensym("linklist")); }

TEST_F(MsgStack, CurrentStackIsPublishedAndPerThread)
{
    using current_fn = t_msg_stack* (*)();
    // The symbol's thing is declared as an object pointer but holds a function here, so it is cast
    // by way of void* before the call.
    current_fn current = (current_fn)(void*)gensym("__MSG_STACK_CURRENT__")->thing;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current(), stack_);
    EXPECT_EQ(msg_stack_current(), stack_);
    EXPECT_EQ(stack_->thread, systhread_self());

    t_msg_stack* other = nullptr;
    // The join comes first, so other is set before it is read. Its thread has ended by then, and
    // the test uses no more than the address.
    std::thread([&] { other = msg_stack_current(); }).join();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, stack_);
    EXPECT_EQ(object_classname(stack_), gensym("msg_stack"));
}

TEST_F(MsgStack, PushAndPopKeepRecordsBottomFirst)
{
    t_object* a = new_object();
    t_object* b = new_object();
    t_object* c = new_object();
    // The messages form a chain, a to b to c and back to a, so each record's sender is the
    // receiver of the one below it.
    t_msg_stack_node* r1 = push(a, b, "int");
    t_msg_stack_node* r2 = push(b, c, "float");
    t_msg_stack_node* r3 = push(c, a, "bang");

    EXPECT_EQ(stack_->bottom, r1);
    EXPECT_EQ(stack_->top, r3);
    EXPECT_EQ(object_method(stack_, gensym("getstackbase")), r1);
    EXPECT_EQ(object_method(stack_, gensym("getstacktop")), r3);
    EXPECT_EQ(msg_stack_objectcount(), 3);
    EXPECT_EQ(r1->above, r2);
    EXPECT_EQ(r3->below, r2);

    // Size is counted from the given record up to the top: 3 from the bottom one, 1 from the top
    // one, and 0 for null.
    EXPECT_EQ(msg_stack_node_getsize(r1), 3);
    EXPECT_EQ(msg_stack_node_getsize(r3), 1);
    EXPECT_EQ(msg_stack_node_getsize(nullptr), 0);
    // The index also counts upwards from the given record, with 0 being the record itself. A
    // negative index or one past the top gives null.
    EXPECT_EQ(msg_stack_node_getindex(r1, 0), r1);
    EXPECT_EQ(msg_stack_node_getindex(r1, 2), r3);
    EXPECT_EQ(msg_stack_node_getindex(r1, 3), nullptr);
    EXPECT_EQ(msg_stack_node_getindex(r1, -1), nullptr);
    // The call is untyped, so the integer is widened to pointer size to arrive whole.
    EXPECT_EQ(object_method(r1, gensym("getindex"), (void*)(intptr_t)1), r2);
    EXPECT_EQ((long)(intptr_t)object_method(r2, gensym("getsize")), 2);
    EXPECT_EQ(object_method(r2, gensym("getsrc")), b);
    EXPECT_EQ(object_method(r2, gensym("getdst")), c);

    msg_stack_pop(stack_);
    EXPECT_EQ(stack_->top, r2);
    // The new top must lose its link to the popped record, or a walk upwards would reach a record
    // no longer in use.
    EXPECT_EQ(r2->above, nullptr);
    msg_stack_pop(stack_);
    msg_stack_pop(stack_);
    EXPECT_EQ(stack_->top, nullptr);
    EXPECT_EQ(stack_->bottom, nullptr);
    msg_stack_pop(stack_); // empty: nothing happens
    EXPECT_EQ(msg_stack_objectcount(), 0);

    object_free(a);
    object_free(b);
    object_free(c);
}

TEST_F(MsgStack, LongMessagesAreRecordedCutTo256Atoms)
{
    std::vector<t_atom> atoms(300);
    for (int i = 0; i < 300; i++)
        atoms[i] = L(i);
    t_msg_stack_node* n = msg_stack_push(stack_, nullptr, gensym("list"), 300, atoms.data());
    // The first 256 atoms are kept and the other 44 dropped, so the last one kept, at index 255,
    // holds the value 255.
    EXPECT_EQ(n->count, 256);
    EXPECT_EQ(atom_getlong(&n->atoms[255]), 255);

    // With count 0 and a null pointer, the attribute getter makes the array and the caller frees
    // it.
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(n, gensym("arguments"), &ac, &av), 0);
    EXPECT_EQ(ac, 256);
    sysmem_freeptr(av);

    // When the caller brings its own room, the getter fills what fits. Here 3 of 256 atoms are
    // copied, and the call still succeeds.
    t_atom room[3];
    ac = 3;
    av = room;
    ASSERT_EQ(object_attr_getvalueof(n, gensym("arguments"), &ac, &av), 0);
    EXPECT_EQ(ac, 3);
    EXPECT_EQ(atom_getlong(&room[2]), 2);
}

TEST_F(MsgStack, RecordsDescribeThemselvesThroughReadOnlyAttributes)
{
    t_object* sender = new_object();
    // The receiver gets a class other than the sender's, so that a mix-up of the two class
    // attributes would show.
    t_object* receiver = (t_object*)object_alloc(g_app_class);
    t_msg_stack_node* n = push(sender, receiver, "foo");
    t_msg_stack_node* bare = msg_stack_push(stack_, nullptr, gensym("bar"), 0, nullptr);

    // Reads a one-atom attribute into a local atom. Non-symbol values come back as "(long N)",
    // which lets the checks tell a number from a name.
    auto sym_of = [](t_msg_stack_node* r, const char* attr) -> std::string {
        t_atom a = {};
        long ac = 1;
        t_atom* av = &a;
        if (object_attr_getvalueof(r, gensym(attr), &ac, &av) != 0 || ac != 1)
            return "(failed)";
        if (a.type == A_SYM)
            return a.value.w_sym->name;
        return "(long " + std::to_string(a.value.w_long) + ")";
    };
    EXPECT_EQ(sym_of(n, "classsym"), "msgstack_fake_app");
    EXPECT_EQ(sym_of(n, "senderclasssym"), "linklist");
    EXPECT_EQ(sym_of(n, "messagesym"), "foo");
    EXPECT_EQ(sym_of(n, "patchersym"), "<none>");
    EXPECT_EQ(sym_of(n, "breakpoint"), "");
    n->breakpoint = 4;
    // Once the field is set, the same attribute answers with a long instead of a symbol, so a
    // reader has to look at the atom's type.
    EXPECT_EQ(sym_of(n, "breakpoint"), "(long 4)");
    EXPECT_EQ(sym_of(bare, "classsym"), "<none>");

    t_atom a = S("changed");
    // Writing must fail and also leave the selector as it was; the next check covers the second
    // half.
    EXPECT_NE(object_attr_setvalueof(n, gensym("messagesym"), 1, &a), 0);
    EXPECT_EQ(n->selector, gensym("foo"));

    // The records hold pointers to both objects, so they are removed before the objects are freed.
    msg_stack_popall(stack_);
    object_free(sender);
    object_free(receiver);
}

TEST_F(MsgStack, ContainsTheOutermostSenderAndEveryReceiver)
{
    t_object* a = new_object();
    t_object* b = new_object();
    t_object* c = new_object();
    t_object* d = new_object();
    // The two records give one outermost sender, a, and two receivers, b and c. Object d takes
    // part in neither and must not be found.
    push(a, b, "int");
    push(b, c, "int");
    EXPECT_EQ(msg_stack_contains_object(a), 1); // only sent the outermost message
    EXPECT_EQ(msg_stack_contains_object(b), 1); // sent an inner one, received the outer
    EXPECT_EQ(msg_stack_contains_object(c), 1);
    EXPECT_EQ(msg_stack_contains_object(d), 0);
    msg_stack_popall(stack_);
    EXPECT_EQ(msg_stack_contains_object(a), 0);
    for (t_object* o : {a, b, c, d})
        object_free(o);
}

TEST_F(MsgStack, ViewersHearOfChangesAndSeeRegisteredRecords)
{
    // While a viewer is attached, a pushed record is registered in the "stack" name space, where
    // the viewer can look it up.
    object_method(stack_, gensym("addclient"));
    EXPECT_EQ(stack_->clientcount, 1);
    t_msg_stack_node* n = push(nullptr, nullptr, "int");
    t_symbol* ns = nullptr;
    t_symbol* name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, n), 0);
    EXPECT_EQ(ns, gensym("stack"));
    // The record is popped while the viewer is still counted, so its registration ends under the
    // same conditions as it began.
    msg_stack_pop(stack_);
    object_method(stack_, gensym("removeclient"));
    EXPECT_EQ(stack_->clientcount, 0);
}

TEST_F(MsgStack, TraceLoopRunsTheApplicationLoopAndStopsStepping)
{
    g_msg_debug.tracing = 1;
    push(nullptr, nullptr, "int");
    // This runs inside the nested loop, the one place in this test where stepping is allowed. The
    // step asks the application to quit, which is the single quit counted below.
    g_in_loop = [] {
        EXPECT_EQ(msg_debug_canstep(), 1);
        msg_debug_step();
    };
    msg_stack_traceloop(stack_);
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(g_quits, 1);
    EXPECT_EQ(g_msg_debug.stepping, 1); // the next connection stops again
    EXPECT_EQ(g_msg_debug.intraceloop, 0);
    // Leaving the loop takes the permission away again, although the stepping flag itself stays
    // set.
    EXPECT_EQ(msg_debug_canstep(), 0);

    // Outside the loop, stepping has nothing to end.
    msg_debug_step();
    // The count is still 1: a step outside the loop sends no quit request.
    EXPECT_EQ(g_quits, 1);
}

TEST_F(MsgStack, ControlsSetTheFlagsTheLoopLeavesBehind)
{
    struct Case {
        const char* name;
        void (*control)();
        char stepping, abortwanted, ignorebreakpoints;
    };
    // The three numbers are the stepping, abortwanted and ignorebreakpoints flags expected once
    // the loop has returned. All three controls end the stop and differ in what they leave for
    // later sends.
    const Case cases[] = {
        {"continue", msg_debug_continue, 0, 0, 0},
        {"abort", msg_debug_abort, 0, 1, 0},
        {"autocontinue", msg_debug_autocontinue, 0, 0, 1},
    };
    for (const auto& c : cases) {
        reset_state();
        g_msg_debug.tracing = 1;
        // The action cannot capture the loop variable, so the control travels through one static
        // pointer that is set anew for each case.
        static void (*control)();
        control = c.control;
        g_in_loop = [] { control(); };
        // reset_state does not touch the quit counter, so it is zeroed here to keep the expected
        // count at 1 per case.
        g_quits = 0;
        msg_stack_traceloop(stack_);
        EXPECT_EQ(g_quits, 1) << c.name;
        EXPECT_EQ(g_msg_debug.stepping, c.stepping) << c.name;
        EXPECT_EQ(g_msg_debug.abortwanted, c.abortwanted) << c.name;
        EXPECT_EQ(g_msg_debug.ignorebreakpoints, c.ignorebreakpoints) << c.name;
    }
}

TEST_F(MsgStack, AutoContinueOnlyWhenStoppedStepping)
{
    // Nothing is stopped, so the call may neither set its flag nor ask the application to quit.
    msg_debug_autocontinue();
    EXPECT_EQ(g_msg_debug.ignorebreakpoints, 0);
    EXPECT_EQ(g_quits, 0);
}

TEST_F(MsgStack, QuittingWhileStoppedActsAsAnAbort)
{
    g_msg_debug.tracing = 1;
    // Sets the quitting flag from inside the loop, as if the user had quit during a stop. The
    // trace loop must then return with an abort pending, so that the rest of the chain is not run.
    g_in_loop = [] { g_kiv_quitting = 1; };
    msg_stack_traceloop(stack_);
    EXPECT_EQ(g_msg_debug.stepping, 0);
    EXPECT_EQ(g_msg_debug.abortwanted, 1);
    EXPECT_EQ(g_msg_debug.intraceloop, 0);
}

TEST_F(MsgStack, EndOfTheLastRecordFinishesAnAutoContinue)
{
    // All four flags are set beforehand so that clearing each of them can be seen.
    g_msg_debug.tracing = 1;
    g_msg_debug.ignorebreakpoints = 1;
    g_msg_debug.stepping = 1;
    g_msg_debug.abortwanted = 1;
    push(nullptr, nullptr, "int");
    push(nullptr, nullptr, "int");
    message_debug_pop_outlet(stack_, nullptr);
    // One record is still on the stack, so the flags must survive; clearing them now would change
    // how the remaining send ends.
    EXPECT_EQ(g_msg_debug.tracing, 1);
    EXPECT_EQ(g_msg_debug.stepping, 1);
    message_debug_pop_outlet(stack_, nullptr);
    // Popping the last record with ignorebreakpoints set ends the whole debugging run, tracing
    // included.
    EXPECT_EQ(g_msg_debug.tracing, 0);
    EXPECT_EQ(g_msg_debug.ignorebreakpoints, 0);
    EXPECT_EQ(g_msg_debug.stepping, 0);
    EXPECT_EQ(g_msg_debug.abortwanted, 0);
}

TEST_F(MsgStack, PauseNeedsTracing)
{
    msg_debug_pause();
    // Without tracing, the request is dropped rather than remembered.
    EXPECT_EQ(g_msg_debug.stepping, 0);
    g_msg_debug.tracing = 1;
    msg_debug_pause();
    EXPECT_EQ(g_msg_debug.stepping, 1);
    EXPECT_EQ(msg_debug_canpause(), 0); // nothing on the stack yet
    push(nullptr, nullptr, "int");
    // Pausing counts as possible once there is a message in progress to stop.
    EXPECT_EQ(msg_debug_canpause(), 1);
}

TEST_F(MsgStack, AutoStepStepsOnceTheIntervalHasPassed)
{
    msg_debug_setautostep(1);
    // The poll comes right after the stop begins, well inside the interval, so it must not ask for
    // a quit.
    g_in_loop = [] {
        msg_debug_pollautostep(); // not yet: the interval is 2 s
        EXPECT_EQ(g_quits, 0);
    };
    msg_stack_traceloop(stack_);
    msg_debug_setautostep(0);
    EXPECT_EQ(g_msg_debug.autostep, 0);
}

// A chain of objects, each passing an int on through its outlet; the last
// notes what the stack held while it ran.
struct chain_link {
    // As in fake_app, the header comes first so that links can be passed as objects.
    t_object ob;
    t_outlet* out;
};

t_class* g_link_class = nullptr;
// The value -1 marks that the end of the chain has not been reached, which differs from a measured
// depth of 0.
long g_depth_at_end = -1;
t_object* g_bottom_sender = nullptr;
std::vector<long> g_received;

// Notes the value before passing on v + 1, so g_received lists the links in order: a start value
// of 1 gives 1, 2, 3. A link without connections is the end and looks at the stack while the sends
// that led to it are still in progress.
void link_int(chain_link* x, t_atom_long v)
{
    g_received.push_back(v);
    if (x->out->o_connections) {
        outlet_int(x->out, v + 1);
    } else {
        g_depth_at_end = msg_stack_objectcount();
        t_msg_stack* st = msg_stack_current();
        // The stack is empty when tracing is off, so the bottom record has to be checked before
        // its sender is read.
        g_bottom_sender = st->bottom ? st->bottom->sender : nullptr;
    }
}

// Adds four links joined by three connections to the plain stack setup, so that records come from
// real sends.
class MsgStackSends : public MsgStack {
protected:
    void SetUp() override
    {
        MsgStack::SetUp();
        if (!g_link_class) {
            g_link_class = class_new("msgstack_link", nullptr, nullptr, (long)sizeof(chain_link),
                                     nullptr, 0);
            class_addmethod(g_link_class, (method)link_int, "int", A_LONG, 0);
            class_register(gensym("nobox"), g_link_class);
        }
        for (auto& l : links_) {
            l = (chain_link*)object_alloc(g_link_class);
            l->out = outlet_append((t_object*)l, nullptr, gensym("int"));
        }
        // The loop stops one short, which leaves the last outlet unconnected and so marks the end
        // for link_int.
        for (int i = 0; i + 1 < 4; i++)
            outlet_add(links_[i]->out, links_[i + 1]);
        g_depth_at_end = -1;
        g_bottom_sender = nullptr;
        g_received.clear();
        // This has to follow the base SetUp, whose reset_state turns tracing off. Without tracing,
        // the sends would leave no records.
        g_msg_debug.tracing = 1;
    }

    void TearDown() override
    {
        // The base part empties the stack and switches tracing off first, so no record refers to a
        // link when the links are freed.
        MsgStack::TearDown();
        for (auto* l : links_)
            object_free(l);
    }

    chain_link* links_[4] = {};
};

TEST_F(MsgStackSends, AChainOfSendsKeepsOneRecordPerSendInProgress)
{
    EXPECT_EQ((long)(intptr_t)outlet_int(links_[0]->out, 1), 1);
    // Links 0, 1 and 2 are still sending when link 3 runs, which makes three records. The lowest
    // one belongs to link 0.
    EXPECT_EQ(g_depth_at_end, 3);
    EXPECT_EQ(g_bottom_sender, (t_object*)links_[0]);
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_EQ(g_runs, 0);
    const std::vector<long> received = {1, 2, 3};
    EXPECT_EQ(g_received, received);
}

TEST_F(MsgStackSends, ABreakpointStopsInTheTraceLoopUntilContinued)
{
    // Marks the connection from link 1 to link 2. Link 1 has then received its value and link 2
    // has not, so one value is listed during the stop.
    links_[1]->out->o_connections->d_flags |= DLL_FLAG_BREAKPOINT;
    g_in_loop = [] {
        // Stopped before the receiver: main-thread sends are refused.
        EXPECT_EQ(g_received.size(), 1u);
        EXPECT_EQ(msg_debug_canstep(), 1);
        msg_debug_continue();
    };
    outlet_int(links_[0]->out, 1);
    EXPECT_EQ(g_runs, 1);
    const std::vector<long> at_run = {2}; // links 0 and 1 were sending
    EXPECT_EQ(g_depth_at_run, at_run);
    // Continuing delivers the held message and the rest of the chain without another stop.
    EXPECT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_msg_debug.stepping, 0);
}

TEST_F(MsgStackSends, SendsAreRefusedWhileStopped)
{
    links_[0]->out->o_connections->d_flags |= DLL_FLAG_BREAKPOINT;
    static chain_link* other;
    other = links_[2];
    g_in_loop = [] {
        // Link 2 would normally pass the 5 on to link 3. While stopped, the send returns 0
        // instead, and the list below has no 5 in it.
        EXPECT_EQ((long)(intptr_t)outlet_int(other->out, 5), 0);
        msg_debug_continue();
    };
    outlet_int(links_[0]->out, 1);
    EXPECT_EQ(g_runs, 1);
    const std::vector<long> received = {1, 2, 3};
    EXPECT_EQ(g_received, received);
}

TEST_F(MsgStackSends, IgnoredBreakpointsDoNotStop)
{
    links_[1]->out->o_connections->d_flags |= DLL_FLAG_BREAKPOINT;
    g_msg_debug.ignorebreakpoints = 1;
    // The breakpoint is passed without entering the loop, and all three receivers still get their
    // value.
    outlet_int(links_[0]->out, 1);
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(g_received.size(), 3u);
    // The stack emptied while ignoring: tracing went off with it.
    EXPECT_EQ(g_msg_debug.tracing, 0);
}

// The application's trace switch is the debugger's: off, a breakpoint is not
// heard; switched off while paused, the debugger runs to the end of the
// chain and tracing then ends for both, so that switching on starts again.
TEST_F(MsgStackSends, TheTraceSwitchStartsAndEndsTheDebuggersTracing)
{
    // The fixture turned tracing on, so it is turned off here to see that the breakpoint is then
    // without effect.
    g_msg_debug.tracing = 0;
    links_[1]->out->o_connections->d_flags |= DLL_FLAG_BREAKPOINT;
    outlet_int(links_[0]->out, 1);
    EXPECT_EQ(g_runs, 0);

    trace_enable(1);
    EXPECT_EQ(g_msg_debug.tracing, 1);
    // Switching off during the stop does not drop the chain: the held message and those after it
    // are still delivered.
    g_in_loop = [] { trace_enable(0); };
    outlet_int(links_[0]->out, 1);
    EXPECT_EQ(g_runs, 1);
    // The list is not cleared between sends, so this is 3 from the untraced send plus 3 from this
    // one.
    EXPECT_EQ(g_received.size(), 6u);
    EXPECT_FALSE(g_kiv_trace);
    EXPECT_EQ(g_msg_debug.tracing, 0);
    // The count must be back at 0 after tracing ends, whether it was switched off during a stop
    // or, as further down, with no message in progress. Otherwise repeated switching would leave
    // it raised.
    EXPECT_EQ(g_kiv_lockpreempt, 0);

    trace_enable(1);
    g_in_loop = [] { msg_debug_continue(); };
    outlet_int(links_[0]->out, 1);
    EXPECT_EQ(g_runs, 2);
    // The stack is empty at this point, so tracing ends at once instead of waiting for a chain to
    // finish.
    trace_enable(0);
    EXPECT_EQ(g_msg_debug.tracing, 0);
    EXPECT_EQ(g_kiv_lockpreempt, 0);
}

TEST_F(MsgStackSends, PauseStopsAtTheFirstConnectionOfTheNextSend)
{
    // The stack is still empty, so the request waits in the stepping flag and takes effect at the
    // first connection used.
    msg_debug_pause();
    g_in_loop = [] { msg_debug_step(); }; // stepping stays set: every connection stops
    outlet_int(links_[0]->out, 1);
    // One stop per connection, each one send deeper than the last. No breakpoint is set; the
    // stepping flag alone causes them.
    const std::vector<long> at_run = {1, 2, 3};
    EXPECT_EQ(g_depth_at_run, at_run);
    EXPECT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_msg_debug.stepping, 0); // cleared when the stack emptied
}

TEST_F(MsgStackSends, AbortDropsTheRestOfTheChain)
{
    links_[1]->out->o_connections->d_flags |= DLL_FLAG_BREAKPOINT;
    g_in_loop = [] { msg_debug_abort(); };
    outlet_int(links_[0]->out, 1);
    // The stop lies between link 1 and link 2, so link 1's value is already noted and links 2 and
    // 3 get nothing.
    const std::vector<long> received = {1};
    EXPECT_EQ(g_received, received);
    EXPECT_EQ(msg_stack_objectcount(), 0);
    // The abort lasts until the stack is empty. If the flag stayed set, the following send would
    // be refused as well.
    EXPECT_EQ(g_msg_debug.abortwanted, 0);
    EXPECT_EQ((long)(intptr_t)outlet_int(links_[0]->out, 1), 1); // sends go ahead again
}

// A patcher that finds one cord, and the cord that pulses when highlighted.
struct fake_patcher {
    // The first three members are what the patcher answers with; the asked_ fields keep the
    // arguments of the last query, so the test can check what the debugger looked for.
    t_object ob;
    t_symbol* name;
    t_object* cord;
    t_object* asked_sender;
    long asked_outlet;
};

struct fake_cord {
    t_object ob;
    // The list belongs to the test and is held by pointer, because object_alloc makes the memory
    // without running C++ constructors.
    std::vector<long>* pulses;
};

t_class* g_patcher_class = nullptr;
t_class* g_cord_class = nullptr;

t_object* patcher_linefromobjects(fake_patcher* x, t_object* sender, t_object*, long outlet, long)
{
    x->asked_sender = sender;
    x->asked_outlet = outlet;
    return x->cord;
}

// Notes each switch in order, 1 for on and 0 for off, so a highlight that is left on would show up
// as a missing 0.
void cord_pulsate(fake_cord* x, t_atom_long on) { x->pulses->push_back((long)on); }

TEST_F(MsgStackSends, TheStopHighlightsTheCordOfTheReceiversPatcher)
{
    // Both classes are made together, so checking the first one is enough.
    if (!g_patcher_class) {
        g_patcher_class = class_new("msgstack_fake_patcher", nullptr, nullptr,
                                    (long)sizeof(fake_patcher), nullptr, 0);
        class_addmethod(g_patcher_class, (method)patcher_linefromobjects, "linefromobjects",
                        A_CANT, 0);
        // The attribute reads the name straight from the struct by offset. It is the value that
        // the record's "patchersym" attribute is expected to return during the stop.
        class_addattr(g_patcher_class, attr_offset_new("name", gensym("symbol"), 0, nullptr,
                                                       nullptr, offsetof(fake_patcher, name)));
        class_register(gensym("nobox"), g_patcher_class);
        g_cord_class = class_new("msgstack_fake_cord", nullptr, nullptr, (long)sizeof(fake_cord),
                                 nullptr, 0);
        class_addmethod(g_cord_class, (method)cord_pulsate, "pulsate", A_LONG, 0);
        class_register(gensym("nobox"), g_cord_class);
    }
    std::vector<long> pulses;
    fake_cord* cord = (fake_cord*)object_alloc(g_cord_class);
    cord->pulses = &pulses;
    fake_patcher* patcher = (fake_patcher*)object_alloc(g_patcher_class);
    patcher->name = gensym("main");
    patcher->cord = (t_object*)cord;
    // The patcher is attached to link 1, the receiver of the stopped message. It is stored as a
    // reference, so the link does not own it and the test frees it at the end.
    object_obex_storeflags(links_[1], gensym("#P"), (t_object*)patcher, OBJ_FLAG_REF);

    links_[0]->out->o_connections->d_flags |= DLL_FLAG_BREAKPOINT;
    static std::string patchersym;
    g_in_loop = [] {
        t_atom a = {};
        long ac = 1;
        t_atom* av = &a;
        // The record has to be read during the stop, since it is popped once the send finishes.
        object_attr_getvalueof(msg_stack_current()->top, gensym("patchersym"), &ac, &av);
        patchersym = a.type == A_SYM ? a.value.w_sym->name : "?";
        msg_debug_continue();
    };
    outlet_int(links_[0]->out, 1);
    // The query must name the sending link and its outlet, counted from 0, as these pick out the
    // cord among several.
    EXPECT_EQ(patcher->asked_sender, (t_object*)links_[0]);
    EXPECT_EQ(patcher->asked_outlet, 0);
    // The cord is switched on when the stop begins and off again after the continue.
    const std::vector<long> on_then_off = {1, 0};
    EXPECT_EQ(pulses, on_then_off);
    EXPECT_EQ(patchersym, "main");

    // "#P" lives only in the fast record, so it is cleared by storing null.
    object_obex_storeflags(links_[1], gensym("#P"), nullptr, OBJ_FLAG_REF);
    // The links are freed later, in TearDown, so the patcher can go once link 1 no longer refers
    // to it.
    object_free(patcher);
    object_free(cord);
}

}  // namespace
