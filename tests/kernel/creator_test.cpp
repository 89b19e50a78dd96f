// creator_test.cpp: the creation table "#N" and its one instance, the creator
// object, whose methods are constructors called without a receiver.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/old_classes_internal.h"
#include "kiv/kernel.h"
#include "loader/loader_internal.h"
#include "object/object_internal.h"
#include "support/post_capture.h"

namespace {

struct Creator : ::testing::Test {
    static void SetUpTestSuite() { creator_init(); }

    // Searches the table in order and returns the first match, or null when the selector is not
    // listed. It is static so that ConstructorSwap can use it outside a test body.
    static t_messlist* entry(const char* selector)
    {
        for (t_messlist* m = g_kiv_qnewobj.messlist; m && m->sel; m++)
            if (m->sel == gensym(selector))
                return m;
        return nullptr;
    }
};

// Stands in for one constructor of the table while a test runs, so that what
// the creator passes and what it records can be seen.
struct ConstructorSwap {
    // The selector must be one the table lists, because the entry found is used straight away.
    ConstructorSwap(const char* selector, method replacement) : m(Creator::entry(selector))
    {
        saved = m->fn;
        m->fn = replacement;
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // later tests see the real constructor.
    ~ConstructorSwap() { m->fn = saved; }
    t_messlist* m;
    method saved;
};

t_object s_made = {};
// The starting values are ones no expected call leaves behind. A value still at -1, for example,
// shows that the float constructor was not reached, where 0.0 is a real result.
struct Received {
    int calls = 0;
    t_atom_long longs[4] = {};
    double value = -1;
    t_symbol* selector = nullptr;
    long count = -1;
};
Received s_got;

void* record_longs(t_atom_long a, t_atom_long b, t_atom_long c, t_atom_long d)
{
    s_got.calls++;
    s_got.longs[0] = a;
    s_got.longs[1] = b;
    s_got.longs[2] = c;
    s_got.longs[3] = d;
    return &s_made;
}

void* record_float(double f)
{
    s_got.calls++;
    s_got.value = f;
    return &s_made;
}

// Takes no arguments, as the "stripnote" entry declares none, and returns null to play a
// construction that fails.
void* refuse_plain(void)
{
    s_got.calls++;
    return nullptr;
}

void* record_gimme(t_symbol* s, long ac, t_atom*)
{
    s_got.calls++;
    s_got.selector = s;
    s_got.count = ac;
    return &s_made;
}

// Real objects, so that freeing one runs the whole free path.
t_class* plain_class()
{
    static t_class* c = [] {
        t_class* k = class_new("creator_test_plain", nullptr, nullptr, (long)sizeof(t_object),
                               nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Takes four longs to match the argument types of "vpatcher", but ignores their values.
void* make_plain_longs(t_atom_long, t_atom_long, t_atom_long, t_atom_long)
{
    return object_alloc(plain_class());
}

void* make_plain_gimme(t_symbol*, long, t_atom*) { return object_alloc(plain_class()); }

}  // namespace

TEST_F(Creator, ListsItsConstructorsInTheTableOrder)
{
    // The unused part of types is zero, so comparing both sides as strings stops at the end of the
    // declared argument types.
    struct Row { const char* selector; char types[8]; };
    const Row rows[] = {
        {"anything", {A_GIMME}},  {"vpatcher", {A_LONG, A_LONG, A_LONG, A_LONG}},
        {"vpreset", {A_DEFLONG}}, {"picture", {A_GIMME}},
        {"comlet", {A_GIMME}},    {"f", {A_DEFFLOAT}},
        {"float", {A_DEFFLOAT}},  {"unpack", {A_GIMME}},
        {"swap", {A_GIMME}},      {"fswap", {A_GIMME}},
        {"select", {A_GIMME}},    {"sel", {A_GIMME}},
        {"vtable", {A_GIMME}},    {"seq", {A_GIMME}},
        {"stripnote", {A_NOTHING}}, {"setclock", {A_GIMME}},
        {"opened", {A_DEFSYM, A_DEFSYM}},
    };
    t_messlist* m = g_kiv_qnewobj.messlist;
    ASSERT_NE(m, nullptr);
    for (const Row& r : rows) {
        ASSERT_NE(m->sel, nullptr) << r.selector;
        EXPECT_EQ(m->sel, gensym(r.selector));
        EXPECT_EQ(std::string(m->argtypes), std::string(r.types)) << r.selector;
        m++;
    }
    // The list must end right after the last row, so an extra constructor fails the test as surely
    // as a missing one.
    EXPECT_EQ(m->sel, nullptr);
}

TEST_F(Creator, SharedAndLoaderConstructors)
{
    EXPECT_EQ(entry("f")->fn, entry("float")->fn);
    EXPECT_EQ(entry("select")->fn, entry("sel")->fn);
    EXPECT_EQ(entry("anything")->fn, (method)newload);
    EXPECT_EQ(entry("vtable")->fn, (method)vtable_new);
}

TEST_F(Creator, IsBoundToPoundNAndMadeOnce)
{
    t_messlist* list = g_kiv_qnewobj.messlist;
    creator_init();
    EXPECT_EQ(g_kiv_qnewobj.messlist, list);
    // Text such as "; #N vpatcher 1 2 3 4" reaches the creator through this binding.
    EXPECT_EQ(gensym("#N")->thing, &g_kiv_qnewobj);
    EXPECT_EQ(g_kiv_qnewobj.magic, KIV_OBJECT_MAGIC);
    t_class* c = object_class(&g_kiv_qnewobj);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->c_sym, gensym("#N"));
    EXPECT_EQ(c->c_size, (long)sizeof(t_object));
    EXPECT_EQ(c->c_freefun, nullptr);
    EXPECT_EQ(c->c_flags & CLASS_FLAG_NOATTRIBUTES, CLASS_FLAG_NOATTRIBUTES);
    EXPECT_EQ(qnew_getclass(), nullptr);
}

TEST_F(Creator, TypedConstructorGetsItsArgumentsWithoutAReceiver)
{
    ConstructorSwap swap("vpatcher", (method)record_longs);
    s_got = Received();
    // Cleared first, so the check at the end proves that this very call recorded the object.
    g_kiv_newest = nullptr;
    t_atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(&av[i], 10 * (i + 1));
    EXPECT_EQ(typedmess(&g_kiv_qnewobj, gensym("vpatcher"), 4, av), &s_made);
    EXPECT_EQ(s_got.calls, 1);
    // If the creator were passed as a receiver, its address would sit in the first place and the
    // four numbers would move along by one.
    const t_atom_long expected[4] = {10, 20, 30, 40};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s_got.longs[i], expected[i]) << i;
    EXPECT_EQ(g_kiv_newest, &s_made);
}

TEST_F(Creator, OptionalFloatConstructorDefaultsToZero)
{
    ConstructorSwap swap("f", (method)record_float);
    s_got = Received();
    // With no atom given, the optional float is filled in as 0. The record starts at -1, so
    // reading 0.0 also proves the call took place.
    EXPECT_EQ(typedmess(&g_kiv_qnewobj, gensym("f"), 0, nullptr), &s_made);
    EXPECT_EQ(s_got.value, 0.0);
    t_atom a;
    atom_setfloat(&a, 2.5);
    typedmess(&g_kiv_qnewobj, gensym("f"), 1, &a);
    EXPECT_EQ(s_got.value, 2.5);
}

TEST_F(Creator, AnUnlistedClassNameGoesToTheLoader)
{
    ConstructorSwap swap("anything", (method)record_gimme);
    s_got = Received();
    g_kiv_newest = nullptr;
    t_atom a;
    atom_setlong(&a, 7);
    PostCapture posts;
    // An unlisted selector falls through to "anything", which receives the name as its selector
    // and only the real arguments in the count, here 1. Nothing may be posted, since this is a
    // normal route and not an error.
    EXPECT_EQ(typedmess(&g_kiv_qnewobj, gensym("creator_test_counter"), 1, &a), &s_made);
    EXPECT_EQ(s_got.selector, gensym("creator_test_counter"));
    EXPECT_EQ(s_got.count, 1);
    EXPECT_EQ(g_kiv_newest, &s_made);
    EXPECT_TRUE(posts.lines().empty());
}

TEST_F(Creator, AFailedConstructionRecordsNoObject)
{
    ConstructorSwap swap("stripnote", (method)refuse_plain);
    s_got = Received();
    // Holds an object beforehand, so the null found afterwards shows that a failed construction
    // overwrites the record instead of leaving the previous object in it.
    g_kiv_newest = &s_made;
    EXPECT_EQ(typedmess(&g_kiv_qnewobj, gensym("stripnote"), 0, nullptr), nullptr);
    EXPECT_EQ(s_got.calls, 1);
    EXPECT_EQ(g_kiv_newest, nullptr);
}

namespace {

// Each thread's construction answers an object of its own.
void* make_own(t_atom_long, t_atom_long, t_atom_long, t_atom_long)
{
    // One object per thread: its address repeats from round to round within a thread but differs
    // between threads, so reading another thread's record shows up as a mismatch.
    static thread_local t_object own = {};
    return &own;
}

}  // namespace

// Two threads making objects by text at once (remote-server workers do) each
// read back what they made, never the other's.
TEST_F(Creator, EachThreadReadsBackTheObjectItMade)
{
    // Swapped before the threads start and restored after they are joined, so the table does not
    // change while they use it.
    ConstructorSwap swap("vpatcher", (method)make_own);
    t_atom av[4];
    for (auto& a : av)
        atom_setlong(&a, 1);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, which needs no lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; i++) {
                // Needed in every round. The thread's object has the same address each time, so a
                // record left from the round before would otherwise pass for a new one.
                g_kiv_newest = nullptr;
                void* made = typedmess(&g_kiv_qnewobj, gensym("vpatcher"), 4, av);
                if (!made || g_kiv_newest != made)
                    wrong[t]++;
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; t++)
        EXPECT_EQ(wrong[t], 0) << t;
}

// A load lists what its text makes while a load on another thread lists its
// own: neither list gains or loses the other's objects.
TEST_F(Creator, LoadsOnTwoThreadsListOnlyWhatTheyMake)
{
    ConstructorSwap swap("vpatcher", (method)make_plain_longs);
    // The texts are read first: only the evaluations run at once.
    auto text = [] {
        void* b = binbuf_new();
        const std::string line = "; #N vpatcher 1 2 3 4";
        // The handle holds the bare characters without a terminator, which is why the length is
        // passed along with it to binbuf_text.
        t_handle h = sysmem_newhandle((long)line.size());
        memcpy(*h, line.data(), line.size());
        binbuf_text(b, h, (long)line.size());
        sysmem_freehandle(h);
        return b;
    };
    void* texts[2] = {text(), text()};
    auto load = [](void* b, int* wrong) {
        // Created on the thread that evaluates, and kept for all 500 rounds, so anything another
        // load adds or leaves behind shows up in its list.
        CreatorProductsWatch products;
        for (int i = 0; i < 500; i++) {
            auto* made = (t_object*)binbuf_eval(b, 0, nullptr, nullptr);
            // The list must hold exactly the object just made. That works in each round because
            // freeing the object takes it off the list again, which the check after object_free
            // confirms.
            if (!made || products.list.made.size() != 1 || products.list.made[0] != made)
                (*wrong)++;
            object_free(made);
            if (!products.list.made.empty())
                (*wrong)++;
        }
    };
    int wrong[2] = {0, 0};
    std::thread other(load, texts[1], &wrong[1]);
    // The second load runs on the test's own thread, at the same time as the other.
    load(texts[0], &wrong[0]);
    // Both evaluations must be over before the texts are freed and the counts are read.
    other.join();
    for (void* b : texts)
        freeobject((t_object*)b);
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

namespace {

// Filled by the first obj_new for each class, which runs the setup function; element 0 then holds
// the class in its sel field.
t_messlist* s_picture_class = nullptr;
t_messlist* s_vpreset_class = nullptr;
void picture_setup(void*) { c_new(gensym("picture"), nullptr, (long)sizeof(t_object), 0, 0); }
void vpreset_setup(void*) { c_new(gensym("vpreset"), nullptr, (long)sizeof(t_object), 0, 0); }

}  // namespace

TEST_F(Creator, KernelClassesTakeConstructorsFromPictureOn)
{
    t_object* picture = (t_object*)obj_new(&s_picture_class, (method)picture_setup);
    t_object* vpreset = (t_object*)obj_new(&s_vpreset_class, (method)vpreset_setup);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(vpreset, nullptr);
    t_class* pc = (t_class*)s_picture_class[0].sel;
    t_class* vc = (t_class*)s_vpreset_class[0].sel;
    // In the table "vpreset" stands just before "picture". A kernel class named from "picture" on
    // takes its constructor from the table and is marked as a box, and one named before that point
    // gets neither.
    EXPECT_EQ(pc->c_newmess, entry("picture"));
    EXPECT_EQ(pc->c_flags & CLASS_FLAG_BOX, CLASS_FLAG_BOX);
    EXPECT_NE(vc->c_newmess, entry("vpreset"));
    EXPECT_EQ(vc->c_flags & CLASS_FLAG_BOX, 0);
    freeobject(picture);
    freeobject(vpreset);
}

// Readers compare the record against what a load made and use it, so it
// never points at an object that has been freed, however that happened.
TEST_F(Creator, FreeingTheNewestObjectClearsTheRecord)
{
    struct Route {
        const char* selector;
        const char* entry;  // the constructor the selector reaches
        method constructor;
        short count;
    };
    // The first route reaches its constructor by a listed selector, the second by falling through
    // to "anything". With two ways of freeing, that makes four combinations.
    const Route routes[] = {
        {"vpatcher", "vpatcher", (method)make_plain_longs, 4},
        {"creator_test_unlisted", "anything", (method)make_plain_gimme, 1},
    };
    struct Free {
        const char* name;
        void (*release)(t_object*);
    };
    const Free frees[] = {
        {"object_free", [](t_object* x) { object_free(x); }},
        {"freeobject", [](t_object* x) { freeobject(x); }},
    };
    t_atom av[4];
    for (auto& a : av)
        atom_setlong(&a, 1);
    for (const Route& r : routes)
        for (const Free& f : frees) {
            ConstructorSwap swap(r.entry, r.constructor);
            g_kiv_newest = nullptr;
            auto* made = (t_object*)typedmess(&g_kiv_qnewobj, gensym(r.selector), r.count, av);
            ASSERT_NE(made, nullptr) << r.selector << " " << f.name;
            // The record must hold the object before it is freed; otherwise the null expected
            // afterwards would prove nothing.
            ASSERT_EQ(g_kiv_newest, made) << r.selector << " " << f.name;
            f.release(made);
            EXPECT_EQ(g_kiv_newest, nullptr) << r.selector << " " << f.name;
        }

    // Freeing any other object leaves the record as it was.
    t_object* other = (t_object*)object_alloc(plain_class());
    t_object* newest = (t_object*)object_alloc(plain_class());
    // object_alloc does not go through the creator, so the record is written by hand here.
    g_kiv_newest = newest;
    // Freeing must compare the object with the record and not simply clear it: other goes first
    // and newest has to stay recorded until it is freed itself.
    object_free(other);
    EXPECT_EQ(g_kiv_newest, newest);
    object_free(newest);
    EXPECT_EQ(g_kiv_newest, nullptr);
}
