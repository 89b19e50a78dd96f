// listbox_sections_test.cpp: the sectioned list box: its rows by section
// state, the mapping between flat rows and section rows, painting, header
// clicks and the arrow keys' walk, shown in a window and driven through its
// peer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataview/listbox_fixture.h"
#include "graphics/graphics_internal.h"
#include "windows/window_fixture.h"

namespace {

// One section state and what the box and the model should answer for it. The extra count is the
// items beyond the default showing count, whether or not the section is open or already showing
// all: 25 items with a default of 20 give 5 in each such case.
struct SectionRows {
    const char* what;
    TestSection section;
    int rows;
    int extra;
    bool moreOrLess;
    const char* moreText;
};

// A section's rows are its header, if visible, plus its items, if open: all of them when it shows
// all or its default count is 0, otherwise at most the default count. So 25 open items with a
// default of 20 give 1 + 20 = 21 rows, and 26 once all are shown.
TEST(SectionedList, ASectionGivesRowsByItsStateAndOffersTheRest)
{
    const SectionRows cases[] = {
        {"closed, header shown", {"Files", 25, false}, 1, 5, true, "Show More"},
        {"closed, header hidden", {"Files", 25, false, false, false}, 0, 5, true, "Show More"},
        {"open, 25 of default 20", {"Files", 25}, 21, 5, true, "Show More"},
        {"open, showing all", {"Files", 25, true, true}, 26, 5, true, "Show Less"},
        {"open, header hidden", {"Files", 25, true, false, false}, 20, 5, true, "Show More"},
        {"default count 0", {"Files", 25, true, false, true, false, 0}, 26, 0, false,
         "Show More"},
        {"fewer items than shown", {"Files", 3}, 4, 0, false, "Show More"},
        {"no items", {"Files", 0}, 1, 0, false, "Show More"},
        {"exactly the default count", {"Files", 20}, 21, 0, false, "Show More"},
    };
    for (const auto& c : cases) {
        TestListModel model;
        // The address stays good for the whole case because the section lives in the model's
        // deque, and the box, declared after the model, is destroyed before it.
        void* s = &model.add(c.section);
        HierarchicalListBox box("list", &model);
        EXPECT_EQ(box.getNumRows(), c.rows) << c.what;
        EXPECT_EQ(box.sectionRowCount(s), c.rows) << c.what;
        EXPECT_EQ(model.getNumExtraRowsForSection(s), c.extra) << c.what;
        EXPECT_EQ(model.sectionShowsMoreOrLess(s), c.moreOrLess) << c.what;
        // The text follows the show-all flag alone, so it reads "Show More" even where nothing
        // more is on offer. Whether it applies is the question asked just above.
        EXPECT_EQ(model.getSectionHeaderShowMoreText(s), c.moreText) << c.what;
    }
}

TEST(SectionedList, ShowingMoreGivesEveryItemAndOffersLess)
{
    // Both toggles go through the model, which keeps the flag. The list holds one section, so its
    // row count is the section's.
    TestListModel model;
    void* files = &model.add({"Files", 25});
    HierarchicalListBox box("list", &model);
    ASSERT_EQ(box.getNumRows(), 21);
    box.toggleMoreOrLess(files);
    EXPECT_EQ(box.getNumRows(), 26);
    EXPECT_EQ(model.getSectionHeaderShowMoreText(files), "Show Less");
    // The order matters: the model is told to store the new state before it hears that the state
    // changed, so a handler of the second call can already read the new value.
    EXPECT_EQ(model.heard,
              (std::vector<std::string>{"setshowsall Files 1", "showingallchanged Files"}));
    box.toggleMoreOrLess(files);
    EXPECT_EQ(box.getNumRows(), 21);
}

TEST(SectionedList, AModelWithoutSectionsHasNoRowsAndAnswersNothing)
{
    // The base class is used as it is, so this also holds its default answers to a list with no
    // sections.
    HierarchicalListBoxModel model;
    HierarchicalListBox box("list", &model);
    EXPECT_EQ(box.getNumRows(), 0);
    // The three outputs start with values a lookup could not leave by accident, which shows what a
    // miss writes: the section and the header flag are reset, while the row keeps its 7.
    void* section = &model;
    int row = 7;
    bool header = true;
    box.rowToSectionAndRow(0, section, row, header);
    EXPECT_EQ(section, nullptr);
    EXPECT_FALSE(header);
    EXPECT_EQ(row, 7);
    // The image starts cleared, so a pixel that is still transparent shows that a row without a
    // section paints nothing, not even a background.
    juce::Image image(juce::Image::ARGB, 100, 20, true);
    juce::Graphics g(image);
    box.paintListBoxItem(0, g, 100, 20, false);
    EXPECT_EQ(image.getPixelAt(50, 10), juce::Colour(0x00000000));
    // With no rows the search for a selectable one has to end by itself and leave the selection
    // empty, which the list reports as row -1.
    box.selectNext();
    box.selectPrevious();
    EXPECT_EQ(box.getSelectedRow(0), -1);
}

// A flat row and where it belongs. A header has -1 as its row in the section; where the section is
// nullptr, rowInSection is not compared.
struct Mapped {
    int row;
    const char* section;   // nullptr for none
    int rowInSection;
    bool header;
};

TEST(SectionedList, FlatRowsMapToSectionRowsAndBack)
{
    TestListModel model;
    model.add({"A", 2});
    model.add({"B", 3, true, false, false});   // header hidden
    model.add({"C", 4, false});                // closed
    model.add({"D", 25, false, false, false}); // closed, header hidden: no rows
    model.add({"E", 1});
    HierarchicalListBox box("list", &model);
    // The rows each section gives, in order. Flat row 5 passes A's 3 rows and is the third of B,
    // which has no header, so it is B's item 2. Row 7 passes 3 + 3 + 1 + 0 rows and is E's header:
    // D takes no rows and must be stepped over.
    ASSERT_EQ(box.getNumRows(), 3 + 3 + 1 + 0 + 2);
    const Mapped cases[] = {
        {0, "A", -1, true}, {1, "A", 0, false}, {2, "A", 1, false}, {3, "B", 0, false},
        {5, "B", 2, false}, {6, "C", -1, true}, {7, "E", -1, true}, {8, "E", 0, false},
        {9, nullptr, 0, false}, {-1, nullptr, 0, false},
    };
    for (const auto& c : cases) {
        void* section = nullptr;
        // 99 is no row of any section here, so finding it again proves that a miss leaves the
        // output alone.
        int rowInSection = 99;
        bool header = true;
        box.rowToSectionAndRow(c.row, section, rowInSection, header);
        EXPECT_EQ(model.nameOf(section), c.section ? c.section : "none") << c.row;
        EXPECT_EQ(header, c.header) << c.row;
        if (!c.section) {
            EXPECT_EQ(rowInSection, 99) << c.row;
            continue;
        }
        EXPECT_EQ(rowInSection, c.rowInSection) << c.row;
        // -5 is neither a flat row nor a header's -1, so a call that wrote nothing would show.
        int back = -5;
        box.sectionAndRowToRow(section, rowInSection, back);
        EXPECT_EQ(back, c.row) << c.row;
    }
    // A section the model doesn't list, and no section at all, both give row 0. That is also the
    // row of A's header, so the result alone does not tell a caller that the section was found.
    TestSection stranger{"stranger", 3};
    int row = -5;
    box.sectionAndRowToRow(&stranger, 1, row);
    EXPECT_EQ(row, 0);
    box.sectionAndRowToRow(nullptr, 1, row);
    EXPECT_EQ(row, 0);
}

// Flat rows are turned into rows of a section by shifting each range by the place of its start.
// Here A's header is row 0 and its items 1 and 2; B's header is row 3 and its items 4 to 8.
TEST(SectionedList, DraggedRowsAreDescribedInTheirSection)
{
    TestListModel model;
    model.add({"A", 2});
    model.add({"B", 5});
    HierarchicalListBox box("list", &model);
    struct Case {
        std::vector<juce::Range<int>> flat;
        const char* description;
    };
    // Ranges leave out their end, so flat 1 to 3 is A's items 0 and 1, written "0-2". In the fifth
    // case row 2 is A's item 1 and the length of 3 is kept, giving 1-4 although A has only two
    // items. A header maps to -1, hence "-1-0".
    const Case cases[] = {
        {{}, "none"},
        {{{1, 3}}, "A 0-2"},
        {{{4, 6}}, "B 0-2"},
        // A range is taken whole from its start's section; the section is
        // the last range's.
        {{{1, 2}, {6, 8}}, "B 0-1 2-4"},
        {{{2, 5}}, "A 1-4"},
        {{{3, 4}}, "B -1-0"},
        // Rows past the last section (gone since the list updated) are left out.
        {{{1, 2}, {20, 22}}, "none 0-1"},
    };
    for (const auto& c : cases) {
        // A SparseSet keeps its ranges sorted and joins those that touch, so the cases with two
        // ranges leave a gap between them to keep them apart.
        juce::SparseSet<int> rows;
        for (const auto& r : c.flat)
            rows.addRange(r);
        EXPECT_EQ(box.getDragSourceDescription(rows).toString(), juce::String(c.description))
            << c.description;
    }
    juce::SparseSet<int> rows;
    rows.addRange({4, 6});
    void* section = nullptr;
    // The same shift, seen without the model's description: B's first item is flat row 4, so 4 to
    // 6 becomes 0 to 2, and the section comes back through the second argument.
    const juce::SparseSet<int>& first = box.transformRows(rows, section);
    EXPECT_EQ(model.nameOf(section), "B");
    ASSERT_EQ(first.getNumRanges(), 1);
    EXPECT_EQ(first.getRange(0), juce::Range<int>(0, 2));
}

TEST(SectionedList, SettingTheModelTakesItsRowHeightOnce)
{
    // Local to the test and declared before the box, so it outlives it. The height differs from
    // the 20 the other tests rely on, so it can only have come from this model.
    struct TallModel : TestListModel {
        int getRowHeight() override { return 31; }
    } tall;
    tall.add({"Files", 3});
    // A box may start without a model; it then has no rows until setModel gives it one.
    HierarchicalListBox box("list", nullptr);
    EXPECT_EQ(box.getNumRows(), 0);
    box.setModel(&tall);
    EXPECT_EQ(box.getRowHeight(), 31);
    EXPECT_EQ(box.getNumRows(), 4);
    // The hand-set 12 serves as a marker: if setting the same model again read its row height once
    // more, this would go back to 31.
    box.setRowHeight(12);
    box.setModel(&tall);   // the same model: nothing happens
    EXPECT_EQ(box.getRowHeight(), 12);
}

// ---- painting ----

const juce::Colour kHeaderFill = juce::Colours::lightgrey;
const juce::Colour kHeaderText = juce::Colours::darkgrey;

// The list painted whole into an image of its size.
juce::Image paint_list(juce::Component& list)
{
    // The image has the list's own size, so pixel coordinates in the tests are coordinates in the
    // list, and row n starts at y 20 * n while it is unscrolled.
    juce::Image image(juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    juce::Graphics g(image);
    // Paints the children as well, which is needed because the rows are child components of the
    // list.
    list.paintEntireComponent(g, false);
    return image;
}

// A header row as it should read: its fill, the title at x 23 and the more
// or less text at the right, in the header font and text colour.
juce::Image expected_header(int width, const juce::String& title, const juce::String& more)
{
    juce::Image image(juce::Image::ARGB, width, 20, true);
    juce::Graphics g(image);
    g.fillAll(kHeaderFill);
    g.setColour(kHeaderText);
    const juce::Font font = font_make("Arial", true, false, 13.f);
    g.setFont(font);
    g.drawText(title, 23, 0, width - 23, 20, juce::Justification::centredLeft, true);
    if (more.isNotEmpty()) {
        const int w = font.getStringWidth(more);
        // The text starts its own width plus 5 pixels in from the right edge, and its box reaches
        // that edge. In a row 290 wide, a text 60 wide starts at 225 and has 65 pixels.
        g.drawText(more, width - 5 - w, 0, w + 5, 20, juce::Justification::centredLeft, true);
    }
    return image;
}

// Whether the row at y reads as expected right of the triangle.
bool header_reads(const juce::Image& list, int y, const juce::Image& expected)
{
    // Starting at 20 leaves out the triangle, which is checked by single pixels, yet still takes
    // in the title from x 23. The match is exact, so the expected image must be as wide as the
    // visible row or the text at the right would be shifted.
    for (int x = 20; x < expected.getWidth(); x++)
        for (int dy = 0; dy < 20; dy++)
            if (list.getPixelAt(x, y + dy) != expected.getPixelAt(x, dy))
                return false;
    return true;
}

// Keeps a typed pointer to the list for the tests. The view owns the list, so nothing here deletes
// it, and the pointer is good only as long as the view.
struct ShownSections : ShownList {
    void open(HierarchicalListBox* list)
    {
        box = list;
        show(box);
    }
    HierarchicalListBox* box = nullptr;
};

TEST_F(ShownSections, HeadersReadTheirCountAndOfferMoreOrLessAndRowsAlternate)
{
    listModel.add({"Folders", 3, false});   // closed
    void* files = &listModel.add({"Files", 25});
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    // The closed Folders gives its header only, so the Files header is row 1, at y 20, and its
    // item n is row n + 2, at y 40 + 20 * n.
    ASSERT_EQ(box->getNumRows(), 1 + 21);
    box->selectRow(4);
    juce::Image before = paint_list(*box);
    viewtest_save_picture(before, "sectioned-list-show-more.png");
    // Rows stop at the scroll bar.
    const int w = box->getVisibleRowWidth();

    // The count in the title is that of all items: a closed section still reads 3, and Files reads
    // 25 while it shows 20.
    EXPECT_TRUE(header_reads(before, 0, expected_header(w, "Folders (3)", {})));
    EXPECT_TRUE(header_reads(before, 20, expected_header(w, "Files (25)", "Show More")));
    // These two must not match. They show that the comparison does notice a wrong count or an
    // absent text at the right.
    EXPECT_FALSE(header_reads(before, 20, expected_header(w, "Files (20)", "Show More")));
    EXPECT_FALSE(header_reads(before, 20, expected_header(w, "Files (25)", {})));
    EXPECT_EQ(before.getPixelAt(150, 5), kHeaderFill);
    EXPECT_EQ(before.getPixelAt(150, 20 + 5), kHeaderFill);
    EXPECT_EQ(before.getPixelAt(w - 2, 20 + 5), kHeaderFill);
    // The closed triangle points right, the open one down.
    EXPECT_EQ(before.getPixelAt(12, 10), kHeaderText);
    // The same spot in both headers tells the two shapes apart: 16 across and 6 down is fill
    // beside the tip of the closed triangle, but ink in the wide top of the open one.
    EXPECT_EQ(before.getPixelAt(14, 10), kHeaderText);
    EXPECT_EQ(before.getPixelAt(16, 6), kHeaderFill);
    EXPECT_EQ(before.getPixelAt(16, 20 + 6), kHeaderText);
    EXPECT_EQ(before.getPixelAt(13, 20 + 8), kHeaderText);
    EXPECT_EQ(before.getPixelAt(10, 20 + 15), kHeaderFill);
    // Items alternate white smoke and white from their section's first;
    // the selected one (row 4, item 2) is light blue.
    EXPECT_EQ(before.getPixelAt(w - 10, 40 + 10), juce::Colours::whitesmoke);
    EXPECT_EQ(before.getPixelAt(w - 10, 60 + 10), juce::Colours::white);
    EXPECT_EQ(before.getPixelAt(w - 10, 80 + 10), juce::Colours::lightblue);
    EXPECT_EQ(before.getPixelAt(w - 10, 100 + 10), juce::Colours::white);
    // The item text, black, starts at 36.
    bool ink = false;
    for (int x = 36; x < 60 && !ink; x++)
        for (int y = 40; y < 60 && !ink; y++)
            ink = before.getPixelAt(x, y).getBrightness() < 0.3f;
    EXPECT_TRUE(ink);
    // Only Files asked for its text to be drawn; Folders is closed and was passed over.
    EXPECT_EQ(listModel.heardOf("moreorless"),
              (std::vector<std::string>{"moreorless Files Show More"}));

    box->toggleMoreOrLess(files);
    // The header of Folders, then the header of Files and all 25 of its items.
    EXPECT_EQ(box->getNumRows(), 1 + 26);
    juce::Image after = paint_list(*box);
    viewtest_save_picture(after, "sectioned-list-show-less.png");
    EXPECT_TRUE(header_reads(after, 20, expected_header(w, "Files (25)", "Show Less")));
}

TEST_F(ShownSections, TheMoreOrLessTextIsLeftOutWithoutACountOrRoom)
{
    struct Case {
        const char* what;
        TestSection section;
        bool drawn;
    };
    // Apart from the first, each case removes one condition: a default count of 0 leaves nothing
    // held back, a closed section offers nothing although it has 5 extra items, and the long title
    // takes up the width.
    const Case cases[] = {
        {"room for it", {"Files", 25}, true},
        {"default count 0", {"Files", 25, true, false, true, false, 0}, false},
        {"closed", {"Files", 25, false}, false},
        {"no room", {"A title much too long to leave any room for the text", 25}, false},
    };
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : cases) {
        // Clearing ends the life of the old section, so its handle is dead. The new one is added
        // and the box updated before the next paint.
        listModel.sections.clear();
        listModel.heard.clear();
        listModel.add(c.section);
        box->updateContent();
        juce::Image image = paint_list(*box);
        // The model draws this text itself, so its notes tell whether the box asked for it.
        EXPECT_EQ(listModel.heardOf("moreorless").size(), c.drawn ? 1u : 0u) << c.what;
        if (std::string(c.what) == "no room")
            viewtest_save_picture(image, "sectioned-list-no-room.png");
        if (std::string(c.what) == "default count 0") {
            viewtest_save_picture(image, "sectioned-list-count-0.png");
            EXPECT_EQ(box->getNumRows(), 26);
            // Nothing but the fill where the text would stand.
            const int w = box->getVisibleRowWidth();
            // The last 70 pixels of the row cover the place where the text would be right-aligned.
            for (int x = w - 70; x < w; x++)
                EXPECT_EQ(image.getPixelAt(x, 10), kHeaderFill) << x;
        }
    }
}

TEST_F(ShownSections, ItemsDrawTheirIconUnscaledAndTheirDetailAfterTheBoldText)
{
    struct IconModel : TestListModel {
        void getSectionItem(void* s, int row, juce::Image& icon, juce::String& text,
                            juce::String& detail) override
        {
            // The base call fills in the text, which the test measures later; only the icon and
            // the detail are replaced.
            TestListModel::getSectionItem(s, row, icon, text, detail);
            icon = juce::Image(juce::Image::ARGB, 12, 12, true);
            icon.clear(icon.getBounds(), juce::Colours::red);
            detail = row == 0 ? "the detail" : "";
        }
    };
    // The fixture's model stays the one the view's list outlives; this one
    // lives as long as the test's list.
    IconModel icons;
    icons.add({"Files", 2});
    open(new HierarchicalListBox("list", &icons));
    ASSERT_FALSE(HasFatalFailure());
    juce::Image image = paint_list(*box);
    viewtest_save_picture(image, "sectioned-list-icons.png");
    // Row 1 (item 0) from y 20: the icon's 12 pixels from (16, 24).
    EXPECT_EQ(image.getPixelAt(16, 24), juce::Colours::red);
    // The icon's last pixel: 16 + 11 across and 24 + 11 down. The 12 pixels are centred in the row
    // of 20, which leaves 4 above and 4 below.
    EXPECT_EQ(image.getPixelAt(27, 35), juce::Colours::red);
    EXPECT_NE(image.getPixelAt(28, 36), juce::Colours::red);
    EXPECT_NE(image.getPixelAt(15, 24), juce::Colours::red);
    // The detail follows the text in the plain font: ink right of the bold
    // text's end on item 0's row and none there on item 1's.
    const int end = 36 + font_make("Arial", true, false, 13.f).getStringWidth("Files 0");
    // Starts 6 pixels past the bold text, so that its edge isn't taken for the detail, and looks
    // through 34 columns of one row.
    auto inked = [&](int y0) {
        for (int x = end + 6; x < end + 40; x++)
            for (int y = y0; y < y0 + 20; y++)
                if (image.getPixelAt(x, y).getBrightness() < 0.5f)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(20));
    EXPECT_FALSE(inked(40));
    // The view deletes the list, which may ask its model as it goes.
    object_free(view);
    view = nullptr;
}

// A click at x in the header, row 0, and the state changes the model should hear from it, in
// order.
struct HeaderClick {
    const char* what;
    TestSection section;
    int x;
    std::vector<std::string> heard;
};

TEST_F(ShownSections, AHeaderClickTogglesTheSectionOrShowsAllByWhereItLands)
{
    // The triangle's area ends between 17 and 18. Left of that a click opens or closes the
    // section; right of it, it shows all, but only where items are held back, so 3 items or a
    // default count of 0 make it do nothing.
    const HeaderClick cases[] = {
        {"triangle", {"Files", 25}, 17, {"setopen Files 0", "openingchanged Files"}},
        {"just right of it", {"Files", 25}, 18,
         {"setshowsall Files 1", "showingallchanged Files"}},
        {"on the text", {"Files", 25}, 270, {"setshowsall Files 1", "showingallchanged Files"}},
        {"right of it, nothing more", {"Files", 3}, 18, {}},
        {"right of it, count 0", {"Files", 25, true, false, true, false, 0}, 100, {}},
        {"triangle of a closed one", {"Files", 3, false}, 5,
         {"setopen Files 1", "openingchanged Files"}},
    };
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : cases) {
        listModel.sections.clear();
        listModel.add(c.section);
        // Deselecting and updating may leave notes of their own, so both come before the notes are
        // cleared. The new section is already in the model by then, for either may ask about it.
        box->deselectAllRows();
        box->updateContent();
        listModel.heard.clear();
        click(box, c.x, 10);
        std::vector<std::string> heard;
        // Keeps the lines that start with one of these words, the calls that change a section or
        // report the change. Other notes, such as those of a selection, are not the matter here.
        for (const auto& line : listModel.heard)
            if (line.rfind("set", 0) == 0 || line.rfind("opening", 0) == 0 ||
                line.rfind("showing", 0) == 0)
                heard.push_back(line);
        EXPECT_EQ(heard, c.heard) << c.what;
    }
}

TEST_F(ShownSections, ItemsHearTheirClicksAndHeadersTheirDoubleClicks)
{
    listModel.add({"Files", 3});
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    // The middle of row 2. Row 0 is the header, so this is item 1.
    click(box, 100, 20 * 2 + 10);
    EXPECT_EQ(listModel.heardOf("itemclicked"),
              (std::vector<std::string>{"itemclicked Files 1"}));
    EXPECT_EQ(listModel.heardOf("selected"), (std::vector<std::string>{"selected Files 1"}));
    doubleClick(box, 100, 20 * 3 + 10);
    EXPECT_EQ(listModel.heardOf("itemdoubleclicked"),
              (std::vector<std::string>{"itemdoubleclicked Files 2"}));
    listModel.heard.clear();
    // The first click lands right of the triangle, where nothing more is
    // offered; the double click closes the section.
    doubleClick(box, 100, 10);
    // A single entry shows that the two clicks making up the double click did not toggle the
    // section themselves; a second toggle would have opened it again.
    EXPECT_EQ(listModel.heardOf("setopen"), (std::vector<std::string>{"setopen Files 0"}));
    EXPECT_EQ(box->getNumRows(), 1);
}

struct ArrowCase {
    const char* what;
    bool circular;
    bool topSelectable;
    int from;   // -1: nothing selected
    const char* key;
    int to;     // -1: nothing selected
    bool top;   // topWasSelected heard
};

// An arrow moves one row at a time past unselectable headers: down from 2 passes header 3 and
// stops at 4. Past an end, a list that isn't circular keeps its selection, whatever the top flag
// says. A circular one clears it and reports the top if that is selectable, and otherwise wraps:
// down from 5 passes header 0 and stops at 1.
TEST_F(ShownSections, TheArrowsSkipUnselectableHeadersAndWrapByTheModelsFlags)
{
    // Row 0 header A, 1-2 its items, 3 header B, 4-5 its items: 6 rows.
    const ArrowCase cases[] = {
        {"down", true, false, 1, "down", 2, false},
        {"down over a header", true, false, 2, "down", 4, false},
        {"down off the end, circular", true, false, 5, "down", 1, false},
        {"down off the end, top selectable", true, true, 5, "down", -1, true},
        {"down off the end, not circular", false, false, 5, "down", 5, false},
        {"down off the end, not circular, top selectable", false, true, 5, "down", 5, false},
        {"down from nothing", true, false, -1, "down", 1, false},
        {"up", true, false, 2, "up", 1, false},
        {"up over a header", true, false, 4, "up", 2, false},
        {"up off the top, circular", true, false, 1, "up", 5, false},
        {"up off the top, top selectable", true, true, 1, "up", -1, true},
        {"up off the top, not circular", false, false, 1, "up", 1, false},
        {"up from nothing, circular", true, false, -1, "up", 5, false},
        {"up from nothing, not circular", false, false, -1, "up", -1, false},
    };
    listModel.add({"A", 2});
    listModel.add({"B", 2});
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : cases) {
        // The flags change under a box that is already open, so the box has to ask the model at
        // each key press and not keep the answers.
        listModel.circular = c.circular;
        listModel.topSelectable = c.topSelectable;
        if (c.from < 0)
            box->deselectAllRows();
        else
            box->selectRow(c.from);
        // The selection that sets up the case may be noted too, so the notes are cleared after it
        // and before the key.
        listModel.heard.clear();
        press(box, juce::KeyPress(std::string(c.key) == "up" ? juce::KeyPress::upKey
                                                              : juce::KeyPress::downKey));
        EXPECT_EQ(box->getSelectedRow(0), c.to) << c.what;
        // The count catches what the first selected row can't show: a second row left selected
        // beside it.
        EXPECT_EQ(box->getNumSelectedRows(), c.to < 0 ? 0 : 1) << c.what;
        EXPECT_EQ(listModel.heardOf("top").size(), c.top ? 1u : 0u) << c.what;
        // The arrows are the box's own: the model hears no key.
        EXPECT_TRUE(listModel.heardOf("key").empty()) << c.what;
    }
}

TEST_F(ShownSections, ArrowsOverOnlyUnselectableHeadersWrapOnceAndSelectNothing)
{
    listModel.add({"A", 0});
    listModel.add({"B", 3, false});
    listModel.add({"C", 0});
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    // Two sections without items and a closed one give three headers and nothing else, so no row
    // can stop the search. With the default flags it wraps, and it must give up after one round or
    // the key press would not return.
    ASSERT_EQ(box->getNumRows(), 3);
    for (auto code : {juce::KeyPress::downKey, juce::KeyPress::upKey}) {
        press(box, juce::KeyPress(code));
        EXPECT_EQ(box->getNumSelectedRows(), 0);
    }
    // With a row selected, a search that finds nothing leaves that selection in place instead of
    // clearing it.
    box->selectRow(1);   // a click selects an unselectable header too
    for (auto code : {juce::KeyPress::downKey, juce::KeyPress::upKey}) {
        press(box, juce::KeyPress(code));
        EXPECT_EQ(box->getSelectedRow(0), 1);
    }
}

TEST_F(ShownSections, UpReachesTheFirstItemWhenTheFirstHeaderIsHidden)
{
    // Row 0 is the first section's first item, not a header: moving up from
    // row 1 lands on it instead of passing the top.
    listModel.add({"A", 3, true, false, false});
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    // Both settings give the same result because the top only comes into play once a move passes
    // row 0.
    for (bool topSelectable : {false, true}) {
        listModel.topSelectable = topSelectable;
        listModel.heard.clear();
        box->selectRow(1);
        press(box, juce::KeyPress(juce::KeyPress::upKey));
        EXPECT_EQ(box->getSelectedRow(0), 0) << topSelectable;
        EXPECT_TRUE(listModel.heardOf("top").empty()) << topSelectable;
    }
}

TEST_F(ShownSections, SelectableHeadersAreStoppedAtAndOtherKeysReachTheModel)
{
    listModel.add({"A", 1, true, false, true, true});
    listModel.add({"B", 1, true, false, true, true});
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    // Rows are header 0, item 1, header 2, item 3. This selection leaves the note "selected A 0"
    // checked below, so the notes are not cleared in between.
    box->selectRow(1);
    press(box, juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(box->getSelectedRow(0), 2);
    // Selecting a header tells the model nothing; an item its row.
    EXPECT_EQ(listModel.heardOf("selected"), (std::vector<std::string>{"selected A 0"}));
    listModel.heard.clear();
    press(box, juce::KeyPress('x', {}, 'x'));
    press(box, juce::KeyPress(juce::KeyPress::homeKey));
    // The number is the last row selected, still 2 for both keys, since the model hears a key
    // before the list acts on it.
    EXPECT_EQ(listModel.heardOf("key"), (std::vector<std::string>{"key x 2", "key home 2"}));
    // The model left home to the list, which went to the first row.
    EXPECT_EQ(box->getSelectedRow(0), 0);
    // Now the model claims the key, so the list must not act on it; otherwise end would move the
    // selection to the last row, 3.
    listModel.useOtherKeys = true;
    press(box, juce::KeyPress(juce::KeyPress::endKey));
    EXPECT_EQ(box->getSelectedRow(0), 0);
}

TEST_F(ShownSections, AHeaderRowNeverKeepsAComponent)
{
    // The reference reaches into the model's deque, so the header can be shown later under the
    // open box. While it is hidden, row 0 is item 0 and may have a component.
    TestSection& s = listModel.add({"components", 3, true, false, false});
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    // The toolkit answers a row's own component.
    juce::Component::SafePointer<juce::Component> item(box->getComponentForRowNumber(0));
    ASSERT_NE(item.getComponent(), nullptr);
    EXPECT_EQ(item->getName(), "item 0");
    s.headerVisible = true;
    // The box takes up the changed flag here. Row 0 turns from an item into a header, and the item
    // moves to row 1.
    box->updateContent();
    // The safe pointer goes null when its component is deleted, so this proves the old one is gone
    // and not merely detached from the row.
    EXPECT_EQ(item.getComponent(), nullptr);
    EXPECT_EQ(box->getComponentForRowNumber(0), nullptr);
    ASSERT_NE(box->getComponentForRowNumber(1), nullptr);
    EXPECT_EQ(box->getComponentForRowNumber(1)->getName(), "item 0");
}

TEST_F(ShownSections, ScrollingToASectionPutsItsFirstRowAtTheTop)
{
    // 12 rows fit: 3 sections of a header and 9 items each give 30.
    for (const char* name : {"A", "B", "C"})
        listModel.add({name, 9});
    // Taken after all sections are added. Both stay valid until the deque is cut down to one
    // section below.
    void* c = &listModel.sections[2];
    void* b = &listModel.sections[1];
    open(new HierarchicalListBox("list", &listModel));
    ASSERT_FALSE(HasFatalFailure());
    box->scrollToSectionHeader(b);
    // A's header and 9 items are rows 0 to 9, so B's header is row 10.
    EXPECT_EQ(box->getRowContainingPosition(10, 5), 10);
    listModel.sections[2].headerVisible = false;
    box->updateContent();
    box->scrollToSectionHeader(c);
    // Row 20 is C's first item; the list stops at its last row's end.
    EXPECT_EQ(box->getRowContainingPosition(10, 5), 29 - 12);
    // This destroys B and C, so their handles must not be used from here on. The 10 rows left are
    // fewer than the 12 that fit, so the list can't stay scrolled.
    listModel.sections.resize(1);
    box->updateContent();
    box->scrollToSectionHeader(&listModel.sections[0]);
    EXPECT_EQ(box->getVerticalPosition(), 0.0);
}

}  // namespace
