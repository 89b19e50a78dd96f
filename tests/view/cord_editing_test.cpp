// cord_editing_test.cpp: cords made, re-targeted, bent and deleted by mouse
// in a real window, fed through the window's peer as the X events would be;
// the cord handles, the menu button and the deleter; inlet and outlet
// assistance.

#include <gtest/gtest.h>

#include <cstring>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patchline_internal.h"
#include "support/clue_text.h"
#include "view/cord_editing.h"
#include "view/cord_handles.h"
#include "view/inlet_assistance.h"
#include "view/view_clock.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Drives cord editing through a shown patcher view: a test opens the view, presses, drags and
// releases at pin positions, and compares the patcher's cords, written as text, with the expected
// list. Positions are in canvas units and at() converts them just before an event is sent. Cords
// that must exist beforehand come from connect(), which uses no mouse. Some tests call the
// cordedit_ functions directly to control the exact distance or state. A cord in the making
// already belongs to the patcher, so it is listed with an open end until it is completed or
// abandoned.
t_symbol* S(const char* s) { return gensym(s); }

// Four inlets and two outlets; a refusing one takes nothing into inlet 3.
struct t_cordbox {
    t_jbox b;
};

void* cordbox_new(t_symbol* s, long argc, t_atom* argv)
{
    auto* x = (t_cordbox*)viewtest_boxalloc(s, 0, argc, argv);
    if (!x)
        return nullptr;
    // The pins are made before jbox_ready, so the box is complete when it is announced as ready.
    for (int i = 0; i < 4; i++)
        inlet_new(x, nullptr);
    outlet_new(x, nullptr);
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

void cordbox_free(t_cordbox* x) { jbox_free(&x->b); }
void cordbox_paint(t_cordbox*, t_object*) {}
void cordbox_assist(t_cordbox*, void*, long type, long index, char* s)
{
    // Type 1 asks about an inlet and other types count as an outlet. The hover test looks for this
    // exact wording, for example "out 1 of the test box".
    std::snprintf(s, 256, "%s %ld of the test box", type == 1 ? "in" : "out", index);
}
// Only inlet 3 is refused. Inlet 2 alone would be accepted, so two cords dropped there together
// fail because the second one needs inlet 3.
long refusebox_accept(t_object*, t_object*, long, long inlet, void*, void*) { return inlet != 3; }

void register_class(const char* name, bool refuse)
{
    t_class* c = class_new(name, (method)cordbox_new, (method)cordbox_free,
                           (long)sizeof(t_cordbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c, (method)cordbox_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)cordbox_assist, "assist", A_CANT, 0);
    // A plain cordbox has no connectionaccept method at all, so it never gets a say in what is
    // connected to it.
    if (refuse)
        class_addmethod(c, (method)refusebox_accept, "connectionaccept", A_CANT, 0);
    class_register(S("box"), c);
}

void setup_classes()
{
    // Classes stay registered for the life of the process while SetUp runs for each test, hence
    // the flag.
    static bool done = false;
    if (done)
        return;
    done = true;
    viewtest_setup();
    register_class("cordbox", false);
    register_class("refusebox", true);
}

t_object* add_box(t_object* patcher, const char* cls, const char* id, double x, double y,
                  double w = 120, double h = 22)
{
    return viewtest_makebox(patcher, viewtest_boxdict(cls, id, x, y, w, h));
}

t_object* connect(t_object* patcher, t_object* from, long outlet, t_object* to, long inlet)
{
    // The arguments go by position: patcher, source box, outlet, destination box, inlet. Pins
    // count from 0.
    t_atom a[5];
    atom_setobj(a, patcher);
    atom_setobj(a + 1, from);
    atom_setlong(a + 2, outlet);
    atom_setobj(a + 3, to);
    atom_setlong(a + 4, inlet);
    return (t_object*)object_new_typed(S("nobox"), S("jpatchline"), 5, a);
}

t_jpatchline* L(t_object* cord) { return reinterpret_cast<t_jpatchline*>(cord); }

// Every cord of the patcher as "from:outlet>to:inlet", in cord-list order.
std::vector<std::string> cords_of(t_object* patcher)
{
    std::vector<std::string> v;
    for (t_object* l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        t_jpatchline* c = L(l);
        auto id = [](t_object* b) {
            // A cord still being drawn has no second box. It is written with "-" for the box and
            // -1 for the inlet, as in "a:1>-:-1".
            t_symbol* s = b ? reinterpret_cast<t_jbox*>(b)->id : nullptr;
            return std::string(s ? s->name : "-");
        };
        v.push_back(id(c->box1) + ":" + std::to_string(c->outletnum) + ">" + id(c->box2) + ":" +
                    std::to_string(c->inletnum));
    }
    // Sorting lets tests compare whole lists without caring when each cord was made. The "-" of an
    // open end sorts before letters, so "a:1>-:-1" comes ahead of "a:1>b:0".
    std::sort(v.begin(), v.end());
    return v;
}

template <typename T> std::vector<T*> children_of(juce::Component* parent)
{
    std::vector<T*> v;
    // A null parent ends the loop at once and gives an empty list.
    for (int i = 0; parent && i < parent->getNumChildComponents(); i++)
        if (auto* t = dynamic_cast<T*>(parent->getChildComponent(i)))
            v.push_back(t);
    return v;
}

// SetUp places four boxes but opens no view, so a test can add cords or set patcher attributes
// first and then call open(). Box b lies straight below a, c to the right of b, and the refusing r
// below c.
struct CordEditing : ShownViewTest {
    void SetUp() override
    {
        setup_classes();
        // The modifiers are global to JUCE. A button left down by an earlier test would make
        // mouse() below skip its extra move.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        // This setting also lives outside the fixture, and one test switches it to 0, so it is set
        // here each time and reset in TearDown.
        assistance_test_bubbles(1);
        a = add_box(p.obj, "cordbox", "a", 50, 40);
        b = add_box(p.obj, "cordbox", "b", 50, 160);
        c = add_box(p.obj, "cordbox", "c", 250, 160);
        r = add_box(p.obj, "refusebox", "r", 250, 260);
    }
    void TearDown() override { assistance_test_bubbles(-1); }
    void open(bool unlocked = true) { openView(unlocked); }
    // The centre of an inlet (or outlet) pin, in canvas units.
    juce::Point<double> pin(t_object* box, long n, bool outlet)
    {
        auto* jb = reinterpret_cast<t_jbox*>(box);
        t_rect pr{0, 0, 0, 0};
        // The rectangle comes back relative to the box, so the box's origin is added below. The
        // placement is asked for a view, which is why tests call open() before pin().
        jbox_ioplacement(jb, view, n, &pr, nullptr, outlet ? 1 : 0);
        return {jb->patching_rect.x + pr.x + pr.width / 2,
                jb->patching_rect.y + pr.y + pr.height / 2};
    }
    // The extra move is sent only for the first event of a press. During a drag a button is
    // already down, and the steps go through as they are.
    void mouse(juce::Point<float> pos, juce::ModifierKeys keys, int buttons)
    {
        // A bubble window appearing makes JUCE look again for what lies
        // under the real pointer, which the display never moved: a move
        // first puts the pointer back where the press lands.
        if (buttons && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            ShownViewTest::mouse(pos, keys, 0);
        ShownViewTest::mouse(pos, keys, buttons);
    }
    void move(juce::Point<double> cp, juce::ModifierKeys keys = {})
    {
        mouse(at(cp.x, cp.y), keys, 0);
    }
    // Press at one canvas point, drag in steps to another, release there.
    void drag(juce::Point<double> from, juce::Point<double> to, juce::ModifierKeys down = {},
              juce::ModifierKeys up = {}, const std::function<void()>& before_release = {})
    {
        // The keys in down are held from the press to the last step, those in up only at the
        // release, so a test can press a key halfway through a gesture.
        const int left = juce::ModifierKeys::leftButtonModifier;
        mouse(at(from.x, from.y), down, 0);
        mouse(at(from.x, from.y), down, left);
        // Eight equal steps, the last one exactly on the target: from x 50 to x 130 the pointer
        // passes 60, 70 and so on to 130.
        for (int i = 1; i <= 8; i++) {
            auto q = from + (to - from) * (i / 8.0);
            mouse(at(q.x, q.y), down, left);
        }
        // Called with the button still down, the only moment when the highlight and the hint of a
        // running drag can be read.
        if (before_release)
            before_release();
        // The release keys are first sent with the button still down, then again with it up.
        mouse(at(to.x, to.y), up, left);
        mouse(at(to.x, to.y), up, 0);
        // The clock jumps a second so that the next press is not taken for the second half of a
        // double click.
        time += 1000;
    }
    void click(juce::Point<double> cp, juce::ModifierKeys keys = {})
    {
        const int left = juce::ModifierKeys::leftButtonModifier;
        mouse(at(cp.x, cp.y), keys, 0);
        mouse(at(cp.x, cp.y), keys, left);
        mouse(at(cp.x, cp.y), keys, 0);
        time += 1000;
    }
    t_object* controller() { return jpatcher_get_controller(p.obj); }
    std::string topundo()
    {
        // The controller may have no step to name, and a std::string must not be built from null.
        const char* n = jpatchercontroller_topundoname(controller());
        return n ? n : "";
    }
    // Selects the cords and lets their handles appear; the handles.
    std::vector<PatchlineHandleComponent*> handles_for(std::vector<t_object*> cords)
    {
        canvas()->lineSelection.deselectAll();
        for (t_object* l : cords)
            canvas()->lineSelection.addToSelection(canvas()->lineComponentFromLine(l));
        settle();
        // Asking for each path first makes sure it is up to date when the handles are placed along
        // it.
        for (t_object* l : cords)
            jpatchline_getpath(L(l));
        cordhandles_update(canvas());
        return cordhandles_all(canvas());
    }
    PatchlineHandleComponent* handle_on(t_object* cord, bool inletEnd)
    {
        // A handle knows only whether it is at the outlet end, so the test is inverted: with
        // inletEnd true, the handle that answers false is the match. The result is null when the
        // cord shows no such handle.
        for (auto* h : cordhandles_all(canvas()))
            if (h->getCord() && h->getCord()->getObject() == cord && h->isOutletEnd() != inletEnd)
                return h;
        return nullptr;
    }
    AssistanceComponent* assistance()
    {
        auto v = children_of<AssistanceComponent>(canvas());
        return v.empty() ? nullptr : v.front();
    }

    t_object *a = nullptr, *b = nullptr, *c = nullptr, *r = nullptr;
};

const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kOption(juce::ModifierKeys::altModifier);
// What the tests call command is the ctrl modifier here, and option is alt.
const juce::ModifierKeys kCommand(juce::ModifierKeys::ctrlModifier);

// A cord from one box to another bent through (60, 110) and (255, 110):
// its middle segment runs level at y 110.
t_object* connect_bent(t_object* patcher, t_object* from, t_object* to)
{
    t_object* l = connect(patcher, from, 0, to, 0);
    // The midpoints are a flat list of x and y in turns, so later tests find the two heights at
    // indexes 1 and 3.
    t_atom m[4];
    atom_setfloat(m, 60);
    atom_setfloat(m + 1, 110);
    atom_setfloat(m + 2, 255);
    atom_setfloat(m + 3, 110);
    object_attr_setvalueof(l, S("midpoints"), 4, m);
    return l;
}

}  // namespace

TEST_F(CordEditing, ADragFromAnOutletToAnInletMakesOneConnectStep)
{
    open();
    // The hint is copied during the drag because the release may change it before the checks run.
    std::string clueWhileHeld;
    drag(pin(a, 0, true), pin(b, 1, false), {}, {},
         [&] { clueWhileHeld = clue_text(); });
    EXPECT_EQ(cords_of(p.obj), std::vector<std::string>{"a:0>b:1"});
    EXPECT_FALSE(canvas()->hasPendingLines());
    EXPECT_EQ(clueWhileHeld, "connect: Release mouse button to connect to highlighted inlet");
    EXPECT_STRCASEEQ(topundo().c_str(), "Connect");
    // The new cord is the selection.
    ASSERT_EQ(canvas()->lineSelection.getNumSelected(), 1);
    // One undo has to take away the whole cord, so making it may not be split into several steps.
    jpatchercontroller_undo(controller());
    EXPECT_TRUE(cords_of(p.obj).empty());
}

TEST_F(CordEditing, AReleaseAwayFromAnyInletLeavesNoCord)
{
    open();
    // The point lies 30 to the right of box c and 40 above it, beyond the reach that the next test
    // measures.
    drag(pin(a, 0, true), {400, 120});
    EXPECT_TRUE(cords_of(p.obj).empty());
    EXPECT_FALSE(canvas()->hasPendingLines());
}

TEST_F(CordEditing, TheTargetIsFoundWithinOneUnitSegmentedElseWithinTwentyFour)
{
    open();
    auto* bb = reinterpret_cast<t_jbox*>(b);
    double below = bb->patching_rect.y + bb->patching_rect.height;
    struct Case {
        bool segmented;
        double distance;
        bool found;
    } cases[] = {{true, 0.5, true}, {true, 3, false}, {false, 20, true}, {false, 30, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.segmented) + " " + std::to_string(k.distance));
        // The mode decides the reach: segmented finds the box at 0.5 but not at 3, while a plain
        // drag finds it at 20 but not at 30.
        canvas()->gestureState().segmented = k.segmented;
        ASSERT_NE(cordedit_startconnecting(canvas(), a, 0, true), nullptr);
        // Called directly so that the distance is exact. The point is 10 in from the left edge and
        // the given distance below the lower edge, so the approach from underneath counts too.
        cordedit_updatehighlight(canvas(), bb->patching_rect.x + 10, below + k.distance);
        // A nearCode of 2 means a target is lit; the refusal test further down sees 0 when nothing
        // is.
        EXPECT_EQ(canvas()->gesture().nearCode == 2, k.found);
        // Each case has to start without a pending cord, and abandoning must also take the
        // half-made one out of the patcher.
        cordedit_abandon(canvas());
        EXPECT_TRUE(cords_of(p.obj).empty());
    }
    canvas()->gestureState().segmented = false;
}

TEST_F(CordEditing, ShiftAtReleaseStartsAnotherSegmentedCordFromTheOutlet)
{
    open();
    // Shift is passed for the release only. Held at the press, it would start a segmented cord
    // straight away, as in the next test.
    drag(pin(a, 1, true), pin(b, 0, false), {}, kShift);
    // The first completed, the next pending from the same outlet.
    EXPECT_EQ(cords_of(p.obj), (std::vector<std::string>{"a:1>-:-1", "a:1>b:0"}));
    ASSERT_TRUE(canvas()->hasPendingLines());
    EXPECT_TRUE(canvas()->gesture().segmented);
    t_jpatchline* next = L(canvas()->cordEdit.pending.front());
    EXPECT_EQ(next->box1, a);
    // The second cord takes its source from the first one: same box, same outlet, with no new
    // press on the pin.
    EXPECT_EQ(next->outletnum, 1);
    // A click on another inlet completes the second cord.
    click(pin(c, 2, false));
    EXPECT_FALSE(canvas()->hasPendingLines());
    EXPECT_EQ(cords_of(p.obj), (std::vector<std::string>{"a:1>b:0", "a:1>c:2"}));
}

TEST_F(CordEditing, SegmentedClicksPlaceBendPointsAndCommandAbandons)
{
    open();
    // A shift click on an outlet starts a cord that stays pending after the button is up, so the
    // clicks that follow belong to it.
    click(pin(a, 0, true), kShift);
    ASSERT_TRUE(canvas()->hasPendingLines());
    t_object* cord = canvas()->cordEdit.pending.front();
    click({300, 100});
    click({300, 130});
    // The free end and the two placed points.
    EXPECT_EQ(jpatchline_get_nummidpoints(cord), 3);
    // Option takes back the last placed point: 3 points become 2, the free end and the bend at
    // (300, 100).
    click({300, 140}, kOption);
    EXPECT_EQ(jpatchline_get_nummidpoints(cord), 2);
    // Command drops the whole cord, however many points it already has.
    click({310, 140}, kCommand);
    EXPECT_FALSE(canvas()->hasPendingLines());
    EXPECT_TRUE(cords_of(p.obj).empty());
}

TEST_F(CordEditing, RetargetedCordsSpreadOverTheInletsAndRefusalLightsNothing)
{
    t_object* l0 = connect(p.obj, a, 0, b, 0);
    t_object* l1 = connect(p.obj, a, 1, b, 1);
    open();
    // Both cords are selected, so dragging the handle of one moves the two together.
    handles_for({l0, l1});
    PatchlineHandleComponent* h = handle_on(l0, true);
    ASSERT_NE(h, nullptr);
    auto grip = juce::Point<double>(h->centre.x, h->centre.y);

    // Onto inlet 2 of a box that refuses inlet 3: nothing lights, the
    // release puts the old cords back and leaves no undo step.
    std::string before = topundo();
    // Starting at -1 proves that the callback ran, since the expected value is 0.
    long nearWhileHeld = -1;
    drag(grip, pin(r, 2, false), {}, {},
         [&] { nearWhileHeld = canvas()->gesture().nearCode; });
    EXPECT_EQ(nearWhileHeld, 0);
    EXPECT_EQ(cords_of(p.obj), (std::vector<std::string>{"a:0>b:0", "a:1>b:1"}));
    EXPECT_EQ(topundo(), before);

    // Onto inlet 2 of one that takes both: inlets 2 and 3, one undo step.
    std::vector<t_object*> now;
    // The cords are read from the patcher again rather than through l0 and l1, because a cancelled
    // drag may have put other objects in their place.
    for (t_object* l = jpatcher_get_firstline(p.obj); l; l = jpatchline_get_nextline(l))
        now.push_back(l);
    handles_for(now);
    // The list order is not relied on: the cord from outlet 0 is picked by its number, as it is
    // the one expected on inlet 2.
    t_object* first = L(now[0])->outletnum == 0 ? now[0] : now[1];
    h = handle_on(first, true);
    ASSERT_NE(h, nullptr);
    grip = {h->centre.x, h->centre.y};
    drag(grip, pin(c, 2, false));
    EXPECT_EQ(cords_of(p.obj), (std::vector<std::string>{"a:0>c:2", "a:1>c:3"}));
    EXPECT_EQ(topundo(), "moveconnection");
    jpatchercontroller_undo(controller());
    EXPECT_EQ(cords_of(p.obj), (std::vector<std::string>{"a:0>b:0", "a:1>b:1"}));
}

TEST_F(CordEditing, DroppingBackOnTheOldInletChangesNothing)
{
    t_object* l0 = connect(p.obj, a, 0, b, 1);
    open();
    handles_for({l0});
    PatchlineHandleComponent* h = handle_on(l0, true);
    ASSERT_NE(h, nullptr);
    // The name is compared before and after, since a drop that changes nothing may not leave a
    // step in the undo list.
    std::string before = topundo();
    drag({h->centre.x, h->centre.y}, pin(b, 1, false));
    EXPECT_EQ(cords_of(p.obj), std::vector<std::string>{"a:0>b:1"});
    EXPECT_EQ(topundo(), before);
}

TEST_F(CordEditing, AnOptionDraggedHandleCopiesTheCord)
{
    t_object* l0 = connect(p.obj, a, 0, b, 0);
    open();
    handles_for({l0});
    PatchlineHandleComponent* h = handle_on(l0, true);
    ASSERT_NE(h, nullptr);
    // Option held over the handle shows the copying cursor.
    h->updateMouseCursor(kOption);
    EXPECT_NE(h->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor));
    h->updateMouseCursor({});
    EXPECT_EQ(h->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor));
    // Option is held at the press and at the release alike. The old cord must stay, where the same
    // drag without the key would move it.
    drag({h->centre.x, h->centre.y}, pin(c, 1, false), kOption, kOption);
    EXPECT_EQ(cords_of(p.obj), (std::vector<std::string>{"a:0>b:0", "a:0>c:1"}));
    EXPECT_EQ(topundo(), "dupconnection");
}

TEST_F(CordEditing, CommandClickOnABendSegmentRemovesTheBendPointBeforeIt)
{
    t_object* l0 = connect_bent(p.obj, a, c);
    open();
    auto* jl = L(l0);
    ASSERT_EQ(jl->nummidpoints, 2);
    // Away from the middle, where the cord's menu button sits.
    click({100, 110}, kCommand);
    // The point left is the second, straightened over the inlet below it.
    ASSERT_EQ(jl->nummidpoints, 1);
    // The first midpoint started at x 60, so a value above 250 shows that this one was removed and
    // the one near c was kept.
    EXPECT_GT(jl->midpoints[0], 250);
    EXPECT_DOUBLE_EQ(jl->midpoints[1], 110);
    EXPECT_EQ(topundo(), "removesegment");
}

TEST_F(CordEditing, DraggingAMiddleSegmentMovesItAndOneUndoPutsItBack)
{
    t_object* l0 = connect_bent(p.obj, a, c);
    open();
    auto* jl = L(l0);
    // The press is at x 100 on the level stretch between x 60 and x 255. Moving 20 down has to
    // shift both of its ends from 110 to 130.
    drag({100, 110}, {100, 130});
    EXPECT_DOUBLE_EQ(jl->midpoints[1], 130);
    EXPECT_DOUBLE_EQ(jl->midpoints[3], 130);
    EXPECT_EQ(topundo(), "movesegment");
    jpatchercontroller_undo(controller());
    EXPECT_DOUBLE_EQ(jl->midpoints[1], 110);
}

TEST_F(CordEditing, AShortCordsHandlesStandUprightPastItsEnds)
{
    // Straight down from an outlet to an inlet below it, moved until the
    // cord is 14 long.
    t_object* low = add_box(p.obj, "cordbox", "low", 50, 76);
    t_object* l0 = connect(p.obj, a, 0, low, 0);
    open();
    // The path is asked for anew at each call, so the length follows a moved box.
    auto length = [&] { return jgraphics_path_getlength((t_jpath*)jpatchline_getpath(L(l0))); };
    auto* lb = reinterpret_cast<t_jbox*>(low);
    t_atom rect[4];
    atom_setfloat(rect, lb->patching_rect.x);
    // The boxes' edges are already 14 apart (40 + 22 = 62, up to 76), but the path need not start
    // and end at the edges. The lower box is moved by the difference instead: a cord of 20 would
    // bring it from 76 up to 70.
    atom_setfloat(rect + 1, lb->patching_rect.y + 14 - length());
    atom_setfloat(rect + 2, lb->patching_rect.width);
    atom_setfloat(rect + 3, lb->patching_rect.height);
    object_attr_setvalueof(low, S("patching_rect"), 4, rect);
    settle();
    ASSERT_NEAR(length(), 14, 0.01);
    handles_for({l0});
    PatchlineHandleComponent* src = handle_on(l0, false);
    PatchlineHandleComponent* dst = handle_on(l0, true);
    ASSERT_NE(src, nullptr);
    ASSERT_NE(dst, nullptr);
    double x0 = 0, startY = 0, x1 = 0, endY = 0;
    // The stored path may be read directly here because the length() check above has just brought
    // it up to date.
    jgraphics_path_getpointalongpath((t_jpath*)L(l0)->path, 0, &x0, &startY);
    jgraphics_path_getpointalongpath((t_jpath*)L(l0)->path, length(), &x1, &endY);
    // At the outlet end the handle runs from 3 above the cord's start to 7 below it, and at the
    // inlet end the same is mirrored. Equal x values show that it stands upright.
    EXPECT_NEAR(src->first.y, startY - 3, 1e-3);
    EXPECT_NEAR(src->second.y, startY + 7, 1e-3);
    EXPECT_FLOAT_EQ(src->first.x, src->second.x);
    EXPECT_NEAR(dst->second.y, endY + 3, 1e-3);
    EXPECT_NEAR(dst->first.y, endY - 7, 1e-3);
    EXPECT_FLOAT_EQ(dst->first.x, dst->second.x);
    // The diamond is 20 units square around its centre.
    double bx, by, bw, bh;
    // From -3 to +7 the middle is start + 2. The bounds begin 10 above that, which is why 10 is
    // added back below.
    src->getBoundsCanvasRelative(&bx, &by, &bw, &bh);
    EXPECT_DOUBLE_EQ(bw, 20);
    EXPECT_NEAR(by + 10, startY + 2, 1e-3);
}

TEST_F(CordEditing, TheMenuButtonNeedsALongEnoughCordAndAtMostOneSelectedItem)
{
    // Outlet 1 right above inlet 3, 30 apart.
    t_object* top = add_box(p.obj, "cordbox", "top", 200, 40);
    t_object* near = add_box(p.obj, "cordbox", "near", 200, 40 + 22 + 30);
    // The last outlet is joined to the last inlet, so this cord runs straight down the gap of 30
    // between the two boxes.
    t_object* shortCord = connect(p.obj, top, 1, near, 3);
    t_object* longCord = connect(p.obj, a, 0, c, 0);
    open();
    // The button is looked up afresh at each use, because it comes and goes with the pointer and
    // an old pointer could be stale.
    auto button = [&] {
        auto v = children_of<PatchlineMenuButtonComponent>(canvas()->patchingOverlayLayer());
        return v.empty() ? nullptr : v.front();
    };
    auto middle = [&](t_object* cord) {
        double x1, y1, x2, y2;
        canvas()->lineComponentFromLine(cord)->getLongestSegmentCanvasRelative(&x1, &y1, &x2, &y2);
        return juce::Point<double>((x1 + x2) / 2 + 0.3, (y1 + y2) / 2);
    };
    move(middle(longCord));
    ASSERT_NE(button(), nullptr);
    EXPECT_FALSE(button()->getBounds().isEmpty());
    move({220, 15});

    // It waits 350 ms for the pointer to reach it.
    viewclock_test_hold(1);
    // With the clock held, 400 ms pass in one step, beyond the 350 ms wait, and the result does
    // not depend on how fast the machine is.
    viewclock_test_step(400);
    viewclock_test_hold(0);
    EXPECT_EQ(button(), nullptr);

    move(middle(shortCord));
    // Two outcomes are accepted for the short cord: no button at all, or one with empty bounds,
    // which shows nothing.
    if (auto* bt = button()) {
        EXPECT_TRUE(bt->getBounds().isEmpty());
    }
    move({220, 15});

    canvas()->boxSelection.addToSelection(canvas()->boxComponentFromBox(b));
    // With this there are two selected items, one more than the button allows, even though the
    // long cord under the pointer had one before.
    canvas()->boxSelection.addToSelection(canvas()->boxComponentFromBox(c));
    move(middle(longCord));
    EXPECT_EQ(button(), nullptr);
}

TEST_F(CordEditing, PressingTheMenuButtonSelectsItsCordAloneUnlessTwoItemsAreSelected)
{
    t_object* cord = connect(p.obj, a, 0, c, 0);
    open();
    PatchlineComponent* lc = canvas()->lineComponentFromLine(cord);
    BoxComponent* ba = canvas()->boxComponentFromBox(a);
    BoxComponent* bb = canvas()->boxComponentFromBox(b);
    double x1, y1, x2, y2;
    lc->getLongestSegmentCanvasRelative(&x1, &y1, &x2, &y2);
    auto button = [&] {
        auto v = children_of<PatchlineMenuButtonComponent>(canvas()->patchingOverlayLayer());
        return v.empty() ? nullptr : v.front();
    };
    auto press_button = [&] {
        PatchlineMenuButtonComponent* bt = button();
        ASSERT_NE(bt, nullptr);
        // The button is no canvas item with a known position, so its centre is translated into the
        // coordinates of the window's component, which the events use.
        juce::Point<float> centre =
            peer()->getComponent().getLocalPoint(bt, bt->getLocalBounds().getCentre()).toFloat();
        ShownViewTest::mouse(centre, {}, 0);
        ShownViewTest::mouse(centre, {}, juce::ModifierKeys::leftButtonModifier);
        ShownViewTest::mouse(centre, {}, 0);
        time += 1000;
    };
    // One box selected: the press trades it for the cord.
    canvas()->boxSelection.addToSelection(ba);
    move({(x1 + x2) / 2 + 0.3, (y1 + y2) / 2});
    press_button();
    EXPECT_EQ(canvas()->boxSelection.getNumSelected(), 0);
    EXPECT_EQ(canvas()->lineSelection.getNumSelected(), 1);
    EXPECT_TRUE(canvas()->lineSelection.isSelected(lc));
    // Two items selected while the button shows: the press changes nothing.
    canvas()->lineSelection.deselectAll();
    move({(x1 + x2) / 2 + 0.3, (y1 + y2) / 2});
    // The boxes are selected only after the button is up, because with two items selected it would
    // not appear in the first place.
    canvas()->boxSelection.addToSelection(ba);
    canvas()->boxSelection.addToSelection(bb);
    press_button();
    EXPECT_EQ(canvas()->boxSelection.getNumSelected(), 2);
    EXPECT_EQ(canvas()->lineSelection.getNumSelected(), 0);
}

TEST_F(CordEditing, ALockedCordEditingPatcherOffersADeleterOverTheCord)
{
    connect_bent(p.obj, a, c);
    // Set before the view opens. The view itself is locked, so the deleter depends on this
    // attribute alone.
    object_attr_setchar(p.obj, S("lockededit"), 1);
    open(false);
    ASSERT_TRUE(canvas()->getLocked());
    auto deleter = [&] { return corddeleter_current(canvas()); };
    // Leaving it only takes the deleter away.
    move({160, 110});
    ASSERT_NE(deleter(), nullptr);
    // Half a unit further the pointer is still on the cord, whose middle stretch runs level at
    // 110. Only the move to (220, 15) leaves it.
    move({160.5, 110});
    move({220, 15});
    EXPECT_EQ(deleter(), nullptr);
    EXPECT_EQ(cords_of(p.obj).size(), 1u);
    // A release on it frees the cord.
    move({160, 110});
    ASSERT_NE(deleter(), nullptr);
    // The press lands where the deleter was just found, and both the cord and the deleter have to
    // be gone afterwards.
    click({160.5, 110});
    EXPECT_EQ(deleter(), nullptr);
    EXPECT_TRUE(cords_of(p.obj).empty());

    // Without cord editing a locked patcher offers none.
    connect(p.obj, a, 0, c, 0);
    // The attribute is cleared while the view is open, so the change has to take effect without
    // opening it again.
    object_attr_setchar(p.obj, S("lockededit"), 0);
    move({220, 15});
    move({150, 120});
    EXPECT_EQ(deleter(), nullptr);
}

TEST_F(CordEditing, AnOutletHoverShowsARingAndTheHint)
{
    open();
    move(pin(a, 0, true));
    EXPECT_EQ(clue_text(), "connect: Click and drag to connect from the outlet");
    AssistanceComponent* as = assistance();
    ASSERT_NE(as, nullptr);
    EXPECT_TRUE(as->isVisible());
    EXPECT_EQ(as->ringColour, juce::Colours::red.withAlpha(0.3f));
    ASSERT_NE(as->getBubble(), nullptr);
    // The bubble keeps off the pointer, so the press on the pin lands.
    auto* bb = as->getBubble();
    // Both sides are compared in screen coordinates, since the bubble is a window of its own and
    // not a child of the canvas.
    EXPECT_FALSE(bb->getScreenBounds().contains(
        peer()->getComponent().localPointToGlobal(at(pin(a, 0, true).x, pin(a, 0, true).y))
            .roundToInt()));
    // Leaving the pin has to remove the aid altogether, not just hide it.
    move({220, 15});
    EXPECT_EQ(assistance(), nullptr);

    // Bubbles off: only the ring, the words in the clue window under the
    // class name.
    assistance_test_bubbles(0);
    move(pin(a, 1, true));
    as = assistance();
    ASSERT_NE(as, nullptr);
    EXPECT_TRUE(as->isVisible());
    EXPECT_EQ(as->getBubble(), nullptr);
    // The last part is what cordbox_assist writes for outlet 1.
    EXPECT_EQ(clue_text(), "cordbox: cordbox: out 1 of the test box");
}

TEST_F(CordEditing, ADrawnCordWhoseBoxGoesIsForgotten)
{
    open();
    canvas()->gestureState().segmented = true;
    ASSERT_NE(cordedit_startconnecting(canvas(), a, 0, true), nullptr);
    // The cord being drawn starts at this box, so freeing it must also clear the cord from the
    // canvas's pending list, or that list would hold a dead pointer.
    object_free(a);
    a = nullptr;
    EXPECT_FALSE(canvas()->hasPendingLines());
    // Abandoning with nothing pending has to be harmless, as the cord is already gone.
    cordedit_abandon(canvas());
    canvas()->gestureState().segmented = false;
}



namespace {

}  // namespace

// What the user sees: the handles and the menu button on a cord, the ring on
// an outlet, the deleter of locked cord editing.
TEST_F(CordEditing, PicturesOfTheCordAids)
{
    t_object* l0 = connect(p.obj, a, 0, c, 2);
    open();
    handles_for({l0});
    double x1, y1, x2, y2;
    canvas()->lineComponentFromLine(l0)->getLongestSegmentCanvasRelative(&x1, &y1, &x2, &y2);
    // The pointer goes to the middle of the longest segment, the place where the menu button
    // appears.
    move({(x1 + x2) / 2, (y1 + y2) / 2});
    settle();
    auto shot = canvas()->createComponentSnapshot(canvas()->getLocalBounds());
    ASSERT_TRUE(shot.isValid());
    viewtest_save_picture(shot, "cord-handles-and-button.png");
    // The source handle is drawn light green over the white canvas.
    PatchlineHandleComponent* src = handle_on(l0, false);
    ASSERT_NE(src, nullptr);
    auto centre = canvas()->getLocalPoint(src, src->getLocalBounds().getCentre());
    // Only a difference from the bare canvas at (5, 5) is checked, so the exact shade of the
    // handle can change without breaking the test.
    EXPECT_NE(shot.getPixelAt(centre.x, centre.y), shot.getPixelAt(5, 5));

    // The selection is cleared and the handles updated so that the second picture shows the ring
    // without them.
    canvas()->lineSelection.deselectAll();
    cordhandles_update(canvas());
    move(pin(b, 1, false));
    settle();
    viewtest_save_picture(canvas()->createComponentSnapshot(canvas()->getLocalBounds()), "inlet-ring.png");
}

TEST_F(CordEditing, PictureOfTheDeleter)
{
    t_object* l0 = connect(p.obj, a, 0, c, 0);
    object_attr_setchar(p.obj, S("lockededit"), 1);
    open(false);
    double x1, y1, x2, y2;
    canvas()->lineComponentFromLine(l0)->getLongestSegmentCanvasRelative(&x1, &y1, &x2, &y2);
    move({(x1 + x2) / 2, (y1 + y2) / 2});
    // The snapshot is worth taking only if the deleter is really there, so the test stops here
    // when it is not.
    ASSERT_NE(corddeleter_current(canvas()), nullptr);
    settle();
    viewtest_save_picture(canvas()->createComponentSnapshot(canvas()->getLocalBounds()), "cord-deleter.png");
}

TEST_F(CordEditing, DeactivatingTheViewAbandonsTheCordBeingMade)
{
    open();
    canvas()->gestureState().segmented = true;
    ASSERT_NE(cordedit_startconnecting(canvas(), a, 0, true), nullptr);
    // Becoming active must leave the pending cord alone; only the loss of activity below may drop
    // it.
    canvas()->patcherviewnotify_activate(true);
    EXPECT_TRUE(canvas()->hasPendingLines());
    canvas()->patcherviewnotify_activate(false);
    EXPECT_FALSE(canvas()->hasPendingLines());
    // The cord must be gone from the patcher as well, not merely from the canvas's pending list.
    EXPECT_TRUE(cords_of(p.obj).empty());
    canvas()->gestureState().segmented = false;
}
