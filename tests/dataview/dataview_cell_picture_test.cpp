// dataview_cell_picture_test.cpp: a table of every kind of cell this module
// makes, enabled and disabled, pictured in a window for a person to judge.

#include <gtest/gtest.h>

#include "dataview/cell_check.h"
#include "dataview/cell_colour.h"
#include "dataview/cell_menu.h"
#include "dataview/cell_slider.h"
#include "dataview/dataview_cells_fixture.h"

namespace {

// Gives ten rows of one column a kind, options and value each through the client's script, shows
// them in a window and saves a snapshot for a person to look at. The fixture has already added
// rows 1 to 3, so the test adds 4 to 10 once the script can answer for them. A few cells are then
// checked by code: two tick boxes, one swatch's pixel and one disabled menu. Cells are looked up
// by position from 0, so row 5 is position 4.
TEST_F(CellsShown, EveryKindOfCellIsPicturedEnabledAndDisabled)
{
    const long off = kDataViewCellDisabled;
    CellScript& s = cells->script;
    s.rowKinds = {
        {1, {kDataViewCellCheckBox, 0}},
        {2, {kDataViewCellCheckBox, 0}},
        {3, {kDataViewCellSlider, kSliderCellUnitRange}},
        {4, {kDataViewCellSlider, kSliderCellUnitRange | kSliderCellNoTextBox}},
        {5, {kDataViewCellColour, 0}},
        {6, {kDataViewCellColour, 0}},
        {7, {kDataViewCellMenu, 0}},
        {8, {kDataViewCellMenu, kMenuCellIndexValue}},
        {9, {kDataViewCellMenu, off}},
        {10, {kDataViewCellCheckBox, off}},
    };
    s.values = {
        {1, atoms_of({"1"})},
        {2, atoms_of({"0"})},
        {3, atoms_of({"0.3"})},
        {4, atoms_of({"0.7"})},
        {5, atoms_of({"0.2", "0.6", "1.0"})},
        {6, atoms_of({"1.0", "0.3", "0.1", "0.5"})},
        {7, atoms_of({"apple"})},
        {8, atoms_of({"1"})},
        {9, atoms_of({"disabled"})},
        {10, atoms_of({"1"})},
    };
    // Row 8 alone has a menu scripted; for rows 7 and 9 the client returns without filling in any
    // items. The empty flags and -1 mean no enabled flags are answered and no item is reported as
    // checked.
    s.menus[8] = {{"first", "second", "third"}, {}, -1};
    for (long n = 4; n <= 10; n++)
        jdataview_addrowtosection(cells->view, cells->section, ref(n));
    jcolumn_setwidth(cells->column, 160);
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(flush_messages());
    settle();
    const juce::Image image = c->createComponentSnapshot(c->getLocalBounds());
    viewtest_save_picture(image, "cells-every-kind.png");

    // The ticked box shows its tick where the unticked one shows none.
    auto* ticked = cell_of<CheckBoxCustomComponent>(c, *cells, 0);
    auto* unticked = cell_of<CheckBoxCustomComponent>(c, *cells, 1);
    ASSERT_NE(ticked, nullptr);
    ASSERT_NE(unticked, nullptr);
    EXPECT_TRUE(ticked->getButton().getToggleState());
    EXPECT_FALSE(unticked->getButton().getToggleState());
    // The swatch's middle is its colour over the checks.
    auto* swatch = cell_of<ColorCustomComponent>(c, *cells, 4);
    ASSERT_NE(swatch, nullptr);
    // The snapshot covers the whole component, so the swatch's middle has to be turned into the
    // component's coordinates before a pixel is read.
    const juce::Point<int> mid =
        c->getLocalPoint(swatch, juce::Point<int>(swatch->getWidth() / 2, swatch->getHeight() / 2));
    const juce::Colour seen = image.getPixelAt(mid.x, mid.y);
    // Row 5 holds 0.2, 0.6 and 1.0; times 255 that is 51, 153 and 255. The margin of 3 allows for
    // rounding in the drawing.
    EXPECT_NEAR(seen.getRed(), 51, 3);
    EXPECT_NEAR(seen.getGreen(), 153, 3);
    EXPECT_NEAR(seen.getBlue(), 255, 3);
    EXPECT_FALSE(cell_of<MenuCustomComponent>(c, *cells, 8)->isEnabled());
}

}  // namespace
