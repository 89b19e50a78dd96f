// drawer_window_test.cpp: a patcher window's side drawer in a real window:
// its tabs open the Object Explorer, the console, the inspector and the
// reference view in the drawer, an associated owner takes tabs over, the
// drawer width is one value, and a freed view is let go.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "browser/drawer.h"
#include "browser/explorer.h"
#include "browser/iconpalette.h"
#include "browser/obc.h"
#include "browser/objdata.h"
#include "docs/markup.h"
#include "docs/refbarwindow.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "support/bundle_host.h"
#include "support/plugin_init.h"
#include "view/patcher_frame.h"
#include "view/side_drawer.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

extern "C" void jkivwindow_initclass(void);

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Stands in for the object data: two classes in one category, written to a file by SetUp and
// loaded from there.
const char kClasses[] =
    "{\"print\": {\"digest\": \"print a message\", \"category\": [\"Basic\"]},"
    " \"metro\": {\"digest\": \"bang at intervals\", \"category\": [\"Basic\"]}}";

// Hears an object's "free" notice.
struct t_freewatch {
    t_object ob;
    long freed;
};

// Counts the notices instead of setting a flag, so a test can check that exactly one came, or
// none.
void* freewatch_notify(t_freewatch* x, t_symbol*, t_symbol* msg, void*, void*)
{
    if (msg == gensym("free"))
        x->freed++;
    return nullptr;
}

// Attaches a new watcher to the object. If that fails, the object is registered under a unique
// name first and the attachment is tried again. The caller frees the watcher.
t_freewatch* freewatch_on(t_object* watched)
{
    static t_class* c = [] {
        t_class* k = class_new("drawertest_freewatch", nullptr, nullptr,
                               (long)sizeof(t_freewatch), nullptr, 0);
        class_addmethod(k, (method)freewatch_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = (t_freewatch*)object_alloc(c);
    if (object_attach_byptr(x, watched) != 0) {
        object_register(gensym("nobox"), symbol_unique(), watched);
        object_attach_byptr(x, watched);
    }
    return x;
}

// An associated owner of a patcher: it may name the tabs, and may take
// their clicks.
struct t_tabowner {
    t_object ob;
    // The "drawertabs" attribute reads this count and the array below through their offsets, so
    // the count must not go above 8.
    long tabcount;
    t_symbol* tabs[8];
    // Nonzero makes the owner claim the click, which keeps the built-in tab from running.
    long handles;
    long clicks;
    t_symbol* seen;  // the controller's title while the owner was asked
};
// The controller of the running test, set by SetUp, so that tabowner_clicked() can read its title
// during the call.
t_object* s_lastcontroller = nullptr;

// Records the click and the title at that moment. The flag is written only to claim the click;
// otherwise the caller's own value stands.
void tabowner_clicked(t_tabowner* x, t_object*, t_symbol*, long* handled)
{
    x->clicks++;
    x->seen = object_attr_getsym(s_lastcontroller, gensym("activeviewname"));
    if (handled && x->handles)
        *handled = 1;
}

// Both classes take the clicks, but just one has the "drawertabs" attribute. An owner of the plain
// class can have its tab array filled in without the controller finding any names there.
t_class* tabowner_class(bool named)
{
    auto make = [](const char* name, bool tabs) {
        t_class* k = class_new(name, nullptr, nullptr, (long)sizeof(t_tabowner), nullptr, 0);
        class_addmethod(k, (method)tabowner_clicked, "drawertabclicked", A_CANT, 0);
        if (tabs)
            class_addattr(k, attr_offset_array_new("drawertabs", gensym("symbol"), 8, 0, nullptr,
                                                   nullptr, (long)offsetof(t_tabowner, tabcount),
                                                   (long)offsetof(t_tabowner, tabs)));
        class_register(gensym("nobox"), k);
        return k;
    };
    // Both classes are made on the first call, whichever is asked for, and kept for the rest of
    // the process.
    static t_class* with = make("drawertest_tabowner", true);
    static t_class* without = make("drawertest_plainowner", false);
    return named ? with : without;
}

// Opens a patcher with one box in a real window and keeps the drawer controller of its view in dc.
// Tests click either through the drawer bar with click_tab() or directly with
// drawercontroller_clicked(), and look at the views made through parts().
struct DrawerWindow : ShownViewTest {
    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the plug-in bundles";
        // The drawer width's preference lives on the application object.
        m_obj_init();
        viewtest_setup();
        // The plug-in folder has to be on the search path before the init files in it are
        // declared.
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0), 0);
        ASSERT_TRUE(declare_plugin_init_files());
        path_addnamed(PATHLIST_SEARCH, KIV_INTERFACES_DIR, 0, 0);
        // In the start-up's order: the reference window's list records
        // take their class name before the browser box's.
        refbarwindow_initclass();
        iconpalette_initclass();
        obc_initclass();
        markup_initclass();
        jkivwindow_initclass();
        drawercontroller_initclass();
        // The file must exist before objdata_load() reads the folder, and the data is loaded
        // before a test opens an Explorer on it.
        tree_.file("obj-qlookup.json", kClasses);
        t_linklist* none = linklist_new();
        ASSERT_EQ(objdata_load(posix_folder_id(tree_.root()), none), 0);
        object_free(none);
        explorer_test_reset();
        p.box("a", 30, 30, 60, 30, juce::Colours::green);
        openView(true);
        // The controller comes with the view, so it can be fetched only after openView().
        dc = rec(view)->drawercontroller;
        ASSERT_NE(dc, nullptr);
        s_lastcontroller = dc;
    }
    void TearDown() override
    {
        // A floating Explorer window left by a test is closed and its pending events are handled
        // before the object data is reset.
        if (t_object* window = explorer_test_parts(explorer_get()).windowpatcher)
            object_free(window);
        settle();
        objdata_test_reset();
        path_removenamed(0, KIV_INTERFACES_DIR);
        path_removenamed(0, KIV_PLUGINS_DIR);
    }
    // The record holds the frame as a more general type; the cast relies on this view's frame
    // being a patcher frame.
    PatcherFrameComponent* frame() { return static_cast<PatcherFrameComponent*>(rec(view)->frame); }
    DrawerParts parts() { return drawercontroller_test_parts(dc); }
    t_object* active() { return object_attr_getobj(dc, S("activeview")); }
    std::string activename() { return object_attr_getsym(dc, S("activeviewname"))->name; }
    // The drawer shows the view's own component.
    bool shows(t_object* drawerview)
    {
        // Stays null when the view supplies no component, which counts as not shown. Otherwise the
        // drawer has to be open and hold this very component.
        void* component = nullptr;
        object_method(drawerview, S("getcomponent"), &component);
        auto* drawer = frame()->getDrawer();
        return component && drawer && frame()->isDrawerOpen() &&
               drawer->getContentComponent() == component;
    }
    std::vector<std::string> tabs()
    {
        // The array comes from the getter and is freed here; it may be missing when there are no
        // tabs.
        long ac = 0;
        t_atom* av = nullptr;
        std::vector<std::string> out;
        object_attr_getvalueof(dc, S("tabs"), &ac, &av);
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getsym(av + i)->name);
        if (av)
            sysmem_freeptr(av);
        return out;
    }
    // A click on the drawer bar's button of that title.
    void click_tab(const char* title)
    {
        ASSERT_NE(frame()->getDrawer(), nullptr);
        for (auto& b : frame()->getDrawer()->getBar()->getButtons())
            if (b->getButtonText() == title) {
                // triggerClick() posts the click instead of running it at once, so the title is
                // waited for before going on.
                b->triggerClick();
                ASSERT_TRUE(pump_until([&] { return activename() == title; }));
                settle();
                return;
            }
        FAIL() << "no tab " << title;
    }
    // Selects through the view's attribute, replacing the selection with this one box.
    void select_box(const char* id)
    {
        t_atom a;
        atom_setobj(&a, p.byid(id));
        ASSERT_EQ(object_attr_setvalueof(view, S("selectedboxes"), 1, &a), 0);
    }
    void snapshot(const char* name)
    {
        juce::Component& w = peer()->getComponent();
        viewtest_save_picture(w.createComponentSnapshot(w.getLocalBounds()), name);
    }
    // Setting the attribute with no values empties the selection.
    void select_none() { object_attr_setvalueof(view, S("selectedboxes"), 0, nullptr); }

    t_object* dc = nullptr;
    TempTree tree_;
};

TEST_F(DrawerWindow, TheExplorerAndKivTabsOpenTheirViewsInTheDrawer)
{
    EXPECT_EQ(tabs(), (std::vector<std::string>{"Explorer", "Inspector", "Reference", "Kiv"}));
    EXPECT_EQ(drawercontroller_defaulttab(dc), S("Explorer"));
    // A new window's drawer opens on the default tab.
    object_method(view, S("patcherdrawer"));
    ASSERT_TRUE(pump_until([&] { return parts().explorerview && shows(parts().explorerview); }));
    t_object* explorerview = parts().explorerview;
    EXPECT_EQ(active(), explorerview);
    EXPECT_EQ(activename(), "Explorer");
    EXPECT_EQ(object_attr_getobj(parts().explorer, S("ownerpatcherview")), view);
    EXPECT_EQ(explorer_test_parts(parts().explorer).targetview, view);
    // The drawer's Explorer is its own, not the floating one.
    EXPECT_NE(parts().explorer, explorer_get());
    // Checks both directions: the active tab's button is on and the others are off.
    for (auto& b : frame()->getDrawer()->getBar()->getButtons())
        EXPECT_EQ(b->getToggleState(), b->getButtonText() == "Explorer") << b->getButtonText();
    // Time for the view to fill in and paint before its picture is taken.
    settle(600);
    snapshot("drawer-explorer.png");

    click_tab("Kiv");
    t_object* consoleview = parts().consoleview;
    ASSERT_NE(consoleview, nullptr);
    EXPECT_EQ(active(), consoleview);
    EXPECT_TRUE(shows(consoleview));
    for (auto& b : frame()->getDrawer()->getBar()->getButtons())
        EXPECT_EQ(b->getToggleState(), b->getButtonText() == "Kiv") << b->getButtonText();
    settle(600);
    snapshot("drawer-kiv.png");

    // Back to the Explorer: the view made first comes back.
    click_tab("Explorer");
    // Switching tabs hides a view without freeing it, so the pointer must be the one from the
    // first opening.
    EXPECT_EQ(parts().explorerview, explorerview);
    EXPECT_EQ(active(), explorerview);
    EXPECT_TRUE(shows(explorerview));
    click_tab("Kiv");
    EXPECT_EQ(parts().consoleview, consoleview);
}

TEST_F(DrawerWindow, TheInspectorTabShowsTheSelectionsInspectorInTheDrawer)
{
    select_box("a");
    // Goes straight to the controller, because the drawer has not been opened yet and click_tab()
    // would need its bar.
    drawercontroller_clicked(dc, S("Inspector"));
    ASSERT_TRUE(pump_until([&] { return parts().inspectorview && shows(parts().inspectorview); }));
    EXPECT_EQ(active(), parts().inspectorview);
    EXPECT_EQ(activename(), "Inspector");
}

TEST_F(DrawerWindow, ReferenceWithABoxSelectedKeepsTheViewItHas)
{
    select_box("a");
    // With no reference view yet, one is made for the empty name.
    drawercontroller_clicked(dc, S("Reference"));
    // The view has to exist as soon as the call returns; only its appearance in the drawer is
    // waited for, further down.
    t_object* first = parts().referenceview;
    t_object* window = parts().reference;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object_classname(window), S("refbarwindow"));
    EXPECT_EQ(active(), first);
    EXPECT_EQ(activename(), "Reference");
    ASSERT_TRUE(pump_until([&] { return shows(first); }));
    // An equal pointer alone would not prove that the view was kept, since a new one could get the
    // same address. The count of zero settles it.
    t_freewatch* watch = freewatch_on(first);
    drawercontroller_clicked(dc, S("Kiv"));
    drawercontroller_clicked(dc, S("Reference"));
    EXPECT_EQ(parts().referenceview, first);
    EXPECT_EQ(parts().reference, window);
    EXPECT_EQ(active(), first);
    EXPECT_EQ(watch->freed, 0);
    object_free(watch);
}

TEST_F(DrawerWindow, ReferenceTwiceOnASavedPatcherMakesANewViewEachTime)
{
    // Giving the patcher a file name is enough to make it count as saved here; no file is written.
    // The name is emptied again at the end, before the fixture takes the patcher down.
    reinterpret_cast<t_jpatcher*>(p.obj)->filename = S("song.kivpat");
    select_none();
    drawercontroller_clicked(dc, S("Reference"));
    t_object* first = parts().referenceview;
    ASSERT_NE(first, nullptr);
    t_freewatch* watch = freewatch_on(first);
    // The same tab is clicked again with nothing selected. The notice count tells that the old
    // view was freed, because the two addresses could be equal.
    drawercontroller_clicked(dc, S("Reference"));
    t_object* second = parts().referenceview;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(watch->freed, 1);  // the first went with its window
    EXPECT_EQ(active(), second);
    ASSERT_TRUE(pump_until([&] { return shows(second); }));
    object_free(watch);
    reinterpret_cast<t_jpatcher*>(p.obj)->filename = S("");
}

TEST_F(DrawerWindow, TheDrawerWidthIsOneValueForEveryDrawerAndThePreference)
{
    // A second patcher whose view has a drawer controller of its own, to see whether a value set
    // on one reaches the other.
    ViewPatcher other;
    t_object* second = other.view("jwind");
    t_object* dc2 = rec(second)->drawercontroller;
    ASSERT_NE(dc2, nullptr);
    // Kept to be put back at the end, since the value is shared and later tests expect the 400
    // checked here.
    t_atom_long was = object_attr_getlong(dc, S("drawerwidth"));
    EXPECT_EQ(was, 400);
    EXPECT_EQ(preferences_getlong("drawerwidth"), 400);
    // Setting the width on one controller changes the other and the preference; below, setting the
    // preference changes both controllers.
    object_attr_setlong(dc, S("drawerwidth"), 333);
    EXPECT_EQ(object_attr_getlong(dc2, S("drawerwidth")), 333);
    EXPECT_EQ(preferences_getlong("drawerwidth"), 333);
    preferences_setlong("drawerwidth", 420);
    EXPECT_EQ(object_attr_getlong(dc, S("drawerwidth")), 420);
    EXPECT_EQ(object_attr_getlong(dc2, S("drawerwidth")), 420);
    object_attr_setlong(dc, S("drawerwidth"), was);
    object_free(second);
}

TEST_F(DrawerWindow, WhenTheActiveViewIsFreedItReadsNullAndTheTabMakesAnother)
{
    object_method(view, S("patcherdrawer"));
    click_tab("Kiv");
    t_object* consoleview = parts().consoleview;
    ASSERT_EQ(active(), consoleview);
    // Frees the whole patcher behind the console view, and the view goes with it. No events are
    // handled before the checks, so the controller has to drop its pointers during the free.
    object_free(patcherview_get_patcher(consoleview));
    EXPECT_EQ(active(), nullptr);
    EXPECT_EQ(parts().consoleview, nullptr);
    click_tab("Kiv");
    // Checked for being there, not for being different: the new view may get the old one's
    // address.
    EXPECT_NE(parts().consoleview, nullptr);
    EXPECT_EQ(active(), parts().consoleview);
}

TEST_F(DrawerWindow, AnAssociatedOwnerNamesTheTabsAndMayTakeTheirClicks)
{
    struct Case {
        bool named;  // the owner has "drawertabs"
        long handles;
        std::vector<std::string> tabs;
        bool consolemade;  // the built-in tab ran
    };
    // The tab names depend on the first column alone and the console on the second: it is made
    // exactly when the owner does not claim the click. The third case shows that an owner without
    // tab names can still take one.
    const Case cases[] = {
        {true, 1, {"Mixer", "Kiv"}, false},
        {true, 0, {"Mixer", "Kiv"}, true},
        {false, 1, {"Explorer", "Inspector", "Reference", "Kiv"}, false},
        {false, 0, {"Explorer", "Inspector", "Reference", "Kiv"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.named) + " " + std::to_string(c.handles));
        auto* owner = (t_tabowner*)object_alloc(tabowner_class(c.named));
        owner->handles = c.handles;
        // Filled in for both kinds of owner, and counts up from a tabcount of zero. For the plain
        // class the names must have no effect on the tabs.
        for (const char* t : {"Mixer", "Kiv"})
            owner->tabs[owner->tabcount++] = S(t);
        object_method(p.obj, S("setassoc"), &owner->ob);
        EXPECT_EQ(tabs(), c.tabs);
        drawercontroller_clicked(dc, S("Kiv"));
        EXPECT_EQ(owner->clicks, 1);
        // The title is set before the owner is asked.
        EXPECT_EQ(owner->seen, S("Kiv"));
        // The title changes even when the owner takes the click and no console is made.
        EXPECT_EQ(activename(), "Kiv");
        EXPECT_EQ(parts().consoleview != nullptr, c.consolemade);
        // The patcher lets go of the owner before the owner is freed.
        object_method(p.obj, S("setassoc"), nullptr);
        object_free(&owner->ob);
        // Puts the controller back to its starting state, so the next case finds neither a console
        // nor a title left over from this one.
        if (t_object* made = parts().consoleview)
            object_free(patcherview_get_patcher(made));
        object_attr_setsym(dc, S("activeviewname"), S(""));
    }
}

TEST_F(DrawerWindow, ATitleThatNamesNoTabDoesNothing)
{
    // Titles are compared exactly: a different case or a trailing space is enough for no match.
    // The loop runs on one controller, so a view made by an earlier title would show up in the
    // later ones too.
    for (const char* title : {"Nothing", "", "explorer", "Kiv "}) {
        drawercontroller_clicked(dc, S(title));
        EXPECT_EQ(activename(), "") << title;
        DrawerParts made = parts();
        EXPECT_EQ(made.explorerview, nullptr) << title;
        EXPECT_EQ(made.consoleview, nullptr) << title;
        EXPECT_EQ(made.referenceview, nullptr) << title;
        EXPECT_FALSE(frame()->isDrawerOpen()) << title;
    }
}

// A new patcher opens its drawer on the default tab while the preference is
// on; the window tests that measure new windows turn it off.
TEST_F(DrawerWindow, ANewPatcherShowsItsDrawerWhileThePreferenceIsOn)
{
    // On comes first and off second, so the second round also shows that switching the preference
    // off takes effect on the next patcher.
    for (long on : {1, 0}) {
        preferences_setlong("newpatchershowsdrawer", on);
        t_object* fresh = jpatcher_newdefault();
        ASSERT_NE(fresh, nullptr);
        t_object* first = jpatcher_get_firstview(fresh);
        ASSERT_NE(first, nullptr);
        auto* f = static_cast<PatcherFrameComponent*>(rec(first)->frame);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->isDrawerOpen(), on != 0) << on;
        t_object* fdc = rec(first)->drawercontroller;
        // With the preference off the drawer is closed and no tab has been activated, so the title
        // is still empty.
        EXPECT_EQ(object_attr_getsym(fdc, S("activeviewname")), on ? S("Explorer") : S(""));
        object_free(fresh);
        settle();
    }
    // The loop ends with the preference off, so it is switched on again for the tests that follow.
    preferences_setlong("newpatchershowsdrawer", 1);
}

}  // namespace
