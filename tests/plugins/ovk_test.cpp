// ovk_test.cpp: the list processor from its bundle: creation, the maximum
// size, the output rule, every mode's cases, the generator, and the fast
// set and sort paths against the plain scans.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "ovk/ovk_random.h"

namespace {

using Log = std::vector<std::string>;

// One row of a mode table: the box text to create, the messages to send in order, and the complete
// log expected back. Each message is a bare const char pointer, so the text it points to must
// outlive the row; string literals do.
struct Case {
    const char* box;
    std::vector<PluginTest::Input> inputs;
    Log expected;
};

class Ovk : public PluginTest {
protected:
    // Makes a new object for each row, so nothing stored by one row can change the result of the
    // next.
    void run_table(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            t_object* x = patch.make_probed(c.box);
            // A failed ASSERT returns from run_table alone: the remaining rows are skipped, but
            // the test that called it carries on.
            ASSERT_NE(x, nullptr) << c.box;
            // Drops whatever the probes logged during creation, so the expected log starts with
            // the first input.
            patch.take();
            std::string inputs;
            // Spells the inputs out for the failure message, since many rows share the same box
            // text.
            for (const Input& in : c.inputs)
                inputs += std::string(" [") + std::to_string(in.inlet) + "] " + in.message;
            // Compares the whole log in order, so a row also fixes which outlet fires first.
            EXPECT_EQ(run(x, c.inputs), c.expected) << c.box << ":" << inputs;
            patch.free(x);
        }
    }
    // Sends atoms as a list (or, when the first is a symbol, as a message).
    void send_atoms(t_object* x, std::vector<t_atom> atoms, long inlet = 0)
    {
        // A leading symbol becomes the message name and the rest its arguments: the atoms a 1 2 go
        // out as message a with two arguments. An empty vector takes the list branch with a count
        // of zero, so atoms[0] isn't read.
        if (!atoms.empty() && atoms[0].type == A_SYM)
            patch.send(x, atoms[0].value.w_sym, (long)atoms.size() - 1, atoms.data() + 1, inlet);
        else
            patch.send(x, gensym("list"), (long)atoms.size(), atoms.data(), inlet);
    }
};

t_atom L(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

t_atom F(double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    return a;
}

// Equal names must give the same symbol pointer, because eq and plain_thin compare symbols by
// pointer and not by text.
t_atom S(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// The line a probe writes for atoms sent by the output rule.
std::string out_line(const char* outlet, const std::vector<t_atom>& atoms)
{
    // A single number is logged with its own type word, as in "out0: int 5". A single symbol falls
    // through to the symbol branch below.
    if (atoms.size() == 1) {
        if (atoms[0].type == A_LONG)
            return std::string(outlet) + ": int " + Patch::atoms_text(1, atoms.data());
        if (atoms[0].type == A_FLOAT)
            return std::string(outlet) + ": float " + Patch::atoms_text(1, atoms.data());
    }
    // Reads atoms[0] without a check, so callers must not pass an empty vector; the tests below
    // push their empty cases separately or skip them.
    if (atoms[0].type == A_SYM)
        return std::string(outlet) + ": " + Patch::atoms_text((long)atoms.size(), atoms.data());
    // The first atom alone decides on the word list: 1 a gives "list 1 a", while a 1 gives just "a
    // 1".
    return std::string(outlet) + ": list " + Patch::atoms_text((long)atoms.size(), atoms.data());
}

// ---- the plain scans, as the modes define them ----

bool eq(const t_atom& a, const t_atom& b)
{
    // Types must match first, so the integer 1 and the float 1.0 are different atoms here.
    if (a.type != b.type)
        return false;
    // Floats are equal when neither is less than the other. That makes 0.0 equal to -0.0, and NaN
    // equal to every float, since both comparisons with NaN are false. The relation is therefore
    // not transitive: 1.5 and 2.0 each match NaN but not each other. Writing this as == would
    // change the NaN results.
    if (a.type == A_FLOAT)
        return !(a.value.w_float < b.value.w_float) && !(a.value.w_float > b.value.w_float);
    // Serves symbols as well as integers: for a symbol it compares the pointer held in the same
    // union.
    return a.value.w_long == b.value.w_long;
}

// An empty list matches nothing, so an empty right side makes plain_sect return nothing and
// plain_unique return its whole left list.
bool eq_any(const std::vector<t_atom>& list, const t_atom& a)
{
    for (const t_atom& b : list)
        if (eq(a, b))
            return true;
    return false;
}

// Keeps the order of the left list and drops repeats by also testing what has been output: a b a c
// against a c d gives a c. Because NaN equals every float, a NaN already in the output keeps later
// floats out.
std::vector<t_atom> plain_sect(const std::vector<t_atom>& l, const std::vector<t_atom>& r)
{
    std::vector<t_atom> out;
    for (const t_atom& a : l)
        if (eq_any(r, a) && !eq_any(out, a))
            out.push_back(a);
    return out;
}

// Copies the left list whole, whatever max is, then adds right atoms while there is room. Those
// are tested against l and not against out, so repeats within the right list survive: 1 2 with 2 3
// 3 gives 1 2 3 3.
std::vector<t_atom> plain_union(const std::vector<t_atom>& l, const std::vector<t_atom>& r,
                                size_t max)
{
    std::vector<t_atom> out = l;
    for (const t_atom& a : r)
        if (out.size() < max && !eq_any(l, a))
            out.push_back(a);
    return out;
}

// Removes what the right list holds but leaves repeats in the left one: a a b without b gives a a.
std::vector<t_atom> plain_unique(const std::vector<t_atom>& l, const std::vector<t_atom>& r)
{
    std::vector<t_atom> out;
    for (const t_atom& a : l)
        if (!eq_any(r, a))
            out.push_back(a);
    return out;
}

// Keeps the first of each atom, comparing stored bits instead of calling eq. So 0.0 and -0.0 both
// stay, and a NaN matches a NaN with the same bits but no ordinary float. The atoms 1 1.0 1 a a
// become 1 1.0 a.
std::vector<t_atom> plain_thin(const std::vector<t_atom>& l)
{
    std::vector<t_atom> out;
    for (const t_atom& a : l) {
        bool seen = false;
        for (const t_atom& b : out)
            seen = seen || (a.type == b.type && a.value.w_long == b.value.w_long);
        if (!seen)
            out.push_back(a);
    }
    return out;
}

// Mixed atoms drawn from small pools, so that repeats, equal floats of
// other bits (0.0 and -0.0), NaN and integers beside equal floats all come.
std::vector<t_atom> random_atoms(std::mt19937& gen, size_t n)
{
    static const char* names[] = {"a", "b", "c", "dd", "e", "f", "g", "h"};
    std::vector<t_atom> out;
    for (size_t i = 0; i < n; i++) {
        // Takes raw generator output modulo the range, so a fixed seed gives the same atoms with
        // every standard library; the library distributions don't promise that. Out of seven
        // draws, two give integers, two give symbols and three give the float cases.
        switch (gen() % 7) {
        case 0:
        // Integers from -20 to 19. The cast comes before the subtraction, as the generator's
        // unsigned result would wrap below zero.
        case 1: out.push_back(L((t_atom_long)(gen() % 40) - 20)); break;
        // Halves from -10.0 to 9.5. Every second one is a whole number, which puts floats such as
        // 3.0 beside the integer 3.
        case 2: out.push_back(F((double)((int)(gen() % 40) - 20) * 0.5)); break;
        case 3: out.push_back(F(gen() % 2 ? 0.0 : -0.0)); break;
        // One in eight of these draws is NaN, about one atom in 56 overall, so long lists nearly
        // always hold some and short ones seldom do.
        case 4: out.push_back(gen() % 8 ? F(1.5) : F(std::nan(""))); break;
        default: out.push_back(S(names[gen() % 8])); break;
        }
    }
    return out;
}

}  // namespace

// A missing or unknown mode doesn't stop creation: the object exists, reports on the console and
// stays silent until a mode message names a valid mode.
TEST_F(Ovk, WithoutAModeSaysSoAndSendsNothing)
{
    t_object* x = patch.make_probed("ovk");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(patch.console(), Log{"error ovk: unknown mode (must be a symbol)"});
    EXPECT_EQ(run(x, {{0, "1 2 3"}, {0, "bang"}, {1, "4"}, {0, "foo"}, {0, "ovkclear"}}), Log{});
    // Empties the console so that the next check sees the second object's error alone.
    patch.clear_console();
    t_object* y = patch.make_probed("ovk frobnicate 3");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(patch.console(), Log{"error ovk: frobnicate unknown mode"});
    EXPECT_EQ(run(y, {{0, "1 2"}, {0, "bang"}}), Log{});
    // A valid mode message brings it to life.
    EXPECT_EQ(run(y, {{0, "mode rev"}, {0, "1 2"}}), Log{"out0: list 2 1"});
}

TEST_F(Ovk, TheMaximumSizeComesFromTheBoxTextOrTheAttribute)
{
    // A number before the mode word sets the maximum size, while the number after it belongs to
    // the mode. The dotted name carries the mode itself and leaves the size at its default of 256.
    t_object* big = patch.make_probed("ovk 1024 group 3");
    t_object* named = patch.make_probed("ovk.group 3");
    ASSERT_NE(big, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(object_attr_getlong(big, gensym("ovkmaxsize")), 1024);
    EXPECT_EQ(object_attr_getlong(named, gensym("ovkmaxsize")), 256);
    // Four atoms with a group size of 3 send one full group and keep the 4, which the bang then
    // flushes as a lone int.
    for (t_object* x : {big, named})
        EXPECT_EQ(run(x, {{0, "1 2 3 4"}, {0, "bang"}}), (Log{"out0: list 1 2 3", "out0: int 4"}));

    // The group size survives a change, since it came through the right inlet.
    object_attr_setlong(named, gensym("ovkmaxsize"), 300);
    EXPECT_EQ(object_attr_getlong(named, gensym("ovkmaxsize")), 300);
    EXPECT_EQ(run(named, {{0, "1 2 3"}}), Log{"out0: list 1 2 3"});
    struct Size {
        t_atom_long set;
        t_atom_long got;
    };
    // The attribute is held within 1 to 32767: 40000 comes back as 32767, and both 0 and -5 come
    // back as 1.
    for (Size s : {Size{40000, 32767}, Size{0, 1}, Size{-5, 1}}) {
        object_attr_setlong(named, gensym("ovkmaxsize"), s.set);
        EXPECT_EQ(object_attr_getlong(named, gensym("ovkmaxsize")), s.got) << s.set;
    }
    t_object* one = patch.make_probed("ovk rev @ovkmaxsize 0");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(object_attr_getlong(one, gensym("ovkmaxsize")), 1);
    // The input is cut to the maximum before it is reversed. With a maximum of 1 the list 1 2 3
    // shrinks to 1, so the result is 1 and not 3.
    EXPECT_EQ(run(one, {{0, "1 2 3"}}), Log{"out0: int 1"});
}

TEST_F(Ovk, BangIntoTheRightInletDoesNothing)
{
    for (const char* box : {"ovk group 2", "ovk queue", "ovk stack", "ovk stream 2", "ovk rev"}) {
        t_object* x = patch.make_probed(box);
        ASSERT_NE(x, nullptr);
        // Gives each object something to hold first, so a bang wrongly handled as a left one would
        // have something to send.
        patch.send(x, "1", 0);
        patch.take();
        EXPECT_EQ(run(x, {{1, "bang"}}), Log{}) << box;
    }
}

TEST_F(Ovk, OutputRuleAndAssistance)
{
    // The rows cover a lone symbol, a list that starts with a number, a lone float, a list that
    // starts with a symbol, and an empty list, which sends nothing at all.
    run_table({
        {"ovk reg", {{0, "foo"}}, {"out0: foo"}},
        {"ovk reg", {{0, "1 a"}}, {"out0: list 1 a"}},
        {"ovk reg", {{0, "2.5"}}, {"out0: float 2.5"}},
        {"ovk reg", {{0, "foo 1 2"}}, {"out0: foo 1 2"}},
        {"ovk reg", {{0, "list"}}, {}},
    });
    t_object* x = patch.make("ovk group");
    t_object* s = patch.make("ovk stream 4");
    t_object* none = patch.make("ovk");
    ASSERT_TRUE(x && s && none);
    // The second argument picks the side, 1 for inlets and 2 for outlets, and the third is the
    // index on that side. The stream text includes its current length of 4, and an outlet the mode
    // doesn't use reads as inactive.
    EXPECT_EQ(Patch::assist(x, 1, 0), "(anything) items to collect into a list");
    EXPECT_EQ(Patch::assist(x, 2, 1), "(inactive)");
    EXPECT_EQ(Patch::assist(s, 2, 0), "(anything) last 4 elements");
    EXPECT_EQ(Patch::assist(s, 2, 1), "(int) 1 if the 4 elements are defined");
    EXPECT_EQ(Patch::assist(none, 1, 0), "(inactive)");
}

// Modes with two outlets send the right one first, so out1 comes before out0 in these logs. Rows
// with a later bang show whether a mode keeps its last input: rev repeats its result, while a
// queue hands out its oldest item and counts down.
TEST_F(Ovk, CollectingReorderingAndSplitting)
{
    // Rotation wraps round the length: 4 on three atoms acts as 1, and -4 as -1. The slice size
    // 65538 acts as 2, which is what its low 16 bits hold. Counting starts at 1 for nth and at 0
    // for mth. In delace an unpaired last atom is dropped, so 1 2 3 4 5 gives 1 3 and 2 4. An
    // empty queue ignores a bang, but an empty stack answers it with -1. A stream reports 0 until
    // it is full.
    run_table({
        {"ovk group 3", {{0, "1 2"}, {0, "3 4 5 6 7"}, {0, "bang"}},
         {"out0: list 1 2 3", "out0: list 4 5 6", "out0: int 7"}},
        {"ovk group 2", {{0, "1"}, {1, "3"}, {0, "2 3"}}, {}},
        {"ovk iter", {{0, "1 2 3 4 5"}}, {}},
        {"ovk iter 2", {{0, "1 2 3 4 5"}, {0, "bang"}},
         {"out0: list 1 2", "out0: list 3 4", "out0: int 5", "out0: list 1 2", "out0: list 3 4",
          "out0: int 5"}},
        {"ovk join 3 4", {{0, "1 2"}}, {"out0: list 1 2 3 4"}},
        {"ovk join", {{0, "a b"}, {1, "c"}, {0, "bang"}}, {"out0: a b", "out0: a b c"}},
        {"ovk len", {{0, "foo 1 2"}, {0, "bang"}, {1, "5 6"}}, {"out0: int 3", "out0: int 3"}},
        {"ovk reg", {{1, "5 6"}, {0, "bang"}, {0, "7"}}, {"out0: list 5 6", "out0: int 7"}},
        {"ovk rev", {{0, "1 2 a"}, {0, "bang"}}, {"out0: a 2 1", "out0: a 2 1"}},
        {"ovk rot 1", {{0, "a b c"}}, {"out0: c a b"}},
        {"ovk rot -1", {{0, "a b c"}}, {"out0: b c a"}},
        {"ovk rot 4", {{0, "a b c"}, {1, "-4"}, {0, "bang"}}, {"out0: c a b", "out0: b c a"}},
        {"ovk rot 1", {{0, "list"}, {0, "bang"}}, {}},
        {"ovk slice 2", {{0, "1 2 3 4"}}, {"out1: list 3 4", "out0: list 1 2"}},
        {"ovk slice", {{0, "1 2 3"}}, {"out1: list 1 2 3"}},
        {"ovk slice 5", {{0, "1 2 3"}}, {"out0: list 1 2 3"}},
        {"ovk slice", {{1, "65538"}, {0, "1 2 3"}}, {"out1: int 3", "out0: list 1 2"}},
        {"ovk ecils 1", {{0, "1 2 3 4"}}, {"out1: int 4", "out0: list 1 2 3"}},
        {"ovk ecils 9", {{0, "1 2"}}, {"out1: list 1 2"}},
        {"ovk nth 2", {{0, "a b c"}}, {"out1: a c", "out0: b"}},
        {"ovk nth 2 x", {{0, "a b c"}}, {"out1: a x c", "out0: b"}},
        {"ovk nth 0", {{0, "a b c"}}, {"out1: a b c"}},
        {"ovk nth 7", {{0, "a b c"}}, {"out1: a b c"}},
        {"ovk mth 0", {{0, "a b c"}}, {"out1: b c", "out0: a"}},
        {"ovk mth", {{1, "2"}, {0, "a b c"}}, {"out1: a b", "out0: c"}},
        {"ovk lookup a b c", {{0, "2 0 7 -1"}, {0, "1.9"}, {0, "x"}}, {"out0: c a", "out0: b"}},
        {"ovk lace 10 20", {{0, "1 2 3"}}, {"out0: list 1 10 2 20"}},
        {"ovk lace", {{0, "1 2 3"}}, {}},
        {"ovk delace", {{0, "1 2 3 4 5"}, {0, "7"}}, {"out1: list 2 4", "out0: list 1 3"}},
        {"ovk queue", {{0, "a b"}, {0, "bang"}, {0, "bang"}, {0, "bang"}},
         {"out1: int 2", "out1: int 1", "out0: a", "out1: int 0", "out0: b"}},
        {"ovk queue", {{0, "1 2"}, {0, "ovkclear"}, {0, "bang"}}, {"out1: int 2"}},
        {"ovk stack", {{0, "bang"}, {0, "1 2"}, {0, "bang"}},
         {"out1: int -1", "out1: int 2", "out1: int 1", "out0: int 2"}},
        {"ovk stream 3", {{0, "1"}, {0, "2"}, {0, "3"}, {0, "4"}},
         {"out1: int 0", "out1: int 0", "out1: int 1", "out0: list 1 2 3", "out1: int 1",
          "out0: list 2 3 4"}},
        {"ovk stream -3", {{0, "1 2 3"}, {0, "4"}},
         {"out1: int 0", "out1: int 0", "out1: int 1", "out0: list 3 2 1", "out1: int 1",
          "out0: list 4 3 2"}},
        {"ovk stream 2", {{0, "1 2"}, {0, "ovkclear"}, {0, "bang"}},
         {"out1: int 0", "out1: int 1", "out0: list 1 2", "out1: int 0", "out1: int 0"}},
    });
}

// The order is random, so the test checks how the two outputs relate instead of expecting a fixed
// log.
TEST_F(Ovk, ScrambleIsAPermutationItsIndexesDescribe)
{
    t_object* x = patch.make_probed("ovk scramble");
    ASSERT_NE(x, nullptr);
    patch.send(x, "10 11 12 13 14 15 16 17", 0);
    Log log = patch.take();
    ASSERT_EQ(log.size(), 2u);
    ASSERT_EQ(log[0].rfind("out1: list ", 0), 0u);
    ASSERT_EQ(log[1].rfind("out0: list ", 0), 0u);
    // The prefix "out1: list " is 11 characters long, so substr(11) leaves just the numbers.
    std::istringstream indexes(log[0].substr(11)), values(log[1].substr(11));
    std::vector<bool> seen(8, false);
    for (int i = 0; i < 8; i++) {
        // Starting from -1 makes a line that runs out too early fail the range check below.
        int index = -1, value = -1;
        indexes >> index;
        values >> value;
        ASSERT_TRUE(index >= 0 && index < 8);
        // Eight different indexes within 0 to 7 must be a permutation, so no further check for
        // missing ones is needed.
        EXPECT_FALSE(seen[(size_t)index]);
        seen[(size_t)index] = true;
        // The input at position k is 10 + k, so a value names its own origin: index 3 must come
        // with 13.
        EXPECT_EQ(value, 10 + index);
    }
}

TEST_F(Ovk, TheGeneratorsSeedStepIsTheMinimalStandard)
{
    // Each step feeds the next, so an arithmetic slip anywhere in the 10000 steps would almost
    // surely change the final value.
    t_atom_long s = 1;
    for (int i = 0; i < 10000; i++)
        s = ovk_seed_step(s);
    EXPECT_EQ(s, 1043618065);
    // A draw from a fresh seed rebuilds the table and stays in range.
    t_atom_long table[32] = {};
    // The seed, the table and the last draw are the generator's whole state between calls, so they
    // live outside the loop.
    t_atom_long seed = -7, last = 0;
    for (int i = 0; i < 1000; i++) {
        t_atom_long w = ovk_ran1s(&seed, table, &last);
        // The upper bound is 2 to the power 31, minus 1; both ends of the range are excluded.
        ASSERT_TRUE(w > 0 && w < 2147483647);
    }
}

TEST_F(Ovk, SetsSearchComparisonSortingAndStatistics)
{
    // Match positions from sub start at 1, but the indexes from compare, filter and sort start at
    // 0. An empty result differs by mode: sect sends a bang from the right outlet, while filter
    // sends nothing. The sum skips symbols and stays an int unless a float takes part. The median
    // of an even count is the mean of the middle two, sent as an int when whole: 1 3 gives 2, and
    // 1 2 3 4 gives 2.5.
    run_table({
        {"ovk sect a c d", {{0, "a b a c"}}, {"out0: a c"}},
        {"ovk sect x", {{0, "a b a c"}}, {"out1: bang"}},
        {"ovk sect", {{0, "a b"}}, {"out1: bang"}},
        {"ovk union 2 3 3", {{0, "1 2"}}, {"out0: list 1 2 3 3"}},
        {"ovk union", {{1, "1.5"}, {0, "1"}}, {"out0: list 1 1.5"}},
        {"ovk unique 1", {{0, "1 2 1 3"}, {1, "1 2 3"}, {0, "bang"}}, {"out0: list 2 3"}},
        {"ovk sub a b", {{0, "a b c a b"}}, {"out1: int 2", "out0: int 1", "out0: int 4"}},
        {"ovk sub x", {{0, "a b c a b"}}, {"out1: int 0"}},
        {"ovk sub a a", {{0, "a a a"}}, {"out1: int 1", "out0: int 2"}},
        {"ovk sub", {{0, "a b"}}, {}},
        {"ovk change", {{0, "1 2"}, {0, "1 2"}, {0, "1 2 3"}},
         {"out1: int 1", "out0: list 1 2", "out1: int 0", "out1: int 1", "out0: list 1 2 3"}},
        {"ovk change 5", {{0, "5"}, {0, "list"}}, {"out1: int 0"}},
        {"ovk compare 1 5", {{0, "1 2 3"}}, {"out1: list 1 2", "out0: int 0"}},
        {"ovk compare 1 2 3", {{0, "1 2 3"}}, {"out0: int 1"}},
        {"ovk compare 1", {{0, "1.0"}}, {"out1: int 0", "out0: int 0"}},
        {"ovk thin", {{0, "1 1.0 1 a a"}}, {"out0: list 1 1 a"}},
        {"ovk filter b", {{0, "a b c b"}}, {"out1: list 0 2", "out0: a c"}},
        {"ovk filter b", {{0, "b b"}}, {}},
        {"ovk sort", {{0, "b 3 a 1.5"}}, {"out1: list 3 1 2 0", "out0: list 1.5 3 a b"}},
        {"ovk sort -1", {{0, "b 3 a 1.5"}}, {"out1: list 0 2 1 3", "out0: b a 3 1.5"}},
        {"ovk sort", {{0, "2 1 2.0 1"}}, {"out1: list 1 3 2 0", "out0: list 1 1 2 2"}},
        {"ovk sort -1", {{0, "2 1 2.0 1"}}, {"out1: list 2 0 3 1", "out0: list 2 2 1 1"}},
        {"ovk sum", {{0, "1 2 3"}, {0, "1 2.5"}, {0, "a"}, {0, "1 b 2"}},
         {"out0: int 6", "out0: float 3.5", "out0: int 0", "out0: int 3"}},
        {"ovk median", {{0, "3 1 2"}, {0, "1 2 3 4"}, {0, "1 3"}, {0, "2.5"}},
         {"out0: int 2", "out0: float 2.5", "out0: int 2", "out0: float 2.5"}},
        {"ovk median", {{0, "1 a 2"}}, {}},
    });
    // run_table doesn't look at the console, so the error text for a symbol in a median list needs
    // an object of its own.
    t_object* x = patch.make_probed("ovk median");
    patch.clear_console();
    patch.send(x, "1 a 2", 0);
    EXPECT_EQ(patch.console(),
              Log{"error ovk: median mode: list containing numbers only expected"});
}

TEST_F(Ovk, LongSortsOrderEveryAtomAndTheirIndexesPointBack)
{
    std::mt19937 gen(11);
    for (const char* box : {"ovk sort", "ovk sort -1"}) {
        // The minus sign in the box text is what tells the two sort orders apart.
        bool descending = std::strchr(box, '-') != nullptr;
        t_object* x = patch.make_probed(box);
        ASSERT_NE(x, nullptr);
        // The longest list is 256 atoms, the default maximum of a box that names no size. A longer
        // one would be cut, and the index checks below would no longer fit.
        for (size_t n : {7u, 40u, 256u}) {
            std::vector<t_atom> in = random_atoms(gen, n);
            send_atoms(x, in);
            Log log = patch.take();
            ASSERT_EQ(log.size(), 2u);
            // Rebuild the sorted list from the index list and check the order.
            std::istringstream indexes(log[0].substr(11));
            // Rebuilding from the indexes leaves the order of ties open. Equal atoms needn't keep
            // their input order: 2 1 2.0 1 sorts with the indexes 1 3 2 0.
            std::vector<t_atom> sorted;
            std::vector<bool> used(n, false);
            for (size_t i = 0; i < n; i++) {
                long k = -1;
                indexes >> k;
                ASSERT_TRUE(k >= 0 && k < (long)n);
                ASSERT_FALSE(used[(size_t)k]);
                used[(size_t)k] = true;
                sorted.push_back(in[(size_t)k]);
            }
            EXPECT_EQ(log[1], out_line("out0", sorted));
            // Numbers rank below symbols, so an ascending sort puts every number first and a
            // descending one puts it last.
            auto rank = [](const t_atom& a) { return a.type == A_SYM ? 1 : 0; };
            for (size_t i = 1; i < n; i++) {
                // Swaps the neighbours for a descending sort, so the same "a is not above b"
                // checks serve both orders.
                const t_atom& a = descending ? sorted[i] : sorted[i - 1];
                const t_atom& b = descending ? sorted[i - 1] : sorted[i];
                ASSERT_LE(rank(a), rank(b)) << i;
                if (rank(a) == 1 && rank(b) == 1) {
                    EXPECT_LE(strcmp(a.value.w_sym->name, b.value.w_sym->name), 0);
                } else if (rank(a) == 0 && rank(b) == 0) {
                    // Compares integers and floats as doubles, so 2 and 2.0 tie. Pairs with a NaN
                    // are skipped because it has no place in the order.
                    double va = atom_getfloat(&a), vb = atom_getfloat(&b);
                    if (!std::isnan(va) && !std::isnan(vb)) {
                        EXPECT_FALSE(va > vb) << i;
                    }
                }
            }
        }
    }
}

TEST_F(Ovk, FastSetPathsAgreeWithThePlainScans)
{
    std::mt19937 gen(5);
    // The second argument names the probe, so five objects can share one log and still be told
    // apart, as in "sect1" and "thin0". The size of 32767 keeps the 3000-atom lists from being
    // cut.
    t_object* sect = patch.make_probed("ovk 32767 sect", "sect");
    t_object* uni = patch.make_probed("ovk 32767 union", "union");
    t_object* unique = patch.make_probed("ovk 32767 unique", "unique");
    t_object* filter = patch.make_probed("ovk 32767 filter", "filter");
    t_object* thin = patch.make_probed("ovk 32767 thin", "thin");
    ASSERT_TRUE(sect && uni && unique && filter && thin);
    for (size_t n : {5u, 30u, 300u, 3000u}) {
        for (int round = 0; round < 3; round++) {
            std::vector<t_atom> l = random_atoms(gen, n);
            // The right list grows by one atom each round: for n = 5 it has 2, 3 and then 4 atoms.
            // The last round then adds a NaN, which equals every float under eq.
            std::vector<t_atom> r = random_atoms(gen, n / 2 + round);
            if (round == 2)
                r.push_back(F(std::nan("")));
            // The right lists go in first, because the left input triggers the output. thin is
            // left out, as it compares a list with itself.
            for (t_object* x : {sect, uni, unique, filter})
                send_atoms(x, r, 1);
            // The order of objects here is the order of the log, so the expected lines below must
            // be built in the same sequence.
            for (t_object* x : {sect, uni, unique, filter, thin})
                send_atoms(x, l, 0);
            Log expected;
            std::vector<t_atom> s = plain_sect(l, r);
            // With nothing in common, sect sends a bang from its right outlet in place of an empty
            // list.
            expected.push_back(s.empty() ? "sect1: bang" : out_line("sect0", s));
            expected.push_back(out_line("union0", plain_union(l, r, 32767)));
            std::vector<t_atom> u = plain_unique(l, r);
            if (!u.empty())
                expected.push_back(out_line("unique0", u));
            // filter keeps the same atoms as unique, but sends their positions from the right
            // outlet first. When nothing is left, both stay silent.
            if (!u.empty()) {
                std::vector<t_atom> positions;
                for (size_t i = 0; i < l.size(); i++)
                    if (!eq_any(r, l[i]))
                        positions.push_back(L((t_atom_long)i));
                expected.push_back(out_line("filter1", positions));
                expected.push_back(out_line("filter0", u));
            }
            expected.push_back(out_line("thin0", plain_thin(l)));
            EXPECT_EQ(patch.take(), expected) << n << " atoms, round " << round;
        }
    }
}

TEST_F(Ovk, BadInputNeverCrashesNorSendsMoreThanTheMaximum)
{
    static const char* modes[] = {"group", "join", "iter", "len", "reg", "rev", "rot",
                                  "scramble", "sect", "slice", "union", "ecils", "sub", "nth",
                                  "mth", "lookup", "queue", "stack", "sort", "sum", "median",
                                  "stream", "unique", "lace", "delace", "change", "compare",
                                  "thin", "filter"};
    std::vector<t_atom> huge;
    // Two in three atoms are integers from 0 to 499 and the rest are floats. The first is a float,
    // so send_atoms treats any leading part as a list.
    for (int i = 0; i < 40000; i++)
        huge.push_back(i % 3 ? L(i % 500) : F(i * 0.25));
    std::vector<t_atom> symbols(300, S("q"));
    for (const char* mode : modes) {
        // The dotted name gives no size, so each object runs with the default maximum of 256,
        // which the limit below relies on.
        std::string box = std::string("ovk.") + mode;
        t_object* x = patch.make_probed(box.c_str());
        ASSERT_NE(x, nullptr) << box;
        // The right inlet goes first, so the left inputs then run against whatever odd value or
        // argument it stored.
        for (long inlet : {1L, 0L}) {
            patch.send(x, gensym("list"), 0, nullptr, inlet);
            // Past what a typed message carries: straight to the method.
            if (inlet == 0)
                object_method_typed(x, gensym("list"), (long)huge.size(), huge.data(), nullptr);
            send_atoms(x, std::vector<t_atom>(huge.begin(), huge.begin() + 32767), inlet);
            // These atoms start with a symbol, so they arrive as a message named q with 299
            // arguments.
            send_atoms(x, symbols, inlet);
            patch.send(x, "foo 1.5 bar", inlet);
            patch.send(x, "-3", inlet);
            patch.send(x, "1e30", inlet);
            patch.send(x, "bang", inlet);
            patch.send(x, "mode", inlet);
            patch.send(x, std::string("mode " + std::string(mode) + " 99999").c_str(), inlet);
        }
        for (const std::string& line : patch.take()) {
            std::istringstream words(line);
            std::string word;
            long count = -1;  // the outlet name
            while (words >> word)
                count++;
            // The count starts at -1 to leave out the outlet name. A full output is then a word
            // such as list plus 256 atoms, which makes 257.
            EXPECT_LE(count, 257) << box << ": " << line.substr(0, 40);
        }
        patch.clear_console();
    }
}
