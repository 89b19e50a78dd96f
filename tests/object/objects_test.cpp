// objects_test.cpp: allocation, creation by name, cloning and the steps of
// freeing an object.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "object/object_test_support.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"
#include "support/kept_classes.h"

namespace {

t_class* make_class(const char* stem, long size, method freefn = nullptr,
                    method newfn = nullptr)
{
    std::string name = unique_name(stem);
    return test_keepclass(class_new(name.c_str(), newfn, freefn, size, nullptr, A_CANT, 0));
}

struct Thing {
    t_object ob;
    t_atom_long a;
    t_symbol* s;
    t_atom_long pad[4];
};

// What the free methods saw, in order.
std::vector<std::string> g_freed;

void free_a(Thing*) { g_freed.push_back("A"); }
void free_b(Thing*) { g_freed.push_back("B"); }
void free_count(Thing*) { g_freed.push_back("free"); }

long g_within_seen = -1;
void free_reads_count(Thing*) { g_within_seen = within_freeobject(); }

struct FreeLog : ::testing::Test {
    void SetUp() override { g_freed.clear(); }
};

// ---- allocation ----

TEST(ObjectAlloc, NullClassGivesNull) { EXPECT_EQ(object_alloc(nullptr), nullptr); }

TEST(ObjectAlloc, HeaderPointsAtEntryOneAndCarriesTheMagicWord)
{
    t_class* c = make_class("alloc_header", sizeof(Thing));
    t_object* x = (t_object*)object_alloc(c);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->messlist, c->c_messlist + 1);
    EXPECT_EQ(x->magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(x->inlets, nullptr);
    EXPECT_EQ(x->outlets, nullptr);
    EXPECT_EQ(object_class(x), c);
    EXPECT_EQ(messlist_kind(x->messlist), CLASS_KIND_OBEX);
    object_free(x);
}

TEST(ObjectAlloc, ASizeTooSmallForTheHeaderStillGetsOne)
{
    t_class* c = make_class("alloc_tiny", 0);
    t_object* x = (t_object*)object_alloc(c);
    ASSERT_NE(x, nullptr);
    EXPECT_GE(sysmem_ptrsize(x), (long)sizeof(t_object));
    EXPECT_EQ(x->outlets, nullptr);
    EXPECT_EQ(object_free(x), 0);
}

// Makes malloc hand the same block to the next allocation of that size, full
// of a pattern, so that what allocation leaves in it can be seen.
void* dirty_block_of(long size)
{
    char* p = sysmem_newptr((unsigned long)size);
    memset(p, 0xAB, (size_t)size);
    sysmem_freeptr(p);
    return p;
}

TEST(ObjectAlloc, ZeroFillsAfterTheHeaderUnlessTheClassSaysNot)
{
    struct Case {
        long flags;
        bool zeroed;
    };
    const Case cases[] = {{0, true}, {CLASS_FLAG_NOZERO, false}};
    for (const auto& k : cases) {
        t_class* c = make_class("alloc_zero", sizeof(Thing));
        c->c_flags = k.flags;
        void* old = dirty_block_of(sizeof(Thing));
        Thing* x = (Thing*)object_alloc(c);
        if (x != old) {
            object_free(x);
            GTEST_SKIP() << "the allocator did not reuse the block";
        }
        EXPECT_EQ(x->ob.inlets, nullptr);
        EXPECT_EQ(x->a == 0, k.zeroed) << k.flags;
        EXPECT_EQ(x->pad[3] == 0, k.zeroed) << k.flags;
        object_free(x);
    }
}

TEST(ObjectAlloc, NoHeaderClassesAreZeroedFromTheThirdWord)
{
    t_class* c = make_class("alloc_noheader", 4 * sizeof(void*));
    c->c_noheader = 1;
    void* old = dirty_block_of(4 * sizeof(void*));
    void** x = (void**)object_alloc(c);
    if ((void*)x != old) {
        object_free(x);
        GTEST_SKIP() << "the allocator did not reuse the block";
    }
    EXPECT_EQ(x[2], nullptr);
    EXPECT_EQ(x[3], nullptr);
    object_free(x);
}

TEST(ObjectAlloc, TheInheritanceSlotAllocatesTheSubclassAndIsEmptied)
{
    t_class* base = make_class("inherit_base", sizeof(Thing));
    t_class* sub = make_class("inherit_sub", sizeof(Thing));
    class_subclass(base, sub);
    sub->c_flags |= CLASS_FLAG_NOZERO;

    class_inheritance_stack_set(sub);
    void* old = dirty_block_of(sizeof(Thing));
    Thing* x = (Thing*)object_alloc(base);
    EXPECT_EQ(object_class(x), sub);
    EXPECT_EQ(class_inheritance_stack_get(), nullptr);
    if (x == old) {  // built for a subclass: zeroed whatever the flag says
        EXPECT_EQ(x->a, 0);
    }
    object_free(x);

    t_class* stranger = make_class("inherit_stranger", sizeof(Thing));
    class_inheritance_stack_set(sub);
    x = (Thing*)object_alloc(stranger);
    EXPECT_EQ(object_class(x), stranger);
    EXPECT_EQ(class_inheritance_stack_get(), sub);
    class_inheritance_stack_set(nullptr);
    object_free(x);
}

struct WithObex {
    t_object ob;
    t_atom_long field;
    t_hashtab* obex;
};

TEST(ObjectAlloc, APositiveObexOffsetGetsAnObexEvenWhenNotZeroed)
{
    for (long flags : {0L, (long)CLASS_FLAG_NOZERO}) {
        t_class* c = make_class("alloc_obex", sizeof(WithObex));
        c->c_flags = flags;
        class_obexoffset_set(c, offsetof(WithObex, obex));
        dirty_block_of(sizeof(WithObex));
        WithObex* x = (WithObex*)object_alloc(c);
        ASSERT_NE(x, nullptr);
        EXPECT_NE(x->obex, nullptr) << flags;
        EXPECT_EQ(object_obex_get(x), x->obex) << flags;
        EXPECT_NE(object_obex_fast(x), nullptr) << flags;
        object_free(x);
    }
}

// Binds #P and #B for the test's lifetime, as the patcher code does around a
// box's construction.
struct CreationContext : ::testing::Test {
    t_object patcher{};
    t_object box{};
    t_symbol* poundP = gensym("#P");
    t_symbol* poundB = gensym("#B");
    t_object* oldP = nullptr;
    t_object* oldB = nullptr;
    void SetUp() override
    {
        oldP = poundP->thing;
        oldB = poundB->thing;
        poundP->thing = &patcher;
        poundB->thing = &box;
    }
    void TearDown() override
    {
        poundP->thing = oldP;
        poundB->thing = oldB;
        g_jnewobj_fresh_poundb.store(0);
    }
    t_object* lookup(void* x, t_symbol* key)
    {
        t_object* v = nullptr;
        object_obex_lookup(x, key, &v);
        return v;
    }
};

TEST_F(CreationContext, ABoxClassLearnsItsPatcherAndAFreshBox)
{
    t_class* c = make_class("ctx_box", sizeof(Thing));
    c->c_flags |= CLASS_FLAG_BOX;

    void* x = object_alloc(c);
    EXPECT_EQ(lookup(x, poundP), &patcher);
    EXPECT_EQ(lookup(x, poundB), nullptr);  // no fresh box announced
    object_free(x);

    g_jnewobj_fresh_poundb.store(1);
    x = object_alloc(c);
    EXPECT_EQ(lookup(x, poundP), &patcher);
    EXPECT_EQ(lookup(x, poundB), &box);
    EXPECT_EQ(g_jnewobj_fresh_poundb.load(), 0);
    object_free(x);
}

TEST_F(CreationContext, UserInterfaceAndNonBoxClassesRecordNoBox)
{
    t_class* ui = make_class("ctx_ui", sizeof(Thing));
    ui->c_flags |= CLASS_FLAG_BOX | CLASS_FLAG_UIOBJECT;
    g_jnewobj_fresh_poundb.store(1);
    void* x = object_alloc(ui);
    EXPECT_EQ(lookup(x, poundP), &patcher);
    EXPECT_EQ(lookup(x, poundB), nullptr);
    EXPECT_EQ(g_jnewobj_fresh_poundb.load(), 0);
    object_free(x);

    t_class* plain = make_class("ctx_plain", sizeof(Thing));
    g_jnewobj_fresh_poundb.store(1);
    x = object_alloc(plain);
    EXPECT_EQ(object_obex_get(x), nullptr);
    EXPECT_EQ(g_jnewobj_fresh_poundb.load(), 1);  // left for the box it was meant for
    object_free(x);
}

TEST(ObjectAlloc, BeforeStartUpLogsAndMakesNoObex)
{
    t_class* c = make_class("alloc_early", sizeof(WithObex));
    class_obexoffset_set(c, offsetof(WithObex, obex));
    SyslogCapture log;
    _obex_init.store(false);
    WithObex* x = (WithObex*)object_alloc(c);
    _obex_init.store(true);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->obex, nullptr);
    EXPECT_EQ(log.text(), "trying to do this too early\n");
    object_free(x);
}

// ---- creation by name ----

t_class* s_thing_class = nullptr;

void* thing_new(t_atom_long a, t_symbol* s)
{
    Thing* x = (Thing*)object_alloc(s_thing_class);
    if (x) {
        x->a = a;
        x->s = s;
    }
    return x;
}

t_symbol* register_thing_class(short type1, short type2)
{
    std::string name = unique_name("thing");
    s_thing_class = test_keepclass(class_new(name.c_str(), M(thing_new), nullptr, sizeof(Thing),
                                             nullptr, type1, type2, 0));
    class_register(nullptr, s_thing_class);
    return gensym(name.c_str());
}

TEST(ObjectNew, PassesTheWordsToTheConstructorAsTheyAre)
{
    t_symbol* name = register_thing_class(A_CANT, 0);
    t_symbol* tag = gensym("tag");
    Thing* x = (Thing*)object_new(gensym("nobox"), name, (void*)(t_ptr_int)42, tag);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), s_thing_class);
    EXPECT_EQ(x->a, 42);
    EXPECT_EQ(x->s, tag);
    object_free(x);

    x = (Thing*)object_new(nullptr, name, (void*)(t_ptr_int)7, tag);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->a, 7);
    object_free(x);
}

TEST(ObjectNew, UnknownClassOrMissingConstructorGivesNull)
{
    EXPECT_EQ(object_new(gensym("nobox"), gensym("no_such_class_anywhere")), nullptr);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("no_such_class_anywhere"), 0, nullptr),
              nullptr);

    std::string name = unique_name("no_ctor");
    t_class* c = test_keepclass(class_new(name.c_str(), nullptr, nullptr, sizeof(Thing), nullptr,
                                          0));
    class_register(nullptr, c);
    EXPECT_EQ(object_new(nullptr, gensym(name.c_str())), nullptr);
    EXPECT_EQ(object_new_typed(nullptr, gensym(name.c_str()), 0, nullptr), nullptr);
}

TEST(ObjectNewTyped, ConvertsAtomsToTheConstructorsTypes)
{
    t_symbol* name = register_thing_class(A_LONG, A_SYM);
    t_atom av[2];
    atom_setlong(av, 9);
    atom_setsym(av + 1, gensym("nine"));
    Thing* x = (Thing*)object_new_typed(nullptr, name, 2, av);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->a, 9);
    EXPECT_EQ(x->s, gensym("nine"));
    object_free(x);
}

long g_gimme_count = -1;
t_symbol* g_gimme_sel = nullptr;

void* gimme_new(t_symbol* s, long ac, t_atom* av)
{
    g_gimme_sel = s;
    g_gimme_count = ac;
    Thing* x = (Thing*)object_alloc(s_thing_class);
    if (x && ac > 0)
        x->a = atom_getlong(av);
    return x;
}

TEST(ObjectNewTyped, AWholeMessageConstructorGetsEveryAtom)
{
    std::string name = unique_name("gimme");
    s_thing_class =
        test_keepclass(class_new(name.c_str(), M(gimme_new), nullptr, sizeof(Thing), nullptr,
                                 A_GIMME, 0));
    class_register(nullptr, s_thing_class);
    t_atom av[3];
    atom_setlong(av, 5);
    atom_setsym(av + 1, gensym("@size"));
    atom_setlong(av + 2, 3);
    Thing* x = (Thing*)object_new_typed(nullptr, gensym(name.c_str()), 3, av);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_gimme_count, 3);
    EXPECT_EQ(g_gimme_sel, gensym(name.c_str()));
    EXPECT_EQ(x->a, 5);
    object_free(x);
}

TEST(ObjectNewTyped, ANotCallableConstructorUsesItsNewWrapper)
{
    std::string name = unique_name("wrapped");
    s_thing_class =
        test_keepclass(class_new(name.c_str(), M(thing_new), nullptr, sizeof(Thing), nullptr,
                                 A_CANT, 0));
    class_addtypedwrapper(s_thing_class, M(gimme_new), "new", A_GIMME, 0);
    class_register(nullptr, s_thing_class);
    t_atom a;
    atom_setlong(&a, 11);
    g_gimme_count = -1;
    Thing* x = (Thing*)object_new_typed(nullptr, gensym(name.c_str()), 1, &a);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_gimme_count, 1);
    EXPECT_EQ(x->a, 11);
    object_free(x);
}

int g_dict_ctor_calls = 0;
void* dict_new(void*)
{
    g_dict_ctor_calls++;
    return nullptr;
}

TEST(ObjectNewTyped, ADictionaryConstructorWithoutADictionaryGetsAFreshOwnedOne)
{
    std::string name = unique_name("dictctor");
    t_class* c = test_keepclass(class_new(name.c_str(), M(dict_new), nullptr, sizeof(Thing),
                                          nullptr, A_OBJ, 0));
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    class_register(nullptr, c);
    t_atom a;
    atom_setlong(&a, 1);
    g_dict_ctor_calls = 0;
    EXPECT_EQ(object_new_typed(nullptr, gensym(name.c_str()), 0, nullptr), nullptr);
    EXPECT_EQ(object_new_typed(nullptr, gensym(name.c_str()), 1, &a), nullptr);
    EXPECT_EQ(g_dict_ctor_calls, 2);
    char owned = 7;
    struct _dictionary* d = object_dictionary_fromnewargs(nullptr, c, 1, &a, 0, &owned);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(owned, 1);
    object_free(d);
}

TEST(ObjectDictionaryArg, OnlyADictionaryInTheFirstAtomCounts)
{
    t_atom a;
    atom_setlong(&a, 3);
    EXPECT_EQ(object_dictionaryarg(0, &a), nullptr);
    EXPECT_EQ(object_dictionaryarg(1, &a), nullptr);
    EXPECT_EQ(object_dictionaryarg(1, nullptr), nullptr);
}

// ---- cloning ----

struct Cloneable {
    t_object ob;
    t_atom_long a;
    t_hashtab* obex;
    t_atom_long b;
};

TEST(ObjectClone, TheGenericCloneCopiesFieldsButNotTheObexOrLists)
{
    std::string name = unique_name("cloneable");
    t_class* c = test_keepclass(class_new(name.c_str(), nullptr, nullptr, sizeof(Cloneable),
                                          nullptr, 0));
    class_obexoffset_set(c, offsetof(Cloneable, obex));
    class_addmethod(c, M(object_clone_generic), "object_clone", A_CANT, 0);
    class_register(nullptr, c);

    Cloneable* x = (Cloneable*)object_alloc(c);
    x->a = 3;
    x->b = 4;
    EXPECT_EQ(object_clonable((t_object*)x), 1);
    Cloneable* y = (Cloneable*)object_clone((t_object*)x);
    ASSERT_NE(y, nullptr);
    EXPECT_NE(y, x);
    EXPECT_EQ(object_class(y), c);
    EXPECT_EQ(y->a, 3);
    EXPECT_EQ(y->b, 4);
    EXPECT_NE(y->obex, nullptr);
    EXPECT_NE(y->obex, x->obex);
    object_free(x);
    object_free(y);
}

TEST(ObjectClone, AClassWithoutACloneMethodGivesNull)
{
    t_class* c = make_class("uncloneable", sizeof(Thing));
    class_register(nullptr, c);
    t_object* x = (t_object*)object_alloc(c);
    EXPECT_EQ(object_clonable(x), 0);
    EXPECT_EQ(object_clone(x), nullptr);
    EXPECT_EQ(object_clonable(nullptr), 0);
    EXPECT_EQ(object_clone(nullptr), nullptr);
    object_free(x);
}

// ---- freeing ----

TEST(ObjectFree, NullOrAZeroFirstWordIsRefusedUntouched)
{
    PostCapture cap;
    EXPECT_EQ(object_free(nullptr), -2);
    t_object record{};
    record.magic = 12345;
    EXPECT_EQ(object_free(&record), -2);
    EXPECT_EQ(record.magic, 12345);
    EXPECT_TRUE(cap.lines().empty());
}

TEST(ObjectFree, ABadMagicWordIsReportedAndNothingChanges)
{
    t_class* c = make_class("badmagic", sizeof(Thing), M(free_count));
    Thing* live = (Thing*)object_alloc(c);
    // A record that looks like the object after its magic word was cleared:
    // the state a second free of the same object would find.
    Thing copy;
    memcpy(&copy, live, sizeof copy);
    copy.ob.magic = 0;
    Thing before = copy;
    g_freed.clear();

    PostCapture cap;
    EXPECT_EQ(object_free(&copy), 0);
    EXPECT_EQ(freeobject(&copy.ob), 0);
    char expected[64];
    snprintf(expected, sizeof expected, "freeobject: %lx: bad object", (unsigned long)&copy);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(memcmp(&copy, &before, sizeof copy), 0);
    EXPECT_TRUE(g_freed.empty());
    object_free(live);
}

TEST(ObjectFree, FreeobjectOfNullPostsTheBadObjectLineWithZero)
{
    PostCapture cap;
    EXPECT_EQ(freeobject(nullptr), 0);
    EXPECT_EQ(obj_free(nullptr), 0);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"freeobject: 0: bad object",
                                                    "freeobject: 0: bad object"}));
}

TEST_F(FreeLog, TheSubclassFreesBeforeItsSuperclass)
{
    t_class* base = make_class("order_base", sizeof(Thing), M(free_a));
    t_class* sub = make_class("order_sub", sizeof(Thing), M(free_b));
    class_subclass(base, sub);
    object_free(object_alloc(sub));
    EXPECT_EQ(g_freed, (std::vector<std::string>{"B", "A"}));
}

TEST_F(FreeLog, AnInheritedFreeMethodRunsOnce)
{
    t_class* base = make_class("inherited_base", sizeof(Thing), M(free_a));
    t_class* sub = make_class("inherited_sub", sizeof(Thing));
    class_subclass(base, sub);  // hands the subclass the base's free method
    object_free(object_alloc(sub));
    EXPECT_EQ(g_freed, (std::vector<std::string>{"A"}));
}

TEST_F(FreeLog, ARetainedObjectSurvivesOneFree)
{
    t_class* c = make_class("retained", sizeof(Thing), M(free_count));
    Thing* x = (Thing*)object_alloc(c);
    ASSERT_NE(object_obex_enforce(x), nullptr);
    object_obex_fast(x)->refcount.fetch_add(1);

    EXPECT_EQ(object_free(x), 0);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(x->ob.magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(object_free(x), 0);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"free"}));
}

TEST_F(FreeLog, AnObjectStillRegisteredElsewhereStaysValid)
{
    t_class* c = make_class("stillregistered", sizeof(Thing), M(free_count));
    Thing* x = (Thing*)object_alloc(c);
    ASSERT_NE(object_obex_enforce(x), nullptr);
    object_obex_registered_set(x, 1);

    object_free(x);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(x->ob.magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(within_freeobject(), 0);

    object_obex_registered_set(x, 0);
    object_free(x);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"free"}));
}

TEST_F(FreeLog, TheObexGoesWithTheObjectEvenWithoutAHeader)
{
    // An obex entry the table owns is freed with the obex: its free method
    // shows that the obex went.
    t_class* held = make_class("obex_value", sizeof(Thing), M(free_count));
    for (char noheader : {0, 1}) {
        g_freed.clear();
        t_class* c = make_class("obex_owner", sizeof(WithObex));
        c->c_noheader = noheader;
        class_obexoffset_set(c, offsetof(WithObex, obex));
        void* x = object_alloc(c);
        ASSERT_EQ(object_obex_store(x, gensym("held"), (t_object*)object_alloc(held)), 0);
        object_free(x);
        EXPECT_EQ(g_freed, (std::vector<std::string>{"free"})) << (int)noheader;
    }
}

TEST(ObjectFree, TheFreeCountIsRaisedWhileTheClassFrees)
{
    t_class* c = make_class("counting", sizeof(Thing), M(free_reads_count));
    g_within_seen = -1;
    object_release((t_object*)object_alloc(c));
    EXPECT_EQ(g_within_seen, 1);
    EXPECT_EQ(within_freeobject(), 0);
}

// Outlet and inlet records of the test's own, freed through the kernel's
// free methods, which take each record out of its owner's list.
std::vector<std::string> g_io_freed;
void test_outlet_free(t_outlet* x)
{
    g_io_freed.push_back("outlet " + std::to_string((long)x->o_type));
    outlet_free(x);
}
void test_inlet_free(t_inlet* x)
{
    g_io_freed.push_back("inlet " + std::to_string((long)x->i_sel));
    inlet_free(x);
}
void stubborn_outlet_free(t_outlet* x) { g_io_freed.push_back("outlet " + std::to_string((long)x->o_type)); }

t_class* noheader_class(const char* stem, long size, method freefn)
{
    t_class* c = make_class(stem, size, freefn);
    c->c_noheader = 1;
    return c;
}

TEST(ObjectFree, OutletsGoBeforeInletsHeadFirst)
{
    t_class* oc = noheader_class("test_outlet", sizeof(t_outlet), M(test_outlet_free));
    t_class* ic = noheader_class("test_inlet", sizeof(t_inlet), M(test_inlet_free));
    t_class* c = make_class("with_io", sizeof(Thing));
    t_object* x = (t_object*)object_alloc(c);
    t_outlet* o[2];
    t_inlet* in[2];
    for (long i = 1; i >= 0; i--) {
        o[i] = (t_outlet*)object_alloc(oc);
        o[i]->o_owner = x;
        o[i]->o_type = (t_symbol*)(i + 1);
        o[i]->o_next = x->outlets;
        x->outlets = o[i];
        in[i] = (t_inlet*)object_alloc(ic);
        in[i]->i_owner = x;
        in[i]->i_sel = (t_symbol*)(i + 1);
        in[i]->i_next = x->inlets;
        x->inlets = in[i];
    }
    g_io_freed.clear();
    object_free(x);
    EXPECT_EQ(g_io_freed,
              (std::vector<std::string>{"outlet 1", "outlet 2", "inlet 1", "inlet 2"}));
}

TEST(ObjectFree, AnOutletThatDoesNotUnlinkItselfDoesNotHangTheFree)
{
    t_class* oc = noheader_class("stubborn_outlet", sizeof(t_outlet), M(stubborn_outlet_free));
    t_class* c = make_class("with_stubborn", sizeof(Thing));
    t_object* x = (t_object*)object_alloc(c);
    for (long i = 2; i >= 1; i--) {
        t_outlet* o = (t_outlet*)object_alloc(oc);
        o->o_owner = x;
        o->o_type = (t_symbol*)i;
        o->o_next = x->outlets;
        x->outlets = o;
    }
    g_io_freed.clear();
    object_free(x);
    EXPECT_EQ(g_io_freed, (std::vector<std::string>{"outlet 1", "outlet 2"}));
}

void* g_raw_args[3];
void raw_free_method(void* x, t_class* c, void* arg)
{
    g_raw_args[0] = x;
    g_raw_args[1] = c;
    g_raw_args[2] = arg;
}

TEST(FreeRaw, CallsTheFreeMethodWithClassAndArgumentOnly)
{
    t_class* c = make_class("raw", sizeof(Thing), M(raw_free_method));
    void* x = object_alloc(c);
    int marker = 0;
    freeraw((t_object*)x, c, &marker);
    EXPECT_EQ(g_raw_args[0], x);
    EXPECT_EQ(g_raw_args[1], c);
    EXPECT_EQ(g_raw_args[2], &marker);
}

}  // namespace
