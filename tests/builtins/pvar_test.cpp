// pvar_test.cpp: `pvar` standing for a named box, and `grab` capturing replies.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builtins/loadbang_internal.h"
#include "kernel/qelem_internal.h"
#include "kiv/kernel.h"
#include "patcher/test_patcher.h"
#include "support/patch_fixture.h"

extern "C" {
// PatcherUntiesAndTiesItsPvarsByName keeps these three in one table of function pointers, so they
// must share one signature.
void jpatcher_connectpvars(t_object* p, t_symbol* name);
void jpatcher_disconnectpvars(t_object* p, t_symbol* name);
void jpatcher_clearpvars(t_object* p, t_symbol* name);
}

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Fixture holding a patcher without a box of its own. Tests create boxes in it from text and read
// what the objects send through the probes of `patch`.
class PvarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t_dictionary* d = dictionary_new();
        t_atom a;
        atom_setobj(&a, d);
        patcher = static_cast<t_object*>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The test still owns the dictionary after the constructor returns, so it is freed here.
        object_free(d);
        loadbang_clearqueue();
    }
    void TearDown() override
    {
        // Wires from the boxes' objects go before the patcher frees them.
        owner.reset();
        object_free(patcher);
        // Runs low-priority calls still queued now, so that none is left for the next test.
        sched_dequeue();
    }

    t_object* box(const char* text)
    {
        return newobj_box(patcher, text);
    }

    // Gives a box its scripting name and drains the queue, so the tie is already made or undone
    // when this returns.
    static void name(t_object* b, const char* n)
    {
        object_attr_setsym(b, S("varname"), S(n));
        sched_dequeue();   // the patcher ties its pvars from a low-priority call
    }

    // Returns the object inside the new box, not the box. The outlet count is checked because
    // `pvar foo 0` has no outlet 0 to connect.
    t_object* pvar(const char* text)
    {
        t_object* pv = jbox_get_object(box(text));
        if (pv && outlet_count(pv) > 0)
            patch.connect(pv, 0, patch.probe("pv"));
        return pv;
    }

    // Held by pointer so that TearDown can destroy it before the patcher. It must stay declared
    // above `patch`, which is bound to it during construction and is not usable after the reset.
    std::unique_ptr<Patch> owner = std::make_unique<Patch>();
    Patch& patch = *owner;
    t_object* patcher = nullptr;
};

TEST_F(PvarTest, WaitsForItsBoxUntilTheLoadbang)
{
    t_object* pv = pvar("pvar foo");
    t_object* b = box("i 5");
    object_attr_setsym(b, S("varname"), S("foo"));   // no tick: the tie waits
    typedmess(patcher, S("loadbang"), 0, nullptr);
    patch.send(jbox_get_object(b), "bang");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"pv: int 5"}));
    patch.send(pv, "8");   // forwarded to [i 5], whose output comes back out
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"pv: int 8"}));
}

TEST_F(PvarTest, FollowsTheNameFromBoxToBox)
{
    pvar("pvar foo");
    t_object* first = box("i 1");
    t_object* second = box("i 2");
    name(first, "foo");
    patch.send(jbox_get_object(first), "bang");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"pv: int 1"}));
    // Renaming the box is enough to untie the pvar: its next bang must not reach the "pv" probe.
    name(first, "bar");
    patch.send(jbox_get_object(first), "bang");
    EXPECT_TRUE(patch.take().empty());
    name(second, "foo");
    patch.send(jbox_get_object(second), "bang");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"pv: int 2"}));
}

TEST_F(PvarTest, DeletedBoxIsForgottenAndInputIsDropped)
{
    t_object* pv = pvar("pvar foo");
    t_object* b = box("i 3");
    name(b, "foo");
    t_atom a;
    atom_setobj(&a, b);
    // `remove` takes the box itself as an object atom. The queue is drained afterwards so the pvar
    // has heard of the deletion before it is used.
    typedmess(patcher, S("remove"), 1, &a);
    sched_dequeue();
    patch.send(pv, "bang");
    EXPECT_TRUE(patch.take().empty());
    // A new box under the old name is picked up by the same pvar, so losing a box does not end its
    // search for the name.
    t_object* again = box("i 9");
    name(again, "foo");
    patch.send(pv, "bang");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"pv: int 9"}));
}

// The patcher's calls reach only the pvars of the name given; an untied
// pvar no longer passes on what its box sends.
TEST_F(PvarTest, PatcherUntiesAndTiesItsPvarsByName)
{
    pvar("pvar foo");
    t_object* b = box("i 4");
    name(b, "foo");
    struct Step {
        void (*call)(t_object*, t_symbol*);
        const char* name;
        bool passes;
    };
    // The steps build on each other: untying "bar" leaves the tie to "foo", untying "foo" cuts it,
    // connecting "foo" restores it, and clearing "bar" again changes nothing.
    const Step steps[] = {
        {jpatcher_disconnectpvars, "bar", true}, {jpatcher_disconnectpvars, "foo", false},
        {jpatcher_connectpvars, "foo", true},    {jpatcher_clearpvars, "bar", true},
    };
    for (const Step& st : steps) {
        st.call(patcher, S(st.name));
        patch.send(jbox_get_object(b), "bang");
        std::vector<std::string> want;
        if (st.passes)
            want.push_back("pv: int 4");
        EXPECT_EQ(patch.take(), want) << st.name;
    }
    // Neither a null name nor a null patcher may crash; nothing else is checked here.
    jpatcher_connectpvars(patcher, nullptr);
    jpatcher_connectpvars(nullptr, S("foo"));
}

TEST_F(PvarTest, NoOutletsStillForwards)
{
    // With no outlet to probe, the result is read from the box's own outlet: 6 goes in through the
    // pvar and leaves [i 1] as "i: int 6".
    t_object* pv = pvar("pvar foo 0");
    EXPECT_EQ(outlet_count(pv), 0);
    t_object* b = box("i 1");
    name(b, "foo");
    patch.connect(jbox_get_object(b), 0, patch.probe("i"));
    patch.send(pv, "6");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"i: int 6"}));
}

TEST_F(PvarTest, NegativeCountIsAnErrorAndMeansNone)
{
    t_object* pv = pvar("pvar foo -2");
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(outlet_count(pv), 0);
    bool seen = false;
    // Looks for the text anywhere in a line, so a prefix put before it does not matter.
    for (const auto& line : patch.console())
        seen = seen || line.find("pvar: bad outlet count argument") != std::string::npos;
    EXPECT_TRUE(seen);
}

TEST_F(PvarTest, FreedPvarUntiesFromItsObject)
{
    // Keeps the box rather than its object, since `remove` needs the box.
    t_object* pvbox = box("pvar foo");
    t_object* b = box("i 4");
    name(b, "foo");
    patch.connect(jbox_get_object(b), 0, patch.probe("i"));
    t_atom a;
    atom_setobj(&a, pvbox);
    typedmess(patcher, S("remove"), 1, &a);
    sched_dequeue();
    // This send would run into the freed pvar if [i 4] still held a tie to it; its normal
    // connection must work on.
    patch.send(jbox_get_object(b), "bang");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"i: int 4"}));
}

// ---- grab ----

TEST(Grab, ReplyOfAConnectedObjectLeavesGrab)
{
    Patch p;
    t_object* g = p.make("grab");
    t_object* v = p.make("value grabtest");
    // Stores 3 before `value` has any connection, so this step leaves nothing in the probes.
    p.send(v, "3");
    // The outlet after the result outlets leads to the object that is asked; its reply comes out
    // of outlet 0.
    p.connect(g, 1, v);
    p.connect(g, 0, p.probe("grab"));
    p.connect(v, 0, p.probe("value"));
    p.send(g, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"grab: int 3"}));
    // The capture lasts for the one message: banged directly, `value` uses its own outlet again.
    p.send(v, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"value: int 3"}));
}

TEST(Grab, NamedChannelWithoutPeerUsesItsOwnOutlet)
{
    Patch p;
    t_object* r = p.make("receive grabchan");
    t_object* i = p.make("i 7");
    p.connect(r, 0, i);
    p.connect(i, 0, p.probe("i"));
    // With a channel name there is no extra outlet for a target, hence one outlet in all. The bang
    // travels through [receive grabchan] to [i 7], and the 7 goes to grab instead of the "i"
    // probe.
    t_object* g = p.make("grab 1 grabchan");
    ASSERT_EQ(outlet_count(g), 1);
    p.connect(g, 0, p.probe("grab"));
    p.send(g, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"grab: int 7"}));
}

TEST(Grab, HelpTexts)
{
    Patch p;
    // Two result outlets, 0 and 1, are followed by outlet 2 for the target.
    t_object* g = p.make("grab 2");
    EXPECT_EQ(Patch::assist(g, 1, 0), "Message to Send to Object");
    EXPECT_EQ(Patch::assist(g, 2, 1), "Result of Remote Message");
    EXPECT_EQ(Patch::assist(g, 2, 2), "Connect to Object That Will Receive Message");
}

}  // namespace
