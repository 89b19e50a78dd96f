// box_focus_window_test.cpp: a box asked to take the keys, in a real window
// (Xvfb with openbox), and the commands that the focused box answers itself.

#include <gtest/gtest.h>

#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/patcher_toolbar.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Two test boxes and, once opened, a view of their patcher in a window.
struct BoxFocusWindow : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        a = p.box("a", 20, 20, 100, 60, juce::Colours::red);
        b = p.box("b", 200, 40, 80, 80, juce::Colours::green);
    }
    void TearDown() override
    {
        if (v)
            object_free(v);
    }
    void open()
    {
        t_atom arg;
        atom_setobj(&arg, p.obj);
        v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &arg);
        ASSERT_NE(v, nullptr);
        c = rec(v)->canvas;
        object_method(v, S("vis"));
    }
    ViewPatcher p;
    t_object* a = nullptr;
    t_object* b = nullptr;
    t_object* v = nullptr;
    PatcherComponent* c = nullptr;
};

TEST_F(BoxFocusWindow, AGrabFocusNotificationGivesTheBoxTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Keys reach a component only in the window that has them.
    ASSERT_TRUE(pump_until([&] { return c->isShowing() && c->getPeer()->isFocused(); }));
    // No box has the keys: the canvas takes every command itself.
    EXPECT_EQ(patcherview_checklockedmenu(v, S("paint")), 0);

    // A locked view gives keys only to boxes that can take them.
    object_method(v, S("boxnotify"), S("grabfocus"), a);
    EXPECT_FALSE(c->boxComponentFromBox(a)->hasKeyboardFocus(false));
    reinterpret_cast<t_jbox*>(b)->canhilite = 1;
    object_method(v, S("boxnotify"), S("canhilite"), b);
    object_method(v, S("boxnotify"), S("grabfocus"), b);
    BoxComponent* bc = c->boxComponentFromBox(b);
    EXPECT_TRUE(bc->hasKeyboardFocus(false));
    EXPECT_FALSE(c->boxComponentFromBox(a)->hasKeyboardFocus(false));
    // The focused box's object answers what it has a method for.
    EXPECT_EQ(patcherview_checklockedmenu(v, S("paint")), 1);
    EXPECT_EQ(patcherview_checklockedmenu(v, S("cut")), 0);
}

// A box asks for its caption: one bubble for all boxes, below the rectangle
// its object names.
TEST_F(BoxFocusWindow, CaptionsShowBelowTheBoxAndOneAtATime)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(pump_until([&] { return c->isShowing(); }));
    // The window manager places the window after it shows: captions are
    // placed from where the box is on screen, so wait until it stays put.
    ASSERT_TRUE(pump_until([&] { return c->getPeer() && (bool)c->getPeer()->getFrameSizeIfPresent(); }));
    settle();
    BoxComponent* ac = c->boxComponentFromBox(a);

    object_method(v, S("boxnotify"), S("showcaption"), a);
    ToolbarCaptionComponent* shown = BoxComponent::currentCaption();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getText(), "caption a");
    int x = 0, y = 0, w = 0, h = 0;
    shown->getShowBelowLocation(x, y, w, h);
    auto origin = ac->getScreenPosition();
    EXPECT_EQ(juce::Point<int>(x, y), origin + juce::Point<int>(5, 6));
    EXPECT_EQ(w, ac->getWidth());
    EXPECT_EQ(h, ac->getHeight());
    EXPECT_TRUE(shown->isOnDesktop());
    // Asked again, there is still one caption, with the same text.
    object_method(v, S("boxnotify"), S("showcaption"), a);
    ASSERT_NE(BoxComponent::currentCaption(), nullptr);
    EXPECT_EQ(BoxComponent::currentCaption()->getText(), "caption a");

    object_method(v, S("boxnotify"), S("showcaption"), b);
    ASSERT_NE(BoxComponent::currentCaption(), nullptr);
    EXPECT_EQ(BoxComponent::currentCaption()->getText(), "caption b");
    object_method(v, S("boxnotify"), S("hidecaption"), b);
    EXPECT_EQ(BoxComponent::currentCaption(), nullptr);
    object_method(v, S("boxnotify"), S("showcaption"), a);
    object_free(v);
    v = nullptr;
    // The canvas takes the caption with it.
    EXPECT_EQ(BoxComponent::currentCaption(), nullptr);
}

// Hiding the view leaves the mouse near nothing: no box or cord keeps a
// hover state from a window that is gone.
TEST_F(BoxFocusWindow, HidingTheViewForgetsWhatTheMouseWasNear)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(pump_until([&] { return c->isShowing(); }));
    c->updateMouseNearParameters(1, c->boxComponentFromBox(a), 0);
    EXPECT_EQ(c->gesture().nearCode, 1);
    object_method(v, S("invis"));
    EXPECT_EQ(c->gesture().nearCode, 0);
    EXPECT_EQ(c->gesture().nearComponent, nullptr);
}

}  // namespace
