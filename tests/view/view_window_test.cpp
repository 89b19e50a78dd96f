// view_window_test.cpp: views in real windows, on a display of the test
// process's own (Xvfb with openbox): the window a view makes, paints inside
// the paint's event context, and the tooltip window.

#include <gtest/gtest.h>


#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/eventcontext.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/heap_in_use.h"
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


// A patcher file's text: a chain of object boxes, each joined to the next.
std::string chain_patcher(int boxes)
{
    std::string s = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 40, 80, 900, 600 ], "
                    "\"boxes\" : [ ";
    for (int i = 0; i < boxes; i++)
        s += std::string(i ? ", " : "") + "{ \"box\" : { \"id\" : \"obj-" + std::to_string(i) +
             "\", \"kivclass\" : \"newobj\", \"numinlets\" : 2, \"numoutlets\" : 1, "
             "\"patching_rect\" : [ " + std::to_string(20 + (i % 10) * 70) + ", " +
             std::to_string(20 + (i / 10) * 40) + ", 40, 22 ], \"text\" : \"+ 1\" } }";
    s += " ], \"lines\" : [ ";
    for (int i = 1; i < boxes; i++)
        s += std::string(i > 1 ? ", " : "") + "{ \"patchline\" : { \"destination\" : [ \"obj-" +
             std::to_string(i) + "\", 0 ], \"source\" : [ \"obj-" + std::to_string(i - 1) +
             "\", 0 ] } }";
    return s + " ] } }";
}

// Opening a patcher in a window and closing it again gives its heap back:
// after a first round, which makes what every later window shares (fonts,
// the toolkit's caches), further rounds end where the first one ended. The
// sanitizer build's leak check covers the same rounds at exit.
TEST(ViewWindowMemory, APatcherOpenedInAWindowAndClosedGivesItsHeapBack)
{
    viewtest_setup();
    const std::string text = chain_patcher(200);
    double held_open = 0;
    auto round = [&] {
        const double before = heap_in_use();
        t_object* p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
        ASSERT_NE(p, nullptr);
        t_atom a;
        atom_setobj(&a, p);
        auto* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
        ASSERT_NE(v, nullptr);
        object_method(v, S("vis"));
        t_patcherview* x = rec(v);
        ASSERT_TRUE(pump_until([&] { return x->canvas->isShowing(); }));
        held_open = heap_in_use() - before;
        object_free(v);
        object_free(p);
    };
    round();
    const double after_first = heap_in_use();
    for (int i = 0; i < 3; i++)
        round();
    ASSERT_GT(held_open, 0);
    EXPECT_LT(heap_in_use() - after_first, 0.05 * held_open)
        << "held open " << held_open << " bytes";
}

}  // namespace
