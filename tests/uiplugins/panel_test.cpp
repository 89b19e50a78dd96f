// panel_test.cpp: the panel box: its attribute limits and disabled states,
// the window it drags, the "#X" binding of old patchers, its old arguments,
// what messages of the wrong kind leave, and its looks drawn through a view.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "support/post_capture.h"
#include "uiplugins/ui_fixture.h"
#include "windows/window_fixture.h"

namespace {

// gensym gives the same pointer for the same text, so its results can be compared with ==, as
// panel() does with the class name.
t_symbol* S(const char* s) { return gensym(s); }

// The expected values for "color N" come from the library's own palette lookup and not from
// numbers written here. The order is red, green, blue, alpha, to match what numbers() reads from a
// colour attribute.
std::vector<double> colour_of(long boxcolor)
{
    t_jrgba c{};
    set_jrgba_from_boxcolor_index(boxcolor, &c);
    return {c.red, c.green, c.blue, c.alpha};
}

// Every attribute the panel saves, as text.
std::vector<std::string> saved_state(t_object* box)
{
    std::vector<std::string> values;
    for (const char* attr :
         {"shape", "border", "shadow", "rounded", "angle", "mode", "horizontal_direction",
          "vertical_direction", "arrow_orientation", "bgcolor", "bordercolor", "grad1", "grad2",
          "drag_window", "patching_rect", "ignoreclick"}) {
        long ac = 0;
        t_atom* av = nullptr;
        // With a zero count and a null pointer the call allocates the atoms itself, and
        // atom_gettext below does the same for its text. Both then belong to this loop, which
        // frees them on each pass.
        object_attr_getvalueof(box, S(attr), &ac, &av);
        char* text = nullptr;
        long size = 0;
        atom_gettext(ac, av, &size, &text, 0);
        // The name goes in front of the value so that a failed comparison of two states shows
        // which attribute differs.
        values.push_back(std::string(attr) + " " + (text ? text : ""));
        sysmem_freeptr(text);
        sysmem_freeptr(av);
    }
    return values;
}

struct PanelTest : UiPluginTest {
    // Returns null both when no box was made and when the box made is of another class, so a
    // caller's single null check covers both.
    t_object* panel(const char* id, double x, double y, double w, double h, const char* attrs = "")
    {
        t_object* box = uibox("panel", id, x, y, w, h, attrs);
        return box && object_classname(box) == S("panel") ? box : nullptr;
    }
};

}  // namespace

// Each case sends one message to a new panel and reads one attribute back. An empty message checks
// the value that a new panel starts with.
TEST_F(PanelTest, AttributeValuesKeepTheirLimits)
{
    struct Case {
        const char* message;
        const char* attr;
        std::vector<double> expected;
    };
    // Limits differ by attribute. An angle keeps its remainder by 360 and its sign: 450 gives 90,
    // -30 stays -30. Sizes are held to 1 to 16384 and mode to 0 or 1, but a shape out of range
    // becomes 0 and not the nearest: 7 gives 0, not 3. A negative shadow stays, since its sign
    // chooses raised or sunken. "color N" takes palette entry N + 1, with N held to 15, so 40
    // gives entry 16. "color 0" gives 0.6667, which the tolerance of 1e-6 tells apart from the
    // starting 0.66667.
    const Case cases[] = {
        {"", "bgcolor", {0.66667, 0.66667, 0.66667, 1}},
        {"", "bordercolor", {0, 0, 0, 1}},
        {"", "rounded", {8}},
        {"angle 450", "angle", {90}},
        {"angle 720", "angle", {0}},
        {"angle -30", "angle", {-30}},
        {"size 0 20000", "patching_rect", {10, 20, 1, 16384}},
        {"size 20000 -5", "patching_rect", {10, 20, 16384, 1}},
        {"size 50 60", "patching_rect", {10, 20, 50, 60}},
        {"mode 5", "mode", {1}},
        {"mode 1", "mode", {1}},
        {"mode -2", "mode", {0}},
        {"shape 7", "shape", {0}},
        {"shape -1", "shape", {0}},
        {"shape 2.9", "shape", {2}},
        {"shape 3", "shape", {3}},
        {"border -3", "border", {0}},
        {"rounded -5", "rounded", {0}},
        {"shadow -4", "shadow", {-4}},
        {"brgb 255 0 51", "bgcolor", {1, 0, 0.2, 1}},
        {"frgb 0 0 255", "bordercolor", {0, 0, 1, 1}},
        {"color 0.2 0.4 0.6 1.", "bgcolor", {0.2, 0.4, 0.6, 1}},
        {"color 3", "bgcolor", colour_of(4)},
        {"color 15", "bgcolor", colour_of(16)},
        {"color 40", "bgcolor", colour_of(16)},
        {"color 0", "bgcolor", {0.6667, 0.6667, 0.6667, 1}},
    };
    for (const Case& c : cases) {
        // A new panel for every case keeps one message's effect out of the next. Its corner at 10,
        // 20 must survive the "size" messages.
        t_object* box = panel("p", 10, 20, 100, 80);
        ASSERT_NE(box, nullptr);
        // rfind with position 0 tests for a prefix. The decimal point then separates four colour
        // parts, as in "color 0.2 0.4 0.6 1.", from a palette index such as "color 3", which goes
        // through send().
        if (std::string(c.message).rfind("color ", 0) == 0 && std::string(c.message).find('.') !=
                                                                     std::string::npos) {
            // A colour of four numbers comes as the box's "color" attribute.
            long ac = 0;
            t_atom* av = nullptr;
            // Six characters skip "color " and leave just the numbers to parse.
            atom_setparse(&ac, &av, c.message + 6);
            object_attr_setvalueof(box, S("color"), ac, av);
            sysmem_freeptr(av);
        } else {
            send(box, c.message);
        }
        std::vector<double> got = numbers(box, c.attr);
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the length of one.
        ASSERT_EQ(got.size(), c.expected.size()) << c.message;
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(got[i], c.expected[i], 1e-6) << c.message << " " << i;
        object_free(box);
    }
}

// Every attribute in `all` is checked for every case, so one that is disabled without being listed
// fails just as one that is listed but still enabled.
TEST_F(PanelTest, DisabledStatesFollowModeAndShape)
{
    struct Case {
        const char* attrs;
        std::vector<const char*> disabled;
    };
    const char* all[] = {"shadow", "angle", "grad1", "grad2", "bgcolor", "rounded",
                         "drag_window", "vertical_direction", "horizontal_direction",
                         "arrow_orientation"};
    // "@mode 5" is held to 1, the gradient, which enables the angle and both gradient colours and
    // disables bgcolor and shadow. Only shape 2 enables the two directions and only shape 3 the
    // arrow's orientation, while shapes 1 to 3 all disable rounding. drag_window is in no list:
    // outside a host device it stays enabled.
    const Case cases[] = {
        {"", {"angle", "grad1", "grad2", "vertical_direction", "horizontal_direction",
              "arrow_orientation"}},
        {"@mode 5", {"shadow", "bgcolor", "vertical_direction", "horizontal_direction",
                     "arrow_orientation"}},
        {"@shape 2", {"shadow", "angle", "grad1", "grad2", "rounded", "arrow_orientation"}},
        {"@shape 3 @mode 1", {"shadow", "bgcolor", "rounded", "vertical_direction",
                              "horizontal_direction"}},
        {"@shape 1", {"shadow", "angle", "grad1", "grad2", "rounded", "vertical_direction",
                      "horizontal_direction", "arrow_orientation"}},
    };
    for (const Case& c : cases) {
        t_object* box = panel("p", 10, 20, 100, 80, c.attrs);
        ASSERT_NE(box, nullptr);
        for (const char* attr : all) {
            // The names are compared as std::string, since == on two char pointers would compare
            // addresses and not text.
            bool expected = false;
            for (const char* d : c.disabled)
                expected = expected || std::string(d) == attr;
            EXPECT_EQ(object_attr_getdisabled(box, S(attr)) != 0, expected)
                << c.attrs << " " << attr;
        }
        object_free(box);
    }
}

// A panel ignores clicks until drag_window is on, because it can only drag the window with clicks
// it receives. Switching it off has to restore that, and the last switch on prepares the drag.
TEST_F(PanelTest, DragWindowTakesClicksAndMovesTheWindow)
{
    t_object* box = panel("p", 50, 50, 100, 100);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(jbox_get_ignoreclick(box), 1);
    object_attr_setchar(box, S("drag_window"), 1);
    EXPECT_EQ(jbox_get_ignoreclick(box), 0);
    object_attr_setchar(box, S("drag_window"), 0);
    EXPECT_EQ(jbox_get_ignoreclick(box), 1);
    object_attr_setchar(box, S("drag_window"), 1);

    openView(false);
    t_rect before{}, after{};
    ASSERT_EQ(object_attr_get_rect(view, S("windowrect"), &before), 0);
    // Taken before the drag, as the window's real position on the display server is compared with
    // it at the end.
    juce::Point<int> server = position_on_server(canvas());
    // The pointer first arrives without a button, then presses and moves with the button held.
    // Both points lie inside the panel, and the distance from 80, 80 to 110, 100 is the 30 by 20
    // expected below.
    mouse(at(80, 80), {}, 0);
    mouse(at(80, 80), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(at(110, 100), {}, juce::ModifierKeys::leftButtonModifier);
    // Read while the button is still down: the window has to follow during the drag, not on
    // release.
    ASSERT_EQ(object_attr_get_rect(view, S("windowrect"), &after), 0);
    mouse(at(110, 100), {}, 0);
    EXPECT_EQ(after.x - before.x, 30);
    EXPECT_EQ(after.y - before.y, 20);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    // The window manager carries the move out.
    EXPECT_TRUE(pump_until(
        [&] { return position_on_server(canvas()) == server + juce::Point<int>(30, 20); }, 5000))
        << position_on_server(canvas()).toString() << " from " << server.toString();
}

TEST_F(PanelTest, InsideAHostDeviceTheWindowNeverMoves)
{
    // The patcher is marked before the panel is made, so the panel is in a marked patcher from its
    // start.
    ASSERT_EQ(object_obex_storelong(p.obj, S("##plugdevice##"), 1), 0);
    t_object* box = panel("p", 50, 50, 100, 100);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(object_attr_getdisabled(box, S("drag_window")), 0);
    // The attribute can still be set although it is disabled, and the panel then takes clicks. The
    // drag below therefore reaches the panel, and a window that stays put is the panel's doing and
    // not the result of clicks passing through.
    object_attr_setchar(box, S("drag_window"), 1);
    EXPECT_EQ(jbox_get_ignoreclick(box), 0);

    openView(false);
    t_rect before{}, after{};
    ASSERT_EQ(object_attr_get_rect(view, S("windowrect"), &before), 0);
    mouse(at(80, 80), {}, 0);
    mouse(at(80, 80), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(at(110, 100), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(at(110, 100), {}, 0);
    // The request would have changed the peer's bounds at once.
    ASSERT_EQ(object_attr_get_rect(view, S("windowrect"), &after), 0);
    EXPECT_EQ((std::vector<double>{after.x, after.y, after.width, after.height}),
              (std::vector<double>{before.x, before.y, before.width, before.height}));
}

// "#X" names the newest panel until "done"; freeing a panel clears it only
// while it still names that panel, so an older panel's end leaves it alone.
TEST_F(PanelTest, PoundXNamesTheNewestPanel)
{
    // The binding is the symbol's `thing` pointer, read directly after each step.
    t_symbol* x = S("#X");
    t_object* a = panel("a", 10, 10, 40, 40);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(x->thing, a);
    t_object* b = panel("b", 60, 10, 40, 40);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(x->thing, b);
    // The older panel goes first, while the name points to b, so its end must not clear the name.
    object_free(a);
    EXPECT_EQ(x->thing, b);
    // "done" clears the name although b lives on; b is freed last, when the name is already empty.
    send(b, "done");
    EXPECT_EQ(x->thing, nullptr);
    t_object* c = panel("c", 10, 60, 40, 40);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(x->thing, c);
    // Here the panel freed is the one named, so the name must be cleared and not left pointing to
    // freed memory.
    object_free(c);
    EXPECT_EQ(x->thing, nullptr);
    object_free(b);
    EXPECT_EQ(x->thing, nullptr);
}

TEST_F(PanelTest, OldArgumentsGiveTheRectangle)
{
    ASSERT_NE(panel("loader", 0, 0, 10, 10), nullptr);  // loads the class
    struct Case {
        const char* args;
        std::vector<double> rect;
    };
    // The first four numbers are x, y, width and height; a fifth does not alter the rectangle.
    // With three, none of them is used, not even as a position.
    const Case cases[] = {
        {"panel 10 20 30 40", {10, 20, 30, 40}},
        {"panel 10 20 30 40 5", {10, 20, 30, 40}},
        // Too few for a rectangle: the class's own.
        {"panel 10 20 30", {0, 0, 128, 128}},
        {"panel", {0, 0, 128, 128}},
    };
    for (const Case& c : cases) {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, c.args);
        t_object* box = jpatcher_newinstance(p.obj, S("user"), ac, av);
        // The atoms are freed before the checks, because a failed ASSERT leaves the test at once
        // and would skip a later release.
        sysmem_freeptr(av);
        ASSERT_NE(box, nullptr) << c.args;
        ASSERT_EQ(object_classname(box), S("panel")) << c.args;
        EXPECT_EQ(numbers(box, "patching_rect"), c.rect) << c.args;
        object_free(box);
    }
}

// One panel takes all the messages and is compared with a single state saved at the start. If a
// message does change it, the cases after it fail as well, so the first failure is the one to
// read.
TEST_F(PanelTest, MessagesOfTheWrongKindChangeNothing)
{
    // The attributes start away from zero, so a message such as "shape foo" that was read as 0
    // would show as a change.
    t_object* box = panel("p", 10, 20, 100, 80, "@shape 2 @border 3 @angle 45 @mode 1");
    ASSERT_NE(box, nullptr);
    const std::vector<std::string> before = saved_state(box);
    struct Case {
        const char* message;
        bool posts;
    };
    // `posts` says whether the console must report something. An attribute's name with a missing
    // or unusable value is passed over silently, while unknown messages, bare numbers and a bad
    // "size" or "color" are reported.
    const Case cases[] = {
        {"bang", true},         {"5", true},          {"2.5", true},
        {"1 2 3", true},        {"foo", true},        {"foo 1 bar", true},
        {"size foo bar", true}, {"size 5", true},     {"size", true},
        {"color red", true},    {"color", true},      {"shape foo", false},
        {"shape", false},       {"angle", false},     {"mode", false},
        {"mousedown", true},    {"paint", true},      {"stdargs 1 2 3 4", true},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that lines posted by an earlier message do not count for
        // this one.
        PostCapture capture;
        send(box, c.message);
        EXPECT_EQ(saved_state(box), before) << c.message;
        EXPECT_EQ(!capture.lines().empty(), c.posts) << c.message;
    }
}

TEST_F(PanelTest, AssistNamesItsInletAndOutlet)
{
    t_object* box = panel("p", 10, 20, 100, 80);
    ASSERT_NE(box, nullptr);
    struct Case {
        long kind, index;
        const char* text;
    };
    // Kind 1 asks about an inlet and 2 about an outlet. An inlet index past the first still gets a
    // general text, but an outlet index past the first must leave the caller's buffer as it was.
    const Case cases[] = {
        {1, 0, "Graphics commands"},
        {1, 1, "Inlet 1"},
        {2, 0, "Outlet 1"},
        {2, 1, "untouched"},
    };
    for (const Case& c : cases) {
        // Filled again for each case, so that a call that writes nothing can be recognised.
        char text[512] = "untouched";
        // The numbers travel as pointer-sized arguments, hence the casts through t_ptr_int.
        object_method(box, S("assist"), box, (void*)(t_ptr_int)c.kind, (void*)(t_ptr_int)c.index,
                      text);
        EXPECT_STREQ(text, c.text) << c.kind << " " << c.index;
    }
}

namespace {

// A point in the rendered image and the test its colour must pass. The background is handed over
// too, so that a sample can require that nothing was drawn there.
struct Sample {
    const char* what;
    int x, y;
    std::function<bool(juce::Colour, juce::Colour)> holds;  // (pixel, background)
};

// The tolerance applies to each channel and includes its limit: 153 with the usual 12 accepts 141
// to 165. The pixel must also be fully opaque.
bool near(juce::Colour c, int r, int g, int b, int tolerance = 12)
{
    return std::abs(c.getRed() - r) <= tolerance && std::abs(c.getGreen() - g) <= tolerance &&
           std::abs(c.getBlue() - b) <= tolerance && c.getAlpha() == 255;
}

std::string text_of(juce::Colour c) { return c.toString().toStdString(); }

// Uses EXPECT, so one run reports every sample that is off, each with its place and colour.
void check(const juce::Image& image, const std::vector<Sample>& samples, juce::Colour bg)
{
    for (const Sample& s : samples) {
        juce::Colour c = image.getPixelAt(s.x, s.y);
        EXPECT_TRUE(s.holds(c, bg)) << s.what << " at " << s.x << "," << s.y << ": "
                                    << text_of(c);
    }
}

}  // namespace

// Locked: gradients at 0 and 90 degrees, raised and sunken bevels, a circle
// and a triangle whose corners stay empty, and a plain rectangle.
TEST_F(PanelTest, LooksLocked)
{
    // Rounding is 0 so that the gradient reaches the corners, where some samples are taken. The
    // panels stand in columns 90 apart and two rows, and the sample points below are in the same
    // coordinates.
    const char* gradient = "@mode 1 @rounded 0 @grad1 1. 0. 0. 1. @grad2 0. 0. 1. 1.";
    ASSERT_NE(panel("g0", 10, 10, 80, 60, (std::string(gradient) + " @angle 0").c_str()), nullptr);
    ASSERT_NE(panel("g90", 100, 10, 80, 60, (std::string(gradient) + " @angle 90").c_str()),
              nullptr);
    // A middle grey leaves room for the bevel to be both lighter and darker than the fill.
    const char* bevel = "@rounded 0 @bgcolor 0.5 0.5 0.5 1.";
    ASSERT_NE(panel("up", 190, 10, 80, 60, (std::string(bevel) + " @shadow 4").c_str()), nullptr);
    ASSERT_NE(panel("down", 280, 10, 80, 60, (std::string(bevel) + " @shadow -4").c_str()),
              nullptr);
    ASSERT_NE(panel("circle", 10, 100, 80, 60, "@shape 1 @border 2 @bgcolor 0. 0.6 0. 1."),
              nullptr);
    ASSERT_NE(panel("triangle", 100, 100, 80, 60, "@shape 2 @border 2 @bgcolor 1. 0.5 0. 1."),
              nullptr);
    ASSERT_NE(panel("plain", 190, 100, 80, 60, "@rounded 0 @bgcolor 0.2 0.2 0.8 1."), nullptr);
    ASSERT_NE(panel("arrow", 280, 100, 80, 60, "@shape 3 @border 1 @bgcolor 0.8 0.8 0. 1."),
              nullptr);
    openView(false);
    juce::Image image = render(view);
    viewtest_save_picture(image, "panel-locked.png");
    // Left of and below all the panels, so this is the bare canvas that `empty` compares with.
    juce::Colour bg = image.getPixelAt(5, 250);

    auto redder = [](juce::Colour c, juce::Colour) { return c.getRed() > c.getBlue() + 100; };
    auto bluer = [](juce::Colour c, juce::Colour) { return c.getBlue() > c.getRed() + 100; };
    // Halfway between pure red and pure blue both channels are near 128. The lower limit of 90
    // keeps out black, where they are equal too.
    auto mixed = [](juce::Colour c, juce::Colour) {
        return std::abs(c.getRed() - c.getBlue()) < 40 && c.getRed() > 90;
    };
    auto empty = [](juce::Colour c, juce::Colour bg) { return c == bg; };
    // The fill is 0.5 * 255, about 128; the light edge 0.625 * 255, about 159; the dark edge 0.375
    // * 255, about 96.
    auto grey = [](int v) {
        return [v](juce::Colour c, juce::Colour) { return near(c, v, v, v, 3); };
    };
    auto rgb = [](int r, int g, int b) {
        return [r, g, b](juce::Colour c, juce::Colour) { return near(c, r, g, b); };
    };
    // Most edge samples lie one or two pixels inside a panel: 192 is two in from the left edge at
    // 190. The circle's rim gets a wide tolerance of 60, as a curved edge can be blended with what
    // lies beside it.
    check(image,
          {
              {"0 degrees starts at the left", 12, 40, redder},
              {"0 degrees ends at the right", 88, 40, bluer},
              {"0 degrees is even across its height", 12, 12, redder},
              {"0 degrees meets in the middle", 50, 40, mixed},
              {"90 degrees starts at the bottom", 140, 68, redder},
              {"90 degrees ends at the top", 140, 12, bluer},
              {"90 degrees is even across its width", 102, 68, redder},
              // 0.5 less 0.125 is dark, plus 0.125 light.
              {"raised: light upper left", 192, 40, grey(159)},
              {"raised: light top", 230, 12, grey(159)},
              {"raised: dark lower right", 268, 40, grey(96)},
              {"raised: dark bottom", 230, 68, grey(96)},
              {"raised: plain inside", 230, 40, grey(128)},
              {"sunken: dark upper left", 282, 40, grey(96)},
              {"sunken: light lower right", 358, 40, grey(159)},
              {"sunken: plain inside", 320, 40, grey(128)},
              {"circle: empty corner", 11, 101, empty},
              {"circle: empty far corner", 88, 158, empty},
              {"circle: filled centre", 50, 130, rgb(0, 153, 0)},
              {"circle: black rim", 50, 101,
               [](juce::Colour c, juce::Colour) { return near(c, 0, 0, 0, 60); }},
              {"triangle: empty upper right", 176, 104, empty},
              {"triangle: filled lower left", 106, 152, rgb(255, 128, 0)},
              {"plain: filled to its corner", 191, 101, rgb(51, 51, 204)},
              {"plain: no outline when locked", 230, 100, rgb(51, 51, 204)},
              {"arrow: empty upper left", 283, 103, empty},
              {"arrow: filled shaft", 300, 130, rgb(204, 204, 0)},
          },
          bg);
}

// Unlocked, a rectangle without a border shows the checker editing outline;
// one with a border shows none.
TEST_F(PanelTest, LooksUnlockedShowTheEditingOutline)
{
    ASSERT_NE(panel("none", 20, 20, 80, 60, "@rounded 0 @border 0 @bgcolor 0.6 0.8 0.6 1."),
              nullptr);
    ASSERT_NE(panel("framed", 120, 20, 80, 60,
                    "@rounded 0 @border 2 @bordercolor 1. 0. 0. 1. @bgcolor 0.6 0.8 0.6 1."),
              nullptr);
    ASSERT_NE(panel("round", 220, 20, 80, 60, "@rounded 12 @border 2 @bgcolor 0.6 0.8 0.6 1."),
              nullptr);
    // True opens the view unlocked, the state in which the editing outline is drawn.
    openView(true);
    juce::Image image = render(view);
    viewtest_save_picture(image, "panel-unlocked.png");

    // Along the top edge, past the inlet: black and white pixels in turn.
    auto checker = [&](int x0, int y) {
        // Over 40 pixels a perfect one-pixel checker gives 20 black, 20 white and 39 changes. The
        // limits of 15, 15 and 30 allow some blended pixels but refuse a solid line, which has no
        // changes.
        int black = 0, white = 0, alternations = 0;
        juce::Colour last;
        for (int x = x0; x < x0 + 40; x++) {
            juce::Colour c = image.getPixelAt(x, y);
            black += near(c, 0, 0, 0, 30);
            white += near(c, 255, 255, 255, 30);
            // The first pixel has no neighbour to compare with, as `last` is not yet taken from
            // the image.
            alternations += x > x0 && c != last;
            last = c;
        }
        return black >= 15 && white >= 15 && alternations >= 30;
    };
    EXPECT_TRUE(checker(40, 20)) << "no border: checker outline";
    EXPECT_FALSE(checker(140, 20)) << "a border: no outline";
    // Red on the top edge shows that the border itself occupies the row where the outline would
    // be.
    EXPECT_TRUE(near(image.getPixelAt(160, 20), 255, 0, 0, 30))
        << text_of(image.getPixelAt(160, 20));
    // This panel has a border of 2 like the framed one, yet the outline appears, so a border hides
    // it only when the corners are square.
    EXPECT_TRUE(checker(240, 20)) << "rounded with a border: checker outline";
    EXPECT_TRUE(near(image.getPixelAt(60, 50), 153, 204, 153));
}

// The bevel's image covers only what a paint reaches, its corner at the
// corner of that part of the box: painted a part at a time, raised and
// sunken bevels give the pixels they give painted whole.
TEST_F(PanelTest, ABevelPaintedInPartsMatchesItPaintedWhole)
{
    // Unbuffered, so that each paint draws the panel within its own clip.
    ASSERT_NE(panel("up", 10, 10, 180, 130,
                    "@rounded 6 @bgcolor 0.5 0.5 0.5 1. @shadow 4 @useimagebuffer 0"),
              nullptr);
    ASSERT_NE(panel("down", 200, 150, 180, 130,
                    "@rounded 0 @border 2 @bgcolor 0.3 0.6 0.3 1. @shadow -6 @useimagebuffer 0"),
              nullptr);
    openView(false);
    // A juce::Image shares its pixels when copied by assignment; createCopy gives the reference
    // its own, which later painting cannot alter.
    const juce::Image whole = render(view).createCopy();
    // Parts of the canvas: the near corner of each panel, the far side of
    // one where light meets dark at its corner, the far corner of the
    // other, a band across both, one pixel on a bevel. The toolkit blends a
    // fill's last column in a clip by a level or so, so colours are
    // compared within 3 levels.
    const juce::Rectangle<int> parts[] = {{0, 0, 40, 30},    {195, 145, 40, 40},
                                          {150, 0, 50, 150}, {340, 250, 60, 50},
                                          {0, 100, 400, 80}, {90, 138, 1, 1}};
    PatcherComponent* c = canvas();
    for (const auto& part : parts) {
        // Each part gets a new, transparent image of the canvas's full size, so that a point has
        // the same coordinates here and in `whole`, and nothing remains from the part before.
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        {
            // The inner scope ends the Graphics object before the pixels are read, so that all
            // drawing has reached the image.
            juce::Graphics g(image);
            g.reduceClipRegion(part);
            c->paintEntireComponent(g, false);
        }
        // Differing pixels are counted and reported once per part, not one by one. A pixel counts
        // once however many channels are off, and only pixels inside the part are read, as the
        // clip leaves the rest transparent.
        int differ = 0;
        for (int y = part.getY(); y < part.getBottom(); y++)
            for (int x = part.getX(); x < part.getRight(); x++) {
                const juce::Colour a = image.getPixelAt(x, y), b = whole.getPixelAt(x, y);
                differ += std::abs(a.getRed() - b.getRed()) > 3 ||
                          std::abs(a.getGreen() - b.getGreen()) > 3 ||
                          std::abs(a.getBlue() - b.getBlue()) > 3 ||
                          std::abs(a.getAlpha() - b.getAlpha()) > 3;
            }
        EXPECT_EQ(differ, 0) << part.toString().toStdString();
    }
}
