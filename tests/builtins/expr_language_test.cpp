// expr_language_test.cpp: the expression language from text: numbers,
// operators and their result kinds, grouping, division by zero, and the
// errors of lexer, matcher, parser and evaluator.

#include <gtest/gtest.h>

#include "builtins/expr_support.h"

namespace {

struct TextCase {
    const char* text;
    const char* result;
};

// For cases that must compile, evaluate and leave the console empty. Tests that expect a report
// run their own loop. A case that does not compile ends the helper, so the later cases of that
// table are not run.
void expect_results(const TextCase* cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        // A new capture for each case, so a line posted by one text cannot be blamed on the next.
        PostCapture capture;
        Compiled e(cases[i].text);
        ASSERT_TRUE(e.ok()) << cases[i].text;
        EXPECT_EQ(e.eval(), cases[i].result) << cases[i].text;
        // The first console line is fetched only when this check fails, which is exactly when
        // there is one.
        EXPECT_TRUE(console_of(capture).empty()) << cases[i].text << ": "
                                                 << console_of(capture).front();
    }
}

TEST(ExprLanguage, ArithmeticKeepsIntegersAndWidensToFloat)
{
    // Two integers give an integer, and division truncates toward zero: -7 / 2 is -3. One float
    // operand widens the result. The remainder is the exception: it truncates both sides first and
    // stays an integer, so -7.9 % 3.9 is -7 % 3 = -1, with the sign of the left side.
    const TextCase cases[] = {
        {"1 + 2", "int 3"},       {"7 - 10", "int -3"},     {"6 * 7", "int 42"},
        {"7 / 2", "int 3"},       {"7 / -2", "int -3"},     {"-7 / 2", "int -3"},
        {"7 / 2.", "float 3.5"},  {"7. / 2", "float 3.5"},  {"1.5 + 1", "float 2.5"},
        {"2 * 1.5", "float 3"},   {"-7 % 3", "int -1"},     {"7 % -3", "int 1"},
        {"7.5 % 2", "int 1"},     {"7 % 2.5", "int 1"},     {"-7.9 % 3.9", "int -1"},
        {"-3", "int -3"},         {"-2.5", "float -2.5"},   {"2 * -3", "int -6"},
        {"-(-3)", "int 3"},       {"-2 * 3", "int -6"},     {"0x1F + 1", "int 32"},
        {"0XfF", "int 255"},      {".5", "float 0.5"},      {"3.", "float 3"},
    };
    expect_results(cases, std::size(cases));
}

TEST(ExprLanguage, ComparisonsLogicAndBits)
{
    // Comparisons give a float as soon as one side is a float, while logic and bit operators give
    // integers. && and || truncate their operands first, so 0.5 counts as false, but ! tests the
    // float itself, so !0.5 is 0. Shift counts are truncated and taken modulo 64: 1 << 65 is 1 <<
    // 1 = 2. sqrt(-1) is not a number and so differs even from itself.
    const TextCase cases[] = {
        {"1 == 1", "int 1"},          {"1 == 1.", "float 1"},     {"3 > 2", "int 1"},
        {"2 >= 3", "int 0"},          {"2 < 3", "int 1"},         {"3 <= 3", "int 1"},
        {"1 != 2", "int 1"},          {"2.5 > 1", "float 1"},     {"2.5 < 1", "float 0"},
        {"sqrt(-1) == sqrt(-1)", "float 0"}, {"sqrt(-1) != sqrt(-1)", "float 1"},
        {"sqrt(-1) < 1", "float 0"},  {"0.5 && 1", "int 0"},      {"0.5 || 0", "int 0"},
        {"1.5 && 2", "int 1"},        {"0 || 3", "int 1"},        {"2 && 0", "int 0"},
        {"3 & 5", "int 1"},           {"3 | 5", "int 7"},         {"3 ^ 5", "int 6"},
        {"7.9 & 3", "int 3"},         {"1 << 3", "int 8"},        {"1 << 64", "int 1"},
        {"1 << 65", "int 2"},         {"-8 >> 1", "int -4"},      {"-1 >> 63", "int -1"},
        {"256 >> 4.9", "int 16"},     {"~0", "int -1"},           {"~2.7", "int -3"},
        {"!0", "int 1"},              {"!5", "int 0"},            {"!0.", "int 1"},
        {"!(-0.)", "int 1"},            {"!0.5", "int 0"},
        {"int(\"a\" == \"a\")", "int 1"}, {"int(\"a\" == \"b\")", "int 0"},
    };
    expect_results(cases, std::size(cases));
}

TEST(ExprLanguage, PrecedenceAndGrouping)
{
    // The order is that of C. In 6 & 3 == 3 the comparison comes first, giving 6 & 1 = 0. In 1 | 6
    // ^ 3 & 5 the steps are 3 & 5 = 1, 6 ^ 1 = 7 and 1 | 7 = 7. Equal operators group from the
    // left: 100 / 10 / 5 is 2, not 50.
    const TextCase cases[] = {
        {"1 + 2 * 3", "int 7"},   {"(1 + 2) * 3", "int 9"},  {"10 - 4 - 3", "int 3"},
        {"100 / 10 / 5", "int 2"}, {"2 - 3 + 4", "int 3"},   {"1 + 2 < 4", "int 1"},
        {"1 < 2 == 1", "int 1"},  {"6 & 3 == 3", "int 0"},   {"1 | 6 ^ 3 & 5", "int 7"},
        {"1 + 1 << 2", "int 8"},  {"!0 + 1", "int 2"},       {"-(2 + 3) * 2", "int -10"},
        {"1 || 0 && 0", "int 1"}, {"((((7))))", "int 7"},
    };
    expect_results(cases, std::size(cases));
}

// Integer arithmetic wraps at 64 bits; the most negative number over -1 and
// shifts by any count stay defined.
TEST(ExprLanguage, IntegerOverflowWrapsWithoutTrapping)
{
    // Shift counts keep their low six bits: -1 becomes 63, 200 becomes 8 and gives 256, and 1000
    // becomes 40, which shifts 5 out entirely. Literals wrap too: 18446744073709551617 is 2^64 + 1
    // and reads as 1. The most negative number over -1 would overflow in the machine's own
    // division, so it needs a defined result.
    const TextCase cases[] = {
        {"9223372036854775807 + 1", "int -9223372036854775808"},
        {"-9223372036854775807 - 2", "int 9223372036854775807"},
        {"4611686018427387904 * 4", "int 0"},
        {"(-9223372036854775807 - 1) / -1", "int -9223372036854775808"},
        {"(-9223372036854775807 - 1) % -1", "int 0"},
        {"-(-9223372036854775807 - 1)", "int -9223372036854775808"},
        {"1 << 63", "int -9223372036854775808"},
        {"1 << -1", "int -9223372036854775808"},
        {"1 << 200", "int 256"},
        {"5 >> 1000", "int 0"},
        {"18446744073709551617", "int 1"},
    };
    for (const auto& c : cases) {
        PostCapture capture;
        Compiled e(c.text);
        // No separate check for compilation is needed, since eval then returns \"not compiled\",
        // which matches no expected text.
        EXPECT_EQ(e.eval(), c.result) << c.text;
    }
}

TEST(ExprLanguage, FloatsOutOfIntegerRangeTruncateToTheNearestBound)
{
    // A value that is not a number becomes 0, and the infinities become the largest and smallest
    // integers. In exp(1000) % 7 the left side becomes 9223372036854775807, which is divisible by
    // 7, hence 0.
    const TextCase cases[] = {
        {"int(sqrt(-1))", "int 0"},
        {"int(exp(1000))", "int 9223372036854775807"},
        {"int(-exp(1000))", "int -9223372036854775808"},
        {"exp(1000) % 7", "int 0"},
    };
    expect_results(cases, std::size(cases));
}

// Fractions are accumulated in single precision, digit by digit, so literals
// carry the float's error into double arithmetic; patches rely on the values.
TEST(ExprLanguage, FloatLiteralsAreSinglePrecision)
{
    // The whole part stays exact and only the fraction carries the error: 100.01 is 100 plus the
    // single-precision 0.01. Halves are exact in binary, so 0.5 comes out unchanged. The expected
    // texts have 17 significant digits, so reading fractions directly in double precision would
    // fail here.
    const TextCase cases[] = {
        {"0.1", "float 0.10000000149011612"},
        {"0.5", "float 0.5"},
        {"0.5 + 0.25", "float 0.7500000037252903"},  // 0.2f + 0.05f, each widened
        {"1.3", "float 1.300000011920929"},
        {"100.01", "float 100.00999999977648"},
    };
    expect_results(cases, std::size(cases));
}

struct DivCase {
    const char* text;
    const char* result;
    // Whether the evaluation must post the divide by zero line; the result is checked either way.
    bool reported;
};

TEST(ExprLanguage, DivisionByZeroUsesADivisorOfOne)
{
    // For / the report depends on the left side: an integer over zero is reported, a float over
    // zero quietly uses 1. For % both sides are truncated first, so 7 % 0.5 has the divisor 0, is
    // reported and becomes 7 % 1 = 0, while 7 % 1.5 is already 7 % 1 and reports nothing.
    const DivCase cases[] = {
        {"5 / 0", "int 5", true},       {"5 / 0.", "float 5", true},
        {"5. / 0", "float 5", false},   {"5. / 0.", "float 5", false},
        {"5 % 0", "int 0", true},       {"5.5 % 0", "int 0", true},
        {"7 % 0.5", "int 0", true},     {"7.5 % 0.5", "int 0", true},
        {"7 % -0.9", "int 0", true},    {"7 % 1.5", "int 0", false},
    };
    for (const auto& c : cases) {
        PostCapture capture;
        Compiled e(c.text);
        ASSERT_TRUE(e.ok()) << c.text;
        EXPECT_EQ(e.eval(), c.result) << c.text;
        // Comparing with the flag catches both a missing report and an unexpected one.
        EXPECT_EQ(has_line(console_of(capture), "error expr: divide by zero detected"),
                  c.reported)
            << c.text;
    }
}

struct ErrorCase {
    const char* text;
    const char* error;  // one console line the compilation must post
};

TEST(ExprLanguage, CompileErrorsNameTheirCause)
{
    // Lexer errors quote the text from the offending token to the end, as in \"@ 2\". 1e3 is
    // listed twice because one failure posts two lines, one under the class name expr and one with
    // an empty class name and \"expr:\" inside the text.
    const ErrorCase cases[] = {
        // lexer and number reader
        {"1e3", "error expr: syntax error 1e3"},
        {"1e3", "error : expr: syntax error 1e3"},
        {"1.2.3", "error expr: syntax error 1.2.3"},
        {"0x1.5", "error expr: syntax error 0x1.5"},
        {"$i1 + $f1", "error expr: inlets can only have one type: $f1"},
        {"$s1[0] + \"$i1\"", "error expr: inlets can only have one type: $i1\""},
        {"$i0", "error expr: inlet out of range: $i0"},
        {"$i10", "error expr: inlet out of range: $i10"},
        {"$x1", "error expr: syntax error $x1"},
        {"$i", "error expr: syntax error $i"},
        {"$i1.5", "error expr: syntax error $i1.5"},
        {"1 = 2", "error expr:  ="},
        {"1 ; 2", "error expr: expr: ';' not implemented\n"},
        {"1 @ 2", "error expr: syntax error @ 2"},
        {"size(\"\")", "error expr: empty symbol: \"\")"},
        {"size(\"", "error expr: empty symbol: \""},
        {"size(\"1\")", "error expr: bad symbol name: 1\")"},
        {"size(\"tab)", "error expr: missing '\"'"},
        // matcher
        {"(1 + 2", "error expr: open parenthesis not matched"},
        {"tab[1", "error expr: open bracket not matched"},
        {"(1]", "error expr: parenthesis or brackets not matched"},
        {"foo + 1", "error expr: bad string \"foo\""},
        {"foo(1)", "error expr: function foo not found"},
        {"Sin(1)", "error expr: function Sin not found"},
        // parser
        {"1 +", "error expr: missing operand"},
        {"- -3", "error expr: missing operand"},
        {"!~1", "error expr: missing operand"},
        {"* 2 3", "error expr: missing operand"},
        {"* 2", "error expr: not a uniary operator"},
        {"1 2", "error expr: missing operation"},
        {"1 ~ 2", "error expr: missing operation"},
        {"1, 2", "error expr: illegal comma"},
        {"max(1,)", "error expr: illegal comma"},
        {"max(,1)", "error expr: illegal comma"},
        {"(1, 2) + 1", "error expr: illegal comma"},
        {"()", "error expr: empty \"()\""},
        {"tab[]", "error expr: empty \"[]\""},
        {"sin()", "error expr: missing argument"},
        {"sin(1, 2)", "error expr: function \"sin\" needs 1 arguments"},
        {"max(1)", "error expr: function \"max\" needs 2 arguments"},
        {"\"a\"", "error expr: symbols allowed for functions only"},
        {"int((\"a\"))", "error expr: symbols allowed for functions only"},
        {"$s1", "error expr: tables need left bracket"},
        {"$s1(2)", "error expr: tables need left bracket"},
    };
    for (const auto& c : cases) {
        PostCapture capture;
        Compiled e(c.text);
        EXPECT_FALSE(e.ok()) << c.text;
        // A failed compilation must leave no token list behind, because evaluation starts from
        // this pointer.
        EXPECT_EQ(e.x()->exp_stack, nullptr) << c.text;
        std::vector<std::string> lines = console_of(capture);
        // The expected line may stand anywhere, since several lines can follow one error, such as
        // the token list of a parser error.
        EXPECT_TRUE(has_line(lines, c.error))
            << c.text << ": first line " << (lines.empty() ? "(none)" : lines.front());
    }
}

TEST(ExprLanguage, ParseErrorsListTheTokensFromTheOffendingOne)
{
    PostCapture capture;
    Compiled e("1 2.5 + sin(3)");
    ASSERT_FALSE(e.ok());
    // The parser finds 1 and 2.5 side by side without an operator and lists from the 1 onward, one
    // token per line, closing with an empty line. Comparing the whole list also fixes the blanks:
    // numbers and names are followed by one, + and the open parenthesis are not.
    const std::vector<std::string> expected = {
        "error expr: missing operation", "post : 1 ", "post : 2.500000 ", "post : +",
        "post : sin ", "post : (", "post : 3 ", "post : ) ", "post : ",
    };
    EXPECT_EQ(console_of(capture), expected);
}

TEST(ExprLanguage, FunctionArgumentCountErrorsListNothing)
{
    PostCapture capture;
    Compiled e("sin(1, 2)");
    ASSERT_FALSE(e.ok());
    // The whole console is compared, so a token list after the error would fail the test.
    EXPECT_EQ(console_of(capture),
              (std::vector<std::string>{"error expr: function \"sin\" needs 1 arguments"}));
}

TEST(ExprLanguage, StrayClosersFailOnlyWhenEvaluated)
{
    PostCapture capture;
    // The matcher reports openers without a closer but lets this closer through, so it stays in
    // the token list until the evaluator meets it as an operator it cannot run.
    Compiled e("1 ) 2");
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e.eval(), "failed");
    EXPECT_EQ(console_of(capture), (std::vector<std::string>{"error expr: ex_print: bad op 0x0xe001a"}));
}

TEST(ExprLanguage, CompilesIntoPrefixOrder)
{
    Compiled e("$i1 - $i2 * 2 - 1");
    ASSERT_TRUE(e.ok());
    const t_ex_ex* n = e.x()->exp_stack;
    // The text groups as ($i1 - ($i2 * 2)) - 1. Each operator comes before its operands, so the
    // list reads - - $i1 * $i2 2 1 and ends with ET_END. Variables are stored counting from 0, so
    // $i1 holds 0 and $i2 holds 1.
    const long kinds[] = {ET_OP, ET_OP, ET_II, ET_OP, ET_II, ET_INT, ET_INT, ET_END};
    const long values[] = {OP_SUB, OP_SUB, 0, OP_MUL, 1, 2, 1, 0};
    for (size_t i = 0; i < std::size(kinds); i++) {
        EXPECT_EQ(n[i].ex_type, kinds[i]) << i;
        EXPECT_EQ(n[i].ex_cont.v_int, values[i]) << i;
    }
    // The variable table records the kind of each variable used; the first unused place still
    // holds ET_END.
    EXPECT_EQ(e.x()->exp_var[0].ex_type, ET_II);
    EXPECT_EQ(e.x()->exp_var[1].ex_type, ET_II);
    EXPECT_EQ(e.x()->exp_var[2].ex_type, ET_END);
}

TEST(ExprLanguage, LongExpressionsGrowTheTokenList)
{
    // 301 numbers and 300 operators make 601 tokens. The sum 300 * 301 / 2 = 45150 comes out right
    // only if no token is lost or changed while the list grows.
    std::string text = "0";
    for (int i = 1; i <= 300; i++)
        text += " + " + std::to_string(i);
    Compiled e(text.c_str());
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e.eval(), "int 45150");
}

TEST(ExprLanguage, EvaluationErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Both texts are well formed and compile; tilde variables and unknown tables are refused only
    // when the evaluator reaches them.
    const Case cases[] = {
        {"$~1 + 1", "error expr: ex_eval: unexpected type 20"},
        {"1 + tab[-1]", "error expr: no such table \"tab\""},
    };
    for (const auto& c : cases) {
        PostCapture capture;
        Compiled e(c.text);
        // Compilation must succeed first, otherwise the test would not show that the error comes
        // from evaluation.
        ASSERT_TRUE(e.ok()) << c.text;
        EXPECT_EQ(e.eval(), "failed") << c.text;
        EXPECT_TRUE(has_line(console_of(capture), c.error)) << c.text;
    }
}

}  // namespace
