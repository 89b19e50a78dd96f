// look_and_feel_test.cpp: the application's look drawn into images and
// checked at chosen points: buttons, tabs of an inactive window, both
// scroll-bar styles and the pop-up item border. The images are kept in the
// build's shell-pictures folder for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "kiv/preferences.h"
#include "shell/look_and_feel.h"

namespace {

void keep(const juce::Image& image, const char* name)
{
    juce::File folder(KIV_SHELL_PICTURES);
    folder.createDirectory();
    juce::File file = folder.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

int grey_at(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getGreen(); }

// The darkest green channel in a rectangle, among pixels that are drawn.
int darkest(const juce::Image& image, juce::Rectangle<int> r)
{
    int least = 256;
    for (int y = r.getY(); y < r.getBottom(); y++)
        for (int x = r.getX(); x < r.getRight(); x++)
            least = juce::jmin(least, (int)image.getPixelAt(x, y).getGreen());
    return least;
}

// Without DISPLAY the toolkit connects to ":0.0", which may be another
// run's server that goes away mid-test; a name that cannot connect keeps
// these drawing tests off every server.
struct NoStrayDisplay {
    NoStrayDisplay()
    {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d)
            setenv("DISPLAY", ":kiv-no-display", 1);
    }
};

class LookAndFeel : public ::testing::Test {
protected:
    // The scroll-bar mode is a preference of the application object.
    void SetUp() override { m_obj_init(); }
    void TearDown() override { preferences_setlong("setscrollbarmode", 2); }
    NoStrayDisplay display_;
    juce::ScopedJuceInitialiser_GUI gui_;
    KivLookAndFeel look_;
};

TEST_F(LookAndFeel, AToggledOnPressedButtonShowsItsDarkerColourOnTop)
{
    juce::TextButton b("b");
    b.setSize(80, 30);
    b.setToggleState(true, juce::dontSendNotification);
    juce::Image image(juce::Image::ARGB, 80, 30, true);
    juce::Image up(juce::Image::ARGB, 80, 30, true);
    {
        juce::Graphics g(image);
        look_.drawButtonBackground(g, b, juce::Colours::red, false, true);
        juce::Graphics h(up);
        look_.drawButtonBackground(h, b, juce::Colours::red, false, false);
    }
    keep(image, "button_toggled_pressed");
    // Not in an active window: both colours made lighter.
    const juce::Colour light = juce::Colour::greyLevel(250.f / 255.f).brighter(0.4f);
    const juce::Colour dark = juce::Colour::greyLevel(250.f / 255.f).darker(0.3f).brighter(0.4f);
    struct Point { const juce::Image* image; int y; juce::Colour colour; };
    const Point points[] = {{&image, 4, dark}, {&image, 23, light}, {&up, 4, light}, {&up, 23, dark}};
    for (const auto& p : points)
        EXPECT_NEAR(grey_at(*p.image, 40, p.y), p.colour.getGreen(), 12) << p.y;
    EXPECT_LT(grey_at(image, 40, 4), grey_at(image, 40, 23));
}

TEST_F(LookAndFeel, TabsOfAnInactiveWindowFillLighterAndWriteGrey)
{
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel(&look_);
    bar.addTab("Front", juce::Colours::white, 0);
    bar.addTab("Other", juce::Colours::white, 1);
    bar.setCurrentTabIndex(0);
    bar.setSize(300, 24);
    juce::TabBarButton* other = bar.getTabButton(1);
    ASSERT_NE(other, nullptr);
    other->setSize(100, 24);
    juce::Image image(juce::Image::ARGB, 100, 24, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        look_.drawTabButton(*other, g, false, false);
    }
    keep(image, "tab_inactive");
    // The fill runs 234 at the top to 204 at the bottom, away from the text.
    EXPECT_NEAR(grey_at(image, 10, 3), 233, 4);
    EXPECT_NEAR(grey_at(image, 10, 20), 206, 5);
    EXPECT_GT(grey_at(image, 10, 3), grey_at(image, 10, 12));
    // The text: its darkest ink is grey 120, not black.
    EXPECT_NEAR(darkest(image, {30, 4, 40, 16}), 120, 3);
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeel, ScrollBarModeSetsWidthAndTrack)
{
    struct Case {
        long mode;
        int width;
        bool track;
    };
    const Case cases[] = {{1, 15, true}, {0, 11, false}};
    for (const auto& c : cases) {
        preferences_setlong("setscrollbarmode", c.mode);
        EXPECT_EQ(look_.getDefaultScrollbarWidth(), c.width) << c.mode;
        juce::ScrollBar bar(true);
        bar.setRangeLimits(0, 100);
        bar.setCurrentRange(0, 20);
        bar.setSize(c.width, 100);
        juce::Image image(juce::Image::ARGB, c.width, 100, true);
        {
            juce::Graphics g(image);
            look_.drawScrollbar(g, bar, 0, 0, c.width, 100, true, 0, 20, false, false);
        }
        keep(image, c.track ? "scrollbar_classic" : "scrollbar_overlay");
        // Below the thumb: the track, or nothing at all.
        const juce::Colour below = image.getPixelAt(c.width / 2, 70);
        if (c.track) {
            EXPECT_EQ(below.getAlpha(), 255) << c.mode;
            EXPECT_NEAR(below.getGreen(), 244, 10) << c.mode;
            EXPECT_NEAR(grey_at(image, 0, 70), 228, 4) << c.mode;
        } else {
            EXPECT_EQ(below.getAlpha(), 0) << c.mode;
        }
        // The thumb is drawn in both.
        EXPECT_GT(image.getPixelAt(c.width / 2, 10).getAlpha(), 0) << c.mode;
    }
}

TEST_F(LookAndFeel, MenuLeftBorderPlacesItemText)
{
    struct Case {
        int border;
        int first;
    };
    const Case cases[] = {{5, 5}, {0, 24}};
    for (const auto& c : cases) {
        look_.menuLeftBorder = c.border;
        juce::Image image(juce::Image::ARGB, 200, 24, true);
        {
            juce::Graphics g(image);
            juce::Colour black = juce::Colours::black;
            look_.drawPopupMenuItem(g, {0, 0, 200, 24}, false, true, false, false, false,
                                    "Hello", "", nullptr, &black);
        }
        keep(image, c.border ? "menuitem_border5" : "menuitem_border0");
        int first = -1;
        for (int x = 0; x < 200 && first < 0; x++)
            for (int y = 0; y < 24; y++)
                if (image.getPixelAt(x, y).getAlpha() > 40) {
                    first = x;
                    break;
                }
        EXPECT_GE(first, c.first) << c.border;
        EXPECT_LE(first, c.first + 2) << c.border;
    }
}

}  // namespace
