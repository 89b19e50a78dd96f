// patchline_test.cpp: patch cords between boxes of a real patcher: making
// them from line entries and box pairs, refusals, disabling, colours, saving,
// the end objects' connection updates, firing order by position, and the
// patcher's notifications, bulk updates, lookups and cord restoring.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatchline.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kernel/inlets_internal.h"
#include "patcher/test_patcher.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "support/post_capture.h"

namespace {

// ---- a view that records what the patcher tells it ----

struct t_testview {
    // Has to stay the first member: the kernel handles a view through a t_object pointer, and
    // testview_new hands out this field's address as the object.
    t_object ob;
    // Borrowed, not owned. It points at a vector in the test body, which has to outlive the view
    // because the handlers append to it whenever the patcher sends something.
    std::vector<std::string>* log;
};

// Filled by the first testview_new and kept for the rest of the run, so later tests reuse the
// registered class instead of registering the name again.
t_class* s_testview_class = nullptr;

// Takes its arguments as atoms, unlike the other handlers. The first atom is the event's symbol,
// so a new cord is logged as "line newobject"; a message with fewer than two atoms leaves no
// entry.
void testview_linenotify(t_testview* v, t_symbol*, long ac, t_atom* av)
{
    if (v->log && ac >= 2)
        v->log->push_back(std::string("line ") + atom_getsym(av)->name);
}

// Logs the message name and drops the box, so a test can tell what was announced but not for which
// box.
void testview_boxnotify(t_testview* v, t_symbol* msg, t_object* box)
{
    (void)box;
    if (v->log)
        v->log->push_back(std::string("box ") + msg->name);
}

void testview_patchernotify(t_testview* v, t_symbol* msg, t_object*)
{
    if (v->log)
        v->log->push_back(std::string("patcher ") + msg->name);
}

// The third parameter is the message that gets logged. The symbol before it and the two pointers
// after it are ignored, so the start of a transaction reads "notify begintransaction".
void testview_notify(t_testview* v, t_symbol*, t_symbol* msg, void*, void*)
{
    if (v->log)
        v->log->push_back(std::string("notify ") + msg->name);
}

// Makes a view that writes into the given log. The caller owns the result: it unlinks the view
// from the patcher and then frees it with object_free.
t_object* testview_new(std::vector<std::string>* log)
{
    if (!s_testview_class) {
        // The class has no constructor; instances come from object_alloc below, which is why the
        // log pointer is set by hand afterwards.
        t_class* c = class_new("g1testview", nullptr, nullptr, sizeof(t_testview), nullptr, 0);
        class_addmethod(c, (method)testview_linenotify, "linenotify", A_GIMME, 0);
        // The A_CANT handlers receive raw pointers as C arguments, where linenotify gets a symbol,
        // a count and atoms. Each registration has to match its function's parameter list, since
        // the cast to method hides a mismatch from the compiler.
        class_addmethod(c, (method)testview_boxnotify, "boxnotify", A_CANT, 0);
        class_addmethod(c, (method)testview_patchernotify, "patchernotify", A_CANT, 0);
        class_addmethod(c, (method)testview_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_testview_class = c;
    }
    auto* v = static_cast<t_testview*>(object_alloc(s_testview_class));
    v->log = log;
    return &v->ob;
}

// ---- a box class that records its connection updates ----

struct t_updprobe {
    t_object ob;
    void* out;
};

t_class* s_updprobe_class = nullptr;
// A global because the patcher creates the probes from box text, which leaves no way to hand them
// a log. A test that reads it has to clear it first.
std::vector<std::string> g_updates;

// Writes one entry per call as role, code and ends: "src 1 0>0" means this probe is the source,
// the code is 1, and the cord runs from outlet 0 to inlet 0. The role comes from comparing
// addresses, source first, so a probe wired to itself would read "src".
void updprobe_patchlineupdate(t_updprobe* x, t_object*, long code, t_object* src, long outlet,
                              t_object* dst, long inlet)
{
    g_updates.push_back(std::string(src == &x->ob ? "src " : dst == &x->ob ? "dst " : "? ") +
                        std::to_string(code) + " " + std::to_string(outlet) + ">" +
                        std::to_string(inlet));
}

void updprobe_bang(t_updprobe* x) { outlet_bang(x->out); }

void* updprobe_new(t_symbol*, long, t_atom*)
{
    auto* x = static_cast<t_updprobe*>(object_alloc(s_updprobe_class));
    if (x)
        x->out = bangout(x);
    return x;
}

// Has to run before a box with the text "g1updprobe" is made, because the patcher finds the class
// by that name. Further calls return at once.
void register_updprobe()
{
    if (s_updprobe_class)
        return;
    t_class* c = class_new("g1updprobe", (method)updprobe_new, nullptr, sizeof(t_updprobe),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)updprobe_patchlineupdate, "patchlineupdate", A_CANT, 0);
    class_addmethod(c, (method)updprobe_bang, "bang", 0);
    // Registered under "box", unlike the view's "nobox", so that the name can be typed as a box's
    // text.
    class_register(gensym("box"), c);
    s_updprobe_class = c;
}

// ---- a patcher with boxes ----

struct Patcher : TestPatcher {
    // A cord from a line entry, as the patcher reads it from a file.
    t_jpatchline* line(const char* src, long outlet, const char* dst, long inlet,
                       void (*extra)(t_dictionary*) = nullptr)
    {
        // Null when the cord was refused. The extra callback gets the entry's dictionary to add
        // keys to; it is a plain function pointer, so a lambda passed here cannot capture
        // anything.
        return reinterpret_cast<t_jpatchline*>(TestPatcher::line(src, outlet, dst, inlet, extra));
    }

    long lines() const { return (long)linklist_getsize((*this)->linelist); }

};

// A box and the object inside it are two different objects. Messages such as bang go to the held
// object, while cord ends and positions belong to the box.
t_object* held(t_object* box) { return jbox_getobject(reinterpret_cast<t_jbox*>(box)); }

void bang(t_object* box) { typedmess(held(box), gensym("bang"), 0, nullptr); }

// Takes the lines of every kind in the order they were posted, so comparing against a full list
// also proves that nothing else was posted.
std::vector<std::string> texts(const PostCapture& c)
{
    std::vector<std::string> v;
    for (const auto& l : c.lines())
        v.push_back(l.text);
    return v;
}

// Keeps just the lines of kind 1, the errors, for tests where other posts may be mixed in.
std::vector<std::string> errors(const PostCapture& c)
{
    std::vector<std::string> v;
    for (const auto& l : c.lines())
        if (l.kind == 1)
            v.push_back(l.text);
    return v;
}

// The saved line entry as "key value..." lines.
std::vector<std::string> saved(t_jpatchline* l)
{
    // The cord writes itself into an empty dictionary, which is then flattened key by key. An
    // entry with several values becomes one string, such as "source obj-1 1".
    t_dictionary* d = dictionary_new();
    jpatchline_appendtodictionary(l, d);
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom* av = nullptr;
        std::string line = keys[i]->name;
        // dictionary_getatoms returns zero on success. A key whose value cannot be read as atoms
        // still appears, as the bare key.
        if (!dictionary_getatoms(d, keys[i], &ac, &av))
            for (long k = 0; k < ac; k++) {
                // Starting from a null pointer and size 0 makes atom_gettext allocate the buffer,
                // which is why it is released after each atom.
                char* text = nullptr;
                long size = 0;
                atom_gettext(1, av + k, &size, &text, 0);
                line += std::string(" ") + (text ? text : "");
                if (text)
                    sysmem_freeptr(text);
            }
        out.push_back(line);
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    object_free(d);
    // Sorted so that the tests do not depend on the order in which the cord writes its keys.
    std::sort(out.begin(), out.end());
    return out;
}

// Matches a whole saved line or its beginning up to a space. "color" therefore finds "color 1. 0.
// 0. 1." but not a longer key that starts the same way, and "source obj-3 2" does not match outlet
// 20.
bool has_key(t_jpatchline* l, const char* key)
{
    for (const auto& s : saved(l))
        if (s == key || s.rfind(std::string(key) + " ", 0) == 0)
            return true;
    return false;
}

}  // namespace

// ---- making cords ----

TEST(Patchline, LineEntryConnectsTheBoxesObjects)
{
    // The bang makes [i 5] send 5, [+ 1] turns it into 6, and [print r] posts it. The capture
    // begins before the cords are made, so the exact match on "6" also shows that making them
    // posted nothing.
    Patcher p;
    t_object* a = p.box("obj-1", "i 5");
    t_object* b = p.box("obj-2", "+ 1");
    t_object* c = p.box("obj-3", "print r");
    PostCapture posted;
    t_jpatchline* l1 = p.line("obj-1", 0, "obj-2", 0);
    t_jpatchline* l2 = p.line("obj-2", 0, "obj-3", 0);
    ASSERT_NE(l1, nullptr);
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(p.lines(), 2);
    EXPECT_EQ(l1->connected, 1);
    EXPECT_EQ(object_attr_getobj(l1, ps_box1), a);
    EXPECT_EQ(object_attr_getobj(l1, ps_box2), b);
    EXPECT_EQ(object_attr_getlong(l1, ps_pending), 0);
    bang(a);
    EXPECT_EQ(texts(posted), (std::vector<std::string>{"6"}));
    (void)c;
}

// Ordinary boxes refuse a cord whose outlet or inlet does not exist, and the refused cord stays
// out of the patcher's list. A placeholder box for an unknown class accepts the same kind of cord.
TEST(Patchline, OutOfRangeEndsAreRefusedUnlessTheBoxIsAPlaceholder)
{
    Patcher p;
    p.box("obj-1", "i 5");
    p.box("obj-2", "+ 1");
    t_object* ghost = p.box("obj-3", "nosuchclassanywhere 1 2");
    ASSERT_NE(ghost, nullptr);
    ASSERT_TRUE(jbox_get_bogus(reinterpret_cast<t_jbox*>(ghost)));
    // Started after the boxes are made, so messages about the unknown class do not get into the
    // errors compared below.
    PostCapture posted;

    EXPECT_EQ(p.line("obj-1", 3, "obj-2", 0), nullptr);
    EXPECT_EQ(errors(posted),
              (std::vector<std::string>{"patchcord outlet out of range: deleting patchcord"}));
    posted.clear();
    EXPECT_EQ(p.line("obj-1", 0, "obj-2", 5), nullptr);
    EXPECT_EQ(errors(posted),
              (std::vector<std::string>{"patchcord inlet out of range: deleting patchcord"}));
    EXPECT_EQ(p.lines(), 0);
    // A pending cord from a missing outlet is not kept either: the message
    // says it is deleted.
    t_atom pending[3];
    // The three-atom form, patcher, source id and outlet, asks for a pending cord, one whose far
    // end is to be supplied later.
    atom_setobj(pending, p.obj);
    atom_setsym(pending + 1, gensym("obj-1"));
    atom_setlong(pending + 2, 3);
    EXPECT_EQ(object_new_typed(gensym("nobox"), ps_jpatchline, 3, pending), nullptr);
    EXPECT_EQ(p.lines(), 0);

    // The placeholder grows the outlet and the inlet the cords need, so
    // saving writes the cords back.
    posted.clear();
    // Outlets and inlets count from 0, so outlet 2 needs three outlets on the placeholder and
    // inlet 4 needs five inlets.
    t_jpatchline* out = p.line("obj-3", 2, "obj-2", 0);
    t_jpatchline* in = p.line("obj-1", 0, "obj-3", 4);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(out->connected, 1);
    EXPECT_EQ(in->connected, 1);
    EXPECT_TRUE(errors(posted).empty());
    EXPECT_TRUE(has_key(out, "source obj-3 2"));
    EXPECT_TRUE(has_key(in, "destination obj-3 4"));
}

TEST(Patchline, MissingPatcherOrBoxesMakesNoCord)
{
    Patcher p;
    p.box("obj-1", "i 5");
    PostCapture posted;
    t_atom a;
    // A number stands where the patcher object is expected as the first argument.
    atom_setlong(&a, 1);
    EXPECT_EQ(object_new_typed(gensym("nobox"), ps_jpatchline, 1, &a), nullptr);
    EXPECT_EQ(texts(posted), (std::vector<std::string>{"jpatchline_new: missing patcher"}));
    EXPECT_EQ(p.line("obj-8", 0, "obj-9", 0), nullptr);
    EXPECT_EQ(p.line("obj-1", -1, "obj-9", 0), nullptr);
    EXPECT_EQ(p.lines(), 0);

    // A damaged file can put a dictionary where an end's id goes: it names
    // no box, and the cord is not made from the dictionary's memory.
    t_dictionary* entry = dictionary_new();
    t_dictionary* nested = dictionary_new();
    t_atom end[2];
    atom_setsym(end, gensym("obj-1"));
    atom_setlong(end + 1, 0);
    dictionary_appendatoms(entry, gensym("source"), 2, end);
    // Replaces just the id; the inlet number 0 from the first end is still in the second atom.
    atom_setobj(end, nested);
    dictionary_appendatoms(entry, gensym("destination"), 2, end);
    // The two-atom form, patcher and entry dictionary, goes straight to the class and does not use
    // the helper, which can only write ordinary ids.
    t_atom made[2];
    atom_setobj(made, p.obj);
    atom_setobj(made + 1, entry);
    object_new_typed(gensym("nobox"), ps_jpatchline, 2, made);
    // The list does gain a cord here, but with no destination box: the dictionary given as an id
    // must resolve to null and not be read as a symbol.
    EXPECT_EQ(p.lines(), 1);
    auto* l = static_cast<t_jpatchline*>(linklist_getindex(p->linelist, 0));
    EXPECT_EQ(l->box2, nullptr);
    object_free(entry);  // and the nested dictionary it holds
}

// A pending cord has its source box but no connection until jpatchline_completeconnection supplies
// the destination. That works once; a second call returns -1 and posts an error.
TEST(Patchline, PendingCordCompletesOnceByIdOrScriptingName)
{
    Patcher p;
    t_object* a = p.box("obj-1", "i 7");
    t_object* b = p.box("obj-2", "print done");
    // The scripting name is separate from the id "obj-2" and is what jpatcher_getnamedbox looks up
    // below.
    object_attr_setsym(b, ps_varname, gensym("printer"));
    t_atom args[3];
    atom_setobj(args, p.obj);
    atom_setsym(args + 1, gensym("obj-1"));
    atom_setlong(args + 2, 0);
    auto* l = static_cast<t_jpatchline*>(object_new_typed(gensym("nobox"), ps_jpatchline, 3, args));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->box1, a);
    EXPECT_EQ(object_attr_getlong(l, ps_pending), 1);
    EXPECT_EQ(l->connected, 0);

    PostCapture posted;
    EXPECT_EQ(jpatchline_completeconnection(l, jpatcher_getnamedbox(p.obj, gensym("printer")), 0), 0);
    EXPECT_EQ(l->box2, b);
    bang(a);
    EXPECT_EQ(jpatchline_completeconnection(l, b, 0), -1);
    // The 7 is posted by the bang between the two calls, so it shows that the first completion
    // really connected the boxes. The error belongs to the second.
    EXPECT_EQ(texts(posted), (std::vector<std::string>{
                                 "7", "jpatchline_completeconnection: connection already completed."}));
}

TEST(Patchline, KernelRefusalPostsTheConnectionError)
{
    Patcher p;
    p.box("obj-1", "t b");
    p.box("obj-2", "+ 1");
    PostCapture posted;
    // A bang outlet cannot feed an inlet that only takes numbers.
    EXPECT_EQ(p.line("obj-1", 0, "obj-2", 1), nullptr);
    ASSERT_FALSE(errors(posted).empty());
    // The message counts from 1, so outlet 0 and inlet 1 read as 1 and 2. Just the last error is
    // compared, as others may come before it.
    EXPECT_EQ(errors(posted).back(), "error connecting outlet 1 to + inlet 2");
    EXPECT_EQ(p.lines(), 0);
}

// ---- state ----

TEST(Patchline, DisablingCutsTheConnectionAndKeepsTheCord)
{
    // Disabling stops delivery but leaves the cord in the patcher's list, and enabling it again
    // restores delivery. The saved entry carries the key in both states, as "disabled 1" or
    // "disabled 0".
    Patcher p;
    t_object* a = p.box("obj-1", "i 3");
    p.box("obj-2", "print d");
    t_jpatchline* l = p.line("obj-1", 0, "obj-2", 0);
    ASSERT_NE(l, nullptr);
    PostCapture posted;
    object_attr_setlong(l, gensym("disabled"), 1);
    bang(a);
    EXPECT_TRUE(texts(posted).empty());
    EXPECT_TRUE(has_key(l, "disabled 1"));
    object_attr_setlong(l, gensym("disabled"), 0);
    bang(a);
    EXPECT_EQ(texts(posted), (std::vector<std::string>{"3"}));
    EXPECT_TRUE(has_key(l, "disabled 0"));
    EXPECT_EQ(p.lines(), 1);
}

// The key is in the entry before the cord is made, so the cord has to start out disabled without
// an attribute being set afterwards.
TEST(Patchline, DisabledLineEntryIsReadDisabled)
{
    Patcher p;
    t_object* a = p.box("obj-1", "i 3");
    p.box("obj-2", "print d");
    t_jpatchline* l = p.line("obj-1", 0, "obj-2", 0,
                             [](t_dictionary* d) { dictionary_appendlong(d, gensym("disabled"), 1); });
    ASSERT_NE(l, nullptr);
    PostCapture posted;
    bang(a);
    EXPECT_TRUE(texts(posted).empty());
    EXPECT_EQ(l->disabled, 1);
}

TEST(Patchline, OwnColourIsSavedOnlyWhenItDiffersOrThePatcherImprints)
{
    struct Case {
        double rgba[4];
        bool imprint;
        char owncolor;
        bool saves;
    };
    // The grey 0.8 0.8 0.8 0.9 counts as no colour of its own, since owncolor stays 0 after it is
    // set; red sets owncolor to 1. In the last case the patcher's imprint flag gets the grey saved
    // although owncolor is still 0.
    const Case cases[] = {
        {{0.8, 0.8, 0.8, 0.9}, false, 0, false},
        {{1, 0, 0, 1}, false, 1, true},
        {{0.8, 0.8, 0.8, 0.9}, true, 0, true},
    };
    for (const Case& c : cases) {
        Patcher p;
        p.box("obj-1", "i 1");
        p.box("obj-2", "+ 1");
        // Set before the cord is made, so the flag is in force for the cord's whole life.
        p->imprint = c.imprint ? 1 : 0;
        t_jpatchline* l = p.line("obj-1", 0, "obj-2", 0);
        ASSERT_NE(l, nullptr);
        // The setter takes a non-const pointer, hence the cast on the constant table.
        object_attr_setdouble_array(l, ps_color, 4, const_cast<double*>(c.rgba));
        EXPECT_EQ(l->owncolor, c.owncolor) << c.rgba[0] << " imprint " << c.imprint;
        EXPECT_EQ(has_key(l, "color"), c.saves) << c.rgba[0] << " imprint " << c.imprint;
    }
}

// Two values are refused with a nonzero result. Three are accepted as red, green and blue, and
// alpha becomes 1.
TEST(Patchline, ColourNeedsThreeValuesAndDefaultsAlphaToOne)
{
    Patcher p;
    p.box("obj-1", "i 1");
    p.box("obj-2", "+ 1");
    t_jpatchline* l = p.line("obj-1", 0, "obj-2", 0);
    double two[2] = {1, 0};
    EXPECT_NE(object_attr_setdouble_array(l, ps_color, 2, two), 0);
    double three[3] = {0, 1, 0};
    object_attr_setdouble_array(l, ps_color, 3, three);
    EXPECT_EQ(l->color.green, 1);
    EXPECT_EQ(l->color.alpha, 1);
}

TEST(Patchline, SavedEntryReadsBackIntoTheSameCord)
{
    Patcher p;
    p.box("obj-1", "t i i");
    p.box("obj-2", "+ 1");
    t_jpatchline* l = p.line("obj-1", 1, "obj-2", 1, [](t_dictionary* d) {
        dictionary_appendlong(d, ps_hidden, 1);
        t_atom m[4];
        atom_setfloat(m, 10);
        atom_setfloat(m + 1, 20);
        atom_setfloat(m + 2, 30);
        atom_setfloat(m + 3, 40);
        dictionary_appendatoms(d, ps_midpoints, 4, m);
    });
    ASSERT_NE(l, nullptr);
    // Midpoints are stored as x and y pairs, so the four numbers 10 20 30 40 make two points.
    EXPECT_EQ(object_attr_getlong(l, ps_nummidpoints), 2);
    // The full list is compared, so it also shows that a cord with the default colour writes no
    // "color" key. Whole floats are written with a trailing point, as in "10.".
    EXPECT_EQ(saved(l), (std::vector<std::string>{"destination obj-2 1", "disabled 0", "hidden 1",
                                                  "midpoints 10. 20. 30. 40.", "source obj-1 1"}));
}

// The attribute holds two values, the watchpoint's id and then its flags: {4, 1} is id 4 with
// flags 1. Setting both to 0 clears the watchpoint.
TEST(Patchline, WiretapInfoRemembersAndClearsTheWatchpoint)
{
    Patcher p;
    p.box("obj-1", "i 1");
    p.box("obj-2", "+ 1");
    t_jpatchline* l = p.line("obj-1", 0, "obj-2", 0);
    t_atom_long info[2] = {4, 1};
    object_attr_setlong_array(l, gensym("wiretap_info"), 2, info);
    t_atom_long back[2] = {0, 0};
    object_attr_getlong_array(l, gensym("wiretap_info"), 2, back);
    EXPECT_EQ(back[0], 4);
    EXPECT_EQ(back[1], 1);
    // Unplugging and plugging in again keeps the flags for the new connection.
    jpatchline_unplug(l);
    EXPECT_EQ(jpatchline_plugin(l), 0);
    EXPECT_EQ(l->wiretapflags, 1);
    t_atom_long none[2] = {0, 0};
    object_attr_setlong_array(l, gensym("wiretap_info"), 2, none);
    EXPECT_EQ(l->wiretapflags, 0);
    EXPECT_EQ(l->wiretapid, 0);
}

// ---- the end objects ----

TEST(Patchline, EndObjectsHearConnectionChanges)
{
    // The class has to exist before the boxes are made from its name, and entries left by earlier
    // use of the probes have to go before the exact comparison.
    register_updprobe();
    g_updates.clear();
    Patcher p;
    p.box("obj-1", "g1updprobe");
    p.box("obj-2", "g1updprobe");
    t_jpatchline* l = p.line("obj-1", 0, "obj-2", 0);
    ASSERT_NE(l, nullptr);
    jpatchline_unplug(l);
    // Code 1 reports a connection made and code 0 one removed. Both times the source hears it
    // before the destination.
    EXPECT_EQ(g_updates, (std::vector<std::string>{"src 1 0>0", "dst 1 0>0", "src 0 0>0",
                                                   "dst 0 0>0"}));
}

// [t b] feeding [i 1] [i 2] [i 3] side by side, all into one [print].
struct Fan {
    explicit Fan(Patcher& p)
    {
        // The trigger sits above a row of boxes at x = 100, 200 and 300. Box i has the id
        // obj-(i+2) and sends the number i+1, so the printed numbers tell which box fired.
        t = p.box("obj-1", "t b", 0, 0);
        for (int i = 0; i < 3; i++) {
            std::string id = "obj-" + std::to_string(i + 2);
            std::string text = "i " + std::to_string(i + 1);
            boxes[i] = p.box(id.c_str(), text.c_str(), 100.0 * (i + 1), 100);
        }
        p.box("obj-9", "print", 0, 200);
        // Made in an order unlike their positions.
        for (const char* id : {"obj-3", "obj-2", "obj-4"}) {
            // Keeps the trigger's cords in the order they were made, to obj-3, obj-2 and obj-4, so
            // an index into lines does not match an index into boxes.
            lines.push_back(p.line("obj-1", 0, id, 0));
            p.line(id, 0, "obj-9", 0);
        }
    }
    std::vector<std::string> fire()
    {
        // A new capture for each bang, so the result holds the posts of this one firing.
        PostCapture posted;
        bang(t);
        return texts(posted);
    }
    void move(int i, double x)
    {
        // Copies the current rectangle and changes x alone. The boxes stay in one row, and their
        // firing order depends on x.
        t_rect r = reinterpret_cast<t_jbox*>(boxes[i])->patching_rect;
        r.x = x;
        jbox_set_patching_rect(boxes[i], &r);
    }
    t_object* t;
    t_object* boxes[3];
    std::vector<t_jpatchline*> lines;
};

// With x at 100, 200 and 300, the rightmost box fires first: 3, 2, 1. Moving the first box to 400
// puts it ahead of the others, giving 1, 3, 2 without remaking any cord.
TEST(Patchline, OneOutletDeliversRightToLeftAndResortsWhenABoxMoves)
{
    Patcher p;
    Fan fan(p);
    EXPECT_EQ(fan.fire(), (std::vector<std::string>{"3", "2", "1"}));
    fan.move(0, 400);
    EXPECT_EQ(fan.fire(), (std::vector<std::string>{"1", "3", "2"}));
}

// One [t l] fanned out to boxes at the given places, through cords listed
// in a file's order; the patcher reads them from the last to the first.
struct FanPlace {
    // Pasted into the JSON without escaping, so it must not contain quotes or backslashes.
    const char* text;
    double x, y;
};
struct FanCord {
    int box;  // index into the places, made obj-(index + 2)
    long inlet;
};
struct FanTable {
    // Names the table in failure messages, as one test runs through them all.
    const char* what;
    std::vector<FanPlace> places;
    std::vector<FanCord> cords;
};

// Builds the text of a whole patcher file: the source box as obj-1, the places as obj-2 and up,
// then the cords in table order. A cord {2, 1} becomes a line from outlet 0 of obj-1 to inlet 1 of
// obj-4.
std::string fan_json(const FanTable& t)
{
    auto rect = [](double x, double y) {
        char r[96];
        // Seventeen significant digits bring a double back exactly. With fewer, a place such as
        // 0.1 could load slightly off from the one in the hand-built patcher, and the two would no
        // longer be comparable.
        snprintf(r, sizeof r, "[%.17g, %.17g, 60.0, 22.0]", x, y);
        return std::string(r);
    };
    std::string s = "{\"patcher\":{\"boxes\":[{\"box\":{\"id\":\"obj-1\",\"kivclass\":\"newobj\","
                    "\"patching_rect\":" + rect(0, 0) + ",\"text\":\"t l\"}}";
    for (size_t i = 0; i < t.places.size(); i++)
        s += ",{\"box\":{\"id\":\"obj-" + std::to_string(i + 2) +
             "\",\"kivclass\":\"newobj\",\"patching_rect\":" + rect(t.places[i].x, t.places[i].y) +
             ",\"text\":\"" + t.places[i].text + "\"}}";
    s += "],\"lines\":[";
    for (size_t i = 0; i < t.cords.size(); i++)
        s += std::string(i ? "," : "") + "{\"patchline\":{\"source\":[\"obj-1\",0],\"destination\":[\"obj-" +
             std::to_string(t.cords[i].box + 2) + "\"," + std::to_string(t.cords[i].inlet) + "]}}";
    return s + "]}}";
}

// The outlet's connections first to last, each as "box:inlet".
std::vector<std::string> fan_order(t_object* p, size_t boxes)
{
    // Walks the outlet's own connection list, so it sees the order messages will take and not the
    // order of the patcher's cords. A missing source box or outlet gives an empty result.
    std::vector<std::string> out;
    auto* src = reinterpret_cast<t_jbox*>(jpatcher_getboxfromid(p, gensym("obj-1")));
    auto* o = src ? static_cast<t_outlet*>(jbox_getoutlet(src, 0)) : nullptr;
    for (t_dll* d = o ? o->o_connections : nullptr; d; d = d->d_next) {
        // Stays "?" when the receiver is not an inlet of any listed box, which makes a stray
        // connection visible in the comparison.
        std::string at = "?";
        for (size_t i = 0; i < boxes; i++) {
            std::string id = "obj-" + std::to_string(i + 2);
            auto* b = reinterpret_cast<t_jbox*>(jpatcher_getboxfromid(p, gensym(id.c_str())));
            // The inlet count is read from the box now, so inlets that a placeholder has grown are
            // searched too.
            for (long n = 0; b && n < jbox_numinlets(b); n++)
                if (jbox_getinlet(b, n) == d->d_receiver)
                    at = id + ":" + std::to_string(n);
        }
        out.push_back(at);
    }
    return out;
}

// Builds each table twice, once by loading it as a file and once by adding the cords one at a
// time, and expects the same connection order on the outlet. The adding has to follow the loader's
// order, last cord first, because repeated cords and places too close to sort keep traces of it.
TEST(Patchline, CordsReadFromAFileLeaveTheOrderThatSortingAfterEachGives)
{
    // Each cord is {place index, inlet}. In the first table the last two places share x = 200 and
    // differ in y alone, so x cannot settle their order.
    const FanTable tables[] = {
        {"whole places, each cord once",
         {{"+ 1", 300, 100}, {"+ 1", 100, 100}, {"+ 1", 200, 100}, {"+ 1", 200, 50}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 1}, {0, 1}}},
        {"whole places, one cord many times",
         {{"+ 1", 100, 100}, {"+ 1", 40, 100}},
         {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}}},
        {"places less than 1 apart, which the sort does not order",
         {{"+ 1", 0.9, 100}, {"+ 1", 1.5, 100}, {"+ 1", 0.1, 105}, {"+ 1", 1.2, 100.5}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}}},
        {"whole places, then one that is not",
         {{"+ 1", 300, 100}, {"+ 1", 100, 100}, {"+ 1", 100.5, 140.25}, {"+ 1", 200, 100}},
         {{2, 0}, {0, 0}, {1, 0}, {3, 0}, {0, 1}}},
        {"a placeholder that grows inlets between cords",
         {{"+ 1", 90, 100}, {"g1nosuchclass", 60, 100}, {"+ 1", 40, 100}},
         {{0, 0}, {1, 2}, {2, 0}, {1, 0}, {0, 1}, {1, 5}, {2, 1}}},
        // The placeholder's inlet 1 lies at 106 while it has two inlets, at
        // 78 beside the box once it has four.
        {"a placeholder's inlet that comes to lie where another ends",
         {{"g1nosuchclass", 60, 100}, {"+ 1", 78, 100}},
         {{0, 3}, {1, 0}, {0, 1}}},
    };
    for (const FanTable& t : tables) {
        // Its contents are not compared here; tables that repeat a cord make the kernel post
        // warnings, which the next test checks.
        PostCapture quiet;
        const std::string text = fan_json(t);
        t_object* loaded = jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0,
                                                    nullptr);
        ASSERT_NE(loaded, nullptr) << t.what;
        Patcher p;
        p.box("obj-1", "t l", 0, 0);
        for (size_t i = 0; i < t.places.size(); i++)
            p.box(("obj-" + std::to_string(i + 2)).c_str(), t.places[i].text, t.places[i].x,
                  t.places[i].y);
        // The test comes before the decrement, so the unsigned index visits size-1 down to 0 and
        // the loop ends without using a wrapped value.
        for (size_t i = t.cords.size(); i-- > 0;)
            p.line("obj-1", 0, ("obj-" + std::to_string(t.cords[i].box + 2)).c_str(),
                   t.cords[i].inlet);
        const std::vector<std::string> one_by_one = fan_order(p.obj, t.places.size());
        // Without this check two empty lists would compare equal and hide a failure to connect at
        // all.
        EXPECT_EQ(one_by_one.size(), t.cords.size()) << t.what;
        EXPECT_EQ(fan_order(loaded, t.places.size()), one_by_one) << t.what;
        object_free(loaded);
    }
}

// A repeated cord is not merged. Five copies give five cords and five connections to the same
// inlet, and four warnings, since the first copy finds nothing already there.
TEST(Patchline, ACordRepeatedInAFileWarnsAtEachCopyAndConnectsAsOften)
{
    const FanTable t = {"", {{"+ 1", 100, 100}}, std::vector<FanCord>(5, FanCord{0, 0})};
    const std::string text = fan_json(t);
    PostCapture posted;
    t_object* loaded =
        jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(texts(posted), std::vector<std::string>(4, "outlet_add: already in table"));
    EXPECT_EQ(fan_order(loaded, 1), std::vector<std::string>(5, "obj-2:0"));
    EXPECT_EQ(linklist_getsize(reinterpret_cast<t_jpatcher*>(loaded)->linelist), 5);
    object_free(loaded);
}

// The cord has no type of its own to set here: [i 1] has an int outlet, so the cord answers "int"
// and denies "signal".
TEST(Patchline, TypeIsTheSourceOutletsType)
{
    Patcher p;
    p.box("obj-1", "i 1");
    p.box("obj-2", "+ 1");
    t_jpatchline* l = p.line("obj-1", 0, "obj-2", 0);
    t_symbol* type = jpatchline_gettype(l);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name, "int");
    EXPECT_EQ(jpatchline_istype(l, gensym("int")), 1);
    EXPECT_EQ(jpatchline_istype(l, gensym("signal")), 0);
}

// Inside a subpatcher, the type of a cord leaving an inlet box comes from what feeds that inlet
// outside. Here the outer [i 1] sends int into [p inner], so the inner cord must report int too.
TEST(Patchline, CordOutOfASubpatcherInletCarriesTheOutsideType)
{
    Patcher p;
    p.box("obj-1", "i 1");
    t_object* sub = p.box("obj-2", "p inner", 0, 100);
    ASSERT_NE(sub, nullptr);
    auto* inner = static_cast<t_object*>(
        object_method(held(sub), gensym("subpatcher"), (void*)0, (void*)0));
    ASSERT_NE(inner, nullptr);
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, ps_kivclass, gensym("inlet"));
    // Ids belong to one patcher, so this obj-1 is a different box from the outer obj-1.
    dictionary_appendsym(d, ps_id, gensym("obj-1"));
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, i < 2 ? 0 : 20);
    dictionary_appendatoms(d, ps_patching_rect, 4, r);
    t_atom a, rv;
    atom_setobj(&a, d);
    // Cleared first, so that a call which stores no box leaves a null for the assertion below to
    // catch.
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(inner, ps_newobject, 1, &a, &rv);
    // The dictionary remains the test's to free after the box is made. The variable is then reused
    // for the second box.
    object_free(d);
    t_object* inletbox = static_cast<t_object*>(atom_getobj(&rv));
    ASSERT_NE(inletbox, nullptr);
    // Made after the inner inlet box exists, since this cord lands on the inlet which that box
    // gives to [p inner].
    ASSERT_NE(p.line("obj-1", 0, "obj-2", 0), nullptr);

    d = dictionary_new();
    dictionary_appendsym(d, ps_kivclass, gensym("newobj"));
    dictionary_appendsym(d, ps_id, gensym("obj-2"));
    dictionary_appendstring(d, gensym("text"), "+ 1");
    atom_setobj(&a, d);
    jpatcher_newobject(inner, ps_newobject, 1, &a, &rv);
    object_free(d);
    // The five-atom form names both ends at once: patcher, source id, outlet, destination id and
    // inlet.
    t_atom ends[5];
    atom_setobj(ends, inner);
    atom_setsym(ends + 1, gensym("obj-1"));
    atom_setlong(ends + 2, 0);
    atom_setsym(ends + 3, gensym("obj-2"));
    atom_setlong(ends + 4, 0);
    auto* l = static_cast<t_jpatchline*>(object_new_typed(gensym("nobox"), ps_jpatchline, 5, ends));
    ASSERT_NE(l, nullptr);
    t_symbol* type = jpatchline_gettype(l);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name, "int");
}

// ---- the patcher's side ----

TEST(PatcherLines, ViewsHearCordsMadeAndFreed)
{
    // Declared before the view and outside the patcher's scope, so the log is still there for
    // anything sent while the patcher is torn down.
    std::vector<std::string> log;
    t_object* view = testview_new(&log);
    {
        Patcher p;
        p.box("obj-1", "i 1");
        p.box("obj-2", "+ 1");
        jpatcher_linkview(p.obj, view);
        t_jpatchline* l = p.line("obj-1", 0, "obj-2", 0);
        ASSERT_NE(l, nullptr);
        // Searches instead of comparing the full log, as making a cord may announce other things
        // as well.
        EXPECT_NE(std::find(log.begin(), log.end(), "line newobject"), log.end());
        log.clear();
        object_free(l);
        EXPECT_EQ(log.back(), "line free");
        EXPECT_EQ(p.lines(), 0);
        jpatcher_notifybegintransaction(p.obj, nullptr);
        jpatcher_notifyendtransaction(p.obj, view);
        // Compares the last two entries, so whatever freeing the cord logged earlier does not
        // matter.
        EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
                  (std::vector<std::string>{"notify begintransaction", "notify endtransaction"}));
        jpatcher_unlinkview(p.obj, view);
        EXPECT_EQ(linklist_getsize(p->viewlist), 0);
    }
    object_free(view);
}

// While the freeing flag is set, jpatcher_unlinkview leaves the view in the list. The test sets
// the flag by hand and then takes it back, because the view has to be really unlinked before it is
// freed.
TEST(PatcherLines, ViewsUnlinkedWhileThePatcherIsFreedStayListed)
{
    Patcher p;
    std::vector<std::string> log;
    t_object* view = testview_new(&log);
    jpatcher_linkview(p.obj, view);
    p->freeing = 1;
    jpatcher_unlinkview(p.obj, view);
    EXPECT_EQ(linklist_getsize(p->viewlist), 1);
    p->freeing = 0;
    jpatcher_unlinkview(p.obj, view);
    object_free(view);
}

// Each box is marked with a different redraw mode, and one call to jpatcher_redrawqfn announces
// both. The silent second call shows that the marks are cleared once they have been announced.
TEST(PatcherLines, SpooledRedrawIsAnnouncedOnce)
{
    Patcher p;
    t_object* a = p.box("obj-1", "i 1");
    t_object* b = p.box("obj-2", "i 2");
    std::vector<std::string> log;
    t_object* view = testview_new(&log);
    jpatcher_linkview(p.obj, view);
    reinterpret_cast<t_jbox*>(a)->redrawmode = 2;
    reinterpret_cast<t_jbox*>(b)->redrawmode = 1;
    // Drops anything logged up to now, so the count of two covers the redraw call alone.
    log.clear();
    jpatcher_redrawqfn(p.operator->());
    EXPECT_EQ(log.size(), 2u);
    EXPECT_NE(std::find(log.begin(), log.end(), "box redraw"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "box redrawcontents"), log.end());
    log.clear();
    jpatcher_redrawqfn(p.operator->());
    EXPECT_TRUE(log.empty());
    jpatcher_unlinkview(p.obj, view);
    object_free(view);
}

// During a bulk update moved boxes neither announce their cords nor change the firing order. Both
// happen when the update finishes, and just for cords that touch a moved box.
TEST(PatcherLines, BulkUpdateHoldsCordUpdatesUntilItFinishes)
{
    Patcher p;
    Fan fan(p);
    p.box("obj-5", "i 1", 0, 300);
    p.box("obj-6", "+ 1", 0, 400);
    // Joins two boxes that do not move. If it were announced as well, the count at the end would
    // be 7 instead of 6.
    t_jpatchline* untouched = p.line("obj-5", 0, "obj-6", 0);
    std::vector<std::string> log;
    t_object* view = testview_new(&log);
    jpatcher_linkview(p.obj, view);
    // Counts the change messages and empties the log, so each call covers the time since the
    // previous one.
    auto changed = [&log]() {
        long n = (long)std::count(log.begin(), log.end(), "line linechanged");
        log.clear();
        return n;
    };
    changed();

    jpatcher_beginbulkupdate(p.obj);
    // The boxes go from x = 100, 200, 300 to 400, 300, 200.
    for (int i = 0; i < 3; i++)
        fan.move(i, 400 - 100.0 * i);  // reverses their order
    EXPECT_EQ(changed(), 0);
    // The boxes have already moved, yet the old order 3, 2, 1 still holds. After finishing, the
    // first box is rightmost and the order becomes 1, 2, 3.
    EXPECT_EQ(fan.fire(), (std::vector<std::string>{"3", "2", "1"}));
    jpatcher_finishbulkupdate(p.obj);
    // The three cords into the moved boxes and the three out of them.
    EXPECT_EQ(changed(), 6);
    EXPECT_EQ(p->linesuspended, 0);
    EXPECT_EQ(p->tempmark, 0);
    EXPECT_EQ(fan.fire(), (std::vector<std::string>{"1", "2", "3"}));
    (void)untouched;
    jpatcher_unlinkview(p.obj, view);
    object_free(view);
}

// The cord leaves outlet 1, so asking to disconnect outlet 0 returns -1 and leaves it in place.
// With the outlet corrected, the same request sent as a message removes it.
TEST(PatcherLines, DisconnectNeedsTheExactEnds)
{
    Patcher p;
    t_object* a = p.box("obj-1", "t b b");
    t_object* b = p.box("obj-2", "+ 1");
    p.line("obj-1", 1, "obj-2", 0);
    t_atom ends[4];
    atom_setobj(ends, a);
    atom_setlong(ends + 1, 0);
    atom_setobj(ends + 2, b);
    atom_setlong(ends + 3, 0);
    EXPECT_EQ(jpatcher_disconnect(p.obj, ps_disconnect, 4, ends), -1);
    EXPECT_EQ(p.lines(), 1);
    atom_setlong(ends + 1, 1);
    EXPECT_EQ(typedmess(p.obj, ps_disconnect, 4, ends), nullptr);
    EXPECT_EQ(p.lines(), 0);
}

// jpatcher_getpatchline takes the boxes and compares both ends' numbers, while
// jpatcher_linefromobjects takes the objects held in them.
TEST(PatcherLines, LookupsByEndsAndByObjects)
{
    Patcher p;
    t_object* a = p.box("obj-1", "i 1");
    t_object* b = p.box("obj-2", "+ 1");
    t_jpatchline* l = p.line("obj-1", 0, "obj-2", 1);
    EXPECT_EQ(jpatcher_getpatchline(p.obj, a, 0, b, 1), &l->ob);
    EXPECT_EQ(jpatcher_getpatchline(p.obj, a, 0, b, 0), nullptr);
    // The inlet is not compared.
    EXPECT_EQ(jpatcher_linefromobjects(p.obj, held(a), held(b), 0), &l->ob);
    EXPECT_EQ(object_method(p.obj, gensym("linefromobjects"), held(a), held(b), (void*)0, (void*)0),
              &l->ob);
    // The last argument is the outlet. The cord leaves outlet 0, so asking for 1 finds nothing.
    EXPECT_EQ(jpatcher_linefromobjects(p.obj, held(a), held(b), 1), nullptr);
}

// Two of the three cords touch the freed box, one as destination and one as source. The one left
// runs from obj-1 to obj-3.
TEST(PatcherLines, FreeingABoxFreesItsCords)
{
    Patcher p;
    p.box("obj-1", "i 1");
    t_object* b = p.box("obj-2", "+ 1");
    p.box("obj-3", "print x");
    p.line("obj-1", 0, "obj-2", 0);
    p.line("obj-2", 0, "obj-3", 0);
    p.line("obj-1", 0, "obj-3", 0);
    object_free(b);
    EXPECT_EQ(p.lines(), 1);
}

// ---- name paths and restoring ----

TEST(PatcherNamePath, SplitsAtEverySeparatorRun)
{
    struct Case {
        const char* path;
        std::vector<std::string> names;
    };
    // A separator run at the start gives the name "global", and a run of any length between names
    // counts as one, so "a::::b" splits just like "a:b". A dot does not separate, which keeps
    // "voices.3" whole.
    const Case cases[] = {
        {"", {}},
        {"::", {"global"}},
        {":", {"global"}},
        {"::a::b", {"global", "a", "b"}},
        {"a:b", {"a", "b"}},
        {"a::::b", {"a", "b"}},
        {"voices.3::y", {"voices.3", "y"}},
    };
    for (const Case& c : cases) {
        t_symbol** names = nullptr;
        long n = jpatcher_namepath_symarray_new(gensym(c.path), &names);
        // Even the empty path, with a count of 0, returns an array that has to be freed.
        ASSERT_NE(names, nullptr) << c.path;
        std::vector<std::string> got;
        for (long i = 0; i < n; i++)
            got.push_back(names[i]->name);
        EXPECT_EQ(got, c.names) << c.path;
        // The array ends with a null after the last name, so it can be walked without the count.
        EXPECT_EQ(names[n], nullptr) << c.path;
        // Frees the array alone; the symbols in it belong to the symbol table.
        sysmem_freeptr(names);
    }
}

// The entry without a "patchline" key comes first in the list, so the one cord made shows that
// such an entry is skipped and does not end the reading.
TEST(PatcherRestoreLines, SkipsEntriesWithoutAPatchline)
{
    Patcher p;
    p.box("obj-1", "i 1");
    p.box("obj-2", "+ 1");
    t_dictionary* good = dictionary_new();
    t_dictionary* entry = dictionary_new();
    t_atom a[2];
    atom_setsym(a, gensym("obj-1"));
    atom_setlong(a + 1, 0);
    dictionary_appendatoms(entry, gensym("source"), 2, a);
    // Changes just the id; the 0 in the second atom serves as the outlet before and as the inlet
    // now.
    atom_setsym(a, gensym("obj-2"));
    dictionary_appendatoms(entry, gensym("destination"), 2, a);
    // From here the outer dictionary holds the entry and frees it along with itself, so entry is
    // not freed separately below.
    dictionary_appenddictionary(good, gensym("patchline"), (t_object*)entry);
    t_dictionary* bad = dictionary_new();
    dictionary_appendlong(bad, gensym("other"), 1);
    t_atom list[2];
    atom_setobj(list, bad);
    atom_setobj(list + 1, good);
    EXPECT_EQ(jpatcher_restorelines(p.operator->(), 2, list), 0);
    EXPECT_EQ(p.lines(), 1);
    // An empty list returns -1, unlike a list in which some entries were skipped.
    EXPECT_EQ(jpatcher_restorelines(p.operator->(), 0, nullptr), -1);
    t_atom rv;
    // A count of 1 passes just the first atom, the entry without a patchline. The result atom
    // starts uninitialised, so the call itself has to store the null checked next.
    jpatcher_newpatchline(p.operator->(), gensym("newpatchline"), 1, list, &rv);
    EXPECT_EQ(atom_getobj(&rv), nullptr);
    object_free(bad);
    object_free(good);
}
