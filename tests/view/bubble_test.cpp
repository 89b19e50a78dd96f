// bubble_test.cpp: speech bubbles and pop-ups in real windows, the signal
// probe, the cord badge with its dot and bubble, and inlet and outlet
// assistance texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/inlets.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "app/app_services.h"
#include "patcher/patcher_internal.h"
#include "patcher/patchline_internal.h"
#include "view/assistance.h"
#include "view/bubble_message.h"
#include "view/cord_badge.h"
#include "view/signal_probe.h"
#include "view/view_clock.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The user area leaves out space the system keeps, such as a task bar, so boxes set against its
// edges really have no room beyond them.
juce::Rectangle<int> screen_area()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

// A plain desktop window standing for a box's window.
struct Window : juce::Component {
    // The bounds must be set before the target's, which are cut from them: a 140 by 80 window
    // gives a 120 by 60 target, inset by 10 on each side.
    explicit Window(juce::Rectangle<int> r)
    {
        setBounds(r);
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        setVisible(true);
        target.setBounds(getLocalBounds().reduced(10));
        addAndMakeVisible(target);
    }
    ~Window() override { removeFromDesktop(); }
    juce::Component target;
};

// The tests below count on these times: no fade in, 1500 ms of waiting once the pointer is away,
// then a 250 ms fade out.
struct Bubble : MyBubbleMessageComponent {
    Bubble()
    {
        setUseActivityIndicator(true);
        setInterceptsMouseClicks(true, true);
        setFadeTimes(0, 250);
        setMessageDuration(1500);
    }
};

// Moves the pointer to a screen point through the window system's entry.
void pointer_to(juce::Component* window, juce::Point<int> screen)
{
    // A component has a peer only while it is on the desktop. A failed ASSERT leaves just this
    // helper, so the calling test goes on; callers wait for the window first.
    auto* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    // The peer takes positions relative to its own window, hence the conversion from the screen
    // point.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                           window->getLocalPoint(nullptr, screen).toFloat(), juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
}

// Holding the view clock makes waits and fades move by viewclock_test_step alone, so exact times
// can be checked. TearDown must let it go again, or later tests would run with a stopped clock.
struct Bubbles : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        viewclock_test_hold(1);
    }
    void TearDown() override { viewclock_test_hold(0); }
};

TEST_F(Bubbles, ALabelOpensWhereThereIsRoom)
{
    // Each box leaves 10 pixels to the edge it tests: one starting 60 before the right edge and 50
    // wide ends 10 short of it. The side names the body's edge that carries the arrow, so 3
    // (right) means the body lies left of the box, 1 is left and 2 is bottom.
    auto s = screen_area();
    struct Case {
        juce::Rectangle<int> box;
        int side;  // where the arrow sits on the body
        const char* where;
    } cases[] = {
        {{s.getRight() - 60, s.getCentreY(), 50, 20}, 3, "near the right edge: left of it"},
        {{s.getX() + 10, s.getCentreY(), 50, 20}, 1, "near the left edge: right of it"},
        {{s.getCentreX(), s.getBottom() - 30, 50, 20}, 2, "near the bottom: above it"},
    };
    for (const Case& c : cases) {
        // This bubble is never put on the desktop or shown; setPosition alone works out its bounds
        // and arrow side.
        Bubble b;
        b.setText("label");
        b.setPosition(c.box);
        EXPECT_EQ(b.arrowSide(), c.side) << c.where;
        // The window reaches past the body by the ring's 3 pixels.
        if (c.side == 3) {
            EXPECT_LE(b.getRight() - 3, c.box.getX());
        }
        if (c.side == 2) {
            EXPECT_LE(b.getBottom() - 3, c.box.getY());
        }
    }
}

TEST_F(Bubbles, LongTextsWrapIntoLinesOfSimilarLength)
{
    Bubble b;
    b.setText("a rather long text that will never fit on one line of a bubble that is only two "
              "hundred and fifty pixels wide");
    // Filling the first line and leaving the rest for the second would keep the width but fail the
    // balance check: lines of 240 and 100 differ by 140, more than half of 240.
    const juce::TextLayout& t = b.getTextLayout();
    EXPECT_LE(t.getWidth(), 250.0f);
    ASSERT_GE(t.getNumLines(), 2);
    auto w0 = t.getLine(0).getLineBoundsX().getLength();
    auto w1 = t.getLine(1).getLineBoundsX().getLength();
    EXPECT_LT(std::abs(w0 - w1), 0.5f * std::max(w0, w1));
}

TEST_F(Bubbles, APopupStaysUnderThePointerAndFadesAfterItLeaves)
{
    auto s = screen_area();
    Window w({s.getRight() - 160, s.getCentreY() - 40, 140, 80});
    ASSERT_TRUE(pump_until([&] { return w.isShowing(); }));
    // The bubble deletes itself when its fade ends, so it lives on the heap and is watched through
    // a SafePointer, which turns null at that moment.
    juce::Component::SafePointer<Bubble> b = new Bubble();
    b->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                    juce::ComponentPeer::windowIgnoresKeyPresses);
    b->showAt(&w.target, "printed");
    ASSERT_TRUE(b->isVisible());
    EXPECT_EQ(b->arrowSide(), 3) << "the box is near the right edge";
    EXPECT_LE(b->getRight() - 3, w.target.getScreenX());
    // The wait starts with showing, as the pointer is not over the bubble yet.
    EXPECT_TRUE(b->isWaitingToEnd());
    // pointer_to needs the bubble's peer, so the test waits for it before moving the pointer.
    ASSERT_TRUE(pump_until([&] { return b->getPeer() != nullptr; }));
    pointer_to(b, b->getScreenBounds().getCentre());
    EXPECT_FALSE(b->isWaitingToEnd());
    // 3000 ms is twice the message duration, so a wait that had merely gone on in the background
    // would have deleted the bubble by now.
    viewclock_test_step(3000);
    ASSERT_NE(b.getComponent(), nullptr) << "a resting pointer keeps it";
    // Leaving for the box's window starts the full 1500 ms afresh; time spent before or under the
    // pointer does not count.
    pointer_to(&w, w.getScreenBounds().getCentre());
    EXPECT_TRUE(b->isWaitingToEnd());
    // One millisecond short of the duration the bubble must still be fully opaque.
    viewclock_test_step(1499);
    ASSERT_NE(b.getComponent(), nullptr);
    EXPECT_EQ(b->getOpacity(), 1.0);
    // At 1501 ms the wait is over and the fade has been set off: the target opacity is 0 while the
    // component still exists.
    viewclock_test_step(2);
    ASSERT_NE(b.getComponent(), nullptr);
    EXPECT_EQ(b->getTargetOpacity(), 0.0);
    // Half of the 250 ms fade should give an opacity near 0.5; the wide band allows for a curve
    // that is not linear and for the millisecond or so already run.
    viewclock_test_step(125);
    ASSERT_NE(b.getComponent(), nullptr);
    EXPECT_GT(b->getOpacity(), 0.2);
    EXPECT_LT(b->getOpacity(), 0.8);
    // 125 and 130 make 255 ms, just past the fade, and the bubble is gone.
    viewclock_test_step(130);
    EXPECT_EQ(b.getComponent(), nullptr) << "faded out over 250 ms";
}

TEST_F(Bubbles, HidingTheTargetDeletesTheBubbleAtOnce)
{
    auto s = screen_area();
    Window w({s.getCentreX(), s.getCentreY(), 140, 80});
    ASSERT_TRUE(pump_until([&] { return w.isShowing(); }));
    juce::Component::SafePointer<Bubble> b = new Bubble();
    b->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    b->showAt(&w.target, "text");
    ASSERT_TRUE(b->isVisible());
    // No clock step lies between hiding and the check: the deletion happens inside setVisible, so
    // a plain pointer to the bubble would dangle right after this line.
    w.target.setVisible(false);
    EXPECT_EQ(b.getComponent(), nullptr);
}

TEST_F(Bubbles, ABubbleAtACoveredBoxIsPlacedButNotShown)
{
    auto s = screen_area();
    Window w({s.getCentreX(), s.getCentreY(), 140, 80});
    ASSERT_TRUE(pump_until([&] { return w.isShowing(); }));
    // The cover overlaps just a corner. The target spans 10 to 130 across and 10 to 70 down in its
    // window, and the cover starts at 100 and 50, so a partly covered target is enough to keep the
    // bubble hidden.
    Window cover({s.getCentreX() + 100, s.getCentreY() + 50, 100, 100});
    cover.toFront(false);
    ASSERT_TRUE(pump_until([&] { return cover.isShowing(); }));
    juce::Component::SafePointer<Bubble> b = new Bubble();
    b->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    b->showAt(&w.target, "text");
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(b->getBounds().isEmpty());
    EXPECT_FALSE(b->isWaitingToEnd());
    // A bubble that was not shown does not begin its wait, so it will not delete itself and the
    // test has to.
    delete b.getComponent();
}

TEST_F(Bubbles, PopupFunctionsShowTextsAtABoxOfAWindowedView)
{
    // Freeing a null popper must be harmless.
    popup_free(nullptr);
    ViewPatcher p;
    t_object* box = p.box("a", 20, 20, 100, 60, juce::Colours::red);
    t_atom a;
    atom_setobj(&a, p.obj);
    t_object* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    ASSERT_NE(v, nullptr);
    object_method(v, S("vis"));
    // The popup is placed by the box's position on screen, so the view's window has to be showing
    // first.
    ASSERT_TRUE(pump_until([&] { return rec(v)->canvas->isShowing(); }));
    t_object* popper = popup_new();
    popup_show(popper, box, v, "hello");
    // The object returned by popup_new is a Popper underneath; its bubble is held by a pointer
    // that may turn null, so it is read anew after each show.
    auto* held = reinterpret_cast<Popper*>(popper)->bubble.getComponent();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->isOnDesktop());
    // A second show at the same box keeps the component and replaces the text, which is also why
    // held can still be used for the picture below.
    popup_show(popper, box, v, "again");
    EXPECT_EQ(reinterpret_cast<Popper*>(popper)->bubble.getComponent(), held) << "reused";
    viewtest_save_picture(held->createComponentSnapshot(held->getLocalBounds()), "popup_bubble.png");
    popup_free(popper);
    object_free(v);
}

// ---- the signal probe ----

TEST(SignalProbe, TheMeterLightsOneSegmentPerThreeDecibels)
{
    // Twelve segments of 3 dB cover 36 dB below full level. 0.5 is about -6 dB, which puts out two
    // and leaves 10; 0.0001 is -80 dB and lights none. 2.0 is held at 12, and zero or negative
    // levels, which have no logarithm, give 0.
    struct Case {
        double level;
        int lit;
    } cases[] = {{1.0, 12}, {2.0, 12}, {0.5, 10}, {0.0001, 0}, {0.0, 0}, {-1.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(signalprobe_litsegments(c.level, 12), c.lit) << c.level;
}

TEST(SignalProbe, ValuesShowAsFourDecimalsOrAsText)
{
    juce::String text;
    // Starting from -1, which no case here expects, shows that the call really wrote the level.
    double level = -1;
    t_atom av[3];
    atom_setfloat(av, 0.25);
    atom_setfloat(av + 1, 0.5);
    // The first atom becomes the text and the second the level, so the two can differ.
    signalprobe_readvalue(2, av, text, level);
    EXPECT_EQ(text, "0.2500");
    EXPECT_EQ(level, 0.5);
    atom_setlong(av, 3);
    atom_setlong(av + 1, 1);
    signalprobe_readvalue(2, av, text, level);
    EXPECT_EQ(text, "3.0000");
    EXPECT_EQ(level, 0.0) << "only a float is a level";
    // The symbols are joined by a space: 7 + 1 + 100 makes 108 characters, cut to 64. The percent
    // signs must come through as they are, which fails if the text is ever used as a format.
    std::string longname(100, 'z');
    atom_setsym(av, S("100%d%s"));
    atom_setsym(av + 1, S(longname.c_str()));
    signalprobe_readvalue(2, av, text, level);
    EXPECT_TRUE(text.startsWith("100%d%s zzz"));
    EXPECT_EQ(text.length(), 64);
}

// Stands in for the object behind a probed cord. It counts the calls it gets, so the tests can
// check that each started probe is also ended. The t_object has to stay first, as the struct is
// used through t_object pointers.
struct t_probecord {
    t_object ob;
    long started, ended, asked;
    double value;
    long give;  // atoms given back
};
void probecord_start(t_probecord* x, long* n)
{
    x->started++;
    *n = 0;
}
void probecord_end(t_probecord* x) { x->ended++; }
// The count goes both ways: room for atoms on entry, atoms written on return. Both atoms carry the
// same value, so text and meter follow it together; give at 0 answers with no value.
void probecord_value(t_probecord* x, void*, long* count, t_atom* av)
{
    x->asked++;
    long n = std::min(*count, x->give);
    if (n > 0)
        atom_setfloat(av, x->value);
    if (n > 1)
        atom_setfloat(av + 1, x->value);
    *count = n;
}
t_class* probecord_class()
{
    // The class is built once, on first use, and is not registered by name; instances come from
    // object_alloc with this pointer.
    static t_class* c = [] {
        t_class* k = class_new("probetestcord", nullptr, nullptr, (long)sizeof(t_probecord),
                               nullptr, 0);
        class_addmethod(k, (method)probecord_start, "startprobe", A_CANT, 0);
        class_addmethod(k, (method)probecord_end, "endprobe", A_CANT, 0);
        class_addmethod(k, (method)probecord_value, "getprobevalue", A_CANT, 0);
        return k;
    }();
    return c;
}

// Sets up a view with two boxes and one cord, and a listener on its canvas. The tests call the
// listener directly in place of mouse hovering and hand it the counting object as the cord's
// source.
struct Probe : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        viewclock_test_hold(1);
        signalprobe_test_setenabled(1);
        // Just give and value are set here, so the expected counts rest on object_alloc leaving
        // the counters at zero.
        cord = (t_probecord*)object_alloc(probecord_class());
        cord->give = 2;
        cord->value = 1.0;
        p.box("a", 20, 20, 60, 30, juce::Colours::red);
        p.box("b", 200, 200, 60, 30, juce::Colours::green);
        line = p.cord("a", "b");
        v = p.view("");
        canvas = rec(v)->canvas;
        lc = canvas->lineComponentFromLine(line);
        listener = new SignalProbePatcherComponentListener(canvas);
        canvas->addPatcherComponentListener(listener);
    }
    void TearDown() override
    {
        // The view goes before the probed object, since a probe still open in it refers to that
        // object.
        if (v)
            object_free(v);
        object_free(cord);
        signalprobe_test_setenabled(-1);
        viewclock_test_hold(0);
    }
    t_probecord* cord = nullptr;
    ViewPatcher p;
    t_object* line = nullptr;
    t_object* v = nullptr;
    PatcherComponent* canvas = nullptr;
    PatchlineComponent* lc = nullptr;
    SignalProbePatcherComponentListener* listener = nullptr;
};

TEST_F(Probe, ASignalCordShowsItsValueRenewedEveryThirdTick)
{
    ASSERT_NE(lc, nullptr);
    listener->probe(lc, &cord->ob, true, screen_area().getCentre());
    SignalBubbleMessageComponent* b = listener->getBubble();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->level, 1.0);
    EXPECT_EQ(b->getText(), "1.0000");
    cord->value = 0.5;
    // A tick comes every 100 ms. This is the first since probing began: the meter takes 0.5 at
    // once, while the text keeps 1.0000 until the third.
    viewclock_test_step(100);
    EXPECT_EQ(b->level, 0.5) << "the meter follows every tick";
    viewclock_test_step(100);
    EXPECT_EQ(b->getText(), "1.0000");
    viewclock_test_step(100);
    EXPECT_EQ(b->getText(), "0.5000") << "the text every third tick";
    cord->value = 0.25;
    // Ticks four and five leave the text alone; the sixth, in the next step, renews it to 0.2500.
    viewclock_test_step(200);
    EXPECT_EQ(b->getText(), "0.5000");
    viewclock_test_step(100);
    EXPECT_EQ(b->getText(), "0.2500");
    viewtest_save_picture(b->createComponentSnapshot(b->getLocalBounds()), "probe_bubble.png");
    // The listener lets go of its bubble on exit while the bubble still fades, so a pointer of the
    // test's own is needed to follow it to its end.
    juce::Component::SafePointer<SignalBubbleMessageComponent> fading = b;
    listener->mouseExitLine(canvas);
    EXPECT_EQ(cord->ended, 1);
    EXPECT_EQ(listener->getBubble(), nullptr);
    ASSERT_NE(fading.getComponent(), nullptr) << "it fades out";
    viewclock_test_step(260);
    EXPECT_EQ(fading.getComponent(), nullptr);
}

TEST_F(Probe, AProbeThatShowsNothingIsEndedAndProbingOffProbesNothing)
{
    // The third argument says whether the cord carries a signal. With false the object is still
    // asked to start, so it must get its matching end as well.
    listener->probe(lc, &cord->ob, false, {100, 100});
    EXPECT_EQ(cord->started, 1);
    EXPECT_EQ(cord->ended, 1) << "not a signal cord";
    EXPECT_EQ(listener->getBubble(), nullptr);
    // An object that answers with no atoms has been started too, which brings both counts to 2.
    cord->give = 0;
    listener->probe(lc, &cord->ob, true, {100, 100});
    EXPECT_EQ(cord->ended, 2) << "no value";
    signalprobe_test_setenabled(0);
    cord->give = 2;
    listener->probe(lc, &cord->ob, true, {100, 100});
    // With probing off the object is not even asked to start: the count stays at 2 from the two
    // probes above.
    EXPECT_EQ(cord->started, 2);
    EXPECT_EQ(listener->getBubble(), nullptr);
}

TEST_F(Probe, FreeingTheProbedCordTakesItsBubble)
{
    listener->probe(lc, &cord->ob, true, {100, 100});
    juce::Component::SafePointer<SignalBubbleMessageComponent> b = listener->getBubble();
    ASSERT_NE(b.getComponent(), nullptr);
    // Freeing the cord must end the probe without a mouse exit. The probed object itself lives on,
    // so its end count can still be read; lc must not be used from here on.
    object_free(line);
    EXPECT_EQ(listener->getProbedCord(), nullptr);
    EXPECT_EQ(cord->ended, 1);
    viewclock_test_step(300);
    EXPECT_EQ(b.getComponent(), nullptr);
    // Stepping on after the bubble is gone would bring out a timer still working on the freed
    // cord.
    viewclock_test_step(300);
}

// ---- the cord badge ----

TEST(CordBadge, TheLookFollowsWatchpointTracingAndLock)
{
    // The arguments are number, watchpoint flags, disabled, hidden, unlocked and tracing. Flag 1
    // is monitor, 2 is break, and 3 is both, which gives the nested disc. Two digits take the
    // smaller font height of 12, one digit takes 14.
    CordBadgeLook k = cordbadge_look(12, 3, false, false, false, true);
    EXPECT_TRUE(k.drawn);
    EXPECT_TRUE(k.nested);
    EXPECT_EQ(k.text, "12");
    EXPECT_EQ(k.fontHeight, 12);
    EXPECT_EQ(k.alpha, 1.0f);
    k = cordbadge_look(7, 1, false, false, false, true);
    EXPECT_EQ(k.fontHeight, 14);
    EXPECT_FALSE(k.nested);
    EXPECT_EQ(k.disc, kCordMonitorColour);
    k = cordbadge_look(7, 2, false, false, false, true);
    EXPECT_EQ(k.disc, kCordBreakColour);
    // Tracing off, locked: only disabled cords, faint.
    EXPECT_FALSE(cordbadge_look(12, 3, false, false, false, false).drawn);
    // Being disabled wins over the watchpoint: although the flags are 3, the badge shows an "x" in
    // one plain disc, and the 0.4 is already multiplied into the disc's colour.
    k = cordbadge_look(12, 3, true, false, false, false);
    EXPECT_TRUE(k.drawn);
    EXPECT_EQ(k.text, "x");
    EXPECT_FALSE(k.nested);
    EXPECT_EQ(k.alpha, 0.4f);
    EXPECT_EQ(k.disc, kCordBreakColour.withMultipliedAlpha(0.4f));
    // Hidden cords show only unlocked.
    EXPECT_FALSE(cordbadge_look(3, 1, false, true, false, true).drawn);
    // Unlocked, a hidden cord is drawn even with tracing off.
    EXPECT_TRUE(cordbadge_look(3, 1, false, true, true, false).drawn);
    EXPECT_EQ(cordbadge_look(-1, 0, false, false, true, true).text, "");
}

// Like the probe fixture, but with the clock held for the dot's run. Tracing is a global switch,
// so its value is saved here and put back in TearDown for the tests that follow.
struct Cords : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        viewclock_test_hold(1);
        p.box("a", 20, 20, 60, 30, juce::Colours::red);
        p.box("b", 220, 220, 60, 30, juce::Colours::green);
        line = p.cord("a", "b");
        v = p.view("");
        canvas = rec(v)->canvas;
        lc = canvas->lineComponentFromLine(line);
        l = (t_jpatchline*)line;
        tracing = g_kiv_trace;
    }
    void TearDown() override
    {
        g_kiv_trace = tracing;
        object_free(v);
        viewclock_test_hold(0);
    }
    // The dot's positions are distances along the cord's path, so the tests compare them with this
    // length and its half.
    double length() { return jgraphics_path_getlength((t_jpath*)jpatchline_getpath(l)); }
    ViewPatcher p;
    t_object* line = nullptr;
    t_object* v = nullptr;
    PatcherComponent* canvas = nullptr;
    PatchlineComponent* lc = nullptr;
    t_jpatchline* l = nullptr;
    bool tracing = false;
};

TEST_F(Cords, AWatchpointGivesTheCordABadgeThatGoesWithIt)
{
    ASSERT_NE(lc, nullptr);
    // Nothing calls cordbadge_update here: adding the watchpoint has to bring up the badge by
    // itself, and removing it below has to take the badge away.
    jpatchline_addwiretap(l, 12, 3);
    ASSERT_NE(l->wiretap, nullptr);
    PatchlineBadgeComponent* badge = cordbadge_badge(lc);
    ASSERT_NE(badge, nullptr);
    // The badge is a child of the overlay layer and not of the cord's component, so it does not
    // vanish merely because its cord does.
    EXPECT_EQ(badge->getParentComponent(), canvas->patchingOverlayLayer());
    g_kiv_trace = true;
    CordBadgeLook k = badge->look();
    EXPECT_EQ(k.text, "12");
    EXPECT_TRUE(k.nested);
    EXPECT_GT(badge->position, 0);
    viewtest_save_picture(render(v), "cord_badge.png");
    // A message seen by the watchpoint reaches the cord as a notification.
    object_attr_setsym(l->wiretap, S("lastmessage"), S("hello"));
    EXPECT_NE(cordbadge_display(lc), nullptr);
    jpatchline_removewiretap(l);
    EXPECT_EQ(cordbadge_badge(lc), nullptr);
    // A disabled cord is badged too, with its "x". (Disabling a cord sends
    // no notification of its own, so the badge is renewed here.)
    object_attr_setchar(line, S("disabled"), 1);
    cordbadge_update(lc);
    ASSERT_NE(cordbadge_badge(lc), nullptr);
    EXPECT_EQ(cordbadge_badge(lc)->look().text, "x");
}

TEST_F(Cords, ABreakpointDotStopsHalfwayWithoutABadgeThenRunsOut)
{
    // The dot runs from the cord's start and, with no badge to stop at, halts at half the length.
    // 260 ms is enough to arrive, and restartPending marks that it waits there.
    l->pulsate = 1;
    cordbadge_updatepulsation(lc);
    PatchlineMessageAnimation* a = cordbadge_animation(lc);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->endPosition, length() / 2, 0.01);
    viewclock_test_step(260);
    EXPECT_NEAR(a->currentPosition, length() / 2, 0.01);
    EXPECT_TRUE(a->restartPending);
    // Clearing pulsate releases the dot, which runs the second half from where it stood. It is
    // still under way after 200 ms and has removed itself by 280.
    l->pulsate = 0;
    cordbadge_updatepulsation(lc);
    EXPECT_NEAR(a->startPosition, length() / 2, 0.01);
    EXPECT_NEAR(a->endPosition, length(), 0.01);
    viewclock_test_step(200);
    ASSERT_NE(cordbadge_animation(lc), nullptr);
    viewclock_test_step(80);
    EXPECT_EQ(cordbadge_animation(lc), nullptr);
}

TEST_F(Cords, FreeingACordWhileItsDotRunsLeavesNothingBehind)
{
    l->pulsate = 1;
    cordbadge_updatepulsation(lc);
    ASSERT_NE(cordbadge_animation(lc), nullptr);
    // The cord is freed in mid run, so the dot in the overlay must go at once; the long step
    // afterwards would reach any animation still holding the freed cord.
    object_free(line);
    EXPECT_EQ(canvas->patchingOverlayLayer()->getNumChildComponents(), 0);
    viewclock_test_step(1000);
}

// ---- assistance ----

struct t_assisttest {
    t_object ob;
};
// The handlers stay empty because the built texts depend only on which messages a class answers
// to.
void assisttest_bang(t_assisttest*) {}
void assisttest_int(t_assisttest*, long) {}
void assisttest_float(t_assisttest*, double) {}
void assisttest_list(t_assisttest*, t_symbol*, long, t_atom*) {}
void assisttest_set(t_assisttest*, t_symbol*, long, t_atom*) {}
// Type 1 asks for an inlet and the index counts from 0, so the text shows exactly what was passed
// on.
void assisttest_assist(t_assisttest*, t_object*, long type, long index, char* s)
{
    snprintf(s, 512, "%s %ld", type == 1 ? "in" : "out", index);
}
// Fills what it takes for a whole assistance buffer.
void assisttest_assistlong(t_assisttest*, t_object*, long, long, char* s)
{
    memset(s, 'y', ASSIST_STRING_MAX - 1);
    s[ASSIST_STRING_MAX - 1] = 0;
}
// One constructor serves all the test classes: the symbol is the name the box was made with, and
// the class is looked up by it. The added inlet is the second one, as the object itself takes the
// first.
void* assisttest_new(t_symbol* s, long, t_atom*)
{
    t_class* c = class_findbyname(S("box"), s);
    auto* x = (t_assisttest*)object_alloc(c);
    inlet_new(x, "float");
    outlet_new(x, "signal");
    return x;
}

t_object* assist_box(ViewPatcher& p, const char* cls, const char* id, const char* varname)
{
    t_object* box = make_box_text(p.obj, id, cls, 20, 20);
    if (box && varname)
        object_attr_setsym(box, S("varname"), S(varname));
    return box;
}

struct Assist : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        // Classes stay registered for the whole run while SetUp runs before each test, so they are
        // made just once.
        static bool made = false;
        if (made)
            return;
        made = true;
        for (const char* name : {"assistplain", "assistown", "assistfour", "assistlong"}) {
            t_class* c = class_new(name, (method)assisttest_new, nullptr,
                                   (long)sizeof(t_assisttest), nullptr, A_GIMME, 0);
            class_addmethod(c, (method)assisttest_bang, "bang", 0);
            class_addmethod(c, (method)assisttest_int, "int", A_LONG, 0);
            class_addmethod(c, (method)assisttest_float, "float", A_FLOAT, 0);
            class_addmethod(c, (method)assisttest_list, "list", A_GIMME, 0);
            // Without "set" this class has exactly four messages, the number a built text lists.
            if (strcmp(name, "assistfour"))
                class_addmethod(c, (method)assisttest_set, "set", A_GIMME, 0);
            if (!strcmp(name, "assistown"))
                class_addmethod(c, (method)assisttest_assist, "assist", A_CANT, 0);
            if (!strcmp(name, "assistlong"))
                class_addmethod(c, (method)assisttest_assistlong, "assist", A_CANT, 0);
            class_register(S("box"), c);
        }
    }
    // The buffer is filled beforehand so that a call writing nothing can be told from one writing
    // an empty text. Pass flag to see what becomes of it; otherwise a local one takes its place.
    std::string text(t_object* box, long type, long index, char* flag = nullptr)
    {
        char buf[ASSIST_STRING_MAX];
        strcpy(buf, "untouched");
        char f = 7;
        assist_getstring(box, type, index, buf, flag ? flag : &f);
        return buf;
    }
    ViewPatcher p;
};

TEST_F(Assist, TextsBuiltFromMethodsInletsAndOutlets)
{
    t_object* plain = assist_box(p, "assistplain", "a", nullptr);
    t_object* named = assist_box(p, "assistplain", "b", "N");
    t_object* four = assist_box(p, "assistfour", "c", nullptr);
    ASSERT_NE(plain, nullptr);
    // Inlet 1 lists the first four messages, followed by dots even when there are only four; later
    // inlets and outlets give their own type. Index 5 has no inlet, so the text ends after "inlet
    // 6 ", and an unknown type gives an empty text.
    struct Case {
        t_object* box;
        long type, index;
        const char* want;
    } cases[] = {
        {plain, 1, 0, "assistplain inlet 1 (bang,int,float,list...)"},
        {named, 1, 0, "assistplain (N) inlet 1 (bang,int,float,list...)"},
        {four, 1, 0, "assistfour inlet 1 (bang,int,float,list...)"},
        {plain, 1, 1, "assistplain inlet 2 (float)"},
        {plain, 1, 5, "assistplain inlet 6 "},
        {plain, 2, 0, "assistplain outlet 1 (signal)"},
        {plain, 2, 3, "assistplain outlet 4 "},
        {plain, 3, 0, ""},
    };
    for (const Case& c : cases) {
        // 7 is a value the call does not give, so the 0 below proves that the flag was written,
        // here for outlets too.
        char flag = 7;
        EXPECT_EQ(text(c.box, c.type, c.index, &flag), c.want) << c.want;
        EXPECT_EQ(flag, 0);
    }
}

TEST_F(Assist, AnObjectsOwnTextFollowsTheBoxsPrefix)
{
    t_object* own = assist_box(p, "assistown", "a", nullptr);
    // The percent sign in the name must come through unchanged, so the prefix may not serve as a
    // format. The index stays 0-based here, unlike in the built texts.
    t_object* named = assist_box(p, "assistown", "b", "N%s");
    EXPECT_EQ(text(own, 1, 0), "assistown: in 0");
    EXPECT_EQ(text(named, 2, 1), "assistown (N%s): out 1");
    char flag = 5;
    text(own, 2, 0, &flag);
    EXPECT_EQ(flag, 5) << "outlets leave the flag as the caller set it";
    // No object: nothing is touched.
    EXPECT_EQ(text(nullptr, 1, 0), "untouched");
}

// An object filling a whole buffer behind a long prefix: the text is cut at
// the buffer's end, not written past it.
TEST_F(Assist, AnObjectsLongTextIsCutBehindALongPrefix)
{
    // The prefix takes 12 + 300 + 3 = 315 characters. The object's text fills what is left up to
    // the terminator, and the closing 'y' shows that some of it still fits.
    std::string name(300, 'n');
    t_object* box = assist_box(p, "assistlong", "a", name.c_str());
    std::string t = text(box, 1, 0);
    std::string prefix = "assistlong (" + name + "): ";
    EXPECT_EQ(t.size(), (size_t)ASSIST_STRING_MAX - 1);
    EXPECT_EQ(t.compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(t.back(), 'y');
}

}  // namespace
