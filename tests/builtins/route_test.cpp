// route_test.cpp: route and routepass, messfilt, and select with its
// argument inlets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/route_select.h"
#include "kiv/kernel.h"
#include "support/atom_builders.h"
#include "support/patch_fixture.h"

namespace {

// One step of a scenario: a message into an inlet and what comes out.
struct Step {
    // Text as it would be typed: "5" arrives as an int, "2.5" as a float, "1 2 3" as a list.
    const char* message;
    long inlet;
    std::vector<std::string> out;
};

// The steps run in order on one object, so a match changed by one step is still in force for the
// next.
struct Scenario {
    const char* box;
    std::vector<Step> steps;
};

// Each scenario gets a fresh Patch. A failed ASSERT here leaves this function but not the calling
// test, so later scenarios still run.
void run(const Scenario& s)
{
    Patch p;
    t_object* x = p.make_probed(s.box, "o");
    ASSERT_TRUE(x) << s.box;
    for (const auto& step : s.steps) {
        p.send(x, step.message, step.inlet);
        EXPECT_EQ(p.take(), step.out) << s.box << " <- " << step.message << " @" << step.inlet;
    }
}

// `kind` is 1 for inlets and 2 for outlets. The buffer starts empty, so a method that writes
// nothing yields an empty string.
std::string help(t_object* x, long kind, long index)
{
    char text[512] = "";
    object_method(x, gensym("assist"), nullptr, (void*)kind, (void*)index, text);
    return text;
}

TEST(Route, MatchesTheFirstElementAndPassesTheRest)
{
    // What is left after the matched head decides the type sent: "1 2 3" leaves a list, "foo 7" an
    // int and "foo" alone a bang. Equal matches all fire, left outlet first, as `route 3 3` shows.
    // Without arguments the match is 0. An unmatched message leaves the last outlet whole, and
    // routepass keeps the head on matched ones too.
    const Scenario cases[] = {
        {"route 1 foo",
         {{"1 2 3", 0, {"o0: list 2 3"}}, {"foo 7", 0, {"o1: int 7"}}, {"5", 0, {"o2: int 5"}}}},
        {"route 3 3", {{"3", 0, {"o0: bang", "o1: bang"}}}},
        {"route", {{"0", 0, {"o0: bang"}}, {"1", 0, {"o1: int 1"}}}},
        {"route list", {{"3 4", 0, {"o0: list 3 4"}}, {"list foo 4", 0, {"o1: list foo 4"}}}},
        {"route int float",
         {{"5", 0, {"o0: int 5"}}, {"2.5", 0, {"o1: float 2.5"}}, {"2 3", 0, {"o2: list 2 3"}}}},
        {"route foo",
         {{"foo", 0, {"o0: bang"}},
          {"foo 2.5", 0, {"o0: float 2.5"}},
          {"foo 1 2", 0, {"o0: list 1 2"}},
          {"foo bar 1", 0, {"o0: bar 1"}},
          {"list foo", 0, {"o0: bang"}},
          {"list foo 3", 0, {"o0: int 3"}},
          {"list foo bar", 0, {"o0: bar"}},
          {"bar 1", 0, {"o1: bar 1"}}}},
        {"route bang", {{"bang", 0, {"o0: bang"}}}},
        // int and float at the main inlet never cross types; a list's head does.
        {"route 2 1.5",
         {{"2.", 0, {"o2: float 2"}},
          {"1", 0, {"o2: int 1"}},
          {"2. 5", 0, {"o0: int 5"}},
          {"1.5 6 7", 0, {"o1: list 6 7"}}}},
        {"routepass foo 1",
         {{"foo 1 2", 0, {"o0: foo 1 2"}},
          {"1", 0, {"o1: int 1"}},
          {"1 2", 0, {"o1: list 1 2"}},
          {"bar", 0, {"o2: bar"}}}},
    };
    for (const auto& c : cases)
        run(c);
}

TEST(Route, ArgumentInletsChangeTheMatches)
{
    // Inlet n replaces match n - 1. After "bar" at inlet 2, "foo 5" falls through to the last
    // outlet. A list sets its first element, so "list 9 8" makes the match 9, and a bang at an
    // argument inlet becomes the symbol to match instead of triggering output.
    run({"route 1 foo",
         {{"bar", 2, {}},
          {"bar 5", 0, {"o1: int 5"}},
          {"foo 5", 0, {"o2: foo 5"}},
          {"7", 1, {}},
          {"7", 0, {"o0: bang"}},
          {"list 9 8", 1, {}},
          {"9", 0, {"o0: bang"}},
          {"2.5", 1, {}},
          {"2.5", 0, {"o0: bang"}},
          {"bang", 2, {}},
          {"bang", 0, {"o1: bang"}}}});
}

TEST(Route, EmptyListSendsNothing)
{
    Patch p;
    t_object* x = p.make_probed("route list", "o");
    // Sent with a zero atom count. Although `list` is a match, neither the matched nor the last
    // outlet may fire.
    p.send(x, gensym("list"), 0, nullptr);
    EXPECT_TRUE(p.take().empty());
}

TEST(Route, HelpTextsNameTheMatches)
{
    Patch p;
    t_object* x = p.make("route 1 foo");
    ASSERT_TRUE(x);
    EXPECT_EQ(help(x, 1, 0), "Number or list to be Routed");
    // Inlet 2 belongs to the second argument, so its text names foo; outlet 2 is the one after
    // both matches.
    EXPECT_EQ(help(x, 1, 2), "Change Selector for Match foo");
    EXPECT_EQ(help(x, 2, 0), "Outputs if Input Matches 1");
    EXPECT_EQ(help(x, 2, 2), "Input if Input Doesn't Match");
    char name[64] = "";
    object_method(x, gensym("helpname"), name);
    EXPECT_STREQ(name, "route");
    t_object* y = p.make("routepass 1");
    ASSERT_TRUE(y);
    // Reuses the buffer that holds "route", so the check passes just when the call writes the name
    // again.
    object_method(y, gensym("helpname"), name);
    EXPECT_STREQ(name, "routepass");
}

TEST(Messfilt, MatchesSelectorsOnly)
{
    // Tests the kind of message, not its value: `messfilt 5` lets the int 5 fall through. Typed
    // messages pass whole, while a matched word is stripped, so "foo bar 3" becomes "bar 3". Equal
    // matches fire right to left, the reverse of route.
    const Scenario cases[] = {
        {"messfilt int float",
         {{"2.5", 0, {"o1: float 2.5"}},
          {"5", 0, {"o0: int 5"}},
          {"bang", 0, {"o2: bang"}},
          {"foo 1", 0, {"o2: foo 1"}}}},
        {"messfilt foo foo", {{"foo 1", 0, {"o1: int 1", "o0: int 1"}}}},
        {"messfilt foo",
         {{"foo", 0, {"o0: bang"}},
          {"foo 1 2", 0, {"o0: list 1 2"}},
          {"foo 1.5", 0, {"o0: float 1.5"}},
          {"foo bar 3", 0, {"o0: bar 3"}}}},
        {"messfilt list bang", {{"1 2", 0, {"o0: list 1 2"}}, {"bang", 0, {"o1: bang"}}}},
        {"messfilt 5", {{"5", 0, {"o1: int 5"}}}},
    };
    for (const auto& c : cases)
        run(c);
}

TEST(Messfilt, KeepsTenArgumentsAndWarnsAboutTheRest)
{
    Patch p;
    // Twelve arguments: ten are kept, and the outlet for unmatched messages makes eleven.
    t_object* x = p.make("messfilt a b c d e f g h i j k l");
    ASSERT_TRUE(x);
    EXPECT_EQ(outlet_count(x), 11);
    ASSERT_EQ(p.console().size(), 1u);
    EXPECT_EQ(p.console()[0], "warning messfilt: only the first 10 arguments are used");
    EXPECT_EQ(help(x, 2, 0), "Message Arguments if Message is a");
    // This text has a typographic apostrophe, unlike the plain one in route and select.
    EXPECT_EQ(help(x, 2, 10), "Input Message if Message Doesn\u2019t Match");
}

TEST(Select, BangsTheFirstMatchingOutlet)
{
    // One outlet at most fires, even for equal matches. A float is cut to an int against an int
    // match, so 1.7 meets 1, but a float match given at creation needs the exact value: 2 does not
    // meet 2.5 until a number has come through an argument inlet. An unmatched bang leaves as
    // "symbol bang".
    const Scenario cases[] = {
        {"select 1 2.5",
         {{"2.9", 0, {"o2: float 2.8999999999999999"}},
          {"2.5", 2, {}},
          {"2", 0, {"o1: bang"}}}},
        {"sel 1 2",
         {{"2", 0, {"o1: bang"}},
          {"3", 0, {"o2: int 3"}},
          {"1.7", 0, {"o0: bang"}},
          {"2.5", 0, {"o1: bang"}}}},
        {"sel 1 1", {{"1", 0, {"o0: bang"}}}},
        {"select 2.5", {{"2.5", 0, {"o0: bang"}}, {"2", 0, {"o1: int 2"}}}},
        {"sel", {{"3 3", 0, {"o0: bang"}}, {"0", 0, {"o1: int 0"}}, {"list 4", 0, {"o1: int 4"}}}},
        {"select foo",
         {{"bang", 0, {"o1: symbol bang"}},
          {"symbol foo", 0, {"o0: bang"}},
          {"foo 1", 0, {"o0: bang"}},
          {"bar 1", 0, {"o1: bar 1"}},
          {"symbol bar", 0, {"o1: symbol bar"}}}},
        {"select bang", {{"bang", 0, {"o0: bang"}}}},
        // A list's head is tested alone.
        {"select foo 1", {{"list foo 9", 0, {"o0: bang"}}, {"1 9", 0, {"o1: bang"}}}},
    };
    for (const auto& c : cases)
        run(c);
}

TEST(Select, ArgumentInletsChangeTheMatches)
{
    // A list at an argument inlet is ignored, unlike in route: after "9 9" the match is still 1.
    run({"select 1 foo",
         {{"bar", 2, {}},
          {"bar", 0, {"o1: bang"}},
          {"symbol baz", 2, {}},
          {"symbol baz", 0, {"o1: bang"}},
          {"bang", 2, {}},
          {"bang", 0, {"o1: bang"}},
          {"9 9", 1, {}},
          {"1", 0, {"o0: bang"}},
          // A number through an argument inlet loosens float matching.
          {"5.5", 1, {}},
          {"5", 0, {"o0: bang"}},
          {"5.9", 0, {"o0: bang"}}}});
}

TEST(Select, LooseListSetsTheFirstMatch)
{
    // The second element is stored before the first is tested: "5 7" makes the match 7, then 5
    // fails it and leaves outlet 1.
    run({"sel", {{"5 7", 0, {"o1: int 5"}}, {"7", 0, {"o0: bang"}}}});
    // Created with arguments it is not loose: the list is tested as it comes.
    run({"sel 1", {{"5 1", 0, {"o1: int 5"}}, {"1", 0, {"o0: bang"}}}});
}

TEST(Select, SetTrigitemReplacesOneMatchInRange)
{
    Patch p;
    t_object* x = p.make_probed("sel 1 2", "o");
    ASSERT_TRUE(x);
    t_atom a = L(7);
    // The index counts from zero, so this turns the matches 1 2 into 1 7.
    sel_set_trigitem(x, 1, &a);
    sel_set_trigitem(x, 2, &a);  // beyond the matches: nothing
    sel_set_trigitem(x, -1, &a);
    p.send(x, "7");
    p.send(x, "1");
    p.send(x, "2");
    // The three sends pile up until this take: 7 hits the new match, 1 the untouched one, and 2 no
    // longer matches.
    EXPECT_EQ(p.take(), (std::vector<std::string>{"o1: bang", "o0: bang", "o2: int 2"}));
}

TEST(Select, InletsOutletsAndHelp)
{
    Patch p;
    t_object* x = p.make("select 1 2.5 foo");
    ASSERT_TRUE(x);
    EXPECT_EQ(outlet_count(x), 4);
    // One inlet for the value to test and one for each of the three matches.
    EXPECT_EQ(inlet_count(x), 4);
    EXPECT_EQ(help(x, 1, 0), "Value to be Tested");
    EXPECT_EQ(help(x, 1, 2), "Set Value (2.5) to Match");
    EXPECT_EQ(help(x, 2, 2), "bang if Input Matches foo");
    EXPECT_EQ(help(x, 2, 3), "Input if Input Doesn't Match");
    // The help text is built from the current match, so it follows a change made through the
    // inlet.
    p.send(x, "3", 1);
    EXPECT_EQ(help(x, 2, 0), "bang if Input Matches 3");
    // "in1 8" to the main inlet acts as 8 arriving at inlet 1.
    p.send(x, "in1 8");
    EXPECT_EQ(help(x, 1, 1), "Set Value (8) to Match");
}

}  // namespace
