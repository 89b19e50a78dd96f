// patcherview_find_test.cpp: searching a patcher from its view, stepping
// through the matches and handing the bar to a locked view's find master.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "files/prefs_home.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/patcher_services.h"
#include "support/queue_drain.h"
#include "view/patcherview_find.h"
#include "view/patcher_frame.h"
#include "view/subpatcher_tabs.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// A find master that shows the bar when asked and notes what the bar reports.
struct t_master {
    // Must stay the first member: object_alloc fills it in as the object header, and the code
    // casts freely between t_master* and t_object*.
    t_object ob;
    long show;
    long reports;
};
t_class* s_master = nullptr;

// A master that refuses leaves *result as the caller set it, so whoever sends "showfind" has to
// set it to null first and take an unchanged null as a no.
void master_showfind(t_master* x, t_object** result)
{
    if (x->show)
        *result = (t_object*)x;
}
void master_findtextchanged(t_master* x) { x->reports++; }

// The class is registered on the first call and kept in s_master, so several masters in one run
// share it. Its methods are declared A_CANT because they take raw pointers, which typed message
// passing could not check.
t_master* master_new(long show)
{
    if (!s_master) {
        s_master = class_new("findtestmaster", nullptr, nullptr, (long)sizeof(t_master), nullptr, 0);
        class_addmethod(s_master, (method)master_showfind, "showfind", A_CANT, 0);
        class_addmethod(s_master, (method)master_findtextchanged, "findtextchanged", A_CANT, 0);
        class_register(S("nobox"), s_master);
    }
    auto* x = (t_master*)object_alloc(s_master);
    x->show = show;
    x->reports = 0;
    return x;
}

// Each test fills the patcher p, opens one view on it and drives that view by sending the messages
// the find bar sends. Searches run from the queue, so a result is there to read only after
// drain_queue. The view is freed in TearDown, before p is destroyed as a member.
struct Find : ::testing::Test {
    ViewPatcher p;
    t_object* view = nullptr;
    void SetUp() override { drain_queue(); }
    void TearDown() override
    {
        if (view)
            object_free(view);
        // Turned off here as well because a test that an ASSERT ends early can leave it on, and
        // the next test's views would then start unlocked. The drain comes last so that work
        // queued by this test or by freeing the view does not run in the next one.
        patcherview_test_startunlocked(0);
        drain_queue();
    }
    // The switch is on only while the view is being made, since that is when a view takes its lock
    // state; a view made later in the test starts locked unless the test turns the switch on
    // again.
    void open(bool unlocked)
    {
        patcherview_test_startunlocked(unlocked ? 1 : 0);
        view = p.view();
        patcherview_test_startunlocked(0);
        ASSERT_NE(view, nullptr);
    }
    // Each call reads the state anew, so a value kept from before a click or a drain says nothing
    // about what came after it.
    t_findbar_state bar()
    {
        t_findbar_state s{};
        patcherview_findbar_state(view, &s);
        return s;
    }
    // Options and text are set before "findtextchanged", which only queues the search; the drain
    // then runs it with both in place. Only class names are looked at, so a box id or its argument
    // text does not add to the counts.
    void search(const char* text)
    {
        object_method(view, S("setfindflags"), (void*)(long)JPATCHER_FIND_CLASSNAME);
        object_method(view, S("setfindtext"), (void*)text);
        object_method(view, S("findtextchanged"));
        drain_queue();
    }
    // Null means no box or more than one is selected, so a result that is not null also proves
    // that the selection holds exactly one box.
    t_object* selected()
    {
        PatcherComponent* c = rec(view)->canvas;
        return c->boxSelection.getNumSelected() == 1 ? c->boxSelection.getSelectedItem(0)->getObject()
                                                     : nullptr;
    }
};

TEST_F(Find, OneMatchIsCountedAndSteppingKeepsIt)
{
    t_object* a = p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(true);
    search("viewtest");
    EXPECT_STREQ(bar().result1, "1 match");
    EXPECT_STREQ(bar().result2, "");
    EXPECT_TRUE(bar().enabled);
    // With one match, a step either way wraps round to the same box, so the selection must be
    // unchanged after every click.
    for (const char* click : {"findnextclicked", "findprevclicked", "findnextclicked"}) {
        object_method(view, S(click));
        EXPECT_EQ(selected(), a) << click;
    }
}

TEST_F(Find, SeveralMatchesStepAndWrapAndSelectAll)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    p.box("b", 120, 20, 60, 30, juce::Colours::red);
    p.box("c", 20, 120, 60, 30, juce::Colours::red);
    open(true);
    // The same boxes are found by lower-case "viewtest" in the other tests, so this also checks
    // that case is ignored with these flags.
    search("VIEWTEST");
    EXPECT_STREQ(bar().result1, "3 matches");
    // The matches have indexes 0 to 2. A step back right after the search lands on 2, the last,
    // and the step forward returns to 0, so both ends wrap.
    object_method(view, S("findprevclicked"));
    EXPECT_EQ(rec(view)->findindex, 2);
    object_method(view, S("findnextclicked"));
    EXPECT_EQ(rec(view)->findindex, 0);
    EXPECT_NE(selected(), nullptr);
    object_method(view, S("findselectallclicked"));
    EXPECT_EQ(rec(view)->canvas->boxSelection.getNumSelected(), 3);
}

TEST_F(Find, NoMatchesSelectNothingAndDisableTheButtons)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(true);
    search("nothing like it");
    EXPECT_STREQ(bar().result1, "0 matches");
    EXPECT_FALSE(bar().enabled);
    // Sent straight to the view, the message arrives even though the button is disabled. With a
    // count of 0 there is nothing to step to, so the index has to stay at 0.
    object_method(view, S("findnextclicked"));
    EXPECT_EQ(rec(view)->findindex, 0);
    EXPECT_EQ(selected(), nullptr);
}

TEST_F(Find, RequestsInOneTickSearchOnce)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(true);
    object_method(view, S("setfindflags"), (void*)(long)JPATCHER_FIND_CLASSNAME);
    object_method(view, S("setfindtext"), (void*)"viewtest");
    // Read after the text is set, so that the baseline holds whatever was queued up to then. The
    // three requests below may add one entry, not three: asking again while a search is still
    // waiting joins the one already queued.
    long before = qelem_queue_count();
    for (int i = 0; i < 3; i++)
        object_method(view, S("findtextchanged"));
    EXPECT_EQ(qelem_queue_count(), before + 1);
    drain_queue();
    EXPECT_STREQ(bar().result1, "1 match");
}

TEST_F(Find, ALockedViewSearchesNothingAndHandsTheBarToItsMaster)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(false);
    search("viewtest");
    EXPECT_EQ(bar().count, 0);
    // With no find master set, a locked view has nobody to hand the bar to, so it stays hidden; a
    // master that refuses has the same outcome below.
    patcherview_find(rec(view));
    EXPECT_FALSE(bar().visible);
    t_master* refusing = master_new(0);
    object_attr_setobj(view, S("findmaster"), (t_object*)refusing);
    patcherview_find(rec(view));
    EXPECT_FALSE(bar().visible);
    t_master* m = master_new(1);
    object_attr_setobj(view, S("findmaster"), (t_object*)m);
    patcherview_find(rec(view));
    EXPECT_TRUE(bar().visible);
    EXPECT_EQ(bar().master, (t_object*)m);
    // Typing in a bar that belongs to a master is reported to that master, which counts it, rather
    // than starting a search in the locked view.
    patcherview_findbar_type(view, "x");
    EXPECT_EQ(m->reports, 1);
    object_method(view, S("finddoneclicked"));
    EXPECT_FALSE(bar().visible);
    // The view is freed only in TearDown, after the masters, so it has to drop its pointer before
    // they go.
    object_attr_setobj(view, S("findmaster"), nullptr);
    object_free(m);
    object_free(refusing);
}

TEST_F(Find, TheFindTextComesBackAsACopy)
{
    open(true);
    object_method(view, S("executefind"), (void*)"osc");
    EXPECT_TRUE(bar().visible);
    char* text = nullptr;
    object_method(view, S("getfindtext"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "osc");
    // The text was allocated for the caller, who must free it.
    sysmem_freeptr(text);
}

// Activated again, a view takes the bar shown in its window and searches
// anew; with the bar hidden it does not.
TEST_F(Find, AnActivatedViewTakesTheShownBarAndSearches)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(true);
    object_method(view, S("setfindflags"), (void*)(long)JPATCHER_FIND_CLASSNAME);
    object_method(view, S("executefind"), (void*)"viewtest");
    drain_queue();
    EXPECT_EQ(bar().count, 1);
    p.box("b", 120, 20, 60, 30, juce::Colours::green);
    // Deactivated first, so that the next message is a real change to active. The count can rise
    // from 1 to 2 only if a new search runs, because box b was added after the first one.
    object_method(view, S("activate"), (void*)0);
    object_method(view, S("activate"), (void*)1);
    EXPECT_EQ(bar().master, view);
    drain_queue();
    EXPECT_EQ(bar().count, 2);

    // Now the bar is hidden before the view is activated again. A search would find the third box
    // and give 3, so a count still at 2 shows that none ran.
    object_method(view, S("finddoneclicked"));
    p.box("c", 220, 20, 60, 30, juce::Colours::blue);
    object_method(view, S("activate"), (void*)0);
    object_method(view, S("activate"), (void*)1);
    drain_queue();
    EXPECT_EQ(bar().count, 2);
}

// Picks from the open subpatcher menu once it shows: notes its items, then
// chooses the item at `choose` (1 and up), or none at 0.
struct MenuDriver : MenuWatcher<MenuDriver> {
    std::vector<std::string> items;
    int choose = 0;
    bool seen = false;
    // Both ways out close the menu, by dismissing it or by the return key. The tests read the
    // results straight after the click that opened it, so a menu left open would hold them up.
    void act(juce::Component* menu)
    {
        seen = true;
        // Items are told from the menu's other child components by their accessibility role, and
        // the title is the text a user would read.
        for (juce::Component* c : menu->getChildren())
            if (auto* h = c->getAccessibilityHandler())
                if (h->getRole() == juce::AccessibilityRole::menuItem)
                    items.push_back(h->getTitle().toStdString());
        if (choose == 0) {
            juce::Image image = menu->createComponentSnapshot(menu->getLocalBounds());
            juce::File(KIV_WINDOW_PICTURES).createDirectory();
            juce::FileOutputStream out(
                juce::File(KIV_WINDOW_PICTURES).getChildFile("find-subpatcher-menu.png"));
            // An existing file is opened with the position at its end, so without these two lines
            // a new picture would be appended to the one from an earlier run.
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(image, out);
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
        // The first press highlights the first item, so a choice of 2 takes two presses and return
        // then picks the second item.
        for (int i = 0; i < choose; i++)
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }
};

// Subpatchers with matches are offered in a menu, each with its count; one
// freed since the search is left out.
TEST_F(Find, TheSubpatcherMenuListsTheLiveOnesWithTheirCounts)
{
    t_object* one = jpatcher_subpatcherfrombox(make_box_text(p.obj, "obj-1", "p one", 20, 20));
    t_object* three = jpatcher_subpatcherfrombox(make_box_text(p.obj, "obj-2", "p three", 20, 60));
    t_object* gone = make_box_text(p.obj, "obj-3", "p gone", 20, 100);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(jpatcher_subpatcherfrombox(gone), nullptr);
    make_box_text(one, "obj-4", "pack", 20, 20);
    for (const char* id : {"obj-5", "obj-6", "obj-7"})
        make_box_text(three, id, "pack", 20, 20);
    make_box_text(jpatcher_subpatcherfrombox(gone), "obj-8", "pack", 20, 20);
    // New subpatchers open in windows of their own: closed, a choice shows them.
    for (t_object* sub : {one, three, jpatcher_subpatcherfrombox(gone)})
        while (t_object* v = jpatcher_get_firstview(sub))
            object_free(v);
    ASSERT_EQ(jpatcher_get_firstview(three), nullptr);
    open(true);
    search("pack");
    EXPECT_STREQ(bar().result2, "(3 subpatchers have matches)");
    // Freed after the search counted it and before the menu is built, so the results still speak
    // of three subpatchers while the menu may list only two.
    object_free(gone);

    auto none = std::make_shared<MenuDriver>();
    // Posted before the click, because the menu opens and closes within the call below and nothing
    // after it could reach the menu.
    none->post();
    patcherview_findresults2clicked(rec(view), 100, 100);
    none->done = true;
    ASSERT_TRUE(none->seen);
    ASSERT_EQ(none->items.size(), 2u);
    auto ends_with = [](const std::string& s, const std::string& end) {
        // The size test comes first: for a shorter s the subtraction would wrap to a huge position
        // and compare would throw.
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    // In the order the search met them.
    const std::string& a = none->items[0];
    const std::string& b = none->items[1];
    EXPECT_TRUE((ends_with(a, " (1 match)") && ends_with(b, " (3 matches)")) ||
                (ends_with(a, " (3 matches)") && ends_with(b, " (1 match)")))
        << a << " / " << b;
    // Turned into the position MenuDriver counts from 1: the item with three matches is 1 if it
    // was listed first, otherwise 2.
    int threeAt = ends_with(a, " (3 matches)") ? 1 : 2;
    EXPECT_EQ(jpatcher_get_firstview(three), nullptr);

    // Choosing one opens it and searches it for the same text.
    auto second = std::make_shared<MenuDriver>();
    second->choose = threeAt;
    second->post();
    // The view it opens searches: test-unlocked.
    patcherview_test_startunlocked(1);
    patcherview_findresults2clicked(rec(view), 100, 100);
    patcherview_test_startunlocked(0);
    second->done = true;
    ASSERT_TRUE(second->seen);
    t_object* shown = jpatcher_get_firstview(three);
    ASSERT_NE(shown, nullptr);
    char* text = nullptr;
    object_method(shown, S("getfindtext"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "pack");
    sysmem_freeptr(text);
    // Its search, already asked for, runs with the bar's options.
    object_method(shown, S("setfindflags"), (void*)(long)JPATCHER_FIND_CLASSNAME);
    drain_queue();
    // Read directly because bar() asks the fixture's view, and this is the view the menu choice
    // opened. The count is the three "pack" boxes put in that subpatcher.
    t_findbar_state s{};
    patcherview_findbar_state(shown, &s);
    EXPECT_EQ(s.count, 3);
}

// A subpatcher that is one of the window's tabs is shown in its tab, not
// in a window of its own.
TEST_F(Find, ASubpatcherInATabOfThisWindowIsShownThere)
{
    t_object* one = jpatcher_subpatcherfrombox(make_box_text(p.obj, "obj-1", "p one", 20, 20));
    t_object* two = jpatcher_subpatcherfrombox(make_box_text(p.obj, "obj-2", "p two", 20, 60));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    make_box_text(one, "obj-3", "pack", 20, 20);
    for (t_object* sub : {one, two})
        while (t_object* v = jpatcher_get_firstview(sub))
            object_free(v);
    object_attr_setchar(p.obj, S("showrootpatcherontab"), 0);
    t_atom a;
    atom_setobj(&a, p.obj);
    // Left on until both tabs are added, so that the views made for the tabs start unlocked too
    // and can search; open() would have turned it off too soon.
    patcherview_test_startunlocked(1);
    view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    ASSERT_NE(view, nullptr);
    object_method(view, S("vis"));
    auto* frame = static_cast<PatcherFrameComponent*>(rec(view)->frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(pump_until([&] { return frame->isShowing(); }));
    t_object* tab1 = patchertabimpl_new(one, 1);
    t_object* tab2 = patchertabimpl_new(two, 1);
    patchertabimpl_addtab(tab1, p.obj);
    patchertabimpl_addtab(tab2, p.obj);
    patcherview_test_startunlocked(0);
    PatcherTabbedComponent* tabs = frame->getTabs();
    ASSERT_NE(tabs, nullptr);
    t_object* inTab = jpatcher_get_firstview(one);
    ASSERT_NE(inTab, nullptr);
    int oneAt = tabs->getIndexForPatcherview(inTab);
    ASSERT_GE(oneAt, 0);
    // Brings the other tab to the front, so that finding oneAt current after the click proves that
    // the click switched tabs.
    tabs->setCurrentTabIndex(oneAt == 0 ? 1 : 0, true);

    search("pack");
    // When a single subpatcher has matches, the text gives the number of matches in it instead of
    // the number of subpatchers. No menu driver is posted here, as the click goes straight to that
    // subpatcher.
    EXPECT_STREQ(bar().result2, "(1 in a subpatcher)");
    patcherview_findresults2clicked(rec(view), 100, 100);
    EXPECT_EQ(tabs->getCurrentTabIndex(), oneAt);
    {
        juce::Component* window = frame->getTopLevelComponent();
        juce::Image image = window->createComponentSnapshot(window->getLocalBounds());
        juce::File(KIV_WINDOW_PICTURES).createDirectory();
        juce::FileOutputStream out(juce::File(KIV_WINDOW_PICTURES).getChildFile("find-in-tab.png"));
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    // No other view of it was made.
    EXPECT_EQ(jpatcher_get_firstview(one), inTab);
    // Together with the check above, this shows that the tab's view is still the only one on the
    // subpatcher.
    EXPECT_EQ(patcherview_get_nextview(inTab), nullptr);
    char* text = nullptr;
    object_method(inTab, S("getfindtext"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "pack");
    sysmem_freeptr(text);

    patchertabimpl_removetab(tab1);
    patchertabimpl_removetab(tab2);
    object_free(tab1);
    object_free(tab2);
}

// A translation is used only when it keeps the English conversions: a
// format that swaps or changes them gives way to the English one.
TEST_F(Find, TranslatedResultFormatsKeepTheEnglishConversions)
{
    m_obj_init();
    translation_initpreferences();
    PrefsHome home;
    std::string folder = home.tree.folder("translations");
    home.tree.folder("translations/xx");
    // The first row is a plain word and is used. The second turns "%ld %s" into "%s: %ld", which
    // would read the number as a string pointer, and the third turns "%lld" into "%s"; both must
    // be turned down.
    home.tree.file("translations/xx/t.csv",
                   "match,Treffer\n%ld %s,%s: %ld\n(%lld in a subpatcher),(%s unten)\n");
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before translation_initfrom runs.
    std::ofstream(home.folder() + "/translation.kivpref")
        << R"j({"current_translation":"xx (xx)"})j";
    translation_initfrom(posix_folder_id(folder));
    ASSERT_STREQ(str_tr("match"), "Treffer");

    t_object* sub = jpatcher_subpatcherfrombox(make_box_text(p.obj, "obj-1", "p one", 20, 60));
    ASSERT_NE(sub, nullptr);
    make_box_text(p.obj, "obj-2", "pack", 20, 20);
    make_box_text(sub, "obj-3", "pack", 20, 20);
    make_box_text(sub, "obj-4", "pack", 20, 40);
    open(true);
    search("pack");
    // The translated word goes into the English "%ld %s", giving "1 Treffer"; the refused
    // translation would have given "Treffer: 1". The count of 1 is the box in p itself, and the
    // two in the subpatcher appear in the second text.
    EXPECT_STREQ(bar().result1, "1 Treffer");
    EXPECT_STREQ(bar().result2, "(2 in a subpatcher)");
    // The translation is shared by the whole program, so it is dropped here for the tests that
    // expect English texts.
    translation_reset();
}

}  // namespace
