// listbox_toolkit_test.cpp: the extended list box and table list box: the
// model hears navigation keys first and the keys the list leaves, may have
// every key ignored, paints behind the rows, and (tables) hears the pointer
// enter, move in and leave cells. Shown in a window, driven through its peer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataview/listbox_fixture.h"
#include "dataview/listbox_toolkit.h"
#include "windows/window_fixture.h"

namespace {

// Plain rows, and notes of what the lists tell the model.
struct Notes {
    std::vector<std::string> heard;
    // The answer otherKeyPressed() gives: true means the model has used the key and the list must
    // not act on it.
    bool useKeys = false;
    bool ignoreKeys = false;
    juce::Colour behind = juce::Colours::red;
};

// Three rows, 60 high at the row height the tests set, which leaves 180 of a 240 high list to the
// background.
struct FlatListModel : KivListBoxModel, Notes {
    int getNumRows() override { return 3; }
    void paintListBoxItem(int, juce::Graphics& g, int, int, bool selected) override
    {
        g.fillAll(selected ? juce::Colours::lightblue : juce::Colours::white);
    }
    void returnKeyPressed(int row) override { heard.push_back("return " + std::to_string(row)); }
    bool otherKeyPressed(const juce::KeyPress& key, int row) override
    {
        // Noted before the answer is given, so a key shows up in heard whether the model uses it
        // or not.
        heard.push_back("key " + key_name(key) + " " + std::to_string(row));
        return useKeys;
    }
    bool ignoreAllKeyPresses() override { return ignoreKeys; }
    void paintBackground(juce::Graphics& g, int x, int y, int w, int h) override
    {
        heard.push_back("background " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(w) + " " + std::to_string(h));
        // Fills just the area it is given, so a wrong area shows in the pixels as well as in the
        // note.
        g.setColour(behind);
        g.fillRect(x, y, w, h);
    }
};

struct FlatTableModel : KivTableListBoxModel, Notes {
    int getNumRows() override { return 3; }
    void paintRowBackground(juce::Graphics& g, int, int, int, bool) override
    {
        // White whether the row is selected or not, and paintCell() adds nothing, so a row hides
        // the background with one plain colour.
        g.fillAll(juce::Colours::white);
    }
    void paintCell(juce::Graphics&, int, int, int, int, bool) override {}
    // Cell (1, 1) holds a component with a child over its left half.
    juce::Component* refreshComponentForCell(int row, int column, bool,
                                             juce::Component* existing) override
    {
        // The model has to dispose of an existing component it does not return. Deleting null is
        // harmless, so the first call for a cell needs no check.
        if (row != 1 || column != 1) {
            delete existing;
            return nullptr;
        }
        // Made once and then returned again, so a refresh does not replace the component under the
        // pointer.
        if (!existing)
            existing = new HalfCovered();
        return existing;
    }
    // Gives the 100 wide cell two components for the pointer to be over: the child on x 0 to 49
    // and this one on the rest.
    struct HalfCovered : juce::Component {
        HalfCovered()
        {
            left.setBounds(0, 0, 50, 20);
            addAndMakeVisible(left);
        }
        juce::Component left;
    };
    void returnKeyPressed(int row) override { heard.push_back("return " + std::to_string(row)); }
    bool otherKeyPressed(const juce::KeyPress& key, int row) override
    {
        heard.push_back("key " + key_name(key) + " " + std::to_string(row));
        return useKeys;
    }
    bool ignoreAllKeyPresses() override { return ignoreKeys; }
    void paintBackground(juce::Graphics& g, int x, int y, int w, int h) override
    {
        heard.push_back("background " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(w) + " " + std::to_string(h));
        g.setColour(behind);
        g.fillRect(x, y, w, h);
    }
    // The three pointer notes give the row first and then the column id, so "entered 1 2" is row 1
    // in column 2.
    void mouseEnteredCell(int row, int column, const juce::MouseEvent&) override
    {
        heard.push_back("entered " + std::to_string(row) + " " + std::to_string(column));
    }
    void mouseExitedCell(int row, int column, const juce::MouseEvent&) override
    {
        heard.push_back("exited " + std::to_string(row) + " " + std::to_string(column));
    }
    void mouseMovedInCell(int row, int column, const juce::MouseEvent&) override
    {
        heard.push_back("moved " + std::to_string(row) + " " + std::to_string(column));
    }
};

// The models are members here and are destroyed before the base class is, so this destructor is
// the last place where the view can be freed while they still exist.
struct ExtendedLists : ShownList {
    ~ExtendedLists() override
    {
        // The lists go with the view, before their models.
        if (view)
            object_free(view);
        // Null marks the view as gone, so that the base does not take it for one still to be
        // freed.
        view = nullptr;
    }
    KivListBox* openList()
    {
        auto* list = new KivListBox("list", &flat);
        // The row positions the tests expect count in rows of 20.
        list->setRowHeight(20);
        show(list);
        return list;
    }
    KivTableListBox* openTable()
    {
        auto* table = new KivTableListBox("table", &flatTable);
        table->setRowHeight(20);
        table->getHeader().addColumn("One", 1, 100);
        table->getHeader().addColumn("Two", 2, 100);
        show(table);
        return table;
    }
    FlatListModel flat;
    FlatTableModel flatTable;
};

// One key press, shared by the list and the table tests. The flag is what the model answers, and
// the row is the one expected to be selected once the key has been dealt with.
struct KeyCase {
    const char* what;
    juce::KeyPress key;
    bool modelUses;
    int selectedAfter;
    std::vector<std::string> heard;
};

// Row 1 selected before each key; 3 rows.
const KeyCase kKeyCases[] = {
    {"navigation key, used", juce::KeyPress(juce::KeyPress::homeKey), true, 1, {"key home 1"}},
    {"navigation key, left to the list", juce::KeyPress(juce::KeyPress::homeKey), false, 0,
     {"key home 1"}},
    {"arrow, used", juce::KeyPress(juce::KeyPress::downKey), true, 1, {"key down 1"}},
    {"arrow, left to the list", juce::KeyPress(juce::KeyPress::downKey), false, 2,
     {"key down 1"}},
    {"page down, left to the list", juce::KeyPress(juce::KeyPress::pageDownKey), false, 2,
     {"key pagedown 1"}},
    {"a key the list leaves", juce::KeyPress('q', {}, 'q'), false, 1, {"key q 1"}},
    {"a key the list takes", juce::KeyPress(juce::KeyPress::returnKey), true, 1, {"return 1"}},
};

// The keys a model heard, in order.
std::vector<std::string> keys_heard(const Notes& notes)
{
    std::vector<std::string> keys;
    // Painting leaves notes in the same log, so lines about the background are dropped before
    // comparing.
    for (const auto& line : notes.heard)
        if (line.rfind("key", 0) == 0 || line.rfind("return", 0) == 0)
            keys.push_back(line);
    return keys;
}

TEST_F(ExtendedLists, TheModelHearsNavigationKeysFirstAndTheKeysTheListLeaves)
{
    KivListBox* list = openList();
    ASSERT_FALSE(HasFatalFailure());
    // Down moves from 1 to 2 only when the model declines it, and page down stops at 2, the last
    // of the three rows. Return reaches returnKeyPressed() alone, with no "key" note even though
    // the model is set to use keys. The exact comparison also catches a navigation key told twice,
    // before and after the list's own handling.
    for (const auto& c : kKeyCases) {
        flat.useKeys = c.modelUses;
        // Each case starts from row 1 again, since the one before may have moved the selection.
        list->selectRow(1);
        flat.heard.clear();
        press(list, c.key);
        EXPECT_EQ(keys_heard(flat), c.heard) << c.what;
        EXPECT_EQ(list->getSelectedRow(0), c.selectedAfter) << c.what;
    }
}

TEST_F(ExtendedLists, TheTablePassesTheSameKeysToItsModel)
{
    KivTableListBox* table = openTable();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : kKeyCases) {
        // The table has a model of its own, so the answer is set and the notes are read on
        // flatTable.
        flatTable.useKeys = c.modelUses;
        table->selectRow(1);
        flatTable.heard.clear();
        press(table, c.key);
        EXPECT_EQ(keys_heard(flatTable), c.heard) << c.what;
        EXPECT_EQ(table->getSelectedRow(0), c.selectedAfter) << c.what;
    }
}

TEST_F(ExtendedLists, ListsTheModelTellsToIgnoreKeysLeaveThemAll)
{
    KivListBox* list = openList();
    ASSERT_FALSE(HasFatalFailure());
    // Set after the list is shown, so the model's answer has to be asked for later than that and
    // not just once at the start.
    flat.ignoreKeys = true;
    for (const auto& c : kKeyCases) {
        list->selectRow(1);
        flat.heard.clear();
        press(list, c.key);
        EXPECT_TRUE(flat.heard.empty()) << c.what;
        EXPECT_EQ(list->getSelectedRow(0), 1) << c.what;
        // False tells JUCE that the key was not used, which lets it go on to the parent component.
        // The direct call shows the answer itself, where the checks above show only the effects.
        EXPECT_FALSE(list->keyPressed(c.key)) << c.what;
        EXPECT_FALSE(list->keyStateChanged(true)) << c.what;
    }
}

TEST_F(ExtendedLists, TablesTheModelTellsToIgnoreKeysLeaveThemAll)
{
    KivTableListBox* table = openTable();
    ASSERT_FALSE(HasFatalFailure());
    flatTable.ignoreKeys = true;
    for (const auto& c : kKeyCases) {
        table->selectRow(1);
        flatTable.heard.clear();
        press(table, c.key);
        // The whole log is checked, so return is covered too: it must not reach
        // returnKeyPressed().
        EXPECT_TRUE(flatTable.heard.empty()) << c.what;
        EXPECT_EQ(table->getSelectedRow(0), 1) << c.what;
        EXPECT_FALSE(table->keyPressed(c.key)) << c.what;
    }
}

TEST_F(ExtendedLists, TheModelPaintsBehindTheRows)
{
    KivListBox* list = openList();
    ASSERT_FALSE(HasFatalFailure());
    // This table is painted without being put in a window. No view owns it, so keepTable deletes
    // it, and that happens before the fixture's flatTable is destroyed.
    KivTableListBox* table = new KivTableListBox("table", &flatTable);
    table->setRowHeight(20);
    table->getHeader().addColumn("One", 1, 100);
    table->setBounds(0, 0, 300, 240);
    flatTable.behind = juce::Colours::green;
    struct Case {
        juce::Component* c;
        Notes& notes;
        juce::Colour behind;
        int firstFreeY;   // below the last row
    };
    std::unique_ptr<juce::Component> keepTable(table);
    // The rows end at 60 in the list and at the header height plus 60 in the table. The checks
    // read one point 20 below that, in free space, and one 10 above it, inside the last row, which
    // has to cover the background.
    const Case cases[] = {
        {list, flat, juce::Colours::red, 3 * 20},
        {table, flatTable, juce::Colours::green, table->getHeaderHeight() + 3 * 20},
    };
    for (const auto& c : cases) {
        c.notes.heard.clear();
        juce::Image image(juce::Image::ARGB, 300, 240, true);
        juce::Graphics g(image);
        c.c->paintEntireComponent(g, false);
        if (c.c == list)
            viewtest_save_picture(image, "extended-list-background.png");
        // The table's note gives its full area as well, column header included, and one painting
        // gives one note.
        EXPECT_EQ(c.notes.heard, (std::vector<std::string>{"background 0 0 300 240"}));
        EXPECT_EQ(image.getPixelAt(50, c.firstFreeY + 20), c.behind);
        EXPECT_EQ(image.getPixelAt(50, c.firstFreeY - 10), juce::Colours::white);
    }
}

// One pointer position and the notes that moving there adds. They depend on the position before,
// so the steps work only in their order.
struct HoverStep {
    int x, y;   // in the table; x -1 leaves the table
    std::vector<std::string> heard;
};

TEST_F(ExtendedLists, TheTableTellsItsModelAsThePointerCrossesCells)
{
    KivTableListBox* table = openTable();
    ASSERT_FALSE(HasFatalFailure());
    const int top = table->getHeaderHeight();
    // Columns end at x 100 and 200, rows at top + 20, 40 and 60. Going from (60, top + 12) to x
    // 150 changes the column in row 0, so a single move gives an exit and an entry. A move from no
    // cell to no cell gives nothing.
    const HoverStep steps[] = {
        {50, top + 10, {"entered 0 1"}},
        {60, top + 12, {"moved 0 1"}},
        {150, top + 12, {"exited 0 1", "entered 0 2"}},
        {150, top + 30, {"exited 0 2", "entered 1 2"}},
        // The column header, even just above the first row, is no cell.
        {150, top - 5, {"exited 1 2"}},
        {150, top - 1, {}},
        {50, top + 50, {"entered 2 1"}},
        // Beside the columns and below the last row there is no cell.
        {250, top + 50, {"exited 2 1"}},
        {50, top + 70, {}},
        {50, top + 45, {"entered 2 1"}},
        {-1, 0, {"exited 2 1"}},
        // Into and out of the components in a cell: the pointer stays in it.
        {20, top + 30, {"entered 1 1"}},
        {70, top + 30, {"moved 1 1"}},
        {20, top + 32, {"moved 1 1"}},
        {150, top + 32, {"exited 1 1", "entered 1 2"}},
    };
    flatTable.heard.clear();
    for (const auto& step : steps) {
        // A point 40 left of and above the table's corner lies outside it, so the exit from the
        // last cell is all there is to tell.
        if (step.x < 0)
            mouse(on(table, -40, -40), {}, 0);
        else
            hover(table, step.x, step.y);
        EXPECT_EQ(flatTable.heard, step.heard) << step.x << "," << step.y;
        flatTable.heard.clear();
    }
}

}  // namespace
