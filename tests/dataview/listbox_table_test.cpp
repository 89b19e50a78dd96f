// listbox_table_test.cpp: the sectioned table list box: rows, header rows'
// one component over the whole width, header clicks by where they land,
// keys by the selected row, the arrows with the model's flags, the pointer
// over cells, and the section operations. Shown in a window and driven
// through its peer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataview/listbox_fixture.h"
#include "windows/window_fixture.h"

namespace {

// How many of a row component's children are header components.
int header_components(juce::Component* row)
{
    int n = 0;
    // Only direct children are looked at. The cast gives null for a child of another type, and
    // that adds 0.
    for (auto* child : row->getChildren())
        n += dynamic_cast<HTLBSectionHeaderComponent*>(child) ? 1 : 0;
    return n;
}

// Fixture for the tests below. The sections come from tableModel, and a test that changes them
// itself calls updateContent() when the rows are to follow.
struct ShownTable : ShownList {
    // A table of three columns, 100, 100 and 80 wide.
    void open()
    {
        // Nothing in this struct deletes the box: it goes with the view it is shown in.
        box = new HierarchicalTableListBox("table", &tableModel);
        box->getHeader().addColumn("One", 1, 100);
        box->getHeader().addColumn("Two", 2, 100);
        box->getHeader().addColumn("Three", 3, 80);
        show(box);
        // Until the table is scrolled, row n starts at top + 20 * n, so a y of top + 30 lands in
        // the middle of row 1.
        top = box->getHeaderHeight();
    }
    // The header component of a flat row, or null.
    HTLBSectionHeaderComponent* headerOf(int row)
    {
        juce::Component* r = box->getComponentForRowNumber(row);
        // The list box has components only for rows on screen, so a row scrolled away or past the
        // end gives null.
        if (!r)
            return nullptr;
        // Searched by type, since the column that holds the header changes with the column order
        // and visibility.
        for (auto* child : r->getChildren())
            if (auto* h = dynamic_cast<HTLBSectionHeaderComponent*>(child))
                return h;
        return nullptr;
    }
    // The notes with one of those first words.
    std::vector<std::string> heardOf(std::initializer_list<const char*> words)
    {
        std::vector<std::string> lines;
        // The outer loop runs over the notes, so the result keeps the order in which the model
        // heard them, whatever the order of the words. The blank added to a word makes it match as
        // a whole word.
        for (const auto& line : tableModel.heard)
            for (const char* w : words)
                if (line.rfind(std::string(w) + " ", 0) == 0)
                    lines.push_back(line);
        return lines;
    }
    HierarchicalTableListBox* box = nullptr;
    int top = 0;
};

TEST(SectionedTable, RowsFollowTheListsLayoutAndTheMoreTextCountsThem)
{
    struct Case {
        // As the cases use them, the fields are: name, item count, open, showing all, header
        // visible, header selectable, and the number of items shown before the rest is held back.
        TestSection section;
        int rows;
        const char* more;
    };
    // A section of 25 counts its header and the first 20 items, 21 rows; without the header it is
    // 20, and closed it is the header alone. The text counts the items past the limit, 25 - 20 =
    // 5, open or closed. A limit of 0 holds nothing back: 1 + 25 = 26 rows and 0 more.
    const Case cases[] = {
        {{"A", 25}, 21, "Show 5 More"},
        {{"A", 25, true, true}, 26, "Show First 20 Results"},
        {{"A", 25, false}, 1, "Show 5 More"},
        {{"A", 25, true, false, false}, 20, "Show 5 More"},
        {{"A", 25, true, false, true, false, 0}, 26, "Show 0 More"},
        {{"A", 3}, 4, "Show 0 More"},
    };
    for (const auto& c : cases) {
        // The model is declared before the box that points to it, so it is destroyed after it.
        TestTableModel model;
        // The section's address is the handle that box and model pass around as void*, so the
        // section must stay in place while s is in use.
        void* s = &model.add(c.section);
        HierarchicalTableListBox box("table", &model);
        EXPECT_EQ(box.getNumRows(), c.rows) << c.more;
        EXPECT_EQ(model.getSectionHeaderShowMoreText(s), c.more);
    }
    TestTableModel model;
    model.add({"A", 2});
    model.add({"B", 2, true, false, false});
    HierarchicalTableListBox box("table", &model);
    void* section = nullptr;
    int row = 9;
    bool header = false;
    // A takes rows 0 to 2 with its header. B has no header, so row 3 is already its item 0, and
    // the 9 put in row beforehand has to be overwritten.
    box.rowToSectionAndRow(3, section, row, header);
    EXPECT_EQ(model.nameOf(section), "B");
    EXPECT_EQ(row, 0);
    TestSection stranger{"stranger", 1};
    box.sectionAndRowToRow(&stranger, 0, row);
    EXPECT_EQ(row, 0);
}

TEST(SectionedTable, AutoSizeWidthIsTheWidestSectionsAndNoneWithoutSections)
{
    TestTableModel model;
    HierarchicalTableListBox box("table", &model);
    EXPECT_EQ(box.getColumnAutoSizeWidth(2), 0);
    // The box is not told to update after this: the width has to come from the sections the model
    // has at the time of the call.
    model.add({"A", 3});
    model.add({"B", 7});
    model.add({"C", 5});
    EXPECT_EQ(box.getColumnAutoSizeWidth(2), 72);
}

TEST_F(ShownTable, AHeaderRowShowsOneComponentOverTheWidthInTheFirstVisibleColumn)
{
    tableModel.add({"A", 2});
    open();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* what;
        std::function<void(juce::TableHeaderComponent&)> change;
        int first;
    };
    // The changes build on each other: the order goes from 1, 2, 3 to 3, 1, 2, and then columns
    // are hidden from the left until 2 is first. Showing them again brings 3 back to the front,
    // since a hidden column keeps its place.
    const Case cases[] = {
        {"as added", [](juce::TableHeaderComponent&) {}, 1},
        {"third moved first", [](juce::TableHeaderComponent& h) { h.moveColumn(3, 0); }, 3},
        {"first hidden", [](juce::TableHeaderComponent& h) { h.setColumnVisible(3, false); }, 1},
        {"next hidden", [](juce::TableHeaderComponent& h) { h.setColumnVisible(1, false); }, 2},
        {"shown again", [](juce::TableHeaderComponent& h) {
             h.setColumnVisible(1, true);
             h.setColumnVisible(3, true);
         }, 3},
    };
    for (const auto& c : cases) {
        c.change(box->getHeader());
        juce::Component* row = box->getComponentForRowNumber(0);
        ASSERT_NE(row, nullptr) << c.what;
        // Exactly one: when another column becomes the first, the component in the former one has
        // to go, or two headers would lie over each other.
        EXPECT_EQ(header_components(row), 1) << c.what;
        auto* h = dynamic_cast<HTLBSectionHeaderComponent*>(box->getCellComponent(c.first, 0));
        ASSERT_NE(h, nullptr) << c.what;
        // The bounds are those of the whole row and not of the column, which is only 80 or 100
        // wide.
        EXPECT_EQ(h->getBounds(), juce::Rectangle<int>(0, 0, box->getVisibleRowWidth(), 20))
            << c.what;
        EXPECT_EQ(tableModel.nameOf(h->getSection()), "A") << c.what;
        // Item rows carry none.
        EXPECT_EQ(header_components(box->getComponentForRowNumber(1)), 0) << c.what;
    }
    // With more rows than fit, the vertical scroll bar stands beside the
    // rows, and the header ends where they do.
    tableModel.sections[0].items = 25;
    // The header and 20 of the 25 items make 21 rows, 420 high in a box of 240, so the scroll bar
    // is needed once the box has reread the model.
    box->updateContent();
    ASSERT_NE(headerOf(0), nullptr);
    // Without a bar the two widths would be equal, and the check after this one would say nothing
    // about it.
    EXPECT_LT(box->getVisibleRowWidth(), box->getWidth());
    EXPECT_EQ(headerOf(0)->getWidth(), box->getVisibleRowWidth());
}


TEST_F(ShownTable, AHeadersComponentGoesBeforeAnItemInItsPlaceAsksForOne)
{
    TestSection& a = tableModel.add({"A", 2});
    open();
    ASSERT_FALSE(HasFatalFailure());
    // SafePointer turns null when the component is deleted, so the test can ask about it
    // afterwards without touching freed memory.
    juce::Component::SafePointer<HTLBSectionHeaderComponent> old(headerOf(0));
    ASSERT_NE(old.getComponent(), nullptr);
    a.headerVisible = false;
    // The two logs are read with the same index below, so they are cleared together; clearing one
    // alone would pair a note with another call's component.
    tableModel.existingSeen.clear();
    tableModel.heard.clear();
    box->updateContent();
    EXPECT_EQ(old.getComponent(), nullptr);
    // Row 0 is A's first item now: each of its cells was asked afresh.
    std::vector<std::string> firstRow;
    // The blank after the 0 limits the match to item 0, and the column id follows it.
    for (size_t i = 0; i < tableModel.heard.size(); i++)
        if (tableModel.heard[i].rfind("refresh A 0 ", 0) == 0) {
            // The existing component must be null here: a header handed on would reach the model
            // as if it were one of its own cell components.
            firstRow.push_back(tableModel.heard[i]);
            EXPECT_EQ(tableModel.existingSeen[i], nullptr) << tableModel.heard[i];
        }
    // One request for each column, in column order, and no column asked twice.
    EXPECT_EQ(firstRow,
              (std::vector<std::string>{"refresh A 0 1", "refresh A 0 2", "refresh A 0 3"}));
    EXPECT_EQ(header_components(box->getComponentForRowNumber(0)), 0);
}

// One key press with the row selected before it. The notes are compared as a whole list, so a key
// told in two ways, say as a delete and as an ordinary key, fails the case.
struct TableKey {
    const char* what;
    int selected;   // flat row, -1 for none
    juce::KeyPress key;
    std::vector<std::string> heard;
};

TEST_F(ShownTable, KeysReachTheModelInTheSelectedRowsSection)
{
    // Row 0 header A (selectable), 1-2 its items; 3 rows.
    tableModel.add({"A", 2, true, false, true, true});
    open();
    ASSERT_FALSE(HasFatalFailure());
    const juce::KeyPress del(juce::KeyPress::deleteKey), ret(juce::KeyPress::returnKey);
    const juce::KeyPress x('x', {}, 'x');
    // Flat rows become section terms by taking off the header: row 2 is A's item 1, and the header
    // itself is told as -1. Backspace is told as a delete. With no row selected there is no
    // section to name, so the note holds the key alone.
    const TableKey cases[] = {
        {"return on a header", 0, ret, {"return A -1"}},
        {"delete on a header", 0, del, {"delete A -1"}},
        {"return on an item", 2, ret, {"return A 1"}},
        {"delete on an item", 1, del, {"delete A 0"}},
        {"backspace on an item", 1, juce::KeyPress(juce::KeyPress::backspaceKey),
         {"delete A 0"}},
        {"another key on an item", 1, x, {"key x A 0"}},
        {"another key on a header", 0, x, {"key x A -1"}},
        {"delete with nothing selected", -1, del, {"nothingselected delete"}},
        {"another key with nothing selected", -1, x, {"nothingselected x"}},
    };
    for (const auto& c : cases) {
        if (c.selected < 0)
            box->deselectAllRows();
        else
            box->selectRow(c.selected);
        // Cleared after the selection, which can leave notes of its own.
        tableModel.heard.clear();
        press(box, c.key);
        EXPECT_EQ(heardOf({"return", "delete", "key", "nothingselected"}), c.heard) << c.what;
    }
}

TEST_F(ShownTable, ASelectedRowOutsideEverySectionTakesDeleteAsNothingSelected)
{
    TestSection& a = tableModel.add({"A", 4});
    open();
    ASSERT_FALSE(HasFatalFailure());
    // Row 4 is A's item 3, below the header and items 0 to 2.
    box->selectRow(4);
    // The section shrinks; the table has not updated, so row 4 stays selected.
    a.items = 2;
    // With 2 items A ends at flat row 2, so row 4 lies in no section. A call of updateContent()
    // here would drop row 4 from the selection and the case would be lost.
    tableModel.heard.clear();
    press(box, juce::KeyPress(juce::KeyPress::deleteKey));
    press(box, juce::KeyPress(juce::KeyPress::returnKey));
    // Both keys are pressed before the check: delete gives its one note and return gives none.
    EXPECT_EQ(heardOf({"return", "delete", "key", "nothingselected"}),
              (std::vector<std::string>{"nothingselected delete"}));
}

// One arrow press. The row expected afterwards is -1 for no selection, and the last field says
// whether a "top" note must come.
struct TableArrow {
    const char* what;
    bool circular;
    bool topSelectable;
    int from;
    bool down;
    int to;
    bool top;
};

TEST_F(ShownTable, TheArrowsMoveByTheModelsFlagsAndStopAtTheEndsWithTheDataViewsOnes)
{
    // Row 0 header A, 1-2 its items, 3 header B, 4 its item.
    tableModel.add({"A", 2});
    tableModel.add({"B", 1});
    open();
    ASSERT_FALSE(HasFatalFailure());
    // The headers are not selectable here, which leaves rows 1, 2 and 4. Down from 2 passes header
    // B at 3 and lands on 4, and going round from 4 leads to 1, not 0. The last case sets both
    // flags: the top one wins and the selection is cleared.
    const TableArrow cases[] = {
        {"down, data view", false, false, 1, true, 2, false},
        {"down over a header", false, false, 2, true, 4, false},
        {"down on the last row, data view", false, false, 4, true, 4, false},
        {"up on the first selectable row, data view", false, false, 1, false, 1, false},
        {"up over a header", false, false, 4, false, 2, false},
        {"down off the end, circular", true, false, 4, true, 1, false},
        {"up off the top, circular", true, false, 1, false, 4, false},
        {"down off the end, top selectable", true, true, 4, true, -1, true},
    };
    for (const auto& c : cases) {
        tableModel.selectionIsCircular = c.circular;
        tableModel.topIsSelectable = c.topSelectable;
        box->selectRow(c.from);
        tableModel.heard.clear();
        press(box, juce::KeyPress(c.down ? juce::KeyPress::downKey : juce::KeyPress::upKey));
        EXPECT_EQ(box->getSelectedRow(0), c.to) << c.what;
        EXPECT_EQ(tableModel.heardOf("top").size(), c.top ? 1u : 0u) << c.what;
        // An arrow is not told as an ordinary key as well, even where it leaves the selection in
        // place.
        EXPECT_TRUE(tableModel.heardOf("key").empty()) << c.what;
    }
}

// One click on the header of a table with this one section. The last figure of a note is the new
// state: "setopen A 0" closes the section and "setshowsall A 1" shows all its items.
struct TableClick {
    const char* what;
    TestSection section;
    int x;   // -1: just right of the more-or-less edge, -2: just left of it
    bool painted;   // wait for the header's paint first
    std::vector<std::string> heard;
};

TEST_F(ShownTable, AHeaderClickTogglesTheSectionOrShowsAllRightOfTheTextsEdge)
{
    // The triangle's area ends at x 17 and is tested first: in a closed section x 5 also lies
    // right of the edge at 0, yet it only opens the section. Past the triangle, a click counts
    // when x is greater than the edge and the section has more or less to show.
    const TableClick cases[] = {
        {"triangle", {"A", 25}, 17, true, {"setopen A 0"}},
        {"right of the triangle, left of the text", {"A", 25}, 18, true, {}},
        {"just left of the text", {"A", 25}, -2, true, {}},
        {"just right of the text's edge", {"A", 25}, -1, true, {"setshowsall A 1"}},
        {"on the text, showing all", {"A", 25, true, true}, -1, true, {"setshowsall A 0"}},
        {"nothing more to show", {"A", 3}, 250, true, {}},
        // Closed, the text is never painted and the edge stays 0.
        {"closed, right of the triangle", {"A", 25, false}, 18, false, {"setshowsall A 1"}},
        {"closed, triangle", {"A", 25, false}, 5, false, {"setopen A 1"}},
    };
    open();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : cases) {
        tableModel.sections.clear();
        tableModel.add(c.section);
        box->updateContent();
        // The edge is found while painting, and repaint() only requests that, so the message loop
        // has to run before the edge can be read.
        box->repaint();
        int x = c.x;
        if (c.painted) {
            // A section with nothing more to show need not get an edge, so for it the wait ends as
            // soon as the header is there.
            ASSERT_TRUE(pump_until([&] {
                HTLBSectionHeaderComponent* h = headerOf(0);
                return h && (h->getMoreOrLessEdge() > 0 || !tableModel.sectionShowsMoreOrLess(
                                                               h->getSection()));
            })) << c.what;
            const int edge = headerOf(0)->getMoreOrLessEdge();
            // The edge itself still counts as left of the text: x = edge does nothing and x = edge
            // + 1 switches.
            if (x == -1)
                x = edge + 1;
            else if (x == -2)
                x = edge;
        } else {
            // Earlier cases gave row 0 a painted edge, so this also checks that it is not carried
            // over to a closed section.
            EXPECT_EQ(headerOf(0)->getMoreOrLessEdge(), 0) << c.what;
        }
        tableModel.heard.clear();
        click(box, x, top + 10);
        EXPECT_EQ(heardOf({"setopen", "setshowsall"}), c.heard) << c.what;
        // A click on a header stays with the header and is not told as a click on a cell.
        EXPECT_TRUE(heardOf({"cellclicked"}).empty()) << c.what;
    }
}

TEST_F(ShownTable, ADoubleClickOnAHeaderTogglesItAndItemCellsHearTheirClicks)
{
    tableModel.add({"A", 3});
    open();
    ASSERT_FALSE(HasFatalFailure());
    // Flat row 1 is A's item 0, and x 150 lies in column 2, which runs from 100 to 199. The
    // selection is told before the click.
    click(box, 150, top + 20 + 10);
    EXPECT_EQ(heardOf({"cellclicked", "selected"}),
              (std::vector<std::string>{"selected A 0", "cellclicked A 0 2"}));
    tableModel.heard.clear();
    // x 150 is right of the triangle, and 3 items leave no text to switch, so a single click here
    // does nothing. The one note has to come from the double click.
    doubleClick(box, 150, top + 10);
    EXPECT_EQ(heardOf({"setopen"}), (std::vector<std::string>{"setopen A 0"}));
    // Only the header is left: the row count has followed the model without an updateContent()
    // from the test.
    EXPECT_EQ(box->getNumRows(), 1);
}

TEST_F(ShownTable, HeadersDrawTheOutlineTheModelAsksFor)
{
    struct Case {
        bool top, bottom;
    };
    const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    tableModel.add({"A", 25});
    tableModel.add({"B", 3});
    open();
    ASSERT_FALSE(HasFatalFailure());
    // The outline's grey. The fill has about the same red level in the middle of the row but is
    // lighter at the edges, so there the outline can be told from it.
    const juce::Colour b(224, 224, 224);
    for (const auto& c : cases) {
        tableModel.top = c.top;
        tableModel.bottom = c.bottom;
        juce::Image image(juce::Image::ARGB, 300, 240, true);
        {
            juce::Graphics g(image);
            box->paintEntireComponent(g, false);
        }
        if (!c.top && c.bottom)
            viewtest_save_picture(image, "sectioned-table.png");
        // Row 0 is A's header, under the column header; x 150 holds no text.
        const int y0 = top;
        // The row is 20 high, so its first pixel line is y0 and its last y0 + 19. Comparing with
        // the flag checks both ways: the line is there when asked for and missing when not.
        EXPECT_EQ(image.getPixelAt(150, y0) == b, c.top) << c.top << c.bottom;
        EXPECT_EQ(image.getPixelAt(150, y0 + 19) == b, c.bottom) << c.top << c.bottom;
        // The fill runs from light grey at the edges to the header colour
        // at the middle.
        EXPECT_GT(image.getPixelAt(150, y0 + 2).getBrightness(),
                  image.getPixelAt(150, y0 + 10).getBrightness());
        EXPECT_NEAR(image.getPixelAt(150, y0 + 10).getRed(), 224, 3);
        // The triangle in the text colour, the item rows as the model paints them.
        EXPECT_EQ(image.getPixelAt(13, y0 + 8), juce::Colour(68, 68, 68));
        // The item rows alternate: y0 + 30 is in flat row 1 and y0 + 50 in flat row 2.
        EXPECT_EQ(image.getPixelAt(270, y0 + 20 + 10), juce::Colours::whitesmoke);
        EXPECT_EQ(image.getPixelAt(270, y0 + 40 + 10), juce::Colours::white);
    }
}

TEST_F(ShownTable, AHeaderIconStandsScaledBeforeTheName)
{
    // Gives each section an icon of 40 by 40, larger than its place in the header, so the box has
    // to scale it.
    struct IconModel : TestTableModel {
        juce::Image getSectionHeaderIcon(void*) override
        {
            juce::Image icon(juce::Image::ARGB, 40, 40, true);
            icon.clear(icon.getBounds(), juce::Colours::red);
            return icon;
        }
    };
    IconModel icons;
    icons.add({"Named", 2});
    // Built here and not through open(), which would connect the box to tableModel.
    box = new HierarchicalTableListBox("table", &icons);
    box->getHeader().addColumn("One", 1, 100);
    show(box);
    ASSERT_FALSE(HasFatalFailure());
    top = box->getHeaderHeight();
    juce::Image image(juce::Image::ARGB, 300, 240, true);
    {
        juce::Graphics g(image);
        box->paintEntireComponent(g, false);
    }
    viewtest_save_picture(image, "sectioned-table-icon.png");
    // The icon fills the square of side 16 at (26, 2) of the header row.
    EXPECT_EQ(image.getPixelAt(26, top + 2), juce::Colours::red);
    // A side of 16 from (26, 2) covers x 26 to 41 and y 2 to 17, so this is the last corner
    // inside; x 42 and y 18 are the first lines outside.
    EXPECT_EQ(image.getPixelAt(41, top + 17), juce::Colours::red);
    EXPECT_NE(image.getPixelAt(42, top + 10), juce::Colours::red);
    EXPECT_NE(image.getPixelAt(30, top + 18), juce::Colours::red);
    // The name starts 26 further right, at 49: no ink between the icon and it.
    for (int x = 43; x < 49; x++)
        for (int y = top + 4; y < top + 16; y++)
            EXPECT_GT(image.getPixelAt(x, y).getBrightness(), 0.6f) << x << "," << y;
    // The text grey of 68 has a brightness of about 0.27 and the fill about 0.88 in the middle, so
    // 0.5 parts them. One dark pixel is enough to end both loops.
    bool ink = false;
    for (int x = 49; x < 60 && !ink; x++)
        for (int y = top + 4; y < top + 16 && !ink; y++)
            ink = image.getPixelAt(x, y).getBrightness() < 0.5f;
    EXPECT_TRUE(ink);
    // The box points to icons, which ends with this test, so the view and its box must go first.
    // The null afterwards marks the view as gone.
    object_free(view);
    view = nullptr;
}

TEST_F(ShownTable, ThePointerOverItemCellsIsToldInSectionTermsAndOverHeadersNot)
{
    tableModel.add({"A", 2});
    tableModel.add({"B", 1});
    open();
    ASSERT_FALSE(HasFatalFailure());
    struct Step {
        int x, y;
        std::vector<std::string> heard;
    };
    // The steps follow on from one another, since a note depends on the cell the pointer was in
    // before. top + 50 is flat row 2, A's item 1, and top + 90 is row 4, B's item 0. The exit is
    // told before the next entry.
    const Step steps[] = {
        {50, top + 10, {}},   // A's header
        {50, top + 30, {"entered A 0 1"}},
        {60, top + 32, {"moved A 0 1"}},
        {250, top + 50, {"exited A 0 1", "entered A 1 3"}},
        {250, top + 70, {"exited A 1 3"}},   // B's header
        {120, top + 72, {}},
        {120, top + 90, {"entered B 0 2"}},
    };
    tableModel.heard.clear();
    for (const auto& s : steps) {
        hover(box, s.x, s.y);
        EXPECT_EQ(heardOf({"entered", "exited", "moved"}), s.heard) << s.x << "," << s.y;
        tableModel.heard.clear();
    }
}

TEST_F(ShownTable, TheModelPaintsBehindTheRowsAndHearsBackgroundClicks)
{
    // Closed, A has only its header row, which ends at top + 20, so the point read at top + 60
    // shows the background.
    tableModel.add({"A", 1, false});
    tableModel.background = juce::Colours::orange;
    open();
    ASSERT_FALSE(HasFatalFailure());
    juce::Image image(juce::Image::ARGB, 300, 240, true);
    {
        juce::Graphics g(image);
        box->paintEntireComponent(g, false);
    }
    viewtest_save_picture(image, "sectioned-table-background.png");
    // The area is the whole box, column header included, and one painting gives one note.
    EXPECT_EQ(tableModel.heardOf("background"),
              (std::vector<std::string>{"background 0 0 300 240"}));
    EXPECT_EQ(image.getPixelAt(150, top + 60), juce::Colours::orange);
}

TEST_F(ShownTable, SectionOperationsAddressFlatRows)
{
    // This pointer is still used after B is added, so the test relies on add() leaving earlier
    // sections at their address.
    void* a = &tableModel.add({"A", 2});
    void* b = &tableModel.add({"B", 3, true, false, false});
    TestSection stranger{"stranger", 1};
    open();
    ASSERT_FALSE(HasFatalFailure());
    // Needed for the second selection below: with single selection, selecting row 1 would drop row
    // 5.
    box->setMultipleSelectionEnabled(true);
    // A fills rows 0 to 2, and B, without a header, rows 3 to 5, so B's item 2 is flat row 5.
    box->selectRowInSection(b, 2, false, true);
    EXPECT_EQ(box->getSelectedRow(0), 5);
    EXPECT_TRUE(box->isRowSelectedInSection(b, 2));
    EXPECT_FALSE(box->isRowSelectedInSection(a, 1));
    // The false at the end keeps the earlier selection, which now spans both sections.
    box->selectRowInSection(a, 0, false, false);
    juce::SparseSet<int> rows;
    void* section = nullptr;
    // One section comes back for a selection across two. Rows 1 and 5 become 0 and 2, each counted
    // in its own section, and the section is that of the later row.
    box->getSelectedRowsAndSection(rows, section);
    EXPECT_EQ(section, b);
    ASSERT_EQ(rows.getNumRanges(), 2);
    EXPECT_EQ(rows.getRange(0), juce::Range<int>(0, 1));
    EXPECT_EQ(rows.getRange(1), juce::Range<int>(2, 3));
    // Column comes before row here, as in the table's own getCellPosition(). A row of -1, used
    // below, addresses the section's header.
    EXPECT_EQ(box->getSectionCellPosition(b, 2, 1, false), box->getCellPosition(2, 4, false));
    EXPECT_EQ(box->getSectionRowComponent(a, -1), box->getComponentForRowNumber(0));
    EXPECT_EQ(box->getSectionCellComponent(a, 1, -1), box->getCellComponent(1, 0));
    // A section the model does not list is row 0.
    EXPECT_EQ(box->getSectionCellPosition(&stranger, 1, 0, false),
              box->getCellPosition(1, 0, false));
    box->deselectAllRows();
    // Row 0 is A's header. The arrows pass over such a header, but it can be selected directly.
    box->selectRowInSection(&stranger, 0, false, true);
    EXPECT_EQ(box->getSelectedRow(0), 0);
    EXPECT_EQ(box->getCellTooltip(0, 1), juce::String());
}

}  // namespace
