// trigger_test.cpp: trigger's outlets, their conversions and their order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "support/patch_fixture.h"

namespace {

struct TriggerCase {
    const char* box;
    const char* message;
    // Expected lines in order of arrival, so comparing the whole log checks the firing order as
    // well as the values.
    std::vector<std::string> out;
};

TEST(Trigger, ConvertsPerOutletFromRightToLeft)
{
    // A constant argument ignores the input and sends itself. Number outlets take the first item
    // of a list, and a symbol there reads as 0. The s outlet is silent for a number but sends a
    // list led by a symbol as a message. For #1 a list of numbers shrinks to its first, 4 5 to 4,
    // while foo 2 passes whole.
    const TriggerCase cases[] = {
        {"t b i", "5", {"o1: int 5", "o0: bang"}},
        {"t i f", "2.75", {"o1: float 2.75", "o0: int 2"}},
        {"t l", "foo 1 2", {"o0: foo 1 2"}},
        {"t l", "3", {"o0: int 3"}},
        {"t l", "2.5", {"o0: float 2.5"}},
        {"t l", "1 2", {"o0: list 1 2"}},
        {"t l", "bang", {"o0: bang"}},
        {"t s", "bang", {"o0: bang"}},
        {"t s", "foo 1", {"o0: foo 1"}},
        {"t s", "list foo 1", {"o0: foo 1"}},
        {"t s", "3", {}},
        {"t f", "2 3", {"o0: float 2"}},
        {"t f", "list foo 1", {"o0: float 0"}},
        {"t i", "2.5 3", {"o0: int 2"}},
        {"t 1 2.5 abc", "foo", {"o2: abc", "o1: float 2.5", "o0: int 1"}},
        {"t getvalue", "1", {"o0: getvalue"}},
        {"trigger", "7", {"o1: int 7", "o0: int 7"}},
        {"trigger", "2.5", {"o1: int 2", "o0: int 2"}},
        {"t #1", "foo 1", {"o0: foo 1"}},
        {"t #1", "2.5", {"o0: float 2.5"}},
        {"t #1", "3", {"o0: int 3"}},
        {"t #1", "4 5", {"o0: int 4"}},
        {"t #1", "list foo 2", {"o0: foo 2"}},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make_probed(c.box, "o");
        ASSERT_TRUE(x) << c.box;
        p.send(x, c.message);
        EXPECT_EQ(p.take(), c.out) << c.box << " <- " << c.message;
    }
}

TEST(Trigger, EmptyListSendsNothing)
{
    Patch p;
    t_object* x = p.make_probed("t b l i", "o");
    // With no atoms even the bang outlet stays silent.
    p.send(x, gensym("list"), 0, nullptr);
    EXPECT_TRUE(p.take().empty());
}

TEST(Trigger, OneOutletPerUsableArgument)
{
    struct Count {
        const char* box;
        long outlets;
    };
    // Without arguments trigger has two outlets; otherwise each argument, constants included, adds
    // one.
    const Count cases[] = {{"trigger", 2}, {"t b", 1}, {"t b i 1.5 foo", 4}, {"trigger b b b", 3}};
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x) << c.box;
        EXPECT_EQ(outlet_count(x), c.outlets) << c.box;
    }
}

TEST(Trigger, AssistNamesOrderAndKind)
{
    Patch p;
    t_object* x = p.make("t b i 2.5 foo l s #1 7 f");
    ASSERT_TRUE(x);
    struct Help {
        long kind;
        long index;
        const char* text;
    };
    // Kind 1 is the inlet and 2 an outlet. The order is the outlet count less the index: of nine
    // outlets, index 0 fires ninth and index 8 first. Constants are shown by value, floats with
    // six decimals.
    const Help cases[] = {
        {1, 0, "Message to be Fanned to Multiple Outputs"},
        {2, 0, "Output Order 9 (bang)"},
        {2, 1, "Output Order 8 (int)"},
        {2, 2, "Output Order 7 (2.500000)"},
        {2, 3, "Output Order 6 (foo)"},
        {2, 4, "Output Order 5 (list)"},
        {2, 5, "Output Order 4 (symbol)"},
        {2, 6, "Output Order 3 (anything)"},
        {2, 7, "Output Order 2 (7)"},
        {2, 8, "Output Order 1 (float)"},
    };
    for (const auto& c : cases) {
        // Starts empty, so a box that writes nothing fails the comparison.
        char text[512] = "";
        object_method(x, gensym("assist"), nullptr, (void*)c.kind, (void*)c.index, text);
        EXPECT_STREQ(text, c.text) << c.kind << " " << c.index;
    }
}

}  // namespace
