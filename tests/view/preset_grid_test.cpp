// preset_grid_test.cpp: the preset box's grid in a shown patcher: clicks on
// bubbles recall, shift-clicks store on mouse-up, shift-option-clicks clear,
// the bubbles painted in their states' colours and the hovered one ringed
// and labelled.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>

#include "kiv/jpatcher.h"
#include "params/preset_fixture.h"
#include "support/queue_drain.h"
#include "view/view_fixture.h"

namespace {

constexpr double kX = 40, kY = 40;  // the preset box's corner
constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kAlt = juce::ModifierKeys::altModifier;
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;

struct PresetGrid : ShownViewTest {
    void SetUp() override
    {
        presettest_setup();
        presettest_log().clear();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }
    void TearDown() override { presettest_log().clear(); }

    // A preset of that size, its outlet 1 logged by "rec" and 3 by "sto",
    // and a state box for it to store.
    void make(double w, double h)
    {
        pre = viewtest_makebox(p.obj, viewtest_boxdict("preset", "pre", kX, kY, w, h));
        ASSERT_NE(pre, nullptr);
        state = viewtest_makebox(p.obj, viewtest_boxdict("presettestbox", "st", 250, 40, 20, 20));
        rec = viewtest_makebox(p.obj, viewtest_boxdict("presetlogbox", "rec", 250, 100, 20, 20));
        sto = viewtest_makebox(p.obj, viewtest_boxdict("presetlogbox", "sto", 280, 100, 20, 20));
        ASSERT_TRUE(state && rec && sto);
        jpatcher_connectobj(p.obj, pre, 1, rec, 0, 0, 0, 0);
        jpatcher_connectobj(p.obj, pre, 3, sto, 0, 0, 0, 0);
    }
    t_jpreset* x() { return preset_of(pre); }
    // The middle of slot n's bubble, in box units.
    t_pt centre(t_atom_long n)
    {
        t_rect r;
        jbox_get_patching_rect(pre, &r);
        ::PresetGrid g = jpreset_grid(x(), r.width, r.height);
        t_rect b = jpreset_bubble(x(), g, n);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    juce::Point<float> on(double bx, double by) { return at(kX + bx, kY + by); }
    void press(juce::Point<float> pos, int keys)
    {
        mouse(pos, juce::ModifierKeys(keys), 0);
        mouse(pos, juce::ModifierKeys(keys), kLeft);
    }
    void release(juce::Point<float> pos, int keys)
    {
        mouse(pos, juce::ModifierKeys(keys), 0);
        time += 1000;  // never a double click
    }
    void click(juce::Point<float> pos, int keys = 0)
    {
        press(pos, keys);
        release(pos, keys);
    }
    // The canvas once the boxes' redraws have run.
    juce::Image shown()
    {
        drain_queue();
        return render(view);
    }
    juce::Colour pixel(const juce::Image& im, double bx, double by)
    {
        return im.getPixelAt((int)(kX + bx), (int)(kY + by));
    }
    static bool near(juce::Colour c, double r, double g, double b)
    {
        auto close = [](int v, double want) { return std::abs(v - want * 255) <= 24; };
        return close(c.getRed(), r) && close(c.getGreen(), g) && close(c.getBlue(), b);
    }

    t_object* pre = nullptr;
    t_object* state = nullptr;
    t_object* rec = nullptr;
    t_object* sto = nullptr;
};

TEST_F(PresetGrid, ADefaultBoxShowsEightByThreeAndTheMiddleClickIsSlotTwelve)
{
    make(100, 40);
    ::PresetGrid g = jpreset_grid(x(), 100, 40);
    EXPECT_EQ(g.columns, 8);
    EXPECT_EQ(g.rows, 3);
    struct Case {
        double px, py;
        t_atom_long slot;
    };
    // Points left of or above the grid take the first column or row, those
    // right of or below it the last.
    const Case cases[] = {{50, 20, 12}, {0, 0, 1},   {-20, -20, 1}, {2, 30, 17},
                          {99, 1, 8},   {99, 39, 24}, {500, 500, 24}, {50, -5, 4}};
    for (const Case& k : cases)
        EXPECT_EQ(jpreset_slot_at(x(), g, k.px, k.py), k.slot) << k.px << "," << k.py;
    // A box too small for one bubble has no grid.
    ::PresetGrid none = jpreset_grid(x(), 10, 40);
    EXPECT_EQ(none.columns * none.rows, 0);
}

TEST_F(PresetGrid, AClickRecallsAStoredSlotAndSendsItsNumber)
{
    make(100, 40);
    openView(false);
    testbox(state)->value = 12;
    presettest_send(pre, "store 12");
    testbox(state)->value = 0;
    presettest_log().clear();
    click(on(50, 20));
    EXPECT_EQ(testbox(state)->value, 12);
    ASSERT_FALSE(presettest_log().empty());
    EXPECT_EQ(presettest_log().back(), "rec 12");
    // An empty slot does nothing.
    presettest_log().clear();
    click(on(centre(3).x, centre(3).y));
    EXPECT_TRUE(presettest_log().empty());
}

TEST_F(PresetGrid, AShiftClickPaintsTheSlotClickedThenStoresItOnMouseUp)
{
    make(100, 40);
    openView(false);
    testbox(state)->value = 5;
    t_pt c = centre(5);
    press(on(c.x, c.y), kShift);
    EXPECT_EQ(jpreset_getstate(x(), 5), 0);
    EXPECT_EQ(x()->slots->size(), 0u);
    juce::Image during = shown();
    EXPECT_TRUE(near(pixel(during, c.x, c.y), 0.63, 0.83, 0.59))
        << pixel(during, c.x, c.y).toString();
    EXPECT_TRUE(presettest_log().empty());
    release(on(c.x, c.y), kShift);
    EXPECT_EQ(presettest_log(), std::vector<std::string>{"sto 5"});
    ASSERT_GE(x()->slots->size(), 5u);
    EXPECT_TRUE((*x()->slots)[4].stored);
    EXPECT_EQ(jpreset_getstate(x(), 5), 2);

    // Shift and option clear it, and send nothing.
    presettest_log().clear();
    click(on(c.x, c.y), kShift | kAlt);
    EXPECT_FALSE((*x()->slots)[4].stored);
    EXPECT_TRUE(presettest_log().empty());
}

TEST_F(PresetGrid, TwoDigitLabelsStandBesideTheBubble)
{
    make(200, 40);
    openView(false);
    ::PresetGrid g = jpreset_grid(x(), 200, 40);
    ASSERT_EQ(g.columns, 16);
    struct Case {
        t_atom_long slot;
        bool right;  // the label stands right of the bubble, else left
    };
    const Case cases[] = {{18, true}, {32, false}};
    for (const Case& k : cases) {
        t_pt c = centre(k.slot);
        mouse(on(c.x, c.y), {}, 0);
        ASSERT_EQ(x()->hover, k.slot);
        juce::Image im = shown();
        viewtest_save_picture(im, k.right ? "preset-label-right.png" : "preset-label-left.png");
        // The label's text is drawn in "textcolor" (grey) on "bgcolor".
        // Only inside the border, which is grey too.
        auto inked = [&](double from, double to) {
            for (double bx = std::max(from, 3.0); bx < std::min(to, 197.0); bx += 1)
                for (double by = c.y - 5; by < c.y + 5; by += 1)
                    if (near(pixel(im, bx, by), 0.5, 0.5, 0.5))
                        return true;
            return false;
        };
        EXPECT_EQ(inked(c.x + 8, c.x + 20), k.right) << k.slot;
        EXPECT_EQ(inked(c.x - 20, c.x - 8), !k.right) << k.slot;
        mouse(at(-50, -50), {}, 0);
    }
}

TEST_F(PresetGrid, WithAStorageTheHoveredLabelAddsTheSlotsName)
{
    make(200, 40);
    t_object* st = make_box_text(p.obj, "st", "pattrstorage", 250, 200);
    ASSERT_NE(st, nullptr);
    jbox_set_varname(st, gensym("keeper"));
    presettest_storage_used() = {3};
    presettest_storage_name(3) = "chorus";
    openView(false);
    object_attr_setsym(pre, gensym("pattrstorage"), gensym("keeper"));
    drain_queue();
    ASSERT_NE(x()->storage, nullptr);
    t_pt c = centre(3);
    mouse(on(c.x, c.y), {}, 0);
    ASSERT_EQ(x()->hover, 3);
    juce::Image im = shown();
    viewtest_save_picture(im, "preset-label-name.png");
    // "3" alone would end a few units right of the bubble; "3: chorus"
    // runs on past the next two bubbles.
    bool far = false;
    for (double bx = c.x + 25; bx < c.x + 45; bx += 1)
        for (double by = c.y - 5; by < c.y + 5; by += 1)
            far = far || near(pixel(im, bx, by), 0.5, 0.5, 0.5);
    EXPECT_TRUE(far);
    presettest_storage_used().clear();
    presettest_storage_name(3).clear();
}

TEST_F(PresetGrid, EmptyStoredAndHoveredSlotsPaintInTheirColours)
{
    make(100, 40);
    testbox(state)->value = 1;
    presettest_send(pre, "store 2");
    presettest_send(pre, "store 3");
    presettest_send(pre, "3");
    openView(false);
    t_pt h = centre(10);
    mouse(on(h.x, h.y), {}, 0);
    ASSERT_EQ(x()->hover, 10);
    juce::Image im = shown();
    viewtest_save_picture(im, "preset-grid.png");
    t_pt e = centre(1), s = centre(2), a = centre(3);
    // Empty: ".83 .83 .83"; stored: between ".8" and ".41" grey; active:
    // between ".79 .83 1." and ".55 .568 .82".
    EXPECT_TRUE(near(pixel(im, e.x, e.y), 0.83, 0.83, 0.83)) << pixel(im, e.x, e.y).toString();
    juce::Colour sc = pixel(im, s.x, s.y);
    EXPECT_TRUE(sc.getRed() == sc.getBlue() && sc.getRed() > 0.41 * 255 - 8 &&
                sc.getRed() < 0.8 * 255 + 8)
        << sc.toString();
    juce::Colour ac = pixel(im, a.x, a.y);
    EXPECT_GT(ac.getBlue(), ac.getRed() + 20) << ac.toString();
    // The ring of the hovered bubble, in "circlecolor", just outside it.
    t_rect r;
    jbox_get_patching_rect(pre, &r);
    t_rect b = jpreset_bubble(x(), jpreset_grid(x(), r.width, r.height), 10);
    juce::Colour ring = pixel(im, b.x - 1, b.y + b.height / 2);
    EXPECT_LT(ring.getRed(), 0.6 * 255) << ring.toString();
}

}  // namespace
