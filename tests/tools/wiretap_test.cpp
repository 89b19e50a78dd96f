// wiretap_test.cpp: watchpoints on patch cords: their numbers, what they
// record while tracing is on, their history, and tracing going off with the
// last of them, a cord into a later inlet, and undoing the window's edits.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/startup.h"
#include "kernel/inlets_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/inlets.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/jwind.h"
#include "tools/jed.h"
#include "tools/wiretap.h"
#include "dataview/jdataview_internal.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Drives watchpoints along two paths and reads back what they recorded. Some tests hand messages
// straight to a watchpoint's monitor method. Others set a cord's wiretap_info and send ints
// through a real box, so the connection itself has to report them. Results come back through the
// watchpoint's own accessors, the text editor its history opens in, or the cells of the
// watchpoints window. Tracing is a global switch that must be on before a message is sent, and the
// fixture turns it off again after each test.
t_symbol* S(const char* s) { return gensym(s); }

// Reads the lastmessage attribute as text. An error or a null text becomes an empty string;
// otherwise the buffer belongs to the caller and is freed once copied.
std::string value(t_object* w)
{
    long length = 0;
    char* text = nullptr;
    if (object_attr_gettext(w, S("lastmessage"), &length, &text) || !text)
        return "";
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

// The buffer starts as an empty string, so a watchpoint with no earlier values reads as "".
std::string recent(t_object* w)
{
    char text[256] = "";
    wiretap_recenthistory(w, text, sizeof text);
    return text;
}

// Reaches the watchpoint without any cord. The atom count is widened to pointer size because
// object_method passes its arguments as pointer-sized values. The atoms live in the by-value
// vector, which lasts until the call returns.
void monitor(t_object* w, const char* selector, std::vector<t_atom> atoms)
{
    object_method(w, S("monitor"), S(selector), (void*)(t_ptr_int)atoms.size(), atoms.data());
}

t_atom num(long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

t_atom sym(const char* s)
{
    t_atom a;
    atom_setsym(&a, S(s));
    return a;
}

std::string s_edited;
// The editors made, which the fixture frees as their windows would be.
std::vector<t_object*> s_editors;

// The history opens in a text editor window: the text of the newest one
// not seen before, which the fixture then frees; s_edited stays as it was
// when none opened.
void take_edited()
{
    // Walks from the highest window index down and stops at the first text editor not yet in
    // s_editors, so each call takes at most one.
    for (long i = jwind_getcount() - 1; i >= 0; --i) {
        auto* w = (t_jwind*)jwind_getat(i);
        t_object* ed = w ? w->assoc : nullptr;
        if (!ed || !object_classname_compare(ed, S("jed")) ||
            std::find(s_editors.begin(), s_editors.end(), ed) != s_editors.end())
            continue;
        // Remembering the editor does two jobs: the next call skips it, and TearDown frees it.
        s_editors.push_back(ed);
        char* text = nullptr;
        object_method(ed, S("gettext"), &text);
        s_edited = text ? text : "";
        sysmem_freeptr(text);
        return;
    }
}

struct Watchpoints : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        jed_initclass();
    }
    // Runs after each test, including one cut short by a failed ASSERT. The editor list outlives
    // the fixture, so it has to be emptied here, or the next test's TearDown would free the same
    // editors again.
    void TearDown() override
    {
        for (t_object* w : made)
            object_free(w);
        for (t_object* ed : s_editors)
            object_free(ed);
        s_editors.clear();
        trace_enable(0);
    }
    // Makes a watchpoint tied to no cord, asking for the given number. The fixture owns the
    // result, so a test that frees one itself must also take it out of made.
    t_object* make(long wanted)
    {
        t_object* w = wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, wanted, 1);
        made.push_back(w);
        return w;
    }
    std::vector<t_object*> made;
};

}  // namespace

TEST_F(Watchpoints, AWatchedCordShowsTheLastValueTheCountAndTheHistory)
{
    ViewPatcher p;
    t_object* a = make_box_text(p.obj, "a", "t i", 20, 20);
    t_object* b = make_box_text(p.obj, "b", "t i", 20, 80);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    p.cord("a", "b");
    t_object* line = jpatcher_get_firstline(p.obj);
    ASSERT_NE(line, nullptr);
    // The pair is the watchpoint's number, then its flags. Setting it on an unwatched cord creates
    // the watchpoint, and setting {0, 0} removes it.
    t_atom_long info[2] = {5, 1};
    object_attr_setlong_array(line, S("wiretap_info"), 2, info);
    t_object* w = jpatchline_get_wiretap(line);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(wiretap_get_id(w), 5);
    trace_enable(1);
    for (long i = 1; i <= 4; i++)
        object_method(jbox_get_object(a), S("int"), (void*)(t_ptr_int)i);
    EXPECT_EQ(value(w), "4");
    EXPECT_EQ(wiretap_getcount(w), 4);
    // The recent history runs newest first and leaves out the current value: after 1, 2, 3, 4 the
    // value is 4 and the history is 3 2 1.
    EXPECT_EQ(recent(w), "3 2 1");
    // The total is compared with itself before the removal, so the check does not depend on how
    // many watchpoints exist.
    const long before = wiretap_count();
    t_atom_long none[2] = {0, 0};
    object_attr_setlong_array(line, S("wiretap_info"), 2, none);
    EXPECT_EQ(jpatchline_get_wiretap(line), nullptr);
    EXPECT_EQ(wiretap_count(), before - 1);
    EXPECT_FALSE(g_kiv_trace) << "the last watchpoint took tracing with it";
}

TEST_F(Watchpoints, ANumberIsTheOneAskedForWhenFreeElseTheLowestFree)
{
    struct Case {
        long wanted;
        long given;
    };
    // The rows build on each other, so their order matters. 5 is free and given; the second 5 is
    // taken, so 1 is given; 0, 1001 and -4 are never given as asked and fall to 2, 3 and 4. 7 and
    // 6 are free. By the last row 1 to 7 are all held, so asking for 2 gives 8.
    const Case cases[] = {{5, 5}, {5, 1}, {0, 2}, {1001, 3}, {-4, 4}, {7, 7}, {6, 6}, {2, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(wiretap_get_id(make(c.wanted)), c.given) << c.wanted;
    // The second one made holds number 1. It leaves the list as well, or TearDown would free it
    // twice.
    object_free(made[1]);
    made.erase(made.begin() + 1);
    EXPECT_EQ(wiretap_get_id(make(0)), 1) << "a freed number is taken again";
}

TEST_F(Watchpoints, WhatAMessageLeavesAsTheLastValue)
{
    t_object* w = make(0);
    trace_enable(1);
    struct Case {
        const char* selector;
        std::vector<t_atom> atoms;
        const char* shown;
    };
    // A list that starts with a number drops its selector, while one that starts with a symbol
    // keeps it, so "a 2" shows as "list a 2". Other selectors stay in front of their atoms, and a
    // message without atoms shows as its bare selector, even float.
    const Case cases[] = {
        {"list", {num(1), num(2), num(3)}, "1 2 3"},
        {"foo", {num(1), num(2)}, "foo 1 2"},
        {"list", {sym("a"), num(2)}, "list a 2"},
        {"bang", {}, "bang"},
        {"float", {}, "float"},
    };
    for (const Case& c : cases) {
        monitor(w, c.selector, c.atoms);
        EXPECT_EQ(value(w), c.shown) << c.selector;
    }
}

TEST_F(Watchpoints, NothingIsRecordedWhileTracingIsOff)
{
    t_object* w = make(0);
    trace_enable(1);
    monitor(w, "int", {num(1)});
    trace_enable(0);
    monitor(w, "int", {num(2)});
    EXPECT_EQ(value(w), "1");
    EXPECT_EQ(wiretap_getcount(w), 1);
    // The one recorded message is the current value, which the recent history leaves out, so
    // nothing is left to show.
    EXPECT_EQ(recent(w), "");
}

TEST_F(Watchpoints, TheWholeHistoryKeepsTheNewestAtomsInOrder)
{
    t_object* w = make(0);
    trace_enable(1);
    for (long i = 0; i < 3000; i++)
        monitor(w, "int", {num(i)});
    s_edited.clear();
    wiretap_openhistory(w);
    take_edited();
    std::string expected;
    // Of 3000 ints the last 2048 remain, 952 to 2999. Unlike the recent history, the full one runs
    // oldest first and includes the current value.
    for (long i = 3000 - 2048; i < 3000; i++)
        expected += (expected.empty() ? "" : " ") + std::to_string(i);
    EXPECT_EQ(s_edited, expected);
    wiretap_clearhistory(w);
    // A marker that take_edited overwrites only when it finds a new editor. The editor from the
    // first opening is already in s_editors, so it cannot be mistaken for a second one.
    s_edited = "untouched";
    wiretap_openhistory(w);
    take_edited();
    EXPECT_EQ(s_edited, "untouched") << "an empty history opens no window";
}

namespace {

// Null while the watchpoints window has no viewer, so tests show the window before reading its
// table.
t_jdataview* tap_table()
{
    t_object* v = tapcontroller_getviewer();
    return v ? (t_jdataview*)object_attr_getobj(v, S("dv")) : nullptr;
}

std::string tap_cell(const char* column, void* row)
{
    char text[512] = "";
    jdataview_getcelltext(tap_table(), S(column), row, text, sizeof text);
    return text;
}

// Copies the row handles out of a null-terminated array, then frees the array. The handles
// describe the table at that moment; ask again after a change that may add or remove rows.
std::vector<void*> tap_rows()
{
    std::vector<void*> out;
    if (void** all = jdataview_getallrows(tap_table())) {
        for (void** r = all; *r; r++)
            out.push_back(*r);
        sysmem_freeptr(all);
    }
    return out;
}

}  // namespace

TEST_F(Watchpoints, TheWindowsRowShowsWhatTheCordCarriedAndGoesWithItsWatchpoint)
{
    tapcontroller_show();
    ASSERT_NE(tapcontroller_getviewer(), nullptr);
    // The viewer exists before the window's patcher has a view, and the pixel check below needs
    // that view.
    ASSERT_TRUE(pump_until([] { return jpatcher_get_firstview(tapcontroller_getpatcher()); }));
    ViewPatcher p;
    t_object* a = make_box_text(p.obj, "a", "t i", 20, 20);
    make_box_text(p.obj, "b", "t i", 20, 80);
    p.cord("a", "b");
    t_object* line = jpatcher_get_firstline(p.obj);
    t_atom_long info[2] = {5, 1};
    object_attr_setlong_array(line, S("wiretap_info"), 2, info);
    trace_enable(1);
    for (long i = 1; i <= 4; i++)
        object_method(jbox_get_object(a), S("int"), (void*)(t_ptr_int)i);
    std::vector<void*> rows = tap_rows();
    ASSERT_EQ(rows.size(), 1u);
    // The box was typed as "t i", but the row shows the full class name.
    EXPECT_EQ(tap_cell("classname", rows[0]), "trigger");
    EXPECT_EQ(tap_cell("value", rows[0]), "4");
    EXPECT_EQ(tap_cell("count", rows[0]), "4");
    EXPECT_EQ(tap_cell("history", rows[0]), "3 2 1");
    // The number cell is painted in the watch colour, left of its number:
    // read once the window stands where the toolkit has it and the screen
    // shows the row, which a busy machine paints late.
    t_object* view = jpatcher_get_firstview(tapcontroller_getpatcher());
    const double top = jdataview_getcolumnheaderheight(tap_table());
    const double height = jdataview_getheight(tap_table());
    const juce::Colour watch(235, 161, 88);
    // Sums the differences of the three colour channels. The limit of 12 allows, for example, 4 on
    // each channel.
    auto distance = [&watch](juce::Colour c) {
        return std::abs(c.getRed() - watch.getRed()) + std::abs(c.getGreen() - watch.getGreen()) +
               std::abs(c.getBlue() - watch.getBlue());
    };
    // Kept outside the wait so the last colour sampled is still there for the check and its
    // message if the wait runs out.
    juce::Colour got;
    pump_until([&] {
        if (!window_settled(rec(view)->canvas))
            return false;
        // The point is 6 pixels in from the left and half a row below the column header, the
        // middle of the first row's height. It is turned into screen coordinates because the pixel
        // is read from the screen, not from the canvas.
        const juce::Point<int> centre =
            rec(view)->canvas->localPointToGlobal(juce::Point<int>(6, (int)(top + height / 2)));
        got = screen_pixel(centre.x, centre.y);
        return distance(got) <= 12;
    });
    // Saved whether or not the colour was found, so a failure leaves a picture to look at.
    viewtest_save_picture(screen_image(), "watchpoints-screen.png");
    EXPECT_LE(distance(got), 12) << got.toDisplayString(false);
    t_atom_long none[2] = {0, 0};
    object_attr_setlong_array(line, S("wiretap_info"), 2, none);
    EXPECT_TRUE(tap_rows().empty());
    object_free(tapcontroller_getpatcher());
}

namespace {

// A cord between two boxes, from the outlet into the inlet of those numbers.
t_object* cord_between(t_object* patcher, const char* from, long outlet, const char* to,
                       long inlet)
{
    // Builds the cord from a dictionary, as source and destination pairs of box name and index.
    // Indexes count from 0, so inlet 1 is the second inlet. The dictionary is freed here once the
    // cord is made.
    t_dictionary* d = dictionary_new();
    t_atom a[2];
    atom_setsym(a, S(from));
    atom_setlong(a + 1, outlet);
    dictionary_appendatoms(d, S("source"), 2, a);
    atom_setsym(a, S(to));
    atom_setlong(a + 1, inlet);
    dictionary_appendatoms(d, S("destination"), 2, a);
    t_atom args[2];
    atom_setobj(args, patcher);
    atom_setobj(args + 1, d);
    auto* l = (t_object*)object_new_typed(S("nobox"), S("jpatchline"), 2, args);
    object_free(d);
    return l;
}

// The flags of the outlet's connection into that receiver (an object for
// its first inlet, else the inlet); -1 without one.
long connection_flags(t_outlet* o, void* receiver)
{
    // Masks off every flag but the monitor and breakpoint ones, so 0 means connected but
    // unwatched, while -1 means no such connection.
    for (t_dll* d = dll_first(o); d; d = dll_next(d))
        if (d->d_receiver == receiver)
            return dll_flags(d) & (DLL_FLAG_MONITORS | DLL_FLAG_BREAKPOINT);
    return -1;
}

}  // namespace

TEST_F(Watchpoints, FlagsOfACordIntoALaterInletChangeThatCordsConnectionOnly)
{
    ViewPatcher p;
    t_object* a = make_box_text(p.obj, "a", "t i", 20, 20);
    t_object* b = make_box_text(p.obj, "b", "pack 0 0", 20, 80);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    t_object* first = cord_between(p.obj, "a", 0, "b", 0);
    t_object* second = cord_between(p.obj, "a", 0, "b", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    t_outlet* out = outlet_nth(jbox_get_object(a), 0);
    ASSERT_NE(out, nullptr);
    void* into_first = object_attr_getobj(first, S("inlet"));
    void* into_second = object_attr_getobj(second, S("inlet"));
    // Both cords leave the same outlet, so the receiver is all that tells their connections apart.
    // Were these equal, the checks below would read one connection twice.
    ASSERT_NE(into_first, into_second);
    struct Case {
        long flags;
        long second;  // the watched connection's flags
    };
    // Each row changes the flags of the same watchpoint without removing it first. Going from 3 to
    // 2 and from 2 to 1 shows that old bits are cleared, not just new ones added.
    const Case cases[] = {{1, 1}, {3, 3}, {2, 2}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        t_atom_long info[2] = {5, c.flags};
        object_attr_setlong_array(second, S("wiretap_info"), 2, info);
        ASSERT_NE(jpatchline_get_wiretap(second), nullptr);
        EXPECT_EQ(connection_flags(out, into_second), c.second);
        EXPECT_EQ(connection_flags(out, into_first), 0) << "the other cord's connection";
    }
    // What goes through the watched cord is its value.
    t_atom_long watch[2] = {5, 1};
    object_attr_setlong_array(second, S("wiretap_info"), 2, watch);
    trace_enable(1);
    object_method(jbox_get_object(a), S("int"), (void*)(t_ptr_int)7);
    t_object* w = jpatchline_get_wiretap(second);
    EXPECT_EQ(value(w), "7");
    // The int leaves through both cords but is counted once, for the watched one.
    EXPECT_EQ(wiretap_getcount(w), 1);
    t_atom_long none[2] = {0, 0};
    object_attr_setlong_array(second, S("wiretap_info"), 2, none);
    // 0 rather than -1: the cord is still connected after its watchpoint is gone.
    EXPECT_EQ(connection_flags(out, into_second), 0);
}

// The Watchpoints window's menus edit a watchpoint as one undoable edit of
// its patcher.
TEST_F(Watchpoints, AnEditFromTheWindowIsUndoneAsOneStep)
{
    tapcontroller_show();
    ASSERT_NE(tapcontroller_getviewer(), nullptr);
    ViewPatcher p;
    t_object* a = make_box_text(p.obj, "a", "t i", 20, 20);
    make_box_text(p.obj, "b", "t i", 20, 80);
    ASSERT_NE(a, nullptr);
    p.cord("a", "b");
    t_object* line = jpatcher_get_firstline(p.obj);
    ASSERT_NE(line, nullptr);
    t_atom_long info[2] = {5, 1};
    object_attr_setlong_array(line, S("wiretap_info"), 2, info);
    std::vector<void*> rows = tap_rows();
    ASSERT_EQ(rows.size(), 1u);
    // The undo history belongs to the patcher holding the cord, not to the patcher of the
    // watchpoints window.
    t_object* controller = jpatcher_get_controller(p.obj);
    ASSERT_NE(controller, nullptr);

    t_atom choice;
    atom_setlong(&choice, 3);
    // Does what picking an entry in the action menu does: one atom carrying the new flags, here 3
    // in place of 1.
    object_method(tapcontroller_getviewer(), S("action_setvalue"), S(""), rows[0], (void*)1,
                  &choice);
    ASSERT_NE(jpatchline_get_wiretap(line), nullptr);
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(line)), 3);
    ASSERT_NE(jpatchercontroller_topundoname(controller), nullptr);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "Modify Watchpoint");
    jpatchercontroller_undo(controller);
    ASSERT_NE(jpatchline_get_wiretap(line), nullptr);
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(line)), 1) << "the change undone";

    // Removing is deferred; undoing it brings the watchpoint back.
    rows = tap_rows();
    ASSERT_EQ(rows.size(), 1u);
    // A chosen number of 0 removes the watchpoint.
    atom_setlong(&choice, 0);
    object_method(tapcontroller_getviewer(), S("number_setvalue"), S(""), rows[0], (void*)1,
                  &choice);
    // The system queue runs on the application's tick.
    ASSERT_TRUE(pump_until([&] {
        // Ticking inside the condition runs the queued removal; the wait ends once the cord has no
        // watchpoint.
        kiv_tick();
        return jpatchline_get_wiretap(line) == nullptr;
    }));
    jpatchercontroller_undo(controller);
    ASSERT_NE(jpatchline_get_wiretap(line), nullptr) << "the removal undone";
    // The undo restores the watchpoint with its old number and flags, not a fresh one with the
    // lowest free number, which would be 1.
    EXPECT_EQ(wiretap_get_id(jpatchline_get_wiretap(line)), 5);
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(line)), 1);
    object_free(tapcontroller_getpatcher());
}
