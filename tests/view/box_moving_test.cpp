// box_moving_test.cpp: moving and sizing boxes in an unlocked view of a real
// window, fed through the window's peer: the axis rule of Shift, undo of a
// move with its bend points, scrolling past the edge, size limits, font
// scaling, snapping with its guides and label, the sizing handles and the
// scaling tool.

#include <gtest/gtest.h>

#include <cmath>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patchline_internal.h"
#include "support/clue_text.h"
#include "view/box_moving.h"
#include "view/scale_tool.h"
#include "view/sizing_handles.h"
#include "view/snapping.h"
#include "view/view_clock.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The t_jbox is the first member, so one pointer serves as t_shapebox*, as t_jbox* and as the
// t_object* the kiv calls take. Anything added must go after it.
struct t_shapebox {
    t_jbox b;
};

// A box of a fixed width, and one with three outlets.
long fixedbox_oksize(t_shapebox*, t_rect* r, t_symbol*)
{
    // Whatever width was proposed is overwritten, while x, y and height pass through. Keeping the
    // right edge in place during a drag of the left handle is therefore up to the caller.
    r->width = 40;
    return 1;
}

// Constructor shared by both test classes, told apart by the class name that arrives in s. A
// failed allocation returns null before any outlet is made.
void* shapebox_new(t_symbol* s, long argc, t_atom* argv)
{
    auto* x = (t_shapebox*)viewtest_boxalloc(s, 0, argc, argv);
    if (!x)
        return nullptr;
    long outlets = s == S("threeoutlets") ? 3 : 1;
    for (long i = 0; i < outlets; i++)
        outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

void shapebox_free(t_shapebox* x) { jbox_free(&x->b); }
// Draws nothing: the tests on these boxes read rectangles, handles and cords, not their pixels.
void shapebox_paint(t_shapebox*, t_object*) {}

void setup_classes()
{
    // SetUp runs before each test, but a class is registered once per process, so later calls
    // return here.
    static bool done = false;
    if (done)
        return;
    done = true;
    viewtest_setup();
    for (const char* name : {"fixedbox", "threeoutlets"}) {
        t_class* c = class_new(name, (method)shapebox_new, (method)shapebox_free,
                               (long)sizeof(t_shapebox), nullptr, A_GIMME, 0);
        jbox_initclass(c, 0);
        class_addmethod(c, (method)shapebox_paint, "paint", A_CANT, 0);
        // The first letter tells the two names apart, so another class starting with f in this
        // list would get the fixed width as well.
        if (name[0] == 'f')
            class_addmethod(c, (method)fixedbox_oksize, "oksize", A_CANT, 0);
        class_register(S("box"), c);
    }
}

// Makes a box whose presentation rectangle equals its patching rectangle, so a test can switch
// modes and still reckon with the same numbers.
t_object* add_box(t_object* patcher, const char* cls, const char* id, t_rect r)
{
    t_dictionary* d = viewtest_boxdict(cls, id, r.x, r.y, r.width, r.height);
    t_atom a[4];
    atom_setfloat(a, r.x);
    atom_setfloat(a + 1, r.y);
    atom_setfloat(a + 2, r.width);
    atom_setfloat(a + 3, r.height);
    dictionary_appendatoms(d, S("presentation_rect"), 4, a);
    return viewtest_makebox(patcher, d);
}

// Connects two boxes by their ids with a chosen outlet and inlet, which p.cord("a", "b") does not
// name. For example, outlet 2 of "a" to inlet 0 of "b" becomes source [a, 2] and destination [b,
// 0].
t_object* add_cord(t_object* patcher, const char* from, long outlet, const char* to, long inlet)
{
    t_dictionary* d = dictionary_new();
    t_atom a[2];
    atom_setsym(a, S(from));
    atom_setlong(a + 1, outlet);
    dictionary_appendatoms(d, S("source"), 2, a);
    atom_setsym(a, S(to));
    atom_setlong(a + 1, inlet);
    dictionary_appendatoms(d, S("destination"), 2, a);
    t_atom args[2];
    atom_setobj(args, patcher);
    atom_setobj(args + 1, d);
    auto* l = (t_object*)object_new_typed(S("nobox"), S("jpatchline"), 2, args);
    // The dictionary is released here whatever came back, so the caller gets the line alone, which
    // is null if it could not be made.
    object_free(d);
    return l;
}

// Reads the rectangle for one mode, "patching_rect" or "presentation_rect". It starts as zeros, so
// a call that fills nothing in gives an empty rectangle and not stray values.
t_rect rect(t_object* box, const char* kind = "patching_rect")
{
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_sym(box, S(kind), &r);
    return r;
}

void set_rect(t_object* box, t_rect r, const char* kind = "patching_rect")
{
    jbox_set_rect_for_sym(box, S(kind), &r);
}

// Returns the bend points as one flat list of x, y, x, y, so a cord with two bends gives four
// numbers and one without bends an empty list.
std::vector<double> midpoints(t_object* line)
{
    long n = 0;
    // Starting from a null pointer and a zero count leaves it to the attribute call to supply the
    // array, which this function must then free.
    t_atom* av = nullptr;
    object_attr_getvalueof(line, S("midpoints"), &n, &av);
    std::vector<double> v;
    for (long i = 0; av && i < n; i++)
        v.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return v;
}

void set_midpoints(t_object* line, std::vector<double> v)
{
    std::vector<t_atom> a(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&a[i], v[i]);
    object_attr_setvalueof(line, S("midpoints"), (long)a.size(), a.data());
}

// Gathers the guides that are direct children of the overlay layer. The pointers are borrowed: a
// mouse release or the guide timer takes guides down, so use the list before either happens and
// ask again afterwards.
std::vector<AlignmentGuideComponent*> guides(PatcherComponent* c)
{
    std::vector<AlignmentGuideComponent*> v;
    PatcherLayerComponent* layer = c->editingOverlayLayer();
    for (int i = 0; i < layer->getNumChildComponents(); i++)
        if (auto* g = dynamic_cast<AlignmentGuideComponent*>(layer->getChildComponent(i)))
            v.push_back(g);
    return v;
}

// The same search for sizing handles, in whichever layer is passed. The pointers are borrowed here
// too, and a change of selection can remove the handles.
std::vector<BoxSizingComponent*> handles_in(juce::Component* layer)
{
    std::vector<BoxSizingComponent*> v;
    for (int i = 0; i < layer->getNumChildComponents(); i++)
        if (auto* h = dynamic_cast<BoxSizingComponent*>(layer->getChildComponent(i)))
            v.push_back(h);
    return v;
}

const int kLeft = juce::ModifierKeys::leftButtonModifier;

// Each test builds its boxes first, then calls open(), then feeds mouse events in canvas positions
// that at() converts. Code that reads the modifiers straight from JUCE is tested by setting them
// by hand.
struct BoxMoving : ShownViewTest {
    void SetUp() override
    {
        setup_classes();
        // The current modifiers are static in JUCE and outlive a test, so a Shift left on by one
        // would change how the next one moves and sizes.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }
    // Lets the view clock go again after a test that held it, also when a failed assertion ended
    // that test early.
    void TearDown() override { viewclock_test_hold(0); }
    // An unlocked window of 400 by 300, snapping off unless asked for.
    void open(bool snapping = false)
    {
        // Grid snapping is off either way, so with snapping on, a box is pulled by other objects
        // alone and the expected positions need no grid in them.
        openView(true, [snapping](t_object* v) {
            object_attr_setlong(v, S("gridsnap"), 0);
            object_attr_setlong(v, S("snaptoobjects"), snapping ? 1 : 0);
        });
    }
    t_object* controller() { return jpatcher_get_controller(p.obj); }
    BoxComponent* component(t_object* box) { return canvas()->boxComponentFromBox(box); }
    // A move without a button comes first, so the view knows what lies under the pointer, a handle
    // for instance, before the button goes down.
    void press(juce::Point<float> pos, juce::ModifierKeys keys = {})
    {
        mouse(pos, keys, 0);
        mouse(pos, keys, kLeft);
    }
    void release(juce::Point<float> pos, juce::ModifierKeys keys = {})
    {
        mouse(pos, keys, 0);
        time += 1000;  // never a double click
    }
    // Down at one canvas point, one drag to another with `keys`, up there.
    void drag(double x0, double y0, double x1, double y1, juce::ModifierKeys keys = {})
    {
        // The press carries no modifiers even when keys are given: they count from the first move
        // on. The click itself is thus a plain one, and only the drag is affected by Shift or
        // Command.
        press(at(x0, y0));
        mouse(at(x1, y1), keys, kLeft);
        release(at(x1, y1), keys);
    }
};

TEST_F(BoxMoving, ShiftKeepsADragOnOneAxisUntilTheOtherPassesNineUnits)
{
    t_object* a = p.box("a", 50, 50, 40, 20, juce::Colours::red);
    open();
    // The smaller distance is dropped until it passes nine. With 40 and 8, y stays at 50; with 40
    // and 12 both count, giving 90 and 62; with 5 and 30 it is x that stays at 50.
    struct Case {
        double dx, dy, x, y;
    } cases[] = {{40, 8, 90, 50}, {40, 12, 90, 62}, {5, 30, 50, 80}, {0, 0, 50, 50}};
    for (const Case& c : cases) {
        // Every case starts from the same place, since the drag before it has moved the box.
        set_rect(a, t_rect{50, 50, 40, 20});
        drag(60, 60, 60 + c.dx, 60 + c.dy, juce::ModifierKeys::shiftModifier);
        EXPECT_EQ(rect(a).x, c.x) << c.dx << " " << c.dy;
        EXPECT_EQ(rect(a).y, c.y) << c.dx << " " << c.dy;
        EXPECT_FALSE(canvas()->isMovingBoxes());
    }
}

TEST_F(BoxMoving, AMoveCarriesTheBendPointsBetweenItsBoxesAndUndoesInOneStep)
{
    t_object* a = p.box("a", 50, 50, 40, 20, juce::Colours::red);
    t_object* b = p.box("b", 50, 150, 40, 20, juce::Colours::blue);
    t_object* line = p.cord("a", "b");
    // Two bends, at (120, 100) and (120, 120), given as a flat list.
    set_midpoints(line, {120, 100, 120, 120});
    open();
    canvas()->boxSelection.selectOnly(component(a));
    canvas()->boxSelection.addToSelection(component(b));
    // The serial number marks the top of the undo history. It must differ after the move and be
    // the same again after a single undo, which shows that boxes and bends went into one step.
    long serial = jpatchercontroller_topserialnumber(controller());
    // Two steps: distances count from the start, never from the last step.
    press(at(60, 60));
    mouse(at(70, 65), {}, kLeft);
    mouse(at(90, 80), {}, kLeft);
    release(at(90, 80));
    // The whole drag is 30 by 20, so a goes from (50, 50) to (80, 70). Had the second distance
    // been added to the first step of 10 by 5, it would stand at (90, 75).
    EXPECT_EQ(rect(a).x, 80);
    EXPECT_EQ(rect(a).y, 70);
    EXPECT_EQ(rect(b).x, 80);
    EXPECT_EQ(rect(b).y, 170);
    // Both bends shift by the same 30 and 20 as the boxes at the two ends of the cord.
    EXPECT_EQ(midpoints(line), (std::vector<double>{150, 120, 150, 140}));
    EXPECT_NE(jpatchercontroller_topserialnumber(controller()), serial);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(rect(a).x, 50);
    EXPECT_EQ(rect(a).y, 50);
    EXPECT_EQ(rect(b).y, 150);
    EXPECT_EQ(midpoints(line), (std::vector<double>{120, 100, 120, 120}));
    EXPECT_EQ(jpatchercontroller_topserialnumber(controller()), serial);
}

TEST_F(BoxMoving, ADragPastTheEdgeScrollsAFifthOfTheOvershootUpToAHundredPixels)
{
    p.box("a", 50, 50, 40, 20, juce::Colours::red);
    // The far box makes the canvas much larger than the window, so there is room to scroll.
    p.box("far", 3000, 2000, 40, 20, juce::Colours::blue);
    open();
    PatcherViewport* vp = canvas()->getViewport();
    // A fifth of 600 is 120 and of 505 is 101, both held to 100. A fifth of 50 is 10, and 4 gives
    // 0.8, which is cut to no scrolling at all.
    struct Case {
        int overshoot, step;
    } cases[] = {{600, 100}, {50, 10}, {505, 100}, {4, 0}};
    for (const Case& c : cases) {
        // Back to the origin, so each step is measured from the same position with the full width
        // still ahead.
        vp->setPatcherViewPosition(0, 0, 0);
        press(at(60, 60));
        // The overshoot is counted from the visible right edge of the viewport, but events enter
        // through the peer, so the point is converted to the coordinates of the peer's component.
        auto past = peer()->getComponent().getLocalPoint(
            vp, juce::Point<int>(vp->getMaximumVisibleWidth() + c.overshoot, 40));
        int before = vp->getViewPositionX();
        mouse(past.toFloat(), {}, kLeft);
        EXPECT_EQ(vp->getViewPositionX() - before, c.step) << c.overshoot;
        // Back inside before letting go, so the end does not scroll to the box.
        mouse(at(60, 60), {}, kLeft);
        release(at(60, 60));
    }
}

TEST_F(BoxMoving, AFixedSizeBoxSizedByItsLeftHandleKeepsItsRightEdge)
{
    t_object* f = add_box(p.obj, "fixedbox", "f", t_rect{100, 50, 40, 20});
    object_attr_setlong(f, S("presentation"), 1);
    open();
    // The eight handles belong to presentation mode, so the view is switched and left to settle
    // before the box is selected.
    object_attr_setlong(view, S("presentation"), 1);
    settle();
    canvas()->boxSelection.selectOnly(component(f));
    auto hs = handles_in(canvas()->editingOverlayLayer());
    ASSERT_EQ(hs.size(), 8u);
    BoxSizingComponent* left = nullptr;
    // Mode 7 is the handle on the left edge.
    for (auto* h : hs)
        if (h->getMode() == 7)
            left = h;
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->isActive());
    double x = 0, y = 0, w = 0, h = 0;
    left->getBoundsCanvasRelative(&x, &y, &w, &h);
    // Dragging 30 to the left asks for x 70 and width 70, and the box's oksize method cuts the
    // width to 40. The right edge must stay at 100 + 40 = 140; cutting the width alone would leave
    // it at 110.
    drag(x + w / 2, y + h / 2, x + w / 2 - 30, y + h / 2);
    t_rect r = rect(f, "presentation_rect");
    EXPECT_EQ(r.x + r.width, 140);
    EXPECT_EQ(r.width, 40);
}

TEST_F(BoxMoving, ShiftSizingATextBoxScalesItsFontAndLettingGoOfShiftRestoresIt)
{
    t_object* t = make_box_text(p.obj, "t", "pack 0 0", 50, 50);
    open();
    double font = jbox_get_fontsize(t);
    t_rect start = rect(t);
    t_atom a;
    atom_setobj(&a, t);
    // No mouse event is sent in this test, so the box under the pointer is set by hand before
    // sizing begins.
    canvas()->updateMouseNearParameters(1, component(t), 0);
    // Mode 3 is the one a drag of the patching corner handle reports. Begin, size and end are
    // called directly, so Shift has to come from JUCE's current modifiers and not from an event.
    canvas()->beginSizeBoxes(1, &a, true, 3);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    // The distance equals the starting width, so the box becomes twice as wide and the font is
    // expected to double with it.
    canvas()->sizeBoxes(start.width, 0);
    EXPECT_NEAR(jbox_get_fontsize(t), 2 * font, 0.01);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    canvas()->sizeBoxes(start.width, 0);
    // Compared exactly: without Shift the font must be the starting value itself, not one scaled
    // up and then divided back.
    EXPECT_EQ(jbox_get_fontsize(t), font);
    EXPECT_EQ(rect(t).height, start.height);
    // The drag ends with the font scaled, so that the single undo below has both a font size and a
    // width to bring back.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    canvas()->sizeBoxes(start.width, 0);
    canvas()->endSizeBoxes();
    jpatchercontroller_undo(controller());
    EXPECT_EQ(jbox_get_fontsize(t), font);
    EXPECT_EQ(rect(t).width, start.width);
}

TEST_F(BoxMoving, ASnapWithinFiveUnitsShowsAMediumBlueGuideAndTheDistance)
{
    t_object* a = p.box("a", 50, 50, 40, 20, juce::Colours::red);
    p.box("b", 200, 150, 40, 20, juce::Colours::blue);
    open(true);
    press(at(60, 60));
    // The mouse asks for x 197, three short of the left edge of b at 200, which is near enough to
    // snap.
    mouse(at(60 + 147, 60), {}, kLeft);
    EXPECT_EQ(rect(a).x, 200);
    auto gs = guides(canvas());
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_EQ(gs[0]->start.x, 200);
    EXPECT_EQ(gs[0]->end.x, 200);
    // The guide spans both boxes, from the top of a at 50 to the bottom of b at 150 + 20.
    EXPECT_EQ(std::min(gs[0]->start.y, gs[0]->end.y), 50);
    EXPECT_EQ(std::max(gs[0]->start.y, gs[0]->end.y), 170);
    juce::Image shot = gs[0]->createComponentSnapshot(gs[0]->getLocalBounds());
    juce::Colour c = shot.getPixelAt(0, shot.getHeight() / 2);
    EXPECT_EQ(c.getRed(), 0);
    // The tolerance allows for rounding when a colour with alpha 0.6 is stored in the image and
    // read back.
    EXPECT_NEAR(c.getBlue(), 205, 2);
    EXPECT_NEAR(c.getFloatAlpha(), 0.6f, 0.01f);
    // With layout bubbles on (the application's default) the label is a
    // bubble beside the box; without, it goes to the clue window.
    MyBubbleMessageComponent* label = nullptr;
    // A bubble is a desktop window of its own and not a child of the canvas, so it is looked for
    // among the desktop's components.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        if (auto* b = dynamic_cast<MyBubbleMessageComponent*>(
                juce::Desktop::getInstance().getComponent(i)))
            label = b;
    if (label) {
        // The label gives the distance after the snap, 200 - 50 = 150, not the 147 that the mouse
        // travelled.
        EXPECT_EQ(label->getText(), juce::String(juce::CharPointer_UTF8("\xce\x94x: 150 \xce\x94y: 0")));
        viewtest_save_picture(label->createComponentSnapshot(label->getLocalBounds()),
                     "box-moving-label.png");
    } else {
        EXPECT_EQ(clue_text(), "Move Object: \xce\x94x: 150 \xce\x94y: 0");
    }
    viewtest_save_picture(render(view), "box-moving-guide.png");
    release(at(60 + 147, 60));
    EXPECT_TRUE(guides(canvas()).empty());
}

TEST_F(BoxMoving, AnArrowKeyOnlyShowsExactAlignmentsAndTheGuidesLingerNineHundredFiftyMs)
{
    t_object* a = p.box("a", 50, 50, 40, 20, juce::Colours::red);
    // One key step to the right puts a at 51, exactly in line with b. The top of c at 48 is within
    // reach of a mouse snap but not aligned.
    p.box("b", 51, 150, 40, 20, juce::Colours::blue);
    p.box("c", 200, 48, 40, 20, juce::Colours::green);
    open(true);
    // With the clock held, time passes only through the steps below, so the 950 ms can be checked
    // to the millisecond however slow the machine is.
    viewclock_test_hold(1);
    canvas()->boxSelection.selectOnly(component(a));
    EXPECT_TRUE(canvas()->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::rightKey)));
    // Box c's top lies 2 units off: a key step never snaps to it.
    EXPECT_EQ(rect(a).x, 51);
    EXPECT_EQ(rect(a).y, 50);
    auto gs = guides(canvas());
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_EQ(gs[0]->start.x, 51);
    // After 949 ms the guide is still there; two more make 951 and it is gone.
    viewclock_test_step(949);
    EXPECT_EQ(guides(canvas()).size(), 1u);
    viewclock_test_step(2);
    EXPECT_TRUE(guides(canvas()).empty());
    // Each key is an undo step of its own.
    canvas()->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(rect(a).y, 51);
    // One undo takes back the down key alone: y returns to 50 while x keeps the 51 of the earlier
    // right key.
    jpatchercontroller_undo(controller());
    EXPECT_EQ(rect(a).y, 50);
    EXPECT_EQ(rect(a).x, 51);
}

TEST_F(BoxMoving, AnArrowKeyStepsByTheGridWhenExactlyOneOfGridSnapAndShiftIsOn)
{
    t_object* a = p.box("a", 50, 50, 40, 20, juce::Colours::red);
    // Different grid sizes across and down show that each key uses the spacing of its own axis.
    jpatcher_set_gridsize(p.obj, 15, 10);
    open();
    canvas()->boxSelection.selectOnly(component(a));
    // Shift reverses the grid setting for the key: either one alone steps by 15 and 10, while
    // neither or both step by a single unit.
    struct Case {
        long gridsnap;
        bool shift;
        double dx, dy;
    } cases[] = {{0, false, 1, 1}, {0, true, 15, 10}, {1, false, 15, 10}, {1, true, 1, 1}};
    for (const Case& c : cases) {
        object_attr_setlong(view, S("gridsnap"), c.gridsnap);
        set_rect(a, t_rect{50, 50, 40, 20});
        juce::ModifierKeys mods = c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        canvas()->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::rightKey, mods, 0));
        canvas()->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::downKey, mods, 0));
        EXPECT_EQ(rect(a).x, 50 + c.dx) << c.gridsnap << c.shift;
        EXPECT_EQ(rect(a).y, 50 + c.dy) << c.gridsnap << c.shift;
    }
}

TEST_F(BoxMoving, AMoveEndingOutOfSightScrollsTheBoxesIntoView)
{
    t_object* a = p.box("a", 50, 50, 40, 20, juce::Colours::red);
    p.box("far", 3000, 2000, 40, 20, juce::Colours::blue);
    open();
    canvas()->boxSelection.selectOnly(component(a));
    canvas()->beginMoveSelectedBoxes(false);
    // This puts a at (1550, 1050), far outside a window of 400 by 300. The move is driven
    // directly, so it is the end of the move that has to scroll, not a drag past the edge.
    canvas()->moveBoxes(1500, 1000);
    canvas()->endMoveBoxes();
    // The scroll is animated: it is done once the animation ends.
    ASSERT_TRUE(pump_until([&] { return !canvas()->getViewport()->isAnimating(); }));
    t_rect visible{0, 0, 0, 0};
    // The visible rectangle is in canvas units like the box, so the two can be compared without
    // converting.
    object_attr_get_rect(view, S("visiblecanvasrect"), &visible);
    t_rect r = rect(a);
    EXPECT_GE(r.x, visible.x);
    EXPECT_LE(r.x + r.width, visible.x + visible.width);
    EXPECT_GE(r.y, visible.y);
    EXPECT_LE(r.y + r.height, visible.y + visible.height);
}

TEST_F(BoxMoving, AMovedBoxStraightensACordWithinFiveUnitsAndMarksItBesideTheFarEnd)
{
    t_object* a = p.box("a", 50, 50, 40, 20, juce::Colours::red);
    t_object* b = p.box("b", 55, 150, 40, 20, juce::Colours::blue);
    auto* line = (t_jpatchline*)p.cord("a", "b");
    open(true);
    // Moving a by one leaves its cord 4 units from straight, within the five. The box is pulled on
    // to x 55, where it also lines up with b, as the two are equally wide.
    drag(60, 60, 61, 60);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    EXPECT_EQ(sx, ex);
    EXPECT_EQ(rect(a).x, rect(b).x);
    // The guide is gone with the mouse up; it is checked during the drag.
    press(at(rect(a).x + 10, 60));
    mouse(at(rect(a).x + 11, 60), {}, kLeft);
    auto gs = guides(canvas());
    ASSERT_EQ(gs.size(), 1u);
    // The guide runs 4 units to the right of the cord and stops 4 short of it at both ends, so it
    // does not cover the cord.
    EXPECT_EQ(gs[0]->start.x, ex + 4);
    EXPECT_EQ(std::min(gs[0]->start.y, gs[0]->end.y), sy + 4);
    EXPECT_EQ(std::max(gs[0]->start.y, gs[0]->end.y), ey - 4);
    release(at(rect(a).x + 11, 60));
}

TEST_F(BoxMoving, ResizingByTheRightEdgeStraightensTheCordOfAnOuterOutlet)
{
    t_object* a = add_box(p.obj, "threeoutlets", "a", t_rect{50, 50, 60, 20});
    t_object* b = p.box("b", 100, 150, 40, 20, juce::Colours::blue);
    auto* line = (t_jpatchline*)add_cord(p.obj, "a", 2, "b", 0);
    open(true);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    t_rect rb = rect(b);
    // Shifting b by sx + 2 - ex puts its inlet exactly 2 units to the right of the outlet,
    // wherever the two classes place them.
    rb.x += sx + 2 - ex;
    set_rect(b, rb);
    t_atom at;
    atom_setobj(&at, a);
    canvas()->updateMouseNearParameters(1, component(a), 0);
    canvas()->beginSizeBoxes(1, &at, true, 3);
    // Half a unit leaves a gap of 1.5, which the snap closes. The last outlet moves along with the
    // right edge, so the width becomes 60 + 2 = 62 and not 60.5.
    canvas()->sizeBoxes(0.5, 0);
    canvas()->endSizeBoxes();
    EXPECT_NEAR(rect(a).width, 62, 1e-9);
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    EXPECT_NEAR(sx, ex, 1e-9);
}

TEST_F(BoxMoving, PatchingShowsOneHandleInsideTheCornerAndPresentationEight)
{
    t_object* a = p.box("a", 50, 50, 60, 30, juce::Colours::red);
    object_attr_setlong(a, S("presentation"), 1);
    open();
    BoxComponent* bc = component(a);
    // The pointer over the bottom-right corner, inside the box.
    mouse(at(107, 75), {}, 0);
    auto* tool = dynamic_cast<BoxSizingComponent*>(canvas()->getBoxSizingTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->getParentComponent(), bc->getParentComponent());
    // The handle sits directly above its own box among the siblings, so boxes further up still
    // cover it.
    EXPECT_EQ(bc->getParentComponent()->getIndexOfChildComponent(tool),
              bc->getParentComponent()->getIndexOfChildComponent(bc) + 1);
    double x = 0, y = 0, w = 0, h = 0;
    tool->getBoundsCanvasRelative(&x, &y, &w, &h);
    EXPECT_EQ(w, 8);
    // Inside above the bottom edge, centred on the right border line.
    EXPECT_LT(y + h, 80);
    EXPECT_GE(x + w / 2, 109);
    EXPECT_LE(x + w / 2, 110);
    juce::Image shot = render(view);
    viewtest_save_picture(shot, "box-moving-handle.png");
    // Off the corner, the handle goes.
    mouse(at(70, 60), {}, 0);
    EXPECT_EQ(canvas()->getBoxSizingTool(), nullptr);
    EXPECT_TRUE(handles_in(canvas()->editingOverlayLayer()).empty());

    // Eight screen pixels at a zoom of 0.2 would be 40 canvas units, but the handle is expected to
    // stay at 10.
    object_attr_setfloat(view, S("zoomfactor"), 0.2);
    BoxSizingComponent::getBoundsCanvasRelativeForBox(bc, 4, &x, &y, &w, &h);
    EXPECT_NEAR(w, 10, 1e-9);
    object_attr_setfloat(view, S("zoomfactor"), 1.0);

    object_attr_setlong(view, S("presentation"), 1);
    settle();
    canvas()->boxSelection.selectOnly(bc);
    auto hs = handles_in(canvas()->editingOverlayLayer());
    ASSERT_EQ(hs.size(), 8u);
    int active = 0;
    for (auto* hd : hs)
        active += hd->isActive() ? 1 : 0;
    EXPECT_EQ(active, 2);  // neither growing in height nor fixed: the side edges
    viewtest_save_picture(render(view), "box-moving-presentation-handles.png");
    canvas()->boxSelection.deselectAll();
    EXPECT_TRUE(handles_in(canvas()->editingOverlayLayer()).empty());
}

TEST_F(BoxMoving, TheScaleToolDoublesAboutItsFrameAndUndoesInOneStep)
{
    t_object* a = p.box("a", 50, 50, 40, 20, juce::Colours::red);
    t_object* b = p.box("b", 150, 50, 40, 20, juce::Colours::blue);
    t_object* line = p.cord("a", "b");
    set_midpoints(line, {120, 100});
    open();
    // Kept as a helper because the selection is made again for the second half, after the undo.
    auto select_both = [&] {
        canvas()->boxSelection.selectOnly(component(a));
        canvas()->boxSelection.addToSelection(component(b));
    };
    select_both();
    // The command toggles: the first call opens the tool, the second closes it, and the third
    // opens the one used below.
    canvas()->menu_scale();
    canvas()->menu_scale();
    EXPECT_EQ(canvas()->getScaleTool(), nullptr);
    canvas()->menu_scale();
    auto* tool = dynamic_cast<BoxScalingComponent*>(canvas()->getScaleTool());
    ASSERT_NE(tool, nullptr);
    viewtest_save_picture(render(view), "box-moving-scale-tool.png");
    // The frame holds the boxes and the cord between them. Its right handle
    // dragged to twice the width, with Shift: twice the height too, centred.
    const t_rect f = tool->getFrameRect();
    // Across, sizes double from the left edge; down, they double about the middle, so the new top
    // lies half a height above the old. For a frame at (50, 50) and 50 high, x 150 goes to 250, y
    // 50 to 25 and y 100 to 125.
    const double top = f.y - f.height / 2;
    auto sx = [&](double x) { return (x - f.x) * 2 + f.x; };
    auto sy = [&](double y) { return (y - f.y) * 2 + top; };
    // The middle of the right edge, rounded to a whole unit, is where the press has to land to
    // catch the handle.
    const double hy = f.y + std::round(f.height / 2);
    drag(f.x + f.width, hy, f.x + 2 * f.width, hy, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR(rect(a).x, sx(50), 1e-9);
    EXPECT_NEAR(rect(a).y, sy(50), 1e-9);
    EXPECT_NEAR(rect(a).width, 80, 1e-9);
    EXPECT_NEAR(rect(a).height, 40, 1e-9);
    EXPECT_NEAR(rect(b).x, sx(150), 1e-9);
    EXPECT_NEAR(rect(b).height, 40, 1e-9);
    auto m = midpoints(line);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NEAR(m[0], sx(120), 1e-9);
    EXPECT_NEAR(m[1], sy(100), 1e-9);
    // Letting go leaves the same tool open, so a further drag could follow.
    ASSERT_EQ(canvas()->getScaleTool(), tool);
    viewtest_save_picture(render(view), "box-moving-scaled.png");
    jpatchercontroller_undo(controller());
    EXPECT_EQ(rect(a).width, 40);
    EXPECT_EQ(rect(a).y, 50);
    EXPECT_EQ(rect(b).x, 150);
    EXPECT_EQ(midpoints(line), (std::vector<double>{120, 100}));

    // With Command only the spacing grows.
    select_both();
    canvas()->menu_scale();
    // The tool is fetched again, since the earlier pointer need not outlive the undo and the new
    // selection. The frame measured before still applies because the undo put back the boxes and
    // the bends.
    tool = dynamic_cast<BoxScalingComponent*>(canvas()->getScaleTool());
    ASSERT_NE(tool, nullptr);
    drag(f.x + f.width, hy, f.x + 2 * f.width, hy, juce::ModifierKeys::ctrlModifier);
    // Box sizes stay at 40 while the left edge of b moves out as before. Without Shift the drag is
    // across only, so y stays at 50.
    EXPECT_EQ(rect(a).width, 40);
    EXPECT_NEAR(rect(b).x, sx(150), 1e-9);
    EXPECT_EQ(rect(b).width, 40);
    EXPECT_EQ(rect(b).y, 50);
}

}  // namespace

namespace {

TEST_F(BoxMoving, TheScaleToolScalesATextBoxsFontAndUndoRestoresIt)
{
    t_object* t = make_box_text(p.obj, "t", "pack 0 0", 50, 50);
    open();
    double font = jbox_get_fontsize(t);
    canvas()->boxSelection.selectOnly(component(t));
    canvas()->menu_scale();
    auto* tool = dynamic_cast<BoxScalingComponent*>(canvas()->getScaleTool());
    ASSERT_NE(tool, nullptr);
    // With a single box selected, the frame is as wide as the box, so its width serves as the
    // starting value for the checks below.
    const t_rect f = tool->getFrameRect();
    const double hy = f.y + std::round(f.height / 2);
    drag(f.x + f.width, hy, f.x + 2 * f.width, hy, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR(jbox_get_fontsize(t), 2 * font, 0.01);
    EXPECT_NEAR(rect(t).width, 2 * f.width, 1e-9);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(jbox_get_fontsize(t), font);
    EXPECT_EQ(rect(t).width, f.width);
}

}  // namespace

namespace {

TEST_F(BoxMoving, DraggingThePatchingHandleWidensABoxThatDoesNotGrowInHeight)
{
    t_object* a = p.box("a", 50, 50, 60, 30, juce::Colours::red);
    open();
    // The handle exists only while the pointer is near the corner, so it is called up by hovering
    // before the press.
    mouse(at(107, 75), {}, 0);
    ASSERT_NE(canvas()->getBoxSizingTool(), nullptr);
    long serial = jpatchercontroller_topserialnumber(controller());
    press(at(107, 75));
    mouse(at(127, 95), {}, kLeft);
    EXPECT_TRUE(canvas()->isSizingBoxes());
    EXPECT_EQ(canvas()->getSizingMode(), 3);
    release(at(127, 95));
    EXPECT_FALSE(canvas()->isSizingBoxes());
    // The drag is 20 by 20, yet only the width takes it, from 60 to 80. The height of 30 and the
    // left edge are kept.
    EXPECT_EQ(rect(a).width, 80);
    EXPECT_EQ(rect(a).height, 30);
    EXPECT_EQ(rect(a).x, 50);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(rect(a).width, 60);
    EXPECT_EQ(jpatchercontroller_topserialnumber(controller()), serial);
}

}  // namespace

// An application object that records its typed "docintro" message.
struct t_docrecorder {
    t_object ob;
};
// Global because the recording method is a plain function; the test empties it before the key is
// pressed.
std::vector<std::string> g_docs;

// Notes the selector and the number of atoms, so a message with the wrong arguments gives
// different text. A null selector is written as a word of its own, not read through.
void docrecorder_docintro(t_docrecorder*, t_symbol* s, long ac, t_atom*)
{
    g_docs.push_back(std::string(s ? s->name : "<none>") + " " + std::to_string(ac));
}

// The help key with no box selected once sent the typed "docintro" its
// words: the method read a selector and atoms nobody passed.
TEST_F(BoxMoving, TheHelpKeyWithNothingSelectedOpensTheIntroduction)
{
    // The class is registered once and kept in a static, so running the test again in the same
    // process does not register it twice.
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("test_docrecorder", nullptr, nullptr, sizeof(t_docrecorder), nullptr, 0);
        class_addmethod(c, (method)docrecorder_docintro, "docintro", A_GIMME, 0);
        class_register(S("nobox"), c);
    }
    open();
    auto* app = (t_object*)object_alloc(c);
    t_object* saved = S("kiv")->thing;
    S("kiv")->thing = app;
    g_docs.clear();
    // An EXPECT and not an ASSERT: on failure the test must go on, or the pointer would not be put
    // back for the tests that follow.
    EXPECT_TRUE(canvas()->keyPressedFromContentComponent(juce::KeyPress(5)));
    // The old pointer goes back before the recorder is freed, so the symbol does not point at a
    // freed object.
    S("kiv")->thing = saved;
    object_free(app);
    EXPECT_EQ(g_docs, (std::vector<std::string>{"docintro 0"}));
}
