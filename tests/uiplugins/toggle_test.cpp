// toggle_test.cpp: the toggle box from its bundle: clicks in a locked
// patcher, through the window's peer and through the X server; its value
// messages, what they send, repaint and tell its clients; the value it hands
// to parameters and presets; old arguments; the box colour; the cross.

#include "uiplugins/ui_fixture.h"

#include <string>
#include <vector>

#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "object/attr_attrs_internal.h"
#include "patcher/box_internal.h"
#include "support/queue_drain.h"
#include "windows/window_fixture.h"

namespace {

t_atom_long state_of(t_object* x) { return object_attr_getlong(x, gensym("state")); }

// Unlike printed output, errors are collected from every object: the filter looks only at the
// line's kind and not at its class name, so an error from another box also breaks a comparison
// with the expected list.
std::vector<std::string> errors(const PostCapture& posts)
{
    std::vector<std::string> out;
    for (const PostedLine& line : posts.lines())
        if (line.kind == 1)
            out.push_back(line.text);
    return out;
}

// The grey stands for the default border colour of 0.5 per channel, which is 127.5 on the 8-bit
// scale and so within the tolerance used below.
const juce::Colour kWhite(255, 255, 255), kBlack(0, 0, 0), kGrey(128, 128, 128);

// Each channel may be off by up to 12 levels, which leaves room for rounding and smoothed edges.
// Alpha is not compared.
void expect_colour(const juce::Image& image, int x, int y, juce::Colour want, const char* what)
{
    juce::Colour got = image.getPixelAt(x, y);
    EXPECT_NEAR(got.getRed(), want.getRed(), 12) << what;
    EXPECT_NEAR(got.getGreen(), want.getGreen(), 12) << what;
    EXPECT_NEAR(got.getBlue(), want.getBlue(), 12) << what;
}

class Toggle : public UiPluginTest {
protected:
    // The id "t" is what the tests pass to printer() to wire the outlet. The position and size put
    // the middle at (70, 60), which click() and the real-pointer test use as fixed numbers, so
    // they must change together.
    t_object* toggle(const char* attrs = "") { return uibox("toggle", "t", 60, 50, 20, 20, attrs); }

    // A click at the middle of the box at (60, 50), through the window's peer.
    void click()
    {
        // The last argument is the set of buttons held after the event, so the first call is the
        // press and the second, with 0, the release.
        mouse(at(70, 60), {}, juce::ModifierKeys::leftButtonModifier);
        mouse(at(70, 60), {}, 0);
    }
};

struct MessageCase {
    const char* what;
    std::vector<const char*> messages;
    std::vector<std::string> printed;
    // The value after the last message, read back through the attribute.
    t_atom_long state;
    // Notifications counted over the whole message list, whereas redraws are taken and added up
    // after each message.
    long modified;
    long redraws;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(Toggle, ThreeClicksInALockedPatcherPrintOneZeroOne)
{
    PostCapture posts;
    t_object* t = toggle();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(printer("t"), nullptr);
    openView(false);
    for (int i = 0; i < 3; i++)
        click();
    EXPECT_EQ(printed(posts), (std::vector<std::string>{"1", "0", "1"}));
    EXPECT_EQ(state_of(t), 1);
}

TEST_F(Toggle, ThreeRealClicksUnderTheWindowManagerPrintOneZeroOne)
{
    PostCapture posts;
    ASSERT_NE(toggle(), nullptr);
    ASSERT_NE(printer("t"), nullptr);
    openView(false);
    // The pointer tool works in screen coordinates, so the canvas point in the middle of the box
    // is converted first. This needs the view to be open already.
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, 70, 60, &sx, &sy);
    const std::string move =
        "xdotool mousemove " + std::to_string((int)sx) + " " + std::to_string((int)sy);
    ASSERT_EQ(run_command(move), 0);
    // Each click waits for its own line before the next one is sent, so the i-th click is handled
    // with i lines printed.
    for (size_t i = 1; i <= 3; i++) {
        ASSERT_EQ(run_command("xdotool click 1"), 0);
        ASSERT_TRUE(pump_until([&] { return printed(posts).size() >= i; })) << "click " << i;
    }
    // The wait above ends as soon as enough lines exist. Settling first gives surplus output time
    // to arrive, so that the exact comparison can catch it.
    settle();
    EXPECT_EQ(printed(posts), (std::vector<std::string>{"1", "0", "1"}));
}

TEST_F(Toggle, ValueMessagesSendRepaintAndTellClients)
{
    // In the first case 5 goes to 0 and then to 1: bang turns any nonzero value to 0 and does not
    // bring the 5 back. Repeating "int 1" prints and notifies twice but repaints once. "float
    // -0.7" becomes 0 on a box already at 0 and still repaints, because the first assignment
    // counts as a change of what is shown. Refused messages leave value, notifications and redraws
    // untouched.
    const MessageCase cases[] = {
        {"any integer is kept; bang flips", {"int 5", "bang", "bang"}, {"5", "0", "1"}, 1, 3, 3,
         {}},
        {"the same value twice repaints once", {"int 1", "int 1"}, {"1", "1"}, 1, 2, 1, {}},
        {"floats truncate toward zero", {"float -0.7"}, {"0"}, 0, 1, 1, {}},
        {"floats truncate toward zero", {"float 2.9"}, {"2"}, 2, 1, 1, {}},
        {"a float past the integer range saturates", {"float 100000000000000000000."},
         {"9223372036854775807"}, INT64_MAX, 1, 1, {}},
        {"set sends nothing", {"set 1"}, {}, 1, 1, 1, {}},
        {"a symbol where a number belongs", {"int foo", "set foo", "float foo"}, {}, 0, 0, 0,
         {"bad arguments for message \"int\"", "bad arguments for message \"set\"",
          "bad arguments for message \"float\""}},
        {"messages the toggle does not take", {"list 1 2", "symbol x", "foo 1"}, {}, 0, 0, 0,
         {"doesn't understand \"list\"", "doesn't understand \"symbol\"",
          "doesn't understand \"foo\""}},
    };
    // The number is read for the box id and then incremented in the name of its print box, so both
    // share it: t0 with out0, t1 with out1. Boxes from earlier cases stay in the patcher, so the
    // names must differ.
    int n = 0;
    for (const MessageCase& c : cases) {
        // Each case has its boxes; the patcher frees them after the watches.
        const std::string id = "t" + std::to_string(n), out = "out" + std::to_string(n++);
        t_object* t = uibox("toggle", id.c_str(), 60, 50, 20, 20);
        ASSERT_NE(t, nullptr) << c.what;
        ASSERT_NE(printer(id.c_str(), 0, out.c_str()), nullptr);
        NotifyWatch watch(t);
        // Discards any redraw left over from creating and wiring the box, so the sum below starts
        // clean.
        took_redraw(t);
        PostCapture posts;
        long redraws = 0;
        for (const char* m : c.messages) {
            send(t, m);
            // Taken after every message, since one check at the end could not tell one repaint
            // request from several.
            redraws += took_redraw(t);
        }
        EXPECT_EQ(printed(posts, out.c_str()), c.printed) << c.what;
        EXPECT_EQ(state_of(t), c.state) << c.what;
        EXPECT_EQ(watch.count("modified"), c.modified) << c.what;
        EXPECT_EQ(redraws, c.redraws) << c.what;
        EXPECT_EQ(errors(posts), c.errors) << c.what;
    }
}

// The attribute repaints by itself; the next assignment must not take the
// value drawn before it for the one showing.
TEST_F(Toggle, AfterTheStateAttributeTheSameValueAsBeforeRepaints)
{
    t_object* t = toggle();
    ASSERT_NE(t, nullptr);
    send(t, "int 1");
    // Taking the redraw also clears it, so each later check speaks only for the message just sent.
    EXPECT_TRUE(took_redraw(t));
    send(t, "state 0");
    EXPECT_TRUE(took_redraw(t));
    EXPECT_EQ(state_of(t), 0);
    send(t, "int 1");
    EXPECT_TRUE(took_redraw(t));
}

TEST_F(Toggle, ParametersAndPresetsTakeTheValue)
{
    PostCapture posts;
    t_object* t = toggle();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(printer("t"), nullptr);
    NotifyWatch watch(t);
    send(t, "set 4");

    long ac = 0;
    // Starting from a null pointer and a zero count makes the method allocate the atoms, which the
    // caller then owns and frees.
    t_atom* av = nullptr;
    EXPECT_EQ(object_method(t, gensym("getvalueof"), &ac, &av), nullptr);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_gettype(av), A_LONG);
    EXPECT_EQ(atom_getlong(av), 4);
    sysmem_freeptr(av);
    // With nowhere to put the result the call must simply return; reaching the next statement is
    // the check.
    object_method(t, gensym("getvalueof"), nullptr, nullptr);

    // Without atoms nothing happens; a float is truncated and sent, and the
    // parameter system is told by its own route, not through "modified".
    object_method(t, gensym("setvalueof"), (void*)0, nullptr);
    EXPECT_EQ(state_of(t), 4);
    t_atom f;
    atom_setfloat(&f, 3.7);
    object_method(t, gensym("setvalueof"), (void*)1, &f);
    EXPECT_EQ(state_of(t), 3);
    EXPECT_EQ(printed(posts), std::vector<std::string>{"3"});
    EXPECT_EQ(watch.count("modified"), 1);  // the "set" only

    // The preset message finds its store through the symbol's thing pointer. It is set only around
    // the send and cleared afterwards, so the symbol does not keep pointing at a buffer freed
    // below.
    void* store = binbuf_new();
    gensym("_preset")->thing = (t_object*)store;
    send(t, "preset");
    gensym("_preset")->thing = nullptr;
    long type = 0, value = 0;
    t_atom a;
    std::vector<std::string> record;
    // Reading goes on until the call returns nonzero. The box is stored as an object pointer, so
    // it is compared with t by address and not by name.
    while (binbuf_getatom(store, &type, &value, &a) == 0)
        record.push_back(atom_gettype(&a) == A_OBJ ? (atom_getobj(&a) == t ? "<toggle>" : "<?>")
                                                   : atom_string(&a));
    freeobject((t_object*)store);
    EXPECT_EQ(record, (std::vector<std::string>{"<toggle>", "toggle", "int", "3", ";"}));
}

TEST_F(Toggle, OldArgumentsGiveASquareAtTheirPlace)
{
    struct Case {
        const char* text;
        std::vector<double> size;
        std::vector<double> place;  // empty: not asked
    };
    // The arguments are left, top and size, and fractions are kept. One size serves for both width
    // and height, and it is 20 when left out.
    const Case cases[] = {
        {"#P toggle 10 20 15;\n", {15, 15}, {10, 20}},
        {"#P toggle 10.5 20 15.5;\n", {15.5, 15.5}, {10.5, 20}},
        {"#P toggle 10 20;\n", {20, 20}, {}},
        {"#P toggle;\n", {20, 20}, {}},
    };
    for (const Case& c : cases) {
        t_object* t = paste_old(p.obj, c.text);
        ASSERT_NE(t, nullptr) << c.text;
        ASSERT_EQ(object_classname(t), gensym("toggle")) << c.text;
        std::vector<double> r = numbers(t, "patching_rect");
        ASSERT_EQ(r.size(), 4u) << c.text;
        // The rectangle is left, top, width, height, so the last two numbers are the size and the
        // first two the place.
        EXPECT_EQ(std::vector<double>(r.begin() + 2, r.end()), c.size) << c.text;
        if (!c.place.empty()) {
            EXPECT_EQ(std::vector<double>(r.begin(), r.begin() + 2), c.place) << c.text;
        }
        object_free(t);
    }
}

TEST_F(Toggle, ColorSetsTheBackgroundAndIsNeverSaved)
{
    t_object* t = toggle();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(numbers(t, "bgcolor"), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(numbers(t, "bordercolor"), (std::vector<double>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(numbers(t, "checkedcolor"), (std::vector<double>{0, 0, 0, 1}));

    send(t, "color 1 0 0 1");
    EXPECT_EQ(numbers(t, "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    // Saving into a dictionary shows both halves: "color" is absent, while "bgcolor" carries the
    // red it set. Its green component is 0 where the default was 1, so the saved colour is the
    // changed one.
    t_dictionary* d = dictionary_new();
    jbox_appendtodictionary((t_jbox*)t, d);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("color")));
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("bgcolor"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av + 1), 0);
    object_free(d);
    EXPECT_EQ(object_attr_attr_getlong(t, gensym("color"), gensym("invisible")), 1);

    // Another object's "color" says nothing about this box, whatever this
    // box's own "color" holds.
    send(t, "bgcolor 0 0 1 1");
    t_object* other = uibox("toggle", "other", 120, 50, 20, 20);
    ASSERT_NE(other, nullptr);
    // Attaching makes t a client of the other box, so t is notified when that box's "color"
    // changes. Blue was set beforehand so that a wrong reaction would show.
    ASSERT_EQ(object_attach_byptr_register(t, other, gensym("box")), 0);
    send(other, "color 0 1 0 1");
    object_detach_byptr(t, other);
    EXPECT_EQ(numbers(other, "bgcolor"), (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(numbers(t, "bgcolor"), (std::vector<double>{0, 0, 1, 1}));
}

TEST_F(Toggle, TheCrossShowsOnlyWhileTheValueIsNotZero)
{
    // Twice the usual size, at (40, 40), so the centre falls on (60, 60) and the sample points lie
    // well apart.
    t_object* t = uibox("toggle", "t", 40, 40, 40, 40);
    ASSERT_NE(t, nullptr);
    openView(false);
    struct Look {
        const char* message;
        const char* picture;
        juce::Colour centre;
    };
    // The negative value shows that the cross depends on being nonzero, not on being positive.
    const Look looks[] = {
        {"int 0", "toggle-off.png", kWhite},
        {"int 1", "toggle-on.png", kBlack},
        {"int -3", "toggle-negative.png", kBlack},
    };
    for (const Look& l : looks) {
        send(t, l.message);
        // The repaint it asked for reaches the view through the queue.
        drain_queue();
        juce::Image image = render(view);
        viewtest_save_picture(image, l.picture);
        expect_colour(image, 60, 60, l.centre, l.picture);
        // Along both diagonals, which run from 4 pixels in at each corner,
        // and beside them: the pixels the line from (36, 4) to (4, 36) of
        // the box crosses at their centres have x + y = 39.
        expect_colour(image, 40 + 10, 40 + 10, l.centre, l.picture);
        // Offset (29, 10) adds up to 39, on the rising diagonal; the point before it, (10, 10), is
        // on the falling one.
        expect_colour(image, 40 + 29, 40 + 10, l.centre, l.picture);
        // Offset (20, 8) lies between the arms, which at that height are near 8 and 31, so it
        // stays white even when the cross is drawn.
        expect_colour(image, 60, 48, kWhite, l.picture);
        // The frame, 2 pixels wide, in the border colour.
        expect_colour(image, 41, 60, kGrey, l.picture);
        // Offset 38 of 40 is the inner of the two bottom frame rows, so a frame only one pixel
        // wide would fail here.
        expect_colour(image, 60, 78, kGrey, l.picture);
    }
}
