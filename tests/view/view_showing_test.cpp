// view_showing_test.cpp: how a view shows, hides, closes and names its
// window: the close protocol's answers, the rectangle kept on hiding, the
// close bang, the title rule and the containing-patcher menu.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "shell/menus_internal.h"
#include "view/patcherview_window.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Sends a patcher's view the messages that show, hide, close and activate it, then checks its
// window, its fields and what its boxes and clients heard. Each test gets a fresh patcher with one
// box and a known default rectangle; window_view makes a view with a window, while p.view takes
// the name of a holder class. Showing is not immediate, so tests that need the canvas on screen
// pump messages until it reports so. Small classes stand in for owners, holders and clients, and
// they are registered once because classes outlast the tests.
t_symbol* S(const char* s) { return gensym(s); }

// Counts over every test box, since the method belongs to the class and not to one object. SetUp
// puts it back to 0 for each test.
long s_closebangs = 0;
void count_closebang(t_object*) { s_closebangs++; }

struct Showing : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        static bool once = false;
        if (!once) {
            // The test boxes hear the close bang too.
            class_addmethod(class_findbyname(S("box"), S("viewtestbox")),
                            (method)count_closebang, "closebang", 0);
            once = true;
        }
        p.box("a", 20, 20, 100, 60, juce::Colours::red);
        // Differs in all four numbers from the bounds the hiding test gives its window, so that
        // test can tell a stored rectangle from this one.
        t_rect r{140, 150, 300, 200};
        jpatcher_set_defrect(p.obj, &r);
        s_closebangs = 0;
    }
    // The patcher is the only argument, with no holder named, and the view then makes a window of
    // its own. The caller frees the view.
    t_object* window_view()
    {
        t_atom a;
        atom_setobj(&a, p.obj);
        return (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    }
    ViewPatcher p;
};

// An owner of the view that saves documents of its own, as the console does.
struct t_savingowner {
    t_object ob;
};

// Writes nothing and reports 0. What counts here is that the class has a saveto method, which
// marks the owner as one that saves its own documents.
long savingowner_saveto(t_savingowner*, const char*, long, long) { return 0; }

t_object* savingowner_new()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("showingsavingowner", nullptr, nullptr, (long)sizeof(t_savingowner),
                      nullptr, 0);
        class_addmethod(c, (method)savingowner_saveto, "saveto", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    return (t_object*)object_alloc(c);
}

// The window asks its save question (0) only when it is the patcher's one
// window and a Save could be honoured: this edition writes no patcher file,
// so it takes a saver of the patcher or an owner that saves its own
// documents. Otherwise it closes without asking (3).
TEST_F(Showing, OnlyTheOneWindowOfASavablePatcherAsks)
{
    struct Case {
        int windows;
        bool saver, savingowner;
        short answer;
    };
    // The columns are windows, saver, saving owner and answer. The first two rows differ only in
    // the number of windows: with a second one the patcher stays open after this close, so there
    // is nothing to ask.
    const Case cases[] = {
        {1, true, false, 0}, {2, true, false, 3}, {1, false, false, 3},
        {2, false, false, 3}, {1, false, true, 0},
    };
    t_object* saver = savingowner_new();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.windows << " windows, saver " << c.saver
                                          << ", saving owner " << c.savingowner);
        // The patcher is shared by all rows, so a row without a saver has to clear the one an
        // earlier row set.
        object_attr_setobj(p.obj, S("saver"), c.saver ? saver : nullptr);
        t_object* owner = c.savingowner ? savingowner_new() : nullptr;
        std::vector<t_object*> views;
        for (int i = 0; i < c.windows; i++)
            views.push_back(window_view());
        if (owner)
            object_attr_setobj(views[0], S("owner"), owner);
        // Starts at a value that is neither answer, so an okclose that never writes through the
        // pointer fails the row.
        short r = -1;
        object_method(views[0], S("okclose"), (void*)"", &r);
        EXPECT_EQ(r, c.answer);
        for (t_object* v : views) {
            // The owner is unhooked from the views before it is freed below, so no view is left
            // with a pointer to it.
            object_attr_setobj(v, S("owner"), nullptr);
            object_free(v);
        }
        if (owner)
            object_free(owner);
    }
    // The patcher outlives this test body, so it must let go of the saver before the saver is
    // freed.
    object_attr_setobj(p.obj, S("saver"), nullptr);
    object_free(saver);
}

TEST_F(Showing, HidingTheOnlyWindowKeepsItsRectangleAndBangs)
{
    t_object* v = window_view();
    object_method(v, S("vis"));
    ASSERT_TRUE(pump_until([&] { return rec(v)->canvas->isShowing(); }));
    // The frame sits inside the window. Bounds have to be set on the top-level component to move
    // the window as a user would.
    auto* w = static_cast<juce::Component*>(rec(v)->frame)->getTopLevelComponent();
    w->setBounds(210, 220, 330, 240);
    object_method(v, S("invis"));
    t_rect r{0, 0, 0, 0};
    jpatcher_get_defrect(p.obj, &r);
    EXPECT_EQ(r.x, 210);
    EXPECT_EQ(r.y, 220);
    EXPECT_EQ(r.width, 330);
    EXPECT_EQ(r.height, 240);
    // One, because the fixture's patcher holds a single box and the bang goes out once for the
    // hiding.
    EXPECT_EQ(s_closebangs, 1);
    EXPECT_EQ(object_attr_getchar(v, S("visible")), 0);
    object_free(v);
}

TEST_F(Showing, ShowingThePatcherAgainShowsTheWindowItHas)
{
    t_object* v = window_view();
    object_method(v, S("vis"));
    ASSERT_TRUE(pump_until([&] { return rec(v)->canvas->isShowing(); }));
    object_method(v, S("invis"));
    ASSERT_EQ(object_attr_getchar(v, S("visible")), 0);
    // Hidden or shown, the window view is used again: no second window.
    for (int i = 0; i < 2; i++) {
        // The message goes to the patcher, not the view: the patcher has to find the view it
        // already has. The first round starts from a hidden window, the second from one on screen.
        object_method(p.obj, S("vis"));
        EXPECT_EQ(object_attr_getlong(p.obj, S("numviews")), 1);
        EXPECT_EQ(object_attr_getlong(p.obj, S("numwindowviews")), 1);
        EXPECT_TRUE(pump_until([&] { return rec(v)->canvas->isShowing(); }));
    }
    object_free(v);
}

TEST_F(Showing, AWindowRebuiltByExecSendsNoCloseBang)
{
    t_object* v = window_view();
    object_method(v, S("vis"));
    ASSERT_TRUE(pump_until([&] { return rec(v)->canvas->isShowing(); }));
    // Cleared after showing, so the count below belongs to the rebuild alone.
    s_closebangs = 0;
    t_atom a;
    atom_setsym(&a, S("exec"));
    // The message is sent in its untyped form: the selector again, then the number of atoms cast
    // to a pointer, then the atoms.
    object_method(v, S("window"), S("window"), (void*)1, &a);
    EXPECT_EQ(s_closebangs, 0);
    // The next activation change is the window's, not the user's.
    EXPECT_EQ(rec(v)->skipactivationpass, 1);
    // The rebuild is complete when the call returns, so its marker must be down again.
    EXPECT_EQ(rec(v)->recreatingwindow, 0);
    object_free(v);
}

TEST_F(Showing, ExecOnAHiddenViewChangesNothing)
{
    t_object* v = window_view();
    t_atom a;
    atom_setsym(&a, S("exec"));
    object_method(v, S("window"), S("window"), (void*)1, &a);
    // The same message raises this flag to 1 for a window on screen. Here nothing is rebuilt, so
    // no activation change will follow that ought to be skipped.
    EXPECT_EQ(rec(v)->skipactivationpass, 0);
    object_free(v);
}

TEST_F(Showing, ActivatingTwiceActsOnce)
{
    t_object* v = window_view();
    t_patcherview* x = rec(v);
    t_object* holder = x->holder;
    object_method(v, S("activate"), (void*)1);
    EXPECT_EQ(x->active, 1);
    // Clearing the target by hand makes a second call visible: if the view told its holder again,
    // the target would be filled in once more.
    object_attr_setobj(holder, S("commandtarget"), nullptr);
    object_method(v, S("activate"), (void*)1);
    // Already active: the holder is not told again.
    EXPECT_EQ(object_attr_getobj(holder, S("commandtarget")), nullptr);
    object_method(v, S("activate"), (void*)0);
    EXPECT_EQ(x->active, 0);
    object_free(v);
}

// A holder that names no focus component and wants no focus on showing.
struct t_nofocusholder {
    t_object ob;
};
t_class* s_nofocus = nullptr;
void* nofocus_new(t_symbol*, long, t_atom*) { return object_alloc(s_nofocus); }
// Message results travel as pointers, so nullptr is how this method answers 0.
void* nofocus_zero(t_object*) { return nullptr; }
void nofocus_vis(t_object*, long) {}

// Counts the `visible` notices a view sends its clients.
struct t_visiblewatch {
    t_object ob;
    long notices;
};
t_class* s_watch = nullptr;
// Attribute notices carry the attribute object as data, and its name is asked for only after data
// is known not to be null. Symbols from gensym are unique for a text, so comparing pointers
// compares names.
t_kiv_err watch_notify(t_visiblewatch* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    if (msg == S("attr_modified") && data &&
        object_method((t_object*)data, S("getname")) == S("visible"))
        x->notices++;
    return 0;
}

TEST_F(Showing, AHolderThatWantsNoFocusStillGetsTheReadOnlyToolbarAndTheNotice)
{
    if (!s_nofocus) {
        s_nofocus = class_new("frametestnofocus", (method)nofocus_new, nullptr,
                              (long)sizeof(t_nofocusholder), nullptr, A_GIMME, 0);
        class_addmethod(s_nofocus, (method)nofocus_vis, "vis", A_CANT, 0);
        class_addmethod(s_nofocus, (method)nofocus_vis, "invis", A_CANT, 0);
        class_addmethod(s_nofocus, (method)nofocus_zero, "focusonvis", A_CANT, 0);
        class_register(S("nobox"), s_nofocus);
        s_watch = class_new("frametestwatch", nullptr, nullptr, (long)sizeof(t_visiblewatch),
                            nullptr, 0);
        class_addmethod(s_watch, (method)watch_notify, "notify", A_CANT, 0);
        class_register(S("nobox"), s_watch);
    }
    // A read-only abstraction from the search path.
    t_jpatcher* jp = reinterpret_cast<t_jpatcher*>(p.obj);
    jp->abstraction = 1;
    jp->allowmod = 0;
    jp->path = 0;
    jp->readonlytoolbarid = S("frametest_readonly");
    // The two toolbar names differ so that the swap can be seen: showing must put the read-only
    // one in toolbarid and keep this one in savetoolbarid.
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_full"));
    t_object* v = p.view("frametestnofocus");
    ASSERT_NE(rec(v)->holder, nullptr);
    auto* watch = (t_visiblewatch*)object_alloc(s_watch);
    // The watcher attaches before the view is shown, or it would miss the one notice it is there
    // to count.
    object_attach_byptr_register(watch, v, S("nobox"));
    object_method(v, S("vis"));
    EXPECT_EQ(object_attr_getsym(p.obj, S("toolbarid")), S("frametest_readonly"));
    EXPECT_EQ(jp->savetoolbarid, S("frametest_full"));
    EXPECT_EQ(watch->notices, 1);
    // Detached before it is freed, because the view lives on for a moment and must not notify an
    // object that is gone.
    object_detach_byptr(watch, v);
    object_free(watch);
    object_free(v);
    jp->abstraction = 0;
    jp->allowmod = 1;
}

TEST_F(Showing, TitlesFollowTheParentBoxThePresentationAndTheLock)
{
    ViewPatcher parent;
    t_object* box = parent.box("holder", 10, 10, 50, 20, juce::Colours::blue);
    t_jpatcher* jp = reinterpret_cast<t_jpatcher*>(p.obj);
    t_object* v = p.view("");
    t_patcherview* x = rec(v);
    struct row {
        t_object* box;
        char allowmod;
        const char* name;
        char presentation;
        const char* title;
    };
    // The first row has a parent box and allowmod 0, which puts the name in brackets. The last two
    // rows differ in presentation alone and share a title, so the mode does not change the title
    // of a named patcher without a parent box.
    const row rows[] = {
        {box, 0, "inner", 0, "[inner]"},
        {nullptr, 1, "", 1, str_tr("sub patch")},
        {nullptr, 1, "top", 0, "top"},
        {nullptr, 1, "top", 1, "top"},
    };
    for (const row& r : rows) {
        // The fields are written directly, and the title is computed from them at once, so one
        // view serves for every row.
        jp->box = r.box;
        jp->allowmod = r.allowmod;
        jp->name = S(r.name);
        x->presentation = r.presentation;
        EXPECT_STREQ(patcherview_computedtitle(x)->name, r.title) << r.name;
    }
    // The parent patcher is a local and is destroyed before the fixture's p, so p must not keep a
    // pointer to its box.
    jp->box = nullptr;
    object_free(v);
}

TEST_F(Showing, ListParentsNamesTheChainTopFirst)
{
    ViewPatcher top, middle;
    t_object* topbox = top.box("m", 10, 10, 50, 20, juce::Colours::blue);
    t_object* midbox = middle.box("p", 10, 10, 50, 20, juce::Colours::blue);
    // Builds the chain by hand: p sits in midbox, which belongs to middle, and middle sits in
    // topbox, which belongs to top.
    reinterpret_cast<t_jpatcher*>(middle.obj)->box = topbox;
    reinterpret_cast<t_jpatcher*>(p.obj)->box = midbox;
    reinterpret_cast<t_jpatcher*>(top.obj)->name = S("[top]");
    reinterpret_cast<t_jpatcher*>(middle.obj)->name = S("middle");
    t_object* menu = jmenu_new(S("frametest_parents"), S("parents"), nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, 0, 0, nullptr);
    t_object* cmd = (t_object*)jcommand_new(S("openparents_test"), S("parents"), S("owner"),
                                            nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                            nullptr);
    t_object* v = p.view("");
    object_method(v, S("listparents"), menu, cmd);
    auto* items = reinterpret_cast<t_jmenu*>(menu)->items;
    ASSERT_EQ(items->size(), 3u);
    // The data counts levels above the nearest parent: middle is 0 and top is 1. The list runs
    // from the top down, so the numbers fall.
    EXPECT_EQ((*items)[0]->data, 1);
    EXPECT_EQ((*items)[1]->data, 0);
    EXPECT_EQ((*items)[2]->kind, jmenuitem_separator);

    // A top-level patcher lists nothing, not even the separator.
    t_object* menu2 = jmenu_new(S("frametest_parents2"), S("parents"), nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, 0, 0, nullptr);
    t_object* tv = top.view("");
    object_method(tv, S("listparents"), menu2, cmd);
    EXPECT_TRUE(reinterpret_cast<t_jmenu*>(menu2)->items->empty());
    object_free(tv);
    object_free(v);
    // p outlives both local patchers, so its link to midbox has to be cut before middle is
    // destroyed.
    reinterpret_cast<t_jpatcher*>(p.obj)->box = nullptr;
    reinterpret_cast<t_jpatcher*>(middle.obj)->box = nullptr;
}

TEST_F(Showing, TheFileTypeQuestionsHaveTheirDefaults)
{
    t_object* v = p.view("");
    char ext[32] = "";
    object_method(v, S("getdefext"), ext);
    EXPECT_STREQ(ext, ".kivpat");
    long n = 0;
    t_fourcc* types = nullptr;
    EXPECT_EQ((long)(t_atom_long)object_method(v, S("gettypelist"), &n, &types), 0);
    EXPECT_EQ(n, 1);
    // The view allocates the type list and the caller owns it, so it is released here with the
    // matching sysmem call.
    sysmem_freeptr(types);
    long flag = 0;
    // Here -1 is the expected default, where the type list question answered 0. The pointer result
    // is cast back to an integer to compare it.
    EXPECT_EQ((long)(t_atom_long)object_method(v, S("rawsave"), &flag), -1);
    object_free(v);
}

}  // namespace
