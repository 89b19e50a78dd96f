// menubar_test.cpp: the menubar box without windows: its outlets, its script
// messages and their errors, the script written and read back, and the
// shared receiver's notifications while installed.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kernel/dispatch_internal.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"
#include "support/queue_drain.h"

namespace {

using Log = std::vector<std::string>;

// The order matters. `about` puts the box into reading, and `item 5 ...` is taken only once
// `menutitle 5` has set that menu up; `end` closes the script.
const char* kScript[] = {
    "about My Patch", "saveas 7", "file 3 Export", "edit 4 (Tidy/T",
    "menutitle 5 Tools", "item 5 1 Go/G", "item 5 2 (Stop", "end",
};

void feed(Patch& p, t_object* mb, const char* const* lines, size_t n)
{
    for (size_t i = 0; i < n; i++)
        p.send(mb, lines[i]);
}

// Runs the box's own `save` method into a fresh binbuf. The caller owns the result and must free
// it with object_free.
void* script_binbuf(t_object* mb)
{
    void* b = binbuf_new();
    object_getmethod(mb, gensym("save"))(mb, b);
    return b;
}

std::string script_text(t_object* mb)
{
    void* b = script_binbuf(mb);
    t_handle h = sysmem_newhandle(0);
    // Starts below zero so that a conversion that leaves it untouched gives an empty string, not a
    // huge length. The handle is read only when the size is positive.
    long size = -1;
    binbuf_totext(b, h, &size);
    std::string s(size > 0 ? *h : "", (size_t)(size > 0 ? size : 0));
    for (char& c : s)
        if (c == '\r')
            c = '\n';  // lines end in returns
    sysmem_freehandle(h);
    object_free(b);
    return s;
}

// Sends to whatever is bound to the symbol `menubar`, not to a box. With ac 0 the atom is still
// passed but the count says there are no arguments, which is how the tests make a message that is
// not a command.
void receive(const char* msg, long ac = 1)
{
    t_atom a;
    atom_setlong(&a, 0);
    typedmess(gensym("menubar")->thing, gensym(msg), (short)ac, &a);
}

}  // namespace

TEST(Menubar, MenuCountIsClampedAndGivesOneOutletPerMenu)
{
    Patch p;
    // The menu count is held between 4 and 64: 2 is raised to 4, 6 stays and 100 is cut to 64.
    // With no argument it is 4.
    struct Case { const char* text; long outlets; } cases[] = {
        {"menubar", 4}, {"menubar 2", 4}, {"menubar 6", 6}, {"menubar 100", 64}};
    for (auto& c : cases) {
        t_object* mb = p.make(c.text);
        ASSERT_NE(mb, nullptr) << c.text;
        EXPECT_EQ(outlet_count(mb), c.outlets) << c.text;
    }
}

TEST(Menubar, AssistNamesTheMenus)
{
    Patch p;
    t_object* mb = p.make("menubar 6");
    // `about` has to come first, since `menutitle` is refused while no script is being read.
    p.send(mb, "about x");
    p.send(mb, "menutitle 5 Tools");
    // The second argument picks the side, 1 for inlets and 2 for outlets, and the index counts
    // from 0. Outlet 4 therefore belongs to menu 5 and shows its title, while menu 6 has no title
    // and falls back on its number.
    EXPECT_EQ(Patch::assist(mb, 1, 0), "1 Enables Menus, 0 Disables Menus");
    EXPECT_EQ(Patch::assist(mb, 2, 1), "File Menu Item Index Chosen");
    EXPECT_EQ(Patch::assist(mb, 2, 4), "Tools Menu Item Index Chosen");
    EXPECT_EQ(Patch::assist(mb, 2, 5), "Menu 6 Item Index Chosen");
}

TEST(Menubar, ScriptErrors)
{
    // `reading` says whether an `about` is sent first. With six menus a title index may be 5 or 6,
    // so 4 and 7 give different errors. Menu 6 is in range for `item` but has no title yet, which
    // is an error of its own. `append` is checked outside reading and has its own wording.
    struct Case { bool reading; const char* msg; const char* error; } cases[] = {
        {false, "item 5 1 Go", "item: not reading a script"},
        {false, "file 1 Go", "file: not reading a script"},
        {false, "menutitle 5 Tools", "menutitle: not reading a script"},
        {true, "menutitle 4 Tools", "menutitle: index must be >= 5 (was 4)"},
        {true, "menutitle 7 Tools", "menutitle: index must be <= 6 (was 7)"},
        {true, "menutitle Tools", "menutitle: bad or missing arguments"},
        {true, "file Go", "file: bad or missing arguments"},
        {true, "item 5 Go", "item: bad or missing arguments"},
        {true, "item 7 1 Go", "item: 7 illegal as item number"},
        {true, "item 6 1 Go", "item: menu 6 not initialized with menutitle message"},
        {false, "append 4 1 Go", "append: 4 illegal as item number"},
        {false, "append 6 1 Go", "append: menu 6 not initialized"},
        {false, "about", "about: bad or missing arguments"},
    };
    for (auto& c : cases) {
        // Each case gets a new box, so neither the reading state nor a title carries over to the
        // next one.
        Patch p;
        t_object* mb = p.make("menubar 6");
        if (c.reading)
            p.send(mb, "about x");
        // Drops what was posted so far, so the single line counted below comes from the message
        // under test.
        p.clear_console();
        p.send(mb, c.msg);
        Log con = p.console();
        ASSERT_EQ(con.size(), 1u) << c.msg;
        EXPECT_NE(con[0].find(c.error), std::string::npos) << c.msg << " -> " << con[0];
    }
}

TEST(Menubar, AboutWithoutTextStillStartsReading)
{
    Patch p;
    t_object* mb = p.make("menubar 6");
    p.send(mb, "about");
    // The bare `about` posts an error of its own, which is removed here. The silence after
    // `menutitle` then shows that reading did start, because outside reading it would be refused.
    p.clear_console();
    p.send(mb, "menutitle 5 Tools");
    EXPECT_TRUE(p.console().empty());
}

TEST(Menubar, ScriptIsWrittenInOrder)
{
    Patch p;
    t_object* mb = p.make("menubar 6 3");
    feed(p, mb, kScript, sizeof kScript / sizeof kScript[0]);
    // Sent after `end`: append works on a finished script, and its item is written behind the
    // other items of menu 5, before the closing `end`.
    p.send(mb, "append 5 3 Later");
    EXPECT_TRUE(p.console().empty());
    // `#N` creates the box with both arguments and the `#X` lines are sent to it. A `closeitem`
    // line is written although no such message was sent.
    EXPECT_EQ(script_text(mb),
              "#N menubar 6 3;\n#X about My Patch;\n#X saveas 7;\n#X closeitem;\n"
              "#X file 3 Export;\n#X edit 4 (Tidy/T;\n#X menutitle 5 Tools;\n"
              "#X item 5 1 Go/G;\n#X item 5 2 (Stop;\n#X item 5 3 Later;\n#X end;\n");
}

TEST(Menubar, ScriptReadBackThroughTheCreatorKeepsMenusAndItems)
{
    Patch p;
    t_object* mb = p.make("menubar 6 3");
    feed(p, mb, kScript, sizeof kScript / sizeof kScript[0]);
    std::string first = script_text(mb);
    void* b = script_binbuf(mb);
    // Cleared first, so a value found after the evaluation can only be a box which that evaluation
    // created.
    g_kiv_newest = nullptr;
    binbuf_eval(b, 0, nullptr, nullptr);
    object_free(b);
    t_object* copy = g_kiv_newest;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, mb);
    // The copy did not come from p.make, so it is handed to the patch here.
    p.adopt(copy);
    EXPECT_EQ(outlet_count(copy), 6);
    EXPECT_EQ(script_text(copy), first);
    EXPECT_EQ(gensym("#X")->thing, nullptr);  // `end` let go of it
    EXPECT_TRUE(p.console().empty());
}

TEST(Menubar, LongTextsAreCutAtACharacterBoundary)
{
    Patch p;
    t_object* mb = p.make("menubar");
    // 254 ASCII bytes then a two-byte character: it does not fit whole.
    std::string text(254, 'a');
    // The text is now 256 bytes long. Keeping 255 of them would leave \xC3 without its second
    // byte, so the cut has to fall back to 254.
    text += "\xC3\xA9";
    t_atom a;
    atom_setsym(&a, gensym(text.c_str()));
    p.send(mb, gensym("about"), 1, &a);
    p.send(mb, "end");
    std::string s = script_text(mb);
    // The semicolon directly after the last `a` shows that no half character was left behind.
    std::string want = "#X about " + std::string(254, 'a') + ";";
    EXPECT_NE(s.find(want), std::string::npos);
}

TEST(Menubar, ReceiverNotifiesOnlyWhileInstalled)
{
    Patch p;
    t_object* mb = p.make_probed("menubar 6");
    p.send(mb, "saveas 7");
    receive("customabout");
    EXPECT_TRUE(p.take().empty());
    p.send(mb, "1");
    p.send(mb, "1");  // once: a second attach would output twice
    receive("customabout");
    EXPECT_EQ(p.take(), (Log{"out0: int 1"}));
    receive("customabout", 0);  // not a command: ignored
    receive("customsaveas");
    receive("customsave");
    receive("customclose");
    // Three commands give two outputs, both from outlet 1, and the message without arguments adds
    // nothing.
    EXPECT_EQ(p.take(), (Log{"out1: int 7", "out1: int 6"}));
    t_atom idx;
    atom_setlong(&idx, 2);
    // Built by hand because receive() can only send 0, and the value has to be seen coming out
    // again.
    typedmess(gensym("menubar")->thing, gensym("windowmenuindex"), 1, &idx);
    EXPECT_EQ(p.take(), (Log{"out3: int 2"}));
    p.send(mb, "0");
    p.send(mb, "0");
    receive("customabout");
    EXPECT_TRUE(p.take().empty());
}

// Requests sent from another thread are carried out later on the main
// thread; the last of them decides, however many came before.
TEST(Menubar, TheLastRequestFromAnotherThreadDecides)
{
    // Each list is sent in order from one thread. {1, 0, 1} ends installed because of its last 1,
    // and must still give one output, not two.
    struct Case { std::vector<long> sent; bool installed; } cases[] = {
        {{1, 0}, false}, {{0, 1}, true}, {{1, 0, 1}, true}, {{1, 1, 0}, false}};
    for (auto& c : cases) {
        Patch p;
        t_object* mb = p.make_probed("menubar 6");
        std::thread sender([&] {
            for (long n : c.sent) {
                t_atom a;
                atom_setlong(&a, n);
                typedmess(mb, gensym("int"), 1, &a);
            }
        });
        // Joining before the drain makes sure that all requests have been sent when the main
        // thread carries them out.
        sender.join();
        drain_queue();
        receive("customabout");
        EXPECT_EQ(p.take(), c.installed ? Log{"out0: int 1"} : Log{}) << c.sent.size();
        // Switches the bar off again so that this case leaves nothing installed for the next.
        p.send(mb, "0");
    }
}

TEST(Menubar, FreedWhileInstalledLetsGoOfTheReceiver)
{
    Patch p;
    t_object* mb = p.make("menubar");
    p.send(mb, "1");
    p.free(mb);
    // Nothing is left to record an output, so the test passes by getting past this call.
    receive("customabout");  // must not reach the freed box
    SUCCEED();
}

// A shows its bar, then B its own: B's replaced A's, so A is switched off.
// Whichever goes next, by `int 0` or by being freed, leaves the other's
// state true: B's going leaves none installed (and A may switch on again),
// A's going leaves B's bar and B alone hearing it.
TEST(Menubar, ABoxWhoseBarIsReplacedIsSwitchedOff)
{
    struct Case { bool b_goes; bool freed; } cases[] = {
        {true, false}, {true, true}, {false, false}, {false, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.b_goes ? "b" : "a") + (c.freed ? " freed" : " off"));
        Patch p;
        t_object* a = p.make_probed("menubar", "a");
        t_object* b = p.make_probed("menubar", "b");
        p.send(a, "1");
        p.send(b, "1");
        receive("customabout");
        // A was never told to stop, yet only B answers: showing B's bar switched A off.
        EXPECT_EQ(p.take(), (Log{"b0: int 1"}));
        t_object* gone = c.b_goes ? b : a;
        if (c.freed)
            p.free(gone);
        else
            p.send(gone, "0");
        receive("customabout");
        if (!c.b_goes) {
            EXPECT_EQ(p.take(), (Log{"b0: int 1"}));
            continue;
        }
        EXPECT_TRUE(p.take().empty());
        // A has to count itself as off for this to work, since a `1` to a box that is already
        // installed does nothing.
        p.send(a, "1");
        receive("customabout");
        EXPECT_EQ(p.take(), (Log{"a0: int 1"}));
    }
}
