// about_box_test.cpp: the about box with its real text button and picture,
// in its window, as a user sees it; its screenshot is kept for a person to
// look at.

#include "uiplugins/ui_fixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>

#include "app/kiv_internal.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchline.h"
#include "shell/about_box.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The box of the patcher with that scripting name.
t_object* named(t_object* p, const char* varname)
{
    for (t_object* b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (jbox_get_varname(b) == S(varname))
            return b;
    return nullptr;
}

t_object* first_of_class(t_object* p, const char* cls)
{
    for (t_object* b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S(cls))
            return b;
    return nullptr;
}

// The application's folder is on its search path, and with it the bundle's
// Resources, where the picture is found by name.
struct AboutBox : UiPluginTest {
    void SetUp() override
    {
        UiPluginTest::SetUp();
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_RESOURCES_DIR, 0, 0), 0);
    }
    void TearDown() override
    {
        path_removenamed(0, KIV_RESOURCES_DIR);
        UiPluginTest::TearDown();
    }
};

TEST_F(AboutBox, ShowsItsPictureUnderItsTextsWithItsButtonWiredToTheHiddenMessage)
{
    m_obj_init();
    sysabout_show(1);
    t_object* p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    t_object* button = named(p, "about_tb");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(button)), S("textbutton"));
    t_object* picture = first_of_class(p, "fpic");
    ASSERT_NE(picture, nullptr);
    const std::string pic = object_attr_getsym(jbox_get_object(picture), S("pic"))->name;
    EXPECT_EQ(pic.substr(pic.rfind('/') + 1), "aboutkiv.png") << pic;

    // The hidden cord runs from the button to the hidden message box.
    t_object* message = named(p, "about_mm");
    ASSERT_NE(message, nullptr);
    bool wired = false;
    for (t_object* l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == button && jpatchline_get_box2(l) == message)
            wired = jpatchline_get_hidden(l) != 0;
    EXPECT_TRUE(wired);

    t_object* view = object_attr_getobj(p, S("firstview"));
    ASSERT_NE(view, nullptr);
    PatcherComponent* canvas = rec(view)->canvas;
    ASSERT_TRUE(pump_until([&] { return canvas->isShowing(); }));
    ASSERT_TRUE(pump_until([&] {
        auto* peer = canvas->getPeer();
        return peer && (bool)peer->getFrameSizeIfPresent();
    }));
    // Painted once the picture's dark blue reaches the screen.
    ASSERT_TRUE(pump_until([&] {
        auto at = canvas->getScreenPosition() + juce::Point<int>(300, 400);
        juce::Colour c = screen_pixel(at.x, at.y);
        return c.getBrightness() < 0.35f && c.getBlue() > c.getRed();
    }));
    settle();
    juce::Component* window = canvas->getTopLevelComponent();
    const juce::Image screen = screen_image();
    auto frame = canvas->getPeer()->getFrameSizeIfPresent();
    viewtest_save_picture(screen.getClippedImage(frame->addedTo(window->getScreenBounds())),
                          "about-box.png");
    const juce::Image shot = screen.getClippedImage(canvas->getScreenBounds());

    // The picture's waves: a column crosses lighter lines between y 110 and
    // 220 on the dark ground.
    float darkest = 1, lightest = 0;
    for (int y = 110; y < 220; y++) {
        float b = shot.getPixelAt(270, y).getBrightness();
        darkest = std::min(darkest, b);
        lightest = std::max(lightest, b);
    }
    EXPECT_GT(lightest - darkest, 0.15f);
    // The version line and the button's label stand on it in light grey.
    auto brightest_in = [&](int x0, int x1, int y0, int y1) {
        float most = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                most = std::max(most, shot.getPixelAt(x, y).getBrightness());
        return most;
    };
    EXPECT_GT(brightest_in(17, 237, 0, 14), 0.8f);
    EXPECT_GT(brightest_in(255, 495, 3, 15), 0.8f);
    object_free(p);
}

}  // namespace
