// monitors_test.cpp: monitors attached to a connection hear every message on
// it before the receiver does, and stay the property of whoever attached them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/outlets.h"
#include "kiv/proxy.h"
#include "support/atom_builders.h"

namespace {

// The handlers below all append here, so the order of entries is the order in which monitors and
// receivers ran. SetUp empties it.
std::vector<std::string> g_events;

std::string atom_text(const t_atom& a)
{
    switch (a.type) {
    case A_LONG:
        return std::to_string(a.value.w_long);
    case A_FLOAT:
        return std::to_string(a.value.w_float);
    case A_SYM:
        return a.value.w_sym->name;
    default:
        return "?";
    }
}

// One type plays sender, receiver and monitor, told apart by name. The object header has to come
// first, because the tests cast between watcher and t_object pointers.
struct watcher {
    t_object ob;
    const char* name;
};

// Writes name, selector, argument count and arguments, such as "monitor int 1 7", so a comparison
// of strings checks the whole message.
void watcher_monitor(watcher* x, t_symbol* s, long ac, t_atom* av)
{
    std::string e = std::string(x->name) + " " + s->name + " " + std::to_string(ac);
    for (long i = 0; i < ac; i++)
        e += " " + atom_text(av[i]);
    g_events.push_back(e);
}

void receiver_int(watcher* x, t_atom_long v)
{
    g_events.push_back(std::string(x->name) + " got " + std::to_string(v));
}

void receiver_anything(watcher* x, t_symbol* s, long ac, t_atom*)
{
    g_events.push_back(std::string(x->name) + " got " + s->name + " " + std::to_string(ac));
}

t_class* g_watcher_class = nullptr;

class Monitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class outlives the tests, so it is built by the first one and reused by the rest.
        if (!g_watcher_class) {
            g_watcher_class = class_new("monitortest_watcher", nullptr, nullptr,
                                        (long)sizeof(watcher), nullptr, 0);
            class_addmethod(g_watcher_class, (method)watcher_monitor, "monitor", A_CANT, 0);
            class_addmethod(g_watcher_class, (method)receiver_int, "int", A_LONG, 0);
            class_addmethod(g_watcher_class, (method)receiver_anything, "anything", A_GIMME, 0);
            class_register(gensym("nobox"), g_watcher_class);
        }
        g_events.clear();
        sender_ = make("sender");
        receiver_ = make("receiver");
        // A null type leaves this outlet open to different messages; the tests send both an int
        // and "foo" through it.
        out_ = outlet_append((t_object*)sender_, nullptr, nullptr);
        ASSERT_EQ(outlet_add(out_, (t_object*)receiver_), 0);
    }

    void TearDown() override
    {
        // The sender goes first, while the receiver its outlet is connected to still exists. The
        // loop then skips it, as a second free of the same object would be an error.
        object_free(sender_);
        for (watcher* w : made_)
            if (w != sender_)
                object_free(w);
    }

    watcher* make(const char* name)
    {
        // The class has no constructor, so the name must be set here before a handler reads it.
        // The pointer is stored as is, which is fine for the literals passed in.
        watcher* w = (watcher*)object_alloc(g_watcher_class);
        w->name = name;
        // Monitors are listed too and freed in TearDown. If a connection freed its monitor, that
        // object would be freed twice.
        made_.push_back(w);
        return w;
    }

    // Returns the head of the list, which is the sole connection of out_ in these tests.
    t_dll* connection() { return out_->o_connections; }

    watcher* sender_ = nullptr;
    watcher* receiver_ = nullptr;
    t_outlet* out_ = nullptr;
    std::vector<watcher*> made_;
};

TEST_F(Monitors, MonitorHearsTheMessageBeforeTheReceiver)
{
    watcher* m = make("monitor");
    // Null is the answer on success; when the receiver is not connected the monitor itself comes
    // back, as UnconnectedReceiverChangesNothing shows.
    EXPECT_EQ(outlet_addmonitor(out_, (t_object*)m, (t_object*)receiver_, gensym("monitor"), 1),
              nullptr);
    EXPECT_EQ(connection()->d_flags, 1);
    outlet_int(out_, 7);
    t_atom two[2] = {L(1), S("x")};
    outlet_anything(out_, gensym("foo"), 2, two);
    // An int reaches the monitor in general form, as selector, count and atoms, while the receiver
    // gets a plain integer.
    const std::vector<std::string> expected = {"monitor int 1 7", "receiver got 7",
                                               "monitor foo 2 1 x", "receiver got foo 2"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(Monitors, MonitorHearsTypedOutletsToo)
{
    t_outlet* typed = outlet_append((t_object*)sender_, nullptr, gensym("int"));
    ASSERT_EQ(outlet_add(typed, (t_object*)receiver_), 0);
    watcher* m = make("monitor");
    outlet_addmonitor(typed, (t_object*)m, (t_object*)receiver_, gensym("monitor"), 1);
    outlet_int(typed, 7);
    const std::vector<std::string> expected = {"monitor int 1 7", "receiver got 7"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(Monitors, ASecondMonitorUnderTheKeyReplacesTheFirstWithoutFreeingIt)
{
    watcher* first = make("first");
    watcher* second = make("second");
    outlet_addmonitor(out_, (t_object*)first, (t_object*)receiver_, gensym("monitor"), 1);
    outlet_addmonitor(out_, (t_object*)second, (t_object*)receiver_, gensym("monitor"), 1);
    // The magic number still in place shows that the replaced monitor was not freed.
    EXPECT_EQ(first->ob.magic, KIV_OBJECT_MAGIC);
    // Notifies the connection directly, without a send, so the receiver adds no entry and a single
    // event is expected.
    dll_notify(connection(), gensym("monitor"), gensym("bang"), 0, nullptr);
    const std::vector<std::string> expected = {"second bang 0"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(Monitors, RemovingClearsOnlyTheGivenBits)
{
    watcher* m = make("monitor");
    // The value 3 sets bits 1 and 2. Removing 1 leaves 2, and the monitor is then no longer
    // called.
    outlet_addmonitor(out_, (t_object*)m, (t_object*)receiver_, gensym("monitor"), 3);
    outlet_removemonitor(out_, (t_object*)receiver_, gensym("monitor"), 1);
    EXPECT_EQ(connection()->d_flags, 2); // the breakpoint stays
    EXPECT_EQ(m->ob.magic, KIV_OBJECT_MAGIC);
    dll_notify(connection(), gensym("monitor"), gensym("bang"), 0, nullptr);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(Monitors, UnconnectedReceiverChangesNothing)
{
    watcher* m = make("monitor");
    watcher* stranger = make("stranger");
    EXPECT_EQ(outlet_addmonitor(out_, (t_object*)m, (t_object*)stranger, gensym("monitor"), 1),
              (void*)m);
    EXPECT_EQ(connection()->d_flags, 0);
    // Removal for an object that is not connected has to leave the real connection's flags alone
    // as well.
    outlet_removemonitor(out_, (t_object*)stranger, gensym("monitor"), 1);
    EXPECT_EQ(connection()->d_flags, 0);
}

TEST_F(Monitors, RemovingTheConnectionLeavesTheMonitorAlive)
{
    watcher* m = make("monitor");
    outlet_addmonitor(out_, (t_object*)m, (t_object*)receiver_, gensym("monitor"), 1);
    outlet_rm(out_, (t_object*)receiver_);
    EXPECT_EQ(m->ob.magic, KIV_OBJECT_MAGIC);
    // With the connection gone, the send has nobody to reach, so neither monitor nor receiver may
    // add an entry.
    outlet_int(out_, 1);
    EXPECT_TRUE(g_events.empty());
}

TEST(ConnectionRecords, TheirClassIsMadeOnceAtStartUp)
{
    // Start-up makes it, and a second start-up step finds it made.
    dll_initclass();
    t_class* made = class_findbyname(gensym("nobox"), gensym("dll"));
    ASSERT_NE(made, nullptr);
    // Getting the same pointer afterwards matters because records made earlier refer to their
    // class; a second class would split them.
    dll_initclass();
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("dll")), made);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("dll")), nullptr);
    t_dll* d = dll_new();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(object_class(d), made);
    EXPECT_EQ(object_classname(d), gensym("dll"));
    // A record is handed back through outlet_record_release, the counterpart of dll_new used here.
    outlet_record_release(d);
}

}  // namespace
