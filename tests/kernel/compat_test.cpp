// compat_test.cpp: the older interface's makers of inlets and outlets, its
// shape-driven sender, creation by class name, event numbers and stubs.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kernel/compat_internal.h"
#include "kernel/creation_internal.h"
#include "kernel/inlets_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/compat.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// The listener's methods append one line per message received, such as "int 5" or "list 3", and
// tests compare the lines after sending. SetUp empties it, so a test sees only its own messages.
std::vector<std::string> g_heard;

struct listener {
    t_object ob;
};

void l_int(listener*, t_atom_long v) { g_heard.push_back("int " + std::to_string(v)); }
void l_float(listener*, double f)
{
    char buf[32];
    snprintf(buf, sizeof buf, "float %g", f);
    g_heard.push_back(buf);
}
// Keeps the selector and the number of atoms but not their values, so "bar" with two arguments
// reads "bar 2".
void l_gimme(listener*, t_symbol* s, long ac, t_atom*)
{
    g_heard.push_back(std::string(s->name) + " " + std::to_string(ac));
}
// Does nothing when called; tests compare its address with an inlet's i_fn to see which method the
// lookup found.
void l_none(listener*, t_atom_long) {}

t_class* listener_class()
{
    static t_class* const c = [] {
        t_class* k = class_new("hf_compat_listener", nullptr, nullptr, (long)sizeof(listener),
                               nullptr, 0);
        class_addmethod(k, (method)l_int, "int", A_LONG, 0);
        class_addmethod(k, (method)l_float, "float", A_FLOAT, 0);
        class_addmethod(k, (method)l_gimme, "list", A_GIMME, 0);
        class_addmethod(k, (method)l_gimme, "anything", A_GIMME, 0);
        class_addmethod(k, (method)l_gimme, "b", A_GIMME, 0);
        // "in3" and "ft2" are the selectors that intin(x, 3) and floatin(x, 2) look up on the
        // owner, and "foo" serves inlet_new.
        for (const char* name : {"in3", "ft2", "foo"})
            class_addmethod(k, (method)l_none, name, A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// x owns the inlets and outlets under test; y stands at the other end, as the receiver of an
// outlet or the destination of an inlet.
struct Compat : ::testing::Test {
    listener* x = nullptr;
    listener* y = nullptr;
    void SetUp() override
    {
        g_heard.clear();
        x = (listener*)object_alloc(listener_class());
        y = (listener*)object_alloc(listener_class());
    }
    void TearDown() override
    {
        object_free(x);
        object_free(y);
    }
};

TEST_F(Compat, OutletMakersGiveTheirTypesAndStackRightToLeft)
{
    const struct {
        // Makers that take just the owner fit this pointer directly, while outlet_new needs a
        // lambda to fix its type argument.
        t_outlet* (*make)(void*);
        const char* type;
    } cases[] = {
        {[](void* o) { return outlet_new(o, nullptr); }, nullptr},
        {[](void* o) { return outlet_new(o, "foo"); }, "foo"},
        {bangout, "bang"},
        {intout, "int"},
        {floatout, "float"},
        {listout, "list"},
    };
    for (const auto& c : cases) {
        t_outlet* o = c.make(x);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->o_type, c.type ? gensym(c.type) : nullptr) << (c.type ? c.type : "untyped");
        // A new outlet takes index 0 and pushes the earlier ones to the right, so the one just
        // made is found there each time.
        EXPECT_EQ(outlet_nth(&x->ob, 0), o);
        EXPECT_EQ(o->o_owner, &x->ob);
    }
    EXPECT_EQ(outlet_count(&x->ob), 6);
}

TEST_F(Compat, InletMakersMapTheirMessageToTheOwnersMethod)
{
    t_inlet* any = inlet_new(x, nullptr);
    EXPECT_EQ(any->i_sel, nullptr);
    EXPECT_EQ(any->i_fn, (method)nullfn);
    EXPECT_EQ(any->i_dest, &x->ob);
    t_inlet* foo = inlet_new(x, "foo");
    EXPECT_EQ(foo->i_sel, gensym("foo"));
    EXPECT_EQ(foo->i_fn, (method)l_none);
    // Accepts "a" on x's behalf and passes it to y as "b", so i_fn is the method y's class has for
    // "b".
    t_inlet* renamed = inlet4(x, y, "a", "b");
    EXPECT_EQ(renamed->i_owner, &x->ob);
    EXPECT_EQ(renamed->i_dest, &y->ob);
    EXPECT_EQ(renamed->i_sel, gensym("a"));
    EXPECT_EQ(renamed->i_fn, (method)l_gimme);
    // The inlet answers to int, but its method is the one the owner registered under "in3".
    t_inlet* in3 = intin(x, 3);
    EXPECT_EQ(in3->i_sel, ps_int);
    EXPECT_EQ(in3->i_fn, (method)l_none);
    t_inlet* ft2 = floatin(x, 2);
    EXPECT_EQ(ft2->i_sel, ps_float);
    EXPECT_EQ(ft2->i_fn, (method)l_none);
    // Newest first: the old interface makes inlets right to left.
    EXPECT_EQ(inlet_nth(&x->ob, 1), ft2);
    // Five inlets were made and this was the first, so it ends up at index 5. Index 0 is none of
    // them: an object without made inlets already counts one.
    EXPECT_EQ(inlet_nth(&x->ob, 5), any);
}

TEST_F(Compat, NumberedInletsOutOfRangeArePostedAndNotMade)
{
    for (short n : {0, 10, -1}) {
        // A new capture for each number, so the four expected lines, a heading and a message from
        // each maker, belong to this pass alone.
        PostCapture cap;
        EXPECT_EQ(intin(x, n), nullptr);
        EXPECT_EQ(floatin(x, n), nullptr);
        std::string range = "inlet " + std::to_string(n) + " out of range";
        EXPECT_EQ(cap.texts(), (std::vector<std::string>{"- external object error:", range,
                                                          "- external object error:", range}));
    }
    EXPECT_EQ(inlet_count(&x->ob), 1);
}

TEST_F(Compat, OutletAtomsSendsByTheShapeOfTheAtoms)
{
    // The first atom decides. A lone number goes out as int or float, a leading number makes a
    // list, a leading symbol becomes the selector and leaves the count, and a leading object sends
    // nothing, nor does an empty array.
    const struct {
        std::vector<t_atom> atoms;
        std::vector<std::string> heard;
    } cases[] = {
        {{L(5)}, {"int 5"}},
        {{F(2.5)}, {"float 2.5"}},
        {{S("sym")}, {"sym 0"}},
        {{L(1), L(2), L(3)}, {"list 3"}},
        {{F(1.5), S("x")}, {"list 2"}},
        {{S("bar"), L(1), L(2)}, {"bar 2"}},
        {{O(nullptr)}, {}},
        {{O(nullptr), L(1)}, {}},
        {{}, {}},
    };
    t_outlet* o = outlet_new(x, nullptr);
    ASSERT_EQ(outlet_add(o, y), 0);
    for (const auto& c : cases) {
        g_heard.clear();
        // The table is const but outlet_atoms takes a pointer it could write through, so it gets a
        // copy.
        std::vector<t_atom> atoms = c.atoms;
        outlet_atoms(o, (short)atoms.size(), atoms.data());
        EXPECT_EQ(g_heard, c.heard) << atoms.size() << " atoms";
    }
    // Disconnects before TearDown frees y.
    outlet_rm(o, y);
}

// The creator's "f" entry stands in for a class's constructor while a test
// runs, so that what newinstance hands the creator can be seen.
double g_made_with = 0;
// Only its address matters: newinstance must hand back what the constructor returned.
t_object g_made = {};
void* fake_real_new(double value)
{
    g_made_with = value;
    return &g_made;
}

TEST_F(Compat, NewinstanceClearsTheDefaultInstanceAndAsksTheCreator)
{
    t_messlist* entry = nullptr;
    // The table ends at an entry with a null selector.
    for (t_messlist* m = g_kiv_qnewobj.messlist; m && m->sel; m++)
        if (m->sel == gensym("f"))
            entry = m;
    ASSERT_NE(entry, nullptr);
    method saved = entry->fn;
    // The table is shared with other tests, so the real constructor goes back right after the
    // call, before any expectation is checked.
    entry->fn = (method)fake_real_new;
    // Planted non-null, so that finding null afterwards shows newinstance cleared it.
    gensym("#DI")->thing = &x->ob;
    t_atom a = F(2.5);
    void* made = newinstance(gensym("f"), 1, &a);
    entry->fn = saved;
    EXPECT_EQ(made, &g_made);
    EXPECT_EQ(g_made_with, 2.5);
    EXPECT_EQ(gensym("#DI")->thing, nullptr);
}

TEST_F(Compat, EventNumbersChangeOnlyWithANewEventAndPerThreadKind)
{
    // Earlier tests may have raised the number, so later checks are relative to this first
    // reading.
    t_atom_long first = evnum_get();
    EXPECT_EQ(evnum_get(), first);
    // Planted to show that a new event also clears what the empty symbol is bound to.
    ps_->thing = &x->ob;
    evnum_incr();
    EXPECT_EQ(evnum_get(), first + 1);
    EXPECT_EQ(ps_->thing, nullptr);

    t_atom_long before = 0, after = 0;
    // Two increments on this thread raise the number it reads by 2, while the test's own thread
    // still reads first + 1.
    std::thread other([&] {
        before = evnum_get();
        evnum_incr();
        evnum_incr();
        after = evnum_get();
    });
    other.join();
    EXPECT_EQ(after, before + 2);
    EXPECT_EQ(evnum_get(), first + 1);
}

TEST_F(Compat, ExternalErrorsArePostedUnderTheirHeading)
{
    PostCapture cap;
    exterror("bad value %d in %s", 3, "here");
    c_notyet();
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"- external object error:",
                                                      "bad value 3 in here",
                                                      "- external object error:",
                                                      "function not yet implemented"}));
}

TEST_F(Compat, StubsAnswerWhatOldExternalsExpect)
{
    PostCapture cap;
    // These calls give fixed answers and post nothing. x is passed to notify_free but stays alive,
    // as TearDown still frees it.
    EXPECT_EQ(getexttime(), 0);
    EXPECT_EQ(clock_getextfmt(), 0);
    EXPECT_EQ(lockout_set(5), 0);
    EXPECT_EQ(rescopy(0x54455854, 128), -1);
    SIOUXclrscr();
    notify_free(x);
    inspector_open(x, nullptr, nullptr);
    EXPECT_TRUE(cap.texts().empty());
}

}  // namespace
