// jweb_look_test.cpp: what a jweb box shows: the grey panel with its URL
// and title while the patcher is unlocked, the page again once it is
// locked, its size kept to the window's, and the patcher titled by the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "docs/jweb_fixture.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

struct JwebLook : JwebWindow {
    // A canvas point on the screen.
    juce::Point<int> screen_at(double cx, double cy)
    {
        int x = 0, y = 0;
        canvas()->canvasToComponentPosition(canvas(), cx, cy, &x, &y);
        return canvas()->localPointToGlobal(juce::Point<int>(x, y));
    }
    juce::Colour pixel(double cx, double cy)
    {
        const juce::Point<int> p = screen_at(cx, cy);
        return screen_pixel(p.x, p.y);
    }
    // The darkest pixel of a row of the box, from its left to its right.
    int darkest(double cy)
    {
        const juce::Image shot = screen_image();
        int least = 255;
        for (double cx = 22; cx < 318; cx += 1) {
            const juce::Point<int> p = screen_at(cx, cy);
            const juce::Colour c = shot.getPixelAt(p.x, p.y);
            least = std::min(least, (int)c.getRed());
        }
        return least;
    }
    juce::Image window_picture()
    {
        const juce::Rectangle<int> area = peer()->getComponent().getScreenBounds();
        return screen_image().getClippedImage(area);
    }
    // Patchers stay locked in this edition and a view only starts unlocked
    // in tests: the lock comes as it would, to the view, its boxes and those
    // attached to it.
    void lock()
    {
        rec(view)->locked = 1;
        canvas()->updateVisibilityOfContent(false, false);
        object_attr_setlong(view, gensym("locked"), 1);
    }
    t_rect visible()
    {
        t_rect r{0, 0, 0, 0};
        object_method(view, gensym("getvisiblecanvasrect"), &r);
        return r;
    }
    t_rect rect()
    {
        t_rect r{0, 0, 0, 0};
        jbox_get_rect_for_view(box, view, &r);
        return r;
    }
};

const juce::Colour k_grey(221, 221, 221);
const juce::Colour k_green(0, 255, 0);

}  // namespace

TEST_F(JwebLook, UnlockedTheBoxShowsAGreyPanelAndLockedItsPageAgain)
{
    open(fixture_url("docs/fixture.html"), true);
    ASSERT_TRUE(wait_printed("url " + fixture_url("docs/fixture.html")));
    ASSERT_TRUE(pump([&] { return pixel(40, 180) == k_grey; }));
    EXPECT_FALSE(component()->isVisible());
    // Text in the URL's band and in the title's.
    EXPECT_LT(darkest(40), 160) << "the URL";
    EXPECT_LT(darkest(56), 160) << "the title";
    viewtest_save_picture(window_picture(), "jweb_unlocked.png");

    const size_t before = printed().size();
    lock();
    ASSERT_TRUE(wait_count(before + 2)) << "the page reloaded";
    EXPECT_EQ(printed()[before], "title Fixture");
    ASSERT_TRUE(pump([&] { return pixel(40, 180) == k_green && pixel(300, 40) == k_green; }));
    EXPECT_TRUE(component()->isVisible());
    viewtest_save_picture(window_picture(), "jweb_locked.png");
}

TEST_F(JwebLook, AutosizeKeepsTheMarginsToTheWindowAndNeverGoesBelowItsLeast)
{
    open(fixture_url("docs/fixture.html"), false, 300, 200);
    ASSERT_TRUE(wait_printed("title Fixture"));
    object_attr_setlong(box, gensym("autosize"), 1);
    juce::Component& window = peer()->getComponent();
    const t_rect start = rect(), v0 = visible();
    const double right = v0.x + v0.width - (start.x + start.width);
    const double bottom = v0.y + v0.height - (start.y + start.height);
    struct Case { int dw, dh; bool least; };
    const Case cases[] = {{100, 60, false}, {40, -20, false}, {-380, -270, true}};
    const int w0 = window.getWidth(), h0 = window.getHeight();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dw) + " " + std::to_string(c.dh));
        window.setSize(w0 + c.dw, h0 + c.dh);
        // The box keeps its distances to the visible canvas's right and
        // bottom edges, whatever scroll bars come and go.
        EXPECT_TRUE(pump([&] {
            const t_rect r = rect(), v = visible();
            const double w = std::max(80.0, v.x + v.width - r.x - right);
            const double h = std::max(60.0, v.y + v.height - r.y - bottom);
            return v.width != v0.width && r.width == w && r.height == h;
        })) << rect().width << " x " << rect().height;
        EXPECT_EQ(rect().x, start.x);
        EXPECT_EQ(rect().y, start.y);
        if (c.least) {
            EXPECT_EQ(rect().width, 80);
            EXPECT_EQ(rect().height, 60);
        }
    }
}

TEST_F(JwebLook, ThePageTitlesThePatcherAfterItsPrefix)
{
    open(fixture_url("docs/start.html"), false, 300, 200, [](t_dictionary* d) {
        dictionary_appendlong(d, gensym("patcher_title"), 1);
        dictionary_appendsym(d, gensym("patcher_title_prefix"), gensym("Help"));
    });
    ASSERT_TRUE(wait_printed("title Start"));
    EXPECT_STREQ(object_attr_getsym(p.obj, gensym("title"))->name, "Help: Start");
    EXPECT_STREQ(object_attr_getsym(view, gensym("title"))->name, "Help: Start");
    EXPECT_TRUE(pump([&] { return window_manager_title(canvas()) == "Help: Start"; }))
        << window_manager_title(canvas());
}
