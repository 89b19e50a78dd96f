// view_window_test.cpp: views in real windows, on a display of the test
// process's own (Xvfb with openbox): the window a view makes, paints inside
// the paint's event context, and the tooltip window.

#include <gtest/gtest.h>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/eventcontext.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

struct ViewWindow : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        viewtest_log().clear();
        viewtest_paintcontext() = ViewtestPaintContext{};
        p.box("a", 20, 20, 100, 60, juce::Colours::red);
        p.box("b", 200, 40, 80, 80, juce::Colours::green);
        p.box("bg", 10, 10, 300, 200, juce::Colours::grey, true);
        p.cord("a", "b");
    }
    // A view as the patcher makes one: the patcher alone, so a window.
    t_object* window_view()
    {
        t_atom a;
        atom_setobj(&a, p.obj);
        return (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    }
    ViewPatcher p;
};

TEST_F(ViewWindow, APatcherAloneGetsAWindowOfItsViewsOwn)
{
    t_object* v = window_view();
    ASSERT_NE(v, nullptr);
    t_patcherview* x = rec(v);
    ASSERT_NE(x->holder, nullptr);
    EXPECT_EQ(object_classname(x->holder), S("jwind"));
    EXPECT_EQ(x->ownsholder, 1);
    EXPECT_EQ(object_attr_getobj(v, S("viewownswindow")), (t_object*)1);
    EXPECT_EQ(object_method(v, S("getwind")), x->holder);
    EXPECT_EQ(object_method(v, S("getassoc")), v);
    object_method(v, S("vis"));
    EXPECT_TRUE(pump_until([&] { return x->canvas->isShowing(); }));
    EXPECT_EQ(object_attr_getchar(v, S("visible")), 1);
    object_free(v);
}

TEST_F(ViewWindow, BoxesPaintInsideThePaintsEventContextWithTheHolderAsData)
{
    t_object* v = window_view();
    t_patcherview* x = rec(v);
    object_method(v, S("vis"));
    ASSERT_TRUE(pump_until([&] { return x->canvas->isShowing(); }));
    // The box's own component asked to paint: it keeps an image of what it
    // drew, which a repaint of the canvas alone would reuse.
    viewtest_paintcontext() = ViewtestPaintContext{};
    x->canvas->boxComponentFromBox(p.byid("a"))->repaint();
    ASSERT_TRUE(pump_until([] { return viewtest_paintcontext().kind != -1; }));
    EXPECT_EQ(viewtest_paintcontext().kind, class_ui);
    EXPECT_EQ(viewtest_paintcontext().variant, variant_paint);
    EXPECT_EQ(viewtest_paintcontext().data, (void*)x->holder);
    object_free(v);
}

TEST_F(ViewWindow, TooltipTrackingIsOneSwitchOnceAViewShowed)
{
    t_object* v = window_view();
    object_method(v, S("vis"));
    patcherview_start_tooltip_tracking();
    EXPECT_EQ(patcherview_get_tooltip_tracking(), 1);
    patcherview_stop_tooltip_tracking();
    EXPECT_EQ(patcherview_get_tooltip_tracking(), 0);
    patcherview_set_tooltip_tracking(1);
    EXPECT_EQ(patcherview_get_tooltip_tracking(), 1);
    patcherview_set_tooltip_tracking(0);
    object_free(v);
}

}  // namespace
