// dataview_component_test.cpp: the data view's table component: what a new
// one takes over from the view, its header following the view's columns and
// the user's changes flowing back, fitting the right-most column, the
// notifications, selection and the Delete key per component, clicks, the
// Return key, dragging rows out, its font, and its life beside the view's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataview/dataview_view_fixture.h"
#include "kiv/jdrag.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "view/jdrag_internal.h"
#include "windows/window_fixture.h"

namespace {

using Ids = std::vector<int>;

// The ids come back in the header's left to right order, so a comparison checks places as well as
// membership. The same flag goes to both calls, because the index counts the visible columns or
// the whole set depending on it.
Ids header_ids(DataViewComponent* c, bool onlyVisible)
{
    Ids ids;
    juce::TableHeaderComponent& h = c->getTable()->getHeader();
    for (int i = 0; i < h.getNumColumns(onlyVisible); i++)
        ids.push_back(h.getColumnIdOfIndex(i, onlyVisible));
    return ids;
}

// Narrowed to int because the table header keys its columns by int ids.
int id_of(t_jcolumn* c) { return (int)jcolumn_getid(c); }

// The columns the header's menu lists for hiding and showing (the table
// adds its fitting items to the menu too).
Ids menu_columns(juce::TableHeaderComponent& h)
{
    // The header builds the same menu it would pop up, so its contents can be read without showing
    // one. The 0 stands for no column having been clicked.
    juce::PopupMenu menu;
    h.addMenuItems(menu, 0);
    Ids ids;
    // An item counts as a column when its id is found in the header. The false includes hidden
    // columns, since a column that is hidden still belongs on the menu so that it can be shown
    // again.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (h.getIndexOfColumnId(it.getItem().itemID, false) >= 0)
            ids.push_back(it.getItem().itemID);
    return ids;
}

// ---- what a new component takes over ----

TEST_F(DataViewViewTest, ANewComponentTakesTheViewsStateBeforeItIsListed)
{
    t_jcolumn* a = dv->column("a");
    t_jcolumn* b = dv->column("b");
    t_jcolumn* c = dv->column("c");
    // These settings are made before show(), while there is no component to notify, so the
    // component can have them only by reading the view as it is made.
    jdataview_setheight(dv->view, 24);
    jdataview_setcanselectmultiple(dv->view, 1);
    jdataview_setcolumnheaderheight(dv->view, 30);
    dv->rows(jdataview_defaultsection(dv->view), {1, 2});
    DataViewComponent* shown = show();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(header_ids(shown, false), (Ids{id_of(a), id_of(b), id_of(c)}));
    EXPECT_EQ(shown->getTable()->getRowHeight(), 24);
    EXPECT_EQ(shown->getTable()->getHeaderHeight(), 30);
    // Both ends of the range belong to it, so this selects rows 0 and 1, and the count of 2 needs
    // the multiple selection flag to have reached the table.
    shown->getTable()->selectRangeOfRows(0, 1);
    EXPECT_EQ(shown->selectedRowCount(), 2) << "multiple selection";
    EXPECT_EQ(jdataview_componentforview(dv->view, nullptr), shown);
}

TEST_F(DataViewViewTest, ColumnsEnterTheHeaderWithTheirLabelsWidthsAndFlags)
{
    t_jcolumn* a = dv->column("a", 80);
    jcolumn_setlabel(a, gensym("Alpha"));
    // The limits are equal, 40 and 40, which is what takes the resizable flag away further down.
    // They are set after the column got its width of 80.
    jcolumn_setminwidth(a, 40);
    jcolumn_setmaxwidth(a, 40);
    t_jcolumn* b = dv->column("b", 120);
    jcolumn_sethideable(b, 1);
    jcolumn_setdraggable(b, 0);
    jcolumn_setsortable(b, 0);
    t_jcolumn* hidden = jdataview_addcolumn_hidden(dv->view, gensym("h"), nullptr);
    DataViewComponent* c = show();
    juce::TableHeaderComponent& h = c->getTable()->getHeader();
    // The heading is the label where one is set, not the name the column was added under.
    EXPECT_EQ(h.getColumnName(id_of(a)), "Alpha");
    // The width of 80 lies outside the limits of 40 to 40 and is still expected, so entering the
    // header does not clamp a width.
    EXPECT_EQ(h.getColumnWidth(id_of(a)), 80);
    EXPECT_EQ(h.getColumnWidth(id_of(b)), 120);
    EXPECT_FALSE(h.isColumnVisible(id_of(hidden)));
    // Equal limits: no resizing. Hideable: on the header's menu. Not
    // sortable: a click sorts nothing.
    EXPECT_EQ(c->determineColumnFlags(a) & juce::TableHeaderComponent::resizable, 0);
    // The whole flag word is compared, so a draggable or sortable bit left on would fail here, not
    // just a missing one.
    EXPECT_EQ(c->determineColumnFlags(b),
              juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                  juce::TableHeaderComponent::appearsOnColumnMenu);
    EXPECT_EQ(menu_columns(h), (Ids{id_of(b)}));
    // Called directly, as the header does for a click. A sort column id of 0 means the header
    // sorts by no column.
    h.columnClicked(id_of(b), {});
    EXPECT_EQ(h.getSortColumnId(), 0);
}

TEST_F(DataViewViewTest, AColumnGoesInFrontOfItsInsertBeforeColumnWhenTheHeaderHasIt)
{
    t_jcolumn* a = dv->column("a");
    t_jcolumn* b = dv->column("b");
    DataViewComponent* c = show();
    // Both columns are added while the component is up, so they go into a live header. The first
    // names "b" and lands between a and b; the second names a column that does not exist and goes
    // to the end.
    t_jcolumn* front = jdataview_addcolumn(dv->view, gensym("front"), gensym("b"));
    t_jcolumn* last = jdataview_addcolumn(dv->view, gensym("last"), gensym("none"));
    EXPECT_EQ(header_ids(c, false), (Ids{id_of(a), id_of(front), id_of(b), id_of(last)}));
}

// The header copies what the view's column setters announce.
struct HeaderChange {
    // Names the case in the failure trace.
    const char* what;
    // Applied to the second column once the component exists, so the header can learn of it
    // through a notification alone.
    std::function<void(t_jcolumn*)> change;
    // The header is passed non-const because some checks have to act on it, by asking for a width
    // or clicking a column, before the effect shows.
    std::function<bool(juce::TableHeaderComponent&, int)> holds;
};

TEST_F(DataViewViewTest, TheHeaderFollowsTheColumnsChanges)
{
    using H = juce::TableHeaderComponent;
    const HeaderChange cases[] = {
        {"label", [](t_jcolumn* c) { jcolumn_setlabel(c, gensym("Renamed")); },
         [](H& h, int id) { return h.getColumnName(id) == "Renamed"; }},
        {"width", [](t_jcolumn* c) { jcolumn_setwidth(c, 140); },
         [](H& h, int id) { return h.getColumnWidth(id) == 140; }},
        {"hidden", [](t_jcolumn* c) { jcolumn_setvisible(c, 0); },
         [](H& h, int id) { return !h.isColumnVisible(id); }},
        {"limits",
         [](t_jcolumn* c) {
             // Only the maximum changes here, and the check reads it through the header's own
             // clamping.
             jcolumn_setmaxwidth(c, 60);
         },
         [](H& h, int id) {
             // The header keeps a requested width within the column's limits, so asking for 500
             // and getting 60 shows that the new maximum arrived.
             h.setColumnWidth(id, 500);
             return h.getColumnWidth(id) == 60;
         }},
        {"hideable", [](t_jcolumn* c) { jcolumn_sethideable(c, 1); },
         [](H& h, int id) { return menu_columns(h) == Ids{id}; }},
        {"not sortable", [](t_jcolumn* c) { jcolumn_setsortable(c, 0); },
         [](H& h, int id) {
             // On a sortable column this click would set the sort column, so an id still at 0
             // shows that the flag was taken away.
             h.columnClicked(id, {});
             return h.getSortColumnId() == 0;
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh view for each case, so that no change carries over into the next. It is declared
        // before the component's pointer, and locals are destroyed in reverse order, so the
        // component goes before its view.
        ScriptedView local;
        t_jcolumn* first = local.column("first");
        t_jcolumn* second = local.column("second");
        // The component is looked up by the patcher view it was made for, so the case needs a
        // patcher view of its own to pass to both calls.
        t_object* pv = p.view();
        patcherviews.push_back(pv);
        jdataview_patchervis(local.view, pv, nullptr);
        // The test owns this component and deletes it at the end of the round. A result of another
        // type becomes null in the cast and is caught by the assertion.
        std::unique_ptr<DataViewComponent> c(
            dynamic_cast<DataViewComponent*>(jdataview_componentforview(local.view, pv)));
        ASSERT_NE(c, nullptr);
        c->setBounds(0, 0, 300, 200);
        // The first column is left alone, so the order check afterwards can tell a column updated
        // in place from one removed and added again at another position.
        k.change(second);
        juce::TableHeaderComponent& h = c->getTable()->getHeader();
        EXPECT_TRUE(k.holds(h, id_of(second)));
        // The column keeps its place.
        EXPECT_EQ(header_ids(c.get(), false), (Ids{id_of(first), id_of(second)}));
    }
}

// What the component does with each notification the view sends it.
struct Reaction {
    const char* what;
    // Takes the whole scripted view, because the notifications are set off by calling the view's
    // public setters and not by sending their names.
    std::function<void(ScriptedView&)> send;
    // Gets the view as well as the component, for the cases that must name a section or read
    // values back through the view.
    std::function<bool(DataViewComponent*, ScriptedView&)> holds;
};

TEST_F(DataViewViewTest, TheComponentReactsToTheViewsNotifications)
{
    const Reaction cases[] = {
        {"row height", [](ScriptedView& v) { jdataview_setheight(v.view, 31); },
         [](DataViewComponent* c, ScriptedView&) { return c->getTable()->getRowHeight() == 31; }},
        {"multiple selection", [](ScriptedView& v) { jdataview_setcanselectmultiple(v.view, 1); },
         [](DataViewComponent* c, ScriptedView&) {
             // Rows 0 to 2 with both ends included, hence three selected rows.
             c->getTable()->selectRangeOfRows(0, 2);
             return c->selectedRowCount() == 3;
         }},
        {"not key focusable", [](ScriptedView& v) { jdataview_setkeyfocusable(v.view, 0); },
         [](DataViewComponent* c, ScriptedView&) {
             // Both halves matter: the component must turn keys away, and its table must stop
             // asking for the focus.
             return c->ignoreAllKeyPresses() && !c->getTable()->getWantsKeyboardFocus();
         }},
        {"border",
         [](ScriptedView& v) {
             t_jrgba red = rgba(1, 0, 0);
             jdataview_setbordercolor(v.view, &red);
             jdataview_setborderthickness(v.view, 3);
         },
         [](DataViewComponent* c, ScriptedView&) {
             return c->getTable()->getOutlineThickness() == 3 &&
                    c->getTable()->findColour(juce::ListBox::outlineColourId) ==
                        juce::Colours::red;
         }},
        {"select a cell",
         [](ScriptedView& v) { jdataview_selectcell(v.view, gensym("a"), ref(3)); },
         [](DataViewComponent* c, ScriptedView& v) {
             // The rows are numbered from 1 in the order they were added, so row 3 stands at index
             // 2. The count of 1 makes sure nothing else was selected with it.
             return c->getTable()->isRowSelectedInSection(jdataview_defaultsection(v.view), 2) &&
                    c->selectedRowCount() == 1;
         }},
        {"show a row", [](ScriptedView& v) { jdataview_showrow(v.view, ref(60)); },
         [](DataViewComponent* c, ScriptedView&) {
             // Row 60 of 100 lies far below the 200 pixel high component, so showing it has to
             // move the viewport from its start at 0.
             return c->getTable()->getViewport()->getViewPositionY() > 0;
         }},
        {"scroll bars",
         [](ScriptedView& v) { jdataview_setscrollvisible(v.view, 0, 0); },
         [](DataViewComponent* c, ScriptedView&) {
             return !c->getTable()->getViewport()->isVerticalScrollBarShown() &&
                    !c->getTable()->getViewport()->isHorizontalScrollBarShown();
         }},
        {"scroll values",
         [](ScriptedView& v) { jdataview_setvertscrollvalues(v.view, 200, 50); },
         [](DataViewComponent* c, ScriptedView& v) {
             // The values start at -1, which none of the checked answers can be, so a value the
             // call did not fill in cannot pass for a real one.
             double minimum = -1, maximum = -1, start = -1, size = -1;
             const bool answered =
                 jdataview_getvertscrollvalues(v.view, &minimum, &maximum, &start, &size) == 0;
             // The start is checked twice, as the view reports it and as the viewport really
             // stands, since the two could disagree.
             return answered && start == 200 && minimum == 0 &&
                    c->getTable()->getViewport()->getViewPositionY() == 200;
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The components go before the view they show is replaced. The test of a component
        // outliving its view covers the other order.
        shown.clear();
        dv = std::make_unique<ScriptedView>();
        dv->column("a");
        // A hundred rows are far more than fit in a height of 200, so the cases that scroll have
        // somewhere to go.
        for (long r = 1; r <= 100; r++)
            dv->rows(jdataview_defaultsection(dv->view), {r});
        DataViewComponent* c = show(300, 200);
        k.send(*dv);
        EXPECT_TRUE(k.holds(c, *dv));
    }
}

// A client that answers nothing: every cell is empty, every row is the
// view's colour, sorts and type-ahead change nothing.
TEST_F(DataViewViewTest, AClientThatAnswersNothingShowsEmptyCells)
{
    // The class has no methods beyond what every object has, so each question the view asks it
    // goes unanswered. The static keeps it registered once, however often the test runs in one
    // process.
    static t_class* silent = [] {
        t_class* k = class_new("dvview_silent", nullptr, nullptr, (long)sizeof(t_object),
                               nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object* client = (t_object*)object_alloc(silent);
    jdataview_setclient(dv->view, client);
    t_jcolumn* a = dv->column("a");
    // One text column and one numeric column, so that the two sorts below go through both ways of
    // comparing.
    jcolumn_setnumeric(dv->column("n"), 1);
    // Column a asks for row components, so the view does put the question to the client and has to
    // cope with getting no answer.
    jcolumn_setrowcomponentmsg(a, gensym("rowcomp"));
    jdataview_setsearchcolumn(dv->view, a);
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {3, 1, 2});
    DataViewComponent* c = show();
    {
        // Cells can be made while this object lives, so the null result below comes from the
        // client's silence and not from the lack of a maker.
        TestCellMaker cells;
        c->updateContent();
        EXPECT_EQ(c->getSectionCellComponent(s, id_of(a), 0), nullptr);
    }
    // The buffer starts with text in it, so finding it empty proves that the call wrote the
    // terminator even though it returned 0.
    char text[16] = "untouched";
    EXPECT_EQ(c->getSectionCellText(s, 0, id_of(a), text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(c->getSectionCellIntegerValue(s, 0, (int)jdataview_colname2id(dv->view,
                                                                            gensym("n"))),
              0);
    picture(c);
    // Equal texts keep their order; so do equal numbers sorted backwards.
    jdataview_sort(dv->view, gensym("a"), 1);
    jdataview_sort(dv->view, gensym("n"), 0);
    EXPECT_EQ(dv->order(s), (std::vector<long>{3, 1, 2}));
    jdataview_keynavigate(dv->view, "x");
    EXPECT_EQ(c->selectedRowCount(), 1) << "the last row of an all-empty cache";
    // Taken down from the outside in: components, then the view, then the client, so that neither
    // of the first two outlives the object it puts its questions to.
    shown.clear();
    dv.reset();
    object_free(client);
}

// ---- the right-most column ----

struct RightColumn {
    // The limits given to the second column, whose width is 70 before the fitting.
    long minimum, maximum;
    // The width expected after the fitting.
    int width;
};

TEST_F(DataViewViewTest, TheRightMostColumnTakesTheWidthLeftWithinItsLimits)
{
    // 300 wide, inset 0, the first column 100: 199 are left.
    const RightColumn cases[] = {{50, 400, 199}, {50, 150, 150}, {250, 400, 70}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.minimum) + " " + std::to_string(k.maximum));
        shown.clear();
        dv = std::make_unique<ScriptedView>();
        // Set before the component is made, like the columns and their limits, so the fitting has
        // its inputs from the start.
        jdataview_setautosizerightcolumn(dv->view, 1);
        dv->column("first", 100);
        t_jcolumn* second = dv->column("second", 70);
        jcolumn_setminwidth(second, k.minimum);
        jcolumn_setmaxwidth(second, k.maximum);
        DataViewComponent* c = show(300, 200);
        c->updateContent();
        EXPECT_EQ(c->getTable()->getHeader().getColumnWidth(id_of(second)), k.width);
    }
}

// ---- the user's header changes ----

TEST_F(DataViewViewTest, HidingAColumnInOneHeaderHidesItInEveryView)
{
    dv->column("a");
    t_jcolumn* b = dv->column("b");
    jcolumn_sethideable(b, 1);
    // Two components on one data view. The change is made in the header of the first and has to
    // reach the second by way of the shared column.
    DataViewComponent* one = show();
    DataViewComponent* two = show();
    // As the header's menu does.
    one->getTable()->getHeader().reactToMenuItem(id_of(b), id_of(b));
    // The header reports its changes asynchronously, so the message loop has to run before the
    // column hears of it. The wait is on the column, the step between the two headers.
    ASSERT_TRUE(pump_until([&] { return !jcolumn_getvisible(b); }));
    EXPECT_FALSE(two->getTable()->getHeader().isColumnVisible(id_of(b)));
    EXPECT_FALSE(one->getTable()->getHeader().isColumnVisible(id_of(b)));
}

// ---- notifications ----

TEST_F(DataViewViewTest, ANotificationNoComponentKnowsIsPostedOncePerComponent)
{
    show();
    show();
    // Capturing starts after both components are made, so anything posted while they were set up
    // stays out of the comparison.
    PostCapture posts;
    // The setter sends a notification that the component has no branch for, and with two
    // components listed the same line is posted twice.
    jdataview_setcanpaste(dv->view, 1);
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{
                  "DataViewComponent::handleNotification: unknown notification [canpastechanged]",
                  "DataViewComponent::handleNotification: unknown notification [canpastechanged]"}));
}

TEST_F(DataViewViewTest, ShowingHiddenColumnsShowsThemInTheHeaderWithoutANotification)
{
    t_jcolumn* h = jdataview_addcolumn_hidden(dv->view, gensym("h"), nullptr);
    DataViewComponent* c = show();
    // Checked first, so that the column being visible later can be put down to the message.
    ASSERT_FALSE(c->getTable()->getHeader().isColumnVisible(id_of(h)));
    // Nothing is pumped between this message and the checks, so the header has to be up to date by
    // the time the call returns.
    object_method(dv->view, gensym("showhidden"));
    EXPECT_TRUE(c->getTable()->getHeader().isColumnVisible(id_of(h)));
    EXPECT_TRUE(jcolumn_getvisible(h));
}

TEST_F(DataViewViewTest, TheInsetKeepsABorderFreeAroundTheTable)
{
    jdataview_setinset(dv->view, 7);
    DataViewComponent* c = show(300, 200);
    jdataview_notifycomponents(dv->view, gensym("insetchanged"), nullptr);
    // The inset is taken off on both sides: 300 less 14 is 286, and 200 less 14 is 186.
    EXPECT_EQ(c->getTable()->getBounds(), juce::Rectangle<int>(7, 7, 286, 186));
}

// ---- selection and the Delete key ----

TEST_F(DataViewViewTest, TheSelectionIsTheSelectedRowsOfEverySectionTheyStandIn)
{
    jdataview_setcanselectmultiple(dv->view, 1);
    dv->column("a");
    t_jsection* one = dv->section("one");
    t_jsection* two = dv->section("two");
    dv->rows(one, {1, 2});
    dv->rows(two, {3, 4});
    DataViewComponent* c = show();
    // Flat rows: header, 1, 2, header, 3, 4 (the default section is empty
    // and shows no header). The range runs over the second header.
    c->getTable()->selectRangeOfRows(2, 4);
    // Flat rows 2 to 4 are row 2, the header of section two and row 3. The header stands for no
    // row, so the array holds two entries. It ends with a null pointer, and the caller frees it.
    void** rows = c->getSelection();
    ASSERT_NE(rows, nullptr);
    std::vector<long> numbers;
    for (void** r = rows; *r; r++)
        numbers.push_back(number_of(*r));
    sysmem_freeptr(rows);
    EXPECT_EQ(numbers, (std::vector<long>{2, 3}));
}

TEST_F(DataViewViewTest, DeleteInTheSecondOfTwoViewsRemovesThatViewsSelectionOnly)
{
    jdataview_setenabledeletekey(dv->view, 1);
    dv->column("a");
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1, 2, 3, 4});
    DataViewComponent* first = show();
    DataViewComponent* second = show();
    // Each component keeps a selection of its own: row 1 in the first, row 3 in the second. The
    // first is also the earlier in the list, so taking the selection from the wrong component
    // would remove row 1.
    first->selectRowInSection(s, 0);
    second->selectRowInSection(s, 2);
    // The key goes straight to the second component's table, so the test needs no window and no
    // focus.
    second->getTable()->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_EQ(dv->order(s), (std::vector<long>{1, 2, 4}));
    EXPECT_EQ(second->selectedRowCount(), 0);
    // The first component still has row 1 selected. The rows closed up behind it, at an index
    // above its own.
    EXPECT_EQ(first->selectedRowCount(), 1);
}

// ---- the Return key ----

TEST_F(DataViewViewTest, ReturnGoesToTheReturnKeyColumnsCellOnlyOrTheFirstThatTakesIt)
{
    // Has to be alive before the component asks for its cells, and stays so to the end of the
    // test.
    TestCellMaker cells;
    dv->column("a");
    t_jcolumn* b = dv->column("b");
    dv->column("c");
    dv->script.kind = [](const std::string&, long, long*) { return 1L; };
    // Three columns with cells of their own, so that the return-key column has a neighbour on
    // either side that could wrongly get the key.
    for (const char* name : {"a", "b", "c"})
        jcolumn_setrowcomponentmsg(jdataview_getnamedcolumn(dv->view, gensym(name)),
                                   gensym("rowcomp"));
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1});
    DataViewComponent* c = show();
    c->updateContent();
    c->selectRowInSection(s, 0);
    // Looks the cell up afresh on every use, so no pointer is held across an update of the table
    // that might replace the cell.
    auto cell = [&](const char* name) {
        return dynamic_cast<TestCell*>(c->getSectionCellComponent(
            s, (int)jdataview_colname2id(dv->view, gensym(name)), 0));
    };
    ASSERT_NE(cell("a"), nullptr);
    // Counts the times the cell heard Return since it was made. The counts run on through both
    // halves of the test.
    auto returns = [&](const char* name) {
        long n = 0;
        for (const std::string& call : cell(name)->heard->calls)
            n += call == "return";
        return n;
    };
    // With a return-key column, its cell alone.
    jdataview_setreturnkeycolumn(dv->view, b);
    c->getTable()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(returns("a"), 0);
    EXPECT_EQ(returns("b"), 1);
    EXPECT_EQ(returns("c"), 0);
    // Without one, from the left until a cell takes it.
    jdataview_setreturnkeycolumn(dv->view, nullptr);
    // The first cell now hears the key but declines it, so the search moves on to the next column.
    cell("a")->takesReturn = false;
    c->getTable()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(returns("a"), 1);
    // Two in all, one from the first half and one from this key. It took the key, so the search
    // ended there and c heard nothing.
    EXPECT_EQ(returns("b"), 2);
    EXPECT_EQ(returns("c"), 0);
}

// ---- dragging rows out ----

struct t_dragrow {
    // Must stay the first member, because the struct is handed around as a t_object pointer.
    t_object ob;
    long candrag;
};

long dragrow_candrag(t_dragrow* x) { return x->candrag; }

t_object* dragrow_new(bool withCandrag, long answer)
{
    // One slot for each kind of class, filled at first use and kept for the rest of the process,
    // so later calls reuse the registered class.
    static t_class* classes[2] = {};
    // A reference to the slot, so that the assignment below fills the cache itself.
    t_class*& c = classes[withCandrag ? 1 : 0];
    if (!c) {
        // The two classes need different names because both are registered in the same name space.
        c = class_new(withCandrag ? "dvview_dragrow" : "dvview_plainrow", nullptr, nullptr,
                      (long)sizeof(t_dragrow), nullptr, 0);
        // The method is the one thing that sets the two classes apart. An object without it is a
        // different case from one that has it and answers 0.
        if (withCandrag)
            class_addmethod(c, (method)dragrow_candrag, "candrag", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    // The new object belongs to the caller, who frees it with object_free.
    auto* x = (t_dragrow*)object_alloc(c);
    x->candrag = answer;
    return (t_object*)x;
}

struct DragCase {
    const char* what;
    bool enabled;
    bool rowObject;
    bool withCandrag;
    // Has an effect only together with withCandrag. The first case has 0 here and still drags,
    // because its object has no method to give that answer.
    long answer;
    bool drags;
};

TEST_F(DataViewViewTest, ARowDragsOutOnlyWhenEnabledAndItsObjectAllowsIt)
{
    const DragCase cases[] = {
        {"no candrag", true, true, false, 0, true},
        {"candrag 1", true, true, true, 1, true},
        {"candrag 0", true, true, true, 0, false},
        {"no row object", true, false, false, 0, false},
        {"drag off", false, true, false, 0, false},
    };
    dv->column("a");
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1});
    DataViewComponent* c = show();
    juce::SparseSet<int> rows;
    // The end of a range is not part of it, so this is row 0 alone.
    rows.addRange({0, 1});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        jdataview_setdragenabled(dv->view, k.enabled);
        t_object* obj = k.rowObject ? dragrow_new(k.withCandrag, k.answer) : nullptr;
        // The key is the row's number, 1, and not its index, 0. The case with no row object stores
        // a null here.
        dv->script.rowObjects[1] = obj;
        // An empty description means that no drag starts, so the text alone carries the yes or no.
        const juce::String text = c->getSectionDragSourceDescription(s, rows);
        EXPECT_EQ(text.isNotEmpty(), k.drags);
        if (k.drags) {
            // The text is turned back into the drag it names, and its first object must be the
            // row's own object, not a copy or another row's.
            t_jdrag* drag = jdrag_fromstring(text.toRawUTF8());
            ASSERT_NE(drag, nullptr);
            EXPECT_EQ(jdrag_getobject((t_object*)drag, 0), obj);
        }
        // The script lets go of the pointer before the object is freed, so nothing can hand it out
        // afterwards.
        dv->script.rowObjects.clear();
        if (obj)
            object_free(obj);
    }
}

// ---- the font ----

TEST_F(DataViewViewTest, CharacterHeightBeforeTheFirstComponentMakesItsFontByCharacterHeight)
{
    jdataview_setfontsize(dv->view, 20);
    DataViewComponent* plain = show();
    // Switched between the two components. The one made before keeps its font by plain height, and
    // the one made after takes the new way, though both show the same view.
    jdataview_setusecharheightfont(dv->view, 1);
    DataViewComponent* byCharacters = show();
    EXPECT_FALSE(plain->isUsingCharacterHeightFont());
    EXPECT_TRUE(byCharacters->isUsingCharacterHeightFont());
    // The em is 20 high, so the whole line is higher.
    EXPECT_FLOAT_EQ(plain->getGlobalFont().getHeight(), 20.f);
    EXPECT_GT(byCharacters->getGlobalFont().getHeight(), 20.f);
}

// ---- life beside the view ----

TEST_F(DataViewViewTest, AComponentDeletedBeforeItsDeferredStartIsSkipped)
{
    dv->column("a");
    show();
    show();
    // Both starts are queued; the first component goes before they run.
    shown.erase(shown.begin());
    // The deleted component has left the view's list at once, before the queue has run.
    EXPECT_EQ(dv->view->tables->components.size(), 1u);
    // Runs both queued starts, the one of the deleted component included, which must find nothing
    // left to start.
    drain_queue();
    // The remaining component must have been started properly, which shows in its taking notice of
    // a row added now.
    jdataview_addrow(dv->view, ref(1));
    EXPECT_EQ(shown.front()->getNumRowsForSection(jdataview_defaultsection(dv->view)), 1);
}

TEST_F(DataViewViewTest, AComponentOutlivingItsViewShowsNothingAndAsksNothing)
{
    dv->column("a");
    dv->rows(jdataview_defaultsection(dv->view), {1, 2});
    DataViewComponent* c = show();
    c->updateContent();
    ASSERT_EQ(c->getTable()->getNumRows(), 2);
    // The view goes first here while the fixture still holds the component, so the component has
    // to be cut loose from it.
    dv.reset();
    EXPECT_EQ(c->getDataView(), nullptr);
    // The two rows seen before are gone. A row count left at 2 would have the table ask a freed
    // view for their contents.
    EXPECT_EQ(c->getTable()->getNumRows(), 0);
    picture(c);
}

// ---- clicks and the pointer, in a window ----

struct ShownTable : ShownDataView {};

TEST_F(ShownTable, AClickSelectsTheRowAloneInASingleSelectionViewAndTellsTheClient)
{
    dv->column("a");
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1, 2, 3});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    // Both points are worked out before the first click, so they refer to the layout as it was
    // first shown.
    const juce::Point<int> first = cellCentre(c, s, 0, "a");
    const juce::Point<int> third = cellCentre(c, s, 2, "a");
    click(c, first.x, first.y);
    click(c, third.x, third.y);
    EXPECT_EQ(dv->script.toldOf("selected"),
              (std::vector<std::string>{"selected a 1", "selected a 3"}));
    // The second click replaced the first row's selection, while the client heard of both clicks.
    EXPECT_EQ(c->selectedRowCount(), 1);
    EXPECT_TRUE(c->getTable()->isRowSelectedInSection(s, 2));
}

TEST_F(ShownTable, InAMultipleSelectionViewTheTablesRulesSelectAndTheClientIsStillTold)
{
    jdataview_setcanselectmultiple(dv->view, 1);
    dv->column("a");
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1, 2, 3});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    const juce::Point<int> first = cellCentre(c, s, 0, "a");
    const juce::Point<int> third = cellCentre(c, s, 2, "a");
    click(c, first.x, first.y);
    // Shift has to be held through the whole click, so it is spelled out here as a move, a press
    // and a release.
    const juce::Point<float> at = on(c, third.x, third.y);
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    mouse(at, shift, 0);
    mouse(at, shift, juce::ModifierKeys::leftButtonModifier);
    mouse(at, shift, 0);
    // The client is told of the two rows clicked, not of the range: row 2 becomes selected by the
    // shift click without a message of its own.
    EXPECT_EQ(dv->script.toldOf("selected"),
              (std::vector<std::string>{"selected a 1", "selected a 3"}));
    EXPECT_EQ(c->selectedRowCount(), 3);
}

TEST_F(ShownTable, TheColumnMenuOffersItsItemsAndTellsTheChoice)
{
    t_jcolumn* a = dv->column("a");
    jcolumn_setcustommenu(a, gensym("colmenu"), gensym("colmenuresult"));
    // The dash becomes a separator. It still takes up a number, so "third" is reported as 3
    // although just two items can be chosen.
    dv->script.menu = {"first", "-", "third"};
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    // The menu runs its own loop inside the click, so the test cannot go on until it closes. The
    // watcher acts from within that loop.
    struct Chooser : MenuWatcher<Chooser> {
        std::vector<std::pair<int, std::string>> items;
        bool separator = false;
        void act(juce::Component* menu)
        {
            // The items are recognised by their accessibility role, which leaves the separator out
            // and gives each title as the user would meet it.
            for (juce::Component* child : menu->getChildren())
                if (auto* h = child->getAccessibilityHandler())
                    if (h->getRole() == juce::AccessibilityRole::menuItem)
                        items.push_back({0, h->getTitle().toStdString()});
            viewtest_save_picture(menu->createComponentSnapshot(menu->getLocalBounds()),
                                  "column-menu.png");
            // Down twice passes the separator to the last item.
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        }
    };
    auto chooser = std::make_shared<Chooser>();
    // Posted before the click, because the click does not return until a choice has closed the
    // menu.
    chooser->post();
    const juce::Point<int> cell = cellCentre(c, s, 0, "a");
    click(c, cell.x, cell.y);
    chooser->done = true;
    ASSERT_EQ(chooser->items.size(), 2u);
    EXPECT_EQ(chooser->items[0].second, "first");
    EXPECT_EQ(chooser->items[1].second, "third");
    EXPECT_EQ(dv->script.toldOf("menuresult"), (std::vector<std::string>{"menuresult a 1 3"}));
    // The click goes on to select the row and tell the client.
    EXPECT_EQ(dv->script.toldOf("selected"), (std::vector<std::string>{"selected a 1"}));
}

TEST_F(ShownTable, ThePointerOverACellAsksForItsClueOnceACell)
{
    t_jcolumn* a = dv->column("a");
    t_jcolumn* b = dv->column("b");
    jcolumn_setcellcluemsg(a, gensym("cellclue"));
    jcolumn_setcellcluemsg(b, gensym("cellclue"));
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1, 2});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    const juce::Point<int> first = cellCentre(c, s, 0, "a");
    hover(c, first.x, first.y);
    // Three pixels on is still the same cell, so this move must not ask again.
    hover(c, first.x + 3, first.y);
    const juce::Point<int> beside = cellCentre(c, s, 0, "b");
    // A new column in the same row counts as another cell, and so does a new row in the same
    // column below. Four moves therefore make three questions.
    hover(c, beside.x, beside.y);
    const juce::Point<int> below = cellCentre(c, s, 1, "b");
    hover(c, below.x, below.y);
    EXPECT_EQ(dv->script.toldOf("clue"),
              (std::vector<std::string>{"clue a 1", "clue b 1", "clue b 2"}));
}

// The column's menu runs a loop of its own, in which the client may take the
// view or the window away.
struct Vanishing {
    const char* what;
    bool freeView;    // else the window's patcher view goes, with the component
};

TEST_F(ShownTable, WhatGoesDuringTheColumnMenuIsNotReachedAfterIt)
{
    const Vanishing cases[] = {{"the data view", true}, {"the component", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The last round's patcher view goes before its data view is replaced. The pointer is
        // cleared because it later tells whether the window is still there.
        if (view)
            object_free(view);
        view = nullptr;
        dv = std::make_unique<ScriptedView>();
        t_jcolumn* a = dv->column("a");
        jcolumn_setcustommenu(a, gensym("colmenu"), gensym("colmenuresult"));
        dv->script.menu = {"one", "two"};
        t_jsection* s = jdataview_defaultsection(dv->view);
        dv->rows(s, {1});
        // A box still standing under this name from an earlier round goes before the next window
        // is made.
        if (p.byid("list"))
            object_free(p.byid("list"));
        DataViewComponent* c = showInWindow();
        ASSERT_NE(c, nullptr);
        struct Taker : MenuWatcher<Taker> {
            std::function<void()> take;
            void act(juce::Component* menu)
            {
                // Taken away first and chosen after, so the choice comes back to a component whose
                // view, or which itself, no longer exists. The keys are still needed to end the
                // menu's loop.
                take();
                menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
                menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
            }
        };
        auto taker = std::make_shared<Taker>();
        ViewScript* script = &dv->script;
        size_t told = 0;
        taker->take = [&, k] {
            // Read before anything is freed, because the script is part of the scripted view and
            // goes with it.
            told = script->told.size();
            if (k.freeView) {
                dv.reset();
            } else {
                object_free(view);
                view = nullptr;
            }
        };
        taker->post();
        // Worked out while the component still exists. Press and release are sent separately,
        // since the release may have no window left to go to.
        const juce::Point<float> cell = on(c, cellCentre(c, s, 0, "a").x, cellCentre(c, s, 0, "a").y);
        mouse(cell, {}, 0);
        mouse(cell, {}, juce::ModifierKeys::leftButtonModifier);
        // The press opened the menu; the window may have gone with it.
        if (view)
            mouse(cell, {}, 0);
        time += 1000;
        taker->done = true;
        // In the first case the view and its script are gone, and getting this far is the check.
        // In the second the script is still there and can show whether the choice or the row's
        // selection was reported after all.
        if (dv) {
            EXPECT_EQ(view, nullptr);
            EXPECT_EQ(dv->script.told.size(), told) << "nothing told once the component went";
        }
    }
}

// The clipboard commands act on the text editor of the cell being edited,
// and on no other editor that has the focus.
TEST_F(ShownTable, TheCellCommandsActOnTheEditedCellsEditorOnly)
{
    TestCellMaker cells;
    t_jcolumn* a = dv->column("a");
    jcolumn_setrowcomponentmsg(a, gensym("rowcomp"));
    dv->script.kind = [](const std::string&, long, long*) { return (long)kDataViewCellLabel; };
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    auto* cell = dynamic_cast<TestCell*>(c->getSectionCellComponent(s, id_of(a), 0));
    ASSERT_NE(cell, nullptr);
    auto* inCell = new juce::TextEditor();
    cell->addAndMakeVisible(inCell);
    inCell->setBounds(cell->getLocalBounds());
    inCell->setText("in the cell");
    // A child of the component but of no cell, so it can have the focus inside the data view
    // without being the edited cell's editor.
    auto* elsewhere = new juce::TextEditor();
    c->addAndMakeVisible(elsewhere);
    elsewhere->setBounds(0, 150, 100, 20);
    elsewhere->setText("elsewhere");
    // Makes this the edited cell. That alone is not enough for the commands, as the first check
    // shows: its editor must have the focus too.
    c->setEditSectionCell(s, 0, id_of(a));

    EXPECT_EQ(jdataview_iscelltextselected(dv->view, 1), 0) << "nothing focused yet";
    elsewhere->grabKeyboardFocus();
    // The focus may arrive through the window system, so the loop runs until the editor really has
    // it.
    ASSERT_TRUE(pump_until([&] { return elsewhere->hasKeyboardFocus(false); }));
    EXPECT_EQ(jdataview_iscelltextselected(dv->view, 1), 0);
    jdataview_cellclear(dv->view);
    EXPECT_EQ(elsewhere->getText(), "elsewhere");

    inCell->grabKeyboardFocus();
    ASSERT_TRUE(pump_until([&] { return inCell->hasKeyboardFocus(false); }));
    // Asked with 1, the answer is yes before the test has selected any text. The call with 0 comes
    // after selectAll.
    EXPECT_EQ(jdataview_iscelltextselected(dv->view, 1), 1);
    inCell->selectAll();
    EXPECT_EQ(jdataview_iscelltextselected(dv->view, 0), 1);
    jdataview_cellcopy(dv->view);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "in the cell");
    // The text is still selected after the copy, so clearing empties the editor. The paste then
    // brings it back from the clipboard, which the clearing left alone.
    jdataview_cellclear(dv->view);
    EXPECT_EQ(inCell->getText(), "");
    jdataview_cellpaste(dv->view);
    EXPECT_EQ(inCell->getText(), "in the cell");
    // A parent component does not own its children, so the test takes the editor out and deletes
    // it while the component is still alive.
    c->removeChildComponent(elsewhere);
    delete elsewhere;
}

TEST_F(ShownTable, ADoubleClickTellsTheClient)
{
    dv->column("a");
    t_jsection* s = jdataview_defaultsection(dv->view);
    dv->rows(s, {1, 2});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    const juce::Point<int> second = cellCentre(c, s, 1, "a");
    doubleClick(c, second.x, second.y);
    EXPECT_EQ(dv->script.toldOf("doubleclick"), (std::vector<std::string>{"doubleclick a 2"}));
    // The last selection told is compared, since the clicks making up the double click may report
    // the row more than once.
    EXPECT_EQ(dv->script.toldOf("selectedrow").back(), "selectedrow 2");
}

}  // namespace
