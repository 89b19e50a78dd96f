// about_window_test.cpp: the about box in its window, as a user sees it; its
// picture is kept for a person to look at.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/about_box.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

void keep(const juce::Image& shot, const char* name)
{
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(shot, out);
}

TEST(AboutWindow, ShowsItsTextsOnThePicturesDarkColour)
{
    m_obj_init();
    viewtest_setup();
    sysabout_show(1);
    t_object* p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    t_object* view = object_attr_getobj(p, S("firstview"));
    ASSERT_NE(view, nullptr);
    PatcherComponent* canvas = rec(view)->canvas;
    ASSERT_TRUE(pump_until([&] { return canvas->isShowing(); }));
    // Framed by the window manager, then painted: wait for the picture's
    // colour to reach the screen rather than for a fixed time.
    ASSERT_TRUE(pump_until([&] {
        auto* peer = canvas->getPeer();
        return peer && (bool)peer->getFrameSizeIfPresent();
    }));
    pump_until([&] {
        auto at = canvas->getScreenPosition() + juce::Point<int>(300, 150);
        return screen_pixel(at.x, at.y).getBrightness() < 0.35f;
    });
    settle();
    juce::Component* window = canvas->getTopLevelComponent();
    // The window manager's frame names the box; the patcher's own title
    // stays the blank it was given.
    EXPECT_TRUE(pump_until([&] { return window_manager_title(window) == "About Kiv"; }))
        << window_manager_title(window);
    EXPECT_STREQ(object_attr_getsym(p, S("title"))->name, " ");

    // Made with "nozoom", "nominimize" and "nogrow": the toolkit asks the
    // manager for a frame with a close button only, and the manager offers
    // neither maximising nor resizing. (Openbox keeps minimising whatever a
    // window asks, and draws its minimise and maximise buttons on every
    // titled window, the maximise button disabled.)
    const int style = window->getPeer()->getStyleFlags();
    EXPECT_EQ(style & (juce::ComponentPeer::windowHasMinimiseButton |
                       juce::ComponentPeer::windowHasMaximiseButton |
                       juce::ComponentPeer::windowIsResizable),
              0)
        << style;
    EXPECT_NE(style & juce::ComponentPeer::windowHasCloseButton, 0) << style;
    const FrameRequest asked = frame_request(window);
    const unsigned long functions = 1, decorations = 2;
    const unsigned long resize = 2, minimise = 8, maximise = 16, close = 32;
    const unsigned long minimise_button = 0x20, maximise_button = 0x40;
    EXPECT_EQ(asked.flags & (functions | decorations), functions | decorations);
    EXPECT_EQ(asked.functions & (resize | minimise | maximise), 0u) << asked.functions;
    EXPECT_NE(asked.functions & close, 0u) << asked.functions;
    EXPECT_EQ(asked.decorations & (minimise_button | maximise_button), 0u) << asked.decorations;
    std::vector<std::string> allowed;
    ASSERT_TRUE(pump_until([&] {
        allowed = window_manager_actions(window);
        return std::find(allowed.begin(), allowed.end(), "CLOSE") != allowed.end();
    }));
    for (const char* action : {"MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"})
        EXPECT_EQ(std::find(allowed.begin(), allowed.end(), action), allowed.end()) << action;
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), "MOVE"), allowed.end());
    const juce::Image screen = screen_image();
    auto frame = canvas->getPeer()->getFrameSizeIfPresent();
    keep(screen.getClippedImage(frame->addedTo(window->getScreenBounds())), "about-box");
    const juce::Image shot = screen.getClippedImage(canvas->getScreenBounds());
    // Away from the texts the window shows the picture's dark colour, not
    // the stripes of a placeholder.
    for (juce::Point<int> at : {juce::Point<int>(300, 150), juce::Point<int>(40, 200),
                                juce::Point<int>(500, 450), juce::Point<int>(400, 8)}) {
        const juce::Colour c = shot.getPixelAt(at.x, at.y);
        EXPECT_LT(c.getBrightness(), 0.35f) << at.toString() << " " << c.toDisplayString(true);
    }
    // The version line is written in light grey on it.
    float brightest = 0;
    for (int y = 0; y < 14; y++)
        for (int x = 17; x < 237; x++)
            brightest = std::max(brightest, shot.getPixelAt(x, y).getBrightness());
    EXPECT_GT(brightest, 0.8f);
    object_free(p);
}

}  // namespace
