// dataview_cell_menu_test.cpp: the menu cell: the menu of the client's items
// and what a choice writes, the font menu over the font panel's recent and
// favourite fonts, the text and arrows it paints, where its menu opens, and
// cells or views deleted while the menu is up or the choice is written.

#include <gtest/gtest.h>

#include "dataview/cell_menu.h"
#include "dataview/dataview_cells_fixture.h"
#include "graphics/font_panel.h"
#include "kiv/dictionary.h"

namespace {

// Fixes the scripted client's cell kind as a menu before a test body runs. Each test then fills in
// the rest of the script and calls show(), which must come before cell() because the lookup goes
// through c.
struct MenuCells : CellsHeadless {
    void SetUp() override
    {
        CellsHeadless::SetUp();
        cells->script.kind = kDataViewCellMenu;
    }
    // Looks the component up again on each call, so it follows c when show() builds a new one for
    // the next table case.
    MenuCustomComponent* cell(int row = 0) { return cell_of<MenuCustomComponent>(c, *cells, row); }
    // Opens the cell's menu, answered by choosing the item (or "" to
    // dismiss it); what the menu showed.
    std::shared_ptr<MenuAnswer> open(const std::string& item, std::function<void()> during = {},
                                     int row = 0)
    {
        // The answer has to be in place before the key press, because the press is what brings the
        // menu up.
        auto answer = answer_menu(item, std::move(during));
        // The key counts as handled even where no menu appears: the cases with one item and with a
        // disabled cell come through here too.
        if (MenuCustomComponent* m = cell(row))
            EXPECT_TRUE(m->returnKeyPressed());
        answer->done = true;
        return answer;
    }
    DataViewComponent* c = nullptr;
};

// One menu and one choice. In rows, "-" is a separator, a leading "*" a ticked item and
// parentheses a disabled one.
struct Chosen {
    const char* what;
    long options;
    std::vector<std::string> items;
    // One flag per item; empty leaves them all enabled. {1, 0, 1} over x, y, z shows "(y)".
    std::vector<char> enabled;
    // Counted from 0, with -1 for none: 1 ticks the y of x, y, z.
    long checked;
    const char* choose;
    std::vector<std::string> rows;  // as the menu showed them
    // The lines the client hears from the key press on, in order. Empty means not even a begin or
    // an end.
    std::vector<std::string> told;
    long claimed = -1;  // the count the client answers, -1 for the items'
};

TEST_F(MenuCells, AnItemMenuShowsTheClientsItemsAndWritesTheChoiceInOneChange)
{
    // Separators count towards the index written: in a, -, b the choice of b writes 2, not 1.
    const Chosen cases[] = {
        {"an item", 0, {"a", "-", "b"}, {}, -1, "b", {"a", "-", "b"},
         {"begin 1", "set 1 b", "end 1"}},
        {"an index", kMenuCellIndexValue, {"a", "-", "b"}, {}, -1, "b", {"a", "-", "b"},
         {"begin 1", "set 1 2", "end 1"}},
        {"the checked item ticked", 0, {"x", "y", "z"}, {}, 1, "x", {"x", "*y", "z"},
         {"begin 1", "set 1 x", "end 1"}},
        {"a disabled item", 0, {"x", "y", "z"}, {1, 0, 1}, -1, "y", {"x", "(y)", "z"}, {}},
        {"a checked index past the items", 0, {"x", "y"}, {}, 7, "y", {"x", "y"},
         {"begin 1", "set 1 y", "end 1"}},
        {"dismissed", 0, {"x", "y"}, {}, -1, "", {"x", "y"}, {}},
        {"the click told first", kMenuCellReportClick, {"x", "y"}, {}, -1, "y", {"x", "y"},
         {"selected 1", "begin 1", "set 1 y", "end 1"}},
        {"a count above the capacity", 0, {"x", "y"}, {}, -1, "y", {"x", "y"},
         {"begin 1", "set 1 y", "end 1"}, 100000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Drops the previous case's component before the script it reads is changed; c is stale
        // from here until show() sets it again.
        shown.clear();
        cells->script.options = k.options;
        // The script is keyed by the row's reference, which starts at 1, while cell() counts rows
        // from 0: row 0 reads entry 1.
        cells->script.menus[1] = {k.items, k.enabled, k.checked};
        cells->script.values[1] = atoms_of({"x"});
        // The last case claims 100000 items but supplies two, and the menu must still list just
        // those two.
        cells->script.claimedCount = k.claimed;
        c = show();
        ASSERT_NE(cell(), nullptr);
        // Throws away what the client heard while the view was being built, so that the comparison
        // below sees the menu's lines alone.
        cells->heard();
        auto menu = open(k.choose);
        EXPECT_TRUE(menu->shown);
        EXPECT_EQ(menu->rows, k.rows);
        EXPECT_EQ(cells->heard(), k.told);
        // The open state must be reset after a dismissal as well as after a choice.
        EXPECT_FALSE(c->isMenuOpen());
    }
}

struct NoMenu {
    const char* what;
    long options;
    std::vector<std::string> items;
    std::vector<std::string> told;
    bool answers = true;  // else the client leaves the row's menu unanswered
};

// A click is still told to the client when there are too few items for a menu, but a disabled cell
// tells nothing, even with the report option set.
TEST_F(MenuCells, FewerThanTwoItemsOrADisabledCellShowNoMenu)
{
    const NoMenu cases[] = {
        {"one item", 0, {"x"}, {}},
        {"no items", 0, {}, {}},
        {"one item, the click told", kMenuCellReportClick, {"x"}, {"selected 1"}},
        {"disabled", kDataViewCellDisabled, {"x", "y"}, {}},
        {"disabled, the click not told", kDataViewCellDisabled | kMenuCellReportClick,
         {"x", "y"}, {}},
        {"no answer", 0, {}, {}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        shown.clear();
        cells->script.options = k.options;
        cells->script.menus[1] = {k.items, {}, -1};
        // Leaving the row unanswered is a different case from answering with an empty list, so the
        // entry just assigned is removed again.
        if (!k.answers)
            cells->script.menus.erase(1);
        c = show();
        ASSERT_NE(cell(), nullptr);
        cells->heard();
        auto menu = open("y");
        // Runs the pending messages first, so that a menu opened by a posted message would have
        // shown up before the check that there is none.
        ASSERT_TRUE(flush_messages());
        EXPECT_FALSE(menu->shown);
        EXPECT_EQ(cells->heard(), k.told);
    }
}

// ---- fonts ----

struct FontMenus : MenuCells {
    void SetUp() override
    {
        MenuCells::SetUp();
        dictionary_clear(fontpanel_getrecent());
        dictionary_clear(fontpanel_getfavorites());
    }
    void TearDown() override
    {
        dictionary_clear(fontpanel_getrecent());
        dictionary_clear(fontpanel_getfavorites());
        MenuCells::TearDown();
    }
};

// The fonts in recent and favourites are put into the panel before the menu opens; rows is what
// the menu makes of them and of the current font.
struct FontCase {
    const char* what;
    long options;
    const char* current;  // null: the cell has no value
    std::vector<const char*> recent, favourites;
    const char* choose;
    std::vector<std::string> rows;
    std::vector<std::string> told;
};

TEST_F(FontMenus, AFontMenuListsRecentAndFavouriteFontsAndWritesTheChosenName)
{
    // The font in use is ticked among the recent fonts only, even when it is a favourite as well.
    // The Add item has a separator above it when favourites are listed, and follows the recent
    // fonts directly when there are none.
    const FontCase cases[] = {
        {"a favourite in use: no Add item, the favourites last", 0, "Courier",
         {"Arial", "Courier"}, {"Courier", "Times"}, "Arial",
         {"Show Fonts", "-", "Recently Used:", "Arial", "*Courier", "-", "Favorites:",
          "Courier", "Times"},
         {"begin 1", "set 1 Arial", "end 1"}},
        {"a font not yet recent becomes recent and may be added", 0, "Helvetica", {"Arial"},
         {"Times"}, "Times",
         {"Show Fonts", "-", "Recently Used:", "Arial", "*Helvetica", "-", "Favorites:",
          "Times", "-", "Add Helvetica to Favorites"},
         {"begin 1", "set 1 Times", "end 1"}},
        {"with Clear, the first recent font", kMenuCellClearItem, "Courier", {"Arial"}, {},
         "Arial", {"Show Fonts", "Clear", "-", "Recently Used:", "Arial", "*Courier",
                   "Add Courier to Favorites"},
         {"begin 1", "set 1 Arial", "end 1"}},
        {"Clear writes the empty symbol", kMenuCellClearItem, "Courier", {}, {}, "Clear",
         {"Show Fonts", "Clear", "-", "Recently Used:", "*Courier", "Add Courier to Favorites"},
         {"begin 1", "set 1 ''", "end 1"}},
        {"Show Fonts writes nothing between its begin and end", 0, "Courier", {}, {},
         "Show Fonts",
         {"Show Fonts", "-", "Recently Used:", "*Courier", "Add Courier to Favorites"},
         {"begin 1", "fonttarget", "end 1"}},
        {"Show Fonts disabled", kMenuCellNoShowFonts, "Courier", {}, {}, "Show Fonts",
         {"(Show Fonts)", "-", "Recently Used:", "*Courier", "Add Courier to Favorites"}, {}},
        {"Add writes nothing", 0, "Courier", {}, {}, "Add Courier to Favorites",
         {"Show Fonts", "-", "Recently Used:", "*Courier", "Add Courier to Favorites"},
         {"begin 1", "end 1"}},
        // The toolkit shows no separator at a menu's end.
        {"no value: the lists alone", 0, nullptr, {"Arial"}, {"Times"}, "Times",
         {"Show Fonts", "-", "Recently Used:", "Arial", "-", "Favorites:", "Times"},
         {"begin 1", "set 1 Times", "end 1"}},
        {"no value and no fonts", 0, nullptr, {}, {}, "", {"Show Fonts"}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        shown.clear();
        // Clearing in SetUp is not enough: showing a menu adds the current font to the recent
        // ones, so the second case would leave Helvetica behind for the third.
        dictionary_clear(fontpanel_getrecent());
        dictionary_clear(fontpanel_getfavorites());
        for (const char* f : k.recent)
            fontpanel_addrecent(gensym(f));
        for (const char* f : k.favourites)
            fontpanel_addfavorite(gensym(f));
        cells->script.options = kMenuCellFontMenu | k.options;
        // The script outlives a case, so a cell without a value needs its old entry erased rather
        // than merely not set.
        if (k.current)
            cells->script.values[1] = atoms_of({k.current});
        else
            cells->script.values.erase(1);
        c = show();
        ASSERT_NE(cell(), nullptr);
        cells->heard();
        auto menu = open(k.choose);
        EXPECT_TRUE(menu->shown);
        EXPECT_EQ(menu->rows, k.rows);
        EXPECT_EQ(cells->heard(), k.told);
    }
}

// The Add item changes the font panel's list and not the cell, so the result is looked for in the
// dictionary and then in a second menu.
TEST_F(FontMenus, AddingTheFontInUseMakesItAFavourite)
{
    cells->script.options = kMenuCellFontMenu;
    cells->script.values[1] = atoms_of({"Courier"});
    c = show();
    ASSERT_NE(cell(), nullptr);
    open("Add Courier to Favorites");
    EXPECT_TRUE(dictionary_hasentry(fontpanel_getfavorites(), gensym("Courier")));
    // The next menu offers it among the favourites, with no Add item.
    auto menu = open("");
    EXPECT_EQ(menu->rows, (std::vector<std::string>{"Show Fonts", "-", "Recently Used:",
                                                    "*Courier", "-", "Favorites:",
                                                    "Courier"}));
}

TEST_F(FontMenus, TheFontMenuKeepsTheListsItShowedInItsOrder)
{
    cells->script.options = kMenuCellFontMenu | kMenuCellClearItem;
    // Added out of alphabetical order on purpose: the lists checked below come back sorted.
    for (const char* f : {"Times", "Arial", "Courier"})
        fontpanel_addrecent(gensym(f));
    fontpanel_addfavorite(gensym("Zapf"));
    fontpanel_addfavorite(gensym("Baskerville"));
    c = show();
    ASSERT_NE(cell(), nullptr);
    juce::PopupMenu menu;
    // Courier is the fifth row: Show Fonts, Clear, a line, the header, Arial.
    EXPECT_EQ(cell()->populateFontMenu(menu, gensym("Courier")), 5);
    EXPECT_EQ(cell()->getRecentFonts(),
              (std::vector<t_symbol*>{gensym("Arial"), gensym("Courier"), gensym("Times")}));
    EXPECT_EQ(cell()->getFavouriteFonts(),
              (std::vector<t_symbol*>{gensym("Baskerville"), gensym("Zapf")}));
    // A font that isn't recent yet is added first and then counted in its sorted place: Arial 4,
    // Courier 5, Other 6.
    juce::PopupMenu none;
    // Added to the recent fonts, between Courier and Times.
    EXPECT_EQ(cell()->populateFontMenu(none, gensym("Other")), 6);
    dictionary_clear(fontpanel_getrecent());
    // With no current font nothing is added or ticked, hence -1, and the kept list of recent fonts
    // is rebuilt as empty instead of holding the earlier names.
    juce::PopupMenu empty;
    EXPECT_EQ(cell()->populateFontMenu(empty, nullptr), -1);
    EXPECT_EQ(cell()->getRecentFonts(), std::vector<t_symbol*>{});
}

// ---- painting ----

struct Painted {
    const char* what;
    long options;
    std::vector<t_atom> value;
    bool text;    // text drawn right of the arrows
    int arrowsX;  // where the arrows stand
    float alpha;  // of the arrows
    bool answers = true;  // else the client answers nothing for the cell
};

TEST_F(MenuCells, AMenuCellPaintsItsValueBesideTheArrowsAtHalfOpacityWhenDisabled)
{
    // An index value is looked up in the items x, y, z, so 1 reads y, while 3 (one past the end)
    // and -1 leave the text blank.
    const Painted cases[] = {
        {"a value", 0, atoms_of({"hello"}), true, 6, 1.f},
        {"index 1 reads y", kMenuCellIndexValue, atoms_of({"1"}), true, 6, 1.f},
        {"index 3: the arrows alone", kMenuCellIndexValue, atoms_of({"3"}), false, 6, 1.f},
        {"index -1: the arrows alone", kMenuCellIndexValue, atoms_of({"-1"}), false, 6, 1.f},
        {"no value", 0, {}, false, 6, 1.f},
        {"no answer", 0, {}, false, 6, 1.f, false},
        {"no answer to the menu", kMenuCellIndexValue, atoms_of({"0"}), false, 6, 1.f, false},
        {"disabled", kDataViewCellDisabled, atoms_of({"hello"}), true, 6, 0.5f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        shown.clear();
        cells->script.options = k.options;
        cells->script.values[1] = k.value;
        cells->script.menus[1] = {{"x", "y", "z"}, {}, -1};
        // An index cell is starved of its items and keeps its value; a plain cell is starved of
        // the value itself.
        if (!k.answers && k.options & kMenuCellIndexValue)
            cells->script.menus.erase(1);
        else if (!k.answers)
            cells->script.values.erase(1);
        c = show();
        ASSERT_NE(cell(), nullptr);
        juce::Image image(juce::Image::ARGB, cell()->getWidth(), cell()->getHeight(), true);
        {
            // The inner scope ends the Graphics before any pixel of the image is read.
            juce::Graphics g(image);
            // A white ground gives the half-transparent drawing a known colour to blend with.
            g.fillAll(juce::Colours::white);
            // Passing false makes JUCE apply the component's own alpha, so opacity set on the
            // component shows in the image too.
            cell()->paintEntireComponent(g, false);
        }
        const int m = image.getHeight() / 2;
        // The arrows' middles, in grey 100 over white at their opacity.
        const juce::Colour arrow = juce::Colours::white.overlaidWith(
            juce::Colour(100, 100, 100).withAlpha(k.alpha));
        for (int y : {m - 2, m + 2}) {
            // Green is about 100 for opaque arrows and about 177 at half opacity, so a tolerance
            // of 12 keeps the two apart.
            const juce::Colour seen = image.getPixelAt(k.arrowsX + 3, y);
            EXPECT_NEAR(seen.getGreen(), arrow.getGreen(), 12) << y;
        }
        // Between the arrows, nothing.
        EXPECT_EQ(image.getPixelAt(k.arrowsX + 3, m), juce::Colours::white);
        // Starts at x 18, clear of the arrows, so any dark pixel in here comes from text.
        const juce::Rectangle<int> textArea(18, 2, 40, image.getHeight() - 4);
        int darkestText = 255;
        for (int y = textArea.getY(); y < textArea.getBottom(); y++)
            for (int x = textArea.getX(); x < textArea.getRight(); x++)
                darkestText = std::min(darkestText, (int)image.getPixelAt(x, y).getGreen());
        // Even black at half opacity over white only gets down to about 127, so the disabled cell
        // has the looser limit of 200.
        if (k.text)
            EXPECT_LT(darkestText, k.alpha < 1 ? 200 : 100);
        else
            EXPECT_EQ(darkestText, 255);
        if (k.alpha < 1)
            EXPECT_GT(darkestText, 60) << "the text at half opacity";
        // The separator at the right edge.
        EXPECT_NEAR(image.getPixelAt(image.getWidth() - 1, m).getGreen(), 204, 3);
    }
}

TEST_F(MenuCells, AMenuCellTheViewPaintsPaintsAsItsTextAndReadsNoIndex)
{
    cells->script.options = kMenuCellViewPaints | kMenuCellIndexValue;
    cells->script.values[1] = atoms_of({"2"});
    c = show();
    ASSERT_NE(cell(), nullptr);
    // The value is 2 and the index option is set, yet the index stays 0: a cell painted by the
    // view doesn't take it from the value.
    EXPECT_EQ(cell()->getCurrentIndex(), 0);
    juce::Image image(juce::Image::ARGB, cell()->getWidth(), cell()->getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        cell()->paintEntireComponent(g, false);
    }
    // The client's text, "text 1", from 4 pixels in; no arrows.
    int darkestText = 255;
    for (int y = 2; y < image.getHeight() - 2; y++)
        for (int x = 4; x < 30; x++)
            darkestText = std::min(darkestText, (int)image.getPixelAt(x, y).getGreen());
    // The scanned strip covers the arrows' place as well, but their grey of 100 is not below the
    // limit, so arrows alone could not pass this.
    EXPECT_LT(darkestText, 100);
}

// ---- where the menu opens ----

struct SeventeenHigh : juce::LookAndFeel_V4 {
    void getIdealPopupMenuItemSize(const juce::String&, bool, int, int& w, int& h) override
    {
        w = 50;
        h = 17;
    }
};

TEST_F(MenuCells, AMenuIsPlacedToPutItsSelectedRowOverTheCell)
{
    c = show();
    ASSERT_NE(cell(), nullptr);
    SeventeenHigh look;
    // From here until the reset at the end the checks are EXPECTs, which let the test go on, so
    // the default never outlives the local look.
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    struct Placed {
        int index, xOffset;
        juce::Rectangle<int> rect;
    };
    const juce::Rectangle<int> start(100, 200, 120, 18);
    // With a selected row, the top moves up by 17 for each row before it and 2 more, and the
    // height becomes 1: row 2 gives 200 - 34 - 2 = 164. The x offset is added to the left edge,
    // 100 + 7 = 107. With -1 the rectangle is untouched and the offset of 5 ignored.
    const Placed cases[] = {
        {-1, 5, start},
        {0, 0, {100, 198, 120, 1}},
        {2, 0, {100, 164, 120, 1}},
        {2, 7, {107, 164, 120, 1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.index);
        // calculateScreenRect changes the rectangle it is given, so each case starts from a fresh
        // copy.
        juce::Rectangle<int> r = start;
        cell()->calculateScreenRect(r, k.index, k.xOffset);
        EXPECT_EQ(r, k.rect);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST_F(CellsShown, AMenuOpensBelowTheCellOrWithItsCheckedItemOverIt)
{
    cells->script.kind = kDataViewCellMenu;
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    auto* cell = cell_of<MenuCustomComponent>(c, *cells, 1);
    ASSERT_NE(cell, nullptr);
    const juce::Rectangle<int> screen = cell->getScreenBounds();
    // Opens the menu with the given checked index, dismisses it without a choice, saves a picture
    // and returns where the menu stood.
    auto placed = [&](long checked) {
        // The script changes while the same component stays up, so the cell has to ask the client
        // again each time its menu opens. Row 1 has the reference 2.
        cells->script.menus[2] = {{"x", "y", "z"}, {}, checked};
        auto answer = answer_menu("");
        cell->returnKeyPressed();
        answer->done = true;
        EXPECT_TRUE(answer->shown);
        const std::string name = "menu-cell-checked-" + std::to_string(checked) + ".png";
        viewtest_save_picture(with_menu(c, *answer), name.c_str());
        return answer->bounds;
    };
    const juce::Rectangle<int> below = placed(-1);
    EXPECT_NEAR(below.getY(), screen.getBottom(), 6);
    // Its row 1 over the cell: the menu starts about a row above it.
    const juce::Rectangle<int> over = placed(1);
    // Starting above the cell and ending below it shows that the menu lies across the cell rather
    // than next to it.
    EXPECT_LT(over.getY(), screen.getY());
    EXPECT_GT(over.getBottom(), screen.getBottom());
    // A checked index past the items opens it as with none.
    EXPECT_EQ(placed(7), below);
}

// ---- what goes while the menu is up ----

enum class Taking { row, component, dataView };

// What is deleted and when, with the lines the client may still hear.
struct Vanishing {
    const char* what;
    Taking taking;
    bool duringMenu;  // else when the client hears the begin-change
    std::vector<std::string> told;
};

TEST_F(MenuCells, WhatGoesDuringTheMenuOrTheChoiceIsNotReachedAfterIt)
{
    const Vanishing cases[] = {
        // The row's place then holds row 2, for which nothing was chosen.
        {"the row during the menu", Taking::row, true, {}},
        {"the component during the menu", Taking::component, true, {}},
        {"the data view during the menu", Taking::dataView, true, {}},
        {"the row at the begin", Taking::row, false, {"begin 1"}},
        {"the component at the begin", Taking::component, false, {"begin 1"}},
        {"the data view at the begin", Taking::dataView, false, {"begin 1"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The components go before the view they show is replaced on the next line.
        shown.clear();
        cells = std::make_unique<CellView>();
        cells->script.kind = kDataViewCellMenu;
        cells->script.menus[1] = {{"x", "y"}, {}, -1};
        c = show();
        ASSERT_NE(cell(), nullptr);
        // Becomes null by itself when the component is deleted, unlike a plain pointer from
        // cell().
        juce::Component::SafePointer<MenuCustomComponent> alive(cell());
        CellView* v = cells.get();
        auto take = [&, v] {
            switch (k.taking) {
            case Taking::row:
                // Deletes only the row: the component and c live on, and row 0 of the view is then
                // the client's row 2.
                jdataview_deleterow(v->view, ref(1));
                break;
            case Taking::component:
                shown.clear();
                // Keeps the open-menu check at the end from touching the deleted component.
                c = nullptr;
                break;
            case Taking::dataView:
                object_free(v->view);
                // The view is already freed, so the client object must not keep the old pointer.
                v->view = nullptr;
                break;
            }
        };
        bool done = false;
        if (!k.duringMenu)
            v->script.hearing = [&](const std::string& line) {
                if (!done && line == "begin 1") {
                    // Set before the deletion, so that a begin heard while things are being taken
                    // away can't start a second one.
                    done = true;
                    take();
                }
            };
        // Deletes either from within the open menu or, with an empty function here, from the
        // client's hearing hook while the choice is being written.
        auto answer = answer_menu("y", k.duringMenu ? std::function<void()>(take) : nullptr);
        // The deletion happens inside this call, so the cell's own code is still running when its
        // row, component or data view goes.
        alive->returnKeyPressed();
        answer->done = true;
        EXPECT_TRUE(answer->shown);
        // After a loss at the begin neither a set nor an end may follow; after a loss during the
        // menu not even a begin is sent.
        EXPECT_EQ(cells->heard(), k.told);
        // When the row or the data view went, the component is still there and must not go on
        // believing that its menu is open.
        if (c)
            EXPECT_FALSE(c->isMenuOpen());
    }
}

}  // namespace
