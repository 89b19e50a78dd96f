// dataview_cell_base_test.cpp: what every cell shares: the maker's kinds,
// where a cell stands and what it hears of clicks, its separators, and a
// label editor that "just went away" on the view clock.

#include <gtest/gtest.h>

#include "dataview/cell_check.h"
#include "dataview/cell_colour.h"
#include "dataview/cell_label.h"
#include "dataview/cell_menu.h"
#include "dataview/cell_slider.h"
#include "dataview/dataview_cells_fixture.h"
#include "view/view_clock.h"

namespace {

// Checks the behaviour shared by the data view's cells through their common base,
// DataTableComponent. Cells come either straight from the maker, owned by the test, or from a
// shown view whose scripted client notes what it is told. Calls on a cell are then compared with
// those notes, with pixels painted into an image, or with the answer at a set time on the view
// clock. A cell from the maker can outlive its view, and one test relies on that.
struct Made {
    long kind;
    const char* cls;  // null: no cell
};

TEST_F(CellsHeadless, TheMakerMakesKindsOneToFiveAndNothingElse)
{
    DataViewComponent* c = show();
    ASSERT_NE(c, nullptr);
    const Made cases[] = {
        {kDataViewCellCheckBox, "check box"}, {kDataViewCellSlider, "slider"},
        {kDataViewCellColour, "colour"},      {kDataViewCellMenu, "menu"},
        {kDataViewCellLabel, "label"},        {kDataViewCellNone, nullptr},
        {6, nullptr},                         {-1, nullptr},
        {0x7fffffff, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        // The maker hands over ownership, so the unique_ptr frees each cell at the end of its
        // turn. The value 0x3 only has to come back unchanged from getOptions.
        std::unique_ptr<DataViewCellComponent> cell(datatable_makecell(c, k.kind, 0x3));
        if (!k.cls) {
            EXPECT_EQ(cell, nullptr);
            continue;
        }
        auto* base = dynamic_cast<DataTableComponent*>(cell.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->getOptions(), 0x3);
        EXPECT_EQ(base->getView(), c);
        const std::string cls = k.cls;
        // Each of the five casts is compared with the expected name, so a slider must pass the
        // slider cast and also fail the other four.
        EXPECT_EQ(dynamic_cast<CheckBoxCustomComponent*>(base) != nullptr, cls == "check box");
        EXPECT_EQ(dynamic_cast<SliderCustomComponent*>(base) != nullptr, cls == "slider");
        EXPECT_EQ(dynamic_cast<ColorCustomComponent*>(base) != nullptr, cls == "colour");
        EXPECT_EQ(dynamic_cast<MenuCustomComponent*>(base) != nullptr, cls == "menu");
        EXPECT_EQ(dynamic_cast<LabelCustomComponent*>(base) != nullptr, cls == "label");
    }
    // The view's class installed the maker.
    EXPECT_EQ(dataview_getcellmaker(), &datatable_makecell);
}

TEST_F(CellsHeadless, ACellKnowsWhereItStandsAndReportsItsClicksThere)
{
    cells->script.kind = kDataViewCellMenu;
    DataViewComponent* c = show();
    auto* cell = cell_of<DataTableComponent>(c, *cells, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getSection(), cells->section);
    EXPECT_EQ(cell->getRow(), 2);
    EXPECT_EQ(cell->getColumnId(), cells->columnId());
    // Row positions count from zero and the fixture's references from one, so position 2 holds
    // reference 3. The click is reported by reference, not by position.
    EXPECT_EQ(cell->getRowRef(), ref(3));
    // Empties the notes made while the view was built, so the comparison below sees the click
    // alone.
    cells->heard();
    cell->notifyClicked();
    EXPECT_EQ(cells->heard(), std::vector<std::string>{"selected 3"});
    EXPECT_EQ(c->selectedRowCount(), 1);
    // A cell whose view has gone reports nothing.
    std::unique_ptr<DataViewCellComponent> orphan(datatable_makecell(c, kDataViewCellMenu, 0));
    // Destroys the view component while the test still owns the orphan. From here c dangles, and
    // only the orphan may be used.
    shown.clear();
    auto* left = dynamic_cast<DataTableComponent*>(orphan.get());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getView(), nullptr);
    left->notifyClicked();
    left->notifyContextualClicked();
    // Placing a cell normally makes it read its value; without a view it must return without
    // asking or telling the client anything.
    left->setSectionRowAndColumn(cells->section, 0, cells->columnId());
    EXPECT_EQ(cells->heard(), std::vector<std::string>{});
}

struct Separators {
    const char* what;
    long separatorFlag;  // the view's paint-cell-separator flag
    bool bottomLine;
};

TEST_F(CellsHeadless, EveryCellDrawsItsRightSeparatorAndTheBottomLineWhenTheViewDoes)
{
    const Separators cases[] = {{"no bottom line", 0, false}, {"a bottom line", 1, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        shown.clear();
        cells->script.kind = kDataViewCellMenu;
        // Set before show(), so the new component is built with the flag already in place.
        jdataview_setpaintcellseparator(cells->view, (char)k.separatorFlag);
        DataViewComponent* c = show();
        auto* cell = cell_of<DataTableComponent>(c, *cells, 0);
        ASSERT_NE(cell, nullptr);
        juce::Image image(juce::Image::ARGB, cell->getWidth(), cell->getHeight(), true);
        {
            // The inner scope ends the Graphics before pixels are read, so that anything it holds
            // back has reached the image.
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            cell->paintEntireComponent(g, false);
        }
        // Black at 0.2 over white leaves about 255 x 0.8 = 204 in the green channel. The tolerance
        // of 2 below absorbs rounding.
        const int grid = juce::Colours::white.overlaidWith(juce::Colours::black.withAlpha(0.2f))
                             .getGreen();
        EXPECT_NEAR(image.getPixelAt(image.getWidth() - 1, 3).getGreen(), grid, 2);
        // Sampled away from the right edge, so the right separator cannot pass for a bottom line;
        // without the flag the pixel stays white at 255.
        EXPECT_NEAR(image.getPixelAt(60, image.getHeight() - 1).getGreen(),
                    k.bottomLine ? grid : 255, 2);
    }
}

struct WentAway {
    const char* what;
    bool dismissed;
    double after;  // ms on the view clock
    bool justNow;
};

TEST_F(CellsHeadless, ALabelEditorJustWentAwayForFiftyMillisecondsOnTheViewClock)
{
    DataViewComponent* c = show();
    ASSERT_NE(c, nullptr);
    const WentAway cases[] = {
        {"never dismissed", false, 0, false}, {"at once", true, 0, true},
        {"49 ms on", true, 49, true},          {"50 ms on", true, 50, false},
        {"a second on", true, 1000, false},
    };
    // Holds the view clock so that it moves only by the steps below, which makes the edge between
    // 49 and 50 ms exact.
    viewclock_test_hold(1);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A new cell for each case carries no earlier dismissal. The clock is not set back between
        // cases, so each dismissal counts from wherever the clock then stands.
        std::unique_ptr<DataViewCellComponent> made(datatable_makecell(c, kDataViewCellMenu, 0));
        auto* cell = dynamic_cast<DataTableComponent*>(made.get());
        ASSERT_NE(cell, nullptr);
        if (k.dismissed)
            cell->labelWentAway();
        viewclock_test_step(k.after);
        EXPECT_EQ(cell->labelJustWentAway(), k.justNow);
    }
    // Lets the clock run again for the tests that follow.
    viewclock_test_hold(0);
}

}  // namespace
