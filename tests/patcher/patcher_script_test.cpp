// patcher_script_test.cpp: the patcher's "script" commands: boxes made,
// named, connected, moved and sent to by their scripting names, and commands
// that do not fit, which change nothing and say nothing.

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "patcher/test_patcher.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

// The vector is taken by value because the message call needs atoms it may write to, and the test
// tables are const. An empty vector sends "script" with a count of 0, which is how the "nothing"
// case is made.
void script(t_object* p, std::vector<t_atom> atoms)
{
    typedmess(p, gensym("script"), (short)atoms.size(), atoms.data());
}

// A script command written as text ("connect a 0 b 0").
void script(t_object* p, const char* text)
{
    // Starting from a zero count and a null pointer leaves it to the parser to allocate the atoms.
    // They are copied into the vector before the send and freed here afterwards. A failed parse
    // ends this helper only, not the test that called it.
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(atom_setparse(&ac, &av, text), 0) << text;
    script(p, std::vector<t_atom>(av, av + ac));
    sysmem_freeptr(av);
}

t_object* named(t_object* p, const char* name) { return jpatcher_getnamedbox(p, gensym(name)); }

// Gives only the left and top of the patching rectangle; the size is left out so that tests can
// compare with a plain pair such as {30, 40}.
std::vector<double> place(t_object* box)
{
    t_rect r;
    jbox_getrect(reinterpret_cast<t_jbox*>(box), ps_patching_rect, &r);
    return {r.x, r.y};
}

std::string saved_text(t_object* box)
{
    // The text is read by having the box write itself as a save does. The pointer got back belongs
    // to the dictionary, so it is copied into the result before the dictionary is freed.
    t_dictionary* d = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<t_jbox*>(box), d);
    const char* text = nullptr;
    std::string result = dictionary_getstring(d, gensym("text"), &text) == 0 && text ? text : "";
    object_free(d);
    return result;
}

long cords(t_object* p) { return (long)linklist_getsize(reinterpret_cast<t_jpatcher*>(p)->linelist); }

// Takes the cord at index 0, so it tells something only while cords() is 1.
t_jpatchline* only_cord(t_object* p)
{
    return static_cast<t_jpatchline*>(
        linklist_getindex(reinterpret_cast<t_jpatcher*>(p)->linelist, 0));
}

// ---- a receiver that keeps the messages sent to it ----

struct t_rec {
    // The object header has to stay the first member, since the kernel treats the allocated memory
    // as a t_object.
    t_object ob;
    // Borrowed from the test, which must set it after allocation and before the first message, and
    // keep the vector alive as long as the receiver.
    std::vector<std::string>* heard;
};

// Writes one message as one line, its name and then its atoms with a space before each: foo with
// the atom 3 becomes "foo 3". Each atom is turned into text by itself, in a buffer allocated for
// it and freed in the same round.
void rec_anything(t_rec* x, t_symbol* s, long ac, t_atom* av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; i++) {
        long size = 0;
        char* text = nullptr;
        atom_gettext(1, av + i, &size, &text, 0);
        line += std::string(" ") + (text ? text : "");
        sysmem_freeptr(text);
    }
    x->heard->push_back(line);
}

// A typed method is not handed the message name, so it is put back here; the int 1 is then kept as
// "int 1", distinct from a list or a float.
void rec_int(t_rec* x, t_atom_long n)
{
    t_atom a = L(n);
    rec_anything(x, gensym("int"), 1, &a);
}

void rec_float(t_rec* x, double f)
{
    t_atom a = F(f);
    rec_anything(x, gensym("float"), 1, &a);
}

// Built and registered on the first call, then reused. It has no constructor, so tests allocate
// the receiver directly and fill in its fields themselves.
t_class* rec_class()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("scriptrec", nullptr, nullptr, sizeof(t_rec), nullptr, 0);
        class_addmethod(c, (method)rec_int, "int", A_LONG, 0);
        class_addmethod(c, (method)rec_float, "float", A_FLOAT, 0);
        class_addmethod(c, (method)rec_anything, "list", A_GIMME, 0);
        class_addmethod(c, (method)rec_anything, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), c);
    }
    return c;
}

}  // namespace

TEST(PatcherScript, BuiltPatchConnectsAndSends)
{
    TestPatcher p;
    PostCapture posts;
    script(p.obj, "newdefault a 30 40 i 5");
    script(p.obj, "newdefault b 30 80 print");
    script(p.obj, "connect a 0 b 0");
    script(p.obj, "send a bang");
    // The bang makes the i box put out its 5, which reaches the print box only through the cord,
    // so the one posted line shows both the send and the connection.
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"5"});
    ASSERT_NE(named(p.obj, "a"), nullptr);
    EXPECT_EQ(place(named(p.obj, "a")), std::vector<double>({30, 40}));
    EXPECT_EQ(cords(p.obj), 1);
}

TEST(PatcherScript, CommandsThatDoNotFitChangeNothing)
{
    TestPatcher p;
    PostCapture posts;
    script(p.obj, "newdefault a 30 40 i 5");
    t_object* a = named(p.obj, "a");
    ASSERT_NE(a, nullptr);
    // Counted after the one good box is made, so that a command which wrongly adds a box shows
    // even if that box has no name.
    const long boxes = (long)linklist_getsize(p->boxlist);
    struct Case {
        std::vector<t_atom> atoms;
        const char* what;
    };
    const Case cases[] = {
        {{S("move"), S("a"), F(10.5), L(20)}, "float position"},
        {{S("newdefault"), S("x"), L(10), F(20.5), S("i")}, "mixed position"},
        {{S("hidden")}, "hidden alone"},
        {{S("hidden"), L(3)}, "hidden number"},
        {{S("nosuchcommand"), S("a")}, "unknown command"},
        {{S("size"), S("nobody"), L(10), L(10)}, "no such box"},
        {{S("move"), S("a")}, "too few atoms"},
        {{L(1), S("a")}, "number first"},
        {{S("nth"), S("n"), S("i"), L(0)}, "index 0"},
        {{S("nth"), S("n"), S("i"), L(-1)}, "negative index"},
        {{}, "nothing"},
    };
    for (const Case& c : cases) {
        script(p.obj, c.atoms);
        EXPECT_EQ(place(a), std::vector<double>({30, 40})) << c.what;
        EXPECT_EQ((long)linklist_getsize(p->boxlist), boxes) << c.what;
        EXPECT_EQ(named(p.obj, "x"), nullptr) << c.what;
        EXPECT_EQ(named(p.obj, "n"), nullptr) << c.what;
    }
    // Checked once after the loop, so it covers the whole table: none of the commands posted
    // anything.
    EXPECT_TRUE(posts.texts().empty());
    // The integer form moves it.
    script(p.obj, "move a 10 20");
    EXPECT_EQ(place(a), std::vector<double>({10, 20}));
    // Two floats are taken as a position, though the same command with an integer and a float was
    // refused above.
    script(p.obj, {S("newdefault"), S("x"), F(10.5), F(20.5), S("i")});
    ASSERT_NE(named(p.obj, "x"), nullptr);
    EXPECT_EQ(place(named(p.obj, "x")), std::vector<double>({10.5, 20.5}));
}

TEST(PatcherScript, SendBuildsTheMessageFromItsAtoms)
{
    std::vector<std::string> heard;
    auto* r = static_cast<t_rec*>(object_alloc(rec_class()));
    r->heard = &heard;
    struct Case {
        std::vector<t_atom> atoms;
        std::vector<std::string> heard;
    };
    // A lone number goes out under its own type, several atoms starting with a number as a list,
    // and a leading symbol becomes the message name. No atoms, or a lone object atom, send
    // nothing.
    const Case cases[] = {
        {{}, {}},
        {{L(1)}, {"int 1"}},
        {{L(1), L(2)}, {"list 1 2"}},
        {{F(1.5)}, {"float 1.5"}},
        {{F(1.5), L(2)}, {"list 1.5 2"}},
        {{S("foo"), L(3)}, {"foo 3"}},
        {{O(nullptr)}, {}},
    };
    for (const Case& c : cases) {
        heard.clear();
        std::vector<t_atom> atoms = c.atoms;
        jpatcher_sendmessage(&r->ob, (long)atoms.size(), atoms.data());
        EXPECT_EQ(heard, c.heard);
    }
    object_free(r);

    // Through script: nothing after the name sends nothing.
    TestPatcher p;
    PostCapture posts;
    script(p.obj, "newdefault b 30 80 print");
    script(p.obj, "send b");
    EXPECT_TRUE(posts.texts().empty());
    script(p.obj, "send b 1 2");
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"1 2"});
}

TEST(PatcherScript, NthNamesTheBoxOfThatClassAndTakesTheNameFromOthers)
{
    TestPatcher p;
    script(p.obj, "newdefault first 10 10 i 1");
    script(p.obj, "newdefault second 10 40 i 2");
    script(p.obj, "newdefault other 10 70 print");
    t_object* other = named(p.obj, "other");
    script(p.obj, "nth n print 1");
    EXPECT_EQ(named(p.obj, "n"), other);
    // Counted in box list order, which holds the newest first.
    std::vector<t_object*> ints;
    // Collected after the first nth, with the print box left out: ints holds second and then
    // first, so "nth n i 2" must name the box made first.
    for (long i = 0; i < (long)linklist_getsize(p->boxlist); i++) {
        auto* b = static_cast<t_object*>(linklist_getindex(p->boxlist, i));
        if (b != other)
            ints.push_back(b);
    }
    ASSERT_EQ(ints.size(), 2u);
    script(p.obj, "nth n i 2");
    EXPECT_EQ(named(p.obj, "n"), ints[1]);
    // The print box lost the name it had.
    t_object* print = nullptr;
    // The box is found by its saved text, because its name is what has just been taken away.
    for (long i = 0; i < (long)linklist_getsize(p->boxlist); i++) {
        auto* b = static_cast<t_object*>(linklist_getindex(p->boxlist, i));
        if (saved_text(b) == "print")
            print = b;
    }
    ASSERT_NE(print, nullptr);
    EXPECT_STREQ(reinterpret_cast<t_jbox*>(print)->varname->name, "");
}

TEST(PatcherScript, ConnectAndDisconnectReportOnlyWhatTheyCannotDo)
{
    TestPatcher p;
    PostCapture posts;
    script(p.obj, "newdefault a 30 40 i 5");
    script(p.obj, "newdefault b 30 80 print");
    script(p.obj, "newdefault c 30 120 loadbang");
    script(p.obj, "connect a 0 b 0");
    // Repeating a connection that exists adds no second cord and posts nothing.
    script(p.obj, "connect a 0 b 0");
    EXPECT_EQ(cords(p.obj), 1);
    EXPECT_TRUE(posts.texts().empty());
    script(p.obj, "connect a 0 b 3");
    // A cord into a box without inlets is refused whichever way round.
    script(p.obj, "connect b 0 c 0");
    script(p.obj, "connect a 0 nobody 0");
    EXPECT_EQ(posts.texts(), std::vector<std::string>({
                                 "script connect: can't make connection (a 0 -> b 3)",
                                 "script connect: can't make connection (b 0 -> c 0)",
                                 "script connect: can't make connection (a 0 -> nobody 0)",
                             }));
    EXPECT_EQ(cords(p.obj), 1);
    posts.clear();
    script(p.obj, "disconnect a 0 b 0");
    EXPECT_EQ(cords(p.obj), 0);
    script(p.obj, "disconnect a 0 b 0");
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"script disconnect: connection not found"});
    posts.clear();
    script(p.obj, "hidden connect a 0 b 0");
    ASSERT_EQ(cords(p.obj), 1);
    EXPECT_EQ(only_cord(p.obj)->hidden, 1);
    // The hidden cord has to go first, since connecting again over an existing cord adds none. The
    // new cord then shows that "hidden" applies to its own command only.
    script(p.obj, "disconnect a 0 b 0");
    script(p.obj, "connect a 0 b 0");
    EXPECT_EQ(only_cord(p.obj)->hidden, 0);
    EXPECT_TRUE(posts.texts().empty());
}

TEST(PatcherScript, NewdefaultKeepsQuotesAndBackslashesInTheBoxText)
{
    TestPatcher p;
    // Given as atoms, because parsing it from text would split the last symbol at its spaces.
    script(p.obj, {S("newdefault"), S("q"), L(10), L(10), S("print"),
                   S("say \"hi\" \\ @hidden 1")});
    t_object* q = named(p.obj, "q");
    ASSERT_NE(q, nullptr);
    // The "@hidden 1" inside the symbol must stay text and not be read as an attribute of the box.
    EXPECT_EQ(reinterpret_cast<t_jbox*>(q)->hidden, 0);
    EXPECT_EQ(saved_text(q), "print \"say \\\"hi\\\" \\\\ @hidden 1\"");
    // Without a position the box is named and shown; with "hidden", hidden.
    script(p.obj, "newdefault r print");
    script(p.obj, "hidden newdefault s print");
    ASSERT_NE(named(p.obj, "r"), nullptr);
    ASSERT_NE(named(p.obj, "s"), nullptr);
    EXPECT_EQ(reinterpret_cast<t_jbox*>(named(p.obj, "r"))->hidden, 0);
    EXPECT_EQ(reinterpret_cast<t_jbox*>(named(p.obj, "s"))->hidden, 1);
}

TEST(PatcherScript, NewMakesAnOldFormatBoxAndRestoresTheBindings)
{
    TestPatcher p;
    // Kept to compare after the command, which must leave the binding of #P as it found it,
    // whatever that was.
    t_object* outer = gensym("#P")->thing;
    script(p.obj, "hidden new o newex 20 30 60 196617 print");
    t_object* o = named(p.obj, "o");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(reinterpret_cast<t_jbox*>(o)->hidden, 1);
    EXPECT_EQ(place(o), std::vector<double>({20, 30}));
    EXPECT_EQ(p->hidenew, 0);
    EXPECT_EQ(gensym("#P")->thing, outer);
    // Offset adds to the position, where move replaces it: 20 and 30 become 25 and 35.
    script(p.obj, "offset o 5 5");
    EXPECT_EQ(place(o), std::vector<double>({25, 35}));
    script(p.obj, "delete o");
    EXPECT_EQ(named(p.obj, "o"), nullptr);
    EXPECT_EQ(linklist_getsize(p->boxlist), 0);
}

TEST(PatcherScript, ScriptFromAnotherThreadRunsWholeOnTheMainThreadInOrder)
{
    TestPatcher p;
    std::thread sender([&] {
        script(p.obj, "newdefault a 30 40 i 5");
        script(p.obj, "move a 60 70");
    });
    // Joined before the first check, so both commands have been sent and the box list is not read
    // while the sender runs.
    sender.join();
    // Nothing was built off the main thread.
    EXPECT_EQ(linklist_getsize(p->boxlist), 0);
    // The queue has to run the commands in the order sent: a move run first would find no box
    // named a, leaving it at 30 40. The vectors that held their atoms are gone by now.
    drain_queue();
    ASSERT_NE(named(p.obj, "a"), nullptr);
    EXPECT_EQ(place(named(p.obj, "a")), std::vector<double>({60, 70}));
}
