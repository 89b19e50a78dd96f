// atoms_test.cpp: setting and reading atoms, conversions between types and
// the dynamic atom arrays.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <string>

#include "kernel/atoms_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/atoms.h"
#include "kiv/symbols.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// Checks the atom calls against small tables that pair an input atom with the result it must give.
// The getters read back what the setters or atom builders stored, and a PostCapture opened before
// the conversions shows which of them post a warning. Refused calls are recognised by their return
// codes and by outputs left untouched. typed_atom makes separator atoms with a zeroed value, so
// that a getter reading the value finds something defined.
t_atom typed_atom(short type)
{
    t_atom a;
    a.type = type;
    a.value.w_long = 0;
    return a;
}

}  // namespace

TEST(Atoms, SettersStoreTypeAndValueAndRefuseNull)
{
    t_atom a;
    EXPECT_EQ(atom_setlong(&a, 42), 0);
    EXPECT_EQ(atom_gettype(&a), A_LONG);
    EXPECT_EQ(atom_setfloat(&a, 1.5), 0);
    EXPECT_EQ(atom_gettype(&a), A_FLOAT);
    EXPECT_EQ(atom_setsym(&a, ps_bang), 0);
    EXPECT_EQ(atom_getsym(&a), ps_bang);
    int dummy;
    EXPECT_EQ(atom_setobj(&a, &dummy), 0);
    EXPECT_EQ(atom_getobj(&a), &dummy);

    EXPECT_EQ(atom_setlong(nullptr, 1), -2);
    EXPECT_EQ(atom_setfloat(nullptr, 1), -2);
    EXPECT_EQ(atom_setsym(nullptr, ps_), -2);
    EXPECT_EQ(atom_setobj(nullptr, nullptr), -2);
    EXPECT_EQ(atom_gettype(nullptr), 0);
    EXPECT_EQ(atom_getobj(nullptr), nullptr);
}

TEST(Atoms, GetLongConvertsEachType)
{
    // Floats are cut toward zero, so -2.7 gives -2. 1.9e33 is far outside the 64-bit range, where
    // a plain C++ cast would be undefined, so the result is pinned to the nearest limit. Text
    // gives its leading number: "12abc" reads as 12.
    const struct {
        t_atom atom;
        t_atom_long expected;
    } cases[] = {
        {L(-9000000000LL), -9000000000LL},
        {F(-2.7), -2},
        {F(2.7), 2},
        {F(1.9e33), std::numeric_limits<t_atom_long>::max()},
        {F(-1.9e33), std::numeric_limits<t_atom_long>::min()},
        {F(std::nan("")), 0},
        {S("12abc"), 12},
        {S("  -34"), -34},
        {typed_atom(A_SEMI), 0},
        {typed_atom(A_COMMA), 0},
    };
    // Opened before the loop, so the empty check after it proves that partly numeric text such as
    // "12abc" converts without a warning.
    PostCapture cap;
    for (const auto& c : cases)
        EXPECT_EQ(atom_getlong(&c.atom), c.expected);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(atom_getlong(nullptr), 0);
}

TEST(Atoms, TextThatIsNoNumberWarns)
{
    PostCapture cap;
    t_atom a = S("abc");
    EXPECT_EQ(atom_getlong(&a), 0);
    EXPECT_EQ(atom_getfloat(&a), 0.0);
    // Two lines for two calls: each getter posts its own warning, and the result is still a plain
    // zero.
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[0].text, "abc: bad number");
    EXPECT_EQ(cap.lines()[0].kind, 2);
    EXPECT_EQ(cap.lines()[1].text, "abc: bad number");
}

TEST(Atoms, GetFloatReadsTextAtSinglePrecision)
{
    t_atom a = S("0.1");
    // Text goes through a float before it is widened: 0.1f becomes about 0.10000000149, which is
    // not the double 0.1. An atom that already holds a float keeps full double precision, as the
    // last check shows.
    EXPECT_EQ(atom_getfloat(&a), static_cast<double>(0.1f));
    EXPECT_NE(atom_getfloat(&a), 0.1);
    t_atom l = L(3);
    EXPECT_EQ(atom_getfloat(&l), 3.0);
    t_atom f = F(0.1);
    EXPECT_EQ(atom_getfloat(&f), 0.1);
}

TEST(Atoms, CharFixScalesFloatsAndClamps)
{
    // Floats are scaled by 255 and then cut: 0.5 gives 127.5, so 127, and 2.0 gives 510, clamped
    // to 255. Longs are clamped but not scaled, and text gives 0 even when it is a number.
    const struct {
        t_atom atom;
        t_atom_long expected;
    } cases[] = {
        {F(0.5), 127}, {F(1.0), 255}, {F(2.0), 255},
        {L(300), 255},  {L(-4), 0},     {L(17), 17},
        {S("9"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atom_getcharfix(&c.atom), c.expected);
    EXPECT_EQ(atom_getcharfix(nullptr), 0);
}

TEST(Atoms, GetSymNeverReturnsNull)
{
    // Big enough to be read as an object header, without the magic word.
    t_ptr_int not_an_object[4] = {};
    t_atom o;
    atom_setobj(&o, not_an_object);
    EXPECT_EQ(atom_getsym(&o), ps_);
    t_atom l = L(1);
    EXPECT_EQ(atom_getsym(&l), ps_);
    EXPECT_EQ(atom_getsym(nullptr), ps_);
}

TEST(Atoms, ArgumentGettersCheckTheIndex)
{
    t_atom atoms[2] = {L(5), F(2.5)};
    t_atom_long l = -1;
    EXPECT_EQ(atom_arg_getlong(&l, 0, 2, atoms), 0);
    EXPECT_EQ(l, 5);
    double d = 0;
    EXPECT_EQ(atom_arg_getdouble(&d, 1, 2, atoms), 0);
    EXPECT_EQ(d, 2.5);
    float f = 0;
    EXPECT_EQ(atom_arg_getfloat(&f, 1, 2, atoms), 0);
    EXPECT_EQ(f, 2.5f);
    t_symbol* s = nullptr;
    // Atom 0 holds a long, yet the call succeeds with the empty symbol: the return code tells of a
    // bad index or pointer, not of a type mismatch.
    EXPECT_EQ(atom_arg_getsym(&s, 0, 2, atoms), 0);
    EXPECT_EQ(s, ps_);

    const long bad_indices[] = {2, -1, 100};
    for (long index : bad_indices) {
        // Set again before each call, so that a write by a refused call shows. Index 2 is the
        // nearest bad one, just past the two atoms.
        l = 77;
        EXPECT_EQ(atom_arg_getlong(&l, index, 2, atoms), -1) << index;
        EXPECT_EQ(l, 77) << index;
    }
    EXPECT_EQ(atom_arg_getlong(&l, 0, 0, atoms), -1);
    EXPECT_EQ(atom_arg_getlong(&l, 0, 2, nullptr), -1);
    EXPECT_EQ(atom_arg_getlong(nullptr, 0, 2, atoms), -1);
}

TEST(Atoms, ObjectClassTestsNeedAValidObject)
{
    t_object dead{};
    t_atom a;
    atom_setobj(&a, &dead);
    EXPECT_EQ(atomisstring(&a), 0);
    EXPECT_EQ(atomisdictionary(&a), 0);
    EXPECT_EQ(atomisatomarray(&a), 0);
    atom_setobj(&a, nullptr);
    EXPECT_EQ(atomisstring(&a), 0);
    t_atom s = S("string");
    EXPECT_EQ(atomisstring(&s), 0);
}

TEST(Atoms, DynamicArraysUseTheFixedOneWhenItFits)
{
    t_atom fixed[4] = {};
    // Four atoms just fit the fixed array, and zero or negative counts also get it back. Five is
    // the first count that needs a separate block.
    EXPECT_EQ(atom_dynamic_start(fixed, 4, 4), fixed);
    EXPECT_EQ(atom_dynamic_start(fixed, 4, 0), fixed);
    EXPECT_EQ(atom_dynamic_start(fixed, 4, -3), fixed);
    t_atom* big = atom_dynamic_start(fixed, 4, 5);
    ASSERT_NE(big, fixed);
    ASSERT_NE(big, nullptr);
    for (int i = 0; i < 5; ++i)
        atom_setlong(big + i, i);
    // The end call is given both pointers because only a block other than the fixed array needs
    // releasing. It must also accept the fixed array itself and null.
    atom_dynamic_end(fixed, big);
    atom_dynamic_end(fixed, fixed);
    atom_dynamic_end(fixed, nullptr);
}

TEST(Atoms, PoundArgumentsAreHashAndDigit)
{
    const struct {
        const char* text;
        long expected;
    } cases[] = {{"#1", 1}, {"#9", 1}, {"#0", 1}, {"#", 0}, {"#a", 0}, {"1", 0}, {"#B", 0}};
    for (const auto& c : cases) {
        t_atom a = S(c.text);
        EXPECT_EQ(ispound(&a), c.expected) << c.text;
    }
    t_atom l = L(1);
    EXPECT_EQ(ispound(&l), 0);
}
