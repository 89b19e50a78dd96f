// expr_interface_test.cpp: the exported expr_new and expr_eval, the joining
// of atoms into expression text, and compilation from several threads.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "builtins/expr_support.h"
#include "kiv/expr.h"

namespace {

using Lines = std::vector<std::string>;

// Atoms parsed from text, freed with the holder.
struct Atoms {
    // Count and pointer start empty, so atom_setparse is left to supply the array that the
    // destructor gives back.
    long ac = 0;
    t_atom* av = nullptr;
    explicit Atoms(const char* text) { atom_setparse(&ac, &av, text); }
    ~Atoms() { sysmem_freeptr(av); }
};

TEST(ExprNew, GivesTheTypeOfEachVariable)
{
    // The doubled escapes leave a backslash before each quote in the parsed text, so the quotes
    // belong to the atoms and reach the expression compiler. The text uses variables 1, 2, 4, 5
    // and 6 and leaves out 3, so the result has a gap in the middle as well as at the end.
    Atoms a("$i1 + $f2 + $s4[0] + $~5 * 0 + int(\\\"$s6\\\" == \\\"$s6\\\")");
    // One slot for each possible variable, $1 to $9. expr_new gets no length, so the array must
    // hold all nine even when fewer are used.
    t_atom types[9];
    for (t_atom& t : types)
        atom_setlong(&t, 77);
    PostCapture capture;
    t_object* x = expr_new(a.ac, a.av, types);
    ASSERT_TRUE(x);
    // $i1 gives 1, $f2 gives 2, $s4 and the quoted $s6 give 3, and $~5 gives 4. Positions 3, 7, 8
    // and 9 are not in the text and give 0.
    const short expected[9] = {1, 2, 0, 3, 4, 3, 0, 0, 0};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(types[i].type, expected[i]) << i;
        EXPECT_EQ(types[i].value.w_long, 77) << "only the type is written";
    }
    EXPECT_EQ(object_class(x), expr_getclass());
    EXPECT_EQ(inlet_count(x), 1) << "the box constructor is not used";
    EXPECT_EQ(outlet_count(x), 0);
    object_free(x);
}

TEST(ExprNew, FailureIsPostedWithTheText)
{
    // The operator has no right operand, so compilation fails and there is no object to free. The
    // posted text ends in a blank because every joined atom is followed by one.
    Atoms a("1 +");
    PostCapture capture;
    // A null type array is accepted; the caller then simply learns no variable types.
    EXPECT_EQ(expr_new(a.ac, a.av, nullptr), nullptr);
    EXPECT_TRUE(has_line(console_of(capture), "post : bad expression 1 + "));
}

TEST(ExprEval, CopiesFittingAtomsAndEvaluates)
{
    Atoms a("$i1 * 10 + $f2");
    t_atom types[9];
    t_object* x = expr_new(a.ac, a.av, types);
    ASSERT_TRUE(x);
    t_atom in[2], out;
    atom_setlong(&in[0], 3);
    atom_setfloat(&in[1], 0.5);
    // The integer 3 and the float 0.5 match $i1 and $f2, so the result is 3 * 10 + 0.5 = 30.5. The
    // return value 1 means that out was filled in.
    ASSERT_EQ(expr_eval(x, 2, in, &out), 1);
    EXPECT_EQ(out.type, A_FLOAT);
    EXPECT_DOUBLE_EQ(out.value.w_float, 30.5);

    // An atom of the wrong type leaves its variable as it was.
    atom_setfloat(&in[0], 9.5);
    // Only this atom is taken: 9.5 does not fit the integer variable $i1, which keeps 3 from the
    // call before, so the result is 3 * 10 + 1.5 = 31.5. The mismatch does not make the call fail.
    atom_setfloat(&in[1], 1.5);
    ASSERT_EQ(expr_eval(x, 2, in, &out), 1);
    EXPECT_DOUBLE_EQ(out.value.w_float, 31.5);
    object_free(x);
}

// A variable beyond the count becomes integer 0 and stays an integer
// variable: later float atoms no longer fit it.
TEST(ExprEval, VariablesBeyondTheCountTurnIntoIntegerZero)
{
    Atoms a("$f1 + 1");
    t_object* x = expr_new(a.ac, a.av, nullptr);
    ASSERT_TRUE(x);
    t_atom in, out;
    atom_setfloat(&in, 2.5);
    ASSERT_EQ(expr_eval(x, 1, &in, &out), 1);
    EXPECT_DOUBLE_EQ(out.value.w_float, 3.5);
    // With a count of 0 the variable loses its 2.5, giving 0 + 1. The result is still read as a
    // float, although the variable now holds an integer.
    ASSERT_EQ(expr_eval(x, 0, nullptr, &out), 1);
    EXPECT_DOUBLE_EQ(out.value.w_float, 1.0);
    // The same 2.5 that gave 3.5 at first is now refused, so the variable stays 0 and the result
    // stays 1.
    ASSERT_EQ(expr_eval(x, 1, &in, &out), 1);
    EXPECT_DOUBLE_EQ(out.value.w_float, 1.0);
    object_free(x);
}

// Once a symbol variable has turned into an integer, reading it as a table
// name or a quoted symbol must not take the number for a symbol.
TEST(ExprEval, SymbolVariablesTurnedIntoIntegersHoldNoSymbol)
{
    // The table has to outlive the evaluations, because its name is bound to it only while this
    // holder exists.
    TestTable tab("iface_tab", {1, 2, 3});
    Atoms a("$s1[0] + sum(\\\"$s1\\\")");
    t_object* x = expr_new(a.ac, a.av, nullptr);
    ASSERT_TRUE(x);
    t_atom in, out;
    atom_setsym(&in, gensym("iface_tab"));
    // The first element plus the sum of the table: 1 + (1 + 2 + 3) = 7.
    ASSERT_EQ(expr_eval(x, 1, &in, &out), 1);
    EXPECT_EQ(out.value.w_long, 7);
    // Capturing starts after the successful evaluation, so the two lines compared below come from
    // the two failing calls, one line each. The message counts inlets from 0.
    PostCapture capture;
    EXPECT_EQ(expr_eval(x, 0, nullptr, &out), 0);
    atom_setlong(&in, 12345);  // now fits the integer slot
    // The variable now holds 12345 as a number. Following it as a symbol pointer would read an
    // arbitrary address, so the evaluation has to fail just as it did with 0.
    EXPECT_EQ(expr_eval(x, 1, &in, &out), 0);
    EXPECT_EQ(console_of(capture), (Lines{"error expr: no string for inlet 0",
                                          "error expr: no string for inlet 0"}));
    object_free(x);
}

TEST(ExprEval, ResultKinds)
{
    TestTable tab("iface_tab", {4});
    struct Case {
        const char* text;
        short type;
    };
    // Index -1 on an existing table yields a symbol instead of an element, which is how an
    // expression can end in an A_SYM result.
    const Case cases[] = {{"1 + 1", A_LONG}, {"1.5", A_FLOAT}, {"iface_tab[-1]", A_SYM}};
    for (const auto& c : cases) {
        Atoms a(c.text);
        t_object* x = expr_new(a.ac, a.av, nullptr);
        ASSERT_TRUE(x) << c.text;
        t_atom out;
        ASSERT_EQ(expr_eval(x, 0, nullptr, &out), 1) << c.text;
        EXPECT_EQ(out.type, c.type) << c.text;
        object_free(x);
    }
}

TEST(ExprEval, RefusesOtherObjectsAndFailedEvaluations)
{
    PostCapture capture;
    // A real object of a foreign class: the check must look at the class, not just at whether the
    // pointer is null.
    t_object* other = (t_object*)object_alloc(testtable_class());
    t_atom out;
    EXPECT_EQ(expr_eval(other, 0, nullptr, &out), 0);
    EXPECT_EQ(expr_eval(nullptr, 0, nullptr, &out), 0);
    EXPECT_EQ(console_of(capture),
              (Lines{"post : invalid object for expr_eval", "post : invalid object for expr_eval"}));
    object_free(other);

    // A table name is looked up when the expression is evaluated, so this text compiles and only
    // expr_eval returns 0.
    Atoms a("no_table_here[0]");
    t_object* x = expr_new(a.ac, a.av, nullptr);
    ASSERT_TRUE(x);
    EXPECT_EQ(expr_eval(x, 0, nullptr, &out), 0);
    object_free(x);
}

struct TextCase {
    std::vector<t_atom> atoms;
    // The size passed to argstostr, which may be smaller than the real buffer. It counts the
    // terminator: 8 leaves room for seven characters.
    long size;
    // Null when the exact digits are not compared; the test then checks only that the text fills
    // the buffer.
    const char* text;
    Lines console;
};

t_atom long_atom(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom float_atom(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

t_atom sym_atom(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom typed_atom(short type)
{
    // The value is cleared so that the atom is fully set; these cases depend on the type alone.
    t_atom a;
    a.type = type;
    a.value.w_long = 0;
    return a;
}

TEST(ArgsToStr, JoinsAtomsWithBlanks)
{
    // In the separator case \"5 \" takes two characters and \"; \" would take two more plus the
    // terminator, five in a size of 4, so the semicolon is dropped with its blank. 1e300 written
    // with six decimals is over 300 characters long and is cut at 255.
    const TextCase cases[] = {
        {{long_atom(5), sym_atom("+"), float_atom(2.5)}, 256, "5 + 2.500000 ", {}},
        {{float_atom(0.0000001)}, 256, "0.000000 ", {}},
        {{long_atom(-9223372036854775807LL - 1)}, 256, "-9223372036854775808 ", {}},
        {{typed_atom(A_SEMI), typed_atom(A_COMMA), typed_atom(A_DOLLAR)}, 256, "; , $ ", {}},
        {{typed_atom(A_NOTHING), long_atom(1)}, 256, "1 ", {}},
        {{typed_atom(A_OBJ), long_atom(1)}, 256, "1 ", {"post : argstostr: wrong type 4"}},
        // cut at the size, inside a symbol or number
        {{sym_atom("abcdefghij")}, 8, "abcdefg", {"error : expr: args truncated"}},
        {{long_atom(123456)}, 5, "1234", {"error : expr: args truncated"}},
        // separators that do not fit are left out whole
        {{long_atom(5), typed_atom(A_SEMI)}, 4, "5 ", {"error : expr: args truncated"}},
        {{float_atom(1e300)}, 256, nullptr, {"error : expr: args truncated"}},
    };
    for (const auto& c : cases) {
        PostCapture capture;
        char buf[256];
        // The filler holds no zero byte, so the terminator that ends the compared text must have
        // been written by argstostr.
        memset(buf, 'z', sizeof buf);
        argstostr((long)c.atoms.size(), const_cast<t_atom*>(c.atoms.data()), buf, c.size);
        if (c.text)
            EXPECT_STREQ(buf, c.text);
        else
            EXPECT_EQ(strlen(buf), 255u);
        EXPECT_EQ(console_of(capture), c.console) << buf;
    }
}

TEST(ArgsToStr, BadSizeLeavesTheBufferAlone)
{
    PostCapture capture;
    char buf[4] = "abc";
    t_atom a = long_atom(1);
    // Size 0 has no room even for a terminator, so the call reports the size and returns without
    // writing.
    argstostr(1, &a, buf, 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(console_of(capture), Lines{"error : argstostr: bad size"});
}

// The lexer's cursor is shared by all compilations, so compiling on several
// threads at once must be serialised inside the compiler.
TEST(ExprCompile, ConcurrentCompilationsDoNotMixTheirTexts)
{
    const int kThreads = 4, kRounds = 300;
    std::vector<t_expr*> instances;
    // All instances are allocated before the threads start, so the threads do nothing but compile
    // and evaluate.
    for (int i = 0; i < kThreads * kRounds; i++)
        instances.push_back((t_expr*)object_alloc(expr_getclass()));
    // One counter per thread, sized in advance, so no two threads write the same element. Failures
    // are counted here and asserted on the main thread after the joins.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            // Each thread has its own digit twice in the text: thread 3 compiles \"3 * 1000 + 3 +
            // 0 + 0\" and must get 3003. A digit taken from another thread's text would give
            // something like 2003 or 3002.
            std::string text = std::to_string(t) + " * 1000 + " + std::to_string(t) + " + 0 + 0";
            for (int r = 0; r < kRounds; r++) {
                // Thread t uses the instances from t * kRounds up to the next thread's start, so
                // no instance is shared.
                t_expr* x = instances[(size_t)(t * kRounds + r)];
                t_ex_ex res = {};
                // ex_new returns nonzero on failure and ex_eval returns null, and the order
                // matters: the expression is evaluated only if it compiled, and the result is read
                // only if it evaluated.
                if (ex_new(x, text.c_str()) || !ex_eval(x, x->exp_stack, &res) ||
                    res.ex_cont.v_int != t * 1001)
                    wrong[(size_t)t]++;
            }
        });
    }
    // The joins must come before the counters are read and the instances are freed.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(wrong[(size_t)t], 0) << "thread " << t;
    for (t_expr* x : instances)
        object_free(x);
}

}  // namespace
