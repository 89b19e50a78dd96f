// patcher_messages_test.cpp: the patcher's messages for scaling, abstractions,
// help names, collectives, prototypes, the mixer owner and new patchers.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/filewatcher.h"
#include "kiv/linklist.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "patcher/test_patcher.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "support/queue_drain.h"

namespace {

using Patcher = TestPatcher;

// Returns the patching rectangle as x, y, width, height, so that one EXPECT_EQ compares all four
// and prints them on failure. The comparison is exact, which holds for the whole numbers used in
// these tests.
std::vector<double> rect_of(t_object* box)
{
    t_rect r;
    jbox_getrect(reinterpret_cast<t_jbox*>(box), ps_patching_rect, &r);
    return {r.x, r.y, r.width, r.height};
}

void set_rect(t_object* box, double x, double y, double w, double h)
{
    jbox_setrect(reinterpret_cast<t_jbox*>(box), ps_patching_rect, x, y, w, h);
}

// Sends a message by name and reads the pointer-sized answer as a number. The cast goes through
// t_ptr_int first, so a result such as -1 keeps its sign.
long call_long(t_object* p, const char* msg, void* a = nullptr, void* b = nullptr)
{
    return (long)(t_ptr_int)object_method(p, gensym(msg), a, b);
}

}  // namespace

TEST(PatcherMessages, ScaleClipsTheFactorAndScalesFromTheCurrentScale)
{
    struct Case {
        std::vector<double> factors;
        std::vector<double> rect;
        double scale;
    };
    // Each box starts at 10, 20, 30, 40 on a fresh patcher. A factor is a target scale, so the box
    // changes by target over current: with {2, 4} it goes from 1 to 2 (20, 40, 60, 80) and then by
    // 4/2 to 40, 80, 120, 160, not by eight in all.
    const Case cases[] = {
        {{2}, {20, 40, 60, 80}, 2},
        {{2, 4}, {40, 80, 120, 160}, 4},   // the second step doubles again
        {{20}, {100, 200, 300, 400}, 10},  // clipped to 10
        {{0.5}, {10, 20, 30, 40}, 1},      // clipped to 1: nothing moves
    };
    for (const Case& c : cases) {
        Patcher p;
        t_object* b = p.box("obj-1", "+ 1");
        ASSERT_NE(b, nullptr);
        set_rect(b, 10, 20, 30, 40);
        // The method takes a double, which cannot travel among the pointer arguments that
        // call_long passes. So the function is looked up and called through its real signature.
        auto scale = (void (*)(t_object*, double))zgetfn(p.obj, gensym("scale"));
        ASSERT_NE(scale, nullptr);
        for (double f : c.factors)
            scale(p.obj, f);
        EXPECT_EQ(rect_of(b), c.rect);
        EXPECT_EQ(p->scale, c.scale);
    }
}

TEST(PatcherMessages, ScalefontsScalesEveryBoxFont)
{
    Patcher p;
    t_object* a = p.box("obj-1", "+ 1");
    t_object* b = p.box("obj-2", "- 1");
    ASSERT_TRUE(a && b);
    object_attr_setfloat(a, gensym("fontsize"), 10);
    object_attr_setfloat(b, gensym("fontsize"), 12);
    t_atom f;
    atom_setfloat(&f, 3);
    typedmess(p.obj, gensym("scalefonts"), 1, &f);
    EXPECT_EQ(object_attr_getfloat(a, gensym("fontsize")), 30);
    EXPECT_EQ(object_attr_getfloat(b, gensym("fontsize")), 36);
    // The second factor replaces the first and is not multiplied onto it: 30 * 1.5 / 3 = 15, which
    // is the original 10 times 1.5. Compounding would give 45.
    atom_setfloat(&f, 1.5);
    typedmess(p.obj, gensym("scalefonts"), 1, &f);
    EXPECT_EQ(object_attr_getfloat(a, gensym("fontsize")), 15);
    EXPECT_EQ(p->fontscale, 1.5);
}

TEST(PatcherMessages, MoveboxAndSizeboxChangeOneBox)
{
    Patcher p;
    t_object* b = p.box("obj-1", "+ 1");
    ASSERT_NE(b, nullptr);
    set_rect(b, 10, 20, 30, 40);
    // The two numbers are added to the rectangle, not set. Moving gives 10 + 5 and 20 + 7 and
    // keeps the size; sizing then gives 30 + 5 and 40 + 7 and keeps the new position. No patcher
    // is passed, as the box alone is enough.
    jpatcher_movebox(nullptr, b, ps_patching_rect, 5, 7);
    EXPECT_EQ(rect_of(b), (std::vector<double>{15, 27, 30, 40}));
    jpatcher_sizebox(nullptr, b, ps_patching_rect, 5, 7);
    EXPECT_EQ(rect_of(b), (std::vector<double>{15, 27, 35, 47}));
}

TEST(PatcherMessages, AllowmodMarksTheFilePatcherAndItsPathlessSubpatchers)
{
    Patcher p;
    t_object* holder = p.box("obj-1", "p inner");
    ASSERT_NE(holder, nullptr);
    t_object* sub = jpatcher_subpatcherfrombox(holder);
    ASSERT_NE(sub, nullptr);
    auto* s = reinterpret_cast<t_jpatcher*>(sub);

    // No patcher up the chain has a file: nothing happens.
    typedmess(sub, gensym("allowmod"), 0, nullptr);
    object_method(sub, gensym("allowmod"));
    EXPECT_EQ(p->allowmod, 0);
    EXPECT_EQ(s->allowmod, 0);

    // With a path and a file name the outer patcher counts as the one with a file. The message
    // still goes to the inner one, which has neither, so both marks show that it climbed the chain
    // and took the inner patcher along.
    p->path = 3;
    p->filename = gensym("outer.kivpat");
    // A recognisable symbol, so that the check on toolbarid below can only pass if the value was
    // taken from savetoolbarid.
    p->savetoolbarid = gensym("saved");
    object_method(sub, gensym("allowmod"));
    EXPECT_EQ(p->allowmod, 1);
    EXPECT_EQ(s->allowmod, 1);
    EXPECT_EQ(p->toolbarid, gensym("saved"));
}

TEST(PatcherMessages, ContextmenuOffersTheOriginalOfAnAbstraction)
{
    struct Case {
        const char* name;
        char abstraction;
        char allowmod;
        long flag;
        const char* result;  // null: left alone
    };
    // Brackets around the name are dropped from the menu text, so the first two rows give the same
    // result. The last two each break one condition: the patcher must be an abstraction and must
    // not yet be modifiable.
    const Case cases[] = {
        {"[gain]", 1, 0, 1, "Open Original \"gain\""},
        {"gain", 1, 0, 1, "Open Original \"gain\""},
        {"[gain]", 1, 1, 0, nullptr},  // modifiable: no original to open
        {"[gain]", 0, 0, 0, nullptr},  // not an abstraction
    };
    for (const Case& c : cases) {
        Patcher outer;
        t_object* holder = outer.box("obj-1", "p inner");
        ASSERT_NE(holder, nullptr);
        auto* s = reinterpret_cast<t_jpatcher*>(jpatcher_subpatcherfrombox(holder));
        ASSERT_NE(s, nullptr);
        s->name = gensym(c.name);
        s->abstraction = c.abstraction;
        s->allowmod = c.allowmod;
        // Both outputs start at the values that the "left alone" rows expect, so a method that
        // returns without writing passes those rows.
        long flag = 0;
        t_symbol* result = nullptr;
        object_method(&s->ob, gensym("contextmenu"), &flag, &result);
        EXPECT_EQ(flag, c.flag) << c.name;
        EXPECT_EQ(result, c.result ? gensym(c.result) : nullptr) << c.name;
    }
}

TEST(PatcherMessages, OpenoriginalWithoutAFileNameFails)
{
    Patcher p;
    EXPECT_EQ(call_long(p.obj, "openoriginal"), -1);
}

TEST(PatcherMessages, HelpnameFallsBackFromNameToTitleToPatcher)
{
    struct Case {
        const char* name;
        const char* title;
        const char* help;
    };
    // The name wins and loses its extension, then the title is used as it stands, then a fixed
    // word.
    const Case cases[] = {
        {"synth.kivpat", "", "synth"},
        {"", "My Title", "My Title"},
        {"", "", "patcher"},
    };
    for (const Case& c : cases) {
        Patcher p;
        p->name = gensym(c.name);
        p->title = gensym(c.title);
        // Filled beforehand, so a method that writes nothing fails the comparison.
        char buffer[PATH_NAME_SIZE] = "junk";
        object_method(p.obj, gensym("helpname"), buffer);
        EXPECT_STREQ(buffer, c.help) << c.name << "/" << c.title;
    }
    // In an object box whose help file does not exist, the help is the patcher's.
    Patcher outer;
    t_object* holder = outer.box("obj-1", "p nohelpforthisname");
    ASSERT_NE(holder, nullptr);
    char buffer[PATH_NAME_SIZE] = "";
    object_method(jpatcher_subpatcherfrombox(holder), gensym("helpname"), buffer);
    EXPECT_STREQ(buffer, "patcher");
}

TEST(PatcherMessages, FrontcollSetsTheCollectiveAndLocksEditing)
{
    Patcher p;
    // Any object can stand for the collective here, since only the stored pointer is compared.
    t_object* coll = reinterpret_cast<t_object*>(linklist_new());
    object_method(p.obj, gensym("frontcoll"), coll, (void*)1);
    EXPECT_EQ(p->collective, coll);
    EXPECT_EQ(p->noedit, 1);
    // Without a view the window commands wait for one, in order.
    auto* queued = reinterpret_cast<t_linklist*>(p->vismessages);
    ASSERT_NE(queued, nullptr);
    std::vector<std::string> words;
    for (t_atom_long i = 0; i < linklist_getsize(queued); i++) {
        long ac = 0;
        t_atom* av = nullptr;
        // Each queued entry is an atom array holding one message. Its words are joined by spaces,
        // and reading each as a symbol works because both expected messages consist of symbols
        // only.
        atomarray_getatoms(static_cast<t_atomarray*>(linklist_getindex(queued, (long)i)), &ac, &av);
        std::string w;
        for (long k = 0; k < ac; k++)
            w += std::string(k ? " " : "") + atom_getsym(av + k)->name;
        words.push_back(w);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"window flags noclose", "window exec"}));
    // The patcher holds the collective until it is set to another.
    jpatcher_freecoll(p.obj);
    // The test made the list, so it frees it, but only after the patcher has let go of it.
    object_free(coll);
}

TEST(PatcherMessages, ReleaseresourcesFreesTheFileWatcher)
{
    Patcher p;
    // The watcher is put straight into the field, and the named file need not exist. The cleared
    // field is what shows that the message released it.
    p->filewatcher = static_cast<t_object*>(filewatcher_new(p.obj, path_getdefault(), "x.kivpat"));
    ASSERT_NE(p->filewatcher, nullptr);
    object_method(p.obj, gensym("releaseresources"));
    EXPECT_EQ(p->filewatcher, nullptr);
}

// ---- overridden prototypes: a "defaults" object that counts its answers ----

namespace {

// The object header must come first, because the test casts the t_object pointer back to this
// struct to read the count. Nothing here sets the count to 0; the test relies on object_alloc
// giving zeroed memory.
struct t_fakedefaults {
    t_object ob;
    long asked;
};

t_class* s_fakedefaults_class = nullptr;

// Makes a new dictionary on every call, so two equal pointers in the test can only come from the
// patcher's cache.
t_dictionary* fakedefaults_create(t_fakedefaults* x, t_symbol* classname)
{
    x->asked++;
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("class"), classname);
    return d;
}

// The class is registered on the first call and kept for the rest of the run. It has no
// constructor, so objects are allocated from the class directly.
t_object* fakedefaults_new()
{
    if (!s_fakedefaults_class) {
        t_class* c = class_new("g6fakedefaults", nullptr, nullptr, sizeof(t_fakedefaults), nullptr, 0);
        // The message name must stay spelled exactly like this, with one "d" in the middle,
        // because the patcher finds the method by that name.
        class_addmethod(c, (method)fakedefaults_create, "createoverridenprototype", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_fakedefaults_class = c;
    }
    return static_cast<t_object*>(object_alloc(s_fakedefaults_class));
}

}  // namespace

TEST(PatcherMessages, OverriddenPrototypeIsAskedForOnceAndCached)
{
    Patcher p;
    EXPECT_EQ(jpatcher_getoverriddenprototype(p.obj, gensym("toggle")), nullptr);

    t_object* defaults = fakedefaults_new();
    // The patcher looks for its defaults object under this key. Before it is stored, the request
    // above gives null.
    object_obex_store(p.obj, gensym("defaults"), defaults);
    // The first request goes by message and the second by direct call; both must reach the same
    // cache entry, leaving the count at 1.
    auto* first = static_cast<t_dictionary*>(
        object_method(p.obj, gensym("getoverriddenprototype"), gensym("toggle")));
    auto* second = jpatcher_getoverriddenprototype(p.obj, gensym("toggle"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(reinterpret_cast<t_fakedefaults*>(defaults)->asked, 1);
    t_object* owner = nullptr;
    // The prototype also carries the patcher it was made for under "#P", which the fake does not
    // add itself.
    dictionary_getobject(first, gensym("#P"), &owner);
    EXPECT_EQ(owner, p.obj);
    // The cache is kept per class name, so "slider" is a miss: the defaults object is asked a
    // second time and gives another dictionary.
    EXPECT_NE(jpatcher_getoverriddenprototype(p.obj, gensym("slider")), first);
    EXPECT_EQ(reinterpret_cast<t_fakedefaults*>(defaults)->asked, 2);
}

TEST(PatcherMessages, WriteprototypeWritesTheBoxAsJson)
{
    Patcher p;
    t_object* b = p.box("obj-1", "+ 5");
    ASSERT_NE(b, nullptr);
    const std::string folder = ::testing::TempDir();
    short path = 0;
    char name[PATH_NAME_SIZE];
    ASSERT_EQ(path_frompathname(folder.c_str(), &path, name), 0);
    // The name is passed without an extension and the file is read back as "g6adder.kivproto", so
    // the extension is added by the writer.
    ASSERT_EQ(jpatcher_writeprototype(p.obj, b, nullptr, "g6adder", path), 0);
    t_dictionary* d = nullptr;
    ASSERT_EQ(dictionary_read("g6adder.kivproto", path, &d), 0);
    ASSERT_NE(d, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("boxes"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    t_object* inner = nullptr;
    // The file has the shape of a patcher: a "boxes" array whose one element wraps the box's own
    // dictionary. That inner dictionary belongs to d, so freeing d at the end is enough.
    dictionary_getdictionary(static_cast<t_dictionary*>(atom_getobj(av)), ps_box, &inner);
    ASSERT_NE(inner, nullptr);
    t_symbol* text = nullptr;
    dictionary_getsym(reinterpret_cast<t_dictionary*>(inner), gensym("text"), &text);
    EXPECT_EQ(text, gensym("+ 5"));
    object_free(d);
}

TEST(PatcherMessages, ResolvepathOfAFileNotOnTheSearchPathIsZero)
{
    Patcher p;
    EXPECT_EQ(jpatcher_resolvepath(p.obj, 0), 0);  // no file name
    p->filename = gensym("g6-nowhere-to-be-found.kivpat");
    EXPECT_EQ(jpatcher_resolvepath(p.obj, 0), 0);
}

TEST(PatcherMessages, NewdefaultIsUntitledAndUnlocked)
{
    t_object* p = jpatcher_newdefault();
    ASSERT_NE(p, nullptr);
    auto* x = reinterpret_cast<t_jpatcher*>(p);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
    // when the name begins with "Untitled", npos otherwise.
    EXPECT_EQ(std::string(x->name->name).rfind("Untitled", 0), 0u);
    EXPECT_EQ(x->locked, 0);
    t_object* q = jpatcher_newdefault();
    // Symbols are unique per text, so different pointers mean different names. The first patcher
    // must still be alive here, or its name could not be compared.
    EXPECT_NE(reinterpret_cast<t_jpatcher*>(q)->name, x->name);
    object_free(q);
    object_free(p);
    drain_queue();
}

// ---- the mixer owner: made once for the top patcher ----

namespace {

struct t_fakeowner {
    t_object ob;
};

t_class* s_fakeowner_class = nullptr;
// The patcher makes the owner itself and hands nothing back, so the constructor notes each engine
// and top patcher here for the test to read.
std::vector<std::pair<t_object*, t_object*>> g_owners;

// Takes the engine and the top patcher as its two atoms. It stores itself in the top patcher under
// "##mixerpatcherowner##", which gives a later request something to find; without that entry the
// second request would see no sign of the first.
void* fakeowner_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<t_fakeowner*>(object_alloc(s_fakeowner_class));
    if (ac >= 2) {
        auto* top = static_cast<t_object*>(atom_getobj(av + 1));
        g_owners.push_back({static_cast<t_object*>(atom_getobj(av)), top});
        object_obex_store(top, gensym("##mixerpatcherowner##"), &x->ob);
    }
    return x;
}

}  // namespace

TEST(PatcherMessages, MixerPatcherOwnerIsMadeOnceForTheTopPatcher)
{
    if (!s_fakeowner_class) {
        t_class* c = class_new("mixerpatcherowner", (method)fakeowner_new, nullptr,
                               sizeof(t_fakeowner), nullptr, A_GIMME, 0);
        class_register(gensym("nobox"), c);
        s_fakeowner_class = c;
    }
    // The list is global and would otherwise keep pairs when the test runs again in the same
    // process.
    g_owners.clear();
    Patcher p;
    t_object* holder = p.box("obj-1", "p inner");
    ASSERT_NE(holder, nullptr);
    t_object* sub = jpatcher_subpatcherfrombox(holder);

    // Without an engine nothing is made.
    object_method(sub, gensym("makemixerpatcherowner"));
    // The owner is made from the queue, not during the message, so checking before draining would
    // prove nothing.
    drain_queue();
    EXPECT_TRUE(g_owners.empty());

    t_object* engine = reinterpret_cast<t_object*>(linklist_new());
    gensym("##mixerengineinstance##")->thing = engine;
    object_method(sub, gensym("makemixerpatcherowner"));
    // Drained between the two messages, so that the second one meets an owner that already exists
    // and not merely a request still waiting.
    drain_queue();
    object_method(sub, gensym("makemixerpatcherowner"));
    drain_queue();
    // The symbol is global. It must let go of the engine before the engine is freed, or later
    // tests would find a dangling pointer.
    gensym("##mixerengineinstance##")->thing = nullptr;
    // One pair after two messages, and its patcher is the top one although both messages went to
    // the subpatcher.
    EXPECT_EQ(g_owners, (std::vector<std::pair<t_object*, t_object*>>{{engine, p.obj}}));
    object_free(engine);
}
