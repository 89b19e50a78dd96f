// expr_functions_test.cpp: the functions of the expression language and the
// reading, summing and storing of named tables.

#include <gtest/gtest.h>

#include "builtins/expr_support.h"

namespace {

struct TextCase {
    const char* text;
    // Holds the expected value as text, or, in the error tests, the exact console line.
    const char* result;
};

// Compiles and evaluates each case afresh and also requires a silent console. The capture starts
// before the compile, so messages from either stage count. A failed ASSERT leaves this helper at
// once and skips the remaining cases.
void expect_results(const TextCase* cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        PostCapture capture;
        Compiled e(cases[i].text);
        ASSERT_TRUE(e.ok()) << cases[i].text;
        EXPECT_EQ(e.eval(), cases[i].result) << cases[i].text;
        EXPECT_TRUE(console_of(capture).empty()) << cases[i].text;
    }
}

TEST(ExprFunctions, Arithmetic)
{
    // The result keeps the type of the operand chosen, and on a tie the second one wins: min(1,
    // 1.) is a float, max(1., 1) an int. With two integers pow gives an integer, so 2 to the -1,
    // 0.5, is cut to 0. The smallest 64-bit integer has no positive counterpart, so abs returns it
    // unchanged.
    const TextCase cases[] = {
        {"min(1, 2)", "int 1"},        {"min(1, 1.)", "float 1"},     {"max(2, 1.5)", "int 2"},
        {"max(1., 1)", "int 1"},       {"min(2.5, 3)", "float 2.5"},  {"int(2.9)", "int 2"},
        {"int(-2.9)", "int -2"},       {"int(7)", "int 7"},           {"float(3)", "float 3"},
        {"float(2.5)", "float 2.5"},   {"pow(2, 10)", "int 1024"},    {"pow(2, -1)", "int 0"},
        {"pow(2., -1)", "float 0.5"},  {"pow(9, 0.5)", "float 3"},    {"abs(-3)", "int 3"},
        {"abs(-2.5)", "float 2.5"},    {"abs(4)", "int 4"},
        {"abs(-9223372036854775807 - 1)", "int -9223372036854775808"},
        {"bitfill(3)", "int 127"},     {"bitfill(2)", "int 0"},       {"bitfill(1.5)", "int 127"},
        {"fact(0)", "int 0"},          {"fact(1)", "int 1"},          {"fact(5)", "int 120"},
        {"fact(2.9)", "int 2"},        {"fact(-3)", "int 0"},
        {"fact(20)", "int 2432902008176640000"},
        {"fact(21)", "int -4249290049419214848"},  // wraps at 64 bits
        {"fact(1000000000000)", "int 0"},            // ends: the product is 0 from 66 on
        {"max(min(1, 2), 3) * 2", "int 6"},
    };
    expect_results(cases, std::size(cases));
}

TEST(ExprFunctions, FloatFunctionsTakeIntegersAndGiveFloats)
{
    const TextCase cases[] = {
        {"sqrt(16)", "float 4"},     {"exp(0)", "float 1"},     {"log10(1000)", "float 3"},
        {"ln(1)", "float 0"},        {"log(1)", "float 0"},     {"sin(0)", "float 0"},
        {"cos(0)", "float 1"},       {"tan(0)", "float 0"},     {"asin(1)", "float 1.5707963267948966"},
        {"acos(1)", "float 0"},      {"atan(1)", "float 0.78539816339744828"},
        {"atan2(1, 1)", "float 0.78539816339744828"},           {"atan2(0, -1)", "float 3.1415926535897931"},
        {"sinh(0)", "float 0"},      {"cosh(0)", "float 1"},    {"tanh(0)", "float 0"},
    };
    expect_results(cases, std::size(cases));
}

TEST(ExprFunctions, RandomLiesBetweenItsNarrowedBounds)
{
    struct Case {
        const char* text;
        t_atom_long low, high;  // results lie in [low, high)
    };
    // Bounds are cut to 16 bits: 70000 - 65536 = 4464. Equal bounds leave a single possible
    // result, so random(3, 3) must be 3 each time.
    const Case cases[] = {
        {"random(0, 10)", 0, 10},
        {"random(0, 70000)", 0, 4464},  // 70000 narrows to 4464
        {"random(-5, 5)", -5, 5},
        {"random(3, 3)", 3, 4},
    };
    for (const auto& c : cases) {
        Compiled e(c.text);
        ASSERT_TRUE(e.ok()) << c.text;
        for (int i = 0; i < 300; i++) {
            t_ex_ex r = {};
            // Calls ex_eval directly, to compare the result as a number and not as text.
            ASSERT_TRUE(ex_eval(e.x(), e.x()->exp_stack, &r));
            ASSERT_EQ(r.ex_type, ET_INT);
            EXPECT_GE(r.ex_cont.v_int, c.low) << c.text;
            EXPECT_LT(r.ex_cont.v_int, c.high) << c.text;
        }
    }
}

struct Formatter {
    t_object ob;
};

// Answers through the pointer, keeping one byte of the total: 100 + 200 + 3 is 303, and 303 - 256
// = 47. The 3.9 arrives as 3 because the parameter is an integer.
void formatter_checksum(Formatter*, t_atom_long a, t_atom_long b, t_atom_long c,
                        unsigned char* sum)
{
    *sum = (unsigned char)(a + b + c);
}

TEST(ExprFunctions, ChecksumAsksTheCurrentFormatter)
{
    t_symbol* bound = gensym("__sxformat__");
    {
        PostCapture capture;
        Compiled e("checksum(1, 2, 3)");
        // With nothing bound to the symbol, the function logs an error and yields 0, and the
        // evaluation goes on.
        EXPECT_EQ(e.eval(), "int 0");
        EXPECT_EQ(console_of(capture),
                  (std::vector<std::string>{"error expr: checksum: no current object"}));
    }
    static t_class* c = [] {
        t_class* k = class_new("expr_test_formatter", nullptr, nullptr, (long)sizeof(Formatter),
                               nullptr, 0);
        // A_CANT because the method takes a raw C pointer, which no patch message could supply.
        class_addmethod(k, (method)formatter_checksum, "checksum", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* f = (t_object*)object_alloc(c);
    bound->thing = f;
    Compiled e("checksum(100, 200, 3.9)");
    EXPECT_EQ(e.eval(), "int 47");  // 303 in one byte
    // Unbound before it is freed, so the symbol never points at a dead object.
    bound->thing = nullptr;
    object_free(f);
}

// tab holds 5 10 20 30.
struct ExprTables : ::testing::Test {
    TestTable tab{"tab", {5, 10, 20, 30}};
    TestTable empty{"empty_tab", {}};
};

TEST_F(ExprTables, Indexing)
{
    // Whole indices wrap by the table's size: 5 mod 4 reads entry 1, which is 10. Fractions
    // interpolate and cut the result: tab[1.25] is 10 + 0.25 * 10 = 12.5, giving 12. After the
    // last entry there is nothing to interpolate towards, so 3.5 stays at 30. Index -1 yields the
    // table's name, except for an empty table, which gives 0.
    const TextCase cases[] = {
        {"tab[0]", "int 5"},       {"tab[3]", "int 30"},      {"tab[5]", "int 10"},
        {"tab[-1]", "symbol tab"}, {"tab[2.5]", "int 25"},    {"tab[1.25]", "int 12"},
        {"tab[3.5]", "int 30"},    {"tab[6.5]", "int 25"},    {"tab[1 + 1] * 2", "int 40"},
        {"empty_tab[3]", "int 0"}, {"empty_tab[-1]", "int 0"},
    };
    expect_results(cases, std::size(cases));
}

// Negative indices other than -1 read entry 0, the way store counts them.
TEST_F(ExprTables, NegativeIndicesStayInsideTheTable)
{
    // Two of these defeat plain range checks: the smallest 64-bit integer cannot be negated, and
    // sqrt(-1) is NaN, which compares false with any bound.
    const TextCase cases[] = {
        {"tab[-2]", "int 5"},
        {"tab[-5]", "int 5"},
        {"tab[-9223372036854775807 - 1]", "int 5"},
        {"tab[-0.5]", "int 5"},
        {"tab[-7.5]", "int 5"},
        {"tab[sqrt(-1)]", "int 5"},
    };
    expect_results(cases, std::size(cases));
}

TEST_F(ExprTables, SumsAndAverages)
{
    // The upper bound is exclusive: Sum from 1 to 3 is 10 + 20 = 30. For Sum an upper bound of -1
    // means the whole table, but Avg gives 0 for it. Avg divides by the width asked for, not by
    // the entries found: 65 / 10 = 6. Unknown tables count as empty, without a console message.
    const TextCase cases[] = {
        {"size(\"tab\")", "int 4"},           {"sum(\"tab\")", "int 65"},
        {"avg(\"tab\")", "int 16"},           {"Sum(\"tab\", 1, 3)", "int 30"},
        {"Sum(\"tab\", 0, -1)", "int 65"},    {"Sum(\"tab\", -5, 2)", "int 15"},
        {"Sum(\"tab\", 3, 1)", "int 0"},      {"Sum(\"tab\", 2, 100)", "int 50"},
        {"Sum(\"tab\", 40000, 50000)", "int 0"}, {"Sum(\"tab\", 0, -2)", "int 0"},
        {"Avg(\"tab\", 0, 10)", "int 6"},     {"Avg(\"tab\", 1, 3)", "int 15"},
        {"Avg(\"tab\", 0, -1)", "int 0"},     {"Avg(\"tab\", 3, 3)", "int 0"},
        {"size(\"empty_tab\")", "int 0"},     {"sum(\"empty_tab\")", "int 0"},
        {"avg(\"empty_tab\")", "int 0"},      {"Avg(\"empty_tab\", 0, 4)", "int 0"},
        {"size(\"nope\")", "int 0"},          {"sum(\"nope\")", "int 0"},
        {"avg(\"nope\")", "int 0"},           {"Sum(\"nope\", 0, 2)", "int 0"},
    };
    expect_results(cases, std::size(cases));
}

TEST_F(ExprTables, Stores)
{
    struct Case {
        const char* text;
        const char* result;
        std::vector<t_atom_long> after;
    };
    // A store returns the value even when no entry takes it. Negative indices write entry 0 and
    // large ones wrap, so index 6 writes entry 2.
    const Case cases[] = {
        {"store(\"tab\", 1, 99)", "int 99", {5, 99, 20, 30}},
        {"store(\"tab\", -3, 7)", "int 7", {7, 10, 20, 30}},
        {"store(\"tab\", 6, 1)", "int 1", {5, 10, 1, 30}},
        {"store(\"nope\", 1, 4)", "int 4", {5, 10, 20, 30}},
        {"store(\"empty_tab\", 0, 4)", "int 4", {5, 10, 20, 30}},
        // no short-circuit: the right operand runs even when the left decides
        {"0 && store(\"tab\", 0, 9)", "int 0", {9, 10, 20, 30}},
        {"1 || store(\"tab\", 3, 9)", "int 1", {5, 10, 20, 9}},
    };
    for (const auto& c : cases) {
        // A new table under the same name for each case, so that no store carries over to the
        // next.
        TestTable t("tab", {5, 10, 20, 30});
        PostCapture capture;
        Compiled e(c.text);
        ASSERT_TRUE(e.ok()) << c.text;
        EXPECT_EQ(e.eval(), c.result) << c.text;
        EXPECT_EQ(t.values(), c.after) << c.text;
        EXPECT_TRUE(console_of(capture).empty()) << c.text;
    }
}

TEST_F(ExprTables, ArgumentErrorsYieldZeroWithoutFailing)
{
    // A wrong argument type logs one line and yields 0, but the evaluation still succeeds. In
    // avg(tab[0]) the argument is the number 5, not a name.
    const TextCase cases[] = {
        {"size(1)", "error expr: size: need a table name"},
        {"sum(2.5)", "error expr: sum: need a table name"},
        {"Sum(3, 0, 1)", "error expr: Sum: need a table name"},
        {"avg(tab[0])", "error expr: avg: need a table name"},
        {"Avg(1, 0, 1)", "error expr: Avg: need a table name"},
        {"store(1, 0, 1)", "error expr: store: need a table name"},
        {"Sum(\"tab\", 1.5, 3)", "error expr: Sum: boundries have to be int values"},
        {"Avg(\"tab\", 0, 3.)", "error expr: Avg: boundries have to be int values"},
        {"store(\"tab\", 1.5, 3)", "error expr: store: arguments have to be integer"},
        {"store(\"tab\", 1, 3.5)", "error expr: store: arguments have to be integer"},
    };
    for (const auto& c : cases) {
        PostCapture capture;
        Compiled e(c.text);
        ASSERT_TRUE(e.ok()) << c.text;
        EXPECT_EQ(e.eval(), "int 0") << c.text;
        EXPECT_EQ(console_of(capture), std::vector<std::string>{c.result}) << c.text;
    }
    // The rejected stores must not have written anything.
    EXPECT_EQ(tab.values(), (std::vector<t_atom_long>{5, 10, 20, 30}));
}

TEST_F(ExprTables, AccessErrorsFailTheEvaluation)
{
    // Unlike wrong arguments to functions, these stop the evaluation. The inner tab[-1] yields a
    // symbol, which cannot serve as an index. The variable $s1 counts from 1, while the message
    // counts inlets from 0.
    const TextCase cases[] = {
        {"nope[0]", "error expr: no such table \"nope\""},
        {"tab[tab[-1]]", "error expr: bad argument for table \"tab\""},
        {"$s1[0]", "error expr: no string for inlet 0"},
    };
    for (const auto& c : cases) {
        PostCapture capture;
        Compiled e(c.text);
        ASSERT_TRUE(e.ok()) << c.text;
        EXPECT_EQ(e.eval(), "failed") << c.text;
        EXPECT_EQ(console_of(capture), std::vector<std::string>{c.result}) << c.text;
    }
}

TEST_F(ExprTables, QuotedSymbolVariablesNameTables)
{
    Compiled e("sum(\"$s1\") + $s1[1]");
    ASSERT_TRUE(e.ok());
    // Set after compiling, so the table's name has to be resolved at evaluation. The sum is 65 and
    // entry 1 is 10, which makes 75.
    e.x()->exp_var[0].ex_cont.v_sym = gensym("tab");
    EXPECT_EQ(e.eval(), "int 75");
}

TEST(ExprTableSum, ClampsItsRange)
{
    // With these values each sum shows which entries were added: -3 to 2 is clamped to entries 0
    // and 1, giving 3, and 2 to 99 to the last two, giving 12. A reversed range or a null table
    // gives 0.
    const t_atom_long v[] = {1, 2, 4, 8};
    EXPECT_EQ(ex_tablesum(v, 4, 0, 4), 15);
    EXPECT_EQ(ex_tablesum(v, 4, -3, 2), 3);
    EXPECT_EQ(ex_tablesum(v, 4, 2, 99), 12);
    EXPECT_EQ(ex_tablesum(v, 4, 3, 1), 0);
    EXPECT_EQ(ex_tablesum(nullptr, 4, 0, 4), 0);
}

}  // namespace
