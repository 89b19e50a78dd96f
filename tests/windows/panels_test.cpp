// panels_test.cpp: the colour and font panels as windows: their pictures, a
// drag through the colours seen by a colour proxy as one edit, and a second
// proxy taking the panel over in the middle of an edit.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/colour_panel.h"
#include "graphics/colour_selector.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/kiv_application.h"
#include "shell/panels.h"
#include "windows/window_fixture.h"

namespace {

struct Phases {
    std::vector<long> seen;
};

void record_phase(void* data, long phase, const t_jrgba*) { ((Phases*)data)->seen.push_back(phase); }

void keep_window(juce::Component* w, const char* name)
{
    juce::Image shot = screen_image().getClippedImage(w->getScreenBounds());
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(shot, out);
}

bool showing(juce::Component* w)
{
    return w && w->isShowing() && w->getPeer() && w->getScreenBounds().getWidth() > 0;
}

std::string at(juce::Point<int> p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

class Panels : public ::testing::Test {
protected:
    // The look the application makes the default once it has started.
    void SetUp() override
    {
        colorpanel_initclass();
        juce::LookAndFeel::setDefaultLookAndFeel(&KivApplication::lookAndFeel());
    }
    void TearDown() override
    {
        // Proxies go first: their callbacks write into the fixture.
        for (t_colorproxy* p : proxies_)
            if (p)
                object_free(p);
        cocoa_utils_colorpanel_close();
        cocoa_utils_fontpanel_show(0);
        settle();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    t_colorproxy* proxy(Phases* phases)
    {
        proxies_.push_back(colorproxy_new(record_phase, phases));
        return proxies_.back();
    }
    void drop(t_colorproxy* p)
    {
        for (auto& q : proxies_)
            if (q == p)
                q = nullptr;
        object_free(p);
    }
    std::vector<t_colorproxy*> proxies_;
    Phases phases_, other_;
};

TEST_F(Panels, ADragThroughTheColoursIsOneEditOfTheProxy)
{
    Phases& phases = phases_;
    t_colorproxy* p = proxy(&phases);
    const t_jrgba start{0.2, 0.4, 0.8, 1};
    colorproxy_enable(p, &start);
    juce::Component* w = cocoa_utils_colorpanel_window();
    ASSERT_TRUE(pump_until([&] { return showing(w); }));
    settle(300);
    keep_window(w, "colour-panel");
    ColourSelectorWithSwatches* sel = cocoa_utils_colorpanel_selector();
    ASSERT_NE(sel, nullptr);
    // A point in the colour field, then a path through it.
    const juce::Point<int> origin = sel->getScreenPosition();
    ASSERT_TRUE(pump_until([&] { return takes_clicks(sel); }));
    ASSERT_EQ(run_command("xdotool mousemove " + at(origin + juce::Point<int>(60, 70)) +
                          " mousedown 1"),
              0);
    ASSERT_TRUE(pump_until([&] { return !phases.seen.empty(); }));
    // The picker announces changes asynchronously and joins those that come
    // together, so each step is let through before the next.
    for (size_t step = 1; step <= 3; step++) {
        ASSERT_EQ(run_command("xdotool mousemove " +
                              at(origin + juce::Point<int>(60 + 25 * (int)step, 70 + 10 * (int)step))),
                  0);
        ASSERT_TRUE(pump_until([&] { return phases.seen.size() >= step + 1; })) << step;
    }
    ASSERT_EQ(run_command("xdotool mouseup 1"), 0);
    const auto up = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump_until([&] { return phases.seen.back() == 3; }));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - up)
                        .count();
    std::printf("the end of the edit came %lld ms after the button went up\n", (long long)ms);
    ASSERT_GE(phases.seen.size(), 3u);
    EXPECT_EQ(phases.seen.front(), 1);
    for (size_t i = 1; i + 1 < phases.seen.size(); i++)
        EXPECT_EQ(phases.seen[i], 2) << i;
    EXPECT_EQ(phases.seen.back(), 3);
    drop(p);
    // Freeing it let the panel go: phase 4 came last.
    EXPECT_EQ(phases.seen.back(), 4);
}

TEST_F(Panels, ASecondProxyEndsTheFirstOnesEdit)
{
    Phases& first = phases_;
    Phases& second = other_;
    t_colorproxy* a = proxy(&first);
    t_colorproxy* b = proxy(&second);
    const t_jrgba c{0.5, 0.5, 0.5, 1};
    colorproxy_enable(a, &c);
    double picked[4] = {0.1, 0.2, 0.3, 1};
    object_method(colorpanel_get(), gensym("colorchanged"), picked);
    object_method(colorpanel_get(), gensym("colorchanged"), picked);
    EXPECT_EQ(first.seen, (std::vector<long>{1, 2}));
    colorproxy_enable(b, &c);
    EXPECT_EQ(first.seen, (std::vector<long>{1, 2, 3, 4}));
    object_method(colorpanel_get(), gensym("colorchanged"), picked);
    EXPECT_EQ(second.seen, (std::vector<long>{1}));
    EXPECT_EQ(colorproxy_getphase(b), 2);
    drop(b);
    drop(a);
    EXPECT_EQ(second.seen, (std::vector<long>{1, 3, 4}));
}

TEST_F(Panels, TheFontPanelListsFamiliesAndShowsTheSelection)
{
    const t_jrgba blue{0.1, 0.2, 0.7, 1};
    cocoa_utils_fontpanel_setselection("Arial", &blue, 0, 0, 18);
    cocoa_utils_fontpanel_show(1);
    juce::Component* w = cocoa_utils_fontpanel_window();
    ASSERT_TRUE(pump_until([&] { return showing(w); }));
    EXPECT_EQ(cocoa_utils_fontpanel_isvisible(), 1);
    settle(300);
    keep_window(w, "font-panel");
    // Fixed width only: the list keeps monospaced families alone.
    cocoa_utils_fontpanel_setselection("Courier", &blue, 1, 0, 12);
    settle(300);
    keep_window(w, "font-panel-fixed-width");
    cocoa_utils_fontpanel_show(0);
    EXPECT_EQ(cocoa_utils_fontpanel_isvisible(), 0);
}

// Neither panel shows a menu bar, so no menu hears their keys: the Close
// command's key closes each as its close button does.
TEST_F(Panels, TheCloseKeyClosesEitherPanel)
{
    // The interface gives Close its key.
    application_menu_bar();
    struct Case {
        const char* name;
        std::function<void()> show;
        std::function<juce::Component*()> window;
        std::function<long()> visible;
    };
    const t_jrgba start{0.2, 0.4, 0.8, 1};
    const Case cases[] = {
        {"Colors", [&] { colorproxy_enable(proxy(&phases_), &start); },
         [] { return cocoa_utils_colorpanel_window(); },
         [] { return cocoa_utils_colorpanel_isvisible(); }},
        {"Fonts",
         [&] {
             cocoa_utils_fontpanel_setselection("Arial", &start, 0, 0, 18);
             cocoa_utils_fontpanel_show(1);
         },
         [] { return cocoa_utils_fontpanel_window(); },
         [] { return cocoa_utils_fontpanel_isvisible(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        juce::Component* w = c.window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getName(), c.name);
        // The keys go where the server and the toolkit both have the focus.
        w->toFront(true);
        ASSERT_TRUE(pump_until([&] {
            return window_settled(w) && server_focus_on(w) && w->hasKeyboardFocus(true);
        }));
        // Painted on the screen for its picture.
        w->getPeer()->performAnyPendingRepaintsNow();
        settle();
        keep_window(w, (std::string("panel-before-close-key-") + c.name).c_str());
        ASSERT_EQ(run_command("xdotool key --clearmodifiers ctrl+w"), 0);
        EXPECT_TRUE(pump_until([&] { return c.visible() == 0; }));
        EXPECT_FALSE(w->isVisible());
    }
    // The colour panel told its receiver it closed, which let the proxy go.
    ASSERT_FALSE(phases_.seen.empty());
    EXPECT_EQ(phases_.seen.back(), 4);
}

}  // namespace
