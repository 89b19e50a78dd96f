// dataview_cell_label_test.cpp: label cells in views that are not in
// windows: the text they read, what typed text writes in each storage form,
// their parts' places, what they paint in each option, and the keys that
// open their editor.

#include <gtest/gtest.h>

#include <climits>

#include "dataview/dataview_cell_label_fixture.h"
#include "kiv/jdataview.h"
#include "windows/window_fixture.h"

namespace {

// Pairs the view `dv` with the client that answers for it. A test fills the script and adds rows,
// then calls `showCells()`, and reads in the script's `told` what the cells sent. Rows are counted
// two ways: `rows` takes the client's own numbers, from 1 in these tests, while `cell` takes the
// position in the view, from 0.
struct LabelCells : DataViewViewTest {
    void SetUp() override
    {
        // The base goes first: the client is built on `*dv`, which has to exist by then.
        DataViewViewTest::SetUp();
        labels = std::make_unique<LabelClient>(*dv, answersLength);
    }
    void TearDown() override
    {
        // The client goes last. A cell that is deleted in mid-edit still writes its text, so the
        // client must be there for as long as cells can be.
        DataViewViewTest::TearDown();
        labels.reset();
    }
    // The view shown with its cells made.
    DataViewComponent* showCells(int width = 200, int height = 200)
    {
        DataViewComponent* c = show(width, height);
        if (c)
            c->updateContent();
        return c;
    }
    LabelCustomComponent* cell(DataViewComponent* c, int row) { return labels->cell(c, row); }
    LabelScript& script() { return labels->script; }
    // A case in a view of its own, with a client of its own.
    template <class Body>
    void inOwnView(Body body)
    {
        // `show` works on `dv`, so the case's view is swapped in for the run of the body and the
        // fixture's own view waits in `local`. A failed ASSERT in the body returns from the body
        // alone, so the steps after it still put the fixture's view back.
        auto local = std::make_unique<ScriptedView>();
        {
            LabelClient client(*local);
            std::swap(dv, local);
            body(client);
            // The component goes while its view and its client are both alive; an editor left open
            // by the body can still write.
            shown.clear();
            std::swap(dv, local);
            // Destroyed by hand because `client` is the inner variable: left to scope order, it
            // would go before the view that calls it.
            local.reset();
        }
    }

    // Read in `SetUp`, which gtest runs after construction, so a derived fixture can change it in
    // its constructor and still decide how the client is made.
    bool answersLength = true;
    std::unique_ptr<LabelClient> labels;
};

struct PlainLabelCells : LabelCells {
    PlainLabelCells() { answersLength = false; }
};

// Types into the open editor of a cell, then Return, which the editor
// tells the label of from the message loop.
void type_and_return(LabelCustomComponent* cell, const juce::String& text)
{
    // The ASSERT below returns from this helper only, so a caller goes on after it and has to make
    // its own checks.
    juce::TextEditor* e = cell->getLabel()->getCurrentTextEditor();
    ASSERT_NE(e, nullptr);
    // The first character typed replaces the selection, so the text that was in the editor is not
    // part of the result.
    e->selectAll();
    for (juce::juce_wchar ch : text)
        e->keyPressed(juce::KeyPress((int)ch, juce::ModifierKeys(), ch));
    e->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // The cell may be deleted while messages are pumped. The condition looks at this pointer
    // before it touches `cell`, and a deleted cell counts as done.
    juce::Component::SafePointer<juce::Component> alive(cell);
    EXPECT_TRUE(pump_until([&] { return !alive || !cell->isEditing(); }));
}

// ---- the text it reads ----

struct TextLength {
    const char* what;
    std::optional<long> told;  // none: the client's text length
    // One more than the length told, for the ending null: 5 letters ask for 6 bytes, a told length
    // of 3 for 4.
    long asked;                // the room the text is asked into; 0 not asked
    const char* shown;
};

TEST_F(LabelCells, TheTextIsReadIntoRoomForTheLengthTheClientTells)
{
    // "hello" has 5 letters. Told 3, the cell asks for 4 bytes and shows "hel"; told 0, it asks
    // for nothing and shows nothing. A length below 0 or above 16777216 is not believed, and the
    // cell asks for 2048 bytes as if no length were known. `LONG_MAX` also stands for the case
    // where adding one to the length would overflow.
    const TextLength cases[] = {
        {"the text's length", std::nullopt, 6, "hello"},
        {"a length of 0", 0L, 0, ""},
        {"a shorter length", 3L, 4, "hel"},
        {"a length below 0", -1L, 2048, "hello"},
        {"the least length", LONG_MIN, 2048, "hello"},
        {"a length just above 16 MiB", 16L * 1024 * 1024 + 1, 2048, "hello"},
        {"the greatest length", LONG_MAX, 2048, "hello"},
    };
    script().texts[1] = "hello";
    labels->rows(*dv, {{1, 0}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    LabelCustomComponent* label = cell(c, 0);
    ASSERT_NE(label, nullptr);
    for (const TextLength& k : cases) {
        SCOPED_TRACE(k.what);
        script().length = k.told;
        // Showing the cells and the cases before have asked for text too; cleared here, the list
        // holds just what the next `setState()` asks.
        script().textSizes.clear();
        label->setState();
        if (k.asked)
            EXPECT_EQ(script().textSizes, std::vector<long>{k.asked});
        else
            EXPECT_TRUE(script().textSizes.empty());
        EXPECT_EQ(label->getLabel()->getText(), k.shown);
    }
}

TEST_F(PlainLabelCells, AClientThatTellsNoLengthIsAskedWithRoomFor2048Bytes)
{
    // Longer than the room on purpose: of 3000 letters, 2047 fit in 2048 bytes beside the ending
    // null, and the cell shows those.
    script().texts[1] = std::string(3000, 'x');
    labels->rows(*dv, {{1, 0}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    script().textSizes.clear();
    cell(c, 0)->setState();
    EXPECT_EQ(script().textSizes, std::vector<long>{2048});
    EXPECT_EQ(cell(c, 0)->getLabel()->getText(), juce::String(std::string(2047, 'x')));
}

TEST_F(PlainLabelCells, AClientThatAnswersNothingShowsAnEmptyCellAndWritesWhatIsTyped)
{
    labels->rows(*dv, {{1, kLabelCellUnits}, {2, kLabelCellValueMenu}, {3, 0}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (int row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        ASSERT_NE(cell(c, row), nullptr);
        EXPECT_EQ(cell(c, row)->getLabel()->getText(), "");
    }
    // The picture itself is not looked at. Taking it runs the painting of a units cell and a value
    // menu that have no values to draw.
    picture(c);
    // A units cell without values writes what was typed, with no unit.
    cell(c, 0)->edit();
    type_and_return(cell(c, 0), "3");
    EXPECT_EQ(script().told, (std::vector<std::string>{"begin 1", "set 1 3", "end 1"}));
}

TEST_F(LabelCells, AUnitsCellShowsItsValuesButTheLast)
{
    struct Values {
        std::vector<t_atom> values;
        const char* shown;
    };
    // The last value is taken as the unit whatever comes before it. Of 1, 2.5 and ms the label
    // reads "1 2.5"; ms alone leaves nothing to show, the same as no values at all.
    const Values cases[] = {
        {{long_atom(5), sym_atom("ms")}, "5"},
        {{long_atom(1), float_atom(2.5), sym_atom("ms")}, "1 2.5"},
        {{sym_atom("ms")}, ""},
        {{}, ""},
    };
    labels->rows(*dv, {{1, kLabelCellUnits}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (const Values& k : cases) {
        SCOPED_TRACE(k.shown);
        script().values[1] = k.values;
        cell(c, 0)->setState();
        EXPECT_EQ(cell(c, 0)->getLabel()->getText(), k.shown);
    }
}

// ---- typed text ----

struct Typed {
    const char* what;
    long options;
    std::vector<t_atom> values;
    const char* typed;
    std::vector<std::string> told;
};

TEST_F(LabelCells, TypedTextIsWrittenInTheCellsStorageFormFramedByOneChange)
{
    // The same two words go out as two atoms, one symbol or one string, depending on the option. A
    // units cell puts its old last value behind the typed atoms: "1 2" over 5 ms becomes 1 2 ms.
    // Two spaces parse to no atoms, so that cell sends begin and end with no set between them and
    // its values stay.
    const Typed cases[] = {
        {"parsed into atoms", 0, {}, "1 2", {"begin 1", "set 1 1 2", "end 1"}},
        {"two words, parsed", 0, {}, "two words", {"begin 1", "set 1 two words", "end 1"}},
        {"one symbol", kLabelCellSymbol, {}, "two words",
         {"begin 1", "set 1 'two words'", "end 1"}},
        {"one string", kLabelCellString, {}, "two words",
         {"begin 1", "set 1 \"two words\"", "end 1"}},
        {"values before the unit", kLabelCellUnits, {long_atom(5), sym_atom("ms")}, "1 2",
         {"begin 1", "set 1 1 2 ms", "end 1"}},
        {"no atoms in a units cell", kLabelCellUnits, {long_atom(5), sym_atom("ms")}, "  ",
         {"begin 1", "end 1"}},
    };
    for (const Typed& k : cases) {
        SCOPED_TRACE(k.what);
        // With a view and client of its own, each case can use row 1 and start with an empty
        // `told`.
        inOwnView([&](LabelClient& client) {
            client.script.values[1] = k.values;
            client.rows(*dv, {{1, k.options}});
            DataViewComponent* c = showCells();
            ASSERT_NE(c, nullptr);
            LabelCustomComponent* label = client.cell(c, 0);
            ASSERT_NE(label, nullptr);
            label->edit();
            ASSERT_TRUE(label->isEditing());
            type_and_return(label, k.typed);
            EXPECT_FALSE(label->isEditing());
            EXPECT_EQ(client.script.told, k.told);
        });
    }
}

TEST_F(LabelCells, AUnitsCellKeepsFifteenTypedValuesAndItsUnit)
{
    script().values[1] = {long_atom(5), sym_atom("ms")};
    labels->rows(*dv, {{1, kLabelCellUnits}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    cell(c, 0)->edit();
    // Seventeen values are typed and the first 15 are kept. With the unit behind them the client
    // gets 16 atoms; 16 and 17 are dropped, not the unit.
    type_and_return(cell(c, 0), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17");
    EXPECT_EQ(script().toldOf("set"),
              (std::vector<std::string>{"set 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ms"}));
}

// ---- keys and editing ----

TEST_F(LabelCells, ReturnOpensTheEditorWhereTheClientLetsItAndIsUsedEitherWay)
{
    // The client's answer follows this variable, so one row can be tried refused and then allowed
    // without being made again.
    bool editable = false;
    script().editable = [&](long) { return editable ? 1L : 0L; };
    labels->rows(*dv, {{1, 0}, {2, kLabelCellNoDoubleClick}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        LabelCustomComponent* label = cell(c, row);
        editable = false;
        // True means the key was used, even though the client refused and no editor came up. The
        // second row shows that the option against double-clicks has no say over Return.
        EXPECT_TRUE(label->returnKeyPressed());
        EXPECT_FALSE(label->isEditing());
        editable = true;
        EXPECT_TRUE(label->returnKeyPressed());
        EXPECT_TRUE(label->isEditing());
        // Return while editing belongs to the editor.
        EXPECT_FALSE(label->returnKeyPressed());
        // True discards the editor's text, so the cell is closed and unchanged for the next row.
        label->getLabel()->hideEditor(true);
    }
}

TEST_F(LabelCells, ACellThatGoesWhileEditingWritesWhatWasTyped)
{
    script().texts[1] = "one";
    labels->rows(*dv, {{1, 0}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    cell(c, 0)->edit();
    juce::TextEditor* editor = cell(c, 0)->getLabel()->getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // False keeps the editor from sending a change message; the text is just there when the cell
    // goes.
    editor->setText("changed", false);
    // Deletes the component, and with it the cell whose editor is open. The view and client
    // remain, so the write can still arrive, complete with its begin and end.
    shown.clear();
    EXPECT_EQ(script().told, (std::vector<std::string>{"begin 1", "set 1 changed", "end 1"}));
}

// A refresh of the row while the user types keeps what was typed; the
// client's text shows once the edit ends, committed or not.
TEST_F(LabelCells, ARefreshWhileTheUserTypesLeavesTheEditAsItIs)
{
    script().texts[1] = "old";
    labels->rows(*dv, {{1, 0}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "cancelled");
        script().told.clear();
        LabelCustomComponent* label = cell(c, 0);
        label->edit();
        juce::TextEditor* e = label->getLabel()->getCurrentTextEditor();
        ASSERT_NE(e, nullptr);
        e->setText("typed", false);
        // Changed while the editor is open, and to a text not shown before: the cancelled pass
        // starts from "new", so finding "newer" afterwards proves that the client was read again.
        script().texts[1] = commit ? "new" : "newer";
        // A refresh may keep a cell or replace it. The checks that follow need the same cell and
        // the same editor, since a new editor would lose the text and the caret.
        c->refreshCustomComponentsForRowInSection(labels->section, 0, false);
        ASSERT_EQ(cell(c, 0), label);
        ASSERT_TRUE(label->isEditing());
        EXPECT_EQ(label->getLabel()->getCurrentTextEditor(), e);
        EXPECT_EQ(e->getText(), "typed");
        if (commit) {
            e->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
            // Return reaches the label through the message loop, so the end of the edit has to be
            // waited for; `hideEditor` in the other branch closes the editor at once.
            EXPECT_TRUE(pump_until([&] { return !label->isEditing(); }));
            EXPECT_EQ(script().toldOf("set"), std::vector<std::string>{"set 1 typed"});
        } else {
            label->getLabel()->hideEditor(true);
            EXPECT_TRUE(script().toldOf("set").empty());
        }
        const juce::String expected = commit ? "new" : "newer";
        EXPECT_TRUE(pump_until([&] { return label->getLabel()->getText() == expected; }))
            << label->getLabel()->getText();
    }
}

// ---- parts and painting ----

struct Layout {
    const char* what;
    long options;
    juce::Rectangle<int> label;
    juce::Rectangle<int> button;  // empty without one
    const char* caption;
};

TEST_F(LabelCells, EachOptionGivesTheLabelItsPlaceBesideIconButtonOrMenu)
{
    // Cells 160 by 18: inset by 2, 156 by 14.
    const Layout cases[] = {
        {"plain", 0, {2, 2, 156, 14}, {}, ""},
        {"icon", kLabelCellIcon, {22, 2, 136, 14}, {}, ""},
        {"choose", kLabelCellButton | kLabelCellChoose, {62, 2, 96, 14}, {2, 2, 60, 14}, "choose"},
        {"view", kLabelCellButton | kLabelCellView, {37, 2, 121, 14}, {2, 2, 35, 14}, "view"},
        {"edit", kLabelCellButton | kLabelCellEdit, {37, 2, 121, 14}, {2, 2, 35, 14}, "edit"},
        {"a button by itself", kLabelCellButton, {37, 2, 121, 14}, {2, 2, 35, 14}, "edit"},
        {"units", kLabelCellUnits, {2, 2, 60, 14}, {}, ""},
        {"value menu", kLabelCellValueMenu, {12, 2, 60, 14}, {}, ""},
        // The icon comes first: the button is made and left where it is.
        {"the icon first", kLabelCellIcon | kLabelCellButton, {22, 2, 136, 14}, {}, "edit"},
    };
    for (const Layout& k : cases) {
        SCOPED_TRACE(k.what);
        inOwnView([&](LabelClient& client) {
            client.rows(*dv, {{1, k.options}});
            DataViewComponent* c = showCells();
            ASSERT_NE(c, nullptr);
            LabelCustomComponent* label = client.cell(c, 0);
            ASSERT_NE(label, nullptr);
            // The expected rectangles hold for this width alone, so another width ends the case
            // here instead of failing on each of them.
            ASSERT_EQ(label->getBounds().getWidth(), 160);
            EXPECT_EQ(label->getLabel()->getBounds(), k.label);
            // The caption, not the rectangle, says whether a button is expected: the icon's case
            // has a button whose rectangle is empty.
            if (k.caption[0]) {
                ASSERT_NE(label->getButton(), nullptr);
                EXPECT_EQ(label->getButton()->getButtonText(), k.caption);
                EXPECT_EQ(label->getButton()->getBounds(), k.button);
            } else {
                EXPECT_EQ(label->getButton(), nullptr);
            }
        });
    }
}

// Turns the cell's top left corner into the component's coordinates, in which the pixels of
// `picture(c)` are read. Areas given within a cell are moved by this.
juce::Point<int> cell_origin(DataViewComponent* c, LabelCustomComponent* cell)
{
    return c->getLocalPoint(cell, juce::Point<int>());
}

// The darkest pixel of an area of the picture, by its red part.
int darkest(const juce::Image& image, juce::Rectangle<int> area)
{
    // An empty area gives 255, as if white. A pixel outside the image reads as 0, so an area that
    // runs over the edge would look black.
    int least = 255;
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++)
            least = std::min(least, (int)image.getPixelAt(x, y).getRed());
    return least;
}

// Compares each pixel with the top left one and stops at the first that differs. The area must not
// be empty, as that pixel is read in either case.
bool uniform(const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Colour first = image.getPixelAt(area.getX(), area.getY());
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++)
            if (image.getPixelAt(x, y) != first)
                return false;
    return true;
}

TEST_F(LabelCells, ADisabledCellDrawsItsTextAndArrowsAtHalfOpacity)
{
    for (long row : {1L, 2L, 3L, 4L})
        script().texts[row] = "WWW";
    script().values[3] = {long_atom(5), sym_atom("ms")};
    script().values[4] = {long_atom(5), sym_atom("ms")};
    labels->rows(*dv, {{1, kLabelCellValueMenu},
                       {2, kLabelCellValueMenu | kDataViewCellDisabled},
                       {3, kLabelCellUnits},
                       {4, kLabelCellUnits | kDataViewCellDisabled}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "label-cells-disabled.png");
    // The two rows hold the same contents and differ in the disabled flag, so one area, moved to
    // each cell's origin, covers the same marks in both.
    struct Part {
        const char* what;
        int enabledRow, disabledRow;
        juce::Rectangle<int> area;  // in the cell
    };
    const Part parts[] = {
        {"the value menu's arrows", 0, 1, {6, 4, 7, 11}},
        {"the value menu's text", 0, 1, {14, 3, 40, 12}},
        {"the units' arrows", 2, 3, {60, 4, 7, 11}},
        {"the units' text", 2, 3, {74, 3, 30, 12}},
        {"the units' values", 2, 3, {4, 3, 20, 12}},
    };
    for (const Part& k : parts) {
        SCOPED_TRACE(k.what);
        LabelCustomComponent* on = cell(c, k.enabledRow);
        LabelCustomComponent* off = cell(c, k.disabledRow);
        ASSERT_TRUE(on->isEnabled());
        ASSERT_FALSE(off->isEnabled());
        const int full = darkest(image, k.area + cell_origin(c, on));
        const int half = darkest(image, k.area + cell_origin(c, off));
        // Drawn over white: half the opacity leaves half the darkness.
        ASSERT_LT(full, 160);
        // Compares darkness, which is 255 less the pixel. A full pixel of 55 is 200 dark, so the
        // faded one should be 100 dark, near 155; 12 either way allows for the edges of the
        // letters. The limit on `full` matters: with nothing drawn both sides would be 0 and this
        // would pass.
        EXPECT_NEAR(255 - half, (255 - full) / 2, 12) << full << " " << half;
    }
}

TEST_F(LabelCells, ACellTheClientPaintsShowsOnlyWhatTheClientDraws)
{
    jcolumn_setcustompaint(labels->column, gensym("paintcell"));
    script().texts[1] = "WWWWWWWW";
    script().texts[2] = "WWWWWWWW";
    labels->rows(*dv, {{1, 0}, {2, kLabelCellValueMenu}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(cell(c, 0), nullptr);
    // Drops what was heard while the view was set up, so that the paint calls counted below come
    // from the picture.
    script().told.clear();
    const juce::Image image = picture(c);
    EXPECT_GE(script().toldOf("paint").size(), 2u);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const juce::Rectangle<int> area =
            cell(c, row)->getLocalBounds() + cell_origin(c, cell(c, row));
        // No text, no arrows, no separators: the row's colour alone.
        EXPECT_TRUE(uniform(image, area));
    }
}

TEST_F(LabelCells, TheIconIsDrawnWholeAtItsCellsCorner)
{
    t_jsurface* icon = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 10, 10);
    ASSERT_NE(icon, nullptr);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            jgraphics_image_surface_set_pixel(icon, x, y, rgba(1, 0, 0, 1));
    script().icon = icon;
    script().texts[1] = "icon";
    labels->rows(*dv, {{1, kLabelCellIcon}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    const juce::Image image = picture(c);
    const juce::Point<int> o = cell_origin(c, cell(c, 0));
    // Red at 1 and at 10 but not at 0 or 11: the 10 pixels of the icon lie one pixel in from the
    // cell's corner, neither scaled nor cut.
    EXPECT_EQ(image.getPixelAt(o.x + 1, o.y + 1), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(o.x + 10, o.y + 10), juce::Colours::red);
    EXPECT_NE(image.getPixelAt(o.x + 11, o.y + 11), juce::Colours::red);
    EXPECT_NE(image.getPixelAt(o.x + 0, o.y + 5), juce::Colours::red);
    // The cells go before the surface they draw; the script still holds its pointer, so no cell
    // may paint after the next line.
    shown.clear();
    jgraphics_surface_destroy(icon);
}

TEST_F(LabelCells, ThePictureOfEveryOption)
{
    t_jsurface* icon = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 14, 14);
    ASSERT_NE(icon, nullptr);
    // A blue disc around (7, 7): points less than 6 pixels from it are filled and the others are
    // left transparent, so the picture shows how the icon blends with its row.
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 14; x++)
            jgraphics_image_surface_set_pixel(
                icon, x, y, (x - 7) * (x - 7) + (y - 7) * (y - 7) < 36 ? rgba(0.2, 0.4, 0.9, 1)
                                                                       : rgba(0, 0, 0, 0));
    script().icon = icon;
    const std::pair<long, long> rows[] = {
        {1, 0},
        {2, kLabelCellIcon},
        {3, kLabelCellButton | kLabelCellChoose},
        {4, kLabelCellButton | kLabelCellView},
        {5, kLabelCellButton | kLabelCellEdit},
        {6, kLabelCellUnits},
        {7, kLabelCellValueMenu},
        {8, kLabelCellValueMenu | kDataViewCellDisabled},
        {9, kDataViewCellDisabled},
    };
    const char* texts[] = {"plain text", "with an icon", "~/notes.txt", "long text",
                           "some text", "", "12", "12", "disabled"};
    for (size_t i = 0; i < std::size(rows); i++) {
        script().texts[rows[i].first] = texts[i];
        // Rows are added one call at a time and pile up in the order of the array, which is why
        // row id 6 is later found at position 5.
        labels->rows(*dv, {rows[i]});
    }
    // A units cell reads its values and not its text, hence the empty string at its place in
    // `texts`.
    script().values[6] = {long_atom(250), sym_atom("ms")};
    jdataview_setheight(dv->view, 22);
    DataViewComponent* c = showCells(200, 240);
    ASSERT_NE(c, nullptr);
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "label-cells.png");
    // The units cell's unit stands right of its values.
    const juce::Point<int> o = cell_origin(c, cell(c, 5));
    // The one thing checked by pixel here; the rest of the picture is saved for a person to look
    // at.
    EXPECT_LT(darkest(image, {o.x + 74, o.y + 4, 20, 14}), 128);
    shown.clear();
    jgraphics_surface_destroy(icon);
}

}  // namespace
