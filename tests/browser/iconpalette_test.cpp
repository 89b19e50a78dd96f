// iconpalette_test.cpp: the icon palette box in a locked patcher in a real
// window, filled from a category database of fixture records: its grid, its
// selection by mouse and keys, its headers and its picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/iconpalette.h"
#include "browser/objdata.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Exercises the icon palette through its component tree, mouse events at the window's peer, direct
// key presses and the box's own methods. The fixture loads records from a folder, and open() makes
// the box, attaches a listener that writes down its notifications, shows the view and runs a
// filter that keeps everything. Headers and grids exist only after that filter, so each test opens
// first and then compares indices, notifications or pixels.
const std::string kFixture = std::string(KIV_FIXTURES_DIR) + "/iconpalette";

// Hears what a box tells its clients.
struct t_hearer {
    // Stands first, so that a pointer to the struct is also a pointer to its object header.
    t_object ob;
    // Points to the fixture's vector instead of holding one: the object's memory comes from
    // object_alloc, which runs no C++ constructor. The vector must outlive the object.
    std::vector<std::string>* heard;
};

t_kiv_err hearer_notify(t_hearer* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    std::string line = msg->name;
    // Only for these two messages is the data read as a symbol; for others the message name alone
    // is recorded.
    if (msg == gensym("action") || msg == gensym("iconaltclicked"))
        line += std::string(" ") + static_cast<t_symbol*>(data)->name;
    // Attribute changes are dropped, or they would fill the list and break the exact comparisons.
    if (msg == gensym("attr_modified"))
        return 0;
    x->heard->push_back(line);
    return 0;
}

t_object* hearer(std::vector<std::string>* heard)
{
    // The class is registered once and then shared by every listener the tests make.
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("iconpalette_test_hearer", nullptr, nullptr, sizeof(t_hearer), nullptr, 0);
        class_addmethod(c, (method)hearer_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = static_cast<t_hearer*>(object_alloc(c));
    x->heard = heard;
    return &x->ob;
}

// Says yes to every record, whatever its arguments, so performfilter lists the whole database.
long keep_all(void*, t_symbol*, t_symbol*, long, t_symbol*) { return 1; }

struct IconPaletteWindow : ShownViewTest {
    void SetUp() override
    {
        viewtest_setup();
        iconpalette_initclass();
        path_addnamed(PATHLIST_SEARCH, kFixture.c_str(), 0, 0);
        t_linklist* none = linklist_new();
        ASSERT_EQ(objdata_load(posix_folder_id(kFixture), none), 0);
        object_free(none);
    }
    void TearDown() override
    {
        // Null when a test never got as far as making it. It goes while the vector it writes to
        // still exists.
        if (listener)
            object_free(listener);
        objdata_test_reset();
        path_removenamed(0, kFixture.c_str());
    }

    // A palette box of that width, filtered over everything, shown.
    void open(double width = 298)
    {
        // At the default width of 298 the grid is left 250, room for three columns of 68.
        box = viewtest_makebox(p.obj, viewtest_boxdict("iconpalette", "ip", 0, 0, width, 290));
        ASSERT_NE(box, nullptr);
        listener = hearer(&heard);
        object_attach_byptr_register(listener, box, gensym("box"));
        openView(false);
        ASSERT_TRUE(pump_until([&] {
            auto* c = iconpalette_getcomponent(box);
            return c && c->isShowing();
        }));
        filter();
        // What the box told while opening and filtering is thrown away, so a test sees only what
        // its own actions cause.
        heard.clear();
    }
    void filter()
    {
        object_method(box, gensym("performfilter"), (void*)keep_all, nullptr, (void*)0,
                      (void*)0, nullptr);
        settle();
    }
    ContainedComponent* comp() { return iconpalette_getcomponent(box); }
    // The casts here and in grid() rest on the tree's shape: the root holds headers, and each
    // header's first child is its grid.
    ContainerItem* header(int i) { return static_cast<ContainerItem*>(comp()->root->getSubItem(i)); }
    PaletteItem* grid(int i) { return static_cast<PaletteItem*>(header(i)->getSubItem(0)); }
    std::string selectedname() { return object_attr_getsym(box, gensym("selectedname"))->name; }
    // The middle of picture i's icon of grid g, as the window's peer sees it.
    juce::Point<float> on(int g, int i)
    {
        PaletteItem* item = grid(g);
        int columns = 1, rows = 0;
        // The column count comes from the grid itself. With three columns, picture 4 is in column
        // 1 of row 1, so its cell starts at 68, 54.
        item->getIconGrid(item->gridWidth(), columns, rows);
        float xs = (float)object_attr_getlong(box, gensym("xsize"));
        float ys = (float)object_attr_getlong(box, gensym("ysize"));
        auto cell = iconpalette_cell((i % columns) * xs, (i / columns) * ys, xs, ys, 10, false);
        // The item's position is relative to the tree's visible corner, so the point allows for
        // scrolling.
        auto pt = item->getItemPosition(true).getPosition().toFloat() + cell.icon.getCentre();
        return peer()->getComponent().getLocalPoint(&comp()->tree, pt);
    }
    void click(juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        mouse(at, keys, 0);
        mouse(at, keys, juce::ModifierKeys::leftButtonModifier);
        mouse(at, keys, 0);
        settle();
    }
    void key(int code)
    {
        // Handed straight to the component, so the test does not depend on keyboard focus.
        comp()->keyPressed(juce::KeyPress(code));
        settle();
    }

    t_object* box = nullptr;
    t_object* listener = nullptr;
    std::vector<std::string> heard;
};

// Three cells of 68 take 204 of the 250, and a fourth would need 272. Seven pictures in three
// columns need three rows, so the height is 3 * 54 + 8 = 170.
TEST_F(IconPaletteWindow, TheGridHasAsManyColumnsAsCellsFitAndRowsForEveryPicture)
{
    open();
    PaletteItem* basic = grid(0);
    ASSERT_EQ(basic->category->icons.size(), 7u);
    ASSERT_EQ(basic->gridWidth(), 250);
    int columns = 0, rows = 0;
    basic->getIconGrid(250, columns, rows);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(basic->getItemHeight(), 3 * 54 + 8);
    // Points are in the grid's own coordinates, and the index is row * 3 + column: 170, 20 is
    // column 2 of row 0, so 2; 102, 128 would be 7, one past the last picture, so -1.
    struct Hit {
        float x, y;
        int index;
    } hits[] = {
        {34, 20, 0},    // the icon of the first cell
        {34 + 68 * 2, 20, 2},
        {34, 54 + 20, 3},
        {34 + 68, 54 * 2 + 20, -1},  // past the seventh picture
        {34, 54 * 2 + 20, 6},
        {210, 20, -1},  // the strip right of the third column
        {249, 20, -1},
        {3, 20, -1},    // in the cell, beside its icon and caption
    };
    for (const Hit& h : hits)
        EXPECT_EQ(basic->findIcon({h.x, h.y}, 250), h.index) << h.x << " " << h.y;
}

// -1 stands for no selected picture. When handled is false the grid leaves the key to the tree,
// which may move to another item.
struct Move {
    int from;
    int key;
    bool handled;
    int to;
};

TEST_F(IconPaletteWindow, ArrowKeysMoveInTheGridAndLeaveItAtItsEdges)
{
    open();
    PaletteItem* basic = grid(0);
    // The rows of pictures are 0 to 2, 3 to 5 and 6 alone. Down from 4 would be 7 and stops at 6,
    // while Down from 6 and Up from 1 leave the grid. Left and Right stay within their row and are
    // handled even when nothing moves, as with Right from 2.
    const Move moves[] = {
        {-1, juce::KeyPress::upKey, true, 6},     {-1, juce::KeyPress::downKey, true, 0},
        {-1, juce::KeyPress::leftKey, true, -1},  {4, juce::KeyPress::downKey, true, 6},
        {6, juce::KeyPress::downKey, false, 6},   {1, juce::KeyPress::upKey, false, 1},
        {4, juce::KeyPress::upKey, true, 1},      {2, juce::KeyPress::rightKey, true, 2},
        {5, juce::KeyPress::rightKey, true, 5},   {6, juce::KeyPress::rightKey, true, 6},
        {3, juce::KeyPress::leftKey, true, 3},    {4, juce::KeyPress::leftKey, true, 3},
        {0, juce::KeyPress::rightKey, true, 1},
    };
    for (const Move& m : moves) {
        basic->selected = m.from;
        EXPECT_EQ(basic->moveSelection(juce::KeyPress(m.key)), m.handled)
            << m.from << " " << m.key;
        EXPECT_EQ(basic->selected, m.to) << m.from << " " << m.key;
    }
    // Down in the last row goes on to the next tree item.
    basic->setSelected(true, true);
    // Set after the tree selection, so the key starts from the last row.
    basic->selected = 6;
    key(juce::KeyPress::downKey);
    EXPECT_EQ(comp()->tree.getSelectedItem(0), header(1));
    // Leaving the grid also clears its picture, so no selection stays behind.
    EXPECT_EQ(basic->selected, -1);
}

TEST_F(IconPaletteWindow, AClickSelectsAPictureAndADoubleClickAsksForOne)
{
    open();
    click(on(0, 4));
    EXPECT_EQ(grid(0)->selected, 4);
    EXPECT_EQ(selectedname(), "p4 act");
    // A single click changes the selection without telling the clients.
    EXPECT_EQ(heard, std::vector<std::string>{});
    // A second click at once is a double-click on the selected picture.
    mouse(on(0, 1), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(on(0, 1), {}, 0);
    mouse(on(0, 1), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(on(0, 1), {}, 0);
    settle();
    EXPECT_EQ(grid(0)->selected, 1);
    // One request for the whole double-click; its first click only moves the selection from
    // picture 4 to 1.
    EXPECT_EQ(heard, std::vector<std::string>{"action makeone"});
    heard.clear();
    // Moves the clock on, so the next press is not counted with the double-click.
    time += 1000;
    click(on(1, 0), juce::ModifierKeys::altModifier);
    // A selection in one grid clears the one in the other, so the box has a single selected name.
    EXPECT_EQ(grid(0)->selected, -1);
    EXPECT_EQ(grid(1)->selected, 0);
    EXPECT_EQ(selectedname(), "bare");
    EXPECT_EQ(heard, std::vector<std::string>{"iconaltclicked bare"});
    // The record had neither caption nor action: its name stands for both.
    EXPECT_EQ(grid(1)->category->icons[0]->caption, "bare");
}

TEST_F(IconPaletteWindow, HeadersOpenAsAskedAndComeBackAsTheyWereInANewView)
{
    open();
    // Counts the pictures under open headers: seven in Basic and two in Math, then seven once Math
    // is closed.
    EXPECT_EQ((long)(t_ptr_int)object_method(box, gensym("count")), 9);
    object_method(box, gensym("disclosecategory"), gensym("Basic"));
    EXPECT_TRUE(header(0)->isOpen());
    EXPECT_FALSE(header(1)->isOpen());
    EXPECT_EQ((long)(t_ptr_int)object_method(box, gensym("count")), 7);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "countchanged"), 1);
    object_method(box, gensym("disclosecategory"), gensym(""));
    EXPECT_TRUE(header(1)->isOpen());
    // Closed at the header itself. The view is then freed, so only what the box has kept can close
    // it again in the new view's tree.
    header(0)->setOpen(false);
    object_free(view);
    view = nullptr;
    openView(false);
    // The component belongs to the view, so comp() is another object from here on and has to be
    // filled by a new filter.
    ASSERT_TRUE(pump_until([&] { return comp() && comp()->isShowing(); }));
    filter();
    EXPECT_FALSE(header(0)->isOpen());
    EXPECT_TRUE(header(1)->isOpen());
    header(0)->setOpen(true);
    long count = 0;
    t_symbol** names = nullptr;
    object_method(box, gensym("getcategories"), &count, &names);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names[0], gensym("Basic"));
    EXPECT_EQ(names[1], gensym("Math"));
    sysmem_freeptr(names);
}

TEST_F(IconPaletteWindow, TheSelectedPictureStandsOnItsGradientUnderANamedHeader)
{
    open();
    click(on(0, 0));
    ASSERT_EQ(grid(0)->selected, 0);
    juce::Image image = render(view);
    viewtest_save_picture(image, "iconpalette.png");
    auto origin = comp()->getLocalPoint(&comp()->tree,
                                        grid(0)->getItemPosition(true).getPosition());
    // The box stands at the canvas origin: component points are canvas ones.
    auto px = [&](float x, float y) {
        return image.getPixelAt(origin.x + (int)x, origin.y + (int)y);
    };
    // Asked for as a selected cell, since picture 0 has just been clicked.
    auto cell = iconpalette_cell(0, 0, 68, 54, 10, true);
    // This point lies in column 2 of row 2, the place of a ninth picture. There are only seven, so
    // it shows the bare background.
    EXPECT_EQ(px(68 * 2 + 3, 54 * 2 + 50), juce::Colour(232, 232, 232));
    // Just inside the highlight above the icon: the gradient's top.
    juce::Colour lit = px(cell.icon.getCentreX(), cell.icon.getY() - 2);
    // The tolerance allows for the gradient having already moved on a little from its top colour.
    EXPECT_NEAR(lit.getBlue(), 215, 12);
    EXPECT_LT(lit.getRed(), lit.getBlue());
    bool caption = false;
    // Searches the caption's area for one pixel of the full text colour, because smoothed letter
    // edges make any fixed point unreliable. Both loops stop at the first hit.
    for (int y = (int)cell.caption.getY(); y < (int)cell.caption.getBottom() && !caption; y++)
        for (int x = 0; x < 68 && !caption; x++)
            caption = px((float)x, (float)y) == juce::Colour(169, 236, 0);
    EXPECT_TRUE(caption);
    // The header's name stands right of its open-close button.
    auto head = comp()->getLocalPoint(&comp()->tree, header(0)->getItemPosition(true).getPosition());
    bool title = false;
    // The same kind of search for dark text, in a strip 60 wide and 22 high from the header's
    // corner.
    for (int y = head.y; y < head.y + 22 && !title; y++)
        for (int x = head.x; x < head.x + 60 && !title; x++)
            title = image.getPixelAt(x, y).getBrightness() < 0.4f;
    EXPECT_TRUE(title);
}

}  // namespace
