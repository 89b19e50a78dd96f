// dictionary_test.cpp: the dictionary's setters and getters, ownership of
// object values, keys and removal, copying and cloning, path lookups, the
// dump, text and JSON forms, attribute values and argument replacement.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/kernel.h"
#include "kiv/attr_attrs.h"
#include "kiv/string_object.h"
#include "object/containers_internal.h"
#include "object/dictionary_internal.h"
#include "object/object_test_support.h"
#include "support/atom_builders.h"
#include "support/heap_in_use.h"
#include "support/kept_classes.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// ---- a small class whose instances count their own freeing ----

struct Counted {
    t_object ob;
    long id;
};

int g_counted_freed = 0;

void counted_free(Counted*) { g_counted_freed++; }

t_class* counted_class()
{
    static t_class* c = [] {
        t_class* k = class_new("dictionary_test_counted", nullptr, M(counted_free),
                               sizeof(Counted), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_object* new_counted() { return (t_object*)object_alloc(counted_class()); }

// ---- a client that keeps what it is told ----

std::vector<std::string> g_heard;

void listener_notify(t_object*, t_symbol*, t_symbol* msg, void*, void*)
{
    g_heard.push_back(msg->name);
}

t_object* new_listener()
{
    static t_class* c = test_nobox_class("dictionary_test_listener", sizeof(t_object),
                                         M(listener_notify), "notify", A_CANT);
    g_heard.clear();
    return (t_object*)object_alloc(c);
}

t_symbol* K(const char* name) { return gensym(name); }

std::vector<std::string> ordered_keys(t_dictionary* d)
{
    long n = 0;
    t_symbol** keys = nullptr;
    std::vector<std::string> out;
    if (dictionary_getkeys_ordered(d, &n, &keys))
        return {"error"};
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

struct Dictionary : ::testing::Test {
    void SetUp() override
    {
        g_counted_freed = 0;
        d = dictionary_new();
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override
    {
        if (d)
            object_free(d);
    }
    t_dictionary* d = nullptr;
};

// ---- classes ----

TEST(DictionaryClasses, BothAreRegisteredInNoboxAndMadeByName)
{
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("dictionary")), nullptr);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("dictionary_entry")), nullptr);
    dictionary_initclass();  // again: nothing changes
    auto* d = (t_dictionary*)object_new(gensym("nobox"), gensym("dictionary"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_appendlong(d, K("a"), 1), 0);
    EXPECT_EQ((t_atom_long)(t_ptr_int)object_method(d, gensym("getentrycount")), 1);
    object_free(d);
}

// ---- setting and order ----

TEST_F(Dictionary, SettingAKeyAgainKeepsItsPlaceAndTakesTheNewValue)
{
    dictionary_appendlong(d, K("a"), 1);
    dictionary_appendlong(d, K("b"), 2);
    dictionary_appendlong(d, K("c"), 3);
    dictionary_appendsym(d, K("a"), K("again"));
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"a", "b", "c"}));
    t_symbol* s = nullptr;
    EXPECT_EQ(dictionary_getsym(d, K("a"), &s), 0);
    EXPECT_EQ(s, K("again"));
    EXPECT_EQ(dictionary_getentrycount(d), 3);
}

TEST_F(Dictionary, AGrowingDictionaryKeepsEveryKeyItsOrderAndItsValues)
{
    // Past a few hundred keys the key table is made again with more slots:
    // every key must still be found, replaced in place and removed.
    const long counts[] = {400, 480, 5000};
    for (long n : counts) {
        t_dictionary* big = dictionary_new();
        for (long i = 0; i < n; i++)
            dictionary_appendlong(big, K(("k" + std::to_string(i)).c_str()), i);
        dictionary_appendlong(big, K("k7"), -7);
        EXPECT_EQ(dictionary_deleteentry(big, K("k3")), 0) << n;
        EXPECT_EQ(dictionary_getentrycount(big), n - 1) << n;
        for (long i = 0; i < n; i++) {
            t_atom_long v = 0;
            long err = dictionary_getlong(big, K(("k" + std::to_string(i)).c_str()), &v);
            if (i == 3) {
                EXPECT_NE(err, 0) << n;
                continue;
            }
            ASSERT_EQ(err, 0) << n << " " << i;
            EXPECT_EQ(v, i == 7 ? -7 : i) << n;
        }
        std::vector<std::string> keys = ordered_keys(big);
        ASSERT_EQ((long)keys.size(), n - 1);
        EXPECT_EQ(keys[2], "k2");
        EXPECT_EQ(keys[3], "k4");
        EXPECT_EQ(keys.back(), "k" + std::to_string(n - 1));
        long count = 0;
        t_symbol** unordered = nullptr;
        ASSERT_EQ(dictionary_getkeys(big, &count, &unordered), 0);
        EXPECT_EQ(count, n - 1) << n;
        dictionary_freekeys(big, count, unordered);
        object_free(big);
    }
}

TEST_F(Dictionary, SettersStoreTheirKinds)
{
    t_atom semi;
    semi.type = A_SEMI;
    semi.value.w_long = 0;
    EXPECT_EQ(dictionary_appendlong(d, K("l"), 7), 0);
    EXPECT_EQ(dictionary_appendfloat(d, K("f"), 2.5), 0);
    EXPECT_EQ(dictionary_appendsym(d, K("s"), K("word")), 0);
    EXPECT_EQ(dictionary_appendatom(d, K("semi"), &semi), 0);
    EXPECT_EQ(dictionary_appendstring(d, K("str"), "some text"), 0);
    EXPECT_EQ(dictionary_appendatom(d, K("null"), nullptr), -1);

    t_atom a;
    ASSERT_EQ(dictionary_getatom(d, K("l"), &a), 0);
    EXPECT_EQ(a.type, A_LONG);
    ASSERT_EQ(dictionary_getatom(d, K("f"), &a), 0);
    EXPECT_EQ(a.type, A_FLOAT);
    ASSERT_EQ(dictionary_getatom(d, K("semi"), &a), 0);
    EXPECT_EQ(a.type, A_SEMI);
    EXPECT_EQ(dictionary_entryisstring(d, K("str")), 1);
    EXPECT_EQ(dictionary_hasentry(d, K("absent")), 0);
}

TEST_F(Dictionary, NumbersReadAcrossKinds)
{
    dictionary_appendfloat(d, K("f"), 2.75);
    dictionary_appendlong(d, K("l"), 4);
    t_atom_long l = 0;
    double f = 0;
    EXPECT_EQ(dictionary_getlong(d, K("f"), &l), 0);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(dictionary_getfloat(d, K("l"), &f), 0);
    EXPECT_EQ(f, 4.0);
    EXPECT_EQ(dictionary_getlong(d, K("absent"), &l), -1);
    EXPECT_EQ(l, 2);  // untouched on failure
}

TEST_F(Dictionary, ClassCheckingSettersRefuseOtherObjects)
{
    t_object* other = new_counted();
    EXPECT_EQ(dictionary_appendatomarray(d, K("a"), other), -1);
    EXPECT_EQ(dictionary_appenddictionary(d, K("d"), other), -1);
    EXPECT_EQ(dictionary_appendatomarray(d, K("a"), nullptr), -1);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(other);

    t_atom two[] = {L(1), L(2)};
    EXPECT_EQ(dictionary_appendatomarray(d, K("a"), (t_object*)atomarray_new(2, two)), 0);
    EXPECT_EQ(dictionary_appenddictionary(d, K("d"), (t_object*)dictionary_new()), 0);
    EXPECT_EQ(dictionary_entryisatomarray(d, K("a")), 1);
    EXPECT_EQ(dictionary_entryisdictionary(d, K("d")), 1);
    EXPECT_EQ(dictionary_entryisdictionary(d, K("a")), 0);
}

TEST_F(Dictionary, ABinbufBecomesAnAtomList)
{
    void* b = binbuf_new();
    EXPECT_EQ(dictionary_appendbinbuf(d, K("empty"), b), -1);
    t_atom atoms[] = {L(1), S("two"), F(3.5)};
    binbuf_append(b, nullptr, 3, atoms);
    EXPECT_EQ(dictionary_appendbinbuf(d, K("b"), b), 0);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, K("b"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getsym(av + 1), K("two"));
    EXPECT_EQ(dictionary_entryisdictionary(d, K("empty")), 0);
    object_free(b);
}

// ---- ownership ----

TEST_F(Dictionary, ReplacingAnOwnedDictionaryFreesIt)
{
    t_dictionary* inner = dictionary_new();
    dictionary_appendobject(inner, K("c"), new_counted());
    dictionary_appenddictionary(d, K("inner"), (t_object*)inner);
    dictionary_appendlong(d, K("inner"), 5);
    EXPECT_EQ(g_counted_freed, 1);
}

TEST_F(Dictionary, StoringTheSameObjectAgainKeepsIt)
{
    t_object* c = new_counted();
    dictionary_appendobject(d, K("c"), c);
    dictionary_appendobject(d, K("c"), c);
    EXPECT_EQ(g_counted_freed, 0);
    t_object* got = nullptr;
    EXPECT_EQ(dictionary_getobject(d, K("c"), &got), 0);
    EXPECT_EQ(got, c);
}

TEST_F(Dictionary, DeletingFreesTheValueAndChuckingDoesNot)
{
    t_object* kept = new_counted();
    dictionary_appendobject(d, K("deleted"), new_counted());
    dictionary_appendobject(d, K("chucked"), kept);
    dictionary_appendlong(d, K("last"), 1);
    EXPECT_EQ(dictionary_deleteentry(d, K("deleted")), 0);
    EXPECT_EQ(g_counted_freed, 1);
    EXPECT_EQ(dictionary_chuckentry(d, K("chucked")), 0);
    EXPECT_EQ(g_counted_freed, 1);
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"last"}));
    EXPECT_EQ(dictionary_deleteentry(d, K("deleted")), -1);
    EXPECT_EQ(dictionary_chuckentry(d, K("chucked")), -1);
    object_free(kept);
    EXPECT_EQ(g_counted_freed, 2);
}

TEST_F(Dictionary, EntryFlagsDecideWhatFreeingTheDictionaryFrees)
{
    struct Case {
        long flags;
        int freed;
    };
    for (const Case& c : {Case{0, 1}, Case{OBJ_FLAG_REF, 0}, Case{OBJ_FLAG_DATA, 0}}) {
        g_counted_freed = 0;
        t_dictionary* x = dictionary_new();
        t_object* value = new_counted();
        dictionary_appendobject_flags(x, K("v"), value, c.flags);
        object_free(x);
        EXPECT_EQ(g_counted_freed, c.freed) << c.flags;
        if (!c.freed)
            object_free(value);
    }
}

TEST_F(Dictionary, AtomListsOwnTheirObjectsUnlessTheFlagsSayNot)
{
    struct Case {
        bool with_flags;
        long flags;
        int freed;
    };
    for (const Case& c : {Case{false, 0, 2}, Case{true, 0, 2}, Case{true, OBJ_FLAG_REF, 0}}) {
        g_counted_freed = 0;
        t_dictionary* x = dictionary_new();
        t_object* one = new_counted();
        t_object* two = new_counted();
        t_atom atoms[] = {O(one), O(two)};
        if (c.with_flags)
            dictionary_appendatoms_flags(x, K("list"), 2, atoms, c.flags);
        else
            dictionary_appendatoms(x, K("list"), 2, atoms);
        object_free(x);
        EXPECT_EQ(g_counted_freed, c.freed) << c.with_flags << " " << c.flags;
        if (!c.freed) {
            object_free(one);
            object_free(two);
        }
    }
}

// Entries ride in their own elements of the order list; reordering that
// list by hand must still leave each entry and value freed exactly once.
TEST_F(Dictionary, ReorderingTheOrderListByHandKeepsEveryEntryFreedOnce)
{
    for (const char* k : {"a", "b", "c", "d"})
        dictionary_appendobject(d, K(k), new_counted());
    linklist_swap(d->d_order, 0, 2);
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"c", "b", "a", "d"}));
    linklist_reverse(d->d_order);
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"d", "a", "b", "c"}));
    linklist_shuffle(d->d_order);
    EXPECT_EQ(linklist_getsize(d->d_order), 4);
    auto* first = (t_dictionary_entry*)linklist_getindex(d->d_order, 0);
    linklist_objptrflags(d->d_order, first, OBJ_FLAG_REF);
    EXPECT_EQ(linklist_getobjptrflags(d->d_order, first), OBJ_FLAG_REF);
    linklist_objptrflags(d->d_order, first, 0);
    // The order list may be handed an entry of another dictionary's making.
    t_atom v;
    atom_setlong(&v, 7);
    t_dictionary_entry* stranger = dictionary_entry_new(K("e"), &v);
    linklist_substitute(d->d_order, first, stranger);
    dictionary_clear(d);  // the key table still names the old entry: start afresh
    EXPECT_EQ(g_counted_freed, 3);
    dictionary_entry_freevalue(first);
    object_free(first);
    EXPECT_EQ(g_counted_freed, 4);
}

// The containers free what they hold without the generic free's steps only
// where those would find nothing: a value with a name or a client, however
// deep, still gives up its name and tells the client.
TEST_F(Dictionary, ANamedOrWatchedValueIsFreedInFullWithItsDictionary)
{
    std::string stem = unique_name("dictionary_test_watch");
    t_symbol* ns = gensym(stem.c_str());
    t_symbol* name = gensym((stem + "_name").c_str());
    t_string* named = string_new("named");
    ASSERT_EQ(object_register(ns, name, named), named);
    t_atomarray* watched = atomarray_new(0, nullptr);
    t_object* watcher = new_listener();
    ASSERT_EQ(object_attach_byptr_register(watcher, watched, ns), 0);
    t_dictionary* inner = dictionary_new();
    t_atom a;
    atom_setobj(&a, named);
    dictionary_appendatom(inner, K("named"), &a);
    dictionary_appendatomarray(inner, K("watched"), (t_object*)watched);
    dictionary_appenddictionary(d, K("inner"), (t_object*)inner);
    object_free(d);
    d = nullptr;
    EXPECT_EQ(object_findregistered(ns, name), nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"willfree", "free"}));
    object_free(watcher);
}

// ---- getters ----

TEST_F(Dictionary, GetsymOfAnotherKindGivesTheEmptySymbol)
{
    dictionary_appendlong(d, K("l"), 3);
    t_symbol* s = K("untouched");
    EXPECT_EQ(dictionary_getsym(d, K("l"), &s), -1);
    EXPECT_EQ(s, gensym(""));
}

TEST_F(Dictionary, StringValuesBecomeSymbolsWhenAGetterReadsThem)
{
    dictionary_appendstring(d, K("s"), "hello world");
    EXPECT_EQ(dictionary_entryisstring(d, K("s")), 1);
    t_atom a;
    ASSERT_EQ(dictionary_getatom(d, K("s"), &a), 0);
    EXPECT_EQ(a.type, A_SYM);
    EXPECT_EQ(atom_getsym(&a), K("hello world"));
    EXPECT_EQ(dictionary_entryisstring(d, K("s")), 0);

    dictionary_appendstring(d, K("t"), "text");
    EXPECT_EQ(dictionary_hasentry(d, K("t")), 1);
    EXPECT_EQ(dictionary_entryisstring(d, K("t")), 0);
}

TEST_F(Dictionary, GetstringGivesEveryKindsTextWithoutConverting)
{
    struct Case {
        t_atom value;
        const char* text;
    };
    auto typed = [](short type, t_atom_long w) {
        t_atom a;
        a.type = type;
        a.value.w_long = w;
        return a;
    };
    t_atom dollsym;
    dollsym.type = A_DOLLSYM;
    dollsym.value.w_sym = K("2-thing");
    const Case cases[] = {
        {L(12), ""},
        {F(1.5), ""},
        {S("word"), "word"},
        {typed(A_SEMI, 0), ";"},
        {typed(A_COMMA, 0), ","},
        {typed(A_DOLLAR, 3), "$3"},
        {typed(A_DOLLAR, 12), "$0"},
        {dollsym, "$2-thing"},
        {typed(A_NOTHING, 0), ""},
    };
    for (const Case& c : cases) {
        dictionary_appendatom(d, K("k"), &c.value);
        const char* text = nullptr;
        EXPECT_EQ(dictionary_getstring(d, K("k"), &text), 0) << c.text;
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
    }
    dictionary_appendstring(d, K("str"), "kept as a string");
    const char* text = nullptr;
    EXPECT_EQ(dictionary_getstring(d, K("str"), &text), 0);
    EXPECT_STREQ(text, "kept as a string");
    EXPECT_EQ(dictionary_entryisstring(d, K("str")), 1);
    EXPECT_EQ(dictionary_getstring(d, K("absent"), &text), -1);
}

TEST_F(Dictionary, KindCheckingGettersRefuseOtherKinds)
{
    dictionary_appendlong(d, K("l"), 1);
    t_object* o = nullptr;
    EXPECT_EQ(dictionary_getobject(d, K("l"), &o), -1);
    EXPECT_EQ(dictionary_getdictionary(d, K("l"), &o), -1);
    EXPECT_EQ(dictionary_getatomarray(d, K("l"), &o), -1);
    EXPECT_EQ(o, nullptr);
}

TEST_F(Dictionary, GetatomsPointsIntoTheListOrAtTheSingleValue)
{
    t_atom atoms[] = {L(1), S("b"), F(2.5)};
    dictionary_appendatoms(d, K("list"), 3, atoms);
    dictionary_appendlong(d, K("one"), 9);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, K("list"), &ac, &av), 0);
    EXPECT_EQ(ac, 3);
    t_object* aa = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, K("list"), &aa), 0);
    long own_ac = 0;
    t_atom* own_av = nullptr;
    atomarray_getatoms((t_atomarray*)aa, &own_ac, &own_av);
    EXPECT_EQ(av, own_av);  // no copy

    ASSERT_EQ(dictionary_getatoms(d, K("one"), &ac, &av), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 9);
    EXPECT_EQ(dictionary_getatoms(d, K("absent"), &ac, &av), -1);
    EXPECT_EQ(dictionary_getatoms_ext(d, K("one"), 1, &ac, nullptr), -1);
}

TEST_F(Dictionary, GetatomsConvertsStringsOnlyWhenAsked)
{
    t_atom atoms[] = {O(string_new("x y")), L(2)};
    dictionary_appendatoms(d, K("list"), 2, atoms);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms_ext(d, K("list"), 0, &ac, &av), 0);
    EXPECT_EQ(atomisstring(av), 1);
    ASSERT_EQ(dictionary_getatoms(d, K("list"), &ac, &av), 0);
    EXPECT_EQ(av[0].type, A_SYM);
    EXPECT_EQ(atom_getsym(av), K("x y"));
}

TEST_F(Dictionary, CopyatomsFillsTheCallersArrayOrANewOne)
{
    t_atom atoms[] = {L(1), L(2), L(3)};
    dictionary_appendatoms(d, K("list"), 3, atoms);
    t_atom room[2];
    long ac = 2;
    t_atom* av = room;
    ASSERT_EQ(dictionary_copyatoms(d, K("list"), &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, room);
    EXPECT_EQ(atom_getlong(room + 1), 2);

    ac = 0;
    av = nullptr;
    ASSERT_EQ(dictionary_copyatoms(d, K("list"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getlong(av + 2), 3);
    sysmem_freeptr(av);
}

TEST_F(Dictionary, DefaultGettersWriteTheDefaultAndStillFail)
{
    t_atom_long l = 0;
    double f = 0;
    t_symbol* s = nullptr;
    t_atom a;
    t_atom def = L(42);
    const char* text = nullptr;
    char deftext[] = "fallback";
    EXPECT_EQ(dictionary_getdeflong(d, K("x"), &l, 7), -1);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(dictionary_getdeffloat(d, K("x"), &f, 1.5), -1);
    EXPECT_EQ(f, 1.5);
    EXPECT_EQ(dictionary_getdefsym(d, K("x"), &s, K("def")), -1);
    EXPECT_EQ(s, K("def"));
    EXPECT_EQ(dictionary_getdefatom(d, K("x"), &a, &def), -1);
    EXPECT_EQ(atom_getlong(&a), 42);
    EXPECT_EQ(dictionary_getdefstring(d, K("x"), &text, deftext), -1);
    EXPECT_EQ(text, deftext);

    long ac = 5;
    t_atom* av = nullptr;
    EXPECT_EQ(dictionary_getdefatoms(d, K("x"), &ac, &av, &def), -1);
    EXPECT_EQ(av, &def);
    EXPECT_EQ(ac, 5);
    av = nullptr;
    EXPECT_EQ(dictionary_copydefatoms(d, K("x"), &ac, &av, &def), -1);
    EXPECT_EQ(av, &def);

    dictionary_appendlong(d, K("x"), 3);
    EXPECT_EQ(dictionary_getdeflong(d, K("x"), &l, 7), 0);
    EXPECT_EQ(l, 3);
}

// ---- keys ----

TEST_F(Dictionary, KeysOfAnEmptyDictionaryAreNone)
{
    long n = 5;
    t_symbol** keys = (t_symbol**)&n;
    EXPECT_EQ(dictionary_getkeys(d, &n, &keys), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(dictionary_getkeys(d, nullptr, &keys), -1);
    EXPECT_EQ(dictionary_getkeys_ordered(d, &n, nullptr), -1);
}

TEST_F(Dictionary, GetkeysListsEveryKeyOnce)
{
    for (const char* k : {"z", "y", "x", "w"})
        dictionary_appendlong(d, K(k), 1);
    long n = 0;
    t_symbol** keys = nullptr;
    ASSERT_EQ(dictionary_getkeys(d, &n, &keys), 0);
    std::vector<std::string> names;
    for (long i = 0; i < n; i++)
        names.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"w", "x", "y", "z"}));
}

void collect_entry(t_dictionary_entry* e, std::vector<std::string>* out)
{
    t_atom a;
    dictionary_entry_getvalue(e, &a);
    out->push_back(std::string(dictionary_entry_getkey(e)->name) + "=" +
                   std::to_string(atom_getlong(&a)));
}

TEST_F(Dictionary, FunallVisitsEntriesInInsertionOrder)
{
    dictionary_appendlong(d, K("b"), 1);
    dictionary_appendlong(d, K("a"), 2);
    std::vector<std::string> seen;
    dictionary_funall(d, M(collect_entry), &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"b=1", "a=2"}));
}

// ---- clearing, cloning and copying ----

TEST_F(Dictionary, ClearFreesOwnedValuesAndLeavesAnEmptyDictionary)
{
    dictionary_appendobject(d, K("c"), new_counted());
    dictionary_appendlong(d, K("l"), 1);
    EXPECT_EQ(dictionary_clear(d), 0);
    EXPECT_EQ(g_counted_freed, 1);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    EXPECT_EQ(dictionary_appendlong(d, K("l"), 2), 0);
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"l"}));
}

TEST_F(Dictionary, CloningOntoItselfOrNullFails)
{
    EXPECT_EQ(dictionary_clone_to_existing(d, d), -1);
    EXPECT_EQ(dictionary_clone_to_existing(d, nullptr), -1);
    EXPECT_EQ(dictionary_clone_to_existing(nullptr, d), -1);
}

TEST_F(Dictionary, CloneCopiesDeepExceptUnownedObjects)
{
    t_object* shared = new_counted();
    t_dictionary* inner = dictionary_new();
    dictionary_appendlong(inner, K("n"), 5);
    t_atom atoms[] = {L(1), L(2)};
    dictionary_appendlong(d, K("l"), 1);
    dictionary_appenddictionary(d, K("inner"), (t_object*)inner);
    dictionary_appendatoms(d, K("list"), 2, atoms);
    dictionary_appendobject_flags(d, K("ref"), shared, OBJ_FLAG_REF);

    t_dictionary* copy = dictionary_clone(d);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ordered_keys(copy), (std::vector<std::string>{"l", "inner", "list", "ref"}));
    t_object* copied_inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(copy, K("inner"), &copied_inner), 0);
    EXPECT_NE(copied_inner, (t_object*)inner);
    t_atom_long n = 0;
    EXPECT_EQ(dictionary_getlong((t_dictionary*)copied_inner, K("n"), &n), 0);
    EXPECT_EQ(n, 5);
    t_object* ref = nullptr;
    EXPECT_EQ(dictionary_getobject(copy, K("ref"), &ref), 0);
    EXPECT_EQ(ref, shared);
    object_free(copy);
    EXPECT_EQ(g_counted_freed, 0);

    t_dictionary* through_method = (t_dictionary*)object_clone((t_object*)d);
    ASSERT_NE(through_method, nullptr);
    EXPECT_EQ(dictionary_getentrycount(through_method), 4);
    object_free(through_method);
    object_free(d);
    d = nullptr;
    object_free(shared);
}

TEST_F(Dictionary, ANonClonableObjectIsLoggedAndStoredAsNull)
{
    dictionary_appendobject(d, K("thing"), new_counted());
    dictionary_appendobject(d, K("nothing"), nullptr);
    SyslogCapture log;
    t_dictionary* copy = dictionary_clone(d);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(log.text(),
              "dictionary_clone_cb: non-clonable entity for key thing; class is "
              "dictionary_test_counted\n"
              "dictionary_clone_cb: non-clonable entity for key nothing; class is <NULL>\n");
    t_object* o = (t_object*)copy;
    EXPECT_EQ(dictionary_getobject(copy, K("thing"), &o), 0);
    EXPECT_EQ(o, nullptr);
    object_free(copy);
}

TEST_F(Dictionary, CopyuniqueAddsOnlyMissingKeys)
{
    t_dictionary* from = dictionary_new();
    dictionary_appendlong(from, K("a"), 10);
    dictionary_appendlong(from, K("b"), 20);
    dictionary_appendobject(from, K("c"), new_counted());
    dictionary_appendlong(d, K("a"), 1);
    {
        SyslogCapture log;
        EXPECT_EQ(dictionary_copyunique(d, from), 0);
        EXPECT_EQ(log.text(),
                  "dictionary_copyunique_cb: non-clonable entity for key c; class is "
                  "dictionary_test_counted\n");
    }
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"a", "b", "c"}));
    t_atom_long a = 0;
    dictionary_getlong(d, K("a"), &a);
    EXPECT_EQ(a, 1);
    object_free(from);
}

TEST_F(Dictionary, CopyentriesTakesTheListedKeysInTheSourcesOrder)
{
    t_dictionary* from = dictionary_new();
    for (const char* k : {"a", "b", "c", "d"})
        dictionary_appendlong(from, K(k), 1);
    t_symbol* keys[] = {K("d"), K("b"), K("absent"), nullptr};
    EXPECT_EQ(dictionary_copyentries(from, d, keys), 0);
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"b", "d"}));
    object_free(from);
}

// ---- path lookups ----

TEST_F(Dictionary, GetExFollowsPathsAndIndexes)
{
    t_dictionary* a = dictionary_new();
    t_atom inner[] = {L(7), L(8)};
    dictionary_appendatoms(a, K("b"), 2, inner);
    dictionary_appenddictionary(d, K("a"), (t_object*)a);
    t_atom list[] = {S("zero"), S("one"), S("two")};
    dictionary_appendatoms(d, K("list"), 3, list);

    long ac = 0;
    t_atom* av = nullptr;
    char err[256] = "";
    ASSERT_EQ(dictionary_get_ex(d, K("a::b"), &ac, &av, err), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av + 1), 8);

    ASSERT_EQ(dictionary_get_ex(d, K("list[2]"), &ac, &av, err), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), K("two"));

    for (const char* outside : {"list[9]", "list[-1]", "list[x]"}) {
        ac = 5;
        ASSERT_EQ(dictionary_get_ex(d, K(outside), &ac, &av, err), 0) << outside;
        EXPECT_EQ(ac, 0) << outside;
        EXPECT_EQ(av, nullptr) << outside;
    }

    ac = 0;
    av = nullptr;
    EXPECT_EQ(dictionary_get_ex(d, K("x::b"), &ac, &av, err), -1);
    EXPECT_STREQ(err, "no dictionary named x, cannot get value");

    EXPECT_EQ(dictionary_get_ex(d, K("absent"), &ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
}

// ---- the dump ----

TEST_F(Dictionary, DumpWritesEveryEntryToTheConsoleOrTheLog)
{
    t_dictionary* inner = dictionary_new();
    dictionary_appendlong(inner, K("n"), 1);
    t_atom list[] = {L(4), S("five")};
    dictionary_appendsym(d, K("name"), K("box"));
    dictionary_appenddictionary(d, K("inner"), (t_object*)inner);
    dictionary_appendatoms(d, K("list"), 2, list);
    t_atom inner_atom = O(inner);
    std::string inner_text = atom_string(&inner_atom);
    t_object* aa = nullptr;
    dictionary_getatomarray(d, K("list"), &aa);
    t_atom list_atom = O(aa);
    std::string list_text = atom_string(&list_atom);

    const std::vector<std::string> flat = {
        "key: name, type 3, value box",
        "key: inner, type 4, value " + inner_text,
        "key: list, type 4, value " + list_text,
    };
    const std::vector<std::string> deep = {
        "key: name, type 3, value box",
        "key: inner, type 4, value " + inner_text,
        "--begin--",
        "key: n, type 1, value 1",
        "--end--",
        "key: list, type 4, value " + list_text,
        "-> atomarray (2 items)",
        "0: 4",
        "1: five",
    };
    {
        PostCapture console;
        dictionary_dump(d, 0, 0);
        EXPECT_EQ(console.texts(), flat);
    }
    {
        PostCapture console;
        dictionary_dump(d, 1, 0);
        EXPECT_EQ(console.texts(), deep);
    }
    {
        SyslogCapture log;
        dictionary_dump(d, 1, 1);
        std::string expected;
        for (const std::string& line : deep)
            expected += line + "\n";
        EXPECT_EQ(log.text(), expected);
    }
}

// ---- text forms ----

TEST(DictionaryText, AtArgumentsBecomeEntries)
{
    t_dictionary* d = dictionary_sprintf("@a %d @b 2 three @c", 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"a", "b"}));
    t_atom_long a = 0;
    EXPECT_EQ(dictionary_getlong(d, K("a"), &a), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(dictionary_entryisatomarray(d, K("b")), 1);
    object_free(d);
}

struct BoxText {
    const char* box;
    const char* kivclass;
    const char* text;
};

TEST(DictionaryText, BoxTextBecomesABoxDictionary)
{
    const BoxText cases[] = {
        {"metro 100", "newobj", "metro 100"},
        {"print \"a b\"", "newobj", "print \"a b\""},
        {"newobj @text hello", "newobj", "hello"},
    };
    for (const BoxText& c : cases) {
        t_dictionary* d = dictionary_fromboxtext(c.box);
        ASSERT_NE(d, nullptr) << c.box;
        t_symbol* s = nullptr;
        EXPECT_EQ(dictionary_getsym(d, K("kivclass"), &s), 0) << c.box;
        EXPECT_EQ(s, K(c.kivclass)) << c.box;
        EXPECT_EQ(dictionary_getsym(d, K("text"), &s), 0) << c.box;
        EXPECT_EQ(s, K(c.text)) << c.box;
        object_free(d);
    }
}

TEST(DictionaryText, LongBoxTextIsCutButStaysQuoted)
{
    std::string box(5000, 'x');
    t_dictionary* d = dictionary_fromboxtext(box.c_str());
    ASSERT_NE(d, nullptr);
    t_symbol* s = nullptr;
    ASSERT_EQ(dictionary_getsym(d, K("text"), &s), 0);
    EXPECT_EQ(strlen(s->name), 4094 - strlen("@kivclass newobj @text \""));
    object_free(d);
}

// ---- new boxes through a patcher ----

struct FakePatcher {
    t_object ob;
    t_object* made;
    t_symbol* kivclass;
};

t_kiv_err fakepatcher_newobject(FakePatcher* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    t_object* box = nullptr;
    if (ac != 1 || !atomisdictionary(av) ||
        dictionary_getdictionary((t_dictionary*)atom_getobj(av), K("box"), &box))
        return -1;
    dictionary_getsym((t_dictionary*)box, K("kivclass"), &x->kivclass);
    if (x->kivclass == K("fail"))
        return -1;
    atom_setobj(rv, x->made);
    return 0;
}

t_class* fakepatcher_class()
{
    static t_class* c = test_nobox_class("dictionary_test_patcher", sizeof(FakePatcher),
                                         M(fakepatcher_newobject), "newobject", A_GIMMEBACK);
    return c;
}

TEST(DictionaryBoxes, NewObjectsComeFromThePatchersNewobjectMethod)
{
    auto* p = (FakePatcher*)object_alloc(fakepatcher_class());
    p->made = (t_object*)p;  // any object will do
    EXPECT_EQ(newobject_sprintf((t_object*)p, "@kivclass %s @text %s", "toggle", "x"),
              (t_object*)p);
    EXPECT_EQ(p->kivclass, K("toggle"));
    EXPECT_EQ(newobject_fromboxtext((t_object*)p, "metro 5"), (t_object*)p);
    EXPECT_EQ(p->kivclass, K("newobj"));
    EXPECT_EQ(newobject_sprintf((t_object*)p, "@kivclass fail"), nullptr);
    object_free(p);
}

// ---- JSON ----

TEST(DictionaryJson, AParsedDictionaryIsReadOnlyUntilCleared)
{
    t_dictionary* d = dictionary_fromjson("{ \"a\" : 1, \"b\" : [ 1, 2 ] }");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(d->d_order->readonly, 0);
    EXPECT_EQ(dictionary_clear(d), 0);
    EXPECT_EQ(d->d_order->readonly, 0);
    EXPECT_EQ(d->d_entries->readonly, 0);
    object_free(d);
    EXPECT_EQ(dictionary_fromjson("[ 1, 2 ]"), nullptr);
    EXPECT_EQ(dictionary_fromjson("{ \"a\" : "), nullptr);
}

// The key list of dictionary_getkeys, in the table's walk order.
std::vector<std::string> table_keys(t_dictionary* d)
{
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys))
        return {"error"};
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

// A parsed dictionary finds its keys without a key table while it is small;
// on either side of that size it must answer exactly as one built by the
// setters, walk order of the key list included, also after removals and
// once it is made writable and grows.
TEST(DictionaryJson, AParsedDictionaryAnswersLikeOneBuiltByTheSetters)
{
    for (int count : {1, 15, 16, 17, 40}) {
        std::string text = "{";
        t_dictionary* built = dictionary_new();
        for (int i = 0; i < count; i++) {
            std::string key = "k" + std::to_string(i * 7);
            text += (i ? ", \"" : " \"") + key + "\" : " + std::to_string(i);
            dictionary_appendlong(built, K(key.c_str()), i);
        }
        text += " }";
        t_dictionary* parsed = dictionary_fromjson(text.c_str());
        ASSERT_NE(parsed, nullptr) << count;

        EXPECT_EQ(table_keys(parsed), table_keys(built)) << count;
        EXPECT_EQ(ordered_keys(parsed), ordered_keys(built)) << count;
        for (int i = 0; i < count; i++) {
            t_atom_long v = -1;
            std::string key = "k" + std::to_string(i * 7);
            EXPECT_EQ(dictionary_getlong(parsed, K(key.c_str()), &v), 0) << key;
            EXPECT_EQ(v, i) << key;
        }
        EXPECT_EQ(dictionary_hasentry(parsed, K("k1")), 0) << count;

        EXPECT_EQ(dictionary_deleteentry(parsed, K("k0")), 0);
        dictionary_deleteentry(built, K("k0"));
        EXPECT_EQ(dictionary_hasentry(parsed, K("k0")), 0) << count;
        EXPECT_EQ(table_keys(parsed), table_keys(built)) << count;

        dictionary_readonly(parsed, 0);
        for (int i = 0; i < 20; i++) {
            std::string key = "more" + std::to_string(i);
            dictionary_appendlong(parsed, K(key.c_str()), i);
            dictionary_appendlong(built, K(key.c_str()), i);
        }
        EXPECT_EQ(table_keys(parsed), table_keys(built)) << count;
        EXPECT_EQ(ordered_keys(parsed), ordered_keys(built)) << count;
        t_atom_long v = -1;
        EXPECT_EQ(dictionary_getlong(parsed, K("more19"), &v), 0);
        EXPECT_EQ(v, 19);
        object_free(parsed);
        object_free(built);
    }
}

TEST(DictionaryJson, ABlobRoundTripsThroughAFreshDictionary)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, K("n"), 3);
    dictionary_appendsym(d, K("s"), K("word"));
    t_handle h = nullptr;
    ASSERT_EQ(dictionary_serializeblob(d, &h), 0);
    ASSERT_NE(h, nullptr);
    object_free(d);

    t_dictionary* back = dictionary_new();
    dictionary_appendlong(back, K("old"), 1);
    EXPECT_EQ(dictionary_deserializeblob(back, 0, *h), 0);
    sysmem_freehandle(h);
    EXPECT_EQ(ordered_keys(back), (std::vector<std::string>{"n", "s"}));
    t_symbol* s = nullptr;
    EXPECT_EQ(dictionary_getsym(back, K("s"), &s), 0);
    EXPECT_EQ(s, K("word"));
    EXPECT_NE(back->d_order->readonly, 0);
    EXPECT_NE(dictionary_deserializeblob(back, 0, "{ broken"), 0);
    EXPECT_EQ(dictionary_getentrycount(back), 2);
    object_free(back);
}

// ---- strings as symbols ----

TEST(DictionaryStrings, StringToatomLeavesOtherAtomsAlone)
{
    t_atom a = O(string_new("made"));
    string_toatom(&a);
    EXPECT_EQ(a.type, A_SYM);
    EXPECT_EQ(atom_getsym(&a), K("made"));
    t_atom l = L(3);
    string_toatom(&l);
    EXPECT_EQ(atom_getlong(&l), 3);
}

// ---- argument replacement ----

TEST_F(Dictionary, ReplaceargsRewritesTheStoredValueAndHandsBackTheOld)
{
    t_atom stored[] = {S("#1"), S("#2-suffix"), L(5)};
    dictionary_appendatoms(d, K("args"), 3, stored);
    dictionary_appendlong(d, K("plain"), 1);
    // A marker digit N stands for args[N].
    t_atom args[] = {S("zero"), L(10), S("name")};

    long oc = 0;
    t_atom* ov = nullptr;
    EXPECT_EQ(dictionary_replaceargs(d, K("args"), 3, args, '#', 0, &oc, &ov), 1);
    ASSERT_EQ(oc, 3);
    EXPECT_EQ(atom_getsym(ov), K("#1"));
    EXPECT_EQ(atom_getsym(ov + 1), K("#2-suffix"));
    sysmem_freeptr(ov);

    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, K("args"), &ac, &av), 0);
    EXPECT_EQ(atom_getlong(av), 10);
    EXPECT_EQ(atom_getsym(av + 1), K("name-suffix"));

    EXPECT_EQ(dictionary_replaceargs(d, K("plain"), 2, args, '#', 0, &oc, &ov), 0);
    EXPECT_EQ(oc, 0);
    EXPECT_EQ(ov, nullptr);
    EXPECT_EQ(dictionary_replaceargs(d, K("absent"), 2, args, '#', 0, &oc, &ov), 0);
    EXPECT_EQ(dictionary_replaceargs(d, K("args"), 2, args, '#', 0, nullptr, &ov), -1);
}

TEST_F(Dictionary, ReplaceargsOfAStringHandsBackItsText)
{
    t_atom stored[] = {O(string_new("#1-x")), L(5)};
    dictionary_appendatoms(d, K("args"), 2, stored);
    t_atom args[] = {S("zero"), S("a")};
    long oc = 0;
    t_atom* ov = nullptr;
    EXPECT_EQ(dictionary_replaceargs(d, K("args"), 2, args, '#', 0, &oc, &ov), 1);
    ASSERT_EQ(oc, 2);
    EXPECT_EQ(ov[0].type, A_SYM);
    EXPECT_EQ(atom_getsym(ov), K("#1-x"));
    sysmem_freeptr(ov);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, K("args"), &ac, &av), 0);
    EXPECT_EQ(atom_getsym(av), K("a-x"));
}

// ---- attribute values ----

struct Knob {
    t_object ob;
    t_hashtab* obex;
    t_atom_long count;
    t_atom_long toggle;
    double color[4];
    t_atom_long size[2];
    t_atom_long single[1];
    t_symbol* label;
};

t_object* knob_attr(const char* name, const char* type, long offset)
{
    return attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset);
}

t_object* knob_array(const char* name, const char* type, long size, long offset)
{
    return attr_offset_array_new(name, gensym(type), size, 0, nullptr, nullptr, 0, offset);
}

t_class* knob_class()
{
    static t_class* c = [] {
        t_class* k = class_new(unique_name("dictionary_test_knob").c_str(), nullptr, nullptr,
                               sizeof(Knob), nullptr, 0);
        class_obexoffset_set(k, offsetof(Knob, obex));
        class_addattr(k, knob_attr("count", "long", offsetof(Knob, count)));
        class_addattr(k, knob_attr("toggle", "long", offsetof(Knob, toggle)));
        class_addattr(k, knob_array("color", "float64", 4, offsetof(Knob, color)));
        class_addattr(k, knob_array("size", "long", 2, offsetof(Knob, size)));
        class_addattr(k, knob_array("single", "long", 1, offsetof(Knob, single)));
        class_addattr(k, knob_attr("label", "symbol", offsetof(Knob, label)));
        class_attr_addattr_parse(k, "toggle", "style", "symbol", 0, "onoff");
        class_attr_addattr_parse(k, "color", "style", "symbol", 0, "rgba");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct DictionaryAttributes : Dictionary {
    void SetUp() override
    {
        Dictionary::SetUp();
        x = (Knob*)object_alloc(knob_class());
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        object_free(x);
        Dictionary::TearDown();
    }
    // A fresh class of its own, so its prototype starts empty.
    t_class* fresh_class(const char* stem)
    {
        std::string name = unique_name(stem);
        t_class* c = class_new(name.c_str(), nullptr, nullptr, sizeof(t_object) + 8, nullptr, 0);
        class_register(gensym("nobox"), c);
        return c;
    }
    Knob* x = nullptr;
};

TEST_F(DictionaryAttributes, AppendattributeStoresOneAtomOrAList)
{
    x->count = 7;
    x->size[0] = 3;
    x->size[1] = 4;
    x->single[0] = 9;
    EXPECT_EQ(dictionary_appendattribute(d, K("c"), K("count"), (t_object*)x), 0);
    EXPECT_EQ(dictionary_appendattribute(d, K("s"), K("size"), (t_object*)x), 0);
    EXPECT_EQ(dictionary_appendattribute(d, K("one"), K("single"), (t_object*)x), 0);
    EXPECT_EQ(dictionary_appendattribute(d, K("no"), K("absent"), (t_object*)x), -1);

    t_atom_long count = 0;
    EXPECT_EQ(dictionary_getlong(d, K("c"), &count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(dictionary_entryisatomarray(d, K("c")), 0);
    EXPECT_EQ(dictionary_entryisatomarray(d, K("s")), 1);
    // An array attribute stays a list even with one element.
    EXPECT_EQ(dictionary_entryisatomarray(d, K("one")), 1);
    EXPECT_EQ(dictionary_hasentry(d, K("no")), 0);
}

TEST_F(DictionaryAttributes, GetattributeSetsFromTheKeyOrTheClassPrototype)
{
    t_dictionary* prototype = dictionary_prototypefromclass(knob_class());
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(dictionary_prototypefromclass(knob_class()), prototype);
    dictionary_appendlong(prototype, K("count"), 11);

    dictionary_appendlong(d, K("count"), 9);
    EXPECT_EQ(dictionary_getattribute(d, K("count"), K("count"), (t_object*)x), 0);
    EXPECT_EQ(x->count, 9);
    t_dictionary* empty = dictionary_new();
    EXPECT_EQ(dictionary_getattribute(empty, K("count"), K("count"), (t_object*)x), 0);
    EXPECT_EQ(x->count, 11);
    x->count = 0;
    EXPECT_EQ(dictionary_getattribute(nullptr, K("count"), K("count"), (t_object*)x), 0);
    EXPECT_EQ(x->count, 11);
    EXPECT_EQ(dictionary_getattribute(empty, K("absent"), K("count"), (t_object*)x), -1);
    EXPECT_EQ(dictionary_getattribute(d, K("count"), K("count"), nullptr), -1);
    object_free(empty);
    dictionary_deleteentry(prototype, K("count"));
}

struct ApplyCase {
    const char* attr;
    std::vector<std::pair<const char*, std::vector<t_atom>>> entries;
    t_kiv_err result;
    std::vector<double> value;  // the attribute afterwards
};

TEST_F(DictionaryAttributes, ApplyattributesTakesTheFirstKeyThatFits)
{
    const ApplyCase cases[] = {
        {"toggle", {{"toggle", {L(1)}}}, 0, {1}},
        {"toggle", {{"big", {L(5)}}, {"float", {F(0.)}}, {"ok", {L(1)}}}, 0, {1}},
        {"toggle", {{"big", {L(5)}}}, -1, {0}},
        {"color",
         {{"longs", {L(1), L(0), L(0), L(1)}},
          {"over", {F(2.), F(0.), F(0.), F(1.)}},
          {"ok", {F(0.25), F(0.5), L(0), F(1.)}}},
         0,
         {0.25, 0.5, 0, 1}},
        {"color", {{"longs", {L(1), L(0), L(0), L(1)}}}, -1, {0, 0, 0, 0}},
        {"size", {{"word", {S("w")}}, {"three", {L(1), L(2), L(3)}}, {"pair", {L(3), F(4.)}}},
         0,
         {3, 4}},
        {"size", {{"syms", {S("a"), S("b")}}}, -1, {0, 0}},
    };
    for (const ApplyCase& c : cases) {
        memset((char*)x + offsetof(Knob, count), 0, sizeof(Knob) - offsetof(Knob, count));
        t_dictionary* src = dictionary_new();
        for (const auto& entry : c.entries) {
            std::vector<t_atom> atoms = entry.second;
            if (atoms.size() == 1)
                dictionary_appendatom(src, K(entry.first), atoms.data());
            else
                dictionary_appendatoms(src, K(entry.first), (long)atoms.size(), atoms.data());
        }
        EXPECT_EQ(dictionary_applyattributes(src, (t_object*)x, K(c.attr)), c.result) << c.attr;
        long ac = 0;
        t_atom* av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(x, K(c.attr), &ac, &av), 0);
        std::vector<double> got;
        for (long i = 0; i < ac; i++)
            got.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        EXPECT_EQ(got, c.value) << c.attr << " " << c.entries.front().first;
        object_free(src);
    }
}

TEST_F(DictionaryAttributes, CopyuniqueDefaultsFillsMissingKeysFromThePrototype)
{
    t_class* c = fresh_class("dictionary_test_defaults");
    t_dictionary* prototype = dictionary_prototypefromclass(c);
    ASSERT_NE(prototype, nullptr);
    t_dictionary* inner = dictionary_new();
    dictionary_appendlong(inner, K("n"), 2);
    dictionary_appendlong(prototype, K("a"), 1);
    dictionary_appenddictionary(prototype, K("b"), (t_object*)inner);
    dictionary_appendsym(prototype, K("c"), K("three"));

    dictionary_appendlong(d, K("a"), 5);
    EXPECT_EQ(dictionary_copyunique_defaults(d, c), 0);
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"a", "b", "c"}));
    t_atom_long a = 0;
    dictionary_getlong(d, K("a"), &a);
    EXPECT_EQ(a, 5);
    t_object* copied = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, K("b"), &copied), 0);
    EXPECT_NE(copied, (t_object*)inner);
    // The class keeps its prototype and its values.
    EXPECT_EQ(dictionary_prototypefromclass(c), prototype);
    EXPECT_EQ(dictionary_getentrycount(prototype), 3);
}

// The keys present before the copy are read once; a dictionary with more of
// them than that list holds must still keep every present value, the last
// ones included, and a present string stays a string.
TEST_F(DictionaryAttributes, CopyuniqueDefaultsKeepsPresentKeysAtAnyCount)
{
    t_class* c = fresh_class("dictionary_test_many_defaults");
    t_dictionary* prototype = dictionary_prototypefromclass(c);
    ASSERT_NE(prototype, nullptr);
    dictionary_appendlong(prototype, K("first"), 1);
    dictionary_appendlong(prototype, K("last"), 2);
    dictionary_appendsym(prototype, K("absent"), K("given"));
    dictionary_appendsym(prototype, K("str"), K("default"));

    for (long count : {0L, 1L, 31L, 32L, 33L, 70L}) {
        t_dictionary* box = dictionary_new();
        std::vector<std::string> expected;
        if (count > 0) {
            dictionary_appendlong(box, K("first"), 10);
            expected.push_back("first");
        }
        for (long i = 1; i < count - 1; i++) {
            std::string key = "k" + std::to_string(i);
            dictionary_appendlong(box, K(key.c_str()), i);
            expected.push_back(key);
        }
        if (count > 1) {
            dictionary_appendlong(box, K("last"), 20);
            dictionary_appendstring(box, K("str"), "kept");
            expected.push_back("last");
            expected.push_back("str");
        }
        if (count == 0)
            expected = {"first", "last"};
        else if (count == 1)
            expected.push_back("last");
        expected.push_back("absent");
        if (count <= 1)
            expected.push_back("str");

        EXPECT_EQ(dictionary_copyunique_defaults(box, c), 0) << count;
        EXPECT_EQ(ordered_keys(box), expected) << count;
        t_atom_long first = 0, last = 0;
        dictionary_getlong(box, K("first"), &first);
        dictionary_getlong(box, K("last"), &last);
        EXPECT_EQ(first, count > 0 ? 10 : 1) << count;
        EXPECT_EQ(last, count > 1 ? 20 : 2) << count;
        EXPECT_EQ(dictionary_entryisstring(box, K("str")), count > 1 ? 1 : 0) << count;
        object_free(box);
    }
    EXPECT_EQ(dictionary_getentrycount(prototype), 4);
}

t_dictionary* overriding_prototype(t_object*, t_class*)
{
    t_dictionary* p = dictionary_new();
    dictionary_appendlong(p, K("z"), 9);
    dictionary_appendobject(p, K("thing"), new_counted());
    return p;
}

TEST_F(DictionaryAttributes, ThePatchersDefaultsObjectGivesATemporaryPrototype)
{
    static t_class* defaults_class = [] {
        t_class* k = class_new("dictionary_test_defaults_object", nullptr, nullptr,
                               sizeof(t_object) + 8, nullptr, 0);
        class_addmethod(k, M(overriding_prototype), "createoverridenprototype", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object* defaults = (t_object*)object_alloc(defaults_class);
    object_obex_store(x, K("defaults"), defaults);
    t_symbol* poundP = K("#P");
    t_object* previous = poundP->thing;
    poundP->thing = (t_object*)x;
    {
        SyslogCapture log;
        EXPECT_EQ(dictionary_copyunique_defaults(d, knob_class()), 0);
        EXPECT_EQ(log.text(),
                  "dictionary_copyunique_defaults_cb: non-clonable entity for key thing; class "
                  "is dictionary_test_counted\n");
    }
    poundP->thing = previous;
    EXPECT_EQ(ordered_keys(d), (std::vector<std::string>{"z", "thing"}));
    EXPECT_EQ(g_counted_freed, 1);  // the temporary prototype went with its value
}

TEST_F(DictionaryAttributes, AFrozenValueIsStoredInsteadOfTheCurrentOne)
{
    x->count = 3;
    ASSERT_EQ(object_attr_freeze((t_object*)x, K("count"), 1), 0);
    x->count = 5;
    EXPECT_EQ(dictionary_appendattribute_frozen(d, K("frozen"), K("count"), 1, (t_object*)x), 0);
    EXPECT_EQ(dictionary_appendattribute_frozen(d, K("plain"), K("count"), 0, (t_object*)x), 0);
    t_atom_long frozen = 0, plain = 0;
    dictionary_getlong(d, K("frozen"), &frozen);
    dictionary_getlong(d, K("plain"), &plain);
    EXPECT_EQ(frozen, 3);
    EXPECT_EQ(plain, 5);
}

TEST_F(Dictionary, ReplaceargsThatGivesTheSameTextIsNoChange)
{
    t_atom stored[] = {S("#3"), L(1)};
    dictionary_appendatoms(d, K("args"), 2, stored);
    long oc = 5;
    t_atom* ov = (t_atom*)&oc;
    // Missing and kept: "#3" is written back as "#3".
    EXPECT_EQ(dictionary_replaceargs(d, K("args"), 0, nullptr, '#', 1, &oc, &ov), 0);
    EXPECT_EQ(oc, 0);
    EXPECT_EQ(ov, nullptr);
}

TEST_F(Dictionary, EntryMethodsAnswerByName)
{
    dictionary_appendlong(d, K("k"), 4);
    std::vector<t_dictionary_entry*> entries;
    dictionary_funall(
        d, M(+[](t_dictionary_entry* e, std::vector<t_dictionary_entry*>* out) { out->push_back(e); }),
        &entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(object_method(entries[0], gensym("getkey")), (void*)K("k"));
    long ac = 0;
    t_atom* av = nullptr;
    object_method(entries[0], gensym("getvalues"), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 4);
}

// ---- memory ----

// An empty dictionary holds its header and its order list, no key table
// until its first key: 320,000 of them (a 960 KB JSON file of empty objects
// copied into a dict) fit in 100 MB, whether made new or cloned from a read
// one. A table comes with the first key, and keys are found through it.
TEST_F(Dictionary, AnEmptyDictionaryHoldsNoKeyTableUntilItsFirstKey)
{
    const double budget = 100e6 / 320000;
    const int count = 20000;
    std::string text = "{ \"data\" : [ {}";
    for (int i = 1; i < count; i++)
        text += ", {}";
    text += " ] }";
    t_dictionary* read = dictionary_fromjson(text.c_str());
    ASSERT_NE(read, nullptr);
    std::vector<t_dictionary*> made;
    made.reserve(count);
    double before = heap_in_use();
    for (int i = 0; i < count; i++)
        made.push_back(dictionary_new());
    const double each_new = (heap_in_use() - before) / count;
    before = heap_in_use();
    t_dictionary* cloned = dictionary_clone(read);
    const double each_cloned = (heap_in_use() - before) / count;
    EXPECT_LT(each_new, budget);
    EXPECT_LT(each_cloned, budget);
    EXPECT_EQ(made[0]->d_entries, nullptr);
    ASSERT_EQ(dictionary_appendlong(made[0], gensym("a"), 1), 0);
    EXPECT_NE(made[0]->d_entries, nullptr);
    t_atom_long a = 0;
    EXPECT_EQ(dictionary_getlong(made[0], gensym("a"), &a), 0);
    EXPECT_EQ(a, 1);
    for (t_dictionary* d : made)
        object_free(d);
    object_free(cloned);
    object_free(read);
}

// Threads that store, delete and look up keys of one new dictionary at once:
// its key table is made at the first key and made again as it grows, while
// the others may be looking. Every key stored must be found after, every
// key deleted gone, and the thread sanitizer must see no race.
TEST(DictionaryThreads, KeysStoredAtOnceOnTwoThreadsAreAllKept)
{
    const struct {
        const char* what;
        int rounds;
        int each;      // keys each of the two writers stores
        int deleted;   // keys stored first, then deleted by a third thread
    } cases[] = {
        {"the first keys", 200, 1, 0},
        {"keys past the table's growth", 4, 400, 0},
        {"keys deleted while the table grows", 4, 300, 470},
    };
    auto key = [](const char* prefix, int i) {
        return gensym((prefix + std::to_string(i)).c_str());
    };
    for (const auto& c : cases) {
        for (int round = 0; round < c.rounds; round++) {
            t_dictionary* d = dictionary_new();
            ASSERT_NE(d, nullptr);
            for (int i = 0; i < c.deleted; i++)
                dictionary_appendlong(d, key("old", i), i);
            std::atomic<bool> go{false};
            auto wait_for_go = [&] {
                while (!go.load())
                    std::this_thread::yield();
            };
            auto writer = [&](const char* prefix) {
                wait_for_go();
                for (int i = 0; i < c.each; i++)
                    dictionary_appendlong(d, key(prefix, i), i);
            };
            std::thread a(writer, "a"), b(writer, "b");
            std::thread reader([&] {
                wait_for_go();
                for (int i = 0; i < c.each; i++) {
                    t_atom_long v = 0;
                    dictionary_getlong(d, key("a", i), &v);
                }
            });
            std::thread deleter([&] {
                wait_for_go();
                for (int i = 0; i < c.deleted; i++)
                    dictionary_deleteentry(d, key("old", i));
            });
            go = true;
            a.join();
            b.join();
            reader.join();
            deleter.join();
            ASSERT_EQ(dictionary_getentrycount(d), 2 * c.each) << c.what << " " << round;
            for (const char* prefix : {"a", "b"}) {
                for (int i = 0; i < c.each; i++) {
                    t_atom_long v = -1;
                    ASSERT_EQ(dictionary_getlong(d, key(prefix, i), &v), 0) << c.what << prefix << i;
                    EXPECT_EQ(v, i) << c.what;
                }
            }
            for (int i = 0; i < c.deleted; i++)
                ASSERT_FALSE(dictionary_hasentry(d, key("old", i))) << c.what << i;
            long count = 0;
            t_symbol** keys = nullptr;
            ASSERT_EQ(dictionary_getkeys(d, &count, &keys), 0);
            EXPECT_EQ(count, 2 * c.each) << c.what;
            dictionary_freekeys(d, count, keys);
            object_free(d);
        }
    }
}

}  // namespace
