// explorer_test.cpp: the Object Explorer in a real window over a category
// database the test writes, aimed at a patcher view of the test's own: its
// tags and filter, making the chosen class in the target, its layout, its
// commands and where its window goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/explorer.h"
#include "browser/iconpalette.h"
#include "browser/obc.h"
#include "browser/objdata.h"
#include "docs/markup.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "support/bundle_host.h"
#include "support/plugin_init.h"
#include "support/queue_drain.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Drives the Explorer in a shown window and checks what it lists, enables and creates. The base
// fixture loads a small category database, opens a target view and points the Explorer at it; the
// tests then send notifications, commands or mouse events through the window's peer and read the
// result back through explorer_test_parts. Much of the Explorer's work is queued, so helpers
// settle or pump before anything is compared. A second fixture adds the file database over a
// folder of tagged patchers, and the placement test needs no window.
t_symbol* S(const char* s) { return gensym(s); }

// Nine records. "toggle" and "ezdac~" carry their category under "palette" instead of at the top
// level, which is what the two shifted tags keep. The capital in "Add" and the dot in "navo.arc"
// are there for the sorting and for matching inside a name.
const char kClasses[] =
    "{\"abs\": {\"digest\": \"absolute value\", \"category\": [\"Math\"]},"
    " \"Add\": {\"digest\": \"add numbers\", \"category\": [\"Math\"]},"
    " \"acos\": {\"digest\": \"arc cosine\", \"category\": [\"Math\"]},"
    " \"navo.arc\": {\"digest\": \"an arc\", \"category\": [\"Math\"]},"
    " \"print\": {\"digest\": \"print a message\", \"category\": [\"Basic\"]},"
    " \"metro\": {\"digest\": \"bang at intervals\", \"category\": [\"Basic\"]},"
    " \"toggle\": {\"digest\": \"switch\", \"palette\": {\"category\": [\"Basic\"]}},"
    " \"ezdac~\": {\"digest\": \"audio on\", \"palette\": {\"category\": [\"Audio\"]}},"
    " \"bdelay\": {\"digest\": \"a Brelix delay\", \"category\": [\"Brelix\"]}}";

// SetUp never creates a private Explorer: it takes the one explorer_get returns and resets it, and
// TearDown frees its window but not the object. Anything a test changes on it therefore has to be
// undone by the reset or by the test.
struct ExplorerWindow : ShownViewTest {
    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the plug-in bundles";
        viewtest_setup();
        // The plug-in folder has to be on the search path before the init files in it can be
        // declared.
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0), 0);
        ASSERT_TRUE(declare_plugin_init_files());
        path_addnamed(PATHLIST_SEARCH, KIV_INTERFACES_DIR, 0, 0);
        iconpalette_initclass();
        obc_initclass();
        markup_initclass();
        tree_.file("obj-qlookup.json", kClasses);
        // An empty list handed to the loader. The test made it and frees it after the load.
        t_linklist* none = linklist_new();
        ASSERT_EQ(objdata_load(posix_folder_id(tree_.root()), none), 0);
        object_free(none);
        explorer = explorer_get();
        ASSERT_NE(explorer, nullptr);
        explorer_test_reset();
    }
    void TearDown() override
    {
        // The window goes first, while the records its palette was filled from are still loaded;
        // the search folders then go in the reverse order of SetUp.
        close();
        objdata_test_reset();
        path_removenamed(0, KIV_INTERFACES_DIR);
        path_removenamed(0, KIV_PLUGINS_DIR);
    }
    void close()
    {
        // Freeing the window's patcher is how the tests close the Explorer. With no window open
        // this does nothing, so a test or a derived TearDown may close before the base TearDown
        // does it again.
        if (t_object* patcher = parts().windowpatcher)
            object_free(patcher);
        settle();
    }
    // Taken afresh on each call, since closing, reopening or changing the view replaces the parts;
    // a kept copy could hold freed boxes.
    ExplorerParts parts() { return explorer_test_parts(explorer); }
    t_object* eview() { return parts().explorerview; }
    juce::ComponentPeer* epeer() { return rec(eview())->canvas->getPeer(); }
    // Opens the target view and the Explorer aimed at it.
    void open(double x = 100, double y = 100)
    {
        openView(true);
        // Its doubles travel as doubles: called through the method itself.
        typedef void (*settarget_fn)(t_object*, t_object*, double, double);
        auto fn = (settarget_fn)object_getmethod(explorer, S("settarget"));
        fn(explorer, view, x, y);
        object_method(explorer, S("show"), (void*)0);
        ASSERT_NE(eview(), nullptr);
        // The canvas, its peer and the window's final place come up while messages are pumped. The
        // checks run in this order because each relies on the one before it being non-null.
        ASSERT_TRUE(pump_until([&] {
            auto* c = rec(eview())->canvas;
            return c && c->isShowing() && c->getPeer() && window_placed(c->getPeer());
        }));
        settle();
    }
    void search(const char* text)
    {
        // The text arrives as the search box's own notification, so no focus or key events are
        // needed.
        object_notify(parts().searchbox, S("searchtext"), S(text));
        settle();
    }
    // A click on a box of the Explorer through its window's peer.
    void click_box(t_object* box, juce::ModifierKeys keys = {})
    {
        // The middle of the box is carried from canvas units to the canvas component and from
        // there to the peer's component, which is where the peer expects its mouse positions.
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(box, &r);
        auto* canvas = rec(eview())->canvas;
        int cx = 0, cy = 0;
        canvas->canvasToComponentPosition(canvas, r.x + r.width / 2, r.y + r.height / 2, &cx, &cy);
        auto at = epeer()->getComponent().getLocalPoint(canvas, juce::Point<int>(cx, cy)).toFloat();
        // Three events make the click: a move with no button, the press and the release. Each is
        // 50 ms after the last, so the event times keep rising.
        for (int buttons : {0, (int)juce::ModifierKeys::leftButtonModifier, 0}) {
            time += 50;
            // Set as well as passed, so that code asking for the current modifiers sees the same
            // keys and buttons as the event carries.
            juce::ModifierKeys::currentModifiers = keys.withFlags(buttons);
            epeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                      keys.withFlags(buttons),
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation, time);
        }
        // Cleared so that a shift held for this click does not reach the next one.
        juce::ModifierKeys::currentModifiers = {};
        settle();
    }
    // Reads the palette's component tree, not the picture, and gives "category:action" for each
    // icon. Headers and icons keep their order, so comparing the whole vector checks the sorting
    // too.
    std::vector<std::string> listed()
    {
        long count = 0;
        t_symbol** names = nullptr;
        object_method(parts().contentbox, S("getcategories"), &count, &names);
        std::vector<std::string> out;
        ContainedComponent* c = iconpalette_getcomponent(parts().contentbox);
        for (int i = 0; c && i < c->root->getNumSubItems(); i++)
            if (auto* grid = dynamic_cast<PaletteItem*>(c->root->getSubItem(i)->getSubItem(0)))
                for (auto& icon : grid->category->icons)
                    out.push_back(c->root->getSubItem(i)->getUniqueName().toStdString() + ":" +
                                  icon->action.toStdString());
        // The array is the caller's to free; the symbols it points to are not.
        sysmem_freeptr(names);
        return out;
    }
    // Walks the target's patcher, not its view, so it still works once the view has been freed.
    std::vector<t_object*> target_boxes()
    {
        std::vector<t_object*> v;
        for (t_object* b = jpatcher_get_firstobject(p.obj); b; b = jbox_get_nextobject(b))
            v.push_back(b);
        return v;
    }

    TempTree tree_;
    t_object* explorer = nullptr;
};

TEST_F(ExplorerWindow, FilterAndShiftedTagsListWhatTheyKeepAndMakeOneCreatesAtThePoint)
{
    open(100, 100);
    search("a");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Math:abs", "Math:acos", "Math:Add",
                                                  "Math:navo.arc"}));
    // "ar" finds "acos" through its digest, "arc cosine". The single letter before it did not
    // bring in "metro", though "at" stands in that digest, nor "ezdac~" with "audio on".
    search("ar");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Math:acos", "Math:navo.arc"}));
    search("");
    // The colour at the top middle of a tag button, as the view paints it
    // once the queued states and redraws have run.
    auto top_middle = [&](int tag) {
        drain_queue();
        juce::Image shot = render(eview());
        t_rect b{0, 0, 0, 0};
        jbox_get_patching_rect(parts().tagbuttons[tag], &b);
        return shot.getPixelAt((int)(b.x + b.width / 2), (int)(b.y + 2));
    };
    // Tag 2 stays off throughout the test, so its colour serves as the reference for "off".
    const juce::Colour off = top_middle(2);
    EXPECT_NE(top_middle(0), off);  // "All" is on when the Explorer opens
    // A plain click turns on tag 3 and turns "All" off; the shift-click then adds tag 1 and leaves
    // tag 3 on, which gives the states 0 1 0 1 0 0.
    click_box(parts().tagbuttons[3]);
    click_box(parts().tagbuttons[1], juce::ModifierKeys::shiftModifier);
    const char states[] = {0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(parts().tagstates[i], states[i]) << i;
    // The buttons show the states once the low-priority queue has run.
    EXPECT_TRUE(pump_until([&] {
        drain_queue();
        for (int i = 0; i < 6; i++)
            if (object_attr_getlong(parts().tagbuttons[i], S("state")) != states[i])
                return false;
        return true;
    }, 3000));
    // Tags the Explorer turned on or off show it, as do those clicked (the
    // last one under the pointer, in its own colour for that).
    EXPECT_NE(top_middle(1), off);
    EXPECT_NE(top_middle(3), off);
    EXPECT_EQ(top_middle(0), off);
    EXPECT_EQ(top_middle(2), off);
    viewtest_save_picture(render(eview()), "explorer-tags.png");
    // The audio palette object is kept by both tags and listed once.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Basic:toggle", "Audio:ezdac~"}));
    // "metro" is not in the list just checked: the attribute sets the selection directly, without
    // a click on a picture.
    object_attr_setsym(parts().contentbox, S("selectedname"), S("metro"));
    EXPECT_EQ(object_commandenabled(explorer, S("makeone")), 1);
    // The same notification the icon palette sends for a double-click, with the command's name as
    // its data.
    object_notify(parts().contentbox, S("action"), S("makeone"));
    settle();
    std::vector<t_object*> made = target_boxes();
    // Must stop the test if it fails, since made[0] is read next. The box's corner is expected at
    // the point given to open().
    ASSERT_EQ(made.size(), 1u);
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(made[0], &r);
    EXPECT_NEAR(r.x, 100, 0.01);
    EXPECT_NEAR(r.y, 100, 0.01);
    viewtest_save_picture(render(eview()), "explorer.png");
}

TEST_F(ExplorerWindow, ANarrowWindowWrapsTheTagsOntoASecondRowFromFifty)
{
    open();
    t_rect r{0, 0, 0, 0};
    patcherview_get_rect(eview(), &r);
    // Too narrow for all six tags in one row.
    r.width = 300;
    patcherview_set_rect(eview(), &r);
    // The layout follows the new size later. The divider spans the window, so a width of 300 shows
    // that it has run.
    ASSERT_TRUE(pump_until([&] {
        t_rect b{0, 0, 0, 0};
        jbox_get_patching_rect(parts().dividers[0], &b);
        return b.width == 300;
    }));
    bool wrapped = false;
    for (t_object* tag : parts().tagbuttons) {
        t_rect b{0, 0, 0, 0};
        jbox_get_patching_rect(tag, &b);
        EXPECT_LE(b.x + b.width, 300);
        // Only tags in the second row have to start at 50 or beyond; the flag makes sure at least
        // one is there, or the check would pass without testing anything.
        if (b.y == 28) {
            wrapped = true;
            EXPECT_GE(b.x, 50);
        }
    }
    EXPECT_TRUE(wrapped);
    t_rect divider{0, 0, 0, 0}, content{0, 0, 0, 0};
    jbox_get_patching_rect(parts().dividers[0], &divider);
    jbox_get_patching_rect(parts().contentbox, &content);
    // The wrapped row starts at 28 and the divider lies 20 below it; the content begins 24 below
    // the divider, at 72.
    EXPECT_EQ(divider.y, 48);
    EXPECT_EQ(content.y, 72);
    viewtest_save_picture(render(eview()), "explorer-narrow.png");
}

TEST_F(ExplorerWindow, ReopeningKeepsTheRectangleAndClearsTheFilter)
{
    open();
    search("ab");
    t_rect before{0, 0, 0, 0};
    patcherview_get_rect(eview(), &before);
    close();
    // Closing drops the window, the target and the filter text, while the rectangle is kept for
    // the next show.
    EXPECT_EQ(parts().windowpatcher, nullptr);
    EXPECT_EQ(parts().targetview, nullptr);
    EXPECT_EQ(parts().filtertext, S(""));
    // Shown again without settarget: the window opens and fills with no target.
    object_method(explorer, S("show"), (void*)0);
    ASSERT_TRUE(pump_until([&] { return eview() && rec(eview())->canvas->isShowing(); }));
    t_rect after{0, 0, 0, 0};
    patcherview_get_rect(eview(), &after);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    // All nine records. Had "ab" survived the close, most of them would be missing.
    EXPECT_EQ(listed().size(), 9u);
}

TEST_F(ExplorerWindow, IconZoomStopsAtItsLimitsAndNotInTheList)
{
    open();
    // The steps add up over the rows: none before the first check, where both directions are open,
    // then 44, which reach the largest width and leave only zooming out.
    struct Zoom {
        long steps;
        long in, out;
    } zooms[] = {{0, 1, 1}, {44, 0, 1}};
    for (const Zoom& z : zooms) {
        for (long i = 0; i < z.steps; i++)
            object_handlecommand(explorer, S("iconzoomin"), 0, nullptr, nullptr);
        EXPECT_EQ(object_commandenabled(explorer, S("iconzoomin")), z.in) << z.steps;
        EXPECT_EQ(object_commandenabled(explorer, S("iconzoomout")), z.out) << z.steps;
    }
    EXPECT_EQ(parts().iconwidth, 100);
    // Enough steps to go from 100 to 25 even if each takes off only one.
    for (long i = 0; i < 75; i++)
        object_handlecommand(explorer, S("iconzoomout"), 0, nullptr, nullptr);
    EXPECT_EQ(parts().iconwidth, 25);
    EXPECT_EQ(object_commandenabled(explorer, S("iconzoomout")), 0);
    // Changing to the list replaces the content box by one of another class. At width 25 zooming
    // in would be enabled among icons, so both commands being off comes from the view and not from
    // the width.
    object_handlecommand(explorer, S("viewbyname"), 0, nullptr, nullptr);
    EXPECT_EQ(parts().viewindex, 2);
    EXPECT_EQ(object_classname(parts().contentbox), S("obc"));
    EXPECT_EQ(object_commandenabled(explorer, S("iconzoomin")), 0);
    EXPECT_EQ(object_commandenabled(explorer, S("iconzoomout")), 0);
    // The fixture does not free the Explorer, so it is put back to icons here.
    object_handlecommand(explorer, S("viewbyicon"), 0, nullptr, nullptr);
}

TEST_F(ExplorerWindow, WithTheStoreOffTheQueryTagKeepsItsLabelAndOpensNoMenu)
{
    open();
    EXPECT_STREQ(object_attr_getsym(parts().tagbuttons[5], S("text"))->name, "Patchers ▼");
    object_notify(parts().tagbuttons[5], S("mousedown"), nullptr);
    click_box(parts().tagbuttons[5]);
    // The tag still turns on like the others, and "All" goes off with it; otherwise all nine
    // records would be listed below.
    EXPECT_EQ(parts().tagstates[5], 1);
    // No kind: the tag lists nothing.
    EXPECT_EQ(listed(), std::vector<std::string>{});
}

// One row of the placement table: py is the point's height on the screen, and x, y and height are
// the expected result.
struct Placement {
    const char* what;
    double py;
    double x, y, height;
};

// The window is centred on the point: 500 - 400 / 2 = 300. Below means 40 under it: 100 + 40 =
// 140. From 700 that would end at 1140, past 800, so it goes above, at 700 - 50 - 400 = 250. From
// 420 below ends at 860 and above starts at -30, so it stays below at 460 and is cut to 330,
// ending at 790, 10 short of the edge.
TEST(ExplorerPlacement, BelowThePointElseAboveElseBelowAndShortened)
{
    const t_rect screen{0, 0, 1000, 800};
    const Placement cases[] = {
        {"room below", 100, 300, 140, 400},
        {"at the bottom", 700, 300, 250, 400},
        {"no room either way", 420, 300, 460, 330},
    };
    for (const Placement& c : cases) {
        double x = 0, y = 0, h = 0;
        explorer_placenear(500, c.py, 400, 400, screen, &x, &y, &h);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
    }
    double x = 0, y = 0, h = 0;
    // Centred on 20 the window would start at -180, so it is moved to 10 from the left edge.
    explorer_placenear(20, 100, 400, 400, screen, &x, &y, &h);
    EXPECT_EQ(x, 10);
}

}  // namespace

namespace {

// makeone needs a selection and an unlocked target in the "box" name space.
TEST_F(ExplorerWindow, MakeOneWaitsForASelectionAndAnUnlockedBoxTarget)
{
    open();
    // The second row is the one that enables makeone. Each of the others differs from it in one
    // field, so a 0 there has a single cause.
    struct Case {
        const char* what;
        const char* selected;
        bool locked;
        const char* space;
        long enabled;
    } cases[] = {
        {"nothing selected", "", false, "box", 0},
        {"a selection", "metro", false, "box", 1},
        {"a locked target", "metro", true, "box", 0},
        {"a target of another name space", "metro", false, "dsp", 0},
    };
    for (const Case& c : cases) {
        object_attr_setsym(parts().contentbox, S("selectedname"), S(c.selected));
        // Views stay as they start in this edition: the record says which.
        rec(view)->locked = c.locked ? 1 : 0;
        // The name space belongs to the target's patcher, while the lock is a matter of its view.
        object_attr_setsym(p.obj, S("classnamespace"), S(c.space));
        EXPECT_EQ(object_commandenabled(explorer, S("makeone")), c.enabled) << c.what;
    }
    rec(view)->locked = 0;
    object_attr_setsym(p.obj, S("classnamespace"), S("box"));
}

TEST_F(ExplorerWindow, AFreedTargetIsForgotten)
{
    open();
    ASSERT_EQ(parts().targetview, view);
    // Nothing is sent to the Explorer between the free and the check: it has to learn of it from
    // the free itself.
    object_free(view);
    // Keeps the fixture from holding a pointer to the freed view.
    view = nullptr;
    EXPECT_EQ(parts().targetview, nullptr);
    object_attr_setsym(parts().contentbox, S("selectedname"), S("metro"));
    object_notify(parts().contentbox, S("action"), S("makeone"));
    // The patcher outlives its view, so its boxes can still be counted: makeone without a target
    // adds none.
    EXPECT_EQ(target_boxes().size(), 0u);
}

}  // namespace

namespace {

// The menus the Explorer shows, answered by the test: the items of each and
// the item to choose.
std::vector<std::vector<std::string>> s_menus;
// Counts from 1 and includes separators: in the category menu 1 is "Show All", 2 the separator and
// 6 "Math".
long s_choice = 0;

// Returns at once instead of waiting for a user. A separator is recorded as "-", so positions in
// s_menus match the choice less one.
long fake_popup(const t_patcher_menuitem* items, long count, const t_patcher_menustyle*, int, int)
{
    std::vector<std::string> texts;
    for (long i = 0; i < count; i++)
        texts.push_back(items[i].separator ? "-" : items[i].text);
    s_menus.push_back(texts);
    return s_choice;
}

// A row gives the filter and the answer to the menu, then how many menus must appear and whether
// the Basic and Math headers end up open.
struct MenuCase {
    const char* what;
    const char* filter;
    long choice;
    size_t menus;
    bool basicopen, mathopen;
};

TEST_F(ExplorerWindow, TheCategoryMenuListsTheCategoriesAndOpensTheChosenOne)
{
    open();
    // The popup function is one setting for every patcher, so the former one is kept and put back
    // at the end.
    t_patcher_popupfn saved = patcher_getpopupfn();
    patcher_setpopupfn(fake_popup);
    // The rows run in order and build on each other: choosing "Math" closes Basic, and only then
    // can "Show All" be seen to open it again.
    const MenuCase cases[] = {
        {"no categories: no menu", "zzz", 3, 0, true, true},
        {"a category chosen", "", 6, 1, false, true},
        {"show all", "", 1, 1, true, true},
    };
    for (const MenuCase& c : cases) {
        s_menus.clear();
        s_choice = c.choice;
        search(c.filter);
        object_notify(parts().categorybutton, S("mousedown"), nullptr);
        settle();
        ASSERT_EQ(s_menus.size(), c.menus) << c.what;
        // Without a menu there is neither an s_menus[0] nor any header to look at.
        if (!c.menus)
            continue;
        EXPECT_EQ(s_menus[0], (std::vector<std::string>{"Show All", "-", "Basic", "Audio",
                                                         "Brelix", "Math"}))
            << c.what;
        ContainedComponent* comp = iconpalette_getcomponent(parts().contentbox);
        // Headers stand in menu order without the first two items, so Basic is header 0 and Math,
        // the sixth item, header 3.
        EXPECT_EQ(comp->root->getSubItem(0)->isOpen(), c.basicopen) << c.what;
        EXPECT_EQ(comp->root->getSubItem(3)->isOpen(), c.mathopen) << c.what;
    }
    patcher_setpopupfn(saved);
}

}  // namespace

#include "app/kiv_internal.h"
#include "files/filedb_internal.h"
#include "files/pathlists_internal.h"
#include "files/prefs_home.h"
#include "kiv/clocks.h"
#include "kiv/db.h"

namespace {

// The Explorer with the file database on, over a folder of tagged patchers.
struct ExplorerKinds : ExplorerWindow {
    void SetUp() override
    {
        ExplorerWindow::SetUp();
        // A skip or failure in the base SetUp returns only from that function, so it has to be
        // looked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The database bundle's folder is on the path only while a probe database is opened and
        // closed.
        path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0);
        t_database* probe = nullptr;
        db_open(S("probe"), nullptr, &probe);
        db_close(&probe);
        path_removenamed(0, KIV_SQLITE_BUNDLE_DIR);
        pathcache_role_define(S("patcher"), 0);
        // Both patchers are tagged as abstractions and only "delayline" has the second tag, so a
        // kind asking for both must leave "plain" out.
        std::string folder = patchers_.folder("search");
        patchers_.file("search/delayline.kivpat",
                       "{\"patcher\": {\"tags\": \"brelix abstraction\", \"boxes\": []}}");
        patchers_.file("search/plain.kivpat",
                       "{\"patcher\": {\"tags\": \"abstraction\", \"boxes\": []}}");
        // The global search list is set aside and a new one built from null, so the file database
        // covers the test's folder alone. The files are written before that, ready for the scan.
        saved_ = g_pathlist_search;
        g_pathlist_search = nullptr;
        path_build(&g_pathlist_search, posix_folder_id(folder), 1);
        g_kiv_enabledatabase = true;
        pathcache_new();
        // Waits for the cache, so that the ready symbol can be checked at once.
        pathcache_test_wait();
        ASSERT_NE(S("###KIV_DB_READY###")->thing, nullptr);
    }
    void TearDown() override
    {
        // The window closes and the Explorer is reset while the file database is still open.
        close();
        explorer_test_reset();
        pathcache_test_close();
        path_freelist(g_pathlist_search);
        // The former list is back before the base TearDown runs, since that removes the folders
        // its SetUp had added.
        g_pathlist_search = saved_;
        g_kiv_enabledatabase = false;
        ExplorerWindow::TearDown();
    }
    PrefsHome prefs_;
    TempTree patchers_;
    t_pathlink* saved_ = nullptr;
};

TEST_F(ExplorerKinds, ChoosingAKindTurnsTheOtherTagsOffAndListsItsFiles)
{
    open();
    EXPECT_STREQ(object_attr_getsym(parts().tagbuttons[5], S("text"))->name, "Patchers ▼");
    t_patcher_popupfn saved = patcher_getpopupfn();
    patcher_setpopupfn(fake_popup);
    s_menus.clear();
    // The eighth item, "Brelix Abstractions", which is index 7 in the recorded menu.
    s_choice = 8;
    object_notify(parts().tagbuttons[5], S("mousedown"), nullptr);
    // The menu is due 400 ms after the press: the test runs the scheduler
    // past then, as the timer task would.
    t_object* sched = scheduler_get();
    double now = 0;
    scheduler_gettime(sched, &now);
    // One millisecond before the menu is due nothing may have opened; the run to 401 passes the
    // time.
    scheduler_run(sched, now + 399);
    EXPECT_TRUE(s_menus.empty());
    scheduler_run(sched, now + 401);
    ASSERT_TRUE(pump_until([] { return !s_menus.empty(); }, 5000));
    settle();
    patcher_setpopupfn(saved);
    ASSERT_EQ(s_menus[0].size(), 10u);
    // The tick marks the kind in force when the menu opened; the label changes only after the
    // choice.
    EXPECT_EQ(s_menus[0][0], "✓ Patchers");
    EXPECT_EQ(s_menus[0][7], "Brelix Abstractions");
    EXPECT_STREQ(object_attr_getsym(parts().tagbuttons[5], S("text"))->name,
                 "Brelix Abstractions ▼");
    // Only the press was sent, so it is the choice from the menu that turned tag 5 on and "All"
    // off.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(parts().tagstates[i], i == 5) << i;
    EXPECT_EQ(listed(), std::vector<std::string>{"Brelix Abstractions:delayline"});
}

}  // namespace
