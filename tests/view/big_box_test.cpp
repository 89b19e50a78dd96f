// big_box_test.cpp: a box whose stored rect is far larger than any screen
// is painted straight into what shows, clipped, with no image of its own
// size (which at 40,000 a side would take 6 GB), and keeps its rect.

#include <gtest/gtest.h>

#include <string>

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_layers.h"
#include "toolkit/screens.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

struct BigBoxes : ::testing::Test {
    void SetUp() override { viewtest_setup(); }
    void TearDown() override { patcherview_test_startunlocked(0); }
};

t_object* text_box(t_object* patcher, const char* cls, const char* text, double side)
{
    t_dictionary* d = viewtest_boxdict(cls, "obj-1", 20, 20, side, side);
    dictionary_appendstring(d, S("text"), text);
    return viewtest_makebox(patcher, d);
}

// The layer's pixels, or 0 when it has no surface.
long long layer_pixels(BoxComponent* bc, const char* name)
{
    auto* layer = (t_boxlayer*)bc->getLayer(S(name), false);
    if (!layer || !layer->surface)
        return 0;
    return (long long)jgraphics_image_surface_get_width(layer->surface) *
           jgraphics_image_surface_get_height(layer->surface);
}

// The pixels of the area darker than that brightness.
int pixels_below(const juce::Image& image, juce::Rectangle<int> r, float brightness)
{
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); y++)
        for (int x = r.getX(); x < r.getRight(); x++)
            n += image.getPixelAt(x, y).getBrightness() < brightness;
    return n;
}

}  // namespace

// Painted locked (the frame in the background layer) and unlocked (in the
// frame layer over the text), boxes of 20,000 and 40,000 a side make no
// image past the screens: the box is not buffered and its layers have no
// surface, yet its frame, text or fill shows where the canvas shows it. A
// box of text keeps its width and takes the height of its text, as a box of
// any size does; a box that grows both ways keeps both. A box the screens
// hold keeps its buffer and layers.
TEST_F(BigBoxes, ABoxLargerThanTheScreensIsDrawnClippedWithoutAnImageOfItsSize)
{
    const auto most = screens_total();
    const juce::Colour green(0, 160, 0);
    const struct {
        const char* cls;  // nullptr: a box of the tests' own, filled green
        const char* text;
        double side;
    } boxes[] = {
        {"newobj", "+ 1", 40000}, {"newobj", "+ 1", 20000}, {"comment", "a comment", 40000},
        {nullptr, "", 40000},     {"newobj", "+ 1", 60},    {nullptr, "", 60},
    };
    for (bool unlocked : {false, true}) {
        for (const auto& b : boxes) {
            const std::string label = std::string(b.cls ? b.cls : "filled") + " " +
                                      std::to_string((int)b.side) +
                                      (unlocked ? " unlocked" : " locked");
            ViewPatcher p;
            t_object* box = b.cls ? text_box(p.obj, b.cls, b.text, b.side)
                                  : p.box("obj-1", 20, 20, b.side, b.side, green);
            ASSERT_NE(box, nullptr) << label;
            patcherview_test_startunlocked(unlocked);
            t_object* view = p.view();
            patcherview_test_startunlocked(0);
            ASSERT_NE(view, nullptr) << label;
            PatcherComponent* canvas = rec(view)->canvas;
            BoxComponent* bc = canvas->boxComponentFromBox(box);
            ASSERT_NE(bc, nullptr) << label;
            const juce::Image picture = render(view);
            const bool small = b.side < most.getWidth();
            EXPECT_EQ(bc->getCachedComponentImage() != nullptr, small) << label;
            const long long layers = layer_pixels(bc, "#bglayer") + layer_pixels(bc, "#framelayer");
            if (small) {
                EXPECT_LE(layers, 2LL * 70 * 70) << label;
            } else {
                EXPECT_EQ(layers, 0) << label;
            }
            t_rect r{0, 0, 0, 0};
            jbox_get_patching_rect(box, &r);
            EXPECT_EQ(r.width, b.side) << label;
            if (!b.cls) {
                EXPECT_EQ(r.height, b.side) << label;
            }
            int x = 0, y = 0;
            canvas->canvasToComponentPosition(canvas, 20, 20, &x, &y);
            if (!b.cls) {
                // Filled to the canvas's far corner.
                EXPECT_EQ(picture.getPixelAt(x + 5, y + 5), green) << label;
                if (!small) {
                    EXPECT_EQ(picture.getPixelAt(picture.getWidth() - 20, picture.getHeight() - 20),
                              green)
                        << label;
                }
            } else {
                // The text at the box's corner, dark; an object box's frame,
                // lighter, down its left edge.
                EXPECT_GT(pixels_below(picture, {x + 2, y + 2, 40, 14}, 0.5f), 5) << label;
                if (std::string(b.cls) == "newobj") {
                    EXPECT_GT(pixels_below(picture, {x - 1, y + 2, 3, 14}, 0.9f), 10) << label;
                }
            }
            if (b.side == 40000)
                viewtest_save_picture(picture, ("big-" + label + ".png").c_str());
            object_free(view);
        }
    }
}
