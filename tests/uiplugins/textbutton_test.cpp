// textbutton_test.cpp: the text button from its bundle in a shown patcher:
// clicked through the window's peer and wired to print boxes, sent messages
// as a cord sends them, and painted through the view into images whose
// pixels are sampled (the images are kept for a person to look at).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "kernel/scheduler_internal.h"
#include "kiv/jpatcher_accessors.h"
#include "support/queue_drain.h"
#include "ui_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const int kLeft = juce::ModifierKeys::leftButtonModifier;

t_symbol* S(const char* s) { return gensym(s); }

// A message given as text, sent as a cord sends it: "bang", "int 1",
// "symbol Button", "1 2" (a list).
void send_text(t_object* to, const char* message)
{
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av, message);
    ASSERT_GT(ac, 0) << message;
    if (av[0].type == A_SYM)
        typedmess(to, av[0].value.w_sym, (short)(ac - 1), av + 1);
    else if (ac > 1)
        typedmess(to, S("list"), (short)ac, av);
    else
        typedmess(to, S(av[0].type == A_LONG ? "int" : "float"), 1, av);
    sysmem_freeptr(av);
}

long attr_long(t_object* x, const char* name) { return (long)object_attr_getlong(x, S(name)); }

// The textbutton's errors, as the console shows them.
Lines errors_of(const PostCapture& capture)
{
    Lines out;
    for (const PostedLine& line : capture.lines())
        if (line.kind == 1 && line.classname == "textbutton")
            out.push_back(line.text);
    return out;
}

// One channel of a colour component as an 8-bit pixel shows it over white.
int over_white(double c, double alpha) { return (int)std::lround((c * alpha + 1 - alpha) * 255); }

struct Textbutton : UiPluginTest {
    // One event at a canvas point; the mouse buttons held after it.
    void at_point(double x, double y, int buttons) { mouse(at(x, y), {}, buttons); }
    juce::Image picture(const char* name)
    {
        drain_queue();
        juce::Image image = render(view);
        viewtest_save_picture(image, name);
        return image;
    }
    // Gray level of a canvas pixel seen over white, as the picture shows
    // it (the canvas itself is clear; the channels are equal for grays).
    static int gray(const juce::Image& image, int x, int y)
    {
        juce::Colour c = image.getPixelAt(x, y);
        float a = c.getFloatAlpha();
        return (int)std::lround(c.getGreen() * a + 255 * (1 - a));
    }
};

}  // namespace

// ---- clicks through the window's peer ----

namespace {

// A gesture: events at canvas points, each with the buttons it holds.
struct Step {
    double x, y;
    int buttons;
};

struct Gesture {
    const char* name;
    const char* attrs;
    std::vector<long> outlets;  // wired to the one print, in this order
    std::vector<Step> steps;
    Lines printed;
};

}  // namespace

TEST_F(Textbutton, ClicksOnALockedPatcherPrintWhatTheModeSends)
{
    // The box spans 40..140 by 40..60; (90, 50) is its middle.
    const Gesture gestures[] = {
        {"toggle click", "@mode 1", {1, 0}, {{90, 50, 0}, {90, 50, kLeft}, {90, 50, 0}},
         {"Button On ", "1"}},
        {"toggle press, drag out, release", "@mode 1", {1, 0},
         {{90, 50, 0}, {90, 50, kLeft}, {200, 50, kLeft}, {200, 50, 0}}, {}},
        {"toggle dragged out and back", "@mode 1", {1, 0},
         {{90, 50, 0}, {90, 50, kLeft}, {200, 50, kLeft}, {95, 50, kLeft}, {95, 50, 0}},
         {"Button On ", "1"}},
        {"button click", "", {1, 0}, {{90, 50, 0}, {90, 50, kLeft}, {90, 50, 0}},
         {"Button ", "bang"}},
        {"button sends on the press in mouse-down mode", "@outputmode 0", {1, 0},
         {{90, 50, 0}, {90, 50, kLeft}}, {"Button ", "bang"}},
        {"a toggle in mouse-down mode sends on the press, whatever follows",
         "@mode 1 @outputmode 0", {0},
         {{90, 50, 0}, {90, 50, kLeft}, {200, 50, kLeft}, {200, 50, 0}}, {"1"}},
        {"inactive ignores the click", "@active 0", {1, 0},
         {{90, 50, 0}, {90, 50, kLeft}, {90, 50, 0}}, {}},
        {"dot mode sends nothing", "@mode 2", {1, 0},
         {{90, 50, 0}, {90, 50, kLeft}, {90, 50, 0}}, {}},
        {"the idle mouse in and out", "", {2}, {{90, 50, 0}, {95, 52, 0}, {200, 50, 0}},
         {"1", "0"}},
        {"the idle mouse over the frame is outside", "@border 10", {2},
         {{42, 50, 0}, {90, 50, 0}}, {"1", "0"}},
    };
    long n = 0;
    for (const Gesture& g : gestures) {
        std::string id = "tb" + std::to_string(n++);
        t_object* x = uibox("textbutton", id.c_str(), 40, 40, 100, 20, g.attrs);
        ASSERT_NE(x, nullptr) << g.name;
        for (long outlet : g.outlets)
            ASSERT_NE(printer(id.c_str(), outlet), nullptr) << g.name;
        PostCapture capture;
        openView(false);
        for (const Step& s : g.steps)
            at_point(s.x, s.y, s.buttons);
        at_point(300, 280, 0);
        time += 1000;
        EXPECT_EQ(printed(capture), g.printed) << g.name;
        object_free(view);
        view = nullptr;
        object_free(x);
    }
}

// Unlocked, the view frames the box faintly; locked, only the button shows.
TEST_F(Textbutton, TheBoxFrameShowsOnlyUnlocked)
{
    t_object* x = uibox("textbutton", "tb", 40, 40, 100, 20);
    ASSERT_NE(x, nullptr);
    for (bool unlocked : {false, true}) {
        openView(unlocked);
        juce::Image image = picture(unlocked ? "textbutton-unlocked.png" : "textbutton-locked.png");
        // The box's top right corner, outside the rounded button and away
        // from the inlet, against the canvas just right of the box.
        EXPECT_EQ(image.getPixelAt(139, 40) != image.getPixelAt(142, 40), unlocked) << unlocked;
        object_free(view);
        view = nullptr;
    }
}

// ---- messages, as a cord sends them ----

namespace {

struct MessageCase {
    const char* name;
    const char* attrs;
    std::vector<const char*> messages;
    Lines printed;
    Lines errors;
    long state;
};

}  // namespace

TEST_F(Textbutton, MessagesSendTheLabelAndTheValueAndRefuseWhatTheyCannotTake)
{
    const MessageCase cases[] = {
        {"a label read as a list", "@text \"1 2 3\" @tosymbol 0", {"bang"}, {"1 2 3", "bang"}, {},
         0},
        {"a label sent as one symbol", "@text \"1 2 3\" @tosymbol 1", {"bang"},
         {"1 2 3 ", "bang"}, {}, 0},
        {"a label read as a message", "@text \"go 1 2\" @tosymbol 0", {"bang"},
         {"go 1 2", "bang"}, {}, 0},
        {"a label read as an int", "@text 7 @tosymbol 0", {"bang"}, {"7", "bang"}, {}, 0},
        {"an empty label sends only the bang", "@text \"\" @tosymbol 0", {"bang"}, {"bang"}, {},
         0},
        {"a float label keeps two decimals", "@text 2.5", {"bang"}, {"2.50 ", "bang"}, {}, 0},
        {"toggle int", "@mode 1", {"int 5", "int 0"}, {"Button On ", "1", "Button ", "0"}, {},
         0},
        {"toggle float truncates toward zero", "@mode 1", {"float 0.9", "float -1.5"},
         {"Button ", "0", "Button On ", "1"}, {}, 1},
        {"toggle bang flips", "@mode 1", {"bang", "bang"}, {"Button On ", "1", "Button ", "0"},
         {}, 0},
        {"toggle set sends nothing", "@mode 1", {"set 3"}, {}, {}, 1},
        {"button set clears the state", "", {"set 1"}, {}, {}, 0},
        {"symbol selects by label and sends", "@mode 1", {"symbol \"Button On\""},
         {"Button On ", "1"}, {}, 1},
        {"setsymbol selects without sending", "@mode 1", {"setsymbol \"Button On\""}, {}, {},
         1},
        {"a symbol equal to both labels selects 0", "@mode 1 @text same @texton same",
         {"int 1", "symbol same"}, {"same ", "1", "same ", "0"}, {}, 0},
        {"a symbol that is no label does nothing", "@mode 1", {"symbol other"}, {}, {}, 0},
        {"dot mode stays silent", "@mode 2", {"bang", "int 1", "symbol Button"}, {}, {}, 0},
        {"wrong types into the inlet", "@mode 1",
         {"int foo", "float foo", "set foo", "color foo", "symbol 1", "symbol",
          "setsymbol a b", "1 2", "foo 1", "int", "set"},
         {},
         {"bad arguments for message \"int\"", "bad arguments for message \"float\"",
          "bad arguments for message \"set\"", "bad arguments for message \"color\"",
          "bad argument(s) for message symbol", "missing argument for message symbol",
          "bad argument(s) for message setsymbol", "doesn't understand \"list\"",
          "doesn't understand \"foo\"", "missing arguments for message \"int\"",
          "missing arguments for message \"set\""},
         0},
    };
    long n = 0;
    for (const MessageCase& c : cases) {
        std::string id = "tb" + std::to_string(n++);
        t_object* x = uibox("textbutton", id.c_str(), 40, 40, 100, 20, c.attrs);
        ASSERT_NE(x, nullptr) << c.name;
        ASSERT_NE(printer(id.c_str(), 1), nullptr);
        ASSERT_NE(printer(id.c_str(), 0), nullptr);
        PostCapture capture;
        for (const char* m : c.messages)
            send_text(x, m);
        EXPECT_EQ(printed(capture), c.printed) << c.name;
        EXPECT_EQ(errors_of(capture), c.errors) << c.name;
        EXPECT_EQ(attr_long(x, "state"), c.state) << c.name;
        object_free(x);
    }
}

TEST_F(Textbutton, AFloatPastTheIntegersIsNotConverted)
{
    t_object* x = uibox("textbutton", "tb", 40, 40, 100, 20, "@mode 1");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(printer("tb", 0), nullptr);
    PostCapture capture;
    for (double f : {1e300, -1e300, std::nan("")}) {
        t_atom a;
        atom_setfloat(&a, f);
        typedmess(x, S("float"), 1, &a);
    }
    EXPECT_EQ(printed(capture), (Lines{"1", "1", "0"}));
}

// ---- the value the parameter and preset systems take ----

TEST_F(Textbutton, TheValueIsTheToggleStateOrMinusOneAndDotModeHasNone)
{
    struct Case {
        const char* attrs;
        long count;
        long value;
    } cases[] = {{"@mode 1", 1, 0}, {"@mode 0", 1, -1}, {"@mode 2", 0, 0}};
    for (const Case& c : cases) {
        t_object* x = uibox("textbutton", "tb", 40, 40, 100, 20, c.attrs);
        ASSERT_NE(x, nullptr);
        long ac = 0;
        t_atom* av = nullptr;
        object_getvalueof(x, &ac, &av);
        EXPECT_EQ(ac, c.count) << c.attrs;
        if (c.count) {
            ASSERT_NE(av, nullptr);
            EXPECT_EQ(atom_getlong(av), c.value) << c.attrs;
        } else {
            EXPECT_EQ(av, nullptr) << c.attrs;
        }
        if (av)
            sysmem_freeptr(av);
        object_free(x);
    }
}

TEST_F(Textbutton, SettingTheValueChoosesTheModeAndSendsOnlyAToggleState)
{
    struct Case {
        long value;
        long mode;
        long state;
        Lines printed;
    } cases[] = {{-1, 0, 0, {}}, {1, 1, 1, {"Button On ", "1"}}, {0, 1, 0, {"Button ", "0"}}};
    for (const Case& c : cases) {
        t_object* x = uibox("textbutton", "tb", 40, 40, 100, 20, "@mode 2");
        ASSERT_NE(x, nullptr);
        ASSERT_NE(printer("tb", 1), nullptr);
        ASSERT_NE(printer("tb", 0), nullptr);
        PostCapture capture;
        t_atom a;
        atom_setlong(&a, c.value);
        object_setvalueof(x, 1, &a);
        EXPECT_EQ(attr_long(x, "mode"), c.mode) << c.value;
        EXPECT_EQ(attr_long(x, "state"), c.state) << c.value;
        EXPECT_EQ(printed(capture), c.printed) << c.value;
        // The mode's dependants follow it.
        EXPECT_EQ(object_attr_getdisabled(x, S("texton")), c.mode != 1) << c.value;
        object_free(x);
    }
}

TEST_F(Textbutton, APresetStoresTheToggleModeAndItsState)
{
    t_object* toggle = uibox("textbutton", "t", 40, 40, 100, 20, "@mode 1");
    t_object* button = uibox("textbutton", "b", 40, 80, 100, 20, "@mode 0");
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(button, nullptr);
    send_text(toggle, "set 1");
    void* store = binbuf_new();
    S("_preset")->thing = (t_object*)store;
    typedmess(button, S("preset"), 0, nullptr);
    typedmess(toggle, S("preset"), 0, nullptr);
    S("_preset")->thing = nullptr;
    std::string text;
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(store, &t, &v, &a) == 0) {
        text += text.empty() ? "" : " ";
        text += atom_gettype(&a) == A_OBJ ? (atom_getobj(&a) == toggle ? "<toggle>" : "<obj>")
                                          : atom_string(&a);
    }
    object_free(store);
    EXPECT_EQ(text, "<toggle> textbutton mode 1 ; <toggle> textbutton int 1 ;");
}

// ---- the blink of a Button-mode output ----

TEST_F(Textbutton, AButtonLooksPressedForItsBlinkTimeAfterAnOutput)
{
    ASSERT_NE(uibox("textbutton", "tb", 40, 40, 100, 20, "@blinktime 40"), nullptr);
    openView(false);
    t_object* sched = scheduler_getglobal(0);
    ASSERT_NE(sched, nullptr);
    double origin = 0;
    scheduler_gettime(sched, &origin);
    send_text(p.byid("tb"), "bang");
    struct Case {
        double at;
        int bg;
    } cases[] = {{0, over_white(.55, 1)}, {39, over_white(.55, 1)}, {40, over_white(.75, 1)}};
    for (const Case& c : cases) {
        scheduler_run(sched, origin + c.at);
        juce::Image image = picture("textbutton-blink.png");
        EXPECT_NEAR(gray(image, 50, 50), c.bg, 2) << c.at;
    }
}

// ---- looks ----

namespace {

struct LookCase {
    const char* name;
    const char* attrs;
    const char* message;  // sent before the picture, or null
    bool hover;           // the mouse moves over the button
    bool hold;            // and is pressed there, held through the picture
    double bg, frame, text, alpha;
    bool textdark;  // the label is darker than the background
};

}  // namespace

TEST_F(Textbutton, EachStateHasItsLook)
{
    const LookCase cases[] = {
        {"off", "", nullptr, false, false, .75, .6, .15, 1, true},
        {"over", "", nullptr, true, false, .7, .6, .1, 1, true},
        {"on", "@mode 1", "int 1", false, false, .55, .4, 1, 1, false},
        {"over-on", "@mode 1", "int 1", true, false, .5, .4, .9, 1, false},
        {"pressed", "", "bang", false, false, .55, .4, 1, 1, false},
        {"pressed-toggle", "@mode 1", nullptr, true, true, .55, .6, 1, 1, false},
        {"inactive", "@active 0", nullptr, false, false, .75, .6, .15, .5, true},
    };
    // Every look side by side with its name, over white, for a person.
    const int rows = (int)(sizeof cases / sizeof cases[0]);
    juce::Image sheet(juce::Image::ARGB, 240, 40 * rows, true);
    juce::Graphics sheetg(sheet);
    sheetg.fillAll(juce::Colours::white);
    int row = 0;
    for (const LookCase& c : cases) {
        t_object* x = uibox("textbutton", "tb", 40, 40, 100, 20, c.attrs);
        ASSERT_NE(x, nullptr) << c.name;
        openView(false);
        if (c.message)
            send_text(x, c.message);
        if (c.hover)
            at_point(50, 50, 0);
        if (c.hold)
            at_point(50, 50, kLeft);
        drain_queue();
        juce::Image image = render(view);
        sheetg.drawImageAt(image.getClippedImage({30, 30, 120, 40}), 0, 40 * row);
        sheetg.setColour(juce::Colours::black);
        sheetg.drawText(c.name, 130, 40 * row, 110, 40, juce::Justification::centredLeft);
        row++;
        // Background left of the label, the frame along the top edge.
        EXPECT_NEAR(gray(image, 50, 50), over_white(c.bg, c.alpha), 2) << c.name;
        EXPECT_NEAR(gray(image, 90, 40), over_white(c.frame, c.alpha), 2) << c.name;
        // The label's strongest pixel comes near its colour.
        int extreme = c.textdark ? 255 : 0;
        for (int y = 44; y < 56; y++)
            for (int px = 55; px < 125; px++)
                extreme = c.textdark ? std::min(extreme, gray(image, px, y))
                                     : std::max(extreme, gray(image, px, y));
        EXPECT_NEAR(extreme, over_white(c.text, c.alpha), 40) << c.name;
        if (c.hold)
            at_point(50, 50, 0);
        at_point(300, 280, 0);
        time += 1000;
        object_free(view);
        view = nullptr;
        object_free(x);
    }
    viewtest_save_picture(sheet.rescaled(sheet.getWidth() * 3, sheet.getHeight() * 3,
                                         juce::Graphics::lowResamplingQuality),
                          "textbutton-looks.png");
}

TEST_F(Textbutton, DotModeDrawsADotAndNoLabel)
{
    ASSERT_NE(uibox("textbutton", "tb", 40, 40, 100, 20, "@mode 2"), nullptr);
    openView(false);
    juce::Image image = picture("textbutton-dot.png");
    EXPECT_LT(gray(image, 90, 50), over_white(.5, 1));
    for (int px = 55; px < 85; px++)
        EXPECT_NEAR(gray(image, px, 50), over_white(.75, 1), 2) << px;
}

// ---- fitting the label ----

namespace {

struct FitCase {
    const char* name;
    const char* label;
    long truncate;
    const char* shown;   // what the button should show
    const char* longer;  // the next candidate, which must not fit
};

double text_width(t_object* box, const char* text)
{
    t_jfont* font = jbox_createfont(box);
    double w = 0, h = 0;
    jfont_text_measure(font, text, &w, &h);
    jfont_destroy(font);
    return w;
}

}  // namespace

// Each case's box is as narrow as its shown text allows; the reference box
// beside it shows that text whole. Both must draw the same pixels.
TEST_F(Textbutton, LabelsAreCutOnWholeCharacters)
{
    const char* alpha = "\xce\x91\xce\x92\xce\x93\xce\x94";  // Greek capitals, two bytes
    const char* euro = "\xe2\x82\xac";                         // three bytes
    const char* arrow = "\xe2\x86\x92";
    std::string greek = std::string(alpha) + alpha;
    std::string mixed;
    for (int i = 0; i < 6; i++)
        mixed += std::string(euro) + arrow;
    const FitCase cases[] = {
        {"from the right", greek.c_str(), 1,
         "\xce\x91\xce\x92\xce\x93\xce\x94...",
         "\xce\x91\xce\x92\xce\x93\xce\x94\xce\x91..."},
        // Twelve characters; six shown: two, "..", the last three.
        {"from the middle", mixed.c_str(), 2,
         "\xe2\x82\xac\xe2\x86\x92..\xe2\x86\x92\xe2\x82\xac\xe2\x86\x92",
         "\xe2\x82\xac\xe2\x86\x92..\xe2\x82\xac\xe2\x86\x92\xe2\x82\xac\xe2\x86"
         "\x92"},
        {"down to one character", "\xe2\x82\xac\xe2\x86\x92\xe2\x82\xac", 1,
         "\xe2\x82\xac", "\xe2\x82\xac\xe2\x86\x92"},
    };
    struct Pair {
        const FitCase* c;
        int y, w;
    };
    std::vector<Pair> pairs;
    for (const FitCase& c : cases) {
        int row = (int)pairs.size();
        int y = 20 + 40 * row;
        t_object* probe = uibox("textbutton", "probe", 0, 0, 100, 20);
        ASSERT_NE(probe, nullptr);
        double shown = std::ceil(text_width(probe, c.shown));
        // The layout takes the shown text; the room to fit in is 2 wider
        // and takes no longer candidate.
        ASSERT_GT(text_width(probe, c.longer), shown + 2) << c.name;
        object_free(probe);
        int w = (int)shown + 8;
        std::string attrs = "@truncate " + std::to_string(c.truncate);
        t_object* fit = uibox("textbutton", ("fit" + std::to_string(row)).c_str(), 20, y, w, 20,
                              attrs.c_str());
        t_object* ref = uibox("textbutton", ("ref" + std::to_string(row)).c_str(), 200, y, w, 20,
                              "@truncate 0");
        ASSERT_NE(fit, nullptr);
        ASSERT_NE(ref, nullptr);
        object_attr_setsym(fit, S("text"), S(c.label));
        object_attr_setsym(ref, S("text"), S(c.shown));
        pairs.push_back({&c, y, w});
    }
    openView(false);
    juce::Image image = picture("textbutton-fitting.png");
    for (const Pair& pr : pairs) {
        long differing = 0;
        for (int dy = 0; dy < 20; dy++)
            for (int dx = 0; dx < pr.w; dx++)
                differing += image.getPixelAt(20 + dx, pr.y + dy) !=
                             image.getPixelAt(200 + dx, pr.y + dy);
        EXPECT_EQ(differing, 0) << pr.c->name;
    }
}

// A label whose fitting forms run past the text buffer keeps whole
// characters: the box shows the same as one given the 255 that fit.
TEST_F(Textbutton, ALabelLongerThanTheBufferShowsTheCharactersThatFit)
{
    std::string label, shown;
    for (int i = 0; i < 300; i++)
        label += "\xc3\xa9";
    for (int i = 0; i < 255; i++)
        shown += "\xc3\xa9";
    const char* attrs = "@fontsize 6";
    t_object* fit = uibox("textbutton", "fit", 5, 20, 990, 20, attrs);
    t_object* ref = uibox("textbutton", "ref", 5, 60, 990, 20, attrs);
    ASSERT_NE(fit, nullptr);
    ASSERT_NE(ref, nullptr);
    object_attr_setsym(fit, S("text"), S(label.c_str()));
    object_attr_setsym(ref, S("text"), S(shown.c_str()));
    ASSERT_LT(text_width(fit, shown.c_str()), 990 - 8);
    t_rect wide{0, 0, 1000, 300};
    jpatcher_set_defrect(p.obj, &wide);
    openView(false);
    juce::Image image = picture("textbutton-long-label.png");
    long differing = 0;
    for (int dy = 0; dy < 20; dy++)
        for (int dx = 0; dx < 990; dx++)
            differing += image.getPixelAt(5 + dx, 20 + dy) != image.getPixelAt(5 + dx, 60 + dy);
    EXPECT_EQ(differing, 0);
}

// ---- sizing to the label ----

TEST_F(Textbutton, ALinkedBoxTakesItsLabelsSizePlusTheSpacing)
{
    struct Case {
        const char* attrs;
        const char* measured;  // the label whose size the box takes
        double sx, sy;
    } cases[] = {
        {"@text Short @fontlink 1", "Short", 4, 4},
        {"@text \"A longer label\" @fontlink 1 @fontsize 18", "A longer label", 4, 4},
        {"@mode 1 @text No @texton \"Yes, on\" @fontlink 1", "Yes, on", 4, 4},
        {"@mode 0 @text No @texton \"Yes, on\" @fontlink 1", "No", 4, 4},
        {"@text Spaced @spacing_x 10 @spacing_y 1 @fontlink 1", "Spaced", 10, 1},
    };
    for (const Case& c : cases) {
        t_object* x = uibox("textbutton", "tb", 40, 40, 100, 20, c.attrs);
        ASSERT_NE(x, nullptr) << c.attrs;
        t_jfont* font = jbox_createfont(x);
        double w = 0, h = 0;
        jfont_text_measure(font, c.measured, &w, &h);
        jfont_destroy(font);
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(x, &r);
        EXPECT_FLOAT_EQ((float)r.width, (float)(w + 2 * c.sx + 8)) << c.attrs;
        EXPECT_FLOAT_EQ((float)r.height, (float)(h + 2 * c.sy)) << c.attrs;
        EXPECT_TRUE(jbox_get_nogrow(x)) << c.attrs;
        EXPECT_EQ(attr_long(x, "align"), 1) << c.attrs;
        EXPECT_TRUE(object_attr_getdisabled(x, S("truncate"))) << c.attrs;
        object_free(x);
    }
}

// A label set on another thread sizes the box only once the main thread
// runs its queue.
TEST_F(Textbutton, ALabelSetOffTheMainThreadSizesTheBoxOnTheMainThread)
{
    t_object* x = uibox("textbutton", "tb", 40, 40, 100, 20, "@text A @fontlink 1");
    ASSERT_NE(x, nullptr);
    drain_queue();
    t_rect before{0, 0, 0, 0}, after{0, 0, 0, 0};
    jbox_get_patching_rect(x, &before);
    std::thread([x] { object_attr_setsym(x, S("text"), S("A far longer label")); }).join();
    jbox_get_patching_rect(x, &after);
    EXPECT_EQ(after.width, before.width);
    drain_queue();
    jbox_get_patching_rect(x, &after);
    EXPECT_GT(after.width, before.width + 40);
}
