// dataview_paint_test.cpp: the data view's table component painted into
// images: selected rows, row insets, per-cell colours, the stripes below
// the rows, cell text cut with an ellipsis and columns the client paints;
// and its cells behind the cell hook: made, kept, swapped, dropped,
// enabled and edited.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dataview/dataview_view_fixture.h"
#include "kiv/clocks.h"
#include "kiv/objects.h"
#include "support/queue_drain.h"
#include "windows/window_fixture.h"

namespace {

// Colours compare by their 8-bit channels, give or take the rounding of a
// blend.
bool near(juce::Colour a, juce::Colour b, int slack = 2)
{
    // Alpha is left out of the comparison, so a colour that differs in opacity alone still
    // matches.
    return std::abs(a.getRed() - b.getRed()) <= slack &&
           std::abs(a.getGreen() - b.getGreen()) <= slack &&
           std::abs(a.getBlue() - b.getBlue()) <= slack;
}

std::string text_of(juce::Colour c) { return c.toDisplayString(true).toStdString(); }

// A point of the table in the component's picture.
juce::Point<int> in_picture(DataViewComponent* c, juce::Rectangle<int> cell, int dx, int dy)
{
    // The cell's rectangle is in the table's coordinates while the picture is of the whole
    // component, so the corner is converted before the offset is added.
    return c->getLocalPoint(c->getTable(), cell.getPosition()) + juce::Point<int>(dx, dy);
}

juce::Colour pixel(const juce::Image& image, juce::Point<int> at)
{
    return image.getPixelAt(at.x, at.y);
}

// A test adds columns and rows to dv, shows it and samples the picture, with rowArea() and
// in_picture() turning a row into pixels. The section s belongs to the view in dv, so a test that
// replaces dv must fetch s again.
struct Painted : DataViewViewTest {
    // One column "a" 100 wide over rows 1 to 3 of the default section, the
    // grid off so no line crosses what is sampled.
    void SetUp() override
    {
        // The base goes first, because the steps after it work on the view it leaves in dv.
        DataViewViewTest::SetUp();
        jdataview_setdrawgrid(dv->view, 0);
        s = jdataview_defaultsection(dv->view);
    }
    juce::Rectangle<int> rowArea(DataViewComponent* c, int row)
    {
        // The table counts its rows across all sections, so the section's own index is turned into
        // that flat one before the position is asked for.
        int flat = 0;
        c->getTable()->sectionAndRowToRow(s, row, flat);
        return c->getTable()->getRowPosition(flat, true);
    }
    t_jsection* s = nullptr;
};

// ---- selected rows ----

struct Selected {
    long active;
    float alpha;
};

TEST_F(Painted, ASelectedRowIsPaintedAtHalfItsAlphaWhileTheWindowIsInactive)
{
    const Selected cases[] = {{1, 1.f}, {0, 0.5f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.active);
        // The components of the previous pass are dropped before the view they draw from is
        // replaced.
        shown.clear();
        dv = std::make_unique<ScriptedView>();
        dv->column("a");
        s = jdataview_defaultsection(dv->view);
        dv->rows(s, {1, 2});
        t_jrgba blue = rgba(0, 0, 1);
        jdataview_setselectcolor(dv->view, &blue);
        DataViewComponent* c = show();
        object_attr_setchar(c->getPatcherView(), gensym("active"), (char)k.active);
        c->selectRowInSection(s, 1);
        const juce::Image image = picture(c);
        viewtest_save_picture(image, k.active ? "selected-active.png" : "selected-inactive.png");
        const juce::Colour under = c->getTable()->findColour(juce::ListBox::backgroundColourId);
        // The selection colour is mixed over the list's background: over white, an alpha of 0.5
        // would give about 128, 128, 255, and an alpha of 1 pure blue.
        const juce::Colour expected = under.interpolatedWith(juce::Colours::blue, k.alpha);
        const juce::Colour got = pixel(image, in_picture(c, rowArea(c, 1), 50, 9));
        EXPECT_TRUE(near(got, expected)) << text_of(got) << " for " << text_of(expected);
    }
}

// ---- row insets ----

TEST_F(Painted, RowInsetsLeaveTheBandBetweenThemWithWhiteLinesAtTheEdges)
{
    dv->column("a");
    dv->rows(s, {1, 2});
    jdataview_setheight(dv->view, 20);
    jdataview_setrowinset(dv->view, 2, 2);
    t_jrgba red = rgba(1, 0, 0);
    jdataview_setrowcolor1(dv->view, &red);
    DataViewComponent* c = show();
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "row-insets.png");
    const juce::Rectangle<int> row = rowArea(c, 0);
    // The table of lines below is written for a row 20 high, so any other height ends the test
    // here.
    ASSERT_EQ(row.getHeight(), 20);
    struct Line {
        int y;
        // A transparent colour, which {} gives, means that no exact colour is asked for and the
        // line is merely checked for being red or not.
        juce::Colour colour;
        bool red;
    };
    const Line lines[] = {{0, juce::Colours::white, false}, {1, {}, false}, {2, {}, true},
                          {17, {}, true}, {18, {}, false}, {19, juce::Colours::white, false}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.y);
        const juce::Colour got = pixel(image, in_picture(c, row, 50, l.y));
        EXPECT_EQ(near(got, juce::Colours::red), l.red) << text_of(got);
        if (!l.colour.isTransparent()) {
            EXPECT_TRUE(near(got, l.colour)) << text_of(got);
        }
    }
}

// ---- colours by cell ----

TEST_F(Painted, EachCellTakesTheClientsColourAndTheRowColourFillsPastTheLastColumn)
{
    // SetUp prepared the view that is replaced here, so the grid has to be turned off and the
    // section fetched once more.
    dv = std::make_unique<ScriptedView>(true);
    jdataview_setdrawgrid(dv->view, 0);
    s = jdataview_defaultsection(dv->view);
    dv->column("a", 100);
    dv->column("b", 100);
    dv->rows(s, {1, 2});
    // Column "a" is red and any other green, at half strength on odd rows: 0.5 of 255 rounds to
    // 128.
    dv->script.cellColor = [](const std::string& column, long, long odd) {
        return column == "a" ? rgba(odd ? 0.5 : 1, 0, 0) : rgba(0, odd ? 0.5 : 1, 0);
    };
    t_jrgba grey = rgba(0.5, 0.5, 0.5);
    // Both row colours are the same grey, so the strip past the last column, from 200 on, is
    // expected to look alike on the two rows.
    jdataview_setrowcolor1(dv->view, &grey);
    jdataview_setrowcolor2(dv->view, &grey);
    DataViewComponent* c = show(300, 200);
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "cell-colours.png");
    struct Sample {
        int row, x;
        juce::Colour colour;
    };
    // Each x is the middle of a 100 wide stretch. Sampling 45 further right gives 95, 195 and 295:
    // inside "a", inside "b" and past both.
    const Sample samples[] = {
        {0, 50, juce::Colour(255, 0, 0)},   {0, 150, juce::Colour(0, 255, 0)},
        {0, 250, juce::Colour(128, 128, 128)}, {1, 50, juce::Colour(128, 0, 0)},
        {1, 150, juce::Colour(0, 128, 0)},  {1, 250, juce::Colour(128, 128, 128)},
    };
    for (const auto& k : samples) {
        SCOPED_TRACE(std::to_string(k.row) + " " + std::to_string(k.x));
        // Away from the cell's text, at its right.
        const juce::Colour got = pixel(image, in_picture(c, rowArea(c, k.row), k.x + 45, 2));
        EXPECT_TRUE(near(got, k.colour)) << text_of(got);
    }
}

// ---- below the rows ----

TEST_F(Painted, TheStripesBelowTheRowsGoOnFromTheRows)
{
    dv->column("a");
    dv->rows(s, {1, 2, 3});
    t_jrgba one = rgba(1, 1, 0), two = rgba(0, 1, 1);
    jdataview_setrowcolor1(dv->view, &one);
    jdataview_setrowcolor2(dv->view, &two);
    jdataview_setheight(dv->view, 20);
    DataViewComponent* c = show(300, 200);
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "stripes-below.png");
    // Rows 0 and 2 take the even colour, row 1 the odd one; the stripes
    // below go on: odd, even, odd, each a row high.
    const juce::Rectangle<int> last = rowArea(c, 2);
    const juce::Colour expected[] = {juce::Colour(0, 255, 255), juce::Colour(255, 255, 0),
                                     juce::Colour(0, 255, 255)};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        for (int y : {1, 18}) {
            // At 150 the point is clear of the single column. For the first stripe the offsets are
            // 21 and 38 from the top of the last row, near both edges of a 20 high band, so a
            // stripe that is shifted or too short shows up.
            const juce::Point<int> at = in_picture(c, last, 150, 20 * (k + 1) + y);
            EXPECT_TRUE(near(pixel(image, at), expected[k])) << text_of(pixel(image, at)) << " " << y;
        }
    }
}

// ---- text ----

// The height of the ink in the picture's columns between x0 and x1 of a
// row: what is drawn there, top to bottom.
int ink_height(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int top = area.getBottom(), bottom = area.getY() - 1;
    for (int x = area.getX(); x < area.getRight(); x++)
        for (int y = area.getY(); y < area.getBottom(); y++)
            if (!near(image.getPixelAt(x, y), background, 40)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom >= top ? bottom - top + 1 : 0;
}

TEST_F(Painted, TextWiderThanItsCellEndsInAnEllipsis)
{
    dv->column("a", 80);
    dv->rows(s, {1});
    dv->script.text = [](const std::string&, long) { return std::string("WWWWWWWWWWWWWWWWWWWW"); };
    t_jrgba white = rgba(1, 1, 1);
    jdataview_setrowcolor1(dv->view, &white);
    DataViewComponent* c = show(300, 200);
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "ellipsis.png");
    const juce::Rectangle<int> row = rowArea(c, 0);
    const juce::Point<int> origin = in_picture(c, row, 0, 0);
    // Find where the ink ends, then look at the last few columns of it:
    // dots sit low and are short, a letter cut off would stand tall.
    int right = 0;
    // The columns are walked left to right, so the last one assigned is the rightmost with ink.
    // The search stops at 80, the column's width.
    for (int x = origin.x; x < origin.x + 80; x++)
        for (int y = origin.y; y < origin.y + row.getHeight(); y++)
            if (!near(image.getPixelAt(x, y), juce::Colours::white, 40))
                right = x;
    // Ink must reach past the middle of the cell, or the two strips measured next would not be the
    // start and the end of a long text.
    ASSERT_GT(right, origin.x + 40);
    const int dots = ink_height(image, {right - 3, origin.y, 4, row.getHeight()}, juce::Colours::white);
    const int letters = ink_height(image, {origin.x + 4, origin.y, 12, row.getHeight()},
                                   juce::Colours::white);
    EXPECT_GT(dots, 0);
    // The end must stand less than a third as high as the letters: 2 against 9 passes, since 6 <
    // 9, but 3 against 9 does not.
    EXPECT_LT(dots * 3, letters) << "the text's end stands " << dots << " high, its start "
                                 << letters;
}

TEST_F(Painted, AColumnTheClientPaintsNeverAsksForText)
{
    dv->column("a");
    t_jcolumn* b = dv->column("b");
    jcolumn_setcustompaint(b, gensym("paintcell"));
    dv->rows(s, {1, 2});
    DataViewComponent* c = show();
    // The picture itself is not looked at; painting is what makes the table ask its client for
    // texts and send the paint messages.
    picture(c);
    EXPECT_GT(dv->script.textsAsked["a"], 0);
    // count() looks without adding; indexing the map with "b" would create the very entry that
    // must be missing.
    EXPECT_EQ(dv->script.textsAsked.count("b"), 0u);
    EXPECT_EQ(dv->script.toldOf("paint"), (std::vector<std::string>{"paint b 1", "paint b 2"}));
}

TEST_F(Painted, TheGridAndTheSeparatorsAreDrawnInTheGridColour)
{
    // SetUp turned the grid off, so this test has to turn it on again.
    jdataview_setdrawgrid(dv->view, 1);
    jdataview_setpaintcellseparator(dv->view, 1);
    dv->column("a", 100);
    dv->rows(s, {1});
    t_jrgba white = rgba(1, 1, 1);
    jdataview_setrowcolor1(dv->view, &white);
    jdataview_setrowcolor2(dv->view, &white);
    DataViewComponent* c = show(300, 200);
    const juce::Image image = picture(c);
    // White moved a fifth of the way to black is 255 × 0.8 = 204 in each channel. Both row colours
    // are white, so the same value holds in the row and below it.
    const juce::Colour grid = juce::Colours::white.interpolatedWith(juce::Colours::black, 0.2f);
    const juce::Rectangle<int> row = rowArea(c, 0);
    // The column's right edge, in the row and below the rows; the cell's
    // bottom line.
    for (juce::Point<int> at : {in_picture(c, row, 99, 5), in_picture(c, row, 99, 60),
                                in_picture(c, row, 80, row.getHeight() - 1)}) {
        SCOPED_TRACE(at.toString().toStdString());
        EXPECT_TRUE(near(pixel(image, at), grid)) << text_of(pixel(image, at));
    }
}

// ---- cells ----

struct Cells : DataViewViewTest {
    void SetUp() override
    {
        DataViewViewTest::SetUp();
        s = jdataview_defaultsection(dv->view);
        a = dv->column("a");
        jcolumn_setrowcomponentmsg(a, gensym("rowcomp"));
        // The script reads the fixture's map and options when it is asked, so a test can change
        // them after the view is shown and the next refresh sees the new answer. A row missing
        // from the map answers 0.
        dv->script.kind = [this](const std::string&, long row, long* options) {
            *options = options_;
            return kinds_.count(row) ? kinds_[row] : 0;
        };
    }
    TestCell* cellAt(DataViewComponent* c, int row)
    {
        // The cast gives null both when there is no component and when it is not a TestCell.
        return dynamic_cast<TestCell*>(c->getSectionCellComponent(s, (int)jcolumn_getid(a), row));
    }
    t_jsection* s = nullptr;
    t_jcolumn* a = nullptr;
    std::map<long, long> kinds_;
    long options_ = 0;
};

TEST_F(Cells, WithoutTheCellsModuleACellOfAnyKindPaintsAsItsText)
{
    // The view's class installs the cells' maker; this test takes it away.
    struct NoMaker {
        // The old maker is kept and put back by the destructor, so tests that run later still find
        // it, even if this one ends early.
        t_dataview_cellmaker old = dataview_setcellmaker(nullptr);
        ~NoMaker() { dataview_setcellmaker(old); }
    } none;
    kinds_ = {{1, kDataViewCellCheckBox}, {2, kDataViewCellMenu}};
    dv->rows(s, {1, 2});
    DataViewComponent* c = show();
    c->updateContent();
    EXPECT_EQ(cellAt(c, 0), nullptr);
    EXPECT_EQ(cellAt(c, 1), nullptr);
    picture(c);
    EXPECT_GE(dv->script.textsAsked["a"], 2);
}

TEST_F(Cells, ACellIsMadeForItsKindAndOptionsAndDisabledByTheirBit)
{
    // The maker must be in place before the component is shown, or the cells would not be
    // TestCells.
    TestCellMaker cells;
    kinds_ = {{1, kDataViewCellSlider}};
    options_ = kDataViewCellDisabled | 0x3;
    dv->rows(s, {1});
    DataViewComponent* c = show();
    c->updateContent();
    TestCell* cell = cellAt(c, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->kind, kDataViewCellSlider);
    // The whole options value reaches the cell, the disabling bit and the low bits 0x3 together,
    // and the bit alone decides that it is not enabled.
    EXPECT_EQ(cell->options, kDataViewCellDisabled | 0x3);
    EXPECT_FALSE(cell->isEnabled());
    EXPECT_EQ(cell->getRowRef(), ref(1));
    // Placing the cell has to be the first thing it hears, before any other call recorded for it.
    ASSERT_FALSE(cell->heard->calls.empty());
    EXPECT_EQ(cell->heard->calls.front(), "place 0");
}

TEST_F(Cells, AKindOutsideOneToFiveMakesNoCell)
{
    TestCellMaker cells;
    // One kind just above the range, one below it and one far outside.
    kinds_ = {{1, 6}, {2, -1}, {3, 1000}};
    dv->rows(s, {1, 2, 3});
    DataViewComponent* c = show();
    c->updateContent();
    for (int row = 0; row < 3; row++)
        EXPECT_EQ(cellAt(c, row), nullptr) << row;
    // The record of made cells is checked as well, so a cell that was made and then thrown away
    // would not go unnoticed.
    EXPECT_TRUE(TestCell::made().empty());
    picture(c);
    EXPECT_GE(dv->script.textsAsked["a"], 3) << "painted as text";
}

// What a cell refresh does to the cell there, by what the client answers
// then.
struct Refresh {
    const char* what;
    long kindAfter;
    bool newRow;  // the cell's row takes another reference
    // Says whether the very same cell object survives, while the next field says whether any cell
    // is there. Not kept but present means that a new cell took its place.
    bool kept;
    bool present;
};

TEST_F(Cells, ACellChangeKeepsSwapsOrDropsTheCellByTheClientsAnswer)
{
    // The row reference decides between keeping and swapping: a new kind on the same row keeps the
    // old cell, while another row with the same kind gets a new one. Kind 0 leaves no cell.
    const Refresh cases[] = {
        {"same kind, same row", kDataViewCellLabel, false, true, true},
        {"another kind, same row", kDataViewCellMenu, false, true, true},
        {"kind 0", kDataViewCellNone, false, false, false},
        {"another row", kDataViewCellLabel, true, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestCellMaker cells;
        shown.clear();
        dv = std::make_unique<ScriptedView>();
        s = jdataview_defaultsection(dv->view);
        a = dv->column("a");
        jcolumn_setrowcomponentmsg(a, gensym("rowcomp"));
        dv->script.kind = [this](const std::string&, long row, long*) {
            return kinds_.count(row) ? kinds_[row] : 0;
        };
        kinds_ = {{1, kDataViewCellLabel}, {2, kDataViewCellLabel}};
        dv->rows(s, {1, 2});
        DataViewComponent* c = show();
        c->updateContent();
        TestCell* before = cellAt(c, 0);
        ASSERT_NE(before, nullptr);
        // The shared record outlives the cell, so its alive flag can be read after the refresh,
        // when the pointer to the cell itself may be dangling.
        std::shared_ptr<TestCell::Heard> first = before->heardRecord;
        before->edit();
        if (k.newRow) {
            // Sorted backwards, the first row is 2 now; nothing was told.
            jdataview_sort(dv->view, gensym("a"), 0);
            // The displayed order has changed, but the component still holds the cell made for row
            // 1 at index 0. Only the redraw request that follows brings the two together.
            ASSERT_EQ(dv->order(s), (std::vector<long>{2, 1}));
            kinds_[2] = k.kindAfter;
        } else {
            kinds_[1] = k.kindAfter;
        }
        jdataview_redrawcell(dv->view, gensym("a"), k.newRow ? ref(2) : ref(1));
        // The refresh is queued and not done in the call, so the cell is looked at after the queue
        // has run.
        drain_queue();
        TestCell* after = cellAt(c, 0);
        EXPECT_EQ(after != nullptr, k.present);
        EXPECT_EQ(first->alive, k.kept);
        if (after) {
            // Identity is compared through the record, as the old cell may be gone. Holding the
            // first record keeps its address from being used again by a new one.
            EXPECT_EQ(after->heard == first.get(), k.kept);
        }
        // A cell that was editing edits on, kept or swapped.
        if (after) {
            EXPECT_TRUE(after->isEditing());
            EXPECT_EQ(after->heard->calls.back(), "edit");
        }
    }
}

TEST_F(Cells, ARowChangeRefreshesEveryCellOfTheRowInPlace)
{
    TestCellMaker cells;
    // The scripted answer ignores the column, so this second column gets check boxes in the same
    // rows.
    t_jcolumn* b = dv->column("b");
    jcolumn_setrowcomponentmsg(b, gensym("rowcomp"));
    kinds_ = {{1, kDataViewCellCheckBox}, {2, kDataViewCellCheckBox}};
    dv->rows(s, {1, 2});
    DataViewComponent* c = show();
    c->updateContent();
    TestCell* one = cellAt(c, 0);
    TestCell* other = cellAt(c, 1);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(other, nullptr);
    const size_t oneBefore = one->heard->calls.size();
    const size_t otherBefore = other->heard->calls.size();
    jdataview_redrawrow(dv->view, ref(1));
    drain_queue();
    EXPECT_EQ(cellAt(c, 0), one);
    // One more call exactly: the kept cell is placed again once, not made anew and not refreshed
    // twice.
    ASSERT_EQ(one->heard->calls.size(), oneBefore + 1);
    EXPECT_EQ(one->heard->calls.back(), "place 0");
    EXPECT_EQ(other->heard->calls.size(), otherBefore) << "the other row is left alone";
}

TEST_F(Cells, EnablingARowOrACellReachesItsCells)
{
    TestCellMaker cells;
    kinds_ = {{1, kDataViewCellCheckBox}, {2, kDataViewCellCheckBox}};
    dv->rows(s, {1, 2});
    DataViewComponent* c = show();
    c->updateContent();
    // Disabling a row is checked after the queue has run, while the single cell changes below are
    // checked right after the call.
    jdataview_enablerow(dv->view, ref(1), 0);
    drain_queue();
    EXPECT_FALSE(cellAt(c, 0)->isEnabled());
    EXPECT_TRUE(cellAt(c, 1)->isEnabled());
    // The cell can be enabled by itself although its row was disabled just before.
    jdataview_enablecell(dv->view, gensym("a"), ref(1), 1);
    EXPECT_TRUE(cellAt(c, 0)->isEnabled());
    jdataview_enablecell(dv->view, gensym("a"), ref(2), 0);
    EXPECT_FALSE(cellAt(c, 1)->isEnabled());
}

// Editing starts 300 milliseconds of scheduler time after it is asked for;
// asked twice within that, it starts twice, one after the other.
TEST_F(Cells, EditingACellStartsLaterAndEveryTimeItIsAsked)
{
    TestCellMaker cells;
    // A scheduler of the test's own, moved by hand, so the delay is checked to the millisecond
    // without real waiting. The view finds it under "#S".
    t_object* sched = scheduler_new();
    scheduler_settime(sched, 1000.0);
    object_obex_store(dv->view, gensym("#S"), sched);
    kinds_ = {{1, kDataViewCellLabel}};
    dv->rows(s, {1});
    DataViewComponent* c = show();
    c->updateContent();
    TestCell* cell = cellAt(c, 0);
    // Asked at 1000 and again at 1100, the starts fall due at 1300 and 1400. Nothing may have
    // happened at 1299, and the second request does not replace the first.
    jdataview_editcell(dv->view, gensym("a"), ref(1));
    scheduler_settime(sched, 1100.0);
    jdataview_editcell(dv->view, gensym("a"), ref(1));
    scheduler_run(sched, 1299.0);
    EXPECT_FALSE(cell->isEditing());
    scheduler_run(sched, 1300.0);
    EXPECT_TRUE(cell->isEditing());
    scheduler_run(sched, 1400.0);
    long edits = 0;
    for (const std::string& call : cell->heard->calls)
        edits += call == "edit";
    EXPECT_EQ(edits, 2);
    // The order matters: the view lets go of the scheduler, then the components and the view are
    // destroyed, and the scheduler is freed last, when nothing that used it remains.
    object_obex_store(dv->view, gensym("#S"), nullptr);
    shown.clear();
    dv.reset();
    object_free(sched);
}

TEST_F(Cells, TheTooltipIsTheClientsText)
{
    dv->rows(s, {1});
    dv->script.tooltip = "about row one";
    DataViewComponent* c = show();
    EXPECT_EQ(c->getSectionCellTooltip(s, 0, (int)jcolumn_getid(a)), "about row one");
}

// ---- a picture of a plain table in a window ----

struct ShownPicture : ShownDataView {};

TEST_F(ShownPicture, ATableWithSectionsLooksAsItShould)
{
    dv->column("name", 120);
    dv->column("value", 80);
    t_jsection* one = dv->section("Fruit");
    t_jsection* two = dv->section("Vegetables");
    dv->rows(one, {1, 2});
    dv->rows(two, {3, 4});
    dv->script.text = [](const std::string& column, long row) {
        // The array is indexed by row reference, which starts at 1, so entry 0 is a filler and
        // references must stay within 1 to 4. Row 3 reads "carrot" and "30".
        static const char* names[] = {"", "apple", "banana", "carrot", "leek"};
        return column == "name" ? std::string(names[row]) : std::to_string(row * 10);
    };
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    // Index 1 in the first section is reference 2, so the row of "banana" is the selected one.
    c->selectRowInSection(one, 1);
    settle();
    // No pixel is checked here; the picture is saved to be looked at.
    viewtest_save_picture(c->createComponentSnapshot(c->getLocalBounds()), "sections.png");
}

}  // namespace
