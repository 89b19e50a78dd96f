// view_frame_test.cpp: a window view's frame in a real window, with the
// view clock held: the bar and drawer transitions, the find bar's scroll,
// the message bar, the tabs and the toolbar; and the animation sequence the
// transitions play on.

#include <gtest/gtest.h>

#include <initializer_list>

#include "app/prefs_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/attributes.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "patcher/patcher_services.h"
#include "shell/menus_internal.h"
#include "support/clue_text.h"
#include "tools/clue.h"
#include "view/animation_sequence.h"
#include "view/patcher_frame.h"
#include "view/patcher_toolbar.h"
#include "view/patcherview_window.h"
#include "view/side_drawer.h"
#include "view/subpatcher_tabs.h"
#include "view/view_animator.h"
#include "view/view_clock.h"
#include "view/view_fixture.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"
#include "windows/window_fixture.h"

namespace {

// Checks how a patcher window's frame lays out its canvas, bars, drawer, tabs and toolbar, and how
// animation steps play in turn. Frame::show opens a real window, waits for the window manager,
// then holds the view clock, so transitions advance only when a test calls step. Tests typically
// change an attribute or call the frame, step past the transition and compare bounds. Commands,
// toolbars and targets are registered under global symbols, hence the "frametest" names.
// Process-wide state such as the drawer width, a ticked preference or the clue is put back by the
// tests that change it.
t_symbol* S(const char* s) { return gensym(s); }

// A command target whose verdict the test sets: 1 enabled, 0 disabled.
struct t_verdict {
    // Has to come first, so a pointer to the record is also a pointer to its object.
    t_object ob;
    long enabled;
};
// Null until verdict_new first runs; after that the registered class is reused.
t_class* s_verdict_class = nullptr;

// Answers "updatecommand" by writing the test's verdict through the pointer; a null pointer is
// ignored.
void verdict_update(t_verdict* x, t_symbol*, long* answer)
{
    if (answer)
        *answer = x->enabled;
}

// An associated owner of a patcher that names the drawer's tabs and takes
// their clicks over.
struct t_tabowner {
    t_object ob;
    // The count and the array together back the "drawertabs" attribute, which holds at most eight
    // names.
    long tabcount;
    t_symbol* tabs[8];
};
t_class* s_tabowner_class = nullptr;

// Writing 1 tells the sender that the owner has dealt with the click.
void tabowner_clicked(t_tabowner*, t_object*, t_symbol*, long* handled)
{
    if (handled)
        *handled = 1;
}

// Makes the owner and associates it with the patcher; the caller frees it.
t_object* tabowner_new(t_object* patcher, std::initializer_list<const char*> tabs)
{
    // The class is registered on the first call and kept in the static for later ones.
    if (!s_tabowner_class) {
        t_class* c = class_new("frametesttabowner", nullptr, nullptr, (long)sizeof(t_tabowner),
                               nullptr, 0);
        class_addmethod(c, (method)tabowner_clicked, "drawertabclicked", A_CANT, 0);
        class_addattr(c, attr_offset_array_new("drawertabs", S("symbol"), 8, 0, nullptr, nullptr,
                                               (long)offsetof(t_tabowner, tabcount),
                                               (long)offsetof(t_tabowner, tabs)));
        class_register(S("nobox"), c);
        s_tabowner_class = c;
    }
    auto* x = (t_tabowner*)object_alloc(s_tabowner_class);
    // At most eight names fit in tabs. The count is not set first, so this relies on object_alloc
    // handing back a zeroed record.
    for (const char* t : tabs)
        x->tabs[x->tabcount++] = S(t);
    // The patcher now refers to the owner, so a test sends "setassoc" with null before it frees
    // the owner.
    object_method(patcher, S("setassoc"), &x->ob);
    return &x->ob;
}

// Binds a new target, enabled at first, to the symbol `bound`, so a command naming that symbol as
// its target asks this object for its state. The caller clears the symbol's thing and then frees
// the object.
t_verdict* verdict_new(const char* bound)
{
    if (!s_verdict_class) {
        s_verdict_class = class_new("frametestverdict", nullptr, nullptr, (long)sizeof(t_verdict),
                                    nullptr, 0);
        class_addmethod(s_verdict_class, (method)verdict_update, "updatecommand", A_CANT, 0);
        class_register(S("nobox"), s_verdict_class);
    }
    auto* x = (t_verdict*)object_alloc(s_verdict_class);
    x->enabled = 1;
    S(bound)->thing = &x->ob;
    return x;
}

// Tests pass "frametest_nobody" as the target when no object should have a say in whether the
// command is enabled.
t_jcommand* command(const char* name, long flags = 0, const char* target = "owner")
{
    return jcommand_new(S(name), S(name), S(target), nullptr, nullptr, nullptr, nullptr, nullptr,
                        flags, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

// Registers a toolbar definition under id. A name needs no command behind it: some tests list
// names for which no command was made.
void toolbar(const char* id, std::initializer_list<const char*> names)
{
    std::vector<t_atom> a(names.size());
    size_t i = 0;
    for (const char* n : names)
        atom_setsym(&a[i++], S(n));
    jtoolbar_new(S(id), (long)a.size(), a.data());
}

// One patcher with a red box "a" and, once show has run, one window view on it. The helpers that
// use the window, canvas or view record work only after show.
struct Frame : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        p.box("a", 20, 20, 100, 60, juce::Colours::red);
        // Starts the window well below the top of the screen, so a bar that pushes the top edge up
        // has room to do so.
        t_rect r{120, 160, 400, 300};
        jpatcher_set_defrect(p.obj, &r);
    }
    void TearDown() override
    {
        // The clock runs again before the view goes. The view is freed here because the patcher p
        // is destroyed later, with the fixture.
        viewclock_test_hold(0);
        if (v)
            object_free(v);
    }
    // A window view, shown, then the clock held.
    t_object* show()
    {
        t_atom a;
        atom_setobj(&a, p.obj);
        // Just the patcher is passed, with no holder argument, which makes a view with a window of
        // its own.
        v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
        object_method(v, S("vis"));
        // EXPECT rather than ASSERT, since ASSERT can return only from a function without a
        // result.
        EXPECT_TRUE(pump_until([&] { return frame() && frame()->isShowing(); }));
        // The window manager frames and places the window after it shows;
        // its moves must be in before a test reads the window's bounds.
        EXPECT_TRUE(pump_until([&] {
            // A frame size with a top above 0 means the title bar has been added and its size is
            // known.
            auto* peer = window()->getPeer();
            auto frame_size = peer ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize{};
            return frame_size && frame_size->getTop() > 0;
        }));
        settle(100);
        // Held last: the window opens in real time, and each test then begins with the clock
        // standing still.
        viewclock_test_hold(1);
        return v;
    }
    // Null before show; the wait in show relies on that check while the frame may not be there
    // yet.
    PatcherFrameComponent* frame() const { return v ? patcherview_frame(rec(v)) : nullptr; }
    juce::Component* window() const { return frame()->getTopLevelComponent(); }
    PatcherComponent* canvas() const { return rec(v)->canvas; }
    void step(double ms) { viewclock_test_step(ms); }
    ViewPatcher p;
    t_object* v = nullptr;
};

TEST_F(Frame, AWindowShowsTheFrameWithTheCanvasInIt)
{
    show();
    void* c = nullptr;
    object_method(v, S("getcomponent"), &c);
    // "getcomponent" fills in an untyped pointer, so this compares bare addresses.
    EXPECT_EQ(c, frame());
    EXPECT_TRUE(frame()->isParentOf(canvas()));
    // With no bars showing, the canvas has the full height of the frame.
    EXPECT_EQ(canvas()->getBounds().getHeight(), frame()->getHeight());
}

TEST_F(Frame, TheStatusBarGrowsTheWindowAroundAFixedCanvas)
{
    show();
    auto w0 = window()->getBounds();
    auto c0 = canvas()->getScreenBounds();
    object_attr_setchar(v, S("statusbarvisible"), 1);
    // 100 ms falls inside the transition, so the height must lie strictly between the old one and
    // 20 more.
    step(100);
    int mid = window()->getHeight();
    EXPECT_GT(mid, w0.getHeight());
    EXPECT_LT(mid, w0.getHeight() + 20);
    EXPECT_EQ(canvas()->getScreenBounds().getHeight(), c0.getHeight());
    // Brings the total to 300 ms, past the end of the transition.
    step(200);
    EXPECT_FALSE(frame()->isTransitionRunning());
    EXPECT_EQ(window()->getHeight(), w0.getHeight() + 20);
    // The top edge has not moved, so the 20 pixels were added at the bottom.
    EXPECT_EQ(window()->getY(), w0.getY());
    EXPECT_EQ(canvas()->getHeight(), c0.getHeight());
    EXPECT_TRUE(frame()->getStatusBar()->isVisible());
    EXPECT_EQ(frame()->getStatusBar()->getY(), canvas()->getBottom());

    object_attr_setchar(v, S("statusbarvisible"), 0);
    step(100);
    // A bar being hidden stays until the window has shrunk.
    EXPECT_TRUE(frame()->getStatusBar()->isVisible());
    // The bar goes out of sight only now, when the window is back to its first height.
    step(200);
    EXPECT_FALSE(frame()->getStatusBar()->isVisible());
    EXPECT_EQ(window()->getHeight(), w0.getHeight());
    EXPECT_EQ(canvas()->getHeight(), c0.getHeight());
}

TEST_F(Frame, TheToolbarThenTheStatusBarWithinOneTransitionAddUp)
{
    command("frametest_a");
    toolbar("frametest_bar", {"frametest_a", "frametest_b", "frametest_c"});
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_bar"));
    // The toolbar exists but starts hidden, so h0 is measured without it.
    object_attr_setchar(p.obj, S("toolbarvisible"), 0);
    show();
    ASSERT_TRUE(frame()->hasToolbar());
    EXPECT_FALSE(frame()->getToolbar()->isVisible());
    int h0 = window()->getHeight(), c0 = canvas()->getHeight();
    object_attr_setchar(v, S("toolbarvisible"), 1);
    // The second bar is asked for 60 ms into the first one's transition, while the window is still
    // growing.
    step(60);
    object_attr_setchar(v, S("statusbarvisible"), 1);
    step(400);
    // 46 is 26 for the toolbar and 20 for the status bar. A second transition that took the
    // half-grown height as its start would end short of this.
    EXPECT_EQ(window()->getHeight(), h0 + 46);
    EXPECT_EQ(canvas()->getHeight(), c0);
    // From the top: status bar, toolbar, bottom edge of the frame.
    EXPECT_EQ(frame()->getToolbar()->getY(), frame()->getStatusBar()->getBottom());
    EXPECT_EQ(frame()->getToolbar()->getBottom(), frame()->getHeight());
}

TEST_F(Frame, TheBookmarksBarMovesTheTopUpButNotPastTheMonitor)
{
    show();
    auto w0 = window()->getBounds();
    object_attr_setchar(v, S("bookmarksbarvisible"), 1);
    step(400);
    // The window grows by 26 at its top edge, so y falls by as much as the height rises.
    EXPECT_EQ(window()->getY(), w0.getY() - 26);
    EXPECT_EQ(window()->getHeight(), w0.getHeight() + 26);
    object_attr_setchar(v, S("bookmarksbarvisible"), 0);
    step(400);

    // Near the monitor's top the window comes back below it.
    juce::Rectangle<int> m;
    frame()->getMonitorRectReducedByWindowBorders(m);
    // Four pixels of room where the bar needs 26: the window would end 22 above the limit, and
    // must instead finish exactly at m's top.
    window()->setTopLeftPosition(w0.getX(), m.getY() + 4);
    object_attr_setchar(v, S("bookmarksbarvisible"), 1);
    // A longer step than before, to cover both the growth and the way back.
    step(800);
    EXPECT_EQ(window()->getY(), m.getY());
}

TEST_F(Frame, TheFindBarScrollsTheCanvasSoBoxesStayPut)
{
    // Taller than the window, so the canvas has room to scroll.
    p.box("far", 20, 900, 50, 50, juce::Colours::blue);
    show();
    auto* vp = canvas()->getViewport();
    auto before = vp->getViewPosition();
    auto boxOnScreen = canvas()->boxComponentFromBox(p.byid("a"))->getScreenPosition();
    // No step follows, so the scroll has to be complete when the call returns. The view position
    // moves down 26, as far as the bar pushes the canvas, and the two cancel out on screen.
    frame()->setFindVisible(true, true);
    EXPECT_TRUE(frame()->isFindVisible());
    EXPECT_EQ(vp->getViewPosition().y, before.y + 26);
    EXPECT_EQ(canvas()->boxComponentFromBox(p.byid("a"))->getScreenPosition(), boxOnScreen);
    frame()->setFindVisible(false, true);
    EXPECT_EQ(vp->getViewPosition().y, before.y);
}

TEST_F(Frame, TheDrawerOpensBesideTheCanvasAndItsDividerSharesTheWidth)
{
    show();
    window()->setSize(600, window()->getHeight());
    // Every drawer shares the width: the test gives it back as it found it.
    t_atom_long shared = object_attr_getlong(rec(v)->drawercontroller, S("drawerwidth"));
    // Set before the drawer opens, so the sums below start from a known width.
    object_attr_setlong(rec(v)->drawercontroller, S("drawerwidth"), 250);
    juce::Component content;
    frame()->openDrawer(&content);
    step(400);
    // 856 is the canvas's 600, the drawer's 250 and 6 for the divider: the window widens and the
    // canvas keeps its width.
    EXPECT_EQ(window()->getWidth(), 856);
    EXPECT_EQ(canvas()->getWidth(), 600);
    auto* drawer = frame()->getDrawer();
    auto* divider = frame()->getDivider();
    EXPECT_EQ(drawer->getWidth(), 250);
    // The content starts at 26, below the drawer's row of tab buttons, and fills the rest.
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 26, 250, drawer->getHeight() - 26));

    // Dragging the divider left widens the drawer by as much as the canvas loses.
    auto ev = [&](float x) {
        // The press point stays at 3, 3 in these events while x varies, as in a drag that began on
        // the divider.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, 3.f},
                                juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, divider,
                                divider, juce::Time::getCurrentTime(), {3.f, 3.f},
                                juce::Time::getCurrentTime(), 1, false);
    };
    divider->mouseDown(ev(3.f));
    // From 3 to -37 is 40 pixels left, so the drawer goes from 250 to 290 and the canvas from 600
    // to 560.
    divider->mouseDrag(ev(-37.f));
    EXPECT_EQ(drawer->getWidth(), 290);
    EXPECT_EQ(canvas()->getWidth(), 560);
    // The drag also writes the shared width, which is why it is restored at the end.
    EXPECT_EQ(object_attr_getlong(rec(v)->drawercontroller, S("drawerwidth")), 290);
    frame()->closeDrawer();
    step(400);
    EXPECT_FALSE(drawer->isVisible());
    // Opens the drawer with nothing in it, before the local content goes out of scope.
    frame()->openDrawer(nullptr);
    step(400);
    object_attr_setlong(rec(v)->drawercontroller, S("drawerwidth"), shared);
}

TEST_F(Frame, TheDrawerBarHasOneJoinedRadioButtonPerTab)
{
    show();
    t_object* dc = rec(v)->drawercontroller;
    const char* names[] = {"Inspector", "Reference", "Console", "Explorer"};
    t_object* owner = tabowner_new(p.obj, {names[0], names[1], names[2], names[3]});
    DrawerBarComponent bar(dc);
    bar.setSize(500, 26);
    const auto& b = bar.getButtons();
    // ASSERT, because the buttons are indexed up to 3 below.
    ASSERT_EQ(b.size(), 4u);
    // Neighbours are joined and the outer edges are free: the first button has none on its left,
    // the last none on its right.
    EXPECT_FALSE(b[0]->isConnectedOnLeft());
    EXPECT_TRUE(b[0]->isConnectedOnRight());
    EXPECT_TRUE(b[3]->isConnectedOnLeft());
    EXPECT_FALSE(b[3]->isConnectedOnRight());
    int total = 0;
    for (auto& x : b)
        total += x->getWidth();
    // The row is centred: what the buttons leave of the 500 pixels is split between the two sides.
    EXPECT_EQ(b[0]->getX(), (500 - total) / 2);
    bar.updateButtonState(S("Console"));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(b[(size_t)i]->getToggleState(), i == 2) << names[i];
    // Null names no tab, so no button may stay down.
    bar.updateButtonState(nullptr);
    for (auto& x : b)
        EXPECT_FALSE(x->getToggleState());
    // A click names the tab to the controller.
    b[1]->triggerClick();
    ASSERT_TRUE(pump_until([&] {
        return object_attr_getsym(dc, S("activeviewname")) == S("Reference");
    }));
    // The patcher must let go of the owner before the owner is freed.
    object_method(p.obj, S("setassoc"), nullptr);
    object_free(owner);
}

TEST_F(Frame, AnObtrusiveErrorOpensTheMessageBarUntilItIsCleared)
{
    show();
    t_object* a = jbox_get_object(p.byid("a"));
    auto* bar = frame()->getMessageBar();
    EXPECT_EQ(bar->getHeight(), 0);
    jpatcher_error_obtrusive(p.obj, a, "first", nullptr, nullptr, nullptr);
    jpatcher_error_obtrusive(p.obj, a, "second", nullptr, nullptr, nullptr);
    // Two errors are waiting but the bar is one row of 26 high, and it shows the older one.
    EXPECT_EQ(bar->getHeight(), 26);
    EXPECT_EQ(bar->getTitle(), "viewtestbox");
    EXPECT_EQ(bar->getMessage(), "first");
    // The open bar pushes the canvas down by its own height.
    EXPECT_EQ(canvas()->getY(), 26);

    auto ev = [&](float x, float y) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y},
                                juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, bar, bar,
                                juce::Time::getCurrentTime(), {x, y},
                                juce::Time::getCurrentTime(), 1, false);
    };
    // The middle of a 26 by 26 square at the bar's right end, where the clear button is.
    float cx = (float)(bar->getWidth() - 13), cy = 13.f;
    // Pressed on clear, dragged out, released: nothing is cleared.
    bar->mouseDown(ev(cx, cy));
    bar->mouseDrag(ev(10.f, cy));
    bar->mouseUp(ev(10.f, cy));
    EXPECT_EQ(bar->getMessage(), "first");
    // Back in before the release: the next error shows.
    bar->mouseDown(ev(cx, cy));
    bar->mouseDrag(ev(10.f, cy));
    bar->mouseDrag(ev(cx, cy));
    bar->mouseUp(ev(cx, cy));
    EXPECT_EQ(bar->getMessage(), "second");
    // Clears the second error as well; with none left the bar closes and the canvas returns to the
    // top.
    jpatcher_clear_obtrusiveerror(p.obj, 0);
    EXPECT_EQ(bar->getHeight(), 0);
    EXPECT_EQ(canvas()->getY(), 0);
}

// An error's text and link come from patches and need not be UTF-8. The
// toolkit would copy such text past the end of the string it makes (the
// sanitizer build sees it); the bar shows each byte that begins no character
// as U+FFFD instead.
TEST_F(Frame, AnErrorsBytesThatAreNotUtf8ShowAsReplacementCharacters)
{
    show();
    t_object* a = jbox_get_object(p.byid("a"));
    PostCapture posted;
    // 0x80 is a continuation byte with no character before it. 0xE9 and 0xE8 each announce a
    // three-byte character but are followed by a space and an "m", so each counts as one bad byte.
    jpatcher_error_obtrusive(p.obj, a, "can't read \x80 from the file named below",
                             "caf\xE9 cr\xE8me", nullptr, nullptr);
    auto* bar = frame()->getMessageBar();
    // EF BF BD is U+FFFD in UTF-8. The characters around each replaced byte come through
    // unchanged.
    EXPECT_EQ(bar->getMessage().toStdString(),
              "can't read \xEF\xBF\xBD from the file named below");
    ASSERT_NE(bar->getLinkButton(), nullptr);
    EXPECT_EQ(bar->getLinkButton()->getButtonText().toStdString(),
              "caf\xEF\xBF\xBD cr\xEF\xBF\xBD" "me");
    jpatcher_clear_obtrusiveerror(p.obj, 0);
}

TEST_F(Frame, TheConsoleKeepsEachShownErrorOnce)
{
    show();
    t_object* a = jbox_get_object(p.byid("a"));
    PostCapture posted;
    jpatcher_error_obtrusive(p.obj, a, "one", nullptr, nullptr, nullptr);
    jpatcher_error_obtrusive(p.obj, a, "two", nullptr, nullptr, nullptr);
    // Updates again while "one" still shows; this must not post it a second time.
    frame()->updateObtrusiveErrors();
    // Brings up "two", which is posted when its turn comes.
    jpatcher_clear_obtrusiveerror(p.obj, 0);
    std::vector<std::string> texts;
    // Keeps just the lines posted for this object, as other parts of the program may post too.
    for (const PostedLine& l : posted.lines())
        if (l.obj == a)
            texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
    jpatcher_clearall_obtrusiveerrors(p.obj);
}

TEST_F(Frame, ATickedDontShowAgainKeepsTheBarClosed)
{
    show();
    t_object* a = jbox_get_object(p.byid("a"));
    auto* bar = frame()->getMessageBar();
    t_symbol* id = S("frametest_dontshow");
    // The tick is kept with the simple preferences.
    if (!simpleprefs_dictionary())
        simpleprefs_init();
    ASSERT_NE(simpleprefs_dictionary(), nullptr);
    // Passing an id is what gives the bar its check box; the next check depends on it.
    jpatcher_error_obtrusive(p.obj, a, "shown once", nullptr, nullptr, id);
    ASSERT_NE(bar->getCheckBox(), nullptr);
    // Sent synchronously, so the tick has been stored before the error is cleared.
    bar->getCheckBox()->setToggleState(true, juce::sendNotificationSync);
    jpatcher_clear_obtrusiveerror(p.obj, 0);
    jpatcher_error_obtrusive(p.obj, a, "never shown", nullptr, nullptr, id);
    // The second error carries the same id, so the bar stays shut for it.
    EXPECT_EQ(bar->getHeight(), 0);
    jpatcher_clearall_obtrusiveerrors(p.obj);
    // Takes the tick out of the preferences, so a later test using this id starts without it.
    dictionary_deleteentry(simpleprefs_dictionary(), id);
}

TEST_F(Frame, ALinkOffTheListIsLoggedAndIgnored)
{
    show();
    t_object* a = jbox_get_object(p.byid("a"));
    jpatcher_error_obtrusive(p.obj, a, "with a link", "run it", "kiv:quit", nullptr);
    auto* bar = frame()->getMessageBar();
    ASSERT_NE(bar->getLinkButton(), nullptr);
    // Capture starts before the click, or the log line could be missed.
    SyslogCapture log;
    // Our link button only tells the bar; the toolkit's would open a browser.
    bar->getLinkButton()->triggerClick();
    ASSERT_TRUE(pump_until([&] {
        return log.text().find("in-patcher error link ignored: kiv:quit") != std::string::npos;
    }));
    // The error still counts as waiting until it is cleared; the click on its link does not remove
    // it.
    jpatcher_clearall_obtrusiveerrors(p.obj);
}

TEST_F(Frame, ClickingTheMessageTingesItsObjectInThisView)
{
    show();
    t_object* a = jbox_get_object(p.byid("a"));
    jpatcher_error_obtrusive(p.obj, a, "look here", nullptr, nullptr, nullptr);
    auto* bar = frame()->getMessageBar();
    // Counted before the click, to prove afterwards that no second view was opened.
    const long views = (long)object_attr_getlong(p.obj, gensym("numviews"));
    bar->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                                    {20.f, 10.f}, juce::ModifierKeys::leftButtonModifier, 0, 0, 0,
                                    0, 0, bar, bar, juce::Time::getCurrentTime(), {20.f, 10.f},
                                    juce::Time::getCurrentTime(), 1, false));
    // The view tinges the box in place: a passing tinge over the box's span,
    // and nothing shown elsewhere.
    TingeComponent* t = canvas()->transientTinge;
    // ASSERT, because the tinge is used straight away below.
    ASSERT_NE(t, nullptr);
    double x = 0, y = 0, w = 0, h = 0;
    t->getBoundsCanvasRelative(&x, &y, &w, &h);
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(p.byid("a"), &r);
    // The tinge must cover the whole box but not much more. Box "a" spans 20 to 120 across and 20
    // to 80 down, so the tinge starts at or before 20, 20, reaches at least 120, 80, and is less
    // than 120 wide.
    EXPECT_LE(x, r.x);
    EXPECT_LE(y, r.y);
    EXPECT_GE(x + w, r.x + r.width);
    EXPECT_GE(y + h, r.y + r.height);
    EXPECT_LT(w, r.width + 20);
    EXPECT_EQ(object_attr_getlong(p.obj, gensym("numviews")), views) << "no view opened";
    jpatcher_clearall_obtrusiveerrors(p.obj);
}

// A double click on an inlet box inside a subpatcher shows the patcher that
// holds it and tinges the holding box in that patcher's first view, as the
// view's "tinge" takes it: one box, no actions, a passing tinge that fades
// by itself.
TEST_F(Frame, DoubleClickingAnInletBoxTingesTheBoxThatHoldsItsPatcher)
{
    // The box's text makes it a subpatcher; jbox_get_object then gives the inner patcher, in which
    // the inlet box is made.
    t_object* sub = make_box_text(p.obj, "sub", "p sub", 200, 20);
    ASSERT_NE(sub, nullptr);
    t_object* inner = jbox_get_object(sub);
    ASSERT_NE(inner, nullptr);
    t_object* in = make_box_text(inner, "in", "inlet", 20, 20);
    ASSERT_NE(in, nullptr);
    show();
    // Sent to the inlet box directly. The inner patcher has no window here; the tinge is looked
    // for in the outer patcher's view.
    object_method(in, S("mousedoubleclick"));
    TingeComponent* t = canvas()->transientTinge;
    ASSERT_NE(t, nullptr);
    double x = 0, y = 0, w = 0, h = 0;
    t->getBoundsCanvasRelative(&x, &y, &w, &h);
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(sub, &r);
    EXPECT_LE(x, r.x);
    EXPECT_LE(y, r.y);
    EXPECT_GE(x + w, r.x + r.width);
    EXPECT_GE(y + h, r.y + r.height);
    // A SafePointer turns null when its component is deleted, so the last check proves that the
    // tinge is gone and not merely dropped by the canvas.
    juce::Component::SafePointer<TingeComponent> passing(t);
    // Five seconds on the held clock, well past the end of the fade.
    viewclock_test_step(5000);
    EXPECT_EQ(canvas()->transientTinge, nullptr);
    EXPECT_EQ(passing.getComponent(), nullptr) << "the tinge was kept";
}

TEST_F(Frame, TabEntriesReplaceTheCanvasByATabBarAndTheLastOneBringsItBack)
{
    ViewPatcher sub1, sub2;
    // Keeps the root patcher from taking a tab of its own, so two added tabs make two and the
    // canvas leaves the frame.
    object_attr_setchar(p.obj, S("showrootpatcherontab"), 0);
    show();
    t_object* t1 = patchertabimpl_new(sub1.obj, 1);
    t_object* t2 = patchertabimpl_new(sub2.obj, 1);
    patchertabimpl_addtab(t1, p.obj);
    patchertabimpl_addtab(t2, p.obj);
    auto* tabs = frame()->getTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->getTabBarDepth(), 26);
    EXPECT_EQ(tabs->getNumTabs(), 2);
    EXPECT_FALSE(frame()->isParentOf(canvas()));
    tabs->setCurrentTabIndex(1, true);
    // A tab has a patcher view of its own, and selecting the tab makes that view the active one.
    t_object* second = tabs->getPatcherviewForTab(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(object_attr_getchar(second, S("active")), 1);
    t_object* out = nullptr;
    EXPECT_EQ(object_method(v, S("currenttabpatcherview"), &out), second);
    // The view's rect is now the tabs' rectangle on screen.
    long ac = 0;
    t_atom* av = nullptr;
    // Starting from a count of 0 and a null pointer makes the call allocate the atoms, which are
    // freed with sysmem_freeptr below.
    object_attr_getvalueof(v, S("rect"), &ac, &av);
    ASSERT_EQ(ac, 4);
    auto b = tabs->getScreenBounds();
    EXPECT_EQ(atom_getfloat(av), b.getX());
    EXPECT_EQ(atom_getfloat(av + 1), b.getY());
    EXPECT_EQ(atom_getfloat(av + 2), b.getWidth());
    EXPECT_EQ(atom_getfloat(av + 3), b.getHeight());
    sysmem_freeptr(av);

    // Removing the last tab is what puts the canvas back. Both are taken off the patcher before
    // they are freed.
    patchertabimpl_removetab(t1);
    patchertabimpl_removetab(t2);
    EXPECT_EQ(frame()->getTabs(), nullptr);
    EXPECT_TRUE(frame()->isParentOf(canvas()));
    EXPECT_TRUE(canvas()->isVisible());
    object_free(t1);
    object_free(t2);
}

TEST_F(Frame, TheQuestionTabLeavesTheEarlierTabSelectedAndActive)
{
    ViewPatcher sub1, sub2;
    object_attr_setchar(p.obj, S("showrootpatcherontab"), 0);
    // Named before its tab is made, so that the tab carries "?".
    reinterpret_cast<t_jpatcher*>(sub2.obj)->name = S("?");
    show();
    t_object* t1 = patchertabimpl_new(sub1.obj, 1);
    t_object* t2 = patchertabimpl_new(sub2.obj, 1);
    patchertabimpl_addtab(t1, p.obj);
    patchertabimpl_addtab(t2, p.obj);
    auto* tabs = frame()->getTabs();
    ASSERT_NE(tabs, nullptr);
    // Looked up by name, so the test does not depend on the order of the tabs.
    int q = tabs->getTabNames().indexOf("?");
    ASSERT_GE(q, 0);
    // With two tabs, 1 - q is the other one: q of 1 gives 0, and q of 0 gives 1.
    int other = 1 - q;
    tabs->setCurrentTabIndex(other, true);
    t_object* was = tabs->getCurrentTabPatcherview();
    // Clicking "?" opens a menu and must leave the selection and the active view alone.
    tabs->popupMenuClickOnTab(q, "?");
    EXPECT_EQ(tabs->getCurrentTabIndex(), other);
    EXPECT_EQ(object_attr_getchar(was, S("active")), 1);
    // The menu is put away before the tab it belongs to is removed.
    juce::PopupMenu::dismissAllActiveMenus();
    patchertabimpl_removetab(t1);
    patchertabimpl_removetab(t2);
    object_free(t1);
    object_free(t2);
}

TEST_F(Frame, ToolbarIdsFollowTheDefinitionWithTheSpecialItemsLast)
{
    command("frametest_ids_a");
    toolbar("frametest_ids", {"frametest_ids_a", "-", "frametest_ids_b", "--", "frametest_ids_c"});
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_ids"));
    object_attr_setchar(p.obj, S("toolbarvisible"), 1);
    show();
    ASSERT_TRUE(frame()->hasToolbar());
    juce::Array<int> def, all;
    frame()->getToolbar()->getFactory()->getDefaultItemSet(def);
    frame()->getToolbar()->getFactory()->getAllToolbarItemIds(all);
    // An item's id is its place in the definition, counted from 1, and separators use up a place.
    // The five entries therefore give 1, 3 and 5 for the commands, with -1 for "-" and -3 for "--"
    // in between.
    EXPECT_EQ(def, juce::Array<int>({1, -1, 3, -3, 5}));
    // The full list has the commands first, in order, and the separators after them.
    EXPECT_EQ(all, juce::Array<int>({1, 3, 5, -1, -3}));
    EXPECT_EQ(frame()->getToolbar()->getBottom(), frame()->getHeight());
    EXPECT_EQ(frame()->getToolbar()->getHeight(), 26);
}

TEST_F(Frame, ADialDragsItsValueWithinItsRangeWhileItsCommandIsEnabled)
{
    // Made before the command that names it, so the target is bound when the toolbar first asks.
    t_verdict* target = verdict_new("frametest_dialtarget");
    command("frametest_dial", 0x80, "frametest_dialtarget");
    toolbar("frametest_dials", {"frametest_dial"});
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_dials"));
    object_attr_setchar(p.obj, S("toolbarvisible"), 1);
    show();
    auto* item = frame()->getToolbar()->getToolbarItemComponent(S("frametest_dial"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getKind(), 2);
    auto ev = [&](float y) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.f, y},
                                juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, item,
                                item, juce::Time::getCurrentTime(), {5.f, 5.f},
                                juce::Time::getCurrentTime(), 1, false);
    };
    item->mouseDown(ev(5.f));
    // Noted right after the press, to compare with where the pointer is left on release.
    auto press = item->getPressScreenPosition();
    // From 5 to -195 is 200 pixels up, enough to reach the top of the range, where the value stops
    // at 127.
    item->mouseDrag(ev(-195.f));
    EXPECT_EQ(item->getValue(), 127);
    // Far below the press point, the value stops at 0 and does not go negative.
    item->mouseDrag(ev(400.f));
    EXPECT_EQ(item->getValue(), 0);
    item->mouseUp(ev(400.f));
    // Releasing puts the pointer back where the press was, however far the drag went.
    EXPECT_EQ(juce::Desktop::getMousePosition(), press);

    // The verdict changes between two drags. The second goes 105 pixels up, which would raise an
    // enabled dial, but the value stays 0.
    target->enabled = 0;
    item->mouseDown(ev(5.f));
    item->mouseDrag(ev(-100.f));
    EXPECT_EQ(item->getValue(), 0);
    item->mouseUp(ev(-100.f));
    // Unbound before it is freed, because the toolbar is still there until TearDown and may ask
    // the target again.
    S("frametest_dialtarget")->thing = nullptr;
    object_free(target);
}

// The view answers where a toolbar item is: on screen, and in canvas units
// only while the toolbar shows.
TEST_F(Frame, ToolbarItemBoundsOnScreenAndOnTheCanvas)
{
    command("frametest_where", 0, "frametest_nobody");
    toolbar("frametest_wheres", {"frametest_where"});
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_wheres"));
    object_attr_setchar(p.obj, S("toolbarvisible"), 1);
    show();
    auto* item = frame()->getToolbar()->getToolbarItemComponent(S("frametest_where"));
    ASSERT_NE(item, nullptr);
    // Filled with ones, so a call that wrote nothing would not pass for an answer.
    t_rect r{1, 1, 1, 1};
    object_method(v, S("gettoolbaritemscreenbounds"), S("frametest_where"), &r);
    auto b = item->getScreenBounds();
    EXPECT_EQ(r.x, b.getX());
    EXPECT_EQ(r.y, b.getY());
    EXPECT_EQ(r.width, b.getWidth());
    EXPECT_EQ(r.height, b.getHeight());
    object_method(v, S("gettoolbaritemcanvasbounds"), S("frametest_where"), &r);
    // At zoom 1, unscrolled, canvas units are pixels from the canvas's corner.
    auto c = canvas()->getScreenPosition();
    EXPECT_EQ(r.x, b.getX() - c.x);
    EXPECT_EQ(r.y, b.getY() - c.y);
    EXPECT_EQ(r.width, b.getWidth());
    EXPECT_EQ(r.height, b.getHeight());
    // An unknown item name gives an empty rectangle, not the previous answer left in r.
    object_method(v, S("gettoolbaritemscreenbounds"), S("frametest_none"), &r);
    EXPECT_EQ(r.width, 0);
    // With the toolbar hidden the canvas answer is all zero, though the same item had bounds a
    // moment ago.
    frame()->getToolbar()->setVisible(false);
    object_method(v, S("gettoolbaritemcanvasbounds"), S("frametest_where"), &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 0);
}

// The items that do not fit open in a menu that draws as a menu in a
// toolbar: a shade from the top of the menu to the bottom, where a plain
// menu is one grey.
TEST_F(Frame, TheMenuOfItemsThatDoNotFitDrawsAsAMenuInAToolbar)
{
    std::vector<std::string> names;
    // Twelve long names are far too wide for a 400-pixel window, so the overflow button has to
    // appear.
    for (int i = 0; i < 12; i++)
        names.push_back("frametest_overflowing_" + std::to_string(i));
    std::vector<t_atom> a(names.size());
    for (size_t i = 0; i < names.size(); i++) {
        command(names[i].c_str(), 0, "frametest_nobody");
        atom_setsym(&a[i], S(names[i].c_str()));
    }
    // The atoms are all filled before the toolbar is defined from them.
    jtoolbar_new(S("frametest_overflow"), (long)a.size(), a.data());
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_overflow"));
    object_attr_setchar(p.obj, S("toolbarvisible"), 1);
    show();
    PatcherToolbarComponent* tb = frame()->getToolbar();
    ASSERT_NE(tb, nullptr);
    juce::Button* more = tb->getOverflowButton();
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(pump_until([&] { return more->isShowing(); }));
    // Calls the handler directly, so no mouse event has to be aimed at the button. The menu's
    // window shows a little later, hence the wait.
    more->onClick();
    juce::Component* menu = nullptr;
    ASSERT_TRUE(pump_until([&] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); i++) {
            juce::Component* c = desktop.getComponent(i);
            if (c->isShowing() && c->getName() == "menu")
                menu = c;
        }
        return menu != nullptr;
    }));
    // Taken at scale 1, so pixel positions match the menu's own; the saved picture is twice as
    // large for the eye.
    juce::Image shot = menu->createComponentSnapshot(menu->getLocalBounds(), true, 1.0f);
    viewtest_save_picture(menu->createComponentSnapshot(menu->getLocalBounds(), true, 2.0f),
                          "toolbar_overflow_menu.png");
    juce::PopupMenu::dismissAllActiveMenus();
    // The second sample lies 4 pixels above the bottom, so the menu must be tall enough to keep
    // the two samples apart.
    ASSERT_GT(shot.getHeight(), 20);
    // Beside the items, on the menu's own background.
    juce::Colour top = shot.getPixelAt(3, 3), bottom = shot.getPixelAt(3, shot.getHeight() - 4);
    // The top should be close to grey 202 of 255, about 0.79, give or take 0.03. The bottom must
    // be at least 0.1 darker, which a menu of one grey would fail.
    EXPECT_NEAR(top.getBrightness(), 202.f / 255.f, 0.03f);
    EXPECT_LT(bottom.getBrightness(), top.getBrightness() - 0.1f);
}

TEST_F(Frame, AnInactiveWindowDrawsItsItemsDisabledUntilTheMouseComesIn)
{
    // Aimed at no object: the view's own enablers (which disable commands
    // they do not know) stay out of it.
    command("frametest_alpha", 0, "frametest_nobody");
    toolbar("frametest_alphas", {"frametest_alpha"});
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_alphas"));
    object_attr_setchar(p.obj, S("toolbarvisible"), 1);
    show();
    auto* tb = frame()->getToolbar();
    auto* item = tb->getToolbarItemComponent(S("frametest_alpha"));
    ASSERT_NE(item, nullptr);
    // Another window takes the activation.
    juce::DocumentWindow other("other", juce::Colours::white, 0);
    other.setBounds(900, 600, 120, 80);
    other.setVisible(true);
    ASSERT_TRUE(pump_until([&] { return other.getPeer() && other.isShowing(); }));
    // Under X11 the native handle is the window's id, which xdotool takes as a decimal number.
    const auto id = (unsigned long)(juce::pointer_sized_uint)other.getPeer()->getNativeHandle();
    run_command("xdotool windowactivate --sync " + std::to_string(id));
    ASSERT_TRUE(pump_until([&] { return !tb->isWindowActive(); }));
    // Stated outright, so the result does not depend on where the real pointer happens to be.
    tb->setIsMouseInside(false);
    tb->updateToolbar();
    EXPECT_FALSE(item->isEnabled());
    // No updateToolbar follows here: the mouse coming in must refresh the items by itself.
    tb->setIsMouseInside(true);
    EXPECT_TRUE(item->isEnabled());
}

TEST_F(Frame, HoveringAnItemShowsItsCaptionAndClue)
{
    // The clue of an item naming nothing comes from the class "commands".
    ASSERT_EQ(clue_fixture("kivclues.json"), 0);
    t_jcommand* c = command("frametest_hover");
    // Both captions are in place before the toolbar is defined and shown.
    c->caption = S("Hover caption");
    c->downcaption = S("Down caption");
    toolbar("frametest_hovers", {"frametest_hover", "frametest_nothing"});
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_hovers"));
    object_attr_setchar(p.obj, S("toolbarvisible"), 1);
    show();
    auto* item = frame()->getToolbar()->getToolbarItemComponent(S("frametest_hover"));
    ASSERT_NE(item, nullptr);
    juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5.f, 5.f}, {}, 0, 0, 0,
                       0, 0, item, item, juce::Time::getCurrentTime(), {5.f, 5.f},
                       juce::Time::getCurrentTime(), 1, false);
    item->mouseEnter(e);
    ASSERT_NE(item->getCaptionComponent(), nullptr);
    EXPECT_EQ(item->getCaptionComponent()->getText(), "Hover caption");
    // State 1 picks the down caption, but the text on screen changes when updateCaption runs.
    item->setState(1);
    item->updateCaption();
    EXPECT_EQ(item->getCaptionComponent()->getText(), "Down caption");
    item->mouseExit(e);
    // Leaving the item removes the caption and empties the clue as well.
    EXPECT_EQ(item->getCaptionComponent(), nullptr);
    EXPECT_EQ(clue_text(), "");

    // An item naming nothing has no caption; its clue is the class "commands".
    auto* none = frame()->getToolbar()->getToolbarItemComponent(S("frametest_nothing"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getCaption(), "");
    none->mouseEnter(e);
    EXPECT_EQ(clue_text(), "commands: frametest_nothing");
    none->mouseExit(e);
}

TEST_F(Frame, ACaptionAtTheScreensBottomGoesAboveHigherStillOverAStatusBar)
{
    viewtest_setup();
    auto m = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The same spot near the bottom is tried twice, with and without a status bar to clear.
    for (bool status : {false, true}) {
        ToolbarCaptionComponent cap("caption", true, status);
        cap.showBelowGlobalRect(m.getCentreX(), m.getBottom() - 10, 26, 10);
        int fh = juce::roundToInt(juce::Font(14.f).getHeight());
        // The caption is fh + 4 high and sits 2 above the given line, or 22 with a status bar: its
        // 20 and the same 2. With an fh of 14, the top would be 30 above the screen's bottom
        // without the bar and 50 with it.
        EXPECT_EQ(cap.getY(), m.getBottom() - 10 - (fh + 4) - (status ? 22 : 2)) << status;
    }
}

TEST_F(Frame, AnUnknownToolbarIdLeavesNoToolbar)
{
    object_attr_setsym(p.obj, S("toolbarid"), S("frametest_nosuchbar"));
    object_attr_setchar(p.obj, S("toolbarvisible"), 1);
    show();
    EXPECT_FALSE(frame()->hasToolbar());
    // The patcher asked for a toolbar, yet the view reads 0, as there is none to show.
    EXPECT_EQ(object_attr_getchar(v, S("toolbarvisible")), 0);
    // Asking the view itself is refused in the same way.
    object_attr_setchar(v, S("toolbarvisible"), 1);
    EXPECT_EQ(object_attr_getchar(v, S("toolbarvisible")), 0);
}

TEST_F(Frame, OnlyTheActiveWindowsStatusBarShowsTheClue)
{
    object_attr_setchar(p.obj, S("statusbarvisible"), 1);
    show();
    auto* sb = frame()->getStatusBar();
    auto* tlw = dynamic_cast<juce::TopLevelWindow*>(window());
    ASSERT_NE(tlw, nullptr);
    jclue_writetext(0, "head", "the clue");
    // Whether the window is active is up to the window manager, so the text is checked only when
    // it is.
    if (tlw->isActiveWindow()) {
        EXPECT_EQ(sb->getText(), "head: the clue");
    }
    // This bar sits in no window, so it has no active window to speak for and stays empty.
    StatusBarComponent loose;
    jclue_writetext(0, "head", "again");
    EXPECT_EQ(loose.getText(), "");
    EXPECT_EQ(loose.getTooltip(), "");
    // The clue is shared by the process and must not reach the next test.
    jclue_clear();
}

// ---- the animation sequence ----

struct Sequence : ::testing::Test, juce::ChangeListener {
    void SetUp() override
    {
        // Held from the start, so no step plays until the test moves the clock.
        viewclock_test_hold(1);
        seq.addChangeListener(this);
        a.setBounds(0, 0, 10, 10);
    }
    void TearDown() override
    {
        seq.removeChangeListener(this);
        // The animator is shared, so it must let go of the member a before the fixture destroys
        // it.
        ViewAnimator::shared().cancelAllAnimations(false);
        viewclock_test_hold(0);
    }
    void changeListenerCallback(juce::ChangeBroadcaster*) override { changes++; }
    ComponentAnimationSequence seq;
    juce::Component a;
    // How many times the sequence has told its listener; the tests expect one call per playback.
    int changes = 0;
};

TEST_F(Sequence, AnEmptySequenceNeitherAnimatesNorTells)
{
    seq.startAnimating();
    EXPECT_FALSE(seq.isAnimating());
    // A component with no steps has an empty rectangle as its destination.
    EXPECT_EQ(seq.getComponentDestination(&a), juce::Rectangle<int>());
    EXPECT_EQ(changes, 0);
}

TEST_F(Sequence, StepsPlayInTurnAndTellOnceAtTheEnd)
{
    // Three steps of 100 ms: the width grows first, then the height, then the component moves.
    seq.addAnimationStep(&a, {0, 0, 20, 10}, 1.f, 100, false, 1.0, 1.0);
    seq.addAnimationStep(&a, {0, 0, 20, 30}, 1.f, 100, false, 1.0, 1.0);
    seq.addAnimationStep(&a, {5, 5, 20, 30}, 1.f, 100, false, 1.0, 1.0);
    // The destination is the last step's target, known before anything plays.
    EXPECT_EQ(seq.getComponentDestination(&a), juce::Rectangle<int>(5, 5, 20, 30));
    seq.startAnimating();
    // 140 ms is 40 into the second step: the width has reached 20 and the height is still on its
    // way from 10 to 30. A single clock step may cross from one animation step into the next.
    viewclock_test_step(140);
    EXPECT_EQ(a.getWidth(), 20);
    EXPECT_LT(a.getHeight(), 30);
    EXPECT_EQ(changes, 0);
    viewclock_test_step(400);
    EXPECT_FALSE(seq.isAnimating());
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(5, 5, 20, 30));
    EXPECT_EQ(changes, 1);
}

TEST_F(Sequence, ClearingDuringPlaybackStopsLaterStepsAndTellsOnce)
{
    seq.addAnimationStep(&a, {0, 0, 20, 10}, 1.f, 100, false, 1.0, 1.0);
    seq.addAnimationStep(&a, {0, 0, 20, 30}, 1.f, 100, false, 1.0, 1.0);
    seq.startAnimating();
    viewclock_test_step(40);
    // Clearing 40 ms into the first step tells the listener at once, without waiting for that step
    // to end.
    seq.clear();
    EXPECT_EQ(changes, 1);
    viewclock_test_step(400);
    // The step already under way still finishes at 20 by 10; the second one, to a height of 30,
    // does not start.
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(0, 0, 20, 10));
    // The end of that running step must not tell the listener again.
    EXPECT_EQ(changes, 1);
}

}  // namespace

namespace {

// The picture the window shows with the status bar on and a toolbar from an
// interface file: saved under the build folder for a person to look at.
TEST_F(Frame, APictureOfTheStatusBarAboveTheToolbar)
{
    short path = 0;
    std::string folder = std::string(KIV_FIXTURES_DIR) + "/menus";
    char name[] = "frame_interface.json";
    ASSERT_EQ(path_frompathname(folder.c_str(), &path, nullptr), 0);
    // Loads the commands, menus and toolbar definitions; the toolbar id set below comes from this
    // file.
    ASSERT_EQ(jmenu_interface_fromjsonfile(name, path), 0);
    ASSERT_NE(jmenu_lookup(S("tab_actionmenu")), nullptr);
    object_attr_setsym(p.obj, S("toolbarid"), S("frametoolbar"));
    object_attr_setchar(p.obj, S("toolbarvisible"), 1);
    object_attr_setchar(p.obj, S("statusbarvisible"), 1);
    show();
    // Released so that settle can let everything finish in real time before the picture is taken.
    viewclock_test_hold(0);
    settle(300);
    ASSERT_TRUE(frame()->hasToolbar());
    EXPECT_EQ(frame()->getToolbar()->getNumItems(), 3);
    EXPECT_EQ(frame()->getToolbar()->getHeight(), 26);
    EXPECT_EQ(frame()->getStatusBar()->getHeight(), 20);
    EXPECT_EQ(frame()->getToolbar()->getBottom(), frame()->getHeight());
    EXPECT_EQ(frame()->getStatusBar()->getBottom(), frame()->getToolbar()->getY());
    // Written before the snapshot, so the status bar has a clue to show.
    jclue_writetext(0, "New", "makes a new patcher");
    juce::Image shot = window()->createComponentSnapshot(window()->getLocalBounds());
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile("frame-statusbar-toolbar.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(shot, out);
    jclue_clear();
}

}  // namespace

namespace {

// Draws the component into an image and writes it as a PNG, replacing an older one. A failed
// ASSERT ends this function, not the test that called it.
void save_picture(juce::Component* w, const char* name)
{
    juce::Image shot = w->createComponentSnapshot(w->getLocalBounds());
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(shot, out);
}

// The message bar over two tabs with the drawer open: a picture to look at.
TEST_F(Frame, APictureOfTheMessageBarTabsAndDrawer)
{
    ViewPatcher sub1, sub2;
    sub1.box("s1", 30, 30, 80, 40, juce::Colours::green);
    // The tabs take their titles from these names, so they are set before the tabs are made.
    reinterpret_cast<t_jpatcher*>(sub1.obj)->name = S("voices");
    reinterpret_cast<t_jpatcher*>(sub2.obj)->name = S("effects");
    object_attr_setchar(p.obj, S("showrootpatcherontab"), 0);
    show();
    // The clock runs freely here; the picture is taken after the transitions have played out.
    viewclock_test_hold(0);
    t_object* t1 = patchertabimpl_new(sub1.obj, 1);
    t_object* t2 = patchertabimpl_new(sub2.obj, 1);
    patchertabimpl_addtab(t1, p.obj);
    patchertabimpl_addtab(t2, p.obj);
    t_object* a = jbox_get_object(p.byid("a"));
    jpatcher_error_obtrusive(p.obj, a, "something went wrong here", "Details", "kiv:about",
                             S("frametest_picture"));
    t_object* owner = tabowner_new(p.obj, {"Inspector", "Reference", "Console"});
    juce::Label content("content", "drawer content");
    frame()->openDrawer(&content);
    frame()->updateDrawerButtonState(S("Reference"));
    settle(600);
    EXPECT_EQ(frame()->getMessageBar()->getHeight(), 26);
    // The message bar is 26 high and the tabs start right under it.
    EXPECT_EQ(frame()->getTabs()->getY(), 26);
    save_picture(window(), "frame-messagebar-tabs-drawer.png");
    // Undone before the locals go out of scope: the content leaves the drawer, the errors are
    // cleared, the tabs come off before they are freed, and the owner is unlinked before it is
    // freed.
    frame()->openDrawer(nullptr);
    jpatcher_clearall_obtrusiveerrors(p.obj);
    patchertabimpl_removetab(t1);
    patchertabimpl_removetab(t2);
    object_free(t1);
    object_free(t2);
    object_method(p.obj, S("setassoc"), nullptr);
    object_free(owner);
}

}  // namespace

TEST_F(Frame, AViewHandedOverForDocumentsShowsInTheDrawer)
{
    show();
    ViewPatcher other(nullptr);
    t_atom args[2];
    atom_setobj(args, other.obj);
    atom_setsym(args + 1, S(""));
    // Made with an empty holder and not shown by itself; the test keeps ownership of it.
    auto* handed = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, args);
    ASSERT_NE(handed, nullptr);
    object_method(v, S("setdocwindowview"), handed);
    step(400);
    EXPECT_EQ(object_attr_getobj(rec(v)->drawercontroller, S("activeview")), handed);
    ASSERT_NE(frame()->getDrawer(), nullptr);
    EXPECT_TRUE(frame()->getDrawer()->isVisible());
    frame()->closeDrawer();
    step(400);
    // The controller gives up its reference before the view is freed, and the view is freed before
    // its patcher, `other`, goes out of scope.
    object_attr_setobj(rec(v)->drawercontroller, S("activeview"), nullptr);
    object_free(handed);
}
