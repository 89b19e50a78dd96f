// clipped_component_test.cpp: a component shown through a path: what it
// draws, what it takes of the mouse, and its content's life.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "view/clipped_component.h"

namespace {

// Checks ClippedToPathComponent with a content that fills itself red and counts the presses it
// gets. Drawing is checked by reading pixels back from an image, hit testing by direct calls, and
// input by handing mouse events to the component's own peer. In each test that has a content, the
// content is declared before the clipping component, so the clipping component is destroyed first,
// while its content still exists.
struct Filled : juce::Component {
    juce::Colour colour{juce::Colours::red};
    int downs = 0;
    juce::Point<float> last;
    void paint(juce::Graphics& g) override { g.fillAll(colour); }
    void mouseDown(const juce::MouseEvent& e) override
    {
        downs++;
        last = e.position;
    }
};

juce::Path circle(float size)
{
    juce::Path p;
    p.addEllipse(0, 0, size, size);
    return p;
}

TEST(ClippedComponent, DrawsTheContentOnlyInsideThePathWithAGreyOutline)
{
    Filled content;
    ClippedToPathComponent clipped;
    clipped.setContentComponent(&content);
    clipped.setSize(100, 100);
    clipped.setClippingPath(circle(100));
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        // The inner scope ends the drawing context before any pixel is read.
        juce::Graphics g(image);
        clipped.paintEntireComponent(g, false);
    }
    juce::File(KIV_WINDOW_PICTURES).createDirectory();
    juce::FileOutputStream out(juce::File(KIV_WINDOW_PICTURES).getChildFile("clipped.png"));
    // JUCE opens an existing file at its end, so a picture from an earlier run has to be cut away
    // first.
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
    EXPECT_EQ(image.getPixelAt(50, 50), juce::Colours::red);
    // Nearly 68 from the centre at (50, 50), past the radius of 50, so this pixel has to stay
    // transparent.
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0);
    // The red fill alone would give 255 against 0 here and fail the comparison below.
    juce::Colour edge = image.getPixelAt(50, 1);
    EXPECT_EQ(edge.getRed(), edge.getBlue()) << edge.toString();
}

TEST(ClippedComponent, AClickOutsideThePathIsNotTaken)
{
    ClippedToPathComponent clipped;
    clipped.setSize(100, 100);
    clipped.setClippingPath(circle(100));
    EXPECT_FALSE(clipped.hitTest(2, 2));
    EXPECT_TRUE(clipped.hitTest(50, 50));
    EXPECT_FALSE(clipped.hitTest(150, 50));
}

TEST(ClippedComponent, ThePeerDeliversInputToTheContent)
{
    Filled content;
    ClippedToPathComponent clipped;
    clipped.setContentComponent(&content);
    clipped.setSize(100, 100);
    clipped.setClippingPath(circle(100));
    juce::ComponentPeer* peer = clipped.getHolderPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->getNativeHandle(), nullptr);
    EXPECT_TRUE(peer->contains({50, 50}, false));
    EXPECT_FALSE(peer->contains({2, 2}, false));
    auto t = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {40, 30},
                           juce::ModifierKeys::leftButtonModifier,
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, t);
    // Empty modifiers mean no button is down, which makes this event the release, one millisecond
    // after the press.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {40, 30}, {},
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, t + 1);
    EXPECT_EQ(content.downs, 1);
    // The content starts at (0, 0) of the clipping component, so the position given to the peer
    // arrives unchanged.
    EXPECT_EQ(content.last, (juce::Point<float>{40, 30}));
}

TEST(ClippedComponent, ResizingAndReplacingKeepTheContentInPlace)
{
    Filled first, second;
    {
        ClippedToPathComponent clipped;
        clipped.setContentComponent(&first);
        clipped.setSize(80, 60);
        EXPECT_EQ(first.getBounds(), (juce::Rectangle<int>{0, 0, 80, 60}));
        EXPECT_TRUE(clipped.isComponentContentComponentOrHolderComponent(&first));
        clipped.setContentComponent(&second);
        EXPECT_EQ(first.getParentComponent(), nullptr);
        // The new content takes over the current size at once, with no further setSize.
        EXPECT_EQ(second.getBounds(), (juce::Rectangle<int>{0, 0, 80, 60}));
        EXPECT_FALSE(clipped.isComponentContentComponentOrHolderComponent(&first));
    }
    // Neither content went with the clipping component.
    EXPECT_EQ(second.getParentComponent(), nullptr);
    first.setSize(5, 5);
    EXPECT_EQ(first.getWidth(), 5);
}

TEST(ClippedComponent, ZeroSizePaintsNothingNotEvenTheOutline)
{
    Filled content;
    ClippedToPathComponent clipped;
    clipped.setContentComponent(&content);
    // The size is never set and stays 0 by 0, while the path and the image are 20 wide: an outline
    // drawn from the path alone would show up in the pixels.
    clipped.setClippingPath(circle(20));
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g(image);
        clipped.paint(g);
    }
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}

}  // namespace
