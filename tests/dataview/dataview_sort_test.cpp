// dataview_sort_test.cpp: sorting a data view's sections by text, number
// and the client's own comparison, the header's sort column, sort columns
// chosen before any component, and the type-ahead search driven by keys on
// the view clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataview/dataview_view_fixture.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "view/view_clock.h"
#include "windows/window_fixture.h"

namespace {

using Rows = std::vector<long>;

// The section cached in s belongs to the view that dv holds at that moment, so a test that
// replaces dv must fetch s again.
struct Sorting : DataViewViewTest {
    void SetUp() override
    {
        DataViewViewTest::SetUp();
        s = jdataview_defaultsection(dv->view);
    }
    t_jsection* s = nullptr;
};

// ---- the comparisons ----

struct TextSort {
    bool withCase;
    bool forwards;
    Rows order;
};

// Without case, A and a are equal and keep the order they were added in, 2 before 3, in both
// directions. Forwards they precede b, giving 2, 3, 1; backwards b leads, giving 1, 2, 3.
TEST_F(Sorting, TextsSortStablyWithOrWithoutCase)
{
    // b, A and a, in this order.
    const TextSort cases[] = {{false, true, {2, 3, 1}}, {true, true, {2, 3, 1}},
                              {false, false, {1, 2, 3}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.withCase) + " " + std::to_string(k.forwards));
        // A new view for each case keeps the previous case's column and sorted rows out of this
        // one. The old view is destroyed here, which leaves the old s dangling until the next line
        // replaces it.
        dv = std::make_unique<ScriptedView>();
        s = jdataview_defaultsection(dv->view);
        t_jcolumn* c = dv->column("t");
        jcolumn_setcasesensitive(c, k.withCase);
        dv->script.text = [](const std::string&, long row) {
            return std::string(row == 1 ? "b" : row == 2 ? "A" : "a");
        };
        dv->rows(s, {1, 2, 3});
        jdataview_sort(dv->view, gensym("t"), k.forwards);
        EXPECT_EQ(dv->order(s), k.order);
        // The column records the direction of its last sort: 1 for forwards, 0 for backwards.
        EXPECT_EQ(c->sortdirection, k.forwards ? 1 : 0);
    }
}

TEST_F(Sorting, TextsWithCaseSortByTheirBytes)
{
    // b, a and A: with case A comes first; without, a would stay before it.
    t_jcolumn* c = dv->column("t");
    // By bytes A is 65, a is 97 and b is 98, so rows 3, 2, 1 come out. Ignoring case, rows 2 and 3
    // would tie and the result would be 2, 3, 1.
    jcolumn_setcasesensitive(c, 1);
    dv->script.text = [](const std::string&, long row) {
        return std::string(row == 1 ? "b" : row == 2 ? "a" : "A");
    };
    dv->rows(s, {1, 2, 3});
    jdataview_sort(dv->view, gensym("t"), 1);
    EXPECT_EQ(dv->order(s), (Rows{3, 2, 1}));
}

struct NumberSort {
    bool forwards;
    Rows order;
};

// Row 2 holds the 1 and rows 1 and 3 hold the 2s. Forwards row 2 leads and the tie turns round to
// 3, 1; backwards the tie comes first, still as 1, 3, and row 2 ends last.
TEST_F(Sorting, NumbersSortAndEqualOnesKeepTheirOrderBackwards)
{
    // The values 2, 1, 2. Forwards the comparison lets a later equal value
    // go first; backwards equal values keep their order.
    const NumberSort cases[] = {{true, {2, 3, 1}}, {false, {1, 3, 2}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.forwards);
        dv = std::make_unique<ScriptedView>();
        s = jdataview_defaultsection(dv->view);
        jcolumn_setnumeric(dv->column("n"), 1);
        dv->script.value = [](const std::string&, long row, t_atom* a) {
            atom_setlong(a, row == 2 ? 1 : 2);
            return true;
        };
        dv->rows(s, {1, 2, 3});
        jdataview_sort(dv->view, gensym("n"), k.forwards);
        EXPECT_EQ(dv->order(s), k.order);
    }
}

// Row 2 gives no value and sorts as 0, below row 1 with 1 and row 3 with 3, hence 2, 1, 3.
TEST_F(Sorting, AnUnansweredValueCountsAsZero)
{
    jcolumn_setnumeric(dv->column("n"), 1);
    dv->script.value = [](const std::string&, long row, t_atom* a) {
        if (row == 2)
            return false;
        atom_setlong(a, row);
        return true;
    };
    dv->rows(s, {3, 2, 1});
    jdataview_sort(dv->view, gensym("n"), 1);
    EXPECT_EQ(dv->order(s), (Rows{2, 1, 3}));
}

TEST_F(Sorting, EverySectionSortsWithinItself)
{
    // No text is scripted here, so the client answers with its fallback, the column name and the
    // row number, such as "t 3". Single digits keep the text order equal to the number order.
    dv->column("t");
    t_jsection* two = dv->section("two");
    dv->rows(s, {3, 1, 2});
    dv->rows(two, {6, 4, 5});
    jdataview_sort(dv->view, gensym("t"), 1);
    EXPECT_EQ(dv->order(s), (Rows{1, 2, 3}));
    EXPECT_EQ(dv->order(two), (Rows{4, 5, 6}));
}

// The comparison answers whether a may stand before b, so a >= b puts the largest first even
// though the sort runs forwards. The client has to hear "sortdata" first, because its comparison
// finds the script through the record delivered there.
TEST_F(Sorting, TheClientsComparisonSortsAfterItHearsTheSortData)
{
    t_jcolumn* c = dv->column("t");
    jcolumn_setcustomsort(c, gensym("bycustom"));
    dv->script.compare = [](long a, long b) { return a >= b; };
    dv->rows(s, {1, 3, 2});
    jdataview_sort(dv->view, gensym("t"), 1);
    EXPECT_EQ(dv->order(s), (Rows{3, 2, 1}));
    EXPECT_EQ(dv->script.toldOf("sortdata"), (std::vector<std::string>{"sortdata t"}));
}

struct RefusedSort {
    const char* what;
    std::function<void(t_jcolumn*)> set;
    const char* name;
    long direction;   // the column's direction afterwards (it starts at 1)
    long sortdata;    // how often the client heard "sortdata"
};

// The rows start as 3, 1, 2, which is neither ascending nor descending, so a sort that did run
// would show in either direction. Each case asks for direction 0: the two custom sorts still store
// it in the column, while the unsortable column and the unknown name leave the initial 1.
TEST_F(Sorting, ARefusedSortLeavesEverySectionAsItWas)
{
    const RefusedSort cases[] = {
        {"a custom sort the client lacks",
         [](t_jcolumn* c) { jcolumn_setcustomsort(c, gensym("nosuchmethod")); }, "t", 0, 0},
        {"the client sorts itself",
         [](t_jcolumn* c) {
             // With the override set the client is still told "sortdata" once, but the view leaves
             // the rows where they are.
             jcolumn_setcustomsort(c, gensym("bycustom"));
             jcolumn_setoverridesort(c, 1);
         },
         "t", 0, 1},
        {"an unsortable column", [](t_jcolumn* c) { jcolumn_setsortable(c, 0); }, "t", 1, 0},
        {"no such column", [](t_jcolumn*) {}, "nope", 1, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        dv = std::make_unique<ScriptedView>();
        s = jdataview_defaultsection(dv->view);
        t_jcolumn* c = dv->column("t");
        dv->script.compare = [](long a, long b) { return a <= b; };
        k.set(c);
        dv->rows(s, {3, 1, 2});
        jdataview_sort(dv->view, gensym(k.name), 0);
        EXPECT_EQ(dv->order(s), (Rows{3, 1, 2}));
        EXPECT_EQ(c->sortdirection, k.direction);
        EXPECT_EQ((long)dv->script.toldOf("sortdata").size(), k.sortdata);
    }
}

// A comparison that starts a sort of its own: the inner one is refused.
ScriptedView* s_nesting = nullptr;

TEST_F(Sorting, ASortAskedDuringASortIsRefused)
{
    t_jcolumn* c = dv->column("t");
    dv->column("u");
    jcolumn_setcustomsort(c, gensym("bycustom"));
    s_nesting = dv.get();
    long inner = 0;
    // The lambda holds a reference to the local counter, so it must be replaced before any sort
    // that runs after this test body ends.
    dv->script.compare = [&inner](long a, long b) {
        jdataview_sort(s_nesting->view, gensym("u"), 1);
        inner++;
        return a <= b;
    };
    dv->rows(s, {3, 1, 2});
    // Capturing starts just before the outer sort, so the lines counted below are the refusals,
    // one for each time the comparison ran.
    PostCapture posts;
    jdataview_sort(dv->view, gensym("t"), 1);
    EXPECT_EQ(dv->order(s), (Rows{1, 2, 3}));
    ASSERT_GT(inner, 0);
    EXPECT_EQ((long)posts.lines().size(), inner);
    EXPECT_EQ(posts.texts().front(), "sort by u refused: another sort is running");
    // The sort is over: the next one runs.
    dv->script.compare = [](long a, long b) { return a >= b; };
    jdataview_sort(dv->view, gensym("t"), 1);
    EXPECT_EQ(dv->order(s), (Rows{3, 2, 1}));
    // The pointer is borrowed from dv, which TearDown destroys, so it must not outlive this test.
    s_nesting = nullptr;
}

// ---- the header's sort column ----

TEST_F(Sorting, ASortColumnChosenBeforeAnyComponentSortsOnceOnTheFirst)
{
    t_jcolumn* c = dv->column("t");
    jcolumn_setcustomsort(c, gensym("bycustom"));
    dv->script.compare = [](long a, long b) { return a <= b; };
    dv->rows(s, {3, 1, 2});
    // With no component yet the choice is only remembered: the rows stay at 3, 1, 2 and the client
    // hears nothing until show() applies it.
    jdataview_sortcolumn(dv->view, gensym("t"), 1);
    EXPECT_EQ(dv->order(s), (Rows{3, 1, 2}));
    EXPECT_TRUE(dv->script.toldOf("sortdata").empty());
    DataViewComponent* first = show();
    EXPECT_EQ(dv->order(s), (Rows{1, 2, 3}));
    EXPECT_EQ(first->getSortColumn(), jcolumn_getid(c));
    EXPECT_EQ(jdataview_getsortcolumn(dv->view), jcolumn_getid(c));
    // The header's own notice of the order comes later and sorts no more.
    settle(50);
    // A second component on the same view must not repeat the sort, so the count of "sortdata"
    // below stays at one.
    show();
    settle(50);
    EXPECT_EQ(dv->script.toldOf("sortdata").size(), 1u);
}

TEST_F(Sorting, ChoosingTheSameColumnAndDirectionSortsAgain)
{
    // Numbers matter here: as texts, 5 would sort after 30 instead of before 10.
    jcolumn_setnumeric(dv->column("t"), 1);
    dv->script.value = [](const std::string&, long row, t_atom* a) {
        atom_setlong(a, row);
        return true;
    };
    dv->rows(s, {30, 10, 20});
    DataViewComponent* c = show();
    jdataview_sortcolumn(dv->view, gensym("t"), 1);
    EXPECT_EQ(dv->order(s), (Rows{10, 20, 30}));
    // Rows added out of order are sorted in by the same choice again.
    dv->rows(s, {5});
    jdataview_sortcolumn(dv->view, gensym("t"), 1);
    EXPECT_EQ(dv->order(s), (Rows{5, 10, 20, 30}));
    dv->rows(s, {1});
    // The resort takes no column or direction; it repeats the one chosen last, so the new row 1
    // moves to the front.
    jdataview_resort(dv->view);
    EXPECT_EQ(dv->order(s), (Rows{1, 5, 10, 20, 30}));
    // Choosing the same column through the function keeps the direction, unlike a click on its
    // header, which reverses it.
    EXPECT_TRUE(c->getTable()->getHeader().isSortedForwards());
}

// 0 stands for "no sort column", both before a component exists and when one is shown without a
// column having been chosen.
TEST_F(Sorting, NoSortColumnWithoutAComponent)
{
    dv->column("t");
    EXPECT_EQ(jdataview_getsortcolumn(dv->view), 0);
    show();
    EXPECT_EQ(jdataview_getsortcolumn(dv->view), 0);
}

struct HeaderSorting : ShownDataView {};

TEST_F(HeaderSorting, ClickingTheSortColumnsHeaderAgainReversesTheOrder)
{
    t_jcolumn* t = dv->column("t");
    // Sorted by this column from the start, the header treats the first click as a second choice
    // of it and goes backwards at once.
    jcolumn_setinitiallysorted(t, 1);
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1, 2, 3});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    juce::TableHeaderComponent& header = c->getTable()->getHeader();
    ASSERT_EQ(header.getSortColumnId(), jcolumn_getid(t));
    // The title's centre is measured inside the header, while the click is given relative to c, so
    // the point has to be converted.
    const juce::Point<int> title =
        c->getLocalPoint(&header, header.getColumnPosition(0).getCentre());
    click(c, title.x, title.y);
    // The new order need not be there when click() returns, so the test pumps messages until it
    // appears.
    ASSERT_TRUE(pump_until([&] { return dv->order(s) == Rows{3, 2, 1}; }));
    EXPECT_FALSE(header.isSortedForwards());
    EXPECT_EQ(t->sortdirection, 0);
    click(c, title.x, title.y);
    ASSERT_TRUE(pump_until([&] { return dv->order(s) == Rows{1, 2, 3}; }));
    EXPECT_EQ(t->sortdirection, 1);
}

// ---- type-ahead ----

struct Typed {
    const char* keys;
    long selected;
};

// Type-ahead depends on the time between keys, so the view clock is held and moves only when a
// test steps it. TearDown destroys the components and the view first and lets the clock run again
// afterwards.
struct TypeAhead : DataViewViewTest {
    void SetUp() override
    {
        DataViewViewTest::SetUp();
        viewclock_test_hold(1);
        s = jdataview_defaultsection(dv->view);
        jdataview_setsearchcolumn(dv->view, dv->column("name"));
    }
    void TearDown() override
    {
        DataViewViewTest::TearDown();
        viewclock_test_hold(0);
    }
    // Rows are numbered from 1 in the order of the list, which leaves 0 free to mean "nothing
    // selected". Texts are looked up in names at each request, so a test can add an entry later
    // and have the view see it.
    void words(std::initializer_list<const char*> list)
    {
        long n = 1;
        for (const char* w : list)
            names[n++] = w;
        dv->script.text = [this](const std::string&, long row) { return names[row]; };
        for (long i = 1; i < n; i++)
            dv->rows(s, {i});
    }
    // Each key is followed by a step of 100, well inside the second that keeps a burst together,
    // so the keys build one search text.
    void type(DataViewComponent* c, const char* keys)
    {
        for (const char* k = keys; *k; k++) {
            c->getTable()->keyPressed(juce::KeyPress(*k, 0, (juce::juce_wchar)*k));
            viewclock_test_step(100);
        }
    }
    // Gives the number of the first selected row, or 0 for none. The array belongs to the caller,
    // so it is freed here after its first entry has been read.
    long selected(DataViewComponent* c)
    {
        void** rows = c->getSelection();
        long n = rows && rows[0] ? number_of(rows[0]) : 0;
        if (rows)
            sysmem_freeptr(rows);
        return n;
    }
    t_jsection* s = nullptr;
    std::map<long, std::string> names;
};

// For "bz" no text matches beyond the b, which banana and bandana share, so the earlier one, row
// 2, wins. With "band" only bandana matches all four letters, giving row 3.
TEST_F(TypeAhead, TypingSelectsTheRowWhoseTextBeginsBest)
{
    const Typed cases[] = {
        {"ba", 2},  // banana
        {"bz", 2},  // the longest beginning, the earlier entry winning
        {"ban", 2},
        {"band", 3},
        {"c", 4},
    };
    words({"apple", "banana", "bandana", "cherry"});
    DataViewComponent* c = show();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.keys);
        // Each after a pause: a new burst of typing.
        viewclock_test_step(1100);
        type(c, k.keys);
        EXPECT_EQ(selected(c), k.selected);
    }
    EXPECT_EQ(dv->script.toldOf("selected").back(), "selected name 4");
}

TEST_F(TypeAhead, KeysWithinASecondBuildOnTheTextAndAPauseStartsAgain)
{
    words({"apple", "banana", "cherry"});
    DataViewComponent* c = show();
    type(c, "ch");
    EXPECT_EQ(selected(c), 3);
    // Together with the step of 100 after the h, the pause is 1101. Had the text gone on as "chb",
    // cherry would still be the best match instead of banana.
    viewclock_test_step(1001);
    type(c, "b");
    EXPECT_EQ(selected(c), 2);
}

TEST_F(TypeAhead, ALetterBeforeOrAfterEveryTextSelectsTheFirstOrTheLastRow)
{
    // Sorted, the texts run kiwi, mango, nut, which are rows 2, 1, 3. An a falls before them all
    // and a z after them all.
    words({"mango", "kiwi", "nut"});
    DataViewComponent* c = show();
    type(c, "a");
    EXPECT_EQ(selected(c), 2) << "kiwi comes first in the cache";
    viewclock_test_step(1100);
    type(c, "z");
    EXPECT_EQ(selected(c), 3);
}

TEST_F(TypeAhead, ASpaceWhileARowIsSelectedIsConsumedAndTypesNothing)
{
    words({"a b", "ab"});
    DataViewComponent* c = show();
    // The space is consumed only while a row is selected, so one is selected first. Had it been
    // added to the text, "a b" would match row 1 in full.
    c->selectRowInSection(s, 0);
    type(c, "a");
    EXPECT_TRUE(c->otherKeyPressedInSection(juce::KeyPress(' ', 0, ' '), s, 0));
    type(c, "b");
    EXPECT_EQ(selected(c), 2) << "typed \"ab\", not \"a b\"";
}

TEST_F(TypeAhead, KeysWithoutAPrintingCharacterTypeNothing)
{
    words({"banana", "cherry"});
    DataViewComponent* c = show();
    // Position 1 in the section is cherry, row 2. A typed escape, tab or backspace would sort
    // before both texts and move the selection to banana, row 1.
    c->selectRowInSection(s, 1);
    const juce::KeyPress keys[] = {
        juce::KeyPress(juce::KeyPress::escapeKey, 0, 27),
        juce::KeyPress(juce::KeyPress::tabKey, 0, '\t'),
        juce::KeyPress(juce::KeyPress::backspaceKey, 0, 8),
        juce::KeyPress(juce::KeyPress::deleteKey, 0, 127),
    };
    for (const juce::KeyPress& k : keys) {
        SCOPED_TRACE(k.getTextDescription().toStdString());
        c->getTable()->keyPressed(k);
        EXPECT_EQ(selected(c), 2) << "the selection went to a row before every text";
    }
    // And they do not start the text: "c" alone still finds cherry.
    type(c, "c");
    EXPECT_EQ(selected(c), 2);
}

TEST_F(TypeAhead, WithoutASearchColumnTypingSelectsNothing)
{
    words({"apple"});
    // SetUp has already chosen "name" as the search column, so it has to be cleared here.
    jdataview_setsearchcolumn(dv->view, nullptr);
    DataViewComponent* c = show();
    type(c, "a");
    EXPECT_EQ(selected(c), 0);
}

TEST_F(TypeAhead, ClosedSectionsAreNotSearched)
{
    words({"apple"});
    t_jsection* closed = dv->section("closed");
    // The closed section holds the only text beginning with b. Searching it would select row 2;
    // passing over it leaves apple, which sorts before b, as the nearest.
    names[2] = "banana";
    dv->rows(closed, {2});
    jdataview_section_setopen(dv->view, closed, 0);
    DataViewComponent* c = show();
    type(c, "b");
    EXPECT_EQ(selected(c), 1) << "apple, the cache's last";
}

}  // namespace
