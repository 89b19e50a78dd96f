// preferences_window_test.cpp: the Preferences window as a user meets it,
// in a real window under the window manager, clicked and typed into through
// the X server: its place when closed and opened again, its menu bar, the
// Filter box, keys in the list, the "All" tab's menu, its cells (a value
// with nothing to choose, long names, folders) and its widened columns.

#include "ui_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "dataview/cell_menu.h"
#include "dataview/dataview_component.h"
#include "dataview/inspector_windows.h"
#include "dataview/jdataview_internal.h"
#include "dataview/dataview_cells_fixture.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "shell/jdialog.h"
#include "shell/menus_internal.h"
#include "shell/toplevel_window.h"
#include "view/view_animator.h"
#include "windows/modal_answer.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

std::string text_attr(t_object* x, const char* name)
{
    t_symbol* s = object_attr_getsym(x, S(name));
    return s ? s->name : "";
}

struct PreferencesWindow : UiPluginTest {
    void SetUp() override
    {
        UiPluginTest::SetUp();
        if (IsSkipped())
            return;
        jinspector_initclass();
        singleinspector_forget();
        // The application object, as start-up makes it, and its menu bar.
        if (!S("kiv")->thing)
            m_obj_init();
        kiv = S("kiv")->thing;
        ASSERT_NE(kiv, nullptr);
        // The language preference, as start-up defines it before the file.
        if (!object_attr_get(kiv, S("translation")))
            translation_initpreferences();
        sysmenu_setbar(application_menu_bar());
    }
    void TearDown() override
    {
        run_command("xdotool mouseup 1");
        if (t_singleinspector* w = singleinspector_find(kiv))
            if (w->patcher)
                object_free(w->patcher);
        singleinspector_forget();
        drain_queue();
        UiPluginTest::TearDown();
    }

    // Opens the window from the application's "preferences", as its menu
    // item does, and waits until the manager has placed it.
    t_singleinspector* open()
    {
        typedmess(kiv, S("preferences"), 0, nullptr);
        t_singleinspector* w = singleinspector_find(kiv);
        EXPECT_TRUE(w && w->view && w->inspector);
        if (!w || !w->view)
            return nullptr;
        // Settled once placed and grown by its status bar, which the window
        // shows with a transition of its size: its canvas is then the size
        // the patcher asked for.
        t_rect asked{};
        jpatcher_get_defrect(w->patcher, &asked);
        EXPECT_TRUE(pump_until([&] {
            juce::Component* c = canvas_of(w);
            return window_settled(c) && !ViewAnimator::shared().isAnimating() &&
                   c->getWidth() == (int)asked.width && c->getHeight() == (int)asked.height;
        })) << canvas_of(w)->getBounds().toString();
        return w;
    }
    static juce::Component* canvas_of(t_singleinspector* w)
    {
        return w && w->view ? rec(w->view)->canvas : nullptr;
    }
    static KivTopLevelWindow* window_of(t_singleinspector* w)
    {
        juce::Component* c = canvas_of(w);
        return c ? dynamic_cast<KivTopLevelWindow*>(c->getTopLevelComponent()) : nullptr;
    }
    // Closes the window as its close button does; waits until it has gone.
    void close(t_singleinspector* w)
    {
        t_object* wind = nullptr;
        object_method(w->view, S("getholder"), &wind);
        ASSERT_NE(wind, nullptr);
        object_method(wind, S("close"));
        ASSERT_TRUE(pump_until([&] { return singleinspector_find(kiv) == nullptr; }));
        ASSERT_TRUE(pump_until(window_manager_caught_up));
    }
    DataViewComponent* table(t_singleinspector* w)
    {
        DataViewDisplay* d = jdataview_componentforview(w->inspector->dataview, w->view);
        return dynamic_cast<DataViewComponent*>(d);
    }
    t_attreditor* row(t_singleinspector* w, const char* name)
    {
        return jinspector_row(w->inspector, S(name));
    }
    // A row's cell of that column in the table: its section, its place in
    // the section and the column's id.
    struct Cell {
        t_jsection* section = nullptr;
        int index = -1;
        int column = 0;
    };
    Cell cell(t_singleinspector* w, const char* column, const char* name)
    {
        t_jdataview* v = w->inspector->dataview;
        Cell c;
        c.index = (int)jdataview_row2id(v, row(w, name), &c.section);
        c.column = (int)jdataview_colname2id(v, S(column));
        return c;
    }
    // Where a row's cell of that column stands on the screen, brought into
    // view first.
    juce::Rectangle<int> cell_on_screen(t_singleinspector* w, const char* column,
                                        const char* name)
    {
        t_attreditor* r = row(w, name);
        if (!r)
            return {};
        jdataview_forcecellvisible(w->inspector->dataview, S(column), r);
        const Cell c = cell(w, column, name);
        HierarchicalTableListBox* list = table(w)->getTable();
        return list->localAreaToGlobal(list->getSectionCellPosition(c.section, c.column, c.index,
                                                                    true));
    }
    std::string cell_text(t_singleinspector* w, const char* column, const char* name)
    {
        char text[2048] = "";
        jdataview_getcelltext(w->inspector->dataview, S(column), row(w, name), text, sizeof text);
        return text;
    }
    // Clicks there through the X server.
    void click(juce::Point<int> at) { mouse(at, "click 1"); }
    // Presses there and keeps the button down, for a menu that opens on the
    // press: a release read after the menu showed would count as a click
    // beside it on a busy machine. The menu's answer lets it go.
    void press(juce::Point<int> at) { mouse(at, "mousedown 1"); }
    void mouse(juce::Point<int> at, const std::string& action)
    {
        ASSERT_EQ(run_command("xdotool mousemove " + std::to_string(at.x) + " " +
                              std::to_string(at.y) + " " + action),
                  0);
    }
    void keys(const std::string& what) { ASSERT_EQ(run_command("xdotool " + what), 0); }
    juce::Component* box_component(t_singleinspector* w, t_object* box)
    {
        return rec(w->view)->canvas->boxComponentFromBox(box);
    }
    t_attreditor* selected(t_singleinspector* w)
    {
        t_attreditor* r = nullptr;
        object_method(w->inspector, S("getselected"), &r);
        return r;
    }

    t_object* kiv = nullptr;
};

}  // namespace

// The manager moves windows by their frames; the window's place is its
// content's, below its menu bar. Closed and opened again, the window comes
// back where it was, at its size.
TEST_F(PreferencesWindow, ClosedAndOpenedAgainItComesBackWhereItWasAtItsSize)
{
    const juce::Rectangle<int> asked(100, 100, 640, 360);
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(bounds_on_server(canvas_of(w)).toString(), asked.toString());
    const juce::Rectangle<int> outer = window_of(w)->getBounds();
    for (int showing = 1; showing <= 5; showing++) {
        SCOPED_TRACE(showing);
        close(w);
        w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(bounds_on_server(canvas_of(w)).toString(), asked.toString());
        EXPECT_EQ(window_of(w)->getBounds().toString(), outer.toString());
    }
    viewtest_save_picture(screen_image(), "preferences-reopened.png");
}

// A tool window: the menu bar and its keys, so Ctrl+W closes it.
TEST_F(PreferencesWindow, TheWindowCarriesTheMenuBarAndCtrlWClosesIt)
{
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    KivTopLevelWindow* top = window_of(w);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->getMenuBarComponent(), nullptr);
    EXPECT_TRUE(top->getMenuBarComponent()->isVisible());
    // The bar stands above the window's content.
    EXPECT_EQ(canvas_of(w)->getScreenY(),
              top->getScreenY() + top->getMenuBarComponent()->getBottom());
    viewtest_save_picture(screen_image(), "preferences-menu-bar.png");
    top->toFront(true);
    ASSERT_TRUE(pump_until([&] { return top->isActiveWindow(); }));
    keys("key ctrl+w");
    EXPECT_TRUE(pump_until([&] { return singleinspector_find(kiv) == nullptr; }));
}

// Clicked, the Filter box takes the keys typed, and the rows narrow to
// those whose names hold the text; Tab from the list reaches it too.
TEST_F(PreferencesWindow, TheFilterBoxTakesTheTypedTextAndTheRowsNarrowAsItIsTyped)
{
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->searchbox, nullptr);
    juce::Component* field = box_component(w, w->searchbox);
    ASSERT_NE(field, nullptr);
    click(field->getScreenBounds().getCentre());
    ASSERT_TRUE(pump_until([&] { return field->hasKeyboardFocus(true); }));
    keys("type --delay 30 font");
    ASSERT_TRUE(pump_until([&] { return text_attr(w->searchbox, "text") == "font"; }))
        << text_attr(w->searchbox, "text");
    // The Basic rows that hold "font": the default font and its size.
    EXPECT_TRUE(row(w, "default_fontname")->shown);
    EXPECT_TRUE(row(w, "default_fontsize")->shown);
    EXPECT_FALSE(row(w, "setinterval")->shown);
    // The box shows what was typed: its redraws wait in the queue, which the
    // application's timer runs, so the loop here runs it too.
    const juce::Rectangle<int> on_screen = field->getScreenBounds();
    auto ink = [&] {
        const juce::Image shot = screen_image().getClippedImage(on_screen);
        long n = 0;
        for (int y = 0; y < shot.getHeight(); y++)
            for (int x = 0; x < shot.getWidth(); x++)
                if (shot.getPixelAt(x, y).getBrightness() < 0.3f)
                    n++;
        return n;
    };
    EXPECT_TRUE(pump_until([&] {
        drain_queue();
        return ink() > 20;
    })) << ink();
    viewtest_save_picture(screen_image(), "preferences-filter-typed.png");

    keys("key --delay 30 BackSpace BackSpace BackSpace BackSpace");
    ASSERT_TRUE(pump_until([&] { return text_attr(w->searchbox, "text").empty(); }));
    click(cell_on_screen(w, "name", "setinterval").getCentre());
    ASSERT_TRUE(pump_until([&] { return selected(w) == row(w, "setinterval"); }));
    keys("key Tab");
    ASSERT_TRUE(pump_until([&] { return field->hasKeyboardFocus(true); }));
    keys("type sched");
    EXPECT_TRUE(pump_until([&] { return text_attr(w->searchbox, "text") == "sched"; }))
        << text_attr(w->searchbox, "text");
    EXPECT_TRUE(row(w, "setinterval")->shown);
    EXPECT_FALSE(row(w, "default_fontname")->shown);
}

// Escape in the list types nothing: it hands the keys back to the window,
// and the row selected and the place scrolled to stay.
TEST_F(PreferencesWindow, EscapeInTheListLeavesTheSelectionAndTheScrollWhereTheyWere)
{
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    singleinspector_change_category(w, jinspector_viewname(w->inspector, 3));
    HierarchicalTableListBox* list = table(w)->getTable();
    click(cell_on_screen(w, "name", "setinterval").getCentre());
    ASSERT_TRUE(pump_until([&] {
        return selected(w) == row(w, "setinterval") && list->hasKeyboardFocus(true);
    }));
    const int scrolled = list->getViewport()->getViewPositionY();
    ASSERT_GT(scrolled, 0) << "the row was in view without scrolling";
    keys("key Escape");
    // The event waited for: the keys have left the list.
    ASSERT_TRUE(pump_until([&] { return !list->hasKeyboardFocus(true); }));
    EXPECT_EQ(selected(w), row(w, "setinterval"))
        << (selected(w) ? selected(w)->name->name : "none");
    EXPECT_EQ(list->getViewport()->getViewPositionY(), scrolled);
    settle();
    viewtest_save_picture(screen_image(), "preferences-after-escape.png");
}

// A click on "All" shows the menu of the categories; the one chosen is the
// section shown open.
TEST_F(PreferencesWindow, TheAllTabShowsTheMenuOfCategoriesAndOpensTheOneChosen)
{
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->tabbox, nullptr);
    juce::Component* tabs = box_component(w, w->tabbox);
    ASSERT_NE(tabs, nullptr);
    const juce::Rectangle<int> bar = tabs->getScreenBounds();
    // Four tabs; "All" is the last.
    const juce::Point<int> all(bar.getX() + bar.getWidth() * 7 / 8, bar.getCentreY());
    auto menu = answer_menu("Patching");
    press(all);
    ASSERT_TRUE(pump_until([&] { return menu->shown && no_modal(); })) << "no menu showed";
    ASSERT_EQ(run_command("xdotool mouseup 1"), 0);
    viewtest_save_picture(with_menu(window_of(w), *menu), "preferences-all-menu.png");
    // The categories of the rows, in order of their names.
    std::vector<std::string> sorted = menu->rows;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(menu->rows, sorted);
    for (const char* category : {"Font", "Interface", "Language", "Mixer", "Patching", "Scheduler"})
        EXPECT_NE(std::find(menu->rows.begin(), menu->rows.end(), category), menu->rows.end())
            << category;
    EXPECT_EQ(w->category, jinspector_viewname(w->inspector, 3));
    // The chosen section alone stays open.
    t_jdataview* v = w->inspector->dataview;
    t_jsection* patching = cell(w, "name", "autoboxedit_patching").section;
    t_jsection* scheduler = cell(w, "name", "setinterval").section;
    ASSERT_TRUE(patching && scheduler);
    // The section is shown from the queue, as the application's tick runs it.
    EXPECT_TRUE(pump_until([&] {
        drain_queue();
        return jdataview_section_isopen(v, patching) && !jdataview_section_isopen(v, scheduler);
    }));
    settle();
    viewtest_save_picture(screen_image(), "preferences-all-patching.png");
}

// A value with one choice is shown as text, not as a pop-up that opens
// nothing; a value with choices keeps its pop-up.
TEST_F(PreferencesWindow, AValueWithNothingToChooseIsTextAndOneWithChoicesPopsUp)
{
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(table(w), nullptr);
    cell_on_screen(w, "value", "translation");
    const Cell language = cell(w, "value", "translation");
    EXPECT_EQ(dynamic_cast<MenuCustomComponent*>(table(w)->getSectionCellComponent(
                  language.section, language.column, language.index)),
              nullptr);
    EXPECT_EQ(cell_text(w, "value", "translation"), "English (en)");
    settle();
    viewtest_save_picture(screen_image(), "preferences-language-as-text.png");
    // The font size's arrows open its menu of sizes.
    auto menu = answer_menu("");
    press(cell_on_screen(w, "value", "default_fontsize").getTopLeft() + juce::Point<int>(10, 10));
    EXPECT_TRUE(pump_until([&] { return menu->shown && no_modal(); }));
    ASSERT_EQ(run_command("xdotool mouseup 1"), 0);
    EXPECT_FALSE(menu->rows.empty());
}

// A name longer than its column ends in an ellipsis inside the column.
TEST_F(PreferencesWindow, ALongNameEndsInAnEllipsisInsideItsColumn)
{
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    singleinspector_change_category(w, S("Patching"));
    const juce::Rectangle<int> cell = cell_on_screen(w, "name", "autoboxedit_presentation");
    ASSERT_FALSE(cell.isEmpty());
    // Text ink (dark pixels) along the middle of the cell: the last of it is
    // the ellipsis' dots, clear of the cell's right edge. Read once the
    // screen shows the row's text.
    juce::Image shot;
    int last = -1;
    ASSERT_TRUE(pump_until([&] {
        shot = screen_image();
        last = -1;
        for (int x = cell.getX(); x < cell.getRight(); x++)
            for (int y = cell.getCentreY() - 6; y <= cell.getCentreY() + 6; y++)
                if (shot.getPixelAt(x, y).getBrightness() < 0.4f)
                    last = x;
        return last > cell.getX() + cell.getWidth() / 2;
    })) << "the row's text never showed";
    viewtest_save_picture(shot.getClippedImage(cell.expanded(4)), "preferences-long-name.png");
    EXPECT_LT(last, cell.getRight() - 3) << "the text runs to the edge";
    EXPECT_NE(cell_text(w, "name", "autoboxedit_presentation"), "");
}

// Widened, the window widens the Value column to its edge.
TEST_F(PreferencesWindow, AWidenedWindowWidensTheValueColumnToItsEdge)
{
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    KivTopLevelWindow* top = window_of(w);
    t_jdataview* v = w->inspector->dataview;
    HierarchicalTableListBox* list = table(w)->getTable();
    const int value = (int)jdataview_colname2id(v, S("value"));
    // The window's content made 1000 wide, as a drag of its edge does.
    t_rect r{};
    ASSERT_EQ(patcherview_get_rect(w->view, &r), 0);
    r.width = 1000;
    ASSERT_EQ(patcherview_set_rect(w->view, &r), 0);
    ASSERT_TRUE(pump_until([&] { return canvas_of(w)->getWidth() == 1000 && window_settled(top); }))
        << top->getBounds().toString();
    juce::TableHeaderComponent& header = list->getHeader();
    EXPECT_TRUE(pump_until([&] {
        const int at = header.getIndexOfColumnId(value, true);
        return header.getColumnPosition(at).getRight() >= list->getVisibleContentWidth() - 2;
    })) << header.getColumnWidth(value) << " of " << list->getVisibleContentWidth();
    settle();
    viewtest_save_picture(screen_image(), "preferences-widened.png");
}

// A folder is its path, as typed back, without quotes whatever it holds;
// its button's dialog starts in it.
TEST_F(PreferencesWindow, AFolderShowsWithoutQuotesAndItsDialogStartsInIt)
{
    TempTree tree;
    const std::string folder = tree.folder("Device Projects");
    t_symbol* before = object_attr_getsym(kiv, S("defaultkfndevicesfolder"));
    object_attr_setsym(kiv, S("defaultkfndevicesfolder"), S(folder.c_str()));
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    singleinspector_change_category(w, S("Interface"));
    EXPECT_EQ(cell_text(w, "value", "defaultkfndevicesfolder"), folder);
    const juce::Rectangle<int> cell = cell_on_screen(w, "value", "defaultkfndevicesfolder");
    settle();
    viewtest_save_picture(screen_image(), "preferences-folders.png");
    const long suppressed = g_kiv_testing_dialogsuppress;
    g_kiv_testing_dialogsuppress = 0;
    // Kept by the watch, which may look once more after the test has gone.
    struct Seen {
        std::string root;
        bool answered = false;
        bool stopped = false;
    };
    auto seen = std::make_shared<Seen>();
    on_modal(
        [seen](juce::Component* m) {
            if (auto* browser = child_of<juce::FileBrowserComponent>(m))
                seen->root = browser->getRoot().getFullPathName().toStdString();
            seen->answered = true;
            m->exitModalState(0);
        },
        [seen] { return seen->stopped; });
    // The button at the cell's left.
    click(cell.getTopLeft() + juce::Point<int>(20, cell.getHeight() / 2));
    EXPECT_TRUE(pump_until([&] { return seen->answered && no_modal(); }));
    seen->stopped = true;
    g_kiv_testing_dialogsuppress = suppressed;
    EXPECT_EQ(seen->root, folder);
    object_attr_setsym(kiv, S("defaultkfndevicesfolder"), before);
}

// Made as narrow as the window manager will make it, the window keeps the
// Filter box beside the tabs and the whole Value column in sight: at 320
// wide both went, with no scroll bar to reach the column, while Tab still
// typed into the Filter box no one could see.
TEST_F(PreferencesWindow, AtItsNarrowestTheFilterBoxAndTheValueColumnShow)
{
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    KivTopLevelWindow* top = window_of(w);
    ASSERT_NE(top, nullptr);
    const std::string id = std::to_string((unsigned long)(juce::pointer_sized_uint)top->getPeer()->getNativeHandle());
    const int before = canvas_of(w)->getWidth();
    ASSERT_EQ(run_command("wmctrl -i -r " + id + " -e 0,-1,-1,320,-1"), 0);
    // Resized as far as the window lets the manager go.
    ASSERT_TRUE(pump_until([&] { return canvas_of(w)->getWidth() < before && window_settled(top); }))
        << canvas_of(w)->getWidth();
    drain_queue();
    const juce::Rectangle<int> shown = canvas_of(w)->getScreenBounds();
    juce::Component* field = box_component(w, w->searchbox);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(pump_until([&] {
        drain_queue();
        // A box component reaches a few pixels past its box on each side.
        return shown.expanded(4).contains(field->getScreenBounds()) && field->getWidth() > 50;
    })) << "the Filter box stands at " << field->getScreenBounds().toString() << " in "
        << shown.toString();
    HierarchicalTableListBox* list = table(w)->getTable();
    juce::TableHeaderComponent& header = list->getHeader();
    const int value = (int)jdataview_colname2id(w->inspector->dataview, S("value"));
    const juce::Rectangle<int> column =
        header.getColumnPosition(header.getIndexOfColumnId(value, true));
    EXPECT_LE(column.getRight(), list->getVisibleContentWidth()) << column.toString();
    EXPECT_GE(header.getColumnWidth(value), (int)w->inspector->value_minwidth);
    settle();
    viewtest_save_picture(screen_image().getClippedImage(top->getScreenBounds().expanded(4)),
                          "preferences-narrowest.png");
}

// Ctrl+A in the Filter box selects its text, which the next key typed or
// Backspace replaces. It selected nothing, and typing went on after it.
TEST_F(PreferencesWindow, CtrlAInTheFilterBoxSelectsItsText)
{
    struct Case {
        const char* keys;
        const char* after;
    };
    const Case cases[] = {{"type sched", "sched"}, {"key BackSpace", ""}};
    t_singleinspector* w = open();
    ASSERT_NE(w, nullptr);
    juce::Component* field = box_component(w, w->searchbox);
    ASSERT_NE(field, nullptr);
    click(field->getScreenBounds().getCentre());
    ASSERT_TRUE(pump_until([&] { return field->hasKeyboardFocus(true); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        keys("type --delay 30 font");
        ASSERT_TRUE(pump_until([&] { return text_attr(w->searchbox, "text") == "font"; }))
            << text_attr(w->searchbox, "text");
        keys("key ctrl+a");
        // Shown selected: the text stands on the selection's blue.
        const juce::Rectangle<int> box = field->getScreenBounds();
        EXPECT_TRUE(pump_until([&] {
            drain_queue();
            const juce::Image shot = screen_image().getClippedImage(box);
            for (int x = 0; x < shot.getWidth(); x++) {
                const juce::Colour p = shot.getPixelAt(x, shot.getHeight() / 2);
                if (p.getBlue() > 240 && p.getRed() > 160 && p.getRed() < 200)
                    return true;
            }
            return false;
        })) << "no selection shows";
        if (c.after[0])
            viewtest_save_picture(screen_image().getClippedImage(box.expanded(8)),
                                  "preferences-filter-selected.png");
        keys(c.keys);
        EXPECT_TRUE(pump_until([&] { return text_attr(w->searchbox, "text") == c.after; }))
            << text_attr(w->searchbox, "text");
        keys("key --delay 30 BackSpace BackSpace BackSpace BackSpace BackSpace");
        ASSERT_TRUE(pump_until([&] { return text_attr(w->searchbox, "text").empty(); }));
    }
}
