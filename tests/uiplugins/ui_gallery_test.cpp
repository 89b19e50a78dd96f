// ui_gallery_test.cpp: one patcher holding a box of each user-interface
// class of the plug-ins, shown in its window; the screenshot is kept for a
// person to look at.

#include "uiplugins/ui_fixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "windows/window_fixture.h"

namespace {

struct UiGallery : UiPluginTest {};

TEST_F(UiGallery, APatcherHoldsABoxOfEachKind)
{
    struct Kind {
        const char* cls;
        double x, y, w, h;
        const char* attrs;
        juce::Point<int> inside;  // a point the box paints in its own colour
    };
    const Kind kinds[] = {
        {"toggle", 20, 20, 24, 24, "@state 1", {32, 32}},
        {"button", 60, 20, 24, 24, "", {72, 32}},
        {"textbutton", 100, 20, 120, 24, "@text Button", {110, 32}},
        {"panel", 240, 20, 120, 60, "@bgcolor 0.3 0.5 0.8 1. @rounded 8", {300, 50}},
        {"catchel", 20, 100, 200, 80, "", {21, 140}},
        {"fpic", 240, 100, 140, 140, "", {0, 0}},
    };
    std::string id = "k";
    for (const Kind& k : kinds) {
        id += "x";
        t_object* b = uibox(k.cls, id.c_str(), k.x, k.y, k.w, k.h, k.attrs);
        ASSERT_NE(b, nullptr) << k.cls;
        EXPECT_EQ(object_classname(jbox_get_object(b)), gensym(k.cls)) << k.cls;
    }
    // The picture box shows a picture of the fixtures.
    t_object* picture = p.byid(id.c_str());
    juce::Image image(juce::Image::ARGB, 140, 140, true);
    {
        juce::Graphics g(image);
        g.setGradientFill(juce::ColourGradient(juce::Colours::darkorange, 0, 0,
                                               juce::Colours::purple, 140, 140, false));
        g.fillEllipse(10, 10, 120, 120);
    }
    juce::File png = juce::File::createTempFile(".png");
    {
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    t_atom name;
    atom_setsym(&name, gensym(png.getFullPathName().toRawUTF8()));
    object_method_typed(jbox_get_object(picture), gensym("read"), 1, &name, nullptr);

    openView(false);
    ASSERT_TRUE(pump_until([&] { return canvas()->isShowing(); }));
    const juce::Image drawn = render(view);
    viewtest_save_picture(drawn, "ui-gallery.png");
    for (const Kind& k : kinds) {
        if (k.inside.x) {
            EXPECT_NE(drawn.getPixelAt(k.inside.x, k.inside.y).getARGB(),
                      drawn.getPixelAt(395, 295).getARGB())
                << k.cls;
        }
    }
    // The picture's centre is orange-to-purple, not the canvas.
    const juce::Colour centre = drawn.getPixelAt(310, 170);
    EXPECT_GT(centre.getRed(), centre.getGreen()) << centre.toDisplayString(true);
    png.deleteFile();
}

}  // namespace
