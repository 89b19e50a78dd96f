// operator_test.cpp: the two-operand operator boxes, integer and float
// variants, their constructors' argument rules and their help texts.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "kiv/jbox.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "support/patch_fixture.h"

namespace {

using Log = std::vector<std::string>;

// A negative inlet marks a message that goes through send_list instead of straight to one inlet.
struct Step {
    long inlet;
    const char* message;
};

// One new box, the steps sent to it in order, and everything its outlet gave over all of them.
struct OperatorCase {
    const char* box;
    std::vector<Step> steps;
    Log expected;
};

// A list as an outlet delivers it: spread over the inlets, the first item last.
void send_list(t_object* x, const char* text)
{
    long ac = 0;
    t_atom* av = nullptr;
    // atom_setparse returns 0 on success and allocates the atoms, which are released below.
    if (atom_setparse(&ac, &av, text) == 0)
        stdlist(x, gensym("list"), ac, av);
    sysmem_freeptr(av);
}

// Makes the box, probes its outlet and plays the steps. If the box can't be made, the log holds
// "no object", so the case shows up as a mismatch and the remaining cases still run.
Log run_operator(const OperatorCase& c)
{
    Patch p;
    t_object* x = p.make(c.box);
    if (!x)
        return {"no object"};
    p.connect(x, 0, p.probe("out"));
    for (const Step& s : c.steps) {
        if (s.inlet < 0)
            send_list(x, s.message);
        else
            p.send(x, s.message, s.inlet);
    }
    return p.take();
}

}  // namespace

// The type of the argument picks the variant. `+ 1` is an integer box and truncates what it
// receives toward zero, so 2.9 gives 2 + 1 = 3 and -2.9 gives -2 + 1 = -1. `+ 1.5` computes in
// floats, but comparisons output an integer in both variants.
TEST(Operators, IntegerAndFloatVariantsCompute)
{
    // A right operand of 0 acts as 1 for integer `/` and for both kinds of `%`: 7 / 0 gives 7, -9
    // % 0 gives 0 and 7.5 % 0. gives 0.5. Shift counts wrap at 64, so `<< 64` leaves 3 alone and
    // `>> 65` shifts -8 by one, keeping the sign, to -4. A symbol argument counts as 0, hence `&&
    // foo` gives 0. The right inlet and `set` store a value without output; a bang then computes
    // with it.
    const OperatorCase cases[] = {
        {"+", {{0, "3"}, {1, "4"}, {0, "bang"}}, {"out: int 3", "out: int 7"}},
        {"+ 1.5", {{0, "2"}}, {"out: float 3.5"}},
        {"+ 1", {{0, "2.9"}, {0, "-2.9"}}, {"out: int 3", "out: int -1"}},
        {"- 3", {{0, "10"}}, {"out: int 7"}},
        {"- 1.5", {{0, "1"}, {1, "0.25"}, {0, "bang"}}, {"out: float -0.5", "out: float 0.75"}},
        {"* 3", {{0, "-4"}}, {"out: int -12"}},
        {"* 0.5", {{0, "3"}}, {"out: float 1.5"}},
        {"/ 0", {{0, "7"}, {1, "0"}, {0, "7"}}, {"out: int 7", "out: int 7"}},
        {"/ 2", {{0, "7"}, {0, "-7"}}, {"out: int 3", "out: int -3"}},
        // A division by the float variant is a multiplication by the reciprocal.
        {"/ 49.", {{0, "49"}}, {"out: float 0.99999999999999989"}},
        {"/ 0.", {{0, "7"}, {0, "-7"}}, {"out: float inf", "out: float -inf"}},
        {"/ 1.", {{1, "4."}, {0, "2"}}, {"out: float 0.5"}},
        {"> 1.5", {{0, "2"}, {0, "1.5"}}, {"out: int 1", "out: int 0"}},
        {"> 1", {{0, "1.9"}}, {"out: int 0"}},
        {">= 2", {{0, "2"}, {0, "1"}}, {"out: int 1", "out: int 0"}},
        {">= 2.5", {{0, "2.5"}}, {"out: int 1"}},
        {"< 2", {{0, "1"}, {0, "2"}}, {"out: int 1", "out: int 0"}},
        {"< 2.5", {{0, "2"}}, {"out: int 1"}},
        {"<= 2", {{0, "2"}, {0, "3"}}, {"out: int 1", "out: int 0"}},
        {"<= 0.5", {{0, "0.5"}}, {"out: int 1"}},
        {"== 2", {{0, "2"}, {0, "3"}}, {"out: int 1", "out: int 0"}},
        {"== 0.5", {{0, "0.5"}, {0, "1"}}, {"out: int 1", "out: int 0"}},
        {"!= 2", {{0, "2"}, {0, "3"}}, {"out: int 0", "out: int 1"}},
        {"!= 0.5", {{0, "0.5"}}, {"out: int 0"}},
        {"&& 1", {{0, "5"}, {0, "0"}}, {"out: int 1", "out: int 0"}},
        {"&& foo", {{0, "5"}}, {"out: int 0"}},
        {"& 6", {{0, "3"}}, {"out: int 2"}},
        {"|| 0", {{0, "0"}, {0, "3"}}, {"out: int 0", "out: int 1"}},
        {"| 6", {{0, "3"}}, {"out: int 7"}},
        {"% 0", {{0, "5"}, {1, "0"}, {0, "-9"}}, {"out: int 0", "out: int 0"}},
        {"% 3", {{0, "-7"}, {0, "7"}}, {"out: int -1", "out: int 1"}},
        {"% 2.5", {{0, "7"}, {0, "-7"}}, {"out: float 2", "out: float -2"}},
        {"% 0.", {{0, "7.5"}}, {"out: float 0.5"}},
        {"<< 64", {{0, "3"}}, {"out: int 3"}},
        {"<< 1", {{0, "-3"}}, {"out: int -6"}},
        {"<< 63", {{0, "1"}}, {"out: int -9223372036854775808"}},
        {">> 1", {{0, "-8"}}, {"out: int -4"}},
        {">> 65", {{0, "-8"}}, {"out: int -4"}},
        {"+ 1", {{0, "set 5"}, {0, "bang"}}, {"out: int 6"}},
        {"+ 1.5", {{0, "set 2.5"}, {0, "bang"}}, {"out: float 4"}},
        // A list from an outlet is spread over the inlets, the right one first.
        {"- 0", {{-1, "10 4"}}, {"out: int 6"}},
    };
    // In the list case 4 reaches the right inlet before 10 triggers the left one, giving 10 - 4 =
    // 6. The other order would give 10 - 0 = 10.
    for (const auto& c : cases)
        EXPECT_EQ(run_operator(c), c.expected) << c.box;
}

// The most negative number by -1 overflows; the arithmetic wraps instead of
// trapping, and so do sums and products past the ends.
TEST(Operators, IntegerOverflowWraps)
{
    struct Case {
        const char* box;
        t_atom_long left;
        const char* expected;
    };
    // LLONG_MIN / -1 would be 2^63, one more than fits, and wraps back to LLONG_MIN, while the
    // remainder is 0. LLONG_MAX * 2 is 2^64 - 2, which wraps to -2. Shifting LLONG_MIN left by one
    // pushes out its only set bit and leaves 0. The / -1 case with 5 shows that ordinary values
    // still divide normally.
    const Case cases[] = {
        {"/ -1", LLONG_MIN, "out: int -9223372036854775808"},
        {"/ -1", 5, "out: int -5"},
        {"% -1", LLONG_MIN, "out: int 0"},
        {"+ 1", LLONG_MAX, "out: int -9223372036854775808"},
        {"- 1", LLONG_MIN, "out: int 9223372036854775807"},
        {"* 2", LLONG_MAX, "out: int -2"},
        {"<< 1", LLONG_MIN, "out: int 0"},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x) << c.box;
        p.connect(x, 0, p.probe("out"));
        t_atom a;
        // The operand is passed as an atom, so no text parsing comes between the limit value and
        // the box.
        atom_setlong(&a, c.left);
        p.send(x, gensym("int"), 1, &a);
        EXPECT_EQ(p.take(), Log{c.expected}) << c.box << " " << c.left;
    }
}

TEST(Operators, FloatOperandsBeyondTheIntegerRangeSaturate)
{
    Patch p;
    // Without an argument this is the integer variant with 0 on the right, so the output is the
    // converted operand itself. C++ leaves the conversion of a float outside the integer range
    // undefined, so the value has to be limited before the cast.
    t_object* x = p.make("+");
    p.connect(x, 0, p.probe("out"));
    t_atom a;
    atom_setfloat(&a, 1e300);
    p.send(x, gensym("float"), 1, &a);
    atom_setfloat(&a, -1e300);
    p.send(x, gensym("float"), 1, &a);
    EXPECT_EQ(p.take(), (Log{"out: int 9223372036854775807", "out: int -9223372036854775808"}));
}

TEST(Operators, FloatComparisonsWithNaN)
{
    struct Case {
        const char* box;
        const char* expected;
    };
    // NaN is unordered, so each comparison but `!=` is false. An operator must not be computed as
    // the negation of its opposite: `<=` written as not `>` would give 1 here.
    const Case cases[] = {
        {"> 1.5", "out: int 0"},  {">= 1.5", "out: int 0"}, {"< 1.5", "out: int 0"},
        {"<= 1.5", "out: int 0"}, {"== 1.5", "out: int 0"}, {"!= 1.5", "out: int 1"},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x) << c.box;
        p.connect(x, 0, p.probe("out"));
        t_atom a;
        atom_setfloat(&a, NAN);
        p.send(x, gensym("float"), 1, &a);
        EXPECT_EQ(p.take(), Log{c.expected}) << c.box;
    }
}

TEST(Operators, IntegerOnlyOperatorsRefuseAFloatArgument)
{
    // These six have no float variant. `%` is not among them, as it does take a float argument.
    for (const char* box : {"&& 1.5", "& 1.5", "|| 1.5", "| 1.5", ">> 1.5", "<< 1.5"}) {
        Patch p;
        EXPECT_EQ(p.make(box), nullptr) << box;
        // Comparing the whole console also checks that the refusal posts one line and no more.
        EXPECT_EQ(p.console(), Log{"error patchbox: int only"}) << box;
    }
}

TEST(Operators, ClassesShapeAndNames)
{
    struct Case {
        const char* box;
        const char* longname;
    };
    const Case cases[] = {
        {"+", "plus"},           {"-", "minus"},          {"*", "times"},
        {"/", "div"},            {">", "greaterthan"},    {">=", "greaterthaneq"},
        {"<", "lessthan"},       {"<=", "lessthaneq"},    {"==", "equals"},
        {"!=", "notequals"},     {"&&", "logand"},        {"&", "bitand"},
        {"||", "logor"},         {"|", "bitor"},          {"%", "modulo"},
        {">>", "shiftright"},    {"<<", "shiftleft"},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x) << c.box;
        EXPECT_EQ(inlet_count(x), 2) << c.box;
        EXPECT_EQ(outlet_count(x), 1) << c.box;
        EXPECT_STREQ(object_class(x)->c_filename->name, c.longname);
        char file[512];
        // The box text is mapped to a long name, which is also the class's file name, as operator
        // signs such as `/` or `>` are not usable in file names everywhere.
        EXPECT_EQ(nametab_filename(file, gensym(c.box)), 1) << c.box;
        EXPECT_STREQ(file, c.longname);
        // The name space keeps the integer class.
        EXPECT_EQ(class_findbyname(gensym("box"), gensym(c.box)), object_class(x)) << c.box;
        // Starts at 0, so the 1 expected below must have been written by the method.
        char info = 0;
        // The inlet index travels in a pointer-sized argument; 1 is the right inlet.
        object_method(x, gensym("inletinfo"), nullptr, (void*)1, &info);
        EXPECT_EQ(info, 1) << c.box;  // the right inlet does not trigger
    }
}

TEST(Operators, AssistTexts)
{
    Patch p;
    t_object* x = p.make(">=");
    ASSERT_TRUE(x);
    EXPECT_EQ(Patch::assist(x, 1, 0), "Set Left Operand, Trigger the Calculation");
    EXPECT_EQ(Patch::assist(x, 1, 1), "Set Right Operand");
    // Index 2 is past the two inlets and gives an empty text.
    EXPECT_EQ(Patch::assist(x, 1, 2), "");
    // Outside a box the operator's name is unknown.
    EXPECT_EQ(Patch::assist(x, 2, 0), "Result");
}

// A box of its own, holding the text the operator's name is read from.
TEST(Operators, OutletAssistNamesTheOperatorOfTheBoxText)
{
    // A bare class with the size of a t_jbox is enough here, because the test fills in the text
    // itself. Its first word, `>=`, is what the help text should show.
    t_class* c = class_new("h2_textbox", nullptr, nullptr, (long)sizeof(t_jbox), nullptr, 0);
    class_register(gensym("nobox"), c);
    auto* box = (t_jbox*)object_alloc(c);
    ASSERT_TRUE(box);
    t_atom words[2];
    atom_setsym(words, gensym(">="));
    atom_setlong(words + 1, 3);
    box->textatoms = atombuf_new(2, words);
    // Set only after the box has been allocated, and taken away again before it is freed.
    c->c_flags |= CLASS_FLAG_BOX;

    t_symbol* bound = gensym("#B");
    t_object* outer = bound->thing;
    bound->thing = (t_object*)box;
    g_jnewobj_fresh_poundb.store(1);
    t_atom arg;
    atom_setlong(&arg, 3);
    auto* x = (t_object*)newinstance(gensym(">="), 1, &arg);
    bound->thing = outer;
    ASSERT_TRUE(x);
    EXPECT_EQ(Patch::assist(x, 2, 0), "Result = Left >= Right");
    // The operator goes first, because its help text is read from the box, which must outlive it.
    object_free(x);

    c->c_flags &= ~CLASS_FLAG_BOX;
    // The test allocated these atoms and frees them itself. The pointer is cleared so that freeing
    // the box does not meet a stale one.
    atombuf_free(box->textatoms);
    box->textatoms = nullptr;
    object_free(box);
}
