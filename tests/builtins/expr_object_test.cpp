// expr_object_test.cpp: the expr box: its inlets follow the variables, the
// left inlet triggers, the others store, and wrong input kinds are reported.

#include <gtest/gtest.h>

#include "builtins/expr_support.h"
#include "support/patch_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Gives each test a patch and a maker that wires the box to a probe. Tests that loop over boxes
// use a local Patch for each case instead, so neither output nor console lines carry over.
struct ExprBox : ::testing::Test {
    Patch p;
    t_object* out = nullptr;

    t_object* make(const char* text)
    {
        t_object* x = p.make(text);
        // A box that failed to create gets no probe, and the null is passed on for the test to
        // check.
        if (x) {
            out = p.probe("out");
            p.connect(x, 0, out);
        }
        return x;
    }
};

TEST_F(ExprBox, LeftInletComputesAndSends)
{
    struct Case {
        const char* box;
        const char* input;
        const char* output;
    };
    // The box converts numbers to the kind of its variable: 2.7 into $i1 is stored as 2, and 3
    // into $f1 makes 3 / 2 come out as 1.5. This differs from expr_eval, which refuses a float for
    // an integer variable. The factor 0.0000001 is turned into the text \"0.000000\" before
    // compiling, so the product is 0.
    const Case cases[] = {
        {"expr $i1 + 1", "5", "out: int 6"},
        {"expr $i1", "2.7", "out: int 2"},
        {"expr $i1", "-2.7", "out: int -2"},
        {"expr $f1 / 2", "3", "out: float 1.5"},
        {"expr $i1 * 1.5", "3", "out: float 4.5"},
        {"expr 7 / 2.", "bang", "out: float 3.5"},
        {"expr $f1 * 0.0000001", "5.", "out: float 0"},  // six decimals of argument text
        {"expr $f2 + 1", "bang", "out: float 1"},          // variables start at 0
    };
    for (const auto& c : cases) {
        Patch q;
        t_object* x = q.make(c.box);
        ASSERT_TRUE(x) << c.box;
        t_object* probe = q.probe("out");
        q.connect(x, 0, probe);
        q.send(x, c.input);
        EXPECT_EQ(q.take(), Lines{c.output}) << c.box << " <- " << c.input;
        EXPECT_TRUE(q.console().empty()) << c.box << ": " << q.console().front();
    }
}

// A list reaching expr through a cord is spread by the kernel: the later items
// into the further inlets first, then the first one into the left inlet.
TEST_F(ExprBox, ListsFillTheFurtherInletsFirst)
{
    t_object* x = make("expr $i1 - $i2");
    ASSERT_TRUE(x);
    t_atom av[2];
    atom_setlong(&av[0], 3);
    atom_setlong(&av[1], 4);
    // The 4 is stored in $i2 before the 3 triggers, giving 3 - 4 = -1. In the opposite order the
    // box would compute 3 - 0. The single output line also shows that storing the 4 sent nothing.
    stdlist(x, gensym("list"), 2, av);
    EXPECT_EQ(p.take(), Lines{"out: int -1"});
}

TEST_F(ExprBox, InletsFollowTheHighestVariable)
{
    struct Case {
        const char* box;
        long inlets;
    };
    // The highest number counts, not how many variables there are: $f2 alone makes two inlets, and
    // $i9 makes nine. Without variables the left inlet remains, because the box still needs
    // something to trigger it.
    const Case cases[] = {
        {"expr 1 + 2", 1},          {"expr $i1 + $i3", 3},       {"expr $f2 * 2", 2},
        {"expr $i9", 9},            {"expr $s3[0] + $i1", 3},    {"expr $i1 + $i2 + $i2", 2},
    };
    for (const auto& c : cases) {
        Patch q;
        t_object* x = q.make(c.box);
        ASSERT_TRUE(x) << c.box;
        EXPECT_EQ(inlet_count(x), c.inlets) << c.box;
    }
}

TEST_F(ExprBox, UnnamedPositionsTakeIntsAndChangeNothing)
{
    t_object* x = make("expr $i1 + $i3");
    ASSERT_TRUE(x);
    // The expression has no $2, so the 100 is accepted without an error and has no effect; the
    // result is 1 + 10 = 11.
    p.send(x, "100", 1);
    p.send(x, "10", 2);
    p.send(x, "1");
    EXPECT_EQ(p.take(), Lines{"out: int 11"});
    EXPECT_TRUE(p.console().empty());
}

TEST_F(ExprBox, FurtherInletsStoreWithoutOutput)
{
    t_object* x = make("expr $i1 + $f2 + $i3");
    ASSERT_TRUE(x);
    p.send(x, "2.5", 1);
    p.send(x, "3.9", 2);  // truncated into the integer variable
    // Nothing may be sent yet, since only the left inlet triggers.
    EXPECT_TRUE(p.take().empty());
    // $i1 was never set and counts as 0, so the sum is 0 + 2.5 + 3 = 5.5.
    p.send(x, "bang");
    EXPECT_EQ(p.take(), Lines{"out: float 5.5"});
    p.send(x, "bang");  // bang repeats with the stored values
    EXPECT_EQ(p.take(), Lines{"out: float 5.5"});
}

TEST_F(ExprBox, LeftNumberIntoAnotherKindIsIgnoredSilently)
{
    t_object* x = make("expr $f2 * 2");
    ASSERT_TRUE(x);
    EXPECT_EQ(inlet_count(x), 2);
    p.send(x, "1.5", 1);
    // The expression has no $1 to take the 7, but the number still triggers, so the box sends 1.5
    // * 2 = 3.
    p.send(x, "7");
    EXPECT_EQ(p.take(), Lines{"out: float 3"});
    EXPECT_TRUE(p.console().empty());
}

TEST_F(ExprBox, WrongKindsIntoFurtherVariablesAreReported)
{
    struct Case {
        const char* box;
        const char* message;
        const char* error;
    };
    // These messages name their inlet by the digit in the message, as numbers arriving in a
    // further inlet do. The digit counts from 0 and the error text from 1, so in1 is reported as
    // inlet 2 and in9 as inlet 10, which is out of range.
    const Case cases[] = {
        {"expr $i1 + $s2[0]", "in1 3", "error expr: expr_integer: bad type for inlet 2"},
        {"expr $i1 + $s2[0]", "ft1 3.5", "error expr: expr_flt: bad type for inlet 2"},
        {"expr $i1 + $i2", "sm1 foo", "error expr: expr: list: bad type for inlet 2"},
        {"expr $i1 + $s2[0]", "sm1 3", "error expr: list: inlet 2 expects a symbol"},
        {"expr $i1", "in9 5", "error expr: expr_integer: inlet out of range 10"},
        {"expr $i1", "ft9 5.5", "error expr: expr_flt: inlet out of range 10"},
        {"expr $i1", "sm9 foo", "error expr: list: inlet out of range 10"},
    };
    for (const auto& c : cases) {
        Patch q;
        t_object* x = q.make(c.box);
        ASSERT_TRUE(x) << c.box;
        q.send(x, c.message);
        EXPECT_EQ(q.console(), Lines{c.error}) << c.box << " <- " << c.message;
        EXPECT_TRUE(q.log().empty());
    }
}

TEST_F(ExprBox, SymbolsNameTheTableToRead)
{
    TestTable tab("exprbox_tab", {5, 10, 20, 30});
    t_object* x = make("expr $s1[$i2]");
    ASSERT_TRUE(x);
    // Stores the index first; the table name is still unset, so the bang below fails and sends
    // nothing.
    p.send(x, "2", 1);
    p.send(x, "bang");
    EXPECT_TRUE(p.take().empty());
    EXPECT_EQ(p.console(), Lines{"error expr: no string for inlet 0"});
    // Clears the expected error, so the later comparison sees only lines posted after this point.
    p.clear_console();
    p.send(x, "symbol exprbox_tab");
    // The symbol is stored and triggers at once, reading the element at index 2, which is 20.
    EXPECT_EQ(p.take(), Lines{"out: int 20"});
    // The name is accepted although no such table exists; the lookup, and with it the error, waits
    // for the next bang.
    p.send(x, "set nothing_here");  // stores without output
    EXPECT_TRUE(p.take().empty());
    p.send(x, "bang");
    EXPECT_EQ(p.console(), Lines{"error expr: no such table \"nothing_here\""});
}

TEST_F(ExprBox, SymbolResultsAreNotSent)
{
    TestTable tab("exprbox_tab", {1, 2});
    t_object* x = make("expr $s1[-1]");
    ASSERT_TRUE(x);
    // Index -1 turns the result into a symbol, which the box reports instead of sending. The
    // symbol message and the bang each evaluate once, hence two equal lines.
    p.send(x, "symbol exprbox_tab");
    p.send(x, "bang");
    EXPECT_TRUE(p.take().empty());
    EXPECT_EQ(p.console(), (Lines{"error expr: bang: unrecognized result 7",
                                  "error expr: bang: unrecognized result 7"}));
}

TEST_F(ExprBox, SymbolInletForwardsToItsVariable)
{
    TestTable tab("exprbox_tab", {4, 8});
    t_object* x = make("expr $i1 + $s2[1]");
    ASSERT_TRUE(x);
    // A symbol in a further inlet is only stored. The number after it triggers and gives 1 + 8 =
    // 9, with 8 being the element at index 1.
    p.send(x, "symbol exprbox_tab", 1);
    p.send(x, "1");
    EXPECT_EQ(p.take(), Lines{"out: int 9"});
}

TEST_F(ExprBox, CreationFailures)
{
    struct Case {
        const char* box;
        const char* error;
    };
    // The quoted variables end in a blank here, unlike in text compiled directly, because the box
    // joins its arguments with a blank after each one.
    const Case cases[] = {
        {"expr", "error patchbox: missing an expression"},
        {"expr $i1 + $f1", "error expr: inlets can only have one type: $f1 "},
        {"expr $i10", "error expr: inlet out of range: $i10 "},
        {"expr foo + 1", "error expr: bad string \"foo\""},
        {"expr sin(1, 2)", "error expr: function \"sin\" needs 1 arguments"},
    };
    for (const auto& c : cases) {
        Patch q;
        EXPECT_EQ(q.make(c.box), nullptr) << c.box;
        Lines lines = q.console();
        ASSERT_FALSE(lines.empty()) << c.box;
        // Only the first line is compared: it names the cause, and further lines may follow it.
        EXPECT_EQ(lines.front(), c.error) << c.box;
    }
}

TEST_F(ExprBox, TildeVariablesGetNoInletAndFailToEvaluate)
{
    t_object* x = make("expr $i1 + $~2");
    ASSERT_TRUE(x);
    // The inlets are counted without the tilde variable, so $i1 alone decides the number. Creation
    // succeeds all the same and only posts an error, in which the inlet is counted from 0.
    EXPECT_EQ(inlet_count(x), 1);
    EXPECT_EQ(p.console(), Lines{"error expr: bad type (14) inlet = 1\n"});
    p.clear_console();
    // The number is stored and triggers, but the evaluation stops at the tilde variable, so
    // nothing is sent.
    p.send(x, "1");
    EXPECT_TRUE(p.take().empty());
    EXPECT_EQ(p.console(), Lines{"error expr: ex_eval: unexpected type 20"});
}

TEST_F(ExprBox, AssistTexts)
{
    t_object* x = make("expr $i1 + $i3");
    ASSERT_TRUE(x);
    // getfn returns an untyped method, so it must be cast to the exact parameter list before the
    // call. The third argument is 1 for an inlet and 2 for an outlet, the fourth the index from 0.
    typedef void (*assist_fn)(t_object*, void*, long, long, char*);
    auto assist = (assist_fn)getfn(x, gensym("assist"));
    char text[512];
    assist(x, nullptr, 1, 0, text);
    EXPECT_STREQ(text, " Evaluate Expression, int $i1, float $f1, table $s1");
    // Index 2 is the third inlet. The text offers all three kinds under that number, although this
    // expression uses it as an integer.
    assist(x, nullptr, 1, 2, text);
    EXPECT_STREQ(text, "int $i3, float $f3, table $s3");
    assist(x, nullptr, 2, 0, text);
    EXPECT_STREQ(text, " Expression Result");
}

TEST_F(ExprBox, DivisionByZeroIsReportedAndStillSends)
{
    t_object* x = make("expr $i1 / $i2");
    ASSERT_TRUE(x);
    // $i2 has not been set and is 0. The divisor is replaced by 1, so the box reports the division
    // and still sends 7 / 1 = 7.
    p.send(x, "7");
    EXPECT_EQ(p.take(), Lines{"out: int 7"});
    EXPECT_EQ(p.console(), Lines{"error expr: divide by zero detected"});
}

}  // namespace
