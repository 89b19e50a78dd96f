// message_click_test.cpp: the message box under a user's mouse in a shown,
// locked patcher window (Xvfb with openbox), pressed and released through
// the X server: the press highlights the box, a release on it sends its
// text as a bang would, a release off it sends nothing, and a box that
// ignores clicks takes none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher/messagebox_internal.h"
#include "support/queue_drain.h"
#include "uiplugins/ui_fixture.h"
#include "windows/window_fixture.h"

namespace {

struct MessageClick : UiPluginTest {
    // Where the canvas point is on the screen.
    std::string at_screen(double cx, double cy)
    {
        double sx = 0, sy = 0;
        patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
        return std::to_string((int)sx) + " " + std::to_string((int)sy);
    }
    // What the screen shows there once the repaints the boxes asked for
    // have gone out, as the application's tick sends them.
    juce::Colour shown_at(double cx, double cy)
    {
        drain_queue();
        double sx = 0, sy = 0;
        patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
        return screen_pixel((int)sx, (int)sy);
    }
    bool pressed(t_object* m) { return ((t_jmessage*)m)->pressed != 0; }
    // The print's texts without the blank it ends a message with.
    std::vector<std::string> sent(const PostCapture& posts)
    {
        std::vector<std::string> out = printed(posts, "out");
        for (std::string& t : out)
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
        return out;
    }
    // A failed case leaves no button held for the next.
    void TearDown() override
    {
        run_command("xdotool mouseup 1");
        UiPluginTest::TearDown();
    }
};

// The box stands at (60, 50), 140 by 22; its text takes the left part.
constexpr double kX = 60, kY = 50, kW = 140, kH = 22;
constexpr double kBlankX = kX + kW - 12, kMidY = kY + kH / 2;

}  // namespace

TEST_F(MessageClick, APressHighlightsAndAReleaseOnTheBoxSendsItsText)
{
    PostCapture posts;
    t_object* m = uibox("message", "m", kX, kY, kW, kH);
    ASSERT_NE(m, nullptr);
    send(m, "set hello 1 2");
    ASSERT_NE(printer("m"), nullptr);
    openView(false);
    const juce::Colour before = shown_at(kBlankX, kMidY);

    ASSERT_EQ(run_command("xdotool mousemove " + at_screen(kBlankX, kMidY) + " mousedown 1"), 0);
    ASSERT_TRUE(pump_until([&] { return pressed(m); })) << "the press did not reach the box";
    bool lit_up = pump_until([&] { return shown_at(kBlankX, kMidY) != before; });
    settle();
    viewtest_save_picture(screen_image(), "message-box-pressed.png");
    ASSERT_TRUE(lit_up) << "the pressed box looks as before";
    const juce::Colour lit = shown_at(kBlankX, kMidY);
    EXPECT_LT(lit.getBrightness(), before.getBrightness());
    EXPECT_TRUE(printed(posts, "out").empty()) << "sent on the press";

    ASSERT_EQ(run_command("xdotool mouseup 1"), 0);
    ASSERT_TRUE(pump_until([&] { return !printed(posts, "out").empty(); }))
        << "the release sent nothing";
    EXPECT_EQ(sent(posts), std::vector<std::string>{"hello 1 2"});
    EXPECT_FALSE(pressed(m));
    EXPECT_TRUE(pump_until([&] { return shown_at(kBlankX, kMidY) == before; }))
        << "the highlight stayed";
}

TEST_F(MessageClick, AReleaseOffTheBoxSendsNothing)
{
    PostCapture posts;
    t_object* m = uibox("message", "m", kX, kY, kW, kH);
    ASSERT_NE(m, nullptr);
    send(m, "set hello");
    ASSERT_NE(printer("m"), nullptr);
    openView(false);

    ASSERT_EQ(run_command("xdotool mousemove " + at_screen(kBlankX, kMidY) + " mousedown 1"), 0);
    ASSERT_TRUE(pump_until([&] { return pressed(m); }));
    // Dragged off the box, the highlight goes.
    ASSERT_EQ(run_command("xdotool mousemove " + at_screen(kX + kW + 40, kY + 80)), 0);
    ASSERT_TRUE(pump_until([&] { return !pressed(m); })) << "the highlight stayed off the box";
    ASSERT_EQ(run_command("xdotool mouseup 1"), 0);
    // A click on the box afterwards is the event waited for: only it prints.
    ASSERT_EQ(run_command("xdotool mousemove " + at_screen(kBlankX, kMidY) + " click 1"), 0);
    ASSERT_TRUE(pump_until([&] { return !printed(posts, "out").empty(); }));
    settle();
    EXPECT_EQ(sent(posts), std::vector<std::string>{"hello"});
}

TEST_F(MessageClick, ABoxThatIgnoresClicksTakesNone)
{
    PostCapture posts;
    t_object* m = uibox("message", "m", kX, kY, kW, kH, "@ignoreclick 1");
    ASSERT_NE(m, nullptr);
    send(m, "set hello");
    ASSERT_NE(printer("m"), nullptr);
    t_object* other = uibox("message", "n", kX, kY + 60, kW, kH);
    ASSERT_NE(other, nullptr);
    send(other, "set there");
    ASSERT_NE(printer("n"), nullptr);
    openView(false);

    ASSERT_EQ(run_command("xdotool mousemove " + at_screen(kBlankX, kMidY) + " click 1"), 0);
    // The click on the other box is the event waited for.
    ASSERT_EQ(run_command("xdotool mousemove " + at_screen(kBlankX, kMidY + 60) + " click 1"), 0);
    ASSERT_TRUE(pump_until([&] { return !printed(posts, "out").empty(); }));
    settle();
    EXPECT_EQ(sent(posts), std::vector<std::string>{"there"});
    EXPECT_FALSE(pressed(m));
}
