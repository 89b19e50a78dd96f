// midi_setup_test.cpp: the MIDI Setup window over the loopback driver's two
// inputs and two outputs: the rows and their stripes, the letter and offset
// menus writing into the port records, italic rows, the window's place, and
// the application's command that opens it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "dataview/jdataview_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/juce_interop.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/midi.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "midi/midi_internal.h"
#include "support/bundle_host.h"
#include "tools/midi_setup.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Loads kivloop alone, once, with two pairs; "" or why it could not.
const char* load_loopback()
{
    // The lambda fills a function-local static, so the loading runs on the first call in the
    // process and later calls return the same stored reason. A failed load is therefore not tried
    // again.
    static const char* why = []() -> const char* {
        if (!binary_serves_as_libkiv())
            return "this binary cannot host the loopback bundle";
        // The variable goes into the environment before the driver is tried, so it is already
        // there while the bundle loads.
        setenv("KIV_MIDI_LOOPBACK", "2", 1);
        short path = 0;
        char name[PATH_NAME_SIZE];
        if (path_frompathname(KIV_TEST_APP_DIR "/mididrivers", &path, name))
            return "no mididrivers folder";
        if (!sysmidi_trydriver("kivloop.kvo", path))
            return "the loopback driver was not accepted";
        sysmidi_loaded(path);
        return "";
    }();
    return why;
}

// Looked up afresh on each use and not kept, because the tests free the window and open another
// one, which would leave a stored pointer dangling.
t_object* viewer() { return midisetup_getviewer(); }

t_jdataview* table() { return (t_jdataview*)object_attr_getobj(viewer(), S("dv")); }

// The table hands back an array ended by a null pointer, which has to be freed here. Only the
// array is freed: the row pointers copied out go on naming the table's rows. A null array gives an
// empty vector.
std::vector<void*> rows()
{
    std::vector<void*> out;
    if (void** all = jdataview_getallrows(table())) {
        for (void** r = all; *r; r++)
            out.push_back(*r);
        sysmem_freeptr(all);
    }
    return out;
}

std::string cell(const char* column, void* row)
{
    // The buffer starts as an empty string, so a cell for which nothing is written reads as "".
    char text[512] = "";
    jdataview_getcelltext(table(), S(column), row, text, sizeof text);
    return text;
}

// Sends the viewer what a pick from a row's menu would send: the row, a count of one atom and the
// atom itself. The item is the place in the menu and not the value shown, so offset item 3 stands
// for 48.
void choose(const char* message, void* row, long item)
{
    t_atom a;
    atom_setlong(&a, item);
    object_method(viewer(), S(message), S(""), row, (void*)1, &a);
}

// The port a row shows: the rows list the inputs, then the outputs.
t_midiport* port_at(long place)
{
    // With two inputs, place 1 is the second input and place 2 becomes index 0 of the outputs.
    t_sysmidi* m = sysmidi_instance();
    const long inputs = (long)linklist_getsize(m->inports);
    return (t_midiport*)(place < inputs ? linklist_getindex(m->inports, place)
                                        : linklist_getindex(m->outports, place - inputs));
}

// A juce::Colour keeps eight bits a channel, so comparing through it leaves out differences too
// small to survive that rounding.
juce::Colour rgb(double r, double g, double b)
{
    return juce::Colour::fromFloatRGBA((float)r, (float)g, (float)b, 1.f);
}

// Opens a fresh window for each test and frees it afterwards. The driver stays loaded between
// tests, and so do the port records, so a letter or offset written by one test can still be there
// in the next.
struct MidiSetup : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        const char* why = load_loopback();
        // An empty reason means the driver is in. A skip here leaves the test body out but
        // TearDown still runs, which is why that one checks for a window first.
        if (*why)
            GTEST_SKIP() << why;
        // Each test opens a window of its own.
        if (t_object* p = midisetup_getpatcher())
            object_free(p);
        t_linklist* out = sysmidi_instance()->outports;
        outputs_flagged = out && linklist_getsize(out) > 1;
        // The second output is marked before the window is opened. With two inputs ahead of it, it
        // is the row at place 3. With fewer than two outputs nothing is marked, and the italic
        // test skips itself.
        if (outputs_flagged)
            ((t_midiport*)linklist_getindex(out, 1))->reserved[0] = 4;
        sysmidi_setup();
        ASSERT_NE(viewer(), nullptr);
        // The view can come later than the patcher, so messages are pumped until there is one to
        // ask for its rectangle.
        ASSERT_TRUE(pump_until([] { return jpatcher_get_firstview(midisetup_getpatcher()); }));
    }
    void TearDown() override
    {
        if (t_object* p = midisetup_getpatcher())
            object_free(p);
    }
    bool outputs_flagged = false;
};

}  // namespace

TEST_F(MidiSetup, InputsComeFirstStripedWithTheInputColours)
{
    const std::vector<void*> r = rows();
    ASSERT_EQ(r.size(), 4u);
    const char* kinds[] = {"input", "input", "output", "output"};
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(cell("kind", r[i]), kinds[i]) << i;
    // Rows 0 and 2 are both asked for with stripe number 0 and still differ, so the colour depends
    // on the kind of port as well as on the stripe.
    t_jrgba c{};
    jdataview_getrowcolor(table(), r[0], 0, &c);
    EXPECT_EQ(juce_color_from_jrgba(&c), rgb(.96, .97, .835));
    jdataview_getrowcolor(table(), r[1], 1, &c);
    EXPECT_EQ(juce_color_from_jrgba(&c), rgb(0.99, 0.99, 0.878));
    jdataview_getrowcolor(table(), r[2], 0, &c);
    EXPECT_EQ(juce_color_from_jrgba(&c), rgb(.90, .95, .937));
    settle();
    viewtest_save_picture(screen_image(), "midi-setup-screen.png");
}

TEST_F(MidiSetup, TheMenusWriteTheLetterAndTheOffsetIntoThePort)
{
    void* row = rows().at(0);
    struct Case {
        const char* message;
        long item;
        const char* column;
        const char* shown;
    };
    // The cases run in order on one row, and each leaves its value behind. Letter item 0 is "-", 2
    // is "b" and 26 is "z", the value the checks after the loop still expect.
    const Case cases[] = {
        {"abbrev_setvalue", 2, "abbrev", "b"},
        {"abbrev_setvalue", 0, "abbrev", "-"},
        {"abbrev_setvalue", 26, "abbrev", "z"},
        {"offset_setvalue", 3, "offset", "48"},
        {"offset_setvalue", 0, "offset", "0"},
    };
    for (const Case& c : cases) {
        choose(c.message, row, c.item);
        EXPECT_EQ(cell(c.column, row), c.shown) << c.message << " " << c.item;
    }
    // The last case left the offset at 0. Setting 48 again means that an item past the end which
    // wrote 0 would be noticed.
    choose("offset_setvalue", row, 3);
    EXPECT_EQ(port_at(0)->offset, 48);
    // Items past the menu's end change nothing.
    choose("abbrev_setvalue", row, 27);
    choose("offset_setvalue", row, 20);
    EXPECT_EQ(cell("abbrev", row), "z");
    EXPECT_EQ(port_at(0)->abbrev, 26);
    EXPECT_EQ(port_at(0)->offset, 48);
}

// Row 2 is the first output. Item 5 shows that a nonzero item is stored as 1 and not as it came.
TEST_F(MidiSetup, TheOnBoxSwitchesThePortThroughItsDriver)
{
    void* row = rows().at(2);
    choose("enable_setvalue", row, 0);
    EXPECT_EQ(port_at(2)->enabled, 0);
    choose("enable_setvalue", row, 5);
    EXPECT_EQ(port_at(2)->enabled, 1);
}

TEST_F(MidiSetup, APortTheDriverMarksIsDrawnInItalic)
{
    if (!outputs_flagged)
        GTEST_SKIP() << "the driver gave fewer than two outputs";
    const std::vector<void*> r = rows();
    // Style 2 is expected for the marked output and 0 for the output beside it, so the mark acts
    // on its own port and not on the whole kind.
    long style = 0, unused = 0;
    jdataview_getcelltextstyle(table(), S("name"), r.at(3), &style, &unused);
    EXPECT_EQ(style, 2);
    jdataview_getcelltextstyle(table(), S("name"), r.at(2), &style, &unused);
    EXPECT_EQ(style, 0);
}

TEST_F(MidiSetup, AWindowOpenedAgainTakesThePlaceTheLastOneHad)
{
    t_object* view = jpatcher_get_firstview(midisetup_getpatcher());
    t_rect r{};
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    r.x += 40;
    r.y += 30;
    r.width += 50;
    patcherview_set_rect(view, &r);
    // The rectangle is read back after it is set, so the comparison uses what the view really
    // took, even if that differs from what was asked.
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    object_free(midisetup_getpatcher());
    EXPECT_EQ(midisetup_getpatcher(), nullptr);
    sysmidi_setup();
    ASSERT_NE(midisetup_getpatcher(), nullptr);
    t_rect again{};
    // The patcher's own rectangle is read here, so there is no need to wait for the new window's
    // view.
    jpatcher_get_rect(midisetup_getpatcher(), &again);
    EXPECT_EQ(again.x, r.x);
    EXPECT_EQ(again.y, r.y);
    EXPECT_EQ(again.width, r.width);
    EXPECT_EQ(again.height, r.height);
}

// The application's "midisetup" (its menu command) opens the window.
TEST_F(MidiSetup, TheApplicationsMidiSetupOpensTheWindow)
{
    // SetUp has already opened a window. It must go first, or the checks below would pass without
    // the command doing anything.
    object_free(midisetup_getpatcher());
    ASSERT_EQ(midisetup_getpatcher(), nullptr);
    m_obj_init();
    t_object* kiv = S("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    object_method_typed(kiv, S("midisetup"), 0, nullptr, nullptr);
    ASSERT_NE(midisetup_getpatcher(), nullptr);
    // The patcher exists before its window is on screen, so this waits for the view and then for
    // its visible attribute. The view is tested first because it may still be null.
    ASSERT_TRUE(pump_until([] {
        t_object* view = jpatcher_get_firstview(midisetup_getpatcher());
        return view && object_attr_getchar(view, S("visible"));
    }));
    EXPECT_EQ(rows().size(), 4u);
}
