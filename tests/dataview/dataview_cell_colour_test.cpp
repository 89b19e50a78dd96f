// dataview_cell_colour_test.cpp: the colour cell: the colour its values
// give, a gesture in the colour panel as one change, the panel closing or
// going to another cell in the middle of one, drops of colours and
// attributes, a disabled swatch, and cells deleted while attached.

#include <gtest/gtest.h>

#include "dataview/cell_colour.h"
#include "dataview/dataview_cells_fixture.h"
#include "kiv/jdrag.h"
#include "kiv/juce_interop.h"
#include "shell/panels.h"
#include "support/test_drag.h"

namespace {

// Drives colour cells through the one colour panel they share and compares what the scripted
// client hears with the expected lines. Opening a cell makes its proxy the panel's client; a
// colour picked in the panel then travels through the proxy to the cell, which writes it to its
// row between a begin and an end. Tests set c from show() before calling cell(), which looks the
// cell up afresh each time. The panel belongs to no single test, so it has to be closed after each
// one.
struct ColourCells : CellsHeadless {
    void SetUp() override
    {
        CellsHeadless::SetUp();
        colorpanel_initclass();
        cells->script.kind = kDataViewCellColour;
    }
    void TearDown() override
    {
        CellsHeadless::TearDown();
        // The fixture does not own the panel, so an open one would carry over into the next test.
        cocoa_utils_colorpanel_close();
        settle();
    }
    ColorCustomComponent* cell(int row = 0) { return cell_of<ColorCustomComponent>(c, *cells, row); }
    // A colour the panel reports, as a gesture in it does.
    void pick(double r, double g, double b, double a = 1)
    {
        // The message takes a pointer to four doubles in the order red, green, blue, alpha. The
        // array lives only for this call.
        double rgba[4] = {r, g, b, a};
        object_method(colorpanel_get(), gensym("colorchanged"), rgba);
    }
    // Ends the gesture; without it or a closing panel, the change begun by the first pick stays
    // open.
    void release() { colorpanel_mouseup(colorpanel_get()); }
    DataViewComponent* c = nullptr;
};

// An empty list and answers = false are different cases: the first keeps an empty entry for the
// row, the second removes the entry.
struct Shown {
    const char* what;
    std::vector<t_atom> values;
    long claimed;  // the count the client answers, -1 for what it wrote
    juce::Colour colour;
    bool answers = true;  // else the client answers nothing for the cell
};

TEST_F(ColourCells, AColourCellShowsThreeOrFourValuesAndKeepsItsColourForFewer)
{
    const juce::Colour none;  // the toolkit's default colour
    const juce::Colour red(255, 0, 0);
    // Integer 1 must read as 1.0 and so give 255, not 1/255. The claimed count of 100 comes with
    // only four real values, so the cell must limit it to what it has room for; here that gives
    // opaque cyan.
    const Shown cases[] = {
        {"four values", atoms_of({"1.0", "0.0", "0.0", "0.5"}), -1,
         juce::Colour::fromFloatRGBA(1, 0, 0, 0.5f)},
        {"three values: opaque", atoms_of({"0.0", "0.0", "1.0"}), -1, juce::Colour(0, 0, 255)},
        {"integers read as floats", atoms_of({"0", "1", "0"}), -1, juce::Colour(0, 255, 0)},
        {"two values", atoms_of({"1.0", "1.0"}), -1, none},
        {"no values", {}, -1, none},
        {"a count above the capacity", atoms_of({"0.0", "1.0", "1.0", "1.0"}), 100,
         juce::Colour(0, 255, 255)},
        {"no answer", {}, -1, red, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        shown.clear();
        // Set before show(), because the new cell reads its value as it is put in place.
        cells->script.values[1] = k.values;
        cells->script.claimedCount = k.claimed;
        c = show();
        ASSERT_NE(cell(), nullptr);
        if (!k.answers) {
            // Shown red first, then told again where it stands with no answer.
            cells->script.values[1] = atoms_of({"1.0", "0.0", "0.0"});
            cell()->setSectionRowAndColumn(cells->section, 0, cells->columnId());
            // With the entry gone the client gives no values, and the cell must stay red instead
            // of falling back to the default colour.
            cells->script.values.erase(1);
            cell()->setSectionRowAndColumn(cells->section, 0, cells->columnId());
        }
        EXPECT_EQ(cell()->getColour(), k.colour) << cell()->getColour().toDisplayString(true);
        // Reading a colour, even twice over, must not write it back to the client.
        EXPECT_EQ(cells->heard(), std::vector<std::string>{});
    }
}

TEST_F(ColourCells, AGestureInThePanelIsOneChangeOfFourFloatsAlsoWhenThePanelCloses)
{
    struct Gesture {
        const char* what;
        bool closeMidway;  // else the mouse goes up in the panel
    };
    const Gesture cases[] = {{"released", false}, {"the panel closed midway", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        shown.clear();
        cells->script.values[1] = atoms_of({"0.0", "0.0", "0.0"});
        c = show();
        ASSERT_NE(cell(), nullptr);
        // The Return key opens the panel as a click would, so no window or mouse is needed.
        EXPECT_TRUE(cell()->returnKeyPressed());
        ASSERT_NE(cell()->getColorProxy(), nullptr);
        EXPECT_EQ(colorpanel_getclient(), (t_object*)cell()->getColorProxy());
        EXPECT_TRUE(cell()->isSelectorShown());
        pick(0.5, 0.25, 0, 1);
        pick(0.75, 0.5, 0.25, 0.5);
        if (k.closeMidway)
            object_method(colorpanel_get(), gensym("panelclosing"));
        else
            release();
        // The first pick opens the change and the second only adds a write, so two picks give one
        // begin, two sets and one end. Alpha is always the fourth value, although the row started
        // with three.
        EXPECT_EQ(cells->heard(), (std::vector<std::string>{"begin 1", "set 1 0.5 0.25 0 1",
                                                            "set 1 0.75 0.5 0.25 0.5",
                                                            "end 1"}));
        // Letting the mouse go ends the change but keeps the cell attached; closing the panel ends
        // the change and also drops the proxy.
        EXPECT_EQ(cell()->isSelectorShown(), !k.closeMidway);
        EXPECT_EQ(cell()->getColorProxy() == nullptr, k.closeMidway);
        // The next gesture is a change of its own; once closed, the cell
        // hears nothing more.
        pick(0, 0, 1, 1);
        release();
        EXPECT_EQ(cells->heard(), k.closeMidway ? std::vector<std::string>{}
                                                : (std::vector<std::string>{"begin 1",
                                                                            "set 1 0 0 1 1",
                                                                            "end 1"}));
        // Opened again, a new proxy takes the panel.
        EXPECT_TRUE(cell()->returnKeyPressed());
        EXPECT_EQ(colorpanel_getclient(), (t_object*)cell()->getColorProxy());
        pick(1, 1, 1, 1);
        release();
        EXPECT_EQ(cells->heard(),
                  (std::vector<std::string>{"begin 1", "set 1 1 1 1 1", "end 1"}));
    }
}

// The panel has one client at a time, so opening it for the second cell has to finish the first
// cell's change, although the mouse never went up.
TEST_F(ColourCells, AnotherCellTakingThePanelEndsTheFirstCellsGesture)
{
    cells->script.values[1] = atoms_of({"0.0", "0.0", "0.0"});
    cells->script.values[2] = atoms_of({"1.0", "1.0", "1.0"});
    c = show();
    ASSERT_NE(cell(1), nullptr);
    cell(0)->returnKeyPressed();
    pick(0.5, 0.5, 0.5, 1);
    cell(1)->returnKeyPressed();
    EXPECT_FALSE(cell(0)->isSelectorShown());
    EXPECT_TRUE(cell(1)->isSelectorShown());
    pick(0, 0, 0, 1);
    release();
    // "end 1" comes before "begin 2": the two rows' changes follow one another and never overlap.
    EXPECT_EQ(cells->heard(),
              (std::vector<std::string>{"begin 1", "set 1 0.5 0.5 0.5 1", "end 1", "begin 2",
                                        "set 2 0 0 0 1", "end 2"}));
}

struct Vanishing {
    const char* what;
    const char* on;  // the line the client acts at; null: between gestures
    bool component;  // the whole component, else the cell's row
    std::vector<std::string> told;
};

TEST_F(ColourCells, ACellDeletedWhileThePanelWorksForItHearsNoMore)
{
    // A gesture cut short by the cell's going ends with it, unless its row
    // has gone.
    const Vanishing cases[] = {
        {"its row at the first write", "set 1 0.5 0.5 0.5 1", false,
         {"begin 1", "set 1 0.5 0.5 0.5 1"}},
        {"the component at the first write", "set 1 0.5 0.5 0.5 1", true,
         {"begin 1", "set 1 0.5 0.5 0.5 1", "end 1"}},
        {"the component in mid-gesture", nullptr, true,
         {"begin 1", "set 1 0.5 0.5 0.5 1", "end 1"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        shown.clear();
        // A new client and view for each case, since an earlier case may have deleted row 1. The
        // component was cleared first because it shows the old view.
        cells = std::make_unique<CellView>();
        cells->script.kind = kDataViewCellColour;
        cells->script.values[1] = atoms_of({"0.0", "0.0", "0.0"});
        c = show();
        ASSERT_NE(cell(), nullptr);
        // Becomes null when the component is deleted, so the test can ask whether the cell is gone
        // without touching freed memory.
        juce::Component::SafePointer<ColorCustomComponent> alive(cell());
        bool done = false;
        CellView* v = cells.get();
        v->script.hearing = [&, v](const std::string& line) {
            if (done || !k.on || line != k.on)
                return;
            // Set before the deletion, because deleting the component makes the client hear "end
            // 1" and so calls this function again from within.
            done = true;
            if (k.component)
                shown.clear();
            else
                jdataview_deleterow(v->view, ref(1));
        };
        cell()->returnKeyPressed();
        // In the first two cases the cell is deleted inside this call, while its own write is
        // still running, so it may not use its members once the write returns.
        pick(0.5, 0.5, 0.5, 1);
        if (!k.on)
            shown.clear();
        EXPECT_EQ(alive.getComponent(), nullptr);
        // The proxy went with the cell: the panel works for no one.
        EXPECT_EQ(colorpanel_getclient(), nullptr);
        pick(0.25, 0.25, 0.25, 1);
        release();
        // The notes were not emptied since the start of the case, so this also proves that the
        // last pick and release told the client nothing.
        EXPECT_EQ(cells->heard(), k.told);
    }
}

// Being interested does not mean writing: an attribute is accepted yet leaves the value alone, and
// so does a colour item that carries no values.
struct Dropped {
    const char* what;
    const char* role;  // of a test drag's item; null: a colour drag
    bool interested;
    std::vector<std::string> told;
};

TEST_F(ColourCells, AColourDroppedOnTheCellIsWrittenOnceAndAnAttributeOnlyClearsTheHighlight)
{
    jdrag_initclass();
    const Dropped cases[] = {
        {"a colour", nullptr, true, {"begin 1", "set 1 0 0.5 1 1", "end 1"}},
        {"an attribute", "attribute", true, {}},
        {"a colour without values", "color", true, {}},
        {"a file", "file", false, {}},
    };
    cells->script.values[1] = atoms_of({"0.0", "0.0", "0.0"});
    c = show();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(cell(), nullptr);
        // Declared outside the branch so that the drag lives to the end of the turn; its
        // description only names it, and is of use only while it exists.
        std::unique_ptr<Drag> drag;
        juce::String description;
        if (k.role) {
            drag = std::make_unique<Drag>("item", k.role);
            description = jdrag_tostring(drag->drag);
        } else {
            // A colour drag carries its components in the text itself, so 0, 0.5, 1, 1 comes back
            // in the write as "set 1 0 0.5 1 1".
            description = jdrag_color_tostring(0, 0.5, 1, 1)->name;
        }
        const juce::DragAndDropTarget::SourceDetails details(description, nullptr, {4, 4});
        EXPECT_EQ(cell()->isInterestedInDragSource(details), k.interested);
        // JUCE enters and drops only on an interested target. The test calls both for the file
        // too, to show that any drop clears the highlight and that a file is never written.
        cell()->itemDragEnter(details);
        EXPECT_TRUE(cell()->isDragOver());
        cell()->itemDropped(details);
        EXPECT_FALSE(cell()->isDragOver());
        EXPECT_EQ(cells->heard(), k.told);
    }
    // Text that names no live drag interests no cell.
    EXPECT_FALSE(cell()->isInterestedInDragSource(
        juce::DragAndDropTarget::SourceDetails(juce::String("0x1234"), nullptr, {})));
}

TEST_F(ColourCells, ADisabledColourCellOpensNothingAndTakesNoDrop)
{
    cells->script.options = kDataViewCellDisabled;
    cells->script.values[1] = atoms_of({"0.0", "0.0", "0.0"});
    c = show();
    ASSERT_NE(cell(), nullptr);
    EXPECT_FALSE(cell()->isEnabled());
    // The client is noted beforehand instead of taken to be null, since the panel is shared; the
    // disabled cell must leave it as it was.
    const t_object* before = colorpanel_getclient();
    cell()->returnKeyPressed();
    EXPECT_EQ(cell()->getColorProxy(), nullptr);
    EXPECT_EQ(colorpanel_getclient(), before);
    const juce::DragAndDropTarget::SourceDetails details(
        juce::String(jdrag_color_tostring(0, 0.5, 1, 1)->name), nullptr, {4, 4});
    // Refusing interest is enough to refuse the drop, as JUCE then never delivers it. An enabled
    // cell takes this same colour.
    EXPECT_FALSE(cell()->isInterestedInDragSource(details));
    EXPECT_EQ(cells->heard(), std::vector<std::string>{});
}

TEST_F(ColourCells, ItsDragImageIsASquareOfItsHeightInItsColourOutlinedInBlack)
{
    cells->script.values[1] = atoms_of({"1.0", "0.0", "0.0"});
    c = show();
    ASSERT_NE(cell(), nullptr);
    const juce::Image box = cell()->createColorBox();
    // Both sides are compared with the cell's height, so a wide cell still gives a square.
    EXPECT_EQ(box.getWidth(), cell()->getHeight());
    EXPECT_EQ(box.getHeight(), cell()->getHeight());
    EXPECT_EQ(box.getPixelAt(0, 0), juce::Colours::black);
    // The corner pixel lies on the outline and the middle one well inside it, so each can be
    // compared exactly.
    EXPECT_EQ(box.getPixelAt(box.getWidth() / 2, box.getHeight() / 2), juce::Colour(255, 0, 0));
}

TEST_F(CellsShown, AClickOnAColourCellSelectsItsRowAndOpensThePanelUnlessAMenuIsUp)
{
    // This test runs in a window on another fixture, so it must set up the panel's class itself.
    colorpanel_initclass();
    cells->script.kind = kDataViewCellColour;
    cells->script.values[1] = atoms_of({"0.0", "0.5", "0.0"});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    auto* cell = cell_of<ColorCustomComponent>(c, *cells, 0);
    ASSERT_NE(cell, nullptr);
    cells->heard();
    const juce::Point<int> at = inCell(c, 0, 20, 8);
    // A cell's menu is up: the click reaches no cell.
    c->setMenuOpen(true);
    click(c, at.x, at.y);
    c->setMenuOpen(false);
    // Neither half of the click may happen while a menu is up: no panel opens and no row is
    // selected. The same click is then repeated to show that the menu alone held it back.
    EXPECT_EQ(cell->getColorProxy(), nullptr);
    EXPECT_EQ(cells->toldOf("selected"), std::vector<std::string>{});
    click(c, at.x, at.y);
    EXPECT_EQ(cells->toldOf("selected"), std::vector<std::string>{"selected 1"});
    ASSERT_NE(cell->getColorProxy(), nullptr);
    EXPECT_EQ(colorpanel_getclient(), (t_object*)cell->getColorProxy());
    settle();
    // The picture is saved for people to look at; no expectation depends on it.
    viewtest_save_picture(c->createComponentSnapshot(c->getLocalBounds()),
                          "colour-cell-selector-shown.png");
    // Closing the real panel must reach the cell just as the closing message does, and it leaves
    // no open panel behind, which this fixture would not do by itself.
    cocoa_utils_colorpanel_close();
    EXPECT_FALSE(cell->isSelectorShown());
}

}  // namespace
