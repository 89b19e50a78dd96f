// number_values_test.cpp: the number boxes' values without a window: the
// messages that set and send them, the bounds, the formats both ways, the
// float box's places, presets and parameter values, old patchers' flag words
// and arguments, the colour attributes and bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kiv/jpatcher.h"
#include "support/long_translation.h"
#include "uiplugins/number_fixture.h"

namespace {

// Joins the atoms into one string. With a null text pointer and a size of 0, atom_gettext
// allocates the buffer, which is freed here after its contents are copied. No atoms or a failed
// conversion gives an empty string.
std::string atoms_text(long ac, t_atom* av)
{
    char* text = nullptr;
    long size = 0;
    std::string out;
    if (ac > 0 && !atom_gettext(ac, av, &size, &text, 0) && text)
        out = text;
    if (text)
        sysmem_freeptr(text);
    return out;
}

std::string attr_text(t_object* box, const char* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(box, gensym(name), &ac, &av);
    std::string out = atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return out;
}

std::string colour_text(t_object* box, const char* name)
{
    // No real colour has a component of -1, so a read that fills nothing in shows up as "-1 -1 -1
    // -1" instead of passing for black.
    t_jrgba c{-1, -1, -1, -1};
    object_attr_getjrgba(box, gensym(name), &c);
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", c.red, c.green, c.blue, c.alpha);
    return text;
}

// Flattens a store into one line that a test can compare. Reading starts at the first atom and
// leaves the store's ownership with the caller.
std::string store_text(void* b)
{
    std::string out;
    long t = 0, v = 0;
    t_atom a;
    // The two offsets carry the reading position from one call to the next, so both must start at
    // 0 and be left alone inside the loop. A nonzero result marks the end.
    while (binbuf_getatom(b, &t, &v, &a) == 0) {
        if (!out.empty())
            out += " ";
        // An object atom holds a pointer that differs from run to run, so a fixed word stands in
        // for it.
        out += atom_gettype(&a) == A_OBJ ? std::string("<obj>") : std::string(atom_string(&a));
    }
    return out;
}

// A store bound to "_preset" for the life of the object, as while a preset
// is stored.
struct PresetStore {
    // The boxes are given no pointer to the store: their "preset" message finds it through the
    // symbol's thing. Only one store can be bound at a time.
    PresetStore() : b(binbuf_new()) { gensym("_preset")->thing = (t_object*)b; }
    ~PresetStore()
    {
        // Unbound before it is freed, so the symbol never points at a dead store and a later
        // "preset" finds nothing bound.
        gensym("_preset")->thing = nullptr;
        object_free(b);
    }
    void* b;
};

}  // namespace

struct NumberValues : NumberTest {};

// Each row sends its messages in order to a new box and compares everything that came out. With
// bounds 0 and 127, "int -5" is stored as 0 and printed as 0, and the "bang" then prints the
// stored 0 again. "set" stores without sending, so only the "bang" after it prints. The integer
// box cuts fractions towards zero: -3.9 gives -3, not -4.
TEST_F(NumberValues, MessagesClampTheValueAndSendIt)
{
    struct Case {
        const char* cls;
        const char* attrs;
        std::vector<const char*> messages;
        std::vector<std::string> printed;
    } cases[] = {
        {"number", "@minimum 0 @maximum 127", {"int 200"}, {"127"}},
        {"number", "@minimum 0 @maximum 127", {"int -5", "bang"}, {"0", "0"}},
        {"number", "", {"float 3.9", "float -3.9"}, {"3", "-3"}},
        {"number", "", {"set 7"}, {}},
        {"number", "", {"set 7", "bang"}, {"7"}},
        // The same value again is still sent.
        {"number", "", {"int 4", "int 4"}, {"4", "4"}},
        {"flonum", "", {"float 2.5", "int 3"}, {"2.500000", "3.000000"}},
        {"flonum",
         "@minimum -1.5 @maximum 1.5",
         {"float 2", "int -3"},
         {"1.500000", "-1.500000"}},
        {"flonum", "", {"set 0.25"}, {}},
        {"flonum", "", {"set 0.25", "bang"}, {"0.250000"}},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The boxes of earlier rows stay in the patcher, so each row needs its own box name and
        // print name to count only its own output.
        std::string id = "n" + std::to_string(i), out = "out" + std::to_string(i);
        i++;
        t_object* box = uibox(c.cls, id.c_str(), 20, 20 + i * 2, 60, 22, c.attrs);
        ASSERT_NE(box, nullptr) << c.cls;
        ASSERT_NE(printer(id.c_str(), 0, out.c_str()), nullptr);
        PostCapture capture;
        for (const char* m : c.messages)
            send(box, m);
        EXPECT_EQ(printed(capture, out.c_str()), c.printed) << c.cls << " " << c.messages[0];
    }
}

TEST_F(NumberValues, BoundsClearClampWithoutSendingAndIgnoreOtherSymbols)
{
    struct Case {
        const char* cls;
        std::vector<const char*> messages;
        const char* minimum;
        const char* maximum;
        double value;
        // How many notices the row's messages cause: one when the value moves, none when only the
        // bound does. "max 20" pulls 50 down to 20 and counts 1, while "min 10" and "max 100"
        // leave 50 inside and count 0. In the row with "int -400" the notice comes from the new
        // value, not from clearing the minimum.
        long modified;
    } cases[] = {
        {"number", {"max"}, "0", "<none>", 50, 0},
        {"number", {"max <none>"}, "0", "<none>", 50, 0},
        {"number", {"maximum <none>"}, "0", "<none>", 50, 0},
        {"number", {"max foo"}, "0", "127", 50, 0},
        {"number", {"max 20"}, "0", "20", 20, 1},
        {"number", {"max 20.7"}, "0", "20", 20, 1},
        {"number", {"maximum 30"}, "0", "30", 30, 1},
        {"number", {"min 60"}, "60", "127", 60, 1},
        {"number", {"min 10", "max 100"}, "10", "100", 50, 0},
        {"number", {"min", "int -400"}, "<none>", "127", -400, 1},
        {"flonum", {"max 20.5"}, "0.", "20.5", 20.5, 1},
        {"flonum", {"min <none>", "float -7.25"}, "<none>", "127.", -7.25, 1},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string id = "b" + std::to_string(i), out = "out" + std::to_string(i);
        i++;
        t_object* box = uibox(c.cls, id.c_str(), 20, 20, 60, 22, "@minimum 0 @maximum 127");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(printer(id.c_str(), 0, out.c_str()), nullptr);
        // Sent before the counter is attached, so the notice for reaching 50 is not in the count.
        send(box, "set 50");
        t_modifiedcounter* counter = modifiedcounter_new(box);
        PostCapture capture;
        for (const char* m : c.messages)
            send(box, m);
        const std::string what = std::string(c.cls) + " " + c.messages[0];
        EXPECT_EQ(attr_text(box, "minimum"), c.minimum) << what;
        EXPECT_EQ(attr_text(box, "maximum"), c.maximum) << what;
        // The double reading serves both classes, since atom_getfloat converts the integer box's
        // long as well.
        EXPECT_DOUBLE_EQ(floatvalue(box), c.value) << what;
        EXPECT_EQ(counter->modified, c.modified) << what;
        // A bound never sends; only the "int" and "float" rows do.
        for (const std::string& line : printed(capture, out.c_str()))
            EXPECT_DOUBLE_EQ(std::stod(line), c.value) << what;
        modifiedcounter_free(counter, box);
    }
}

// The box's redrawmode serves as the sign that a repaint was asked for, so no window is needed. A
// new box shows 0, which is why the rows holding 0 expect no repaint even the first time.
TEST_F(NumberValues, OnlyAValueOtherThanTheShownOneRepaints)
{
    struct Case {
        const char* cls;
        t_atom_long longvalue;
        double floatvalue;
        bool repaints;
    } cases[] = {
        {"number", 0, 0, false},
        {"number", 1, 0, true},
        {"flonum", 0, 0., false},
        {"flonum", 0, 0.5, true},
        // NaN is never the value shown.
        {"flonum", 0, std::nan(""), true},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string id = "r" + std::to_string(i++);
        t_object* box = uibox(c.cls, id.c_str(), 20, 20, 60, 22);
        ASSERT_NE(box, nullptr);
        auto* b = (t_jbox*)box;
        for (const char* selector : {"set", "int"}) {
            if (std::string(c.cls) == "flonum" && std::string(selector) == "int")
                continue;
            // Cleared before each message, so a nonzero value afterwards can only come from that
            // message.
            b->redrawmode = 0;
            t_atom a;
            if (std::string(c.cls) == "number")
                atom_setlong(&a, c.longvalue);
            else
                atom_setfloat(&a, c.floatvalue);
            object_method_typed(box, gensym(selector), 1, &a, nullptr);
            EXPECT_EQ(b->redrawmode != 0, c.repaints) << c.cls << " " << selector << " " << i;
            // Shown now: the same again asks for nothing, NaN excepted.
            b->redrawmode = 0;
            object_method_typed(box, gensym(selector), 1, &a, nullptr);
            // NaN compares unequal even to itself, so a box that compares the new value with the
            // shown one asks for a repaint each time. The integer rows carry 0 in this field and
            // so expect none.
            EXPECT_EQ(b->redrawmode != 0, std::isnan(c.floatvalue)) << c.cls << " again";
            // Puts the shown value back to 0, so the next selector starts from the same state.
            // Without it, the "int" pass with 1 would find 1 already shown and ask for nothing.
            send(box, "set 0");
        }
    }
}

// Follows one box of each class through the value calls and then through presets. The order
// matters, because the preset records at the end hold the 5 and the 2.5 sent on the way.
TEST_F(NumberValues, ValuesForParametersAndPresets)
{
    t_object* n = uibox("number", "n", 20, 20, 60, 22);
    t_object* f = uibox("flonum", "f", 20, 60, 60, 22);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(printer("n", 0, "nout"), nullptr);
    ASSERT_NE(printer("f", 0, "fout"), nullptr);
    t_atom held = value(n);
    EXPECT_EQ(atom_gettype(&held), A_LONG);
    held = value(f);
    EXPECT_EQ(atom_gettype(&held), A_FLOAT);

    // setvalueof sends, and tells no client: the parameter system set it.
    t_modifiedcounter* counter = modifiedcounter_new(n);
    PostCapture capture;
    t_atom a;
    // Each box is given the other's type on purpose: the integer box must cut 42.9 to 42, and the
    // float box must turn the long 3 into 3.0.
    atom_setfloat(&a, 42.9);
    object_method(n, gensym("setvalueof"), (void*)1, &a);
    atom_setlong(&a, 3);
    object_method(f, gensym("setvalueof"), (void*)1, &a);
    // Nothing to take: nothing happens.
    object_method(n, gensym("setvalueof"), (void*)0, &a);
    object_method(n, gensym("setvalueof"), (void*)1, nullptr);
    EXPECT_EQ(printed(capture, "nout"), std::vector<std::string>{"42"});
    EXPECT_EQ(printed(capture, "fout"), std::vector<std::string>{"3.000000"});
    EXPECT_EQ(counter->modified, 0);
    // Shows that the counter does hear this box, so the count of 0 just before means no notice was
    // sent and not that the client was deaf.
    send(n, "set 5");
    EXPECT_EQ(counter->modified, 1);
    modifiedcounter_free(counter, n);
    EXPECT_EQ(longvalue(n), 5);
    // Null pointers for both count and atoms leave nowhere to put the value, and the call must
    // come back with null instead of writing through them.
    EXPECT_EQ(object_method(n, gensym("getvalueof"), nullptr, nullptr), nullptr);

    // Presets: nothing while none is stored; each class its own record.
    send(n, "preset");
    send(f, "float 2.5");
    {
        PresetStore store;
        send(n, "preset");
        send(f, "preset");
        // The two records stand in the order the boxes were asked, each closed by a semicolon. The
        // float box writes 2.5 with two places here, although its outlet printed values with six.
        EXPECT_EQ(store_text(store.b), "<obj> number int 5 ; <obj> flonum float 2.50 ;");
    }
    // The store has been unbound and freed at the end of the block, so this call must find no
    // store and do nothing.
    send(f, "preset");
}

// In the rows, kind 1 is an inlet and kind 2 an outlet, with the index counted from 0.
TEST_F(NumberValues, InletAndOutletsDescribeThemselves)
{
    t_object* box = uibox("number", "n", 20, 20, 60, 22);
    ASSERT_NE(box, nullptr);
    struct Case {
        long kind, index;
        const char* text;
    } cases[] = {
        {1, 0, "Set Displayed Number and Repeat to Output"},
        {2, 0, "Output Incoming or Entered Number"},
        {2, 1, "bang When Tab Key Pressed"},
        {2, 2, "untouched"},
        {1, 1, "untouched"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that an index without a description can be told apart: the second
        // inlet and the third outlet do not exist, and the text must still read "untouched" after
        // the call.
        char text[512] = "untouched";
        object_method(box, gensym("assist"), box, (void*)c.kind, (void*)c.index, text);
        EXPECT_STREQ(text, c.text) << c.kind << " " << c.index;
    }
}

// Under a translation that makes each text longer than the caller's 512
// bytes, each is cut to them.
TEST_F(NumberValues, ALongTranslationOfTheirDescriptionsIsCutToTheBuffer)
{
    t_object* box = uibox("number", "n", 20, 20, 60, 22);
    ASSERT_NE(box, nullptr);
    // The kind and index of the places that have a description; the others leave the buffer alone
    // and have nothing to cut.
    const long places[][2] = {{1, 0}, {2, 0}, {2, 1}};
    std::vector<std::string> english;
    for (const auto& at : places)
        english.push_back(assist_in_512(box, box, at[0], at[1]));
    // Needs the English texts collected above, because they are what it translates. It stays alive
    // through the loop below, so the same calls now have to deliver the cut text.
    LongTranslation translation(english);
    for (const auto& at : places)
        EXPECT_EQ(assist_in_512(box, box, at[0], at[1]), LongTranslation::cut())
            << at[0] << " " << at[1];
}

struct NumberFormats : NumberTest {};

// Format 2 shows two digits counted from 1, the value divided by 8 and the remainder: 9 is 1 and
// 1, shown as "22", and 63 is 7 and 7, shown as "88". Formats 4 and 5 differ by one octave, so 60
// is C3 in one and C4 in the other. In "1x01" the letter is skipped, leaving 101, which is 5.
TEST_F(NumberFormats, EachFormatShowsTheValueAndReadsItBack)
{
    // The directions a row is tried in. Some texts work one way only: "+" stands for a value above
    // the notes and cannot say which, while "abc" reads as 0 but 0 is shown as "0".
    enum Way { both, shows, reads };
    struct Case {
        long format;
        t_atom_long value;
        const char* text;
        Way way;
    } cases[] = {
        {0, 42, "42", both},
        {0, -5, "-5", both},
        {0, 0, "abc", reads},
        {1, 255, "FF", both},
        {1, -1, "FFFFFFFFFFFFFFFF", both},
        {1, 0, "zz", reads},
        {2, 9, "22", both},
        {2, 0, "11", both},
        {2, 63, "88", both},
        {2, 64, "91", shows},
        {3, 5, "101", both},
        {3, 0, "0", both},
        {3, -1, "1111111111111111111111111111111111111111111111111111111111111111", both},
        {3, 5, "1x01", reads},
        {4, 60, "C3", both},
        {4, 0, "C-2", both},
        {4, 13, "C#-1", both},
        {4, 13, "c#-1", reads},
        {4, 127, "G8", both},
        {4, -5, "-5", reads},
        {4, 128, "+", shows},
        {4, -1, "-", shows},
        // A note without its octave takes the lowest one the format reads.
        {4, 24, "c", reads},
        {5, 60, "C4", both},
        {5, 0, "C-1", both},
        {5, 127, "G9", both},
        {5, 61, "c#4", reads},
    };
    t_object* box = uibox("number", "n", 20, 20, 60, 22);
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        // One box goes through all the rows, so the format has to be set before the value is shown
        // or the text is read.
        object_attr_setlong(box, gensym("format"), c.format);
        if (c.way != reads) {
            t_atom a;
            atom_setlong(&a, c.value);
            object_method_typed(box, gensym("set"), 1, &a, nullptr);
            EXPECT_EQ(text(box), c.text) << c.format << " " << c.value;
        }
        if (c.way != shows) {
            // A value found in no row. Without it, the value just set would still be there, and a
            // text that was never read would pass.
            send(box, "set 12345");
            enter(box, c.text);
            EXPECT_EQ(longvalue(box), c.value) << c.format << " " << c.text;
        }
    }
}

// With 0 places the box shows only the digits it needs, keeping the point: 2 is "2." and 0.5 is
// "0.5". A count above 0 fixes the places, so the same 0.5 is "0.50" with 2, and 1.23456 is
// rounded to "1.235" with 3.
TEST_F(NumberFormats, TheFloatBoxShowsItsPlacesAndReadsBack)
{
    struct Case {
        long places;
        double value;
        const char* text;
    } cases[] = {
        {0, 0.5, "0.5"},
        {0, 2., "2."},
        {2, 0.5, "0.50"},
        {0, -0.25, "-0.25"},
        {0, 1e-7, "0."},
        {3, 1.23456, "1.235"},
        // Too long for the text: the shortest form that reads back the same.
        {0, 1e300, "1.0000000000000001e+300"},
        {52, 1e250, "9.9999999999999992e+249"},
    };
    t_object* box = uibox("flonum", "f", 20, 20, 60, 22);
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases) {
        object_attr_setlong(box, gensym("numdecimalplaces"), c.places);
        t_atom a;
        atom_setfloat(&a, c.value);
        object_method_typed(box, gensym("set"), 1, &a, nullptr);
        EXPECT_EQ(text(box), c.text) << c.value;
        send(box, "set 7");
        enter(box, c.text);
        // Compared with the number in the text and not with the row's value, since showing can
        // lose digits: 1e-7 is shown as "0." and comes back as 0, and 1.23456 comes back as 1.235.
        EXPECT_DOUBLE_EQ(floatvalue(box), std::stod(c.text)) << c.text;
    }
    enter(box, "abc");
    EXPECT_EQ(floatvalue(box), 0.);
}

struct NumberOldPatchers : NumberTest {};

// When several format bits are set, one wins: 0x1810 holds the bits that alone give formats 5, 3
// and 1, and the result is 1.
TEST_F(NumberOldPatchers, AFlagWordSetsTheAttributes)
{
    struct Case {
        long flags;
        int triangle;
        long format;
        double alpha;
        int mouseup;
        int cantchange;
        int fontface;
    } cases[] = {
        {0x2010, 0, 1, 0., 0, 0, 0}, {0x20, 0, 0, 1., 0, 0, 0},   {0x40, 1, 0, 1., 1, 0, 0},
        {0x80, 1, 0, 1., 0, 1, 0},   {0x800, 1, 3, 1., 0, 0, 0},  {0x400, 1, 2, 1., 0, 0, 0},
        {0x1000, 1, 5, 1., 0, 0, 0}, {0x100, 1, 4, 1., 0, 0, 0},  {0x4, 1, 0, 1., 0, 0, 1},
        {0x1810, 1, 1, 1., 0, 0, 0},
    };
    t_object* box = uibox("number", "n", 20, 20, 60, 22);
    ASSERT_NE(box, nullptr);
    // The same box takes the words one after another, so each word must also undo the one before.
    // After 0x2010 has made the colours transparent and hidden the triangle, 0x20 has to bring
    // alpha back to 1, and 0x40 has to bring back the triangle.
    for (const Case& c : cases) {
        std::string m = "flags " + std::to_string(c.flags);
        send(box, m.c_str());
        EXPECT_EQ(object_attr_getchar(box, gensym("triangle")), c.triangle) << m;
        EXPECT_EQ(object_attr_getlong(box, gensym("format")), c.format) << m;
        for (const char* colour : {"bgcolor", "hbgcolor", "bordercolor"}) {
            t_jrgba rgba{};
            object_attr_getjrgba(box, gensym(colour), &rgba);
            EXPECT_EQ(rgba.alpha, c.alpha) << m << " " << colour;
        }
        EXPECT_EQ(object_attr_getchar(box, gensym("mouseup")), c.mouseup) << m;
        EXPECT_EQ(object_attr_getchar(box, gensym("cantchange")), c.cantchange) << m;
        EXPECT_EQ(object_attr_getchar(box, gensym("fontface")), c.fontface) << m;
    }
    // Bits 1 and 2 keep the bounds; without them they go.
    send(box, "min 5");
    send(box, "max 9");
    // Both low bits are set, so the 5 and the 9 must survive a flag word that comes after them.
    send(box, "flags 3");
    EXPECT_EQ(attr_text(box, "minimum"), "5");
    EXPECT_EQ(attr_text(box, "maximum"), "9");
    send(box, "flags 0");
    EXPECT_EQ(attr_text(box, "minimum"), "<none>");
    EXPECT_EQ(attr_text(box, "maximum"), "<none>");
}

TEST_F(NumberOldPatchers, OldArgumentsBecomeTheBoxsAttributes)
{
    struct Case {
        const char* cls;
        // Positional arguments: x, y, width, a fourth number not checked here, minimum, maximum
        // and the flag word. The flags decide whether a bound counts, so "5.7 100 1" keeps the
        // minimum, cut to 5, and drops the 100. In the long rows one more number follows, then
        // triples from 0 to 255: the first is the text colour, the second the background and the
        // fourth hbgcolor. For example, "0 0 255" in second place gives "0 0 1 1".
        const char* args;
        const char* rect;  // x, y and width
        const char* minimum;
        const char* maximum;
        // Compared for the integer box only; in the row for the float box it is a filler.
        long format;
        int triangle;
        const char* bgcolor;
        const char* textcolor;
        const char* hbgcolor;
    } cases[] = {
        {"number", "10 20 35 9 0 0 8208", "10 20 35", "<none>", "<none>", 1, 0, "1 1 1 0",
         "0 0 0 1", "1 1 1 0"},
        {"number", "10 20 60 12 5 100 3", "10 20 60", "5", "100", 0, 1, "1 1 1 1", "0 0 0 1",
         "0 0 0 1"},
        {"number", "10 20 60 12 5.7 100 1", "10 20 60", "5", "<none>", 0, 1, "1 1 1 1",
         "0 0 0 1", "0 0 0 1"},
        {"flonum", "10 20 60 12 0.5 2.5 3", "10 20 60", "0.5", "2.5", 0, 1, "1 1 1 1",
         "0 0 0 1", "0 0 0 1"},
        {"number", "10 20 60 12 0 0 288 0 255 0 0 0 0 255 0 0 0 255 255 255", "10 20 60",
         "<none>", "<none>", 4, 0, "0 0 1 1", "1 0 0 1", "1 1 1 1"},
        // Transparent: the colours of the arguments do not replace it.
        {"number", "10 20 60 12 0 0 8192 0 255 0 0 0 0 255 0 0 0 255 255 255", "10 20 60",
         "<none>", "<none>", 0, 0, "1 1 1 0", "1 0 0 1", "1 1 1 0"},
        // Too few: the class's own rectangle.
        {"number", "10 20", "0 0 50", "<none>", "<none>", 0, 1, "1 1 1 1", "0 0 0 1",
         "0 0 0 1"},
    };
    for (const Case& c : cases) {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, c.args);
        // Made directly from the argument list, as positional arguments have to reach the class
        // unchanged.
        t_object* box = jpatcher_newinstance(p.obj, gensym(c.cls), ac, av);
        // The atoms belong to the test and are gone before the first check, so what is read below
        // has to be held by the box itself.
        sysmem_freeptr(av);
        ASSERT_NE(box, nullptr) << c.args;
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        char rect[64];
        std::snprintf(rect, sizeof rect, "%g %g %g", r.x, r.y, r.width);
        EXPECT_EQ(std::string(rect), c.rect) << c.args;
        EXPECT_EQ(attr_text(box, "minimum"), c.minimum) << c.args;
        EXPECT_EQ(attr_text(box, "maximum"), c.maximum) << c.args;
        if (std::string(c.cls) == "number") {
            EXPECT_EQ(object_attr_getlong(box, gensym("format")), c.format) << c.args;
        }
        EXPECT_EQ(object_attr_getchar(box, gensym("triangle")), c.triangle) << c.args;
        EXPECT_EQ(colour_text(box, "bgcolor"), c.bgcolor) << c.args;
        EXPECT_EQ(colour_text(box, "textcolor"), c.textcolor) << c.args;
        EXPECT_EQ(colour_text(box, "hbgcolor"), c.hbgcolor) << c.args;
    }
}

struct NumberAttributes : NumberTest {};

// The new box is used twice: first untouched, to read the defaults, and at the end for the palette
// numbers. The messages with old names go to other boxes, so they cannot disturb the defaults.
TEST_F(NumberAttributes, ColoursTakeTheirDefaultsTheirOldNamesAndTheBoxColour)
{
    t_object* fresh = uibox("number", "d", 20, 20, 60, 22);
    ASSERT_NE(fresh, nullptr);
    struct Default {
        const char* name;
        const char* value;
    } defaults[] = {
        {"bgcolor", "1 1 1 1"},        {"textcolor", "0 0 0 1"}, {"htextcolor", "1 1 1 1"},
        {"hbgcolor", "0 0 0 1"},       {"bordercolor", "0.5 0.5 0.5 1"},
        {"tricolor", "0.75 0.75 0.75 1"}, {"htricolor", "0.87 0.82 0.24 1"},
    };
    for (const Default& d : defaults)
        EXPECT_EQ(colour_text(fresh, d.name), d.value) << d.name;

    struct Case {
        const char* message;
        const char* colour;
        const char* value;
    } cases[] = {
        {"brgb 255 0 0", "bgcolor", "1 0 0 1"},
        {"brgba 0 1 0 0.5", "bgcolor", "0 1 0 0.5"},
        {"frgb 0 0 255", "textcolor", "0 0 1 1"},
        {"frgba 0 1 0 1", "textcolor", "0 1 0 1"},
        {"rgb2 255 255 0", "htextcolor", "1 1 0 1"},
        {"rgba2 0 0 0 1", "htextcolor", "0 0 0 1"},
        {"rgb3 0 255 0", "hbgcolor", "0 1 0 1"},
        {"rgba3 1 1 1 1", "hbgcolor", "1 1 1 1"},
        {"rgb4 0 0 255", "bordercolor", "0 0 1 1"},
        {"rgba4 1 0 0 1", "bordercolor", "1 0 0 1"},
    };
    for (const char* cls : {"number", "flonum"}) {
        // The dictionary's colour holds: no alias overwrites it.
        t_object* box = uibox(cls, cls, 20, 60, 60, 22, "@bgcolor 1 0 0 1 @textcolor 0 0 1 1");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(colour_text(box, "bgcolor"), "1 0 0 1") << cls;
        EXPECT_EQ(colour_text(box, "textcolor"), "0 0 1 1") << cls;
        // The names with "rgb" take 0 to 255 and give an opaque colour, so "brgb 255 0 0" becomes
        // "1 0 0 1". Those with "rgba" take 0 to 1 and bring their own alpha. Where two rows share
        // a colour they differ in value, so the second cannot pass on what the first left.
        for (const Case& c : cases) {
            send(box, c.message);
            EXPECT_EQ(colour_text(box, c.colour), c.value) << cls << " " << c.message;
            // The text field shows the text colour.
            t_jrgba shown{};
            textfield_get_textcolor(field(box), &shown);
            t_jrgba textcolor{};
            object_attr_getjrgba(box, gensym("textcolor"), &textcolor);
            EXPECT_EQ(jrgba_compare(&shown, &textcolor), 1) << cls << " " << c.message;
        }
        // The box's "color" is the background.
        t_atom grey[4];
        for (int i = 0; i < 3; i++)
            atom_setfloat(grey + i, 0.5);
        atom_setfloat(grey + 3, 1.);
        object_attr_setvalueof(box, gensym("color"), 4, grey);
        EXPECT_EQ(colour_text(box, "bgcolor"), "0.5 0.5 0.5 1") << cls;
    }
    // The old box colours by number: 0 and below the first, 16 and above the last.
    t_object* box = fresh;
    struct Palette {
        long n;
        // The palette counts from 1, so the index is the number plus one, held between 1 and 16: 3
        // gives 4, 15 gives 16, and 400 stops at 16.
        long index;
    } palette[] = {{-3, 1}, {0, 1}, {3, 4}, {15, 16}, {16, 16}, {400, 16}};
    for (const Palette& c : palette) {
        std::string m = "color " + std::to_string(c.n);
        // This is the message "color" with a plain integer, not the attribute of the same name set
        // above with four atoms. The cast widens the number to the full argument size that an
        // untyped call passes.
        object_method(box, gensym("color"), (void*)(t_atom_long)c.n);
        t_jrgba expected{};
        // The expected colour comes from the palette function itself, so the test fixes which
        // entry is chosen and not what colour it has.
        set_jrgba_from_boxcolor_index(c.index, &expected);
        t_jrgba got{};
        object_attr_getjrgba(box, gensym("bgcolor"), &got);
        EXPECT_EQ(jrgba_compare(&got, &expected), 1) << m;
    }
}

TEST_F(NumberAttributes, LimitsHoldAndWhatIsSavedLeavesTheValueOut)
{
    t_object* n = uibox("number", "n", 20, 20, 60, 22);
    t_object* f = uibox("flonum", "f", 20, 60, 60, 22);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(f, nullptr);
    struct Case {
        t_object* box;
        const char* message;
        const char* attr;
        const char* value;
    } cases[] = {
        {n, "format 9", "format", "5"},
        {n, "format -3", "format", "0"},
        {n, "triscale 7", "triscale", "2."},
        {n, "triscale -1", "triscale", "0."},
        {f, "numdecimalplaces 99", "numdecimalplaces", "52"},
        {f, "numdecimalplaces -4", "numdecimalplaces", "0"},
    };
    // Values out of range are moved to the nearest limit and not refused: 9 becomes format 5, and
    // -4 places become 0.
    for (const Case& c : cases) {
        send(c.box, c.message);
        EXPECT_EQ(attr_text(c.box, c.attr), c.value) << c.message;
    }
    // Gives the box a value that is not the initial 0, so there is something for the saved
    // dictionary to leave out.
    send(n, "int 33");
    for (const char* m : {"min 1", "max 99", "format 2", "bgcolor 1 0 0 1", "triangle 0",
                          "triscale 1.5"})
        send(n, m);
    t_dictionary* d = dictionary_new();
    object_method(n, gensym("appendtodictionary"), d);
    for (const char* kept : {"minimum", "maximum", "format", "bgcolor", "triangle", "triscale"})
        EXPECT_TRUE(dictionary_hasentry(d, gensym(kept))) << kept;
    // Only the real attribute names may be saved. An old name stored beside "bgcolor" would set
    // the same colour a second time on loading, and the value is no attribute of the box.
    for (const char* left : {"color", "brgb", "brgba", "frgba", "text", "value"})
        EXPECT_FALSE(dictionary_hasentry(d, gensym(left))) << left;
    object_free(d);
}

TEST_F(NumberAttributes, BadInputChangesNothingElse)
{
    t_object* n = uibox("number", "n", 20, 20, 60, 22, "@minimum 0 @maximum 100");
    t_object* f = uibox("flonum", "f", 20, 60, 60, 22);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(f, nullptr);
    send(n, "set 40");
    send(f, "set 1.5");
    for (t_object* box : {n, f}) {
        // The order counts: "min 1 2 3" may set a bound along the way, and "flags 0" at the end
        // clears the bounds whatever the earlier messages left. A minimum of 1 would move neither
        // 40 nor 1.5, so both values must come through unchanged.
        for (const char* m : {"min foo", "max foo bar", "min 1 2 3", "int foo", "float bar",
                              "set", "flags -1", "color 99999", "minimum", "flags 0"}) {
            send(box, m);
        }
    }
    // A float past the integer range stops at its end, then at the bound.
    t_atom huge;
    atom_setfloat(&huge, 1e300);
    object_method_typed(n, gensym("float"), 1, &huge, nullptr);
    // The bounds were cleared above, so the huge value was held only by the integer range. Setting
    // the maximum now has to pull it down to 100.
    send(n, "max 100");
    EXPECT_EQ(longvalue(n), 100);
    // Takes the bound away again and restores 40, so the checks below see the state the bad
    // messages left.
    send(n, "max");
    send(n, "set 40");
    // What stands: the bounds a message with numbers set, the values they
    // clamp to.
    EXPECT_EQ(attr_text(n, "minimum"), "<none>");
    EXPECT_EQ(attr_text(n, "maximum"), "<none>");
    EXPECT_EQ(longvalue(n), 40);
    EXPECT_DOUBLE_EQ(floatvalue(f), 1.5);

    // Old arguments too few for anything, and none at all.
    t_dictionary* d = dictionary_new();
    t_atom one;
    atom_setlong(&one, 5);
    // Fetched as a plain function because it fills a dictionary and takes no box as its first
    // argument. The cast has to match the method's real parameters, as the compiler cannot check
    // them.
    auto stdargs = (t_kiv_err(*)(t_dictionary*, t_symbol*, long, t_atom*))class_method(
        object_class(n), gensym("stdargs"));
    stdargs(d, gensym("number"), 1, &one);
    // The count says 9 but there is only one atom, so the null dictionary has to be turned away
    // before any argument is read.
    stdargs(nullptr, gensym("number"), 9, &one);
    stdargs(d, gensym("number"), 0, nullptr);
    // One argument is not enough for a rectangle, so no part of one may be written.
    EXPECT_FALSE(dictionary_hasentry(d, gensym("patching_rect")));
    object_free(d);

    // A text field emptied, or holding no number, reads as 0.
    enter(n, "");
    // The box held 40 until now, so the 0 can only come from the emptied field.
    EXPECT_EQ(longvalue(n), 0);
    enter(f, "--");
    EXPECT_EQ(floatvalue(f), 0.);
}
