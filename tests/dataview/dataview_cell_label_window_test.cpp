// dataview_cell_label_window_test.cpp: label cells in a patcher window
// driven through its peer: the units and value menus, press-and-hold, the
// click that dismisses an editor, drag-to-change and the pointer, the
// editor's forbidden characters, disabled cells, the buttons with their
// dialogs and modal editor, cells and views deleted while those run, and
// the demonstration box's editable cell.

#include <gtest/gtest.h>

#include "dataview/dataview_cell_label_fixture.h"
#include "files/temp_tree.h"
#include "kiv/clocks.h"
#include "kiv/filedialogs.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "shell/jdialog.h"
#include "shell/modal_editor.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "view/view_clock.h"
#include "windows/modal_answer.h"
#include "windows/window_fixture.h"

// The last test calls this before it makes a box of the class "jdatatest".
extern "C" void jdatatest_initclass(void);

namespace {

// Does for a view in a real window what the other fixture does for one without: the script is
// filled, rows are added, `showCells()` brings the cells up, and mouse and key events then go in
// through the window's peer. The base makes `dv` before the client is built on it.
struct ShownLabels : ShownDataView {
    ShownLabels() : labels(std::make_unique<LabelClient>(*dv)) {}
    ~ShownLabels() override
    {
        // Some tests hold the view clock and may leave early through an ASSERT, so it is let go
        // here for whatever runs next in the process.
        viewclock_test_hold(0);
        // The client goes after its view.
        dv.reset();
        labels.reset();
    }
    DataViewComponent* showCells()
    {
        DataViewComponent* c = showInWindow();
        if (!c)
            return nullptr;
        c->updateContent();
        // Clicks need cells that are laid out and a window that is ready, so pending work is let
        // through before a test gets the component.
        settle();
        return c;
    }
    LabelCustomComponent* cell(DataViewComponent* c, int row) { return labels->cell(c, row); }
    LabelScript& script() { return labels->script; }
    // A point of a cell, from its left and top, in the component.
    juce::Point<int> at(DataViewComponent* c, int row, int dx, int dy)
    {
        const int id = (int)jcolumn_getid(labels->column);
        // Taken from the table's layout and not from the cell component, so the point does not
        // depend on the label's own parts. The result is in the table's coordinates and is
        // converted to the component's below.
        const juce::Rectangle<int> r =
            c->getTable()->getSectionCellPosition(labels->section, id, row, true);
        return c->getLocalPoint(c->getTable(), r.getPosition()) + juce::Point<int>(dx, dy);
    }
    void clickAt(DataViewComponent* c, juce::Point<int> p) { click(c, p.x, p.y); }
    // A point of the window's peer for a point on the screen.
    juce::Point<float> fromScreen(juce::Point<int> screen)
    {
        // `mouse` takes positions in the peer, while the desktop and the displays report screen
        // positions.
        return peer()->globalToLocal(screen.toFloat());
    }

    std::unique_ptr<LabelClient> labels;
    // Lets the clamp of the drag test be switched per case; the clamp's function stays in the
    // script and reads this through `this`.
    bool clampOn = false;
};

// ---- menus ----

struct MenuItemSeen {
    std::string title;
    bool ticked;
    juce::Rectangle<int> screen;
};

// Notes the menu's items, keeps a picture of it, then presses the keys.
struct MenuReader : MenuWatcher<MenuReader> {
    // Filled when the menu comes up and in the menu's order, so a test can index it by the item's
    // place.
    std::vector<MenuItemSeen> items;
    std::vector<juce::KeyPress> keys;
    std::function<void()> before;  // runs first, while the menu is up
    const char* picture = nullptr;
    juce::Rectangle<int> around;  // on the screen, pictured with the menu
    juce::Component* window = nullptr;  // what the menu is pictured over
    // How many menus were seen: 0 proves that none opened, and more than 1 that one opened too
    // often.
    int shown = 0;
    void act(juce::Component* menu)
    {
        shown++;
        // Items are told from the menu's other children by their accessibility role; a child may
        // have no handler at all.
        for (juce::Component* child : menu->getChildren())
            if (auto* h = child->getAccessibilityHandler())
                if (h->getRole() == juce::AccessibilityRole::menuItem)
                    items.push_back({h->getTitle().toStdString(), h->getCurrentState().isChecked(),
                                     child->getScreenBounds()});
        if (picture && window) {
            // The window with the menu drawn where it stands on the screen.
            const juce::Rectangle<int> frame = window->getScreenBounds();
            // The menu is not part of the window's own snapshot. It is drawn into it at the
            // difference between the two screen positions, so the picture shows where it stood
            // over the cell.
            juce::Image image = window->createComponentSnapshot(window->getLocalBounds());
            {
                juce::Graphics g(image);
                const juce::Point<int> offset = menu->getScreenPosition() - frame.getPosition();
                g.drawImageAt(menu->createComponentSnapshot(menu->getLocalBounds()), offset.x,
                              offset.y);
            }
            // The area holds the menu and the cell with a margin of 20, moved from screen to
            // window coordinates and cut to the image, since the menu may reach past the window.
            const juce::Rectangle<int> area =
                (menu->getScreenBounds().getUnion(around).expanded(20) - frame.getPosition())
                    .getIntersection(image.getBounds());
            viewtest_save_picture(image.getClippedImage(area), picture);
        }
        // `before` and the keys can each delete the menu, so it is looked at again before every
        // further key.
        juce::Component::SafePointer<juce::Component> alive(menu);
        if (before)
            before();
        for (const juce::KeyPress& k : keys)
            if (alive)
                menu->keyPressed(k);
        // Without keys the menu is dismissed with nothing chosen. A menu left up would keep the
        // click that opened it from returning.
        if (alive && keys.empty())
            menu->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    }
};

std::vector<juce::KeyPress> downs_then_return(int downs)
{
    // The first Down lands on the first item, whichever one is ticked, so the count is the item's
    // place from 1: two Downs choose the second.
    std::vector<juce::KeyPress> k((size_t)downs, juce::KeyPress(juce::KeyPress::downKey));
    k.push_back(juce::KeyPress(juce::KeyPress::returnKey));
    return k;
}

// Puts title and tick into one string, "ms *" for a ticked ms, so that a whole menu can be
// compared at once.
std::vector<std::string> titles(const std::vector<MenuItemSeen>& items)
{
    std::vector<std::string> t;
    for (const MenuItemSeen& i : items)
        t.push_back(i.title + (i.ticked ? " *" : ""));
    return t;
}

TEST_F(ShownLabels, AUnitsMenuTicksTheCellsUnitAndWritesTheValuesWithTheOneChosen)
{
    script().values[1] = {long_atom(5), sym_atom("ms")};
    script().units = {"ms", "s", "min"};
    labels->rows(*dv, {{1, kLabelCellUnits}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(cell(c, 0)->getLabel()->getText(), "5");
    auto reader = std::make_shared<MenuReader>();
    reader->keys = downs_then_return(2);
    reader->picture = "label-units-menu.png";
    reader->around = cell(c, 0)->getScreenBounds();
    reader->window = &peer()->getComponent();
    // Has to come before the click: the menu runs inside the click, which returns after the menu
    // has gone. That is also why the reader's lists can be read straight after it.
    reader->post();
    // The unit's text, right of the values.
    clickAt(c, at(c, 0, 80, 9));
    reader->done = true;
    ASSERT_EQ(reader->shown, 1);
    EXPECT_EQ(titles(reader->items), (std::vector<std::string>{"ms *", "s", "min"}));
    // The click first selects the row, then the choice writes the old value 5 with the new unit in
    // one change.
    EXPECT_EQ(script().told,
              (std::vector<std::string>{"selected 1", "begin 1", "set 1 5 s", "end 1"}));
    EXPECT_EQ(cell(c, 0)->getLabel()->getText(), "5");
    // Typing keeps the new unit.
    script().told.clear();
    cell(c, 0)->edit();
    juce::TextEditor* e = cell(c, 0)->getLabel()->getCurrentTextEditor();
    ASSERT_NE(e, nullptr);
    e->setText("1 2", false);
    // False keeps the text, and the edit ends in this call, without the message loop that a typed
    // Return needs. The unit put behind "1 2" is the s chosen above, not the ms the cell began
    // with.
    cell(c, 0)->getLabel()->hideEditor(false);
    EXPECT_EQ(script().told, (std::vector<std::string>{"begin 1", "set 1 1 2 s", "end 1"}));
}

struct ValueMenuCase {
    const char* what;
    // Counted from 0 over the values in the menu. An index that names none of them, such as -1 or
    // 7 with three values, ticks "Other..." instead.
    long current;
    std::vector<juce::KeyPress> keys;
    std::vector<std::string> shown;
    std::vector<std::string> sets;
    bool editing;
};

TEST_F(ShownLabels, AValueMenuTicksTheCurrentItemOverTheCellAndOtherOpensTheEditor)
{
    // Three Downs reach 14 and write it; the fourth reaches "Other...", which writes nothing and
    // opens the editor. The last two cases have no keys, so the reader leaves with Escape and just
    // the ticks are checked.
    const ValueMenuCase cases[] = {
        {"14 chosen", 1, downs_then_return(3), {"10", "12 *", "14", "Other..."}, {"set 1 14"},
         false},
        {"Other... chosen", 1, downs_then_return(4), {"10", "12 *", "14", "Other..."}, {},
         true},
        {"none current", -1, {}, {"10", "12", "14", "Other... *"}, {}, false},
        {"a current past the items", 7, {}, {"10", "12", "14", "Other... *"}, {}, false},
    };
    script().menu = {long_atom(10), long_atom(12), long_atom(14)};
    script().texts[1] = "12";
    labels->rows(*dv, {{1, kLabelCellValueMenu}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (const ValueMenuCase& k : cases) {
        SCOPED_TRACE(k.what);
        // Set again for each case, because choosing 14 in the first one changes what the client
        // holds.
        script().values[1] = {long_atom(12)};
        script().current = k.current;
        script().told.clear();
        LabelCustomComponent* label = cell(c, 0);
        label->setState();
        auto reader = std::make_shared<MenuReader>();
        reader->keys = k.keys;
        // True for the first case alone, so the picture is saved once.
        if (k.current == 1 && k.sets.size()) {
            reader->picture = "label-value-menu.png";
            reader->around = label->getScreenBounds();
            reader->window = &peer()->getComponent();
        }
        reader->post();
        // The arrows, left of the label.
        clickAt(c, at(c, 0, 8, 9));
        reader->done = true;
        ASSERT_EQ(reader->shown, 1);
        EXPECT_EQ(titles(reader->items), k.shown);
        EXPECT_EQ(script().toldOf("set"), k.sets);
        EXPECT_EQ(label->isEditing(), k.editing);
        if (k.current == 1) {
            // The current item's row lies over the cell.
            const juce::Rectangle<int> cellOnScreen = label->getScreenBounds();
            // With 1 as the current index, the second item, 12, must cover the middle of the
            // cell's height. The menu is placed by its current item and not by its top edge.
            const juce::Rectangle<int> item = reader->items[1].screen;
            EXPECT_TRUE(item.getY() <= cellOnScreen.getCentreY() &&
                        cellOnScreen.getCentreY() < item.getBottom())
                << item.toString() << " over " << cellOnScreen.toString();
        }
        // An editor left open here would take the next case's click as the one that dismisses it,
        // and no menu would come up.
        if (label->isEditing())
            label->getLabel()->hideEditor(true);
        settle(50);
    }
}

TEST_F(ShownLabels, PressingAndHoldingTheLabelOpensTheValueMenu)
{
    script().menu = {long_atom(10), long_atom(12)};
    script().texts[1] = "12";
    labels->rows(*dv, {{1, kLabelCellValueMenu}, {2, 0}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    // From here the view clock moves only by the steps below, so the hold time can be tested to
    // the millisecond.
    viewclock_test_hold(1);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        auto reader = std::make_shared<MenuReader>();
        reader->post();
        // `at` gives the point in the component and `on` turns it into the position that `mouse`
        // takes.
        const juce::Point<float> p = on(c, at(c, row, 40, 9).x, at(c, row, 40, 9).y);
        mouse(p, {}, 0);
        mouse(p, {}, juce::ModifierKeys::leftButtonModifier);
        // One millisecond short of the hold time nothing may open; the next step completes it. The
        // plain cell in the second row goes through the same steps and opens nothing.
        viewclock_test_step(BoxyLabel::kHoldMs - 1);
        EXPECT_EQ(reader->shown, 0);
        viewclock_test_step(1);
        mouse(p, {}, 0);
        // Released before the time, nothing opens.
        mouse(p, {}, juce::ModifierKeys::leftButtonModifier);
        mouse(p, {}, 0);
        viewclock_test_step(BoxyLabel::kHoldMs);
        // Moves the time of the mouse events on, so that the next row's press is not joined to
        // this one as a double-click.
        time += 1000;
        reader->done = true;
        // Also covers the early release: had that press opened a menu, the first row's count would
        // be 2.
        EXPECT_EQ(reader->shown, row == 0 ? 1 : 0);
    }
}

TEST_F(ShownLabels, AClickThatDismissesAnEditorOpensNoMenuForFiftyMilliseconds)
{
    script().menu = {long_atom(10), long_atom(12)};
    script().texts[1] = "12";
    labels->rows(*dv, {{1, kLabelCellValueMenu}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    viewclock_test_hold(1);
    LabelCustomComponent* label = cell(c, 0);
    label->edit();
    ASSERT_TRUE(label->isEditing());
    auto reader = std::make_shared<MenuReader>();
    reader->post();
    // This click is spent on closing the editor. The arrows under it would open the menu at any
    // other time.
    clickAt(c, at(c, 0, 8, 9));
    EXPECT_FALSE(label->isEditing());
    EXPECT_EQ(reader->shown, 0);
    // At 49 ms a click still opens nothing, and at 50 ms one does. The refused click at 49 does
    // not start the time again, or the last one would fail as well.
    viewclock_test_step(49);
    clickAt(c, at(c, 0, 8, 9));
    EXPECT_EQ(reader->shown, 0);
    viewclock_test_step(1);
    clickAt(c, at(c, 0, 8, 9));
    reader->done = true;
    EXPECT_EQ(reader->shown, 1);
}

// ---- drag-to-change ----

struct Drag {
    const char* what;
    long options;
    t_atom value;
    // Each number is counted from the event before it and not from the press; negative is up.
    std::vector<int> moves;  // pixels down, one event each
    bool clamped;            // the client keeps the value at 45 or more
    std::vector<std::string> sets;
    std::string last;
};

TEST_F(ShownLabels, DraggingUpOrDownChangesTheValueAsTheClientKeepsIt)
{
    // Up raises the value and down lowers it, by 0.01 a pixel for a float and 1 for an integer: 5
    // goes to 5.04 after 4 up, then to 4.98 after 6 down. In the clamped case 50 is written as 40
    // and kept as 45; 5 more down write 40 again, and 2 up write 47. Each move starts from the
    // value the client kept, so turning back takes effect at once.
    const Drag cases[] = {
        {"a float 10 px up", kLabelCellDragFloat, float_atom(5), {-10}, false, {"set 1 5.1"},
         "5.1"},
        {"a float up and back", kLabelCellDragFloat, float_atom(5), {-4, 6}, false,
         {"set 2 5.04", "set 2 4.98"}, "4.98"},
        {"an integer 10 px down", kLabelCellDragInteger, long_atom(50), {10}, false,
         {"set 3 40"}, "40"},
        {"an integer stopped at the clamp", kLabelCellDragInteger, long_atom(50), {10, 5, -2},
         true, {"set 4 40", "set 4 40", "set 4 47"}, "47"},
        {"both asked: an integer", kLabelCellDragInteger | kLabelCellDragFloat, long_atom(3),
         {-2}, false, {"set 5 5"}, "5"},
    };
    long row = 1;
    for (const Drag& k : cases) {
        script().values[row] = {k.value};
        // One row for each case, all added before the view is shown; case `i` is at position `i`
        // and has the client's number `i + 1`.
        labels->rows(*dv, {{row++, k.options}});
    }
    // Changes the value the client keeps after a write, while `told` has the value as it was sent.
    // That is how the clamped case can log 40 and go on from 45.
    script().clamp = [this](std::vector<t_atom>& v) {
        // Only the clamped case's row writes a value this low.
        if (!v.empty() && atom_gettype(&v[0]) == A_LONG && atom_getlong(&v[0]) < 45 &&
            clampOn)
            atom_setlong(&v[0], 45);
    };
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < (int)std::size(cases); i++) {
        const Drag& k = cases[i];
        SCOPED_TRACE(k.what);
        clampOn = k.clamped;
        script().told.clear();
        LabelCustomComponent* label = cell(c, i);
        ASSERT_NE(label, nullptr);
        const juce::Point<int> start = at(c, i, 60, 9);
        juce::Point<float> p = on(c, start.x, start.y);
        // The press in screen coordinates, noted before the drag because `p` moves with the
        // events.
        const juce::Point<int> down = peer()->localToGlobal(p).roundToInt();
        mouse(p, {}, 0);
        mouse(p, {}, juce::ModifierKeys::leftButtonModifier);
        // The press alone starts the drag and hides the pointer; no movement is needed.
        EXPECT_TRUE(label->getLabel()->isDragging());
        EXPECT_EQ(label->getLabel()->getMouseCursor(),
                  juce::MouseCursor(juce::MouseCursor::NoCursor));
        for (int dy : k.moves) {
            p.y += (float)dy;
            mouse(p, {}, juce::ModifierKeys::leftButtonModifier);
        }
        mouse(p, {}, 0);
        time += 1000;
        EXPECT_FALSE(label->getLabel()->isDragging());
        EXPECT_EQ(label->getLabel()->getMouseCursor(), juce::MouseCursor());
        EXPECT_EQ(juce::Desktop::getMousePosition(), down) << "the pointer back where it was";
        EXPECT_EQ(script().toldOf("set"), k.sets);
        // However many moves there are, the drag is one change: one begin at the start and one end
        // on release.
        EXPECT_EQ(script().toldOf("begin").size(), 1u);
        EXPECT_EQ(script().toldOf("end").size(), 1u);
        EXPECT_EQ(label_atoms_text(1, script().values[i + 1].data()), k.last);
    }
}

TEST_F(ShownLabels, ACellThatGoesMidDragEndsItsChangeAndPutsThePointerBack)
{
    script().values[1] = {long_atom(50)};
    labels->rows(*dv, {{1, kLabelCellDragInteger}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    juce::Component::SafePointer<juce::Component> label(cell(c, 0));
    const juce::Point<int> start = at(c, 0, 60, 9);
    const juce::Point<float> p = on(c, start.x, start.y);
    const juce::Point<int> down = peer()->localToGlobal(p).roundToInt();
    mouse(p, {}, 0);
    mouse(p, {}, juce::ModifierKeys::leftButtonModifier);
    // 5 pixels down take 50 to 45, so the cell is deleted after a write and not just after a
    // press.
    mouse(p + juce::Point<float>(0, 5), {}, juce::ModifierKeys::leftButtonModifier);
    // The client stops giving the row a cell.
    script().options.erase(1);
    // The cell is deleted here with the button still down.
    c->refreshCustomComponentsForRowInSection(labels->section, 0, false);
    ASSERT_EQ(label.getComponent(), nullptr);
    // The end arrives although no release has: the cell sends it on its way out, so the client is
    // not left with an open change.
    EXPECT_EQ(script().told,
              (std::vector<std::string>{"selected 1", "begin 1", "set 1 45", "end 1"}));
    EXPECT_EQ(juce::Desktop::getMousePosition(), down);
    // The button is let go for the mouse's own sake. The cell that took the press no longer
    // exists.
    mouse(p + juce::Point<float>(0, 5), {}, 0);
    time += 1000;
}

TEST_F(ShownLabels, APointerNearTheScreensEdgeIsPutBackInItsMiddle)
{
    script().values[1] = {float_atom(1)};
    labels->rows(*dv, {{1, kLabelCellDragFloat}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    const juce::Rectangle<int> usable =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The middle of the usable area after 10 pixels are taken off each side. For a width of 1000
    // from 0 that is 10 + 980 / 2 = 500.
    const juce::Point<int> middle(usable.getX() + 10 + (usable.getWidth() - 20) / 2,
                                  usable.getY() + 10 + (usable.getHeight() - 20) / 2);
    const juce::Point<int> start = at(c, 0, 60, 9);
    const juce::Point<float> p = on(c, start.x, start.y);
    const juce::Point<int> down = peer()->localToGlobal(p).roundToInt();
    mouse(p, {}, 0);
    mouse(p, {}, juce::ModifierKeys::leftButtonModifier);
    // Up to 5 pixels below the top of the screen: 0.01 a pixel.
    const int up = down.y - (usable.getY() + 5);
    mouse(fromScreen({down.x, usable.getY() + 5}), {}, juce::ModifierKeys::leftButtonModifier);
    // The pointer jumps, but the jump is no movement of the drag: it writes nothing and the value
    // does not fall back.
    EXPECT_EQ(juce::Desktop::getMousePosition(), middle);
    // Further up from the middle counts on from there.
    mouse(fromScreen({middle.x, middle.y - 10}), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(fromScreen({middle.x, middle.y - 10}), {}, 0);
    time += 1000;
    EXPECT_EQ(juce::Desktop::getMousePosition(), down);
    // One write for the way up to the edge and one for the 10 pixels above the middle; the jump
    // between them has none. With 300 pixels to the edge the value would be 1 + 0.01 * 310 = 4.1.
    ASSERT_EQ(script().toldOf("set").size(), 2u);
    EXPECT_NEAR(atom_getfloat(&script().values[1][0]), 1 + 0.01 * (up + 10), 1e-9);
}

// ---- the editor ----

TEST_F(ShownLabels, TheEditorRefusesTheFiltersCharactersTypedAndPasted)
{
    script().filter = ";,$";
    script().texts[1] = "start";
    script().texts[2] = "start";
    labels->rows(*dv, {{1, kLabelCellFilter}, {2, 0}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    struct Filtered {
        int row;
        const char* typed;
        const char* pasted;
        const char* edited;
        const char* written;
    };
    // In the first row ; and , drop out of the typed text and ; and $ out of the pasted text,
    // which leaves abc and xyz. The other characters of the same input go in, so a paste is
    // thinned out and not refused whole.
    const Filtered cases[] = {
        {0, "a;b,c", "x;y$z", "abcxyz", "set 1 abcxyz"},
        // Without the option the same text goes in whole.
        {1, "ab", "x y", "abx y", "set 2 abx y"},
    };
    for (const Filtered& k : cases) {
        SCOPED_TRACE(k.row);
        script().told.clear();
        LabelCustomComponent* label = cell(c, k.row);
        label->edit();
        juce::TextEditor* e = label->getLabel()->getCurrentTextEditor();
        ASSERT_NE(e, nullptr);
        // Keys sent to the peer go to the component that has the focus, which the editor gets
        // through the message loop.
        ASSERT_TRUE(pump_until([&] { return e->hasKeyboardFocus(false); }));
        e->selectAll();
        for (const char* ch = k.typed; *ch; ch++)
            peer()->handleKeyPress(
                juce::KeyPress(*ch, juce::ModifierKeys(), (juce::juce_wchar)*ch));
        juce::SystemClipboard::copyTextToClipboard(k.pasted);
        // Pastes through the view's own command, so the view has to know which cell is being
        // edited. The text lands at the caret, behind what was typed.
        jdataview_cellpaste(dv->view);
        EXPECT_EQ(e->getText(), k.edited);
        peer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(pump_until([&] { return !label->isEditing(); }));
        EXPECT_EQ(script().toldOf("set"), std::vector<std::string>{k.written});
    }
}

TEST_F(ShownLabels, AnotherCellGoingLeavesTheEditCellToTheCellThatEdits)
{
    script().texts[1] = "one";
    script().texts[2] = "two";
    labels->rows(*dv, {{1, 0}, {2, 0}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    LabelCustomComponent* second = cell(c, 1);
    second->edit();
    juce::TextEditor* e = second->getLabel()->getCurrentTextEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(pump_until([&] { return e->hasKeyboardFocus(false); }));
    // Opening the editor selects its text, and the view reports that for the cell it holds as its
    // edit cell. The same question after the other cell has gone shows whether the view still
    // holds it.
    ASSERT_EQ(jdataview_iscelltextselected(dv->view, 1), 1);
    // The first row's cell goes: its client now gives it none.
    juce::Component::SafePointer<juce::Component> first(cell(c, 0));
    // The script now has no options for row 1, so the refresh takes that row's cell away while the
    // second row's stays.
    script().options.erase(1);
    c->refreshCustomComponentsForRowInSection(labels->section, 0, false);
    ASSERT_EQ(first.getComponent(), nullptr);
    ASSERT_EQ(cell(c, 1), second);
    ASSERT_TRUE(second->isEditing());
    EXPECT_EQ(jdataview_iscelltextselected(dv->view, 1), 1);
    // Covers the whole of "two", so a cut that reaches the right editor leaves it empty and one
    // that reaches none leaves the text.
    e->setHighlightedRegion({0, 3});
    jdataview_cellcut(dv->view);
    EXPECT_EQ(e->getText(), "");
}

TEST_F(ShownLabels, ADoubleClickEditsUnlessTheOptionForbidsItAndReturnAsksTheClient)
{
    struct Edits {
        const char* what;
        long options;
        long editable;
        bool byDoubleClick;
        bool byReturn;
    };
    // A double-click does not ask the client: the second case opens the editor although the client
    // says 0, and Return does not. A disabled cell opens for neither, though its client says 1.
    const Edits cases[] = {
        {"editable", 0, 1, true, true},
        {"not editable", 0, 0, true, false},
        {"no double-click", kLabelCellNoDoubleClick, 1, false, true},
        {"disabled", kDataViewCellDisabled, 1, false, false},
    };
    long editable = 1;
    script().editable = [&](long) { return editable; };
    long row = 1;
    for (const Edits& k : cases)
        labels->rows(*dv, {{row++, k.options}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < (int)std::size(cases); i++) {
        const Edits& k = cases[i];
        SCOPED_TRACE(k.what);
        editable = k.editable;
        LabelCustomComponent* label = cell(c, i);
        const juce::Point<int> p = at(c, i, 40, 9);
        doubleClick(c, p.x, p.y);
        EXPECT_EQ(label->isEditing(), k.byDoubleClick);
        // Closed before Return is tried, since Return belongs to the editor while one is open and
        // the cell would answer false.
        if (label->isEditing())
            label->getLabel()->hideEditor(true);
        EXPECT_TRUE(label->returnKeyPressed()) << "the key is used either way";
        EXPECT_EQ(label->isEditing(), k.byReturn);
        if (label->isEditing())
            label->getLabel()->hideEditor(true);
    }
}

// ---- disabled ----

TEST_F(ShownLabels, ADisabledCellOpensNothing)
{
    script().menu = {long_atom(10), long_atom(12)};
    script().values[1] = {long_atom(5), sym_atom("ms")};
    script().values[3] = {long_atom(5)};
    script().units = {"ms", "s"};
    const long off = kDataViewCellDisabled;
    labels->rows(*dv, {{1, kLabelCellUnits | off},
                       {2, kLabelCellValueMenu | off},
                       {3, kLabelCellDragInteger | off},
                       {4, kLabelCellButton | kLabelCellEdit | off}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    viewclock_test_hold(1);
    // One reader watches all the attempts on the cells with menus and values, so a single count of
    // 0 covers them.
    auto reader = std::make_shared<MenuReader>();
    reader->post();
    // The units' menu, the value menu's arrows, a drag, the button.
    clickAt(c, at(c, 0, 80, 9));
    clickAt(c, at(c, 1, 8, 9));
    const juce::Point<float> p = on(c, at(c, 2, 60, 9).x, at(c, 2, 60, 9).y);
    mouse(p, {}, juce::ModifierKeys::leftButtonModifier);
    mouse(p + juce::Point<float>(0, 10), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(p + juce::Point<float>(0, 10), {}, 0);
    time += 1000;
    // Held on the value menu's label.
    const juce::Point<float> held = on(c, at(c, 1, 40, 9).x, at(c, 1, 40, 9).y);
    mouse(held, {}, juce::ModifierKeys::leftButtonModifier);
    // Twice the hold time, well past the point where an enabled value menu would have opened.
    viewclock_test_step(BoxyLabel::kHoldMs * 2);
    mouse(held, {}, 0);
    time += 1000;
    reader->done = true;
    // The button: no modal editor comes up.
    auto clicked = std::make_shared<bool>(false);
    bool opened = false;
    // Should a window come up after all, it is closed at once, so that the click returns and the
    // test fails by its checks instead of hanging. The second function ends the watch once the
    // click is over.
    on_modal(
        [&opened](juce::Component* m) {
            opened = true;
            m->exitModalState(0);
        },
        [clicked] { return *clicked; });
    clickAt(c, at(c, 3, 10, 9));
    *clicked = true;
    EXPECT_EQ(reader->shown, 0);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(script().toldOf("set").empty());
    EXPECT_TRUE(script().toldOf("begin").empty());
    EXPECT_TRUE(script().toldOf("modal").empty());
    // The cells themselves are asked too, as an editor opened by mistake would send nothing before
    // its text is committed.
    for (int row = 0; row < 4; row++)
        EXPECT_FALSE(cell(c, row)->isEditing()) << row;
}

// ---- the buttons ----

TEST_F(ShownLabels, TheChooseButtonWritesTheChosenFileOrFolder)
{
    // Two separate folders: the first goes on the search path and the second stays off it.
    TempTree onPath, elsewhere;
    onPath.file("kivlabel-onpath.txt");
    elsewhere.file("kivlabel-notes.txt");
    elsewhere.folder("sub");
    short searched = 0;
    char leaf[PATH_NAME_SIZE];
    // Gives the folder's path number in `searched`, which is what the search path takes, and is
    // needed again to remove it.
    ASSERT_EQ(path_frompathname(onPath.root().c_str(), &searched, leaf), 0);
    path_addpath(searched, 0, 0);
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    const t_fourcc folder = KIV_FOURCC('f', 'o', 'l', 'd');
    struct Choice {
        const char* what;
        std::vector<t_fourcc> types;
        const TempTree* tree;
        const char* name;
        std::string shown;
    };
    // A file found on the search path is written by its name alone. A file elsewhere and a folder
    // are written with their full path behind "root:".
    const Choice cases[] = {
        {"a file on the search path", {text}, &onPath, "kivlabel-onpath.txt",
         "kivlabel-onpath.txt"},
        {"a file elsewhere", {text}, &elsewhere, "kivlabel-notes.txt",
         "root:" + elsewhere.path("kivlabel-notes.txt")},
        {"a folder", {folder}, &elsewhere, "sub", "root:" + elsewhere.path("sub")},
    };
    labels->rows(*dv, {{1, kLabelCellButton | kLabelCellChoose}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (const Choice& k : cases) {
        SCOPED_TRACE(k.what);
        script().fileTypes = k.types;
        script().told.clear();
        const std::string root = k.tree->root();
        const char* name = k.name;
        auto returned = std::make_shared<bool>(false);
        // Set up before the click, because the click does not return until the dialog has closed.
        // `root` is copied into the function and `name` points at a literal, so both are good
        // whenever it runs.
        on_modal([root, name](juce::Component* m) { choose_in_dialog(m, root, name); },
                 [returned] { return *returned; });
        clickAt(c, at(c, 0, 20, 9));
        *returned = true;
        ASSERT_TRUE(pump_until(no_modal));
        EXPECT_EQ(cell(c, 0)->getLabel()->getText().toStdString(), k.shown);
        // No "selected" comes first, unlike a click on a units menu: a press on the button does
        // not select the row.
        EXPECT_EQ(script().told,
                  (std::vector<std::string>{"begin 1", "set 1 " + k.shown, "end 1"}));
    }
    // A cancelled dialog changes nothing and sends nothing.
    script().told.clear();
    // Up for this one click, which then ends as a cancelled dialog does. It is a global, so it is
    // put down right after.
    g_kiv_testing_dialogsuppress = 1;
    clickAt(c, at(c, 0, 20, 9));
    g_kiv_testing_dialogsuppress = 0;
    EXPECT_TRUE(script().told.empty());
    // The search path belongs to the whole process, and the folder is deleted with its `TempTree`
    // when the test ends.
    path_removepath(searched);
}

TEST_F(ShownLabels, TheEditButtonEditsTheTextInAModalWindowAndTheViewButtonDoesNothing)
{
    script().texts[1] = "one line";
    script().texts[2] = "seen";
    script().description = "What the cell holds";
    // Without double-click editing, the button still edits.
    labels->rows(*dv, {{1, kLabelCellButton | kLabelCellEdit | kLabelCellNoDoubleClick},
                       {2, kLabelCellButton | kLabelCellView},
                       {3, kLabelCellButton | kLabelCellEdit | kLabelCellView}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        script().told.clear();
        // Noted while the window is up and checked after the click, when the window no longer
        // exists to be asked.
        std::string seen, description;
        bool newline = false, over = false;
        char modal = 0;
        auto returned = std::make_shared<bool>(false);
        // The variables are taken by reference, which holds because this function is still inside
        // the click while the window runs.
        on_modal([&, confirm](juce::Component* m) {
            auto* w = dynamic_cast<ModalEditorWindow*>(m);
            // Any other modal component is closed and reported, since the click would otherwise
            // not come back.
            if (!w) {
                ADD_FAILURE() << "no modal editor";
                m->exitModalState(0);
                return;
            }
            ModalEditorComponent* content = w->editorComponent();
            seen = content->editor.getText().toStdString();
            description = content->title.getText().toStdString();
            newline = content->editor.getReturnKeyStartsNewLine();
            // The window opens 25 pixels right of and below the corner of the whole view, not of
            // the cell.
            over = w->getPosition() == c->getScreenPosition() + juce::Point<int>(25, 25);
            // The client is told that a modal window is open: its flag is 1 while the editor is up
            // and 0 again after OK and after Cancel alike.
            modal = script().modal;
            if (confirm) {
                viewtest_save_picture(w->createComponentSnapshot(w->getLocalBounds()),
                                      "label-edit-window.png");
                content->editor.setText("two\nlines", false);
                content->ok.triggerClick();
            } else {
                content->editor.setText("dropped", false);
                content->cancel.triggerClick();
            }
        }, [returned] { return *returned; });
        clickAt(c, at(c, 0, 10, 9));
        *returned = true;
        ASSERT_TRUE(pump_until(no_modal));
        EXPECT_EQ(seen, "one line");
        EXPECT_EQ(description, "What the cell holds");
        EXPECT_TRUE(newline) << "Return starts a new line";
        EXPECT_TRUE(over);
        EXPECT_EQ(modal, 1);
        EXPECT_EQ(script().modal, 0);
        if (confirm) {
            EXPECT_EQ(cell(c, 0)->getLabel()->getText(), "two\nlines");
            // The label shows the text with its line break, while the value written is parsed: the
            // break parts two atoms just as a space does.
            EXPECT_EQ(script().toldOf("set"), std::vector<std::string>{"set 1 two lines"});
        } else {
            EXPECT_TRUE(script().toldOf("set").empty());
        }
        // Back to the first text, so that the Cancel pass starts from what it expects to see in
        // the window.
        script().texts[1] = "one line";
        cell(c, 0)->setState();
    }
    // "view", alone or with the editing option, does nothing.
    script().told.clear();
    bool opened = false;
    auto clicked = std::make_shared<bool>(false);
    on_modal(
        [&opened](juce::Component* m) {
            opened = true;
            m->exitModalState(0);
        },
        [clicked] { return *clicked; });
    // The first of these has the view option alone and the second has both options, where "view"
    // wins over "edit". Neither click sends anything, not even a selection.
    clickAt(c, at(c, 1, 10, 9));
    clickAt(c, at(c, 2, 10, 9));
    *clicked = true;
    EXPECT_FALSE(opened);
    EXPECT_TRUE(script().told.empty());
}

// ---- deleted while a modal loop runs ----

struct Opener {
    const char* what;
    long options;
    // Follows from the parts' places: 80 lies on the unit's text, 8 on the value menu's arrows, 20
    // in the choose button and 10 in the edit button.
    juce::Point<int> click;  // in the cell
};

const Opener kOpeners[] = {
    {"units menu", kLabelCellUnits, {80, 9}},
    {"value menu", kLabelCellValueMenu, {8, 9}},
    {"file dialog", kLabelCellButton | kLabelCellChoose, {20, 9}},
    {"modal editor", kLabelCellButton | kLabelCellEdit, {10, 9}},
};

// `gone_name` uses these as indexes into its list of names, so the two have to keep the same
// order.
enum class Gone { cell, dataView, patcherView };

// The first parameter is an index into `kOpeners`, the second says what is deleted while that
// opener's loop runs.
struct LabelsGone : ShownLabels,
                    ::testing::WithParamInterface<std::tuple<int, Gone>> {};

TEST_P(LabelsGone, WhileTheLoopRunsNothingTouchesWhatWentAndTheChoiceIsDropped)
{
    const Opener& k = kOpeners[std::get<0>(GetParam())];
    const Gone gone = std::get<1>(GetParam());
    TempTree tree;
    tree.file("kivlabel-gone.txt");
    script().values[1] = {long_atom(5), sym_atom("ms")};
    script().units = {"ms", "s"};
    script().menu = {long_atom(10), long_atom(12)};
    script().current = 0;
    script().fileTypes = {KIV_FOURCC('T', 'E', 'X', 'T')};
    script().texts[1] = "text";
    labels->rows(*dv, {{1, k.options}});
    DataViewComponent* c = showCells();
    ASSERT_NE(c, nullptr);
    // Empties itself when the cell is deleted, so the test can ask afterwards without touching
    // freed memory.
    juce::Component::SafePointer<juce::Component> theCell(cell(c, 0));
    // The script belongs to the fixture's client, which outlives the view in each of the three
    // cases, so it can still be read when `dv` is gone.
    LabelScript* heard = &script();
    // Runs inside the menu's or the window's loop, beneath which the cell's own code is still
    // waiting to go on. `told` is cleared first, so whatever is in it at the end came during or
    // after the removal.
    auto removeIt = [this, gone, heard, c] {
        heard->told.clear();
        switch (gone) {
        case Gone::cell:
            jdataview_clear(dv->view);
            // Clearing the view leaves the cell component in place until the contents are updated,
            // and the cell must be gone before the choice is made.
            c->updateContent();
            break;
        case Gone::dataView:
            dv.reset();
            break;
        case Gone::patcherView:
            object_free(view);
            // Keeps the view from being freed a second time and tells the end of the test that
            // there is no window to send a release to.
            view = nullptr;
            break;
        }
    };
    // Worked out now, because `c` may not exist once the loop has run.
    const juce::Point<int> p = at(c, 0, k.click.x, k.click.y);
    const juce::Point<float> pos = on(c, p.x, p.y);
    if (k.options & (kLabelCellUnits | kLabelCellValueMenu)) {
        auto reader = std::make_shared<MenuReader>();
        // The view is taken away first and the second item is chosen after it. If the menu is
        // still up, a real choice comes back to a cell that no longer exists.
        reader->before = removeIt;
        reader->keys = downs_then_return(2);
        reader->post();
        mouse(pos, {}, 0);
        // Menus open on the press, so the loop has come and gone when this returns. The release
        // follows at the end, if the window is still there.
        mouse(pos, {}, juce::ModifierKeys::leftButtonModifier);
        reader->done = true;
        EXPECT_EQ(reader->shown, 1);
    } else {
        const bool dialog = (k.options & kLabelCellChoose) != 0;
        const std::string root = tree.root();
        auto returned = std::make_shared<bool>(false);
        on_modal([removeIt, dialog, root](juce::Component* m) {
            // The removal can take the window with it. If it does there is nothing left to answer;
            // otherwise the window is answered with a real choice, which has to be dropped.
            juce::Component::SafePointer<juce::Component> modal(m);
            removeIt();
            if (!modal)
                return;
            if (dialog) {
                choose_in_dialog(m, root, "kivlabel-gone.txt");
            } else if (auto* w = dynamic_cast<ModalEditorWindow*>(m)) {
                w->editorComponent()->editor.setText("after", false);
                w->editorComponent()->ok.triggerClick();
            }
        }, [returned] { return *returned; });
        mouse(pos, {}, 0);
        mouse(pos, {}, juce::ModifierKeys::leftButtonModifier);
        // The button acts on release, while the window is still there.
        mouse(pos, {}, 0);
        *returned = true;
    }
    time += 1000;
    // Whatever was deleted, the modal loop itself must have ended and left no window behind.
    ASSERT_TRUE(pump_until(no_modal));
    EXPECT_EQ(theCell.getComponent(), nullptr);
    // Nothing reached the client once the cell had gone.
    EXPECT_TRUE(heard->toldOf("set").empty());
    EXPECT_TRUE(heard->toldOf("begin").empty());
    if (view)
        mouse(pos, {}, 0);
}

std::string gone_name(const ::testing::TestParamInfo<std::tuple<int, Gone>>& info)
{
    static const char* const gones[] = {"Cell", "DataView", "PatcherView"};
    // Test names may hold no spaces, so each is dropped and the letter after it is raised: "units
    // menu" with the cell gone becomes "UnitsMenuThenCell".
    std::string opener = kOpeners[std::get<0>(info.param)].what;
    std::string name;
    bool up = true;
    for (char ch : opener) {
        if (ch == ' ') {
            up = true;
            continue;
        }
        name += up ? (char)std::toupper((unsigned char)ch) : ch;
        up = false;
    }
    return name + "Then" + gones[(int)std::get<1>(info.param)];
}

// Pairs each opener with each thing that can go, 4 by 3 or 12 tests. The range takes its end from
// `kOpeners`, so an opener added there is run as well.
INSTANTIATE_TEST_SUITE_P(Openers, LabelsGone,
                         ::testing::Combine(::testing::Range(0, (int)std::size(kOpeners)),
                                            ::testing::Values(Gone::cell, Gone::dataView,
                                                              Gone::patcherView)),
                         gone_name);

// ---- the demonstration box ----

TEST_F(ShownLabels, TheTestTablesSecondRowEditsEveryOtherTimeAndPostsWhatIsTyped)
{
    jdatatest_initclass();
    t_object* box = viewtest_makebox(p.obj, viewtest_boxdict("jdatatest", "dt", 10, 10, 360, 220));
    ASSERT_NE(box, nullptr);
    openView(false);
    // An ASSERT that fails within `openView` returns from that function alone, so the test has to
    // ask.
    ASSERT_FALSE(HasFatalFailure());
    DataViewComponent* c = component_in(view, box);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(pump_until([&] { return c->isShowing(); }));
    drain_queue();
    t_jdataview* v = c->getDataView();
    t_jsection* one = section_at(v, 1);
    const int five = (int)jdataview_colname2id(v, gensym("five"));
    // The box's scheduler is replaced by one whose time is set by hand. Its delayed work then runs
    // when `scheduler_run` is called, and not by the real clock.
    t_object* sched = scheduler_new();
    scheduler_settime(sched, 1000.0);
    object_obex_store(v, gensym("#S"), sched);
    double now = 1000;
    // Each edit asked for, with no editor open, asks the box once.
    int asked = 0;
    auto editcell = [&] {
        // Four passes below and one or two more give 5 or 6. An odd total means the box would next
        // give the other answer than it did before the test, so one more question is put to it at
        // the end.
        asked++;
        t_atom args[2];
        atom_setsym(args, gensym("five"));
        atom_setlong(args + 1, 2);
        // Asks for the cell in column "five" of row 2. The edit comes later through the scheduler,
        // so time is moved on 300 ms and the work that is due is run.
        object_method_typed(box, gensym("editcell"), 2, args, nullptr);
        now += 300;
        scheduler_run(sched, now);
    };
    auto label = [&] {
        // Looked up again on each call, since an update may replace the cell. Row 2 is at position
        // 1.
        return dynamic_cast<LabelCustomComponent*>(c->getSectionCellComponent(one, five, 1));
    };
    ASSERT_NE(label(), nullptr);
    std::vector<bool> opened;
    for (int i = 0; i < 4; i++) {
        editcell();
        opened.push_back(label()->isEditing());
        if (label()->isEditing())
            label()->getLabel()->hideEditor(true);
    }
    // Which answer comes first depends on what ran before in the process, so the test asks for the
    // alternation and not for a given start.
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_EQ(opened[0], opened[2]);
    EXPECT_EQ(opened[1], opened[3]);
    // One of two requests in a row is granted, so a second try is enough to have the editor open.
    editcell();
    if (!label()->isEditing())
        editcell();
    ASSERT_TRUE(label()->isEditing());
    juce::TextEditor* e = label()->getLabel()->getCurrentTextEditor();
    ASSERT_TRUE(pump_until([&] { return e->hasKeyboardFocus(false); }));
    // Begins here, so that posts made by the edits above are not among those compared.
    PostCapture posts;
    for (char ch : std::string("77"))
        peer()->handleKeyPress(juce::KeyPress(ch, juce::ModifierKeys(), (juce::juce_wchar)ch));
    peer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(pump_until([&] { return label() && !label()->isEditing(); }));
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"some other value row 2"});
    // The box's answers alternate for the whole process: left as found.
    if (asked % 2)
        jdataview_getcelleditable(v, gensym("five"), ref(2));
    // Taken off the view before it is freed, so that the view is not left with a pointer to it.
    object_obex_store(v, gensym("#S"), nullptr);
    object_free(sched);
}

}  // namespace
