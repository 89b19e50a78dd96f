// view_test.cpp: views without a window: the view object and its
// settings from the patcher, the canvas's coordinate spaces, painting into
// an image, the model's notifications, and bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "view/view_fixture.h"

namespace {

// Tests views that are made without a window of their own: each is built from a patcher, then
// inspected through its record, its canvas and images rendered in memory. The test boxes write
// what they hear to a shared log, which the fixture clears first, so the log shows which messages
// a view passed on. Tests change the patcher after the view exists to see the canvas follow. They
// free their views themselves, except where freeing the patcher takes the view along.
t_symbol* S(const char* s) { return gensym(s); }

// Any two of these differ by far more than the tolerance of near() in at least one channel, so a
// match names one colour.
const juce::Colour kRed(220, 30, 30), kGreen(30, 180, 60), kBlue(40, 60, 220),
    kGrey(90, 90, 90);

// Each channel may be off by at most 7: 90 matches 97 but not 98. Alpha is ignored, so tests that
// care about transparency check it apart.
bool near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) < 8 && std::abs(a.getGreen() - b.getGreen()) < 8 &&
           std::abs(a.getBlue() - b.getBlue()) < 8;
}

struct View : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        viewtest_log().clear();
    }
    ViewPatcher p;
};

// Three boxes, one of them on the background layer under the other two,
// and a cord.
struct ThreeBoxes : View {
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to be called here, and first, before
        // boxes are added.
        View::SetUp();
        p.box("a", 20, 20, 100, 60, kRed);
        p.box("b", 200, 40, 80, 80, kGreen);
        // Added last but on the background layer, so a test can tell layering from mere order of
        // creation.
        p.box("bg", 10, 10, 300, 200, kGrey, true);
        p.cord("a", "b");
    }
};

TEST_F(ThreeBoxes, AViewWithoutHolderTakesItsSettingsFromThePatcher)
{
    t_object* v = p.view();
    ASSERT_NE(v, nullptr);
    t_patcherview* x = rec(v);
    EXPECT_EQ(x->holder, nullptr);
    EXPECT_EQ(object_attr_getobj(v, S("viewownswindow")), nullptr);
    EXPECT_EQ(object_attr_getobj(v, S("patcher")), p.obj);
    EXPECT_EQ(jpatcher_get_firstview(p.obj), v);
    EXPECT_EQ(x->canvas->boxComponents().size(), 3u);
    EXPECT_EQ(x->canvas->lineComponents().size(), 1u);
    // Locked for good: the setter takes a value and keeps the lock.
    EXPECT_EQ(object_attr_getchar(v, S("locked")), 1);
    // The result 0 reports success although the value is not taken over; the next line shows that
    // the view is still locked.
    EXPECT_EQ(object_attr_setchar(v, S("locked"), 0), 0);
    EXPECT_EQ(object_attr_getchar(v, S("locked")), 1);
    EXPECT_EQ(x->canvas->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    object_free(v);
    // A freed view unlinks itself from its patcher, so the patcher keeps no pointer to it.
    EXPECT_EQ(jpatcher_get_firstview(p.obj), nullptr);
}

TEST_F(View, AHelpFileOpensAtOneHundredWithItsOwnSize)
{
    auto* jp = reinterpret_cast<t_jpatcher*>(p.obj);
    t_rect r{300, 250, 320, 200};
    jpatcher_set_defrect(p.obj, &r);
    jp->ishelpfile = 1;
    t_object* v = p.view();
    // The position 300, 250 gives way to 100, 100, while the size 320 by 200 is kept.
    EXPECT_EQ(rec(v)->canvas->getBounds(), juce::Rectangle<int>(100, 100, 320, 200));
    object_free(v);
}

TEST_F(View, GridAndBarSwitchesFollowThePatcher)
{
    auto* jp = reinterpret_cast<t_jpatcher*>(p.obj);
    struct Case {
        // The first field is the patcher's setting, the second the switch expected in the view: 1
        // turns it off and 2 turns it on.
        char gridonopen, grid;
    };
    // 0 takes the preference: there is none without the application object.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}}) {
        jp->gridonopen = c.gridonopen;
        jp->gridsnaponopen = c.gridonopen;
        // Settings are taken over when a view is made, so every case needs a new one.
        t_object* v = p.view();
        EXPECT_EQ(rec(v)->grid, c.grid) << (int)c.gridonopen;
        EXPECT_EQ(rec(v)->gridsnap, c.grid) << (int)c.gridonopen;
        object_free(v);
    }
    jp->statusbarvisible = 2;
    jp->toolbarvisible = 1;
    // The status bar and toolbar settings stay as they are for both views below. Only the toolbar
    // id changes, and the status bar appears with the second.
    jp->toolbarid = S("");
    t_object* v = p.view();
    EXPECT_EQ(rec(v)->statusbarvisible, 0);
    object_free(v);
    jp->toolbarid = S("standard");
    v = p.view();
    EXPECT_EQ(rec(v)->statusbarvisible, 1);
    object_free(v);
}

// Start-ups without a display (tests, benchmarks, fuzz targets) register the
// view class too: that must not open one, or they would take ":0.0".
TEST(ViewClass, StartsWithoutOpeningTheDisplay)
{
    viewtest_setup();
    EXPECT_FALSE(viewtest_display_open_after_start());
}

// ---- coordinate spaces ----

struct Rect : ZoomableComponent {
    Rect(ZoomController* zc, double x, double y, double w, double h)
        : ZoomableComponent(zc), r{x, y, w, h}
    {
    }
    // Fixed bounds in canvas units. updateComponentBounds asks for them here and turns them into
    // whole world pixels.
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override
    {
        *x = r[0];
        *y = r[1];
        *w = r[2];
        *h = r[3];
    }
    double r[4];
};

TEST_F(View, CanvasAndWorldConvertWithTheZoom)
{
    t_object* v = p.view();
    PatcherComponent* c = rec(v)->canvas;
    ZoomController* zc = c->getZoomController();
    // The canvas origin lies at 32768 in world pixels, which leaves room for canvas coordinates
    // below zero.
    EXPECT_EQ(zc->canvasToWorld(0, 0), juce::Point<int>(32768, 32768));
    zc->ZoomTo(2.0);
    // At zoom 2, 10.2 becomes 20.4 and lands on 32788; -3.3 becomes -6.6 and lands on 32761.
    EXPECT_EQ(zc->canvasToWorld(10.2, -3.3), juce::Point<int>(32788, 32761));
    double x = 0, y = 0;
    zc->worldToCanvas(32788, 32761, &x, &y);
    // The way back starts from whole pixels: 20 / 2 is 10 and -7 / 2 is -3.5, so the fractions
    // lost above do not return.
    EXPECT_DOUBLE_EQ(x, 10.0);
    EXPECT_DOUBLE_EQ(y, -3.5);
    zc->ZoomTo(1.0);
    // Each edge is rounded on its own: 0.3 to 0, 10.7 to 11.
    Rect r(zc, 0.3, 0, 10.4, 5);
    c->boxLayer()->addAndMakeVisible(r);
    r.updateComponentBounds();
    // Rounding the width 10.4 by itself would give 10 and could leave a gap beside a neighbour
    // that starts at 10.7.
    EXPECT_EQ(r.getWidth(), 11);
    EXPECT_EQ(r.getX(), 32768);
    // r lives on the stack, so it leaves the layer before the view and its canvas are freed.
    c->boxLayer()->removeChildComponent(&r);
    object_free(v);
}

TEST_F(View, TheBoxInsetIsThreeDevicePixelsRounded)
{
    p.box("a", 0, 0, 20, 20, kBlue);
    t_object* v = p.view();
    PatcherComponent* c = rec(v)->canvas;
    BoxComponent* bc = c->boxComponentFromBox(p.byid("a"));
    ASSERT_NE(bc, nullptr);
    struct Case {
        double zoom;
        int inset, size;
    };
    // At zoom 1 the component is 20 + 2 * 3 = 26 wide. At 1.5 the inset 4.5 rounds to 5 and the
    // box is 30, which makes 40.
    for (Case k : {Case{1.0, 3, 26}, Case{1.5, 5, 40}}) {
        c->getZoomController()->ZoomTo(k.zoom);
        // Sized after the zoom, which resizes the component. The image starts cleared, so alpha 0
        // later means that nothing was painted there.
        juce::Image image(juce::Image::ARGB, bc->getWidth(), bc->getHeight(), true);
        {
            // The inner scope ends the Graphics object, and with it the drawing, before pixels are
            // read.
            juce::Graphics g(image);
            bc->paintEntireComponent(g, false);
        }
        EXPECT_EQ(bc->getWidth(), k.size) << k.zoom;
        EXPECT_EQ(image.getPixelAt(k.inset - 1, k.inset - 1).getAlpha(), 0) << k.zoom;
        EXPECT_TRUE(near(image.getPixelAt(k.inset, k.inset), kBlue)) << k.zoom;
        // The last painted pixel: 26 - 3 - 1 = 22 at zoom 1 and 40 - 5 - 1 = 34 at 1.5. The one
        // after it must be clear.
        int last = bc->getWidth() - k.inset - 1;
        EXPECT_TRUE(near(image.getPixelAt(last, last), kBlue)) << k.zoom;
        EXPECT_EQ(image.getPixelAt(last + 1, last + 1).getAlpha(), 0) << k.zoom;
    }
    object_free(v);
}

// ---- painting ----

TEST_F(ThreeBoxes, ARenderShowsEachBoxInItsColourTheBackgroundBehind)
{
    t_object* v = p.view();
    juce::Image image = render(v);
    // To look at: KIV_VIEW_PICTURES names a folder for the picture.
    if (const char* dir = std::getenv("KIV_VIEW_PICTURES"))
        jgraphics_write_image_to_png(image, (std::string(dir) + "/three_boxes.png").c_str());
    ASSERT_EQ(image.getWidth(), 400);
    ASSERT_EQ(image.getHeight(), 300);
    // The first two points lie inside bg as well, so seeing red and green there proves that bg is
    // behind. The point 150, 150 is in bg alone, and 350, 250 is outside the boxes.
    EXPECT_TRUE(near(image.getPixelAt(60, 50), kRed));
    EXPECT_TRUE(near(image.getPixelAt(240, 80), kGreen));
    EXPECT_TRUE(near(image.getPixelAt(150, 150), kGrey));
    EXPECT_TRUE(near(image.getPixelAt(350, 250), juce::Colours::white));
    // Every box painted with the view's context, which is gone afterwards.
    auto& log = viewtest_log();
    for (const char* id : {"a", "b", "bg"})
        EXPECT_NE(std::find(log.begin(), log.end(), std::string(id) + " paint"), log.end()) << id;
    EXPECT_EQ(patcherview_get_jgraphics(v), nullptr);
    object_free(v);
}

// The context is set while a box paints, and only then.
t_object* s_paintview = nullptr;
bool s_hadcontext = false;
void context_probe(t_viewtestbox*, t_object* view)
{
    // Both conditions count: a context must be set, and the view handed to the box must be the one
    // being rendered.
    s_hadcontext = patcherview_get_jgraphics(view) != nullptr && view == s_paintview;
}

TEST_F(View, TheContextIsSetForTheBoxThatPaints)
{
    p.box("a", 20, 20, 40, 40, kRed);
    t_object* v = p.view();
    s_paintview = v;
    // The probe takes the class's paint method for one render.
    t_class* c = class_findbyname(S("box"), S("viewtestbox"));
    t_messlist* m = class_mess(c, S("paint"));
    ASSERT_NE(m, nullptr);
    // The entry belongs to the class, so the swap affects every test box. The old function goes
    // back right after the render, before the expectations, so later tests paint as usual.
    method saved = m->fn;
    m->fn = (method)context_probe;
    render(v);
    m->fn = saved;
    EXPECT_TRUE(s_hadcontext);
    EXPECT_EQ(patcherview_get_jgraphics(v), nullptr);
    EXPECT_EQ(patcherview_get_jgraphics(nullptr), nullptr);
    EXPECT_EQ(patcherview_set_jgraphics(nullptr, nullptr), -1);
    object_free(v);
}

// ---- model notifications ----

int index_in_parent(juce::Component* c)
{
    // JUCE paints children in index order, so a higher index lies in front. Indices compare only
    // within one parent.
    return c->getParentComponent()->getIndexOfChildComponent(c);
}

TEST_F(ThreeBoxes, NewBoxesStackAsThePatcherListsThem)
{
    t_object* v = p.view();
    PatcherComponent* c = rec(v)->canvas;
    // Looks the component up afresh on each call, so it also finds boxes added after the view was
    // made.
    auto comp = [&](const char* id) { return c->boxComponentFromBox(p.byid(id)); };
    EXPECT_EQ(comp("bg")->getParentComponent(), c->backgroundBoxLayer());
    EXPECT_EQ(comp("a")->getParentComponent(), c->boxLayer());
    // The view exists already and is not told directly; the component must come from the patcher's
    // own notice.
    p.box("c", 40, 40, 30, 30, kBlue);
    ASSERT_NE(comp("c"), nullptr);
    EXPECT_GT(index_in_parent(comp("c")), index_in_parent(comp("b")));
    p.box("bg2", 0, 0, 50, 50, kGrey, true);
    ASSERT_NE(comp("bg2"), nullptr);
    EXPECT_EQ(comp("bg2")->getParentComponent(), c->backgroundBoxLayer());
    EXPECT_GT(index_in_parent(comp("bg2")), index_in_parent(comp("bg")));
    // The new box heard of the view it went into.
    auto& log = viewtest_log();
    EXPECT_NE(std::find(log.begin(), log.end(), "c newpatcherview"), log.end());
    object_free(v);
}

TEST_F(ThreeBoxes, FreeingABoxDropsItsComponentAndFreeingThePatcherItsViews)
{
    t_object* v = p.view();
    PatcherComponent* c = rec(v)->canvas;
    t_object* b = p.byid("b");
    object_free(b);
    EXPECT_EQ(c->boxComponentFromBox(b), nullptr);
    EXPECT_EQ(c->boxComponents().size(), 2u);
    // The cord went with its box.
    EXPECT_EQ(c->lineComponents().size(), 0u);
    // Cleared so that the message found below can only come from freeing the patcher.
    viewtest_log().clear();
    // The view goes with its patcher, so v is not freed here, and neither v nor c may be used
    // afterwards.
    object_free(p.obj);
    // The fixture still holds p, which must not be left pointing at the freed patcher.
    p.obj = nullptr;
    auto& log = viewtest_log();
    EXPECT_NE(std::find(log.begin(), log.end(), "a freepatcherview"), log.end());
}

// ---- bad input ----

TEST_F(View, BadArgumentsMakeNoViewOrNoHolder)
{
    // Three ways to give no patcher: no argument, a symbol in place of an object, and a null
    // object. Each makes no view at all.
    EXPECT_EQ(object_new_typed(S("nobox"), S("patcherview"), 0, nullptr), nullptr);
    t_atom a;
    atom_setsym(&a, S("jpatcher"));
    EXPECT_EQ(object_new_typed(S("nobox"), S("patcherview"), 1, &a), nullptr);
    atom_setobj(&a, nullptr);
    EXPECT_EQ(object_new_typed(S("nobox"), S("patcherview"), 1, &a), nullptr);
    // An unknown holder class is milder than a missing patcher: the view is made, but it has no
    // holder and owns none.
    t_object* v = p.view("nosuchholderclass");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(rec(v)->holder, nullptr);
    EXPECT_EQ(rec(v)->ownsholder, 0);
    // Without holder the view answers for its window itself.
    EXPECT_EQ(object_method(v, S("getwind")), v);
    object_free(v);
}

TEST_F(ThreeBoxes, BoxNotificationsWithoutNameOrBoxDoNothing)
{
    t_object* v = p.view();
    PatcherComponent* c = rec(v)->canvas;
    // First a free notice without a box, then a box without a notice name. Neither may remove a
    // component, so the count stays at three.
    object_method(v, S("boxnotify"), S("free"), nullptr);
    object_method(v, S("boxnotify"), nullptr, p.byid("a"));
    EXPECT_EQ(c->boxComponents().size(), 3u);
    // Not a message of text: one atom sent by name reaches nothing.
    t_atom a;
    atom_setsym(&a, S("free"));
    object_method_typed(v, S("boxnotify"), 1, &a, nullptr);
    EXPECT_EQ(c->boxComponents().size(), 3u);
    // A well-formed notice, but not one that adds or removes a box.
    object_method(v, S("boxnotify"), S("varname_set"), p.byid("a"));
    EXPECT_EQ(c->boxComponents().size(), 3u);
    object_free(v);
}

}  // namespace

namespace {
TEST_F(View, ObjectBoxesShowTheirText)
{
    t_object* b = make_box_text(p.obj, "obj-1", "pack 0 0", 20, 20);
    ASSERT_NE(b, nullptr);
    t_object* v = p.view();
    juce::Image image = render(v);
    if (const char* dir = std::getenv("KIV_VIEW_PICTURES"))
        jgraphics_write_image_to_png(image, (std::string(dir) + "/object_box.png").c_str());
    // Dark text pixels inside the box, beyond its frame.
    int dark = 0;
    for (int y = 24; y < 34; y++)
        for (int x = 30; x < 75; x++)
            dark += image.getPixelAt(x, y).getBrightness() < 0.5f;
    EXPECT_GT(dark, 10);
    object_free(v);
}
}  // namespace

namespace {
long call_long(t_object* v, const char* selector, void* arg)
{
    // Methods return their result as a pointer; the cast goes through t_atom_long, so that -1
    // comes out as -1.
    return (long)(t_atom_long)object_method(v, gensym(selector), arg);
}

TEST_F(ThreeBoxes, RemovingOneMouseListenerKeepsTheOther)
{
    t_object* v = p.view();
    t_object* first = p.byid("a");
    t_object* second = p.byid("b");
    EXPECT_EQ(call_long(v, "addmouselistener", first), 0);
    EXPECT_EQ(call_long(v, "addmouselistener", second), 0);
    EXPECT_EQ(call_long(v, "removemouselistener", first), 0);
    // A second removal finds nothing and answers -1, even though another listener is still
    // registered. The next line shows that this other one was untouched.
    EXPECT_EQ(call_long(v, "removemouselistener", first), -1);
    EXPECT_EQ(call_long(v, "removemouselistener", second), 0);
    EXPECT_EQ(call_long(v, "removemouselistener", second), -1);
    EXPECT_EQ(call_long(v, "addmouselistener", nullptr), -1);
    object_free(v);
}
}  // namespace

namespace {
// Views made while the test switch is on start unlocked.
struct Unlocked {
    // The switch is global, so the destructor turns it off again at the end of the scope and later
    // views start locked.
    Unlocked() { patcherview_test_startunlocked(1); }
    ~Unlocked() { patcherview_test_startunlocked(0); }
};

TEST_F(ThreeBoxes, AHiddenCordShowsOnlyInAnUnlockedView)
{
    t_object* cord = jpatcher_get_firstline(p.obj);
    ASSERT_NE(cord, nullptr);
    // Hidden before either view is made, so both meet the cord in the same state and differ only
    // in their lock.
    object_attr_setchar(cord, S("hidden"), 1);
    t_object* locked = p.view();
    t_object* unlocked = nullptr;
    {
        // The switch is on just while this view is made. The check after the block shows that the
        // view stays unlocked once it is off again.
        Unlocked on;
        unlocked = p.view();
    }
    EXPECT_EQ(object_attr_getchar(unlocked, S("locked")), 0);
    auto shown = [&](t_object* v) {
        return rec(v)->canvas->lineComponentFromLine(cord)->isVisible();
    };
    EXPECT_FALSE(shown(locked));
    EXPECT_TRUE(shown(unlocked));
    // Boxes heard the state of each view they went into.
    auto& log = viewtest_log();
    EXPECT_NE(std::find(log.begin(), log.end(), "a locked 0"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "a locked 1"), log.end());
    // Only an unlocked view keeps a selection.
    t_atom a;
    atom_setobj(&a, p.byid("a"));
    object_attr_setvalueof(unlocked, S("selectedboxes"), 1, &a);
    EXPECT_EQ(rec(unlocked)->canvas->boxSelection.getNumSelected(), 1);
    if (const char* dir = std::getenv("KIV_VIEW_PICTURES"))
        jgraphics_write_image_to_png(render(unlocked), (std::string(dir) + "/unlocked.png").c_str());
    // The same pass runs on both views: here the selection of one box survives it.
    rec(unlocked)->canvas->updateVisibilityOfContent(false, false);
    EXPECT_EQ(rec(unlocked)->canvas->boxSelection.getNumSelected(), 1);
    // The locked view is offered the same box, and its selection is read after the pass, by which
    // time it must be empty.
    object_attr_setvalueof(locked, S("selectedboxes"), 1, &a);
    rec(locked)->canvas->updateVisibilityOfContent(false, false);
    EXPECT_EQ(rec(locked)->canvas->boxSelection.getNumSelected(), 0);
    object_free(unlocked);
    object_free(locked);
}
}  // namespace
