// view_file_window_test.cpp: a patcher file opened in a real window with the
// menu bar on, as a user opens one: the title the window manager shows, the
// canvas the file's rectangle asks for, and the rectangle written back. Its
// picture is kept for a person to look at.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/loader.h"
#include "kiv/memory.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "shell/menus_internal.h"
#include "shell/native_windows.h"
#include "view/patcher_frame.h"
#include "view/patcherview_window.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }


std::vector<double> rect_of(t_dictionary* d, const char* key)
{
    long ac = 0;
    t_atom* av = nullptr;
    std::vector<double> v;
    if (dictionary_getatoms(d, S(key), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            v.push_back(atom_getfloat(av + i));
    return v;
}

struct FileWindow : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        sysmenu_setbar(application_menu_bar());
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sysmenu_clearbar();
    }
    // Opened from its file and shown, as the Open command does.
    t_object* open(const char* name)
    {
        short path = 0;
        std::string folder = std::string(KIV_FIXTURES_DIR) + "/patchers";
        EXPECT_EQ(path_frompathname(folder.c_str(), &path, nullptr), 0);
        patcher = (t_object*)fileload(name, path);
        if (patcher)
            object_method(patcher, S("vis"));
        return patcher;
    }
    t_object* patcher = nullptr;
};

TEST_F(FileWindow, ATitleWithBlanksShowsUnquotedAndTheCanvasKeepsTheFilesRect)
{
    ASSERT_NE(open("titled_640x400.kivpat"), nullptr);
    t_object* view = object_attr_getobj(patcher, S("firstview"));
    ASSERT_NE(view, nullptr);
    PatcherComponent* canvas = rec(view)->canvas;
    auto* window = dynamic_cast<juce::DocumentWindow*>(canvas->getTopLevelComponent());
    ASSERT_NE(window, nullptr);
    // Shown, framed by the window manager and painted.
    ASSERT_TRUE(pump_until([&] {
        auto* peer = canvas->getPeer();
        return canvas->isShowing() && peer && (bool)peer->getFrameSizeIfPresent() &&
               kivtk::isShown(peer);
    }));
    ASSERT_NE(window->getMenuBarComponent(), nullptr);
    const int bar = window->getMenuBarComponent()->getHeight();
    EXPECT_GT(bar, 0);

    EXPECT_STREQ(object_attr_getsym(patcher, S("title"))->name, "my patch");
    EXPECT_EQ(window->getName(), "my patch");
    EXPECT_TRUE(pump_until([&] { return window_manager_title(window) == "my patch"; }))
        << window_manager_title(window);

    // The canvas is the file's rectangle, the bar added above it. As every
    // window placed before its frame is known, the window manager puts the
    // frame's corner at the position asked for.
    const auto frame = kivtk::frameOf(window->getPeer());
    const juce::Rectangle<int> placed(100 + frame.getLeft(), 120 + frame.getTop(), 640, 400);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == placed.getPosition() - juce::Point<int>(0, bar);
    })) << position_on_server(window).toString();
    // And the toolkit has read where.
    EXPECT_TRUE(pump_until([&] { return canvas->getScreenBounds() == placed; }))
        << canvas->getScreenBounds().toString();
    EXPECT_EQ(window->getWidth(), 640);
    EXPECT_EQ(window->getHeight(), 400 + bar);
    EXPECT_EQ(canvas->getScreenPosition().y, window->getScreenPosition().y + bar);

    // The boxes along the bottom edge reach the screen whole: the lowest
    // row of each shows its border, not the white of the canvas.
    auto screen_at = [&](int x, int y) {
        auto p = canvas->getScreenPosition() + juce::Point<int>(x, y);
        return screen_pixel(p.x, p.y);
    };
    std::vector<juce::Point<int>> lowest;
    for (const char* id : {"obj-2", "obj-3", "obj-4"}) {
        t_rect r{0, 0, 0, 0};
        object_attr_get_rect(jpatcher_getboxfromid(patcher, S(id)), S("patching_rect"), &r);
        EXPECT_GE(r.y + r.height, 398) << id;
        lowest.push_back(
            {juce::roundToInt(r.x + r.width / 2), juce::roundToInt(r.y + r.height) - 1});
    }
    auto shown = [&] {
        for (auto at : lowest)
            if (screen_at(at.x, at.y) == juce::Colours::white)
                return false;
        return screen_at(320, 200) == juce::Colours::white;
    };
    EXPECT_TRUE(pump_until(shown));
    for (auto at : lowest)
        EXPECT_NE(screen_at(at.x, at.y), juce::Colours::white) << at.toString();

    // The picture once the window is active, its menu bar enabled and
    // painted so (the screen is read after the paint on the same connection).
    pump_until([&] { return window->isActiveWindow(); });
    window->repaint();
    window->getPeer()->performAnyPendingRepaintsNow();
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile("patcher-window-titled.png");
    file.deleteFile();
    {
        juce::Image screen = screen_image();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(
            screen.getClippedImage(frame.addedTo(window->getScreenBounds()).expanded(10)), out);
    }

    // The view's rectangles answer without the bar: its rect is the canvas,
    // its window rect the frame, here the same, and saving writes the rect.
    const std::vector<double> canvas_rect{(double)placed.getX(), (double)placed.getY(), 640,
                                          400};
    t_rect rect{0, 0, 0, 0}, windowrect{0, 0, 0, 0};
    object_attr_get_rect(view, S("rect"), &rect);
    object_attr_get_rect(view, S("windowrect"), &windowrect);
    EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}), canvas_rect);
    EXPECT_EQ((std::vector<double>{windowrect.x, windowrect.y, windowrect.width,
                                   windowrect.height}),
              canvas_rect);

    // Saved, the file gets the canvas's rectangle, its size the file's.
    t_dictionary* top = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher, top), 0);
    t_object* written = nullptr;
    dictionary_getdictionary(top, S("patcher"), &written);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(rect_of((t_dictionary*)written, "rect"), canvas_rect);
    t_symbol* title = nullptr;
    dictionary_getsym((t_dictionary*)written, S("title"), &title);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->name, "my patch");
    object_free(top);

    // Set again through the view, the rectangle places the canvas there.
    t_rect moved{130, 140, 500, 300};
    object_attr_set_rect(view, S("rect"), &moved);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(130, 140 - bar);
    })) << position_on_server(window).toString();
    EXPECT_TRUE(pump_until([&] {
        return canvas->getScreenBounds() == juce::Rectangle<int>(130, 140, 500, 300);
    })) << canvas->getScreenBounds().toString();
    EXPECT_EQ(window->getHeight(), 300 + bar);

    // The window rectangle set places the frame, the bar again above it.
    t_rect frame_at{160, 150, 520, 320};
    object_attr_set_rect(view, S("windowrect"), &frame_at);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(160, 150 - bar);
    })) << position_on_server(window).toString();
    EXPECT_TRUE(pump_until([&] {
        return canvas->getScreenBounds() == juce::Rectangle<int>(160, 150, 520, 320);
    })) << canvas->getScreenBounds().toString();

    // Hiding the menu bar takes it off the window, not off the canvas.
    cocoa_utils_showmenubar(0);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(160, 150) &&
               window->getHeight() == 320;
    })) << position_on_server(window).toString();
    EXPECT_EQ(canvas->getScreenBounds(), juce::Rectangle<int>(160, 150, 520, 320));
    cocoa_utils_showmenubar(1);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(160, 150 - bar) &&
               canvas->getScreenBounds() == juce::Rectangle<int>(160, 150, 520, 320);
    })) << canvas->getScreenBounds().toString();

    // Hidden, the patcher keeps the canvas's rectangle, which a save writes.
    object_method(view, S("invis"));
    t_rect kept{0, 0, 0, 0};
    jpatcher_get_defrect(patcher, &kept);
    EXPECT_EQ((std::vector<double>{kept.x, kept.y, kept.width, kept.height}),
              (std::vector<double>{160, 150, 520, 320}));
}

}  // namespace
