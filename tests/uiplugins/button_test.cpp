// button_test.cpp: the button box from its bundle: a click in a locked
// patcher through the window's peer, every message turned into one bang, the
// flash after a message on logical time, old arguments, the box colour, and
// the discs it draws.

#include "uiplugins/ui_fixture.h"

#include <string>
#include <vector>

#include "kernel/scheduler_internal.h"
#include "kiv/jpatchercontroller.h"
#include "object/attr_attrs_internal.h"
#include "patcher/box_internal.h"
#include "support/queue_drain.h"

namespace {

// The class's colours as the view draws them.
const juce::Colour kFg(255, 255, 255), kBlink(255, 227, 23), kOutline(182, 182, 182),
    kBg(233, 233, 233);

// Compares red, green and blue within 8 and leaves alpha out. The margin takes up the rounding of
// blended edges yet keeps the class's colours apart: kFg and kBg, the closest pair, still differ
// by 22 in each channel. A point outside the image reads as transparent black and so matches none
// of them.
void expect_colour(const juce::Image& image, int x, int y, juce::Colour want, const char* what)
{
    juce::Colour got = image.getPixelAt(x, y);
    EXPECT_NEAR(got.getRed(), want.getRed(), 8) << what << " at " << x << ", " << y;
    EXPECT_NEAR(got.getGreen(), want.getGreen(), 8) << what << " at " << x << ", " << y;
    EXPECT_NEAR(got.getBlue(), want.getBlue(), 8) << what << " at " << x << ", " << y;
}

class Button : public UiPluginTest {
protected:
    // A button of 40 by 40 at (40, 40): discs of radius 16 and 12 about (60, 60).
    t_object* button(const char* attrs = "") { return uibox("button", "b", 40, 40, 40, 40, attrs); }

    // What the view shows once the repaints asked for have reached it.
    juce::Image shown(const char* picture)
    {
        // The queue has to be drained before the rendering, or the picture would show the box as
        // it was before the repaints it asked for.
        drain_queue();
        juce::Image image = render(view);
        viewtest_save_picture(image, picture);
        return image;
    }
};

}  // namespace

TEST_F(Button, AClickBangsOnMouseDownAndStaysLitWhileHeld)
{
    PostCapture posts;
    t_object* b = button();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(printer("b"), nullptr);
    openView(false);
    NotifyWatch watch(b);

    // The third argument is the button state: the left button here is the press, and the 0 further
    // down is the release. The bang is checked between the two, which pins it to mouse down.
    mouse(at(60, 60), {}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(printed(posts), std::vector<std::string>{"bang"});
    EXPECT_EQ(watch.heard, std::vector<std::string>{"button_pressed"});
    juce::Image held = shown("button-held.png");
    expect_colour(held, 60, 60, kBlink, "held");
    // The point lies 14 right of the centre, between the inner radius of 12 and the outer one of
    // 16, so it falls on the ring, which stays grey while the inner disc lights up.
    expect_colour(held, 60 + 14, 60, kOutline, "held");

    mouse(at(60, 60), {}, 0);
    // The capture was not cleared after the press, so a single "bang" here means that the release
    // added none.
    EXPECT_EQ(printed(posts), std::vector<std::string>{"bang"});
    juce::Image released = shown("button-released.png");
    expect_colour(released, 60, 60, kFg, "released");
    expect_colour(released, 60 + 14, 60, kOutline, "released");
}

TEST_F(Button, EveryMessageSendsOneBang)
{
    const char* const messages[] = {"bang",       "int 3",    "float 2.5", "list 1 2 3",
                                    "foo 1 bar", "symbol x", "set 1",     "1 2 3"};
    PostCapture posts;
    t_object* b = button();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(printer("b"), nullptr);
    NotifyWatch watch(b);
    for (const char* m : messages) {
        // Both logs are emptied for each message, so that a missing bang cannot be hidden by the
        // one before it.
        posts.clear();
        watch.heard.clear();
        send(b, m);
        EXPECT_EQ(printed(posts), std::vector<std::string>{"bang"}) << m;
        // A message is announced as "button_activated", where the mouse press gave
        // "button_pressed"; a watcher can tell the two apart.
        EXPECT_EQ(watch.heard, std::vector<std::string>{"button_activated"}) << m;
        for (const PostedLine& line : posts.lines())
            EXPECT_NE(line.kind, 1) << m << ": " << line.text;
    }
}

TEST_F(Button, TwoBangsFiftyMillisecondsApartFlashOnce)
{
    t_object* sched = scheduler_getglobal(0);
    ASSERT_NE(sched, nullptr);
    PostCapture posts;
    t_object* b = button();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(printer("b"), nullptr);
    openView(false);
    // The result is dropped on purpose: a redraw left over from making the box or opening the view
    // would otherwise count as the first bang's.
    took_redraw(b);
    double origin = 0;
    // The scheduler is shared and need not stand at zero, so the times below are counted from
    // where it stands now. They are logical times, reached by running the scheduler and not by
    // waiting.
    scheduler_gettime(sched, &origin);

    send(b, "bang");
    EXPECT_TRUE(took_redraw(b));
    // The flash shows from its first paint, which sets the end 150 ms on.
    expect_colour(shown("button-flash.png"), 60, 60, kBlink, "flashing");
    scheduler_run(sched, origin + 50);
    // The second bang is passed on but neither restarts nor lengthens the flash. Counted again
    // from 50, it would end at 200; the checks at 149 and 150 hold it to the first end.
    send(b, "bang");
    EXPECT_FALSE(took_redraw(b)) << "a second flash";
    scheduler_run(sched, origin + 149);
    EXPECT_FALSE(took_redraw(b)) << "the flash ended early";
    scheduler_run(sched, origin + 150);
    EXPECT_TRUE(took_redraw(b)) << "the flash did not end";
    expect_colour(shown("button-after-flash.png"), 60, 60, kFg, "after the flash");
    scheduler_run(sched, origin + 400);
    EXPECT_FALSE(took_redraw(b));
    EXPECT_EQ(printed(posts), (std::vector<std::string>{"bang", "bang"}));
}

// Old arguments are x, y, size and a colour number, and fewer than four are ignored as a whole. In
// 16 bits 65546 becomes 10, 65539 becomes 3 and 65536 becomes 0; a size of 30.7 loses its
// fraction.
TEST_F(Button, OldArgumentsGivePlaceSizeAndAPaletteColour)
{
    struct Case {
        const char* text;
        std::vector<double> size;
        std::vector<double> place;  // empty: not asked
        std::vector<double> fgcolor;
    };
    const std::vector<double> white = {1, 1, 1, 1};
    const std::vector<double> entry4 = {204 / 255.0, 140 / 255.0, 140 / 255.0, 1};
    const Case cases[] = {
        {"#P button 10 20 30 0;\n", {30, 30}, {10, 20}, white},
        {"#P button 10 20 30 3;\n", {30, 30}, {10, 20}, entry4},
        // The old format kept 16-bit integers.
        {"#P button 65546 20 30 0;\n", {30, 30}, {10, 20}, white},
        {"#P button 10 20 30.7 65539;\n", {30, 30}, {10, 20}, entry4},
        {"#P button 10 20 30 65536;\n", {30, 30}, {10, 20}, white},
        // Too few: nothing is taken.
        {"#P button 10 20 30;\n", {20, 20}, {}, white},
        {"#P button;\n", {20, 20}, {}, white},
    };
    for (const Case& c : cases) {
        t_object* b = paste_old(p.obj, c.text);
        ASSERT_NE(b, nullptr) << c.text;
        ASSERT_EQ(object_classname(b), gensym("button")) << c.text;
        std::vector<double> r = numbers(b, "patching_rect");
        ASSERT_EQ(r.size(), 4u) << c.text;
        EXPECT_EQ(std::vector<double>(r.begin() + 2, r.end()), c.size) << c.text;
        if (!c.place.empty()) {
            EXPECT_EQ(std::vector<double>(r.begin(), r.begin() + 2), c.place) << c.text;
        }
        std::vector<double> fg = numbers(b, "fgcolor");
        ASSERT_EQ(fg.size(), 4u) << c.text;
        for (size_t i = 0; i < 4; i++)
            EXPECT_NEAR(fg[i], c.fgcolor[i], 1e-6) << c.text;
        object_free(b);
    }
}

TEST_F(Button, ColorSetsTheButtonColourAndIsNeverSaved)
{
    t_object* b = button();
    ASSERT_NE(b, nullptr);
    std::vector<double> bg = numbers(b, "bgcolor");
    ASSERT_EQ(bg.size(), 4u);
    EXPECT_NEAR(bg[0], 0.91328, 1e-9);
    EXPECT_NEAR(bg[3], 0.75, 1e-9);
    EXPECT_EQ(numbers(b, "fgcolor"), (std::vector<double>{1, 1, 1, 1}));

    // Only fgcolor may follow "color"; bgcolor is compared with the values read before the
    // message.
    send(b, "color 0 0.5 1 1");
    EXPECT_EQ(numbers(b, "fgcolor"), (std::vector<double>{0, 0.5, 1, 1}));
    EXPECT_EQ(numbers(b, "bgcolor"), bg);
    t_dictionary* d = dictionary_new();
    jbox_appendtodictionary((t_jbox*)b, d);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("color")));
    EXPECT_TRUE(dictionary_hasentry(d, gensym("fgcolor")));
    object_free(d);
    EXPECT_EQ(object_attr_attr_getlong(b, gensym("color"), gensym("invisible")), 1);
}

TEST_F(Button, TheDiscsFollowTheWidthAndStayCentred)
{
    // 60 by 30 at (40, 40): discs of radius 24 and 18 about (70, 55), cut by
    // the box's top and bottom.
    t_object* b = uibox("button", "b", 40, 40, 60, 30);
    ASSERT_NE(b, nullptr);
    openView(false);
    juce::Image image = shown("button-wide.png");
    expect_colour(image, 70, 55, kFg, "centre");
    // The point is 21 from the centre, between the radii 18 and 24, so it shows the ring. The
    // later points are 13 above the centre, inside the inner disc, and 27 to the left, outside
    // both.
    expect_colour(image, 70 - 21, 55, kOutline, "left of the inner disc");
    expect_colour(image, 70 + 21, 55, kOutline, "right of the inner disc");
    expect_colour(image, 70, 42, kFg, "inner disc near the top");
    expect_colour(image, 43, 55, kBg, "beside the outer disc");
}
