// dataview_cell_slider_test.cpp: the slider cell: its range and value box by
// option, the one echo of a value the view sets, and a drag writing every
// value it passes without a begin-change or end-change.

#include <gtest/gtest.h>

#include "dataview/cell_slider.h"
#include "dataview/dataview_cells_fixture.h"

namespace {

// Checks slider cells by comparing what the slider shows with the lines the scripted client notes.
// A table of cases covers range, value box and the value echoed back, with a new headless view for
// each case. Two further tests drag the slider in a real window: one reads the rising values, the
// other deletes the row from inside the first write. Slider notices may arrive through the message
// loop, so each test flushes messages before it reads what the client was told.
struct Echo {
    const char* what;
    long options;
    const char* value;  // null: the client answers nothing
    double minimum, maximum;
    bool textBox;
    // What the client hears once the slider's own notice has come.
    std::vector<std::string> told;
};

TEST_F(CellsHeadless, ASliderTakesItsRangeByOptionAndEchoesAValueSetFromTheViewOnce)
{
    const Echo cases[] = {
        {"the toolkit's range", 0, "3", 0, 10, true, {"set 1 3"}},
        {"the range 0 to 1", kSliderCellUnitRange, "0.25", 0, 1, true, {"set 1 0.25"}},
        {"no value box", kSliderCellNoTextBox | kSliderCellUnitRange, "0.5", 0, 1, false,
         {"set 1 0.5"}},
        {"a value where the slider stands", 0, "0", 0, 10, true, {}},
        {"no answer, read as 0", 0, nullptr, 0, 10, true, {}},
        {"a value past the range, clamped", kSliderCellUnitRange, "4.0", 0, 1, true, {"set 1 1"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The last case's components go before the view they show is replaced, the same order the
        // fixture keeps in its teardown.
        shown.clear();
        cells = std::make_unique<CellView>();
        cells->script.kind = kDataViewCellSlider;
        cells->script.options = k.options;
        // Without an entry for row 1 the client returns without touching the count or the atoms.
        // Rows 2 and 3 have no entry in any case, and the expected lists hold no line for them.
        if (k.value)
            cells->script.values[1] = atoms_of({k.value});
        DataViewComponent* c = show();
        auto* cell = cell_of<SliderCustomComponent>(c, *cells, 0);
        ASSERT_NE(cell, nullptr);
        juce::Slider& slider = cell->getSlider();
        EXPECT_EQ(slider.getMinimum(), k.minimum);
        EXPECT_EQ(slider.getMaximum(), k.maximum);
        EXPECT_EQ(slider.getTextBoxPosition() != juce::Slider::NoTextBox, k.textBox);
        EXPECT_EQ(slider.getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ(slider.getBounds(), cell->getLocalBounds().reduced(2));
        EXPECT_EQ(slider.getTextFromValue(0.3), "0.300");
        ASSERT_TRUE(flush_messages());
        // The whole list is compared, so a second echo or a begin or end line fails too. For the
        // clamped case 4.0 becomes 1 in the range 0 to 1, and the client notes "set 1 1".
        EXPECT_EQ(cells->heard(), k.told);
    }
}

TEST_F(CellsShown, DraggingASliderWritesEveryValueItPassesWithoutAChange)
{
    cells->script.kind = kDataViewCellSlider;
    cells->script.options = kSliderCellNoTextBox | kSliderCellUnitRange;
    cells->script.values[1] = atoms_of({"0.0"});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    auto* cell = cell_of<SliderCustomComponent>(c, *cells, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(flush_messages());
    // Drops whatever was told while the cell was being set up, so that only the drag's lines are
    // counted.
    cells->heard();
    const int y = cell->getHeight() / 2;
    const juce::Point<int> from = inCell(c, 0, 10, y);
    // The pointer first arrives with no button down, then presses at the same place, moves right
    // in three steps and lets go at the last one.
    mouse(on(c, from.x, from.y), {}, 0);
    mouse(on(c, from.x, from.y), {}, juce::ModifierKeys::leftButtonModifier);
    for (int dx : {20, 40, 60})
        mouse(on(c, from.x + dx, from.y), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(on(c, from.x + 60, from.y), {}, 0);
    time += 1000;
    ASSERT_TRUE(flush_messages());
    const std::vector<std::string> told = cells->heard();
    ASSERT_GE(told.size(), 3u);
    // Starts below the range's minimum of 0, so a first value of 0 still counts as rising.
    double last = -1;
    for (const std::string& line : told) {
        SCOPED_TRACE(line);
        // A "begin 1" or "end 1" line fails here, which is how the test proves that no change is
        // opened or closed around the drag.
        ASSERT_EQ(line.rfind("set 1 ", 0), 0u);
        const double v = std::stod(line.substr(6));
        // Strictly greater: the drag only moves right, so a value written twice would fail as well
        // as one that falls.
        EXPECT_GT(v, last);
        last = v;
    }
    EXPECT_DOUBLE_EQ(last, cell->getSlider().getValue());
}

TEST_F(CellsShown, ASliderWhoseRowGoesAtTheFirstValueOfADragIsNotReached)
{
    cells->script.kind = kDataViewCellSlider;
    cells->script.options = kSliderCellNoTextBox | kSliderCellUnitRange;
    cells->script.values[1] = atoms_of({"0.0"});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    // A safe pointer turns null when the component is deleted, so the test can ask about the cell
    // after its row has gone.
    juce::Component::SafePointer<SliderCustomComponent> cell =
        cell_of<SliderCustomComponent>(c, *cells, 0);
    ASSERT_NE(cell.getComponent(), nullptr);
    ASSERT_TRUE(flush_messages());
    cells->heard();
    CellView* v = cells.get();
    bool done = false;
    // The hook runs inside the client's setvalue, so the row is deleted while the slider's write
    // is still under way. The flag is set before the deletion, so a line told during it cannot
    // delete again.
    v->script.hearing = [&, v](const std::string& line) {
        if (!done && line.rfind("set 1 ", 0) == 0) {
            done = true;
            jdataview_deleterow(v->view, ref(1));
        }
    };
    // Worked out before the drag, while the cell still exists to give its height and position 0 is
    // still row 1.
    const juce::Point<int> from = inCell(c, 0, 10, cell->getHeight() / 2);
    mouse(on(c, from.x, from.y), {}, 0);
    mouse(on(c, from.x, from.y), {}, juce::ModifierKeys::leftButtonModifier);
    // The drag goes on after the row may have gone, to show that later moves reach neither the old
    // cell nor the row that takes its place.
    for (int dx : {20, 40})
        mouse(on(c, from.x + dx, from.y), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(on(c, from.x + 40, from.y), {}, 0);
    time += 1000;
    ASSERT_TRUE(flush_messages());
    EXPECT_EQ(cell.getComponent(), nullptr);
    const std::vector<std::string> told = cells->heard();
    // Just the write that triggered the deletion is noted; a further value, or an end line, would
    // make the count more than one.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("set 1 ", 0), 0u) << told[0];
}

}  // namespace
