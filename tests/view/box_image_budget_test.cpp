// box_image_budget_test.cpp: the cached images of every box (the images box
// components are buffered in, and the boxes' layers) share one budget. A
// patcher of many boxes, each of which the screens hold, keeps no more than
// the budget in them; the boxes past it still paint; and the view's going
// gives every byte back.

#include <gtest/gtest.h>

#include <string>

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_image_budget.h"
#include "patcher/box_layers.h"
#include "view/box_image_cache.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// What a box component's images hold: its buffered image and its layers.
size_t bytes_of(BoxComponent* bc)
{
    size_t n = 0;
    if (auto* image = dynamic_cast<BoxImageCache*>(bc->getCachedComponentImage()))
        n += image->bytes();
    for (const char* name : {"#bglayer", "#framelayer"})
        if (auto* layer = (t_boxlayer*)bc->getLayer(S(name), false))
            n += layer->surface ? layer->bytes : 0;
    return n;
}

}  // namespace

// Eighty boxes of 1,000 by 700, one over the other as a stack of pages,
// would hold some 3 to 8 MB each in their images and layers. Painted, they
// hold within the budget together, as each box's images count them; the
// boxes past it hold nothing and paint all the same, the top one red over
// the rest.
TEST(BoxImageBudget, ManyLargeBoxesKeepTheirCachedImagesWithinOneBudget)
{
    viewtest_setup();
    const size_t before = boximage_held();
    constexpr int kBoxes = 80;
    {
        ViewPatcher p;
        t_rect frame{0, 0, 1100, 800};
        jpatcher_set_defrect(p.obj, &frame);
        std::vector<t_object*> boxes;
        for (int i = 0; i < kBoxes; i++) {
            const std::string id = "obj-" + std::to_string(i);
            boxes.push_back(
                i + 1 < kBoxes
                    ? viewtest_makebox(p.obj, viewtest_boxdict("preset", id.c_str(), 10 + i % 5,
                                                               10 + i % 7, 1000, 700))
                    : p.box(id.c_str(), 20, 20, 1000, 700, juce::Colours::red));
            ASSERT_NE(boxes.back(), nullptr) << i;
        }
        t_object* view = p.view();
        ASSERT_NE(view, nullptr);
        PatcherComponent* canvas = rec(view)->canvas;
        const juce::Image picture = render(view);

        size_t counted = 0;
        int cached = 0, uncached = 0;
        for (t_object* b : boxes) {
            BoxComponent* bc = canvas->boxComponentFromBox(b);
            ASSERT_NE(bc, nullptr);
            const size_t n = bytes_of(bc);
            counted += n;
            (n > 0 ? cached : uncached)++;
        }
        const size_t held = boximage_held() - before;
        EXPECT_EQ(held, counted);
        EXPECT_LE(held, kBoxImageBudget);
        // The budget is taken up, not passed by: what is left would not
        // hold another box's buffered image.
        EXPECT_GT(held, kBoxImageBudget - (size_t)1006 * 706 * 4);
        EXPECT_GT(cached, 0);
        EXPECT_GT(uncached, 0);
        EXPECT_EQ(bytes_of(canvas->boxComponentFromBox(boxes.back())), 0u);
        int x = 0, y = 0;
        canvas->canvasToComponentPosition(canvas, 500, 400, &x, &y);
        EXPECT_EQ(picture.getPixelAt(x, y), juce::Colours::red);
        object_free(view);
    }
    EXPECT_EQ(boximage_held(), before);
}
