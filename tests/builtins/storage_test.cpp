// storage_test.cpp: the number boxes int, float, accum, abs, change and
// random.

#include <gtest/gtest.h>

#include <climits>

#include "builtins/storage_cases.h"
#include "kernel/strings_internal.h"

TEST(NumberBoxes, StoreConvertAndSend)
{
    // Both boxes store a right inlet value silently and send it on bang. The int box truncates
    // toward zero, so 3.9 gives 3 and -3.9 gives -3, and 2.8 in the right inlet is kept as 2.
    const BoxCase cases[] = {
        {"int", {{0, "3.9"}, {0, "-3.9"}}, {"out0: int 3", "out0: int -3"}},
        {"int", {{0, "set 5"}, {0, "bang"}}, {"out0: int 5"}},
        {"int 4", {{1, "7"}, {0, "bang"}, {1, "2.8"}, {0, "bang"}},
         {"out0: int 7", "out0: int 2"}},
        {"i 9", {{0, "bang"}}, {"out0: int 9"}},
        {"float 2.5", {{0, "bang"}, {0, "3"}}, {"out0: float 2.5", "out0: float 3"}},
        {"float", {{1, "0.25"}, {0, "bang"}, {0, "set 1.5"}, {0, "bang"}, {1, "4"}, {0, "bang"}},
         {"out0: float 0.25", "out0: float 1.5", "out0: float 4"}},
        {"f", {{0, "bang"}, {0, "-0.5"}}, {"out0: float 0", "out0: float -0.5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box;
}

TEST(NumberBoxes, FloatIsTheKernelsOldStyleClass)
{
    Patch p;
    t_object* x = p.make("float 1.5");
    ASSERT_TRUE(x);
    EXPECT_STREQ(object_classname(x)->name, "float");
    EXPECT_EQ(inlet_count(x), 2);
    ASSERT_TRUE(class_findbyname(gensym("box"), gensym("float")));
    // The second box reuses the class the first one built.
    t_object* y = p.make("f 2");
    ASSERT_TRUE(y);
    EXPECT_EQ(object_class(x), object_class(y));
}

TEST(NumberBoxes, SendGivesTheValueToTheBoundObject)
{
    struct Case {
        const char* box;
        const char* message;
        Log expected;
    };
    // The bang after each send shows what the box holds afterwards. A value given with send is
    // stored as well as passed on, so 8 appears twice. An int box ignores the float 8.5 and sends
    // its stored 3, and with no object bound to the name the 8 is not stored either.
    const Case cases[] = {
        {"int 3", "send h3target", {"target: int 3", "out0: int 3"}},
        {"int 3", "send h3target 8", {"target: int 8", "out0: int 8"}},
        {"int 3", "send h3target 8.5", {"target: int 3", "out0: int 3"}},
        {"int 3", "send h3nobody 8", {"out0: int 3"}},
        {"float 1.5", "send h3target", {"target: float 1.5", "out0: float 1.5"}},
        {"float 1.5", "send h3target 0.25", {"target: float 0.25", "out0: float 0.25"}},
        // Through single precision, as the value is read.
        {"float 1.5", "send h3target 16777217", {"target: float 16777216", "out0: float 16777216"}},
    };
    for (const auto& c : cases) {
        Patch p;
        // Declared after the patch, so the old binding is back before the patch and its probe are
        // destroyed.
        Binding bound("h3target", p.probe("target"));
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x) << c.box;
        p.probe_outlets(x);
        p.send(x, c.message);
        p.send(x, "bang");
        EXPECT_EQ(p.take(), c.expected) << c.box << " / " << c.message;
    }
}

TEST(NumberBoxes, SendWithoutAName)
{
    for (const char* box : {"int", "float"}) {
        Patch p;
        t_object* x = p.make(box);
        ASSERT_TRUE(x);
        // The first argument must be a symbol naming the receiver. A number there is reported with
        // the name of the box, in the same words for both classes.
        p.send(x, "send 5");
        EXPECT_EQ(p.console(), (Log{std::string("error ") + box +
                                    ": missing or incorrect arguments to send"}));
    }
}

TEST(NumberBoxes, Assist)
{
    Patch p;
    for (const char* box : {"int", "float"}) {
        t_object* x = p.make(box);
        ASSERT_TRUE(x);
        EXPECT_EQ(Patch::assist(x, 1, 0), " bang Outputs Value, int Sets and Outputs Value");
        EXPECT_EQ(Patch::assist(x, 1, 1), " Set Value Without Output");
        EXPECT_EQ(Patch::assist(x, 2, 0), " Value");
        // The right inlet, which stores without output, answers 1.
        EXPECT_EQ(inletinfo_of(x, 1), 1);
    }
}

TEST(Accum, AddsMultipliesAndRoundsAwayFromZero)
{
    // The right inlet multiplies and the middle one adds, both silently. 3 * 0.5 = 1.5 goes out as
    // 2, and times -1 it goes out as -2. In the kept-fraction case 2.4 * 2 = 4.8 gives 5, where a
    // stored 2 would have given 4. A set value is truncated in integer mode, so 2.7 gives 2 and
    // not 3, and set without a number stores 0.
    const BoxCase cases[] = {
        {"accum 3", {{2, "0.5"}, {0, "bang"}, {2, "-1"}, {0, "bang"}}, {"out0: int 2", "out0: int -2"}},
        {"accum 3.", {{1, "0.25"}, {0, "bang"}}, {"out0: float 3.25"}},
        {"accum", {{0, "5"}, {1, "2"}, {0, "bang"}}, {"out0: int 5", "out0: int 7"}},
        // Integer mode keeps the fraction and rounds only on output.
        {"accum", {{0, "2.4"}, {2, "2"}, {0, "bang"}}, {"out0: int 2", "out0: int 5"}},
        {"accum 1.5", {{0, "set 2.5"}, {0, "bang"}, {0, "set"}, {0, "bang"}},
         {"out0: float 2.5", "out0: float 0"}},
        {"accum", {{0, "set 2.7"}, {0, "bang"}}, {"out0: int 2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box;
}

TEST(Accum, RefusesASymbolArgument)
{
    Patch p;
    EXPECT_FALSE(p.make("accum foo"));
    EXPECT_EQ(p.console(), (Log{"error : accum: bad input arg"}));
}

TEST(Abs, IntegerAndFloatModes)
{
    // The argument's type picks the mode. Integer mode truncates, so -3.7 gives 3, while float
    // mode works in single precision, where 16777217 becomes 16777216.
    const BoxCase cases[] = {
        {"abs", {{0, "-5"}, {0, "5"}, {0, "-3.7"}}, {"out0: int 5", "out0: int 5", "out0: int 3"}},
        {"abs 0.", {{0, "-2.5"}, {0, "16777217"}, {0, "-3"}},
         {"out0: float 2.5", "out0: float 16777216", "out0: float 3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box;
}

TEST(Abs, EdgeValues)
{
    Patch p;
    t_object* ix = p.make("abs");
    t_object* fx = p.make("abs 0.");
    ASSERT_TRUE(ix && fx);
    p.connect(ix, 0, p.probe("int"));
    p.connect(fx, 0, p.probe("float"));
    t_atom a;
    // The lowest 64-bit integer has no positive counterpart, so it comes out unchanged. For
    // floats, negative zero has to lose its sign.
    atom_setlong(&a, LLONG_MIN);
    p.send(ix, gensym("int"), 1, &a);
    atom_setfloat(&a, -0.0);
    p.send(fx, gensym("float"), 1, &a);
    EXPECT_EQ(p.take(), (Log{"int: int -9223372036854775808", "float: float 0"}));
}

TEST(Change, PassesChangesAndReportsCrossings)
{
    // The middle outlet reports leaving zero and the right one reaching it, both ahead of the left
    // outlet. In + mode only a rise sends 1, so 0.5 then 0.2 gives one report; in - mode only a
    // fall sends -1. An argument or a set counts as the previous value, so the same number after
    // it is silent. An unknown mode returns to passing values.
    const BoxCase cases[] = {
        {"change", {{0, "1"}, {0, "1"}, {0, "0"}},
         {"out1: int 1", "out0: int 1", "out2: int 1", "out0: int 0"}},
        {"change 0. +", {{0, "0.5"}, {0, "0.2"}}, {"out1: int 1", "out0: int 1"}},
        {"change -", {{0, "5"}, {0, "3"}, {0, "3"}}, {"out1: int 1", "out0: int -1"}},
        // Without float input a float is truncated before it is compared.
        {"change", {{0, "2.7"}, {0, "2.2"}}, {"out1: int 1", "out0: int 2"}},
        {"change 1.5", {{0, "1.5"}, {0, "2.5"}}, {"out0: float 2.5"}},
        {"change 3", {{0, "3"}, {0, "0"}}, {"out2: int 1", "out0: int 0"}},
        {"change", {{0, "set 4"}, {0, "4"}, {0, "0"}}, {"out2: int 1", "out0: int 0"}},
        {"change", {{0, "mode +"}, {0, "3"}, {0, "mode x"}, {0, "2"}},
         {"out1: int 1", "out0: int 1", "out0: int 2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box;
}

namespace {

// What a box 'random range seed' draws, from the kernel's generator alone.
std::vector<long> expected_draws(long range, int32_t seed, int count)
{
    // The state starts from the negated seed with everything else zero, so the sequence depends on
    // the seed alone.
    t_ranstate r{-seed, {}, 0};
    std::vector<long> out;
    for (int i = 0; i < count; i++) {
        ran1s(&r);
        int64_t v = r.last;
        // The integer is taken from the generator's state, not from the return value of ran1s.
        // Small ranges are scaled: with range 10 the largest remainder, 32766, gives 327660 >> 15
        // = 9, so the range itself is never reached. Larger ranges use a plain remainder.
        out.push_back(range <= 32766 ? (long)((range * (v % 32767)) >> 15) : (long)(v % range));
    }
    return out;
}

std::vector<long> draws(const char* box, int count, const char* before = nullptr, long inlet = 0)
{
    Patch p;
    t_object* x = p.make(box);
    if (!x)
        return {};
    // Sent before the probe is connected, so nothing this message causes can end up among the
    // draws.
    if (before)
        p.send(x, before, inlet);
    p.connect(x, 0, p.probe("r"));
    std::vector<long> out;
    for (int i = 0; i < count; i++)
        p.send(x, "bang");
    for (const auto& line : p.take())
        out.push_back(std::stol(line.substr(strlen("r: int "))));
    return out;
}

}  // namespace

TEST(Random, SeededSequencesFollowTheKernelGenerator)
{
    EXPECT_EQ(draws("random 10 7", 50), expected_draws(10, 7, 50));
    EXPECT_EQ(draws("random 10 7", 50), draws("random 10 7", 50));
    EXPECT_EQ(draws("random 100000 7", 50), expected_draws(100000, 7, 50));
    // Reseeding a box that began with seed 3 must match a fresh seed 7 from the first draw on.
    EXPECT_EQ(draws("random 10 3", 50, "seed 7"), expected_draws(10, 7, 50));
    EXPECT_NE(draws("random 1000 7", 50), draws("random 1000 8", 50));
}

// Ranges of 0, 1 and below can only give 0. The large range is 2^32 - 5, which becomes -5 when cut
// to 32 bits.
TEST(Random, RangeLimits)
{
    const std::vector<long> zeros(30, 0);
    EXPECT_EQ(draws("random 0", 30), zeros);
    EXPECT_EQ(draws("random 10 5", 30, "1", 1), zeros);
    EXPECT_EQ(draws("random 10 5", 30, "-4", 1), zeros);
    for (long v : draws("random 10", 200)) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 10);
    }
    // A range that narrows to a negative 32-bit number never draws below 0.
    for (long v : draws("random 4294967291 5", 50))
        EXPECT_GE(v, 0);
}

// With a million possible values, 20 equal draws in a row by chance are practically impossible.
TEST(Random, TickSeedsDiffer)
{
    // Each box seeds from its own tick count, so two unseeded boxes part ways.
    EXPECT_NE(draws("random 1000000", 20), draws("random 1000000", 20));
}
