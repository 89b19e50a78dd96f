// desktop_windows_test.cpp: desktop drawing windows on a display of their
// own: fades, showing and hiding, and the context an owner paints with.

#include <gtest/gtest.h>

#include "graphics/desktop_windows.h"
#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The object header stands first, so the pointer from object_alloc can be cast to this struct and
// &owner->ob can be passed as a plain object.
struct t_painter {
    t_object ob;
    long paints;
    bool hadcontext;
};

// Runs as the owner's "paint" method. The test waits on paints and then reads hadcontext, so both
// are recorded before the drawing calls.
void painter_paint(t_painter* x, t_jdesktopui* w)
{
    t_jgraphics* g = jdesktopui_get_jgraphics(w);
    // Sticky: once one paint has seen a context, later paints can't turn it back to false.
    x->hadcontext = x->hadcontext || g;
    x->paints++;
    jgraphics_set_source_rgba(g, 0.2, 0.4, 0.9, 1.);
    jgraphics_paint(g);
}

t_painter* painter_new()
{
    // Every test builds a new owner, but the class is made and registered once per process; the
    // static carries it over to later calls.
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("g47painter", nullptr, nullptr, sizeof(t_painter), nullptr, 0);
        class_addmethod(c, (method)painter_paint, "paint", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    auto* x = (t_painter*)object_alloc(c);
    // The class is made without a constructor, so the fields get their starting values here.
    x->paints = 0;
    x->hadcontext = false;
    return x;
}

// Members are initialised in the order they are declared, and each needs the one before it: the
// window takes the owner's object, and the component is asked of the window. Keep that order.
struct DesktopWindow : ::testing::Test {
    t_painter* owner = painter_new();
    t_jdesktopui* w = jdesktopui_new(&owner->ob, 0, t_rect{100.4, 80.6, 200, 120});
    juce::Component* c = jdesktopui_component(w);

    ~DesktopWindow() override
    {
        // The window was given a pointer to the owner, so it goes first, while that owner still
        // exists.
        jdesktopui_destroy(w);
        object_free(owner);
    }
};

}  // namespace

TEST_F(DesktopWindow, IsMadeHiddenAtItsRoundedRectangle)
{
    EXPECT_FALSE(c->isVisible());
    t_rect r;
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.x, 100);
    // 80.6 gives 81, where cutting off the fraction would give 80; this is the value that proves
    // rounding.
    EXPECT_EQ(r.y, 81);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 120);
    EXPECT_EQ(jdesktopui_getopacity(w), 1.);
    EXPECT_EQ(jdesktopui_getopacity(nullptr), 1.);
    // r still holds a width of 200 from the call above, so reading 0 proves that a null window
    // clears the rectangle instead of leaving it untouched.
    jdesktopui_getrect(nullptr, &r);
    EXPECT_EQ(r.width, 0);
}

TEST_F(DesktopWindow, AFadeInStartsAtNothingAndReachesFullOpacity)
{
    jdesktopui_setfadetimes(w, 300, 0);
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(c->isVisible());
    // Read before the loop is pumped again, to catch the value the fade starts from.
    EXPECT_EQ(jdesktopui_getopacity(w), 0.);
    EXPECT_TRUE(pump_until([&] { return jdesktopui_getopacity(w) >= 1.; }));
    // Showing a window that is fully there changes nothing.
    jdesktopui_setvisible(w, 1);
    // The fade-in time of 300 is still set, so a fade that started over would read 0 here.
    EXPECT_EQ(jdesktopui_getopacity(w), 1.);
    EXPECT_TRUE(c->isVisible());
}

TEST_F(DesktopWindow, HidingWithoutAFadeOutHidesAtOnce)
{
    jdesktopui_setvisible(w, 1);
    ASSERT_TRUE(c->isVisible());
    jdesktopui_setvisible(w, 0);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(jdesktopui_getopacity(w), 1.);
}

TEST_F(DesktopWindow, AFadeOutEndsHidden)
{
    jdesktopui_setfadetimes(w, 0, 200);
    jdesktopui_setvisible(w, 1);
    jdesktopui_setvisible(w, 0);
    // With a fade-out time set, the call returns while the window still shows; hiding comes at the
    // end of the fade.
    EXPECT_TRUE(c->isVisible());
    EXPECT_TRUE(pump_until([&] { return !c->isVisible(); }));
    // A faded window keeps the opacity of its last step, unlike one hidden at once, which stays at
    // 1.
    EXPECT_EQ(jdesktopui_getopacity(w), 0.);
}

TEST_F(DesktopWindow, TheContextExistsOnlyDuringTheOwnersPaint)
{
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(pump_until([&] { return owner->paints > 0; }));
    EXPECT_TRUE(owner->hadcontext);
    EXPECT_EQ(jdesktopui_get_jgraphics(w), nullptr);
    EXPECT_EQ(jdesktopui_get_jgraphics(nullptr), nullptr);
}

namespace {

struct t_ticker {
    t_object ob;
    long ticks;
    void* timer;
    void* arg;
};

// Keeps the timer and argument it was handed, so the test can compare them with what createtimer
// returned and was given.
void ticker_tick(t_ticker* x, t_jdesktopui*, void* timer, void* arg)
{
    x->ticks++;
    x->timer = timer;
    x->arg = arg;
}

}  // namespace

TEST_F(DesktopWindow, ATimerCallsTheOwnersMethodByName)
{
    static t_class* tc = nullptr;
    if (!tc) {
        tc = class_new("g47ticker", nullptr, nullptr, sizeof(t_ticker), nullptr, 0);
        class_addmethod(tc, (method)ticker_tick, "tick", A_CANT, 0);
        class_register(S("nobox"), tc);
    }
    auto* t = (t_ticker*)object_alloc(tc);
    t->ticks = 0;
    t_jdesktopui* tw = jdesktopui_new(&t->ob, 0, t_rect{0, 0, 10, 10});
    // Its address alone matters, as a value the callback must hand back unchanged.
    int marker = 0;
    void* timer = jdesktopui_createtimer(tw, S("tick"), &marker);
    settle(60);
    EXPECT_EQ(t->ticks, 0);  // made, not running
    jdesktopui_starttimer(timer, 10);
    EXPECT_TRUE(pump_until([&] { return t->ticks > 0; }));
    EXPECT_EQ(t->timer, timer);
    EXPECT_EQ(t->arg, &marker);
    // The timer is stopped before the window and its owner go, so no tick can arrive for a freed
    // t_ticker.
    jdesktopui_stoptimer(timer, 1);
    jdesktopui_destroy(tw);
    object_free(t);
}
