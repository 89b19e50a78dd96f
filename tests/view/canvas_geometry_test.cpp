// canvas_geometry_test.cpp: the content's extent, zoom, scrolling and its
// animation on a held clock, the cord's hit test, and the view's geometry
// attributes with their refusals.

#include <gtest/gtest.h>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/jpatcher_accessors.h"
#include "patcher/patchline_internal.h"
#include "view/view_clock.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Starts with no array, so the getter allocates one, which is freed here. An attribute that cannot
// be read gives an empty list.
std::vector<double> doubles(t_object* o, const char* attr)
{
    long n = 0;
    t_atom* a = nullptr;
    std::vector<double> v;
    if (!object_attr_getvalueof(o, S(attr), &n, &a))
        for (long i = 0; i < n; i++)
            v.push_back(atom_getfloat(a + i));
    if (a)
        sysmem_freeptr(a);
    return v;
}

// The list goes through with whatever length it has, so a test can send too few values and look at
// the returned error.
t_kiv_err set_doubles(t_object* o, const char* attr, std::vector<double> v)
{
    std::vector<t_atom> a(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&a[i], v[i]);
    return object_attr_setvalueof(o, S(attr), (long)a.size(), a.data());
}

// Keeps the views a test makes in a list and frees them in TearDown, while p still exists. The
// clock is let go last, so a test that held it does not stop the time for the next one.
struct CanvasGeometry : ::testing::Test {
    void SetUp() override { viewtest_setup(); }
    void TearDown() override
    {
        for (t_object* v : views)
            object_free(v);
        viewclock_test_hold(0);
    }
    t_object* make_view()
    {
        t_object* v = p.view("");
        views.push_back(v);
        return v;
    }
    static PatcherComponent* canvas(t_object* v) { return rec(v)->canvas; }
    // The canvas point at the viewport's top-left.
    static juce::Point<double> top_left(t_object* v)
    {
        // The view position is in pixels of the content, whose corner moves when a box goes left
        // of or above the origin. Converting it to a canvas point makes positions taken before and
        // after such a change comparable.
        auto pos = canvas(v)->getViewport()->getViewPosition();
        double x = 0, y = 0;
        canvas(v)->componentPositionToCanvas(canvas(v)->getContent(), pos.x, pos.y, &x, &y);
        return {x, y};
    }
    ViewPatcher p;
    std::vector<t_object*> views;
};

TEST_F(CanvasGeometry, AnEmptyCanvasCoversTheViewFromTheOrigin)
{
    t_object* v = make_view();
    PatcherComponent* c = canvas(v);
    EXPECT_GE(c->getContent()->getWidth(), 400);
    EXPECT_GE(c->getContent()->getHeight(), 300);
    int x = -1, y = -1;
    c->canvasToComponentPosition(c->getContent(), 0, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(CanvasGeometry, ABoxLeftAndAboveTheOriginExtendsTheContentWithoutAJump)
{
    p.box("a", 100, 100, 50, 50, juce::Colours::red);
    t_object* v = make_view();
    PatcherComponent* c = canvas(v);
    auto before = top_left(v);
    p.box("neg", -100, -50, 40, 40, juce::Colours::blue);
    c->doUpdateBounds();
    // The new box becomes the content's top-left corner, so canvas point -100, -50 maps to 0, 0.
    // The origin is then 100 right and 50 down in the content, and the scroll position has to move
    // by as much to keep showing the same canvas point.
    int x = -1, y = -1;
    c->canvasToComponentPosition(c->getContent(), -100, -50, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(top_left(v), before);
}

TEST_F(CanvasGeometry, ZoomSnapsToOneAndIgnoresTinyChanges)
{
    t_object* v = make_view();
    PatcherComponent* c = canvas(v);
    c->ZoomTo(1.005);
    EXPECT_EQ(c->getZoomFactor(), 1.0);
    c->ZoomTo(2.0);
    c->ZoomTo(2.0005);
    EXPECT_EQ(c->getZoomFactor(), 2.0);
}

TEST_F(CanvasGeometry, ZoomKeepsTheSelectionsCentreMidViewport)
{
    t_object* a = p.box("a", 100, 100, 50, 50, juce::Colours::red);
    t_object* b = p.box("b", 200, 150, 50, 50, juce::Colours::red);
    t_object* v = make_view();
    PatcherComponent* c = canvas(v);
    c->boxSelection.addToSelection(c->boxComponentFromBox(a));
    c->boxSelection.addToSelection(c->boxComponentFromBox(b));
    object_attr_setfloat(v, S("zoomfactor"), 2.0);
    int x = 0, y = 0;
    // The boxes span 100 to 250 across and 100 to 200 down, so their common centre is 175, 150.
    // One pixel of slack covers the rounding to whole positions.
    c->canvasToComponentPosition(c->getViewport(), 175, 150, &x, &y);
    EXPECT_NEAR(x, c->getViewport()->getMaximumVisibleWidth() / 2, 1);
    EXPECT_NEAR(y, c->getViewport()->getMaximumVisibleHeight() / 2, 1);
}

TEST_F(CanvasGeometry, AnAnimatedScrollStepsByWhatIsLeftOverThePeriodsLeft)
{
    p.box("far", 2000, 0, 40, 40, juce::Colours::red);
    t_object* v = make_view();
    PatcherViewport* vp = canvas(v)->getViewport();
    // From here time moves by viewclock_test_step(), so the position after each period is exact.
    viewclock_test_hold(1);
    t_pt to{101, 0};
    object_method(v, S("scrollto"), &to, (void*)1);
    EXPECT_EQ(vp->getViewPositionX(), 0);
    // The patcher's view position is already the target while the viewport itself has not moved
    // yet.
    EXPECT_EQ(vp->getPatcherViewPositionX(), 101);
    std::vector<int> steps;
    // Each period covers the remaining distance divided by the periods left: 101 / 5 leads to 20,
    // 81 / 4 to 40, 61 / 3 to 60, 41 / 2 = 20.5 is rounded up and leads to 81, and the last 20
    // reach 101. Dividing what is left keeps the rounding errors from piling up at the end.
    for (int i = 0; i < 6; i++) {
        viewclock_test_step(33);
        steps.push_back(vp->getViewPositionX());
    }
    // 200 ms: five whole periods, then the rest at once.
    EXPECT_EQ(steps, (std::vector<int>{20, 40, 60, 81, 101, 101}));
    EXPECT_FALSE(vp->isAnimating());

    vp->setPatcherViewPosition(0, 0, 0);
    object_method(v, S("scrollto"), &to, (void*)1);
    viewclock_test_step(33);
    viewclock_test_step(33);
    ASSERT_EQ(vp->getViewPositionX(), 40);
    t_pt further{200, 0};
    // A new target during the animation starts a fresh run of five periods from 40, with no jump
    // back to the start or on to the old target.
    object_method(v, S("scrollto"), &further, (void*)1);
    viewclock_test_step(33);
    EXPECT_EQ(vp->getViewPositionX(), 72);  // (200 - 40) / 5 from where it stood
    viewclock_test_step(300);
    EXPECT_EQ(vp->getViewPositionX(), 200);
    EXPECT_FALSE(vp->isAnimating());
}

TEST_F(CanvasGeometry, ScrollingToShowAVisibleRectangleStaysPut)
{
    p.box("far", 2000, 2000, 40, 40, juce::Colours::red);
    t_object* v = make_view();
    PatcherViewport* vp = canvas(v)->getViewport();
    t_rect shown{10, 10, 50, 50};
    object_method(v, S("scrollviewtoshow"), &shown, (void*)0);
    EXPECT_EQ(vp->getViewPosition(), juce::Point<int>(0, 0));
    t_rect away{1000, 500, 50, 50};
    object_method(v, S("scrollviewtoshow"), &away, (void*)0);
    auto tl = top_left(v);
    EXPECT_LE(tl.x, 1000);
    EXPECT_GE(tl.x + vp->getMaximumVisibleWidth(), 1050);
    EXPECT_LE(tl.y, 500);
    EXPECT_GE(tl.y + vp->getMaximumVisibleHeight(), 550);
    // Larger than the view: its left and top edges show.
    t_rect large{900, 700, 1000, 1000};
    object_method(v, S("scrollviewtoshow"), &large, (void*)0);
    EXPECT_EQ(top_left(v), juce::Point<double>(900, 700));
}

TEST_F(CanvasGeometry, TheCordsToleranceSquareRoundsHalfToEvenAndIsNeverEmpty)
{
    // The side is 3 times the zoom, rounded, with 1 as the least. Halves go to the even number:
    // 1.5 gives 4.5 and so 4, 2.5 gives 7.5 and so 8. At 0.1 the 0.3 rounds to 0 and is raised to
    // 1.
    struct Case {
        double zoom;
        int side;
    } cases[] = {{1.0, 3}, {1.5, 4}, {0.1, 1}, {0.5, 2}, {2.5, 8}, {0.0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(patchline_tolerance(c.zoom), c.side) << c.zoom;
}

TEST_F(CanvasGeometry, ACordIsHitOnlyWhereItAnswersASegment)
{
    p.box("a", 0, 0, 20, 20, juce::Colours::red);
    p.box("b", 200, 200, 20, 20, juce::Colours::red);
    p.cord("a", "b");
    t_object* v = make_view();
    PatcherComponent* c = canvas(v);
    ASSERT_EQ(c->lineComponents().size(), 1u);
    PatchlineComponent* lc = c->lineComponents()[0];
    auto b = lc->getBounds();
    // The bounds have to be wide enough for their corner to be far from the diagonal; otherwise
    // the miss below would prove nothing.
    ASSERT_GT(b.getWidth(), 50);
    // A corner of the bounds, far off the diagonal cord: the cord answers -1.
    long seg = 99;
    EXPECT_FALSE(lc->hitTest(b.getWidth() - 3, 3, &seg));
    // On the cord's own path (its middle) it answers a segment.
    t_rect r{0, 0, 0, 0};
    jpatchline_getbounds((t_jpatchline*)lc->getObject(), &r);
    int mx = 0, my = 0;
    c->canvasToComponentPosition(lc, r.x + r.width / 2, r.y + r.height / 2, &mx, &my);
    // Negative on purpose, so a segment of 0 or more must come from the call.
    seg = -5;
    EXPECT_TRUE(lc->hitTest(mx, my, &seg));
    EXPECT_GE(seg, 0);
    // A band round the whole cord takes it without asking it.
    seg = 42;
    EXPECT_TRUE(lc->intersects(b.expanded(5), &seg));
    EXPECT_EQ(seg, 42);
}

TEST_F(CanvasGeometry, FittingACanvasRectangleZooms)
{
    p.box("far", 1000, 1000, 40, 40, juce::Colours::red);
    t_object* v = make_view();
    ASSERT_EQ(set_doubles(v, "visiblecanvasrect", {0, 0, 800, 600}), 0);
    EXPECT_LT(object_attr_getfloat(v, S("zoomfactor")), 1.0);
    // Just over 1 by the size alone; below 1 once the scroll bars take room.
    ASSERT_EQ(set_doubles(v, "visiblecanvasrect", {0, 0, 398, 298}), 0);
    EXPECT_EQ(object_attr_getfloat(v, S("zoomfactor")), 1.0);
    // Nothing to fit: refused, the zoom kept.
    object_attr_setfloat(v, S("zoomfactor"), 1.5);
    EXPECT_EQ(set_doubles(v, "visiblecanvasrect", {0, 0, 0, 100}), -1);
    EXPECT_EQ(set_doubles(v, "visiblecanvasrect", {0, 0, 100, -4}), -1);
    // The zoom was set to 1.5 and not 1, so a refused value that reset it would be noticed.
    EXPECT_EQ(object_attr_getfloat(v, S("zoomfactor")), 1.5);
}

// An owner that answers for the view's rectangle.
struct t_rectowner {
    t_object ob;
};

// Returning 1 says the rectangle was filled in; the view then reports it in place of the patcher's
// default.
long rectowner_getrect(t_rectowner*, t_object*, t_rect* r)
{
    *r = t_rect{1, 2, 3, 4};
    return 1;
}

TEST_F(CanvasGeometry, AHiddenViewsRectIsTheDefaultRectAndAnOwnersAnswerWins)
{
    t_object* v = make_view();
    t_rect d{0, 0, 0, 0};
    jpatcher_get_defrect(p.obj, &d);
    EXPECT_EQ(doubles(v, "rect"), (std::vector<double>{d.x, d.y, d.width, d.height}));

    static t_class* c = nullptr;
    if (!c) {
        c = class_new("rectowner", nullptr, nullptr, (long)sizeof(t_rectowner), nullptr, 0, 0);
        class_addmethod(c, (method)rectowner_getrect, "getrect", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    auto* owner = (t_object*)object_alloc(c);
    t_atom a[2];
    atom_setobj(a, p.obj);
    atom_setobj(a + 1, owner);
    t_object* owned = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(owned, nullptr);
    views.push_back(owned);
    EXPECT_EQ(doubles(owned, "rect"), (std::vector<double>{1, 2, 3, 4}));
    // The view is freed before its owner, which it may still ask, and taken off the list so
    // TearDown does not free it a second time.
    object_free(owned);
    views.pop_back();
    object_free(owner);
}

TEST_F(CanvasGeometry, BadValuesAreRefusedAndChangeNothing)
{
    t_object* v = make_view();
    auto rect = doubles(v, "rect");
    EXPECT_EQ(set_doubles(v, "rect", {1, 2, 3}), -1);
    EXPECT_EQ(doubles(v, "rect"), rect);
    EXPECT_EQ(set_doubles(v, "windowrect", {1, 2}), -1);

    char h = rec(v)->enablehscroll;
    t_atom f;
    // The refused value is the opposite of the current one, so accepting it would show. The same
    // change as a long atom goes through below: the type is what is refused.
    atom_setfloat(&f, h ? 0.0 : 1.0);
    EXPECT_EQ(object_attr_setvalueof(v, S("enablehscroll"), 1, &f), -1);
    EXPECT_EQ(rec(v)->enablehscroll, h);
    t_atom i;
    atom_setlong(&i, h ? 0 : 1);
    EXPECT_EQ(object_attr_setvalueof(v, S("enablehscroll"), 1, &i), 0);
    EXPECT_EQ(rec(v)->enablehscroll, h ? 0 : 1);
    EXPECT_EQ(canvas(v)->getViewport()->isHorizontalScrollBarShown(), !h);

    EXPECT_EQ(object_attr_setvalueof(v, S("zoomfactor"), 0, nullptr), -1);
    EXPECT_EQ(object_attr_getfloat(v, S("zoomfactor")), 1.0);
}

TEST_F(CanvasGeometry, ATingeHoldsASecondThenFadesAndGoes)
{
    t_object* v = make_view();
    PatcherComponent* c = canvas(v);
    viewclock_test_hold(1);
    t_rect r{50, 50, 100, 40};
    // A SafePointer turns null when its component is deleted, so the test can ask whether the
    // tinge is gone without touching freed memory.
    juce::Component::SafePointer<TingeComponent> t(c->tinge(&r, false, false, false));
    ASSERT_NE(t.getComponent(), nullptr);
    // Grown by 4 on every side.
    int x = 0, y = 0;
    c->canvasToComponentPosition(t->getParentComponent(), 46, 46, &x, &y);
    EXPECT_EQ(t->getBounds(), juce::Rectangle<int>(x, y, 108, 48));
    viewclock_test_step(999);
    EXPECT_EQ(t->alpha, 0.5);
    viewclock_test_step(1);
    EXPECT_TRUE(t->fading);
    // The first fade step comes at 1000 ms: 0.5 - 0.05. Nine more steps take the rest in 900 ms,
    // so the 1200 below are enough even if rounding leaves a trace for one more step.
    EXPECT_NEAR(t->alpha, 0.45, 1e-9);
    // 0.05 a step every 100 ms, then gone once nothing is left.
    viewclock_test_step(1200);
    EXPECT_EQ(t.getComponent(), nullptr);
    EXPECT_EQ(c->transientTinge, nullptr);

    // A persistent one stays until told to fade; a new transient one
    // replaces the old transient one only.
    TingeComponent* kept = c->tinge(&r, false, false, true);
    juce::Component::SafePointer<TingeComponent> first(c->tinge(&r, false, false, false));
    c->tinge(&r, false, false, false);
    EXPECT_EQ(first.getComponent(), nullptr);
    juce::Component::SafePointer<TingeComponent> k(kept);
    viewclock_test_step(5000);
    ASSERT_NE(k.getComponent(), nullptr);
    PatcherComponent::fadeTinge(kept);
    viewclock_test_step(1200);
    EXPECT_EQ(k.getComponent(), nullptr);
    // One left running goes with the canvas.
    c->tinge(&r, false, false, true);
}

TEST_F(CanvasGeometry, ADisabledCanvasIsCoveredAndTheCoverFollowsItsSize)
{
    t_object* v = make_view();
    PatcherComponent* c = canvas(v);
    c->setPatcherDisabled(true);
    ASSERT_TRUE(c->isPatcherDisabled());
    // The last child is the topmost one, and the cover is found there.
    juce::Component* screen = c->getChildComponent(c->getNumChildComponents() - 1);
    EXPECT_EQ(screen->getBounds(), c->getLocalBounds());
    c->setSize(500, 320);
    EXPECT_EQ(screen->getBounds(), juce::Rectangle<int>(0, 0, 500, 320));
    bool self = false, children = false;
    // Taking clicks for itself and its children is what keeps the mouse from the canvas
    // underneath.
    screen->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self && children);
    EXPECT_TRUE(screen->isAlwaysOnTop());
    c->setPatcherDisabled(false);
    EXPECT_FALSE(c->isPatcherDisabled());
    c->setPatcherDisabled(true);  // goes with the canvas
}

TEST_F(CanvasGeometry, PresentationFadesBoxesOutAndInOverThePatchersTime)
{
    t_object* a = p.box("a", 100, 100, 50, 50, juce::Colours::red);
    t_object* shown = p.box("s", 200, 100, 50, 50, juce::Colours::red);
    object_attr_setlong(shown, S("presentation"), 1);
    object_attr_setlong(p.obj, S("boxanimatetime"), 200);
    t_object* v = make_view();
    PatcherComponent* c = canvas(v);
    BoxComponent* bc = c->boxComponentFromBox(a);
    viewclock_test_hold(1);
    object_attr_setlong(v, S("presentation"), 1);
    EXPECT_FALSE(bc->isVisible());
    EXPECT_TRUE(c->boxComponentFromBox(shown)->isVisible());
    object_attr_setlong(v, S("presentation"), 0);
    EXPECT_TRUE(bc->isVisible());
    // Visible again at once but fully transparent: the fade starts at 0 and runs over the 200 ms
    // of boxanimatetime, so 100 ms land in between and 300 are past the end.
    EXPECT_EQ(bc->getAlpha(), 0.0f);
    viewclock_test_step(100);
    EXPECT_GT(bc->getAlpha(), 0.0f);
    EXPECT_LT(bc->getAlpha(), 1.0f);
    viewclock_test_step(200);
    EXPECT_EQ(bc->getAlpha(), 1.0f);
    // Where the box belongs, once the fade is over.
    int x = 0, y = 0;
    // 97 is 100 - 3: the component reaches 3 units past the box's rectangle on its left and top.
    c->canvasToComponentPosition(bc->getParentComponent(), 97, 97, &x, &y);
    EXPECT_EQ(bc->getPosition(), juce::Point<int>(x, y));
}

TEST_F(CanvasGeometry, AViewNotOnScreenHasTheScaleOfOne)
{
    t_object* v = make_view();
    // 0 to start with, so the 1 has to come from the view.
    double scale = 0;
    object_method(v, S("getdevicescalefactor"), &scale);
    EXPECT_EQ(scale, 1.0);
}

}  // namespace
