// gating_test.cpp: gate, switch, bangbang, swap and fswap.

#include <gtest/gtest.h>

#include <climits>

#include "builtins/storage_cases.h"
#include "kernel/inlets_internal.h"

namespace {

// Reads where an inlet hands its messages: an outlet when that path is open, null when it is
// closed. This shows the routing itself, without sending anything through the box.
t_object* destination_of(t_object* x, long inlet)
{
    return static_cast<t_inlet*>(inlet_nth(x, inlet))->i_dest;
}

// The cast gives the outlet the type of i_dest, so the two pointers can be compared.
t_object* outlet_object(t_object* x, long index) { return (t_object*)outlet_nth(x, index); }

}  // namespace

TEST(Gate, OpensOneOutletOrNone)
{
    // A gate without a second argument starts closed, so the first "foo 1" is lost. Numbers at the
    // left inlet are limited to the outlets: with three of them 7 opens the third and -4 the
    // first, while 2.9 is truncated to 2. The creation argument differs below zero: -1 leaves the
    // gate closed, as the reported 0 shows. A bang at the left inlet reports the open outlet's
    // number, counted from 1.
    const BoxCase cases[] = {
        {"gate",
         {{1, "foo 1"}, {0, "1"}, {1, "foo 1"}, {1, "5"}, {1, "1 2"}, {0, "0"}, {1, "foo"}},
         {"out0: foo 1", "out0: int 5", "out0: list 1 2"}},
        {"gate 3 2",
         {{1, "a"}, {0, "7"}, {1, "b"}, {0, "-4"}, {1, "c"}, {0, "bang"}, {0, "2.9"}, {1, "d"}},
         {"out1: a", "out2: b", "out0: c", "out0: int 1", "out1: d"}},
        {"gate 3 9", {{1, "bang"}, {0, "bang"}}, {"out2: bang", "out0: int 3"}},
        {"gate 3 -1", {{1, "bang"}, {0, "bang"}}, {"out0: int 0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box;
}

TEST(Gate, OutletCountIsLimited)
{
    Patch p;
    // A count of 0 gives one outlet, as no argument does, and 200 is cut to 100. The inlets stay
    // at two whatever the count.
    const std::pair<const char*, long> cases[] = {{"gate", 1}, {"gate 0", 1}, {"gate 4", 4},
                                                  {"gate 200", 100}};
    for (const auto& c : cases) {
        t_object* x = p.make(c.first);
        ASSERT_TRUE(x) << c.first;
        EXPECT_EQ(outlet_count(x), c.second) << c.first;
        EXPECT_EQ(inlet_count(x), 2) << c.first;
    }
}

TEST(Gate, TheRightInletPointsStraightAtTheOpenOutlet)
{
    Patch p;
    t_object* x = p.make("gate 2");
    ASSERT_TRUE(x);
    // Closed is a null destination, not a flag tested for each message. Opening outlet 2 makes the
    // inlet point at index 1, since the box counts outlets from 1 and outlet_nth from 0.
    EXPECT_EQ(destination_of(x, 1), nullptr);
    p.send(x, "2");
    EXPECT_EQ(destination_of(x, 1), outlet_object(x, 1));
    p.send(x, "0");
    EXPECT_EQ(destination_of(x, 1), nullptr);
}

TEST(Gate, AssistAndInletInfo)
{
    Patch p;
    t_object* x = p.make("gate 2 2");
    ASSERT_TRUE(x);
    EXPECT_EQ(Patch::assist(x, 1, 0), " 0 Closes gate, Non-zero Opens Gate Outlet");
    EXPECT_EQ(Patch::assist(x, 1, 1), " Incoming Gated Messages");
    // The text tells the present state, which here comes from the second creation argument.
    EXPECT_EQ(Patch::assist(x, 2, 0), "Gate Output 1 (Currently Closed)");
    EXPECT_EQ(Patch::assist(x, 2, 1), "Gate Output 2 (Currently Open)");
    // A number at the left inlet sets the gate without output, and that inlet answers 1. The right
    // inlet passes messages straight on and answers 0.
    EXPECT_EQ(inletinfo_of(x, 0), 1);
    EXPECT_EQ(inletinfo_of(x, 1), 0);
}

TEST(Switch, PassesOneDataInlet)
{
    // Unlike gate, a negative number selects by its size: -2 opens input 2, so "b" passes and "c"
    // at input 1 is dropped. Too large a number is limited to the count, in the argument (5
    // becomes 3) and in a message (9 becomes 2 of 2), and 1.9 is truncated to 1. A bang reports
    // the selected input, or 0 when the switch is off.
    const BoxCase cases[] = {
        {"switch 3",
         {{2, "a"}, {0, "-2"}, {2, "b"}, {1, "c"}, {0, "2"}, {2, "5"}, {0, "bang"}, {0, "0"},
          {2, "d"}, {0, "bang"}},
         {"out0: b", "out0: int 5", "out0: int 2", "out0: int 0"}},
        {"switch 3 5", {{3, "x"}, {0, "bang"}}, {"out0: x", "out0: int 3"}},
        {"switch 2 1", {{1, "1 2"}, {0, "9"}, {2, "1.5"}, {1, "no"}},
         {"out0: list 1 2", "out0: float 1.5"}},
        {"switch 3", {{0, "1.9"}, {1, "y"}}, {"out0: y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box;
}

TEST(Switch, InletsAreRepointedOnlyOnAChange)
{
    Patch p;
    t_object* x = p.make("switch 3");
    ASSERT_TRUE(x);
    EXPECT_EQ(inlet_count(x), 4);
    EXPECT_EQ(outlet_count(x), 1);
    p.send(x, "-2");
    EXPECT_EQ(destination_of(x, 2), outlet_object(x, 0));
    // After -2 input 2 is already selected, so 2 is no change: its inlet must keep its destination
    // and the others must stay closed.
    p.send(x, "2");
    EXPECT_EQ(destination_of(x, 2), outlet_object(x, 0));
    EXPECT_EQ(destination_of(x, 1), nullptr);
    EXPECT_EQ(destination_of(x, 3), nullptr);
    // The most negative number is limited to the count, not negated.
    t_atom a;
    // In two's complement LLONG_MIN has no positive counterpart, so taking its size by plain
    // negation would overflow. The expected result is input 3, the last one, with input 2 closed
    // again.
    atom_setlong(&a, LLONG_MIN);
    p.send(x, gensym("int"), 1, &a);
    EXPECT_EQ(destination_of(x, 3), outlet_object(x, 0));
    EXPECT_EQ(destination_of(x, 2), nullptr);
}

TEST(Switch, CountsAndAssist)
{
    Patch p;
    // The counts include the left control inlet: "switch 5" has 5 + 1 = 6. Fewer than two data
    // inputs are not made, so "switch 1" has 3 inlets like the default, and 300 is cut to 100 + 1.
    const std::pair<const char*, long> cases[] = {{"switch", 3}, {"switch 1", 3}, {"switch 5", 6},
                                                  {"switch 300", 101}};
    for (const auto& c : cases) {
        t_object* x = p.make(c.first);
        ASSERT_TRUE(x) << c.first;
        EXPECT_EQ(inlet_count(x), c.second) << c.first;
    }
    t_object* x = p.make("switch 2 2");
    ASSERT_TRUE(x);
    EXPECT_EQ(Patch::assist(x, 1, 0), "0 Turns switch Off, Non-zero Selects Input");
    EXPECT_EQ(Patch::assist(x, 1, 1), "Switch Input 1 (Currently Closed)");
    EXPECT_EQ(Patch::assist(x, 1, 2), "Switch Input 2 (Currently Open)");
    EXPECT_EQ(Patch::assist(x, 2, 0), "Output if Open Input Receives Anything");
    EXPECT_EQ(inletinfo_of(x, 0), 1);
}

TEST(Bangbang, BangsRightToLeftForAnyMessage)
{
    // The order is the point here: the rightmost outlet goes first. The content of the message
    // plays no part, so the five kinds of message share this one expectation.
    const Log three = {"out2: bang", "out1: bang", "out0: bang"};
    const BoxCase cases[] = {
        {"bangbang 3", {{0, "1 2"}}, three},
        {"bangbang 3", {{0, "foo 1"}}, three},
        {"bangbang 3", {{0, "4"}}, three},
        {"bangbang 3", {{0, "4.5"}}, three},
        {"bangbang 3", {{0, "bang"}}, three},
        {"b", {{0, "bang"}}, {"out1: bang", "out0: bang"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box << " " << c.steps[0].message;
}

TEST(Bangbang, CountsAndAssist)
{
    Patch p;
    // 0 falls back to the default of two outlets, but 1 is accepted as it is; 100 is cut to 40.
    const std::pair<const char*, long> cases[] = {
        {"bangbang", 2}, {"bangbang 0", 2}, {"bangbang 1", 1}, {"bangbang 100", 40}};
    for (const auto& c : cases) {
        t_object* x = p.make(c.first);
        ASSERT_TRUE(x) << c.first;
        EXPECT_EQ(outlet_count(x), c.second) << c.first;
    }
    t_object* x = p.make("bangbang 3");
    ASSERT_TRUE(x);
    EXPECT_EQ(Patch::assist(x, 1, 0), "Any Message, Repeated as One or More bangs");
    // The texts follow the firing order, so the highest index is the first bang and index 0 the
    // last.
    EXPECT_EQ(Patch::assist(x, 2, 2), "First bang Output");
    EXPECT_EQ(Patch::assist(x, 2, 1), "bang Output After Right Outlet");
    EXPECT_EQ(Patch::assist(x, 2, 0), "Last bang Output");
    t_object* one = p.make("bangbang 1");
    ASSERT_TRUE(one);
    // A lone outlet is first and last at once; the text for the first wins.
    EXPECT_EQ(Patch::assist(one, 2, 0), "First bang Output");
}

TEST(Swap, ExchangesTheTwoNumbers)
{
    // The name decides the type of the left value, the argument that of the right one. So "swap
    // 1.5" keeps 4 as a float, while "fswap 1" truncates 6.5 to 6. Without an argument the right
    // value is an integer 0. The left number leaves at the right outlet first, then the stored
    // right number at the left outlet. A bang sends the pair again with the left value kept: 2.5
    // comes out a second time.
    const BoxCase cases[] = {
        {"swap 2.5", {{0, "3"}}, {"out1: int 3", "out0: float 2.5"}},
        {"fswap", {{0, "3"}}, {"out1: float 3", "out0: int 0"}},
        {"swap", {{1, "4.7"}, {0, "2.9"}}, {"out1: int 2", "out0: int 4"}},
        {"swap 1.5", {{1, "4"}, {0, "bang"}}, {"out1: int 0", "out0: float 4"}},
        {"fswap 1", {{0, "2.5"}, {1, "6.5"}, {0, "bang"}},
         {"out1: float 2.5", "out0: int 1", "out1: float 2.5", "out0: int 6"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box;
}

TEST(Swap, OneOldStyleClassForBoth)
{
    Patch p;
    t_object* s = p.make("swap");
    t_object* f = p.make("fswap 2");
    ASSERT_TRUE(s && f);
    // Both box names make objects of one class, so an fswap also answers to the name swap.
    EXPECT_STREQ(object_classname(f)->name, "swap");
    EXPECT_EQ(object_class(s), object_class(f));
    EXPECT_EQ(Patch::assist(s, 1, 0), " Sets Value for Right Outlet, Causes Output");
    EXPECT_EQ(Patch::assist(s, 1, 1), " Sets Value for Left Outlet");
    EXPECT_EQ(Patch::assist(s, 2, 0), " Value From Right Inlet");
    EXPECT_EQ(Patch::assist(s, 2, 1), " Value From Left Inlet");
    // The right inlet only stores its number, hence 1.
    EXPECT_EQ(inletinfo_of(s, 1), 1);
}

TEST(Swap, ExtraArgumentsWarnButMakeTheObject)
{
    Patch p;
    t_object* x = p.make("swap 1 2");
    ASSERT_TRUE(x);
    EXPECT_EQ(p.console(), (Log{"warning : swap: too many arguments"}));
    p.probe_outlets(x);
    p.send(x, "5");
    // The extra argument is dropped, but the first one still counts and comes out as the right
    // value.
    EXPECT_EQ(p.take(), (Log{"out1: int 5", "out0: int 1"}));
}
