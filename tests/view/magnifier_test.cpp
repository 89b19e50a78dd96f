// magnifier_test.cpp: the lens: what it magnifies and at what size, the
// selection kept in step both ways, and the views it must leave alone.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/clipped_component.h"
#include "view/magnifier.h"
#include "view/view_fixture.h"

namespace {

// Opens a patcher view with two coloured boxes on the desktop, switches the lens on and moves it
// over the canvas, by screen position or by a made-up mouse event. The fixture holds the source
// view and borrows the lens from the magnifier, whose own record names both the source and the
// enlarged view. Each test then compares that record, the lens and the painted pixels with what
// the source shows. The lens has to be toggled on before its component exists, and the fixture
// shuts the magnifier down before its patcher goes.
t_symbol* S(const char* s) { return gensym(s); }

struct Magnifier : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        patcher_.box("a", 20, 20, 40, 20, juce::Colours::red);
        patcher_.box("b", 120, 60, 40, 20, juce::Colours::blue);
        view_ = patcher_.view("");
        object_attr_setsym(view_, S("toolbarid"), S("patcher"));
        // The canvas needs a real place on the desktop, since the lens finds what to magnify from
        // screen positions.
        canvas()->setBounds(300, 300, 300, 200);
        canvas()->addToDesktop(0);
        canvas()->setVisible(true);
        magnifier_toggle();
        ASSERT_NE(magnifier_get(), nullptr);
        // The component belongs to the magnifier, so the fixture must not delete it.
        lens_ = magnifier_get()->component;
    }
    void TearDown() override
    {
        // Toggling a lens that is already off would turn it on again, so this happens only while
        // it is on the desktop. One test has toggled it off itself.
        if (lens_ && lens_->isOnDesktop())
            magnifier_toggle();
        if (canvas())
            canvas()->removeFromDesktop();
        magnifier_shutdown();
    }
    // Read from the view's record at each call, so the fixture keeps no pointer that could outlast
    // the canvas.
    PatcherComponent* canvas() const { return rec(view_)->canvas; }
    // Turns a canvas point into a screen point, cutting fractions: with the canvas at (300, 300),
    // (40, 30) becomes (340, 330).
    juce::Point<int> over(double cx, double cy) const
    {
        return canvas()->getScreenPosition() + juce::Point<int>((int)cx, (int)cy);
    }
    // Builds a move event with the given modifier keys and hands it straight to the lens, so the
    // real mouse and keyboard play no part.
    void moveTo(juce::Point<int> screen, juce::ModifierKeys mods)
    {
        auto src = juce::Desktop::getInstance().getMainMouseSource();
        // A mouse event carries its position relative to its component, so the screen point is
        // turned back into a canvas point.
        auto at = canvas()->getLocalPoint(nullptr, screen).toFloat();
        auto now = juce::Time::getCurrentTime();
        juce::MouseEvent e(src, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, canvas(), canvas(), now,
                           at, now, 0, false);
        lens_->mouseMove(e);
    }
    // With no array passed in, the call allocates one, which is freed here once the count is
    // known.
    static long selected(t_object* view)
    {
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(view, S("selectedboxes"), &ac, &av);
        if (av)
            sysmem_freeptr(av);
        return ac;
    }

    ViewPatcher patcher_;
    t_object* view_ = nullptr;
    PatcherMagnifierComponent* lens_ = nullptr;
};

TEST_F(Magnifier, ShowsTheCanvasUnderTheMouseAtTwiceItsSize)
{
    EXPECT_EQ(lens_->getWidth(), 200);
    EXPECT_EQ(lens_->getHeight(), 200);
    // The point is the centre of box b, so the blue box should fill the middle of the lens.
    lens_->updateWithScreenPosition(over(140, 70));
    ASSERT_NE(lens_->lensView(), nullptr);
    EXPECT_EQ(lens_->sourceView(), rec(view_));
    t_object* lensview = &lens_->lensView()->ob;
    EXPECT_EQ(lensview, magnifier_get()->floatingpatcherview);
    EXPECT_EQ(view_, magnifier_get()->patcherview);
    // At a zoom of 2 the 200 pixel lens covers 100 units of canvas each way.
    EXPECT_DOUBLE_EQ(object_attr_getfloat(lensview, S("zoomfactor")), 2.0);
    t_rect r{};
    object_method(lensview, S("getvisiblecanvasrect"), &r);
    EXPECT_NEAR(r.x + r.width / 2, 140, 1);
    EXPECT_NEAR(r.y + r.height / 2, 70, 1);
    EXPECT_EQ(lens_->lensClip().getContentComponent(), lens_->lensView()->canvas);

    juce::Image image(juce::Image::ARGB, 200, 200, true);
    {
        // The inner scope ends the drawing context before the image is read and saved.
        juce::Graphics g(image);
        lens_->paintEntireComponent(g, false);
    }
    juce::File(KIV_WINDOW_PICTURES).createDirectory();
    juce::FileOutputStream out(juce::File(KIV_WINDOW_PICTURES).getChildFile("magnifier.png"));
    // A JUCE file stream opens an existing file at its end, so it is wound back and cut before the
    // picture is written.
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
    // Box b (120..160, 60..80) drawn twice as large around the centre:
    // (60..140, 80..120).
    EXPECT_EQ(image.getPixelAt(100, 100), juce::Colours::blue);
    // This point is just inside the lower left corner, at (60, 120), and the two after it lie 5
    // pixels outside the bottom and left edges. Together they pin down the scale as well as the
    // centre.
    EXPECT_EQ(image.getPixelAt(62, 115), juce::Colours::blue);
    EXPECT_NE(image.getPixelAt(100, 125), juce::Colours::blue);
    EXPECT_NE(image.getPixelAt(55, 100), juce::Colours::blue);
}

TEST_F(Magnifier, SelectionFollowsBothWays)
{
    lens_->updateWithScreenPosition(over(40, 30));
    ASSERT_NE(lens_->lensView(), nullptr);
    t_object* lensview = &lens_->lensView()->ob;
    t_atom a;
    atom_setobj(&a, patcher_.byid("a"));
    // Selecting in the source must show in the lens, and clearing the selection in the lens below
    // must reach the source.
    object_attr_setvalueof(view_, S("selectedboxes"), 1, &a);
    EXPECT_EQ(selected(lensview), 1);
    object_attr_setvalueof(lensview, S("selectedboxes"), 0, nullptr);
    EXPECT_EQ(selected(view_), 0);
    // Once both changes have returned, the lens must not still count itself as copying a
    // selection, whichever side began it.
    EXPECT_FALSE(lens_->copying());
}

TEST_F(Magnifier, HidingTheSourceEmptiesTheLens)
{
    lens_->updateWithScreenPosition(over(40, 30));
    ASSERT_NE(lens_->lensView(), nullptr);
    // The checks follow at once, so the lens has to let go while the attribute is being set and
    // not at some later mouse move.
    object_attr_setchar(view_, S("visible"), 0);
    EXPECT_EQ(lens_->lensView(), nullptr);
    EXPECT_EQ(lens_->sourceView(), nullptr);
    EXPECT_EQ(magnifier_get()->patcherview, nullptr);
    EXPECT_EQ(lens_->lensClip().getContentComponent(), nullptr);
}

TEST_F(Magnifier, ViewsItMustNotMagnify)
{
    // An owner without the method.
    t_object* other = patcher_.byid("a");
    rec(view_)->owner = other;
    // The same point gives a lens view in the other tests, so the owner is what makes the
    // difference.
    lens_->updateWithScreenPosition(over(40, 30));
    EXPECT_EQ(lens_->lensView(), nullptr);
}

// Patchers name no toolbar unless they ask for one, so a view without one is
// magnified like any other.
TEST_F(Magnifier, AViewWithoutAToolbarIsMagnified)
{
    object_attr_setsym(view_, S("toolbarid"), S(""));
    lens_->updateWithScreenPosition(over(40, 30));
    ASSERT_NE(lens_->lensView(), nullptr);
    EXPECT_EQ(lens_->sourceView(), rec(view_));
}

TEST_F(Magnifier, InTheSecondModeTheLensWaitsForOption)
{
    lens_->setMode(2);
    // Both moves go to the same point, so the option key is the only thing that can bring up the
    // lens view.
    moveTo(over(40, 30), juce::ModifierKeys());
    EXPECT_EQ(lens_->lensView(), nullptr);
    moveTo(over(40, 30), juce::ModifierKeys(juce::ModifierKeys::altModifier));
    EXPECT_NE(lens_->lensView(), nullptr);
}

TEST_F(Magnifier, ToggledOffItLeavesTheDesktopAndFreesItsView)
{
    EXPECT_TRUE(lens_->isOnDesktop());
    lens_->updateWithScreenPosition(over(40, 30));
    // SetUp did the first toggle, so this one switches the lens off. The component itself remains
    // until the shutdown, which is why it can still be asked below.
    magnifier_toggle();
    EXPECT_FALSE(lens_->isOnDesktop());
    EXPECT_EQ(lens_->lensView(), nullptr);
}

}  // namespace
