// tall_box_window_test.cpp: a box whose text makes it taller than the
// screens, shown in a real window. Its first paint fits it to its text,
// which grows its rect past what a buffered image may hold; the component
// takes that size once the paint is over, so the image the toolkit paints
// through is not freed under it, and the box is then painted tall.

#include <gtest/gtest.h>

#include <string>

#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "toolkit/screens.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

std::string numbers(int count)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += (i ? " " : "") + std::to_string(i);
    return s;
}

// The pixels of that area of the screen darker than mid grey.
int dark_pixels(const juce::Image& screen, juce::Rectangle<int> area)
{
    int n = 0;
    area = area.getIntersection(screen.getBounds());
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++)
            n += screen.getPixelAt(x, y).getBrightness() < 0.5f;
    return n;
}

}  // namespace

TEST(TallBoxWindow, ABoxMadeTallerThanTheScreensByItsFirstPaintIsPaintedTall)
{
    viewtest_setup();
    const struct {
        const char* cls;
        std::string text;
        double width;
        double fontsize;  // 0: the class's own
    } cases[] = {
        {"message", numbers(400), 100, 0},
        {"comment", numbers(400), 100, 0},
        {"comment", "Wg", 300, 1000},
    };
    const int screens = screens_total().getHeight();
    for (const auto& c : cases) {
        const std::string label =
            std::string(c.cls) + (c.fontsize > 0 ? " of font size 1000" : " of 400 numbers");
        ViewPatcher p;
        t_rect frame{40, 40, 600, 700};
        jpatcher_set_defrect(p.obj, &frame);
        t_dictionary* d = viewtest_boxdict(c.cls, "tall", 20, 20, c.width, 22);
        dictionary_appendstring(d, S("text"), c.text.c_str());
        if (c.fontsize > 0)
            dictionary_appendfloat(d, S("fontsize"), c.fontsize);
        t_object* box = viewtest_makebox(p.obj, d);
        ASSERT_NE(box, nullptr) << label;
        // The patcher alone: a view with a window of its own.
        t_atom a;
        atom_setobj(&a, p.obj);
        auto* view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
        ASSERT_NE(view, nullptr) << label;
        object_method(view, S("vis"));
        PatcherComponent* canvas = rec(view)->canvas;
        BoxComponent* bc = canvas->boxComponentFromBox(box);
        ASSERT_NE(bc, nullptr) << label;
        ASSERT_TRUE(pump_until([&] { return window_settled(canvas); })) << label;

        // The first paint has fitted the box to its text, and the
        // component has taken that height after it.
        ASSERT_TRUE(pump_until([&] { return bc->getHeight() > screens; })) << label;
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(box, &r);
        EXPECT_GT(r.height, screens) << label;
        EXPECT_EQ(bc->getCachedComponentImage(), nullptr) << label;

        // Its text shows down to the foot of the window: the lowest 100
        // pixels of the box where the canvas shows it.
        const juce::Rectangle<int> shown =
            bc->getScreenBounds().getIntersection(bounds_on_server(canvas)).reduced(6, 0);
        const juce::Rectangle<int> foot = shown.withTop(shown.getBottom() - 100);
        ASSERT_FALSE(foot.isEmpty()) << label;
        int dark = 0;
        EXPECT_TRUE(pump_until([&] {
            canvas->repaint();
            dark = dark_pixels(screen_image(), foot);
            return dark > 50;
        })) << label << ": " << dark << " dark pixels in " << foot.toString().toStdString();
        viewtest_save_picture(screen_image().getClippedImage(bounds_on_server(canvas)),
                              ("tall-" + std::string(c.cls) +
                               (c.fontsize > 0 ? "-font-1000" : "-numbers") + ".png")
                                  .c_str());
        object_free(view);
    }
}
