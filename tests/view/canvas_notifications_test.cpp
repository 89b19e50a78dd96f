// canvas_notifications_test.cpp: a box moved between the background and
// the front by its "background" setting, on an unlocked canvas.

#include <gtest/gtest.h>

#include "kiv/atoms.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

TEST(CanvasNotifications, ABoxSentToTheBackgroundAndBackKeepsItsSelection)
{
    viewtest_setup();
    ViewPatcher p;
    t_object* a = p.box("a", 20, 20, 100, 60, juce::Colours::red);
    t_object* b = p.box("b", 200, 40, 80, 80, juce::Colours::green);
    p.box("bg", 10, 10, 300, 200, juce::Colours::grey, true);
    patcherview_test_startunlocked(1);
    t_object* v = p.view();
    patcherview_test_startunlocked(0);
    PatcherComponent* c = rec(v)->canvas;
    BoxComponent* ac = c->boxComponentFromBox(a);
    t_atom sel;
    atom_setobj(&sel, a);
    ASSERT_EQ(object_attr_setvalueof(v, S("selectedboxes"), 1, &sel), 0);
    ASSERT_TRUE(ac->isSelected());

    jbox_set_background(a, 1);
    object_method(v, S("boxnotify"), S("background"), a);
    EXPECT_EQ(ac->getParentComponent(), c->backgroundBoxLayer());
    EXPECT_TRUE(ac->isSelected());

    jbox_set_background(a, 0);
    object_method(v, S("boxnotify"), S("background"), a);
    EXPECT_EQ(ac->getParentComponent(), c->boxLayer());
    EXPECT_TRUE(ac->isSelected());
    // Back among the others in the patcher's order: behind the box after it.
    BoxComponent* bc = c->boxComponentFromBox(b);
    EXPECT_LT(c->boxLayer()->getIndexOfChildComponent(ac),
              c->boxLayer()->getIndexOfChildComponent(bc));
    object_free(v);
}

}  // namespace
