// ifthen_test.cpp: the `if` box: its shape from the box text, the typing of
// its argument positions, conditional output and the type conflicts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtins/expr_support.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct Step {
    long inlet;
    const char* message;
};

struct IfCase {
    const char* box;
    long inlets;
    long outlets;
    std::vector<Step> steps;
    Log expected;
};

// A list as an outlet delivers it: spread over the inlets, the first item last.
void send_list(t_object* x, const char* text)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, text) == 0)
        stdlist(x, gensym("list"), ac, av);
    sysmem_freeptr(av);
}

}  // namespace

TEST(IfThen, SendsTheMessageOfTheConditionsOutcome)
{
    const IfCase cases[] = {
        {"if $i1 > 0 then 1 else 0", 1, 1, {{0, "5"}, {0, "-5"}}, {"out0: int 1", "out0: int 0"}},
        {"if $f1 then out2 bang", 1, 2, {{0, "1.5"}, {0, "0."}}, {"out1: bang"}},
        // A list is spread over the inlets, the first item last.
        {"if $i1 == 1 then set $i2", 2, 1, {{-1, "1 5"}, {-1, "2 6"}}, {"out0: set 5"}},
        // -0.0 has a bit set: it holds.
        {"if $f1 * -1. then yes", 1, 1, {{0, "0."}}, {"out0: yes"}},
        {"if $i1 then $f2", 2, 1, {{1, "2.5"}, {0, "1"}}, {"out0: float 2.5"}},
        // The then message types position 2 before the else message sees it.
        {"if $i1 then $i2 else $f2", 2, 1, {{1, "2.5"}, {0, "1"}, {0, "0"}},
         {"out0: int 2", "out0: int 2"}},
        {"if $i1 then $i2", 2, 1, {{0, "set 1 2.5"}, {0, "bang"}}, {"out0: int 2"}},
        {"if $i1 then $s2", 2, 1, {{1, "symbol foo"}, {0, "1"}, {1, "symbol bar"}, {0, "bang"}},
         {"out0: foo", "out0: bar"}},
        {"if $i1 then out2 yes else no", 1, 2, {{0, "1"}, {0, "0"}}, {"out1: yes", "out0: no"}},
        // Left inlet conversions: a float into an integer position is truncated.
        {"if $i1 then $i1", 1, 1, {{0, "-2.7"}}, {"out0: int -2"}},
        {"if $f1 then $f1", 1, 1, {{0, "3"}}, {"out0: float 3"}},
        // Untyped positions take what comes; the right inlets are integer ones.
        {"if 1 then $i3", 3, 1, {{2, "7"}, {0, "bang"}}, {"out0: int 7"}},
        {"if $i1 then", 1, 1, {{0, "1"}}, {}},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x) << c.box;
        EXPECT_EQ(inlet_count(x), c.inlets) << c.box;
        EXPECT_EQ(outlet_count(x), c.outlets) << c.box;
        p.probe_outlets(x);
        for (const Step& s : c.steps) {
            if (s.inlet < 0)
                send_list(x, s.message);
            else
                p.send(x, s.message, s.inlet);
        }
        EXPECT_EQ(p.take(), c.expected) << c.box;
    }
}

TEST(IfThen, SendGoesToTheNamedReceiverAndNeedsNoOutlet)
{
    Patch p;
    t_object* x = p.make("if $i1 then send h2foo $i1");
    ASSERT_TRUE(x);
    EXPECT_EQ(outlet_count(x), 0);
    t_symbol* foo = gensym("h2foo");
    t_object* old = foo->thing;
    foo->thing = p.probe("foo");
    p.send(x, "3");
    p.send(x, "0");
    foo->thing = old;
    EXPECT_EQ(p.take(), Log{"foo: int 3"});

    // An else message without send still needs the left outlet.
    t_object* y = p.make("if $i1 then send h2foo 1 else 2");
    ASSERT_TRUE(y);
    EXPECT_EQ(outlet_count(y), 1);
}

TEST(IfThen, NaNHolds)
{
    Patch p;
    t_object* x = p.make("if $f1 then yes else no");
    ASSERT_TRUE(x);
    p.probe_outlets(x);
    t_atom a;
    atom_setfloat(&a, NAN);
    p.send(x, gensym("float"), 1, &a);
    EXPECT_EQ(p.take(), Log{"out0: yes"});
}

TEST(IfThen, SymbolPositions)
{
    TestTable table("h2iftab", {5, 1});
    Patch p;
    t_object* x = p.make("if $s1[0] > 3 then bang");
    ASSERT_TRUE(x);
    EXPECT_EQ(inlet_count(x), 1);
    p.probe_outlets(x);
    p.send(x, "symbol h2iftab");
    EXPECT_EQ(p.take(), Log{"out0: bang"});
    p.clear_console();
    p.send(x, "set 5");
    EXPECT_EQ(p.console(), Log{"error if: type conflict, 0, if 3, in 1"});
    // The position kept its symbol.
    p.send(x, "bang");
    EXPECT_EQ(p.take(), Log{"out0: bang"});
}

TEST(IfThen, TypeConflictsChangeNothing)
{
    Patch p;
    t_object* x = p.make("if $i1 then $i1 $f2");
    ASSERT_TRUE(x);
    p.probe_outlets(x);
    p.send(x, "set 4 2.5");
    p.clear_console();
    p.send(x, "set foo bar");
    EXPECT_EQ(p.console(), (Log{"error if: type conflict, 0, if 1, in 3",
                                "error if: type conflict, 1, if 2, in 3"}));
    p.send(x, "bang");
    EXPECT_EQ(p.take(), Log{"out0: list 4 2.5"});
}

// A symbol position read before any symbol arrived carries the empty
// symbol, never a null one.
TEST(IfThen, AnUnsetSymbolPositionIsTheEmptySymbol)
{
    Patch p;
    t_object* x = p.make("if $i1 then foo $s2");
    ASSERT_TRUE(x);
    p.probe_outlets(x);
    p.send(x, "1");
    ASSERT_EQ(p.log().size(), 1u);
    EXPECT_EQ(p.take()[0].rfind("out0: foo", 0), 0u);
}

TEST(IfThen, RefusedTexts)
{
    {
        Patch p;
        EXPECT_EQ(p.make("if $i1 > 0"), nullptr);
        EXPECT_EQ(p.console(), Log{"error patchbox: if: missing then"});
    }
    {
        Patch p;
        EXPECT_EQ(p.make("if then 1"), nullptr);
        EXPECT_TRUE(has_line(p.console(), "post : bad expression ")) << p.console().size();
    }
}

TEST(IfThen, AssistAndInletInfo)
{
    Patch p;
    t_object* x = p.make("if $i1 then out2 $i2");
    ASSERT_TRUE(x);
    EXPECT_EQ(Patch::assist(x, 1, 0), "int = $i1, float = $f1");
    EXPECT_EQ(Patch::assist(x, 1, 1), "int = $i2, float = $f2");
    EXPECT_EQ(Patch::assist(x, 2, 0), " Message Following \"then\" or \"else\"");
    EXPECT_EQ(Patch::assist(x, 2, 1), " Message if \"out2\" Follows then or else");
    char info = 0;
    object_method(x, gensym("inletinfo"), nullptr, (void*)1, &info);
    EXPECT_EQ(info, 1);  // only the left inlet triggers
}
