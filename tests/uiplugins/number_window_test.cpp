// number_window_test.cpp: the number boxes in a shown, locked patcher
// window (Xvfb with openbox), clicked, dragged and typed into through the
// window's peer as the toolkit hands a user's input on: typing and its
// confirmation, Tab and Escape, drags coarse and fine, the float box's drag
// by the digit under the pointer, and how the boxes look meanwhile.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/queue_drain.h"
#include "uiplugins/number_fixture.h"
#include "view/patcher_component.h"
#include "windows/window_fixture.h"

namespace {

const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
const int kLeft = juce::ModifierKeys::leftButtonModifier;

}  // namespace

struct NumberWindow : NumberTest {
    void open()
    {
        openView(false);
        ASSERT_TRUE(pump_until([&] { return peer()->isFocused(); }));
    }

    // A canvas point at (dx, dy) from the box's top-left corner.
    juce::Point<float> on(t_object* box, double dx, double dy)
    {
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        return at(r.x + dx, r.y + dy);
    }
    juce::Point<float> centre(t_object* box)
    {
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        return on(box, r.width / 2, r.height / 2);
    }

    void click(juce::Point<float> pos)
    {
        mouse(pos, {}, 0);
        mouse(pos, {}, kLeft);
        mouse(pos, {}, 0);
        time += 1000;  // never a double click
    }

    // Presses at `pos`, moves by each step down (negative: up) and releases
    // where the last step ended.
    void drag(juce::Point<float> pos, const std::vector<float>& steps, juce::ModifierKeys keys = {})
    {
        mouse(pos, keys, 0);
        mouse(pos, keys, kLeft);
        for (float dy : steps) {
            pos.y += dy;
            mouse(pos, keys, kLeft);
        }
        mouse(pos, keys, 0);
        time += 1000;
    }

    void key(const juce::KeyPress& k) { peer()->handleKeyPress(k); }
    void type(const char* text)
    {
        for (const char* c = text; *c; c++)
            key(juce::KeyPress(*c, juce::ModifierKeys(), (juce::juce_wchar)*c));
    }
    void press(int code) { key(juce::KeyPress(code)); }

    t_object* editbox() { return object_attr_getobj(view, gensym("editbox")); }

    // The picture, and the part around the boxes three times as large, so a
    // person sees the triangle and the text.
    void keep(const juce::Image& image, const char* name, juce::Rectangle<int> area)
    {
        viewtest_save_picture(image, name);
        juce::Image part = image.getClippedImage(area);
        juce::Image large(juce::Image::ARGB, area.getWidth() * 3, area.getHeight() * 3, true);
        juce::Graphics g(large);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed(part, juce::AffineTransform::scale(3.f));
        viewtest_save_picture(large, (std::string("closeup-") + name).c_str());
    }

    juce::Colour pixel(const juce::Image& image, t_object* box, double dx, double dy)
    {
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        int x = 0, y = 0;
        canvas()->canvasToComponentPosition(canvas(), r.x + dx, r.y + dy, &x, &y);
        return image.getPixelAt(x, y);
    }
};

TEST_F(NumberWindow, TypingDraggingAndTabWorkAsAUserDoesThem)
{
    t_object* box = uibox("number", "n", 40, 40, 60, 22, "@minimum 0 @maximum 127");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(printer("n", 0, "out"), nullptr);
    ASSERT_NE(printer("n", 1, "tab"), nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    PostCapture capture;

    click(centre(box));
    type("42");
    EXPECT_EQ(editbox(), box);
    press(juce::KeyPress::returnKey);
    EXPECT_EQ(editbox(), nullptr);
    EXPECT_EQ(printed(capture, "out"), std::vector<std::string>{"42"});

    // Shift divides by ten: 25 pixels down are 2.5 steps, half a step kept.
    capture.clear();
    drag(centre(box), {25}, kShift);
    EXPECT_EQ(printed(capture, "out"), std::vector<std::string>{"40"});
    // Within one drag the half step left over counts towards the next.
    capture.clear();
    drag(centre(box), {25, 5}, kShift);
    EXPECT_EQ(printed(capture, "out"), (std::vector<std::string>{"38", "37"}));

    // The same way in one-pixel motions: each whole step is sent once.
    send(box, "set 42");
    capture.clear();
    drag(centre(box), std::vector<float>(25, 1.f), kShift);
    EXPECT_EQ(printed(capture, "out"), (std::vector<std::string>{"41", "40"}));

    // Without Shift a pixel is a step; up raises the value.
    capture.clear();
    drag(centre(box), {-3, 1});
    EXPECT_EQ(printed(capture, "out"), (std::vector<std::string>{"43", "42"}));

    capture.clear();
    send(box, "int 200");
    EXPECT_EQ(printed(capture, "out"), std::vector<std::string>{"127"});

    // Tab while editing bangs the right outlet, keeps the value and shows it.
    capture.clear();
    click(centre(box));
    type("7");
    ASSERT_EQ(editbox(), box);
    press(juce::KeyPress::tabKey);
    EXPECT_EQ(editbox(), nullptr);
    EXPECT_EQ(printed(capture, "tab"), std::vector<std::string>{"bang"});
    EXPECT_TRUE(printed(capture, "out").empty());
    EXPECT_EQ(longvalue(box), 127);
    EXPECT_EQ(fieldtext(box), "127");

    // Escape puts the shown text back and sends nothing.
    capture.clear();
    type("9");
    ASSERT_EQ(editbox(), box);
    EXPECT_EQ(fieldtext(box), "9");
    press(juce::KeyPress::escapeKey);
    EXPECT_EQ(editbox(), nullptr);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(fieldtext(box), "127");
    EXPECT_EQ(longvalue(box), 127);

    // Not editing: Tab bangs, the arrows step and send, clamped.
    capture.clear();
    press(juce::KeyPress::tabKey);
    press(juce::KeyPress::upKey);
    press(juce::KeyPress::downKey);
    EXPECT_EQ(printed(capture, "tab"), std::vector<std::string>{"bang"});
    EXPECT_EQ(printed(capture, "out"), (std::vector<std::string>{"127", "126"}));
}

TEST_F(NumberWindow, EachFormatTakesOnlyItsOwnKeys)
{
    struct Case {
        const char* attrs;
        const char* keys;
        std::vector<std::string> printed;
    } cases[] = {
        // The first key starts the editing only when the format takes it.
        {"@format 2", "9", {}},
        {"@format 2", "292", {"9"}},
        {"@format 5", "c#4", {"61"}},
        {"@format 4", "G8", {"127"}},
        {"@format 1", "fF", {"255"}},
        {"@format 3", "1021", {"5"}},
        {"@format 0", "-15x", {"-15"}},
        {"@format 2", "-2", {"1"}},
    };
    int i = 0;
    std::vector<t_object*> boxes;
    for (const Case& c : cases) {
        std::string id = "k" + std::to_string(i), out = "out" + std::to_string(i);
        boxes.push_back(uibox("number", id.c_str(), 20 + 80 * (i % 4), 20 + 40 * (i / 4), 60,
                              22, c.attrs));
        ASSERT_NE(boxes.back(), nullptr);
        ASSERT_NE(printer(id.c_str(), 0, out.c_str()), nullptr);
        i++;
    }
    ASSERT_NO_FATAL_FAILURE(open());
    i = 0;
    for (const Case& c : cases) {
        std::string out = "out" + std::to_string(i);
        t_object* box = boxes[(size_t)i++];
        PostCapture capture;
        click(centre(box));
        type(c.keys);
        press(juce::KeyPress::returnKey);
        EXPECT_EQ(printed(capture, out.c_str()), c.printed) << c.attrs << " " << c.keys;
        EXPECT_EQ(editbox(), nullptr);
    }
}

TEST_F(NumberWindow, TrackingAttributesChooseWhenTheValueIsSent)
{
    t_object* up = uibox("number", "up", 40, 40, 60, 22, "@mouseup 1");
    t_object* onclick = uibox("number", "click", 140, 40, 60, 22, "@outputonclick 1");
    t_object* flonumup = uibox("flonum", "fup", 240, 40, 60, 22, "@mouseup 1");
    ASSERT_TRUE(up && onclick && flonumup);
    ASSERT_NE(printer("up", 0, "up"), nullptr);
    ASSERT_NE(printer("click", 0, "click"), nullptr);
    ASSERT_NE(printer("fup", 0, "fup"), nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    PostCapture capture;

    // Sent once on release, and not when released at the starting value.
    drag(centre(up), {2, 2, 2});
    EXPECT_EQ(printed(capture, "up"), std::vector<std::string>{"-6"});
    drag(centre(flonumup), {-1, -1});
    // Pressed on the second place of its text: a drag steps by hundredths.
    EXPECT_EQ(printed(capture, "fup"), std::vector<std::string>{"0.020000"});
    capture.clear();
    drag(centre(up), {2, -2});
    drag(centre(flonumup), {1, -1});
    EXPECT_TRUE(capture.lines().empty());

    send(onclick, "set 8");
    click(centre(onclick));
    EXPECT_EQ(printed(capture, "click"), std::vector<std::string>{"8"});
}

TEST_F(NumberWindow, ABoxThatCantChangeTakesNoKeysArrowsOrDrags)
{
    const char* classes[] = {"number", "flonum"};
    t_object* boxes[2];
    for (int i = 0; i < 2; i++) {
        boxes[i] = uibox(classes[i], classes[i], 40 + 100 * i, 40, 60, 22,
                         "@cantchange 1 @numdecimalplaces 2");
        ASSERT_NE(boxes[i], nullptr);
        ASSERT_NE(printer(classes[i], 0, classes[i]), nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(open());
    PostCapture capture;
    for (int i = 0; i < 2; i++) {
        click(centre(boxes[i]));
        type("5");
        press(juce::KeyPress::upKey);
        press(juce::KeyPress::returnKey);
        drag(centre(boxes[i]), {-5});
        EXPECT_EQ(editbox(), nullptr) << classes[i];
        EXPECT_EQ(floatvalue(boxes[i]), 0.) << classes[i];
        // Clicked, it shows no focus: the triangle keeps its own colour.
        t_jrgba tricolor{};
        object_attr_getjrgba(boxes[i], gensym("tricolor"), &tricolor);
        juce::Colour shown = pixel(render(view), boxes[i], 6, 11);
        EXPECT_EQ(shown.getRed(), (int)std::lround(tricolor.red * 255)) << classes[i];
    }
    // The float box's places stay as they were.
    EXPECT_EQ(object_attr_getlong(boxes[1], gensym("numdecimalplaces")), 2);
    EXPECT_TRUE(capture.lines().empty());
}

// A box that cannot change sends nothing on release, even when it sends on
// release and holds a value it was given.
TEST_F(NumberWindow, AClickOnABoxThatCantChangeSendsNothingOnRelease)
{
    const char* classes[] = {"number", "flonum"};
    t_object* boxes[2];
    for (int i = 0; i < 2; i++) {
        boxes[i] = uibox(classes[i], classes[i], 40 + 100 * i, 40, 60, 22,
                         "@cantchange 1 @mouseup 1");
        ASSERT_NE(boxes[i], nullptr);
        ASSERT_NE(printer(classes[i], 0, classes[i]), nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(open());
    PostCapture capture;
    for (int i = 0; i < 2; i++) {
        send(boxes[i], "set 5");
        for (int n = 0; n < 2; n++)
            click(centre(boxes[i]));
        drag(centre(boxes[i]), {-3, -3});
        EXPECT_EQ(floatvalue(boxes[i]), 5.) << classes[i];
    }
    EXPECT_TRUE(capture.lines().empty());
}

// "select" asks for the focus from the main thread's queue.
TEST_F(NumberWindow, SelectGivesTheBoxTheFocus)
{
    t_object* box = uibox("number", "n", 40, 40, 60, 22);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(printer("n", 0, "out"), nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    BoxComponent* component = canvas()->boxComponentFromBox(box);
    ASSERT_NE(component, nullptr);
    ASSERT_FALSE(component->hasKeyboardFocus(true));
    send(box, "select");
    EXPECT_FALSE(component->hasKeyboardFocus(true));
    // The tests run the queue themselves.
    drain_queue();
    ASSERT_TRUE(pump_until([&] { return component->hasKeyboardFocus(true); }));
    PostCapture capture;
    type("12");
    // Clicking elsewhere ends the editing and takes what was typed.
    click(at(300, 120));
    EXPECT_EQ(editbox(), nullptr);
    EXPECT_EQ(printed(capture, "out"), std::vector<std::string>{"12"});
}

TEST_F(NumberWindow, TheFloatBoxDragsByTheDigitUnderThePointer)
{
    // Where the box's text puts each character, laid out as the box does.
    auto charcentre = [&](t_object* box, const char* shown, long index) {
        t_object* tf = field(box);
        auto* font = (t_jfont*)object_method(tf, gensym("createfont"));
        double l = 0, t = 0, r = 0, b = 0;
        textfield_get_textmargins(tf, &l, &t, &r, &b);
        t_rect rect{};
        jbox_get_patching_rect(box, &rect);
        t_jtextlayout* layout = jtextlayout_create();
        jtextlayout_set(layout, shown, font, l, t, rect.width - l - r, rect.height - t - b,
                        JGRAPHICS_TEXT_JUSTIFICATION_LEFT, JGRAPHICS_TEXTLAYOUT_NOWRAP);
        t_rect c{};
        jtextlayout_getcharbox(layout, index, &c);
        jtextlayout_destroy(layout);
        jfont_destroy(font);
        return c.x + c.width / 2;
    };
    struct Case {
        double value;
        const char* measured;  // the text the box measures, six places
        long index;            // the character clicked
        float dy;
        const char* printed;
        long places;  // shown while the drag lasts
    } cases[] = {
        {1.2345, "1.234500", 4, -1, "1.235000", 3},
        {1.2345, "1.234500", 0, -1, "2.000000", 0},
        // At this size a 32-bit float steps by 64: a tenth becomes 100.
        {1000000000, "1000000000.000000", 11, 1, "999999872.000000", 1},
    };
    int i = 0;
    std::vector<t_object*> boxes;
    for (const Case& c : cases) {
        std::string id = "f" + std::to_string(i), out = "out" + std::to_string(i);
        boxes.push_back(uibox("flonum", id.c_str(), 20, 20 + 40 * i, 200, 22));
        ASSERT_NE(boxes.back(), nullptr);
        ASSERT_NE(printer(id.c_str(), 0, out.c_str()), nullptr);
        t_atom a;
        atom_setfloat(&a, c.value);
        object_method_typed(boxes.back(), gensym("set"), 1, &a, nullptr);
        i++;
    }
    ASSERT_NO_FATAL_FAILURE(open());
    i = 0;
    for (const Case& c : cases) {
        std::string out = "out" + std::to_string(i);
        t_object* box = boxes[(size_t)i++];
        PostCapture capture;
        juce::Point<float> pos = on(box, charcentre(box, c.measured, c.index), 11);
        mouse(pos, {}, 0);
        mouse(pos, {}, kLeft);
        pos.y += c.dy;
        mouse(pos, {}, kLeft);
        EXPECT_EQ(object_attr_getlong(box, gensym("numdecimalplaces")), c.places) << c.value;
        mouse(pos, {}, 0);
        time += 1000;
        EXPECT_EQ(printed(capture, out.c_str()), std::vector<std::string>{c.printed})
            << c.value << " at " << c.index;
        // The places the drag showed go back to the saved ones.
        EXPECT_EQ(object_attr_getlong(box, gensym("numdecimalplaces")), 0);
    }
}

// Rounding to 32-bit precision would make such a value infinite.
TEST_F(NumberWindow, AFloatBeyondThe32BitRangeDragsAndStaysFinite)
{
    t_object* box = uibox("flonum", "f", 40, 40, 200, 22);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(printer("f", 0, "out"), nullptr);
    t_atom a;
    atom_setfloat(&a, 1e300);
    object_method_typed(box, gensym("set"), 1, &a, nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    PostCapture capture;
    drag(on(box, 14, 11), {1});
    EXPECT_EQ(printed(capture, "out").size(), 1u);
    double v = floatvalue(box);
    EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_LT(v, 1e300);
    EXPECT_GT(v, 0.999e300);
}

TEST_F(NumberWindow, AFloatTooLongForPlainTextComesBackWhole)
{
    t_object* box = uibox("flonum", "f", 40, 40, 200, 22);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(printer("f", 0, "out"), nullptr);
    t_atom a;
    atom_setfloat(&a, 1e300);
    object_method_typed(box, gensym("set"), 1, &a, nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    render(view);
    ASSERT_EQ(fieldtext(box), "1.0000000000000001e+300");
    object_method(view, gensym("begineditbox"), box);
    ASSERT_EQ(editbox(), box);
    // An edit undone at the end of the text: the text confirmed is the one
    // shown.
    press(juce::KeyPress::endKey);
    type("5");
    press(juce::KeyPress::backspaceKey);
    ASSERT_EQ(fieldtext(box), "1.0000000000000001e+300");
    PostCapture capture;
    press(juce::KeyPress::returnKey);
    EXPECT_EQ(editbox(), nullptr);
    EXPECT_EQ(floatvalue(box), 1e300);
    EXPECT_EQ(printed(capture, "out").size(), 1u);
}

TEST_F(NumberWindow, TheLooksFollowFocusAndDragging)
{
    t_object* box = uibox("number", "n", 40, 40, 80, 22);
    t_object* other = uibox("flonum", "f", 40, 100, 80, 22, "@numdecimalplaces 2");
    t_object* fixed = uibox("number", "c", 40, 160, 80, 22, "@cantchange 1");
    t_object* old = uibox("number", "o", 160, 160, 80, 22);
    // Float boxes too narrow for their text.
    t_object* cut = uibox("flonum", "w", 160, 100, 45, 22, "@numdecimalplaces 2");
    t_object* whole = uibox("flonum", "x", 220, 100, 45, 22);
    ASSERT_TRUE(box && other && fixed && old && cut && whole);
    send(cut, "set 1234.75");
    send(whole, "set 98765432");
    send(box, "set 17");
    send(other, "set 0.5");
    send(old, "flags 8208");
    send(old, "set 255");
    ASSERT_NO_FATAL_FAILURE(open());
    t_jrgba tricolor{}, htricolor{}, hbgcolor{}, bgcolor{};
    object_attr_getjrgba(box, gensym("tricolor"), &tricolor);
    object_attr_getjrgba(box, gensym("htricolor"), &htricolor);
    object_attr_getjrgba(box, gensym("hbgcolor"), &hbgcolor);
    object_attr_getjrgba(box, gensym("bgcolor"), &bgcolor);
    auto near = [](juce::Colour got, const t_jrgba& want) {
        auto close = [](int a, double b) { return std::abs(a - (int)std::lround(b * 255)) <= 2; };
        return close(got.getRed(), want.red) && close(got.getGreen(), want.green) &&
               close(got.getBlue(), want.blue);
    };
    // The triangle's middle, and a point of the fill the text leaves free.
    const double tx = 6, ty = 11, fx = 70, fy = 11;

    juce::Image idle = render(view);
    keep(idle, "number-idle.png", {30, 30, 250, 160});
    EXPECT_TRUE(near(pixel(idle, box, tx, ty), tricolor));
    EXPECT_TRUE(near(pixel(idle, box, fx, fy), bgcolor));
    // The old transparent box: the canvas shows through, and no triangle.
    EXPECT_EQ(pixel(idle, old, tx, ty), pixel(idle, old, -10, ty));
    EXPECT_EQ(text(old), "FF");

    click(centre(box));
    juce::Image focused = render(view);
    keep(focused, "number-focused.png", {30, 30, 220, 160});
    EXPECT_TRUE(near(pixel(focused, box, tx, ty), htricolor));

    // While the drag lasts the box fills with the highlight.
    juce::Point<float> pos = centre(box);
    mouse(pos, {}, kLeft);
    pos.y += 3;
    mouse(pos, {}, kLeft);
    juce::Image dragging = render(view);
    keep(dragging, "number-dragging.png", {30, 30, 220, 160});
    EXPECT_TRUE(near(pixel(dragging, box, fx, fy), hbgcolor));
    mouse(pos, {}, 0);
    time += 1000;
    juce::Image after = render(view);
    EXPECT_TRUE(near(pixel(after, box, fx, fy), bgcolor));

    // A box that can't change shows no focus when clicked.
    click(centre(fixed));
    juce::Image still = render(view);
    keep(still, "number-cantchange.png", {30, 30, 220, 160});
    EXPECT_TRUE(near(pixel(still, fixed, tx, ty), tricolor));
}

// The height follows the font; a width too small for one character and the
// triangle grows.
TEST_F(NumberWindow, TheBoxFitsOneLineOfItsFont)
{
    struct Case {
        const char* attrs;
        double left;  // the text's left margin
    } cases[] = {
        {"", 12},
        {"@fontsize 24", 12},
        {"@triangle 0", 4},
        {"@triscale 2", 18},
    };
    std::vector<t_object*> boxes;
    int i = 0;
    for (const Case& c : cases) {
        std::string id = "s" + std::to_string(i);
        boxes.push_back(uibox("number", id.c_str(), 20 + 60 * i++, 40, 2, 0, c.attrs));
        ASSERT_NE(boxes.back(), nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(open());
    i = 0;
    for (const Case& c : cases) {
        t_object* box = boxes[(size_t)i++];
        t_jfont* font = jfont_create(jbox_get_fontname(box)->name, 0, 0, jbox_get_fontsize(box));
        double w = 0, h = 0;
        jfont_text_measure(font, "M", &w, &h);
        jfont_destroy(font);
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        EXPECT_DOUBLE_EQ(r.height, std::ceil(h - 0.0001) + 6) << c.attrs;
        EXPECT_NEAR(r.width, c.left + w + 4, 0.001) << c.attrs;
    }
}
