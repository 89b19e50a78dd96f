// obex_test.cpp: where objects keep their extended header, its fast keys, its
// store and lookup, per-object stickies and methods, its release, and the
// object system's start-up.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kiv/kernel.h"
#include "object/containers_internal.h"
#include "object/object_internal.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// Checks the obex, a hash table that an object keeps for extra values, with a record for a few
// fast keys hanging from the table's reserved field. class_for makes a class for each place the
// table can live, new_object allocates from it, and the tests then store, look up, chuck and free.
// Probe objects count their own release in s_probes_freed, so a test can tell which values were
// owned. Classes, symbols and the start-up tables are shared by the whole process, so a test that
// alters them affects later ones.
struct offset_object {
    t_object ob;
    long payload;
    // Only the class of the offset kind names this word as its obex place. The other kinds are
    // allocated at the same size but keep their obex elsewhere or have none.
    t_hashtab* obex;
};

// Counts its frees, so a test sees which values a table released.
struct probe {
    t_object ob;
};

// Nothing resets this between tests, so a test zeroes it right before the step it measures.
int s_probes_freed = 0;

void probe_free(probe*) { ++s_probes_freed; }

void* method_a(void*) { return nullptr; }
void* method_b(void*) { return nullptr; }

// The values index both the class cache and the name table in class_for, so a new kind or a new
// order has to be carried into both.
enum class holder { inlets, offset, negative_offset, noheader };

// One unregistered class per way of keeping the obex.
t_class* class_for(holder kind)
{
    static t_class* classes[4] = {};
    // A reference to the cache slot, so assigning to c below also fills the cache. Each class is
    // made on first use and then shared by all tests.
    t_class*& c = classes[(int)kind];
    if (c)
        return c;
    static const char* names[] = {"obex_test_inlets", "obex_test_offset", "obex_test_none",
                                  "obex_test_noheader"};
    c = class_new(names[(int)kind], nullptr, nullptr, (long)sizeof(offset_object), nullptr,
                  A_CANT, 0);
    switch (kind) {
    case holder::offset:
        class_obexoffset_set(c, (long)offsetof(offset_object, obex));
        break;
    // A negative offset marks a class whose objects cannot keep an obex at all.
    case holder::negative_offset:
        class_obexoffset_set(c, -1);
        break;
    case holder::noheader:
        c->c_noheader = 1;
        break;
    case holder::inlets:
        break;
    }
    return c;
}

t_class* probe_class()
{
    static t_class* c =
        class_new("obex_test_probe", nullptr, (method)probe_free, (long)sizeof(probe), nullptr,
                  A_CANT, 0);
    return c;
}

t_object* new_object(holder kind) { return (t_object*)object_alloc(class_for(kind)); }
t_object* new_probe() { return (t_object*)object_alloc(probe_class()); }

// Follows the obex without a check, so the object must already have one.
t_obex_fast* fast_of(t_object* x) { return (t_obex_fast*)object_obex_get(x)->reserved; }

}  // namespace

TEST(ObexPlace, EachClassKindKeepsItsObexWhereItSays)
{
    t_object* in_inlets = new_object(holder::inlets);
    t_object* at_offset = new_object(holder::offset);
    ASSERT_NE(in_inlets, nullptr);
    ASSERT_NE(at_offset, nullptr);

    // A positive offset gets its obex at allocation, in that word.
    EXPECT_NE(object_obex_get(at_offset), nullptr);
    EXPECT_EQ(object_obex_get(at_offset), ((offset_object*)at_offset)->obex);

    // The others make one on first need.
    EXPECT_EQ(object_obex_get(in_inlets), nullptr);
    t_hashtab* obex = object_obex_enforce(in_inlets);
    ASSERT_NE(obex, nullptr);
    // A second call answers the same table, so enforcing again does not lose what was stored.
    EXPECT_EQ(object_obex_enforce(in_inlets), obex);
    t_obex_fast* fast = fast_of(in_inlets);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(object_obex_fast(in_inlets), fast);
    EXPECT_EQ(obex->slotcount, 3);
    EXPECT_EQ(fast->notify, OBEX_NOTIFY_UNKNOWN);
    EXPECT_EQ(fast->refcount.load(), 1);
    EXPECT_EQ(fast->flags, 0);

    object_free(in_inlets);
    object_free(at_offset);
}

TEST(ObexPlace, ClassesThatCannotHoldOneStoreNothing)
{
    for (holder kind : {holder::negative_offset, holder::noheader}) {
        t_object* x = new_object(kind);
        ASSERT_NE(x, nullptr);
        t_symbol* key = gensym("obex_test_key");
        EXPECT_EQ(object_obex_get(x), nullptr);
        EXPECT_EQ(object_obex_enforce(x), nullptr);
        EXPECT_EQ(object_obex_store(x, key, (t_object*)x), -1);
        // Even a fast key fails here, because the record that would hold it hangs from the obex.
        EXPECT_EQ(object_obex_storelong(x, gensym("#S"), 5), -1);
        // Starts as a valid pointer, so the null checked below must have been written by the
        // failing lookup.
        t_object* value = (t_object*)x;
        EXPECT_EQ(object_obex_lookup(x, key, &value), -1);
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(object_obex_set(x, nullptr), -1);
        EXPECT_EQ(object_obex_autostimulate_set(x, 1), -1);
        EXPECT_EQ(object_obex_flags_get(x), 0);
        object_free(x);
    }
    EXPECT_EQ(object_obex_get(nullptr), nullptr);
    EXPECT_EQ(object_obex_set(nullptr, nullptr), -1);
    EXPECT_EQ(object_obex_store(nullptr, gensym("obex_test_key"), nullptr), -1);
}

TEST(ObexPlace, FirstStoreOnAnObjectWithoutInletsPutsAContainerAtTheHead)
{
    t_object* x = new_object(holder::inlets);
    ASSERT_EQ(x->inlets, nullptr);
    // A null obex on an empty inlet list changes nothing.
    EXPECT_EQ(object_obex_set(x, nullptr), 0);
    EXPECT_EQ(x->inlets, nullptr);

    t_object* probe = new_probe();
    // The object has no inlets, so the store first has to make a place: an obex_container, laid
    // out like an inlet, that becomes the head of the inlet list and holds the table in i_obex.
    ASSERT_EQ(object_obex_store(x, gensym("obex_test_key"), probe), 0);
    t_inlet* head = (t_inlet*)x->inlets;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(object_classname(head), gensym("obex_container"));
    EXPECT_EQ(head->i_magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(head->i_owner, x);
    EXPECT_EQ(head->i_next, nullptr);
    EXPECT_EQ(head->i_obex, object_obex_get(x));
    EXPECT_NE(head->i_obex, nullptr);
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("obex_container")),
              messlist_class(head->i_messlist));

    s_probes_freed = 0;
    // Freeing the object takes the container, its table and the stored probe along, hence one
    // release.
    object_free(x);
    EXPECT_EQ(s_probes_freed, 1);
}

TEST(ObexPlace, ASecondObexInTheInletListIsRefusedAndTheFirstStays)
{
    t_object* x = new_object(holder::inlets);
    t_hashtab* first = object_obex_enforce(x);
    t_hashtab* second = hashtab_new(3);
    PostCapture cap;
    // The inlet list can carry one obex. A second is refused with an error naming the object's
    // class, and since it was not taken over, the test frees it.
    EXPECT_EQ(object_obex_set(x, second), -1);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(cap.lines()[0].text,
              "object_obex_set_sneaky: already existing outlet object hashtab for "
              "obex_test_inlets");
    EXPECT_EQ(object_obex_get(x), first);
    object_free(second);
    object_free(x);
}

TEST(ObexLookup, FastKeysAnswerFromTheRecordEvenWhenEmpty)
{
    t_object* x = new_object(holder::inlets);
    ASSERT_NE(object_obex_enforce(x), nullptr);
    // A fast key counts as found once the object has an obex, even if nothing was stored: the
    // answer is 0 with a null value. Callers have to test the value as well as the result.
    for (const char* key : {"#P", "#B", "#S", "attributes", "time"}) {
        t_object* value = (t_object*)x;
        EXPECT_EQ(object_obex_lookup(x, gensym(key), &value), 0) << key;
        EXPECT_EQ(value, nullptr) << key;
    }
    t_object* value = (t_object*)x;
    EXPECT_EQ(object_obex_lookup(x, gensym("obex_test_absent"), &value), -1);
    EXPECT_EQ(value, nullptr);
    object_free(x);

    // Without an obex even the fast keys are missing.
    t_object* bare = new_object(holder::inlets);
    EXPECT_EQ(object_obex_lookup(bare, gensym("#P"), &value), -1);
    object_free(bare);
}

TEST(ObexStore, SchedulerPatcherAndBoxLiveOnlyInTheFastRecord)
{
    t_object* x = new_object(holder::inlets);
    t_symbol* sched = gensym("#S");
    // The number is kept in the pointer-sized scheduler field of the record. The table stays
    // empty, which is why chucking the key fails later while the value can still be looked up.
    EXPECT_EQ(object_obex_storelong(x, sched, 1234), 0);
    t_hashtab* obex = object_obex_get(x);
    ASSERT_NE(obex, nullptr);
    EXPECT_EQ(fast_of(x)->scheduler, (t_object*)(t_ptr_int)1234);
    EXPECT_EQ(hashtab_getsize(obex), 0);
    t_atom_long value = 0;
    EXPECT_EQ(object_obex_lookuplong(x, sched, &value), 0);
    EXPECT_EQ(value, 1234);
    // Nothing in the table to take out; the record keeps its value.
    EXPECT_EQ(object_obex_chuck(x, sched), -1);
    EXPECT_EQ(fast_of(x)->scheduler, (t_object*)(t_ptr_int)1234);

    t_object* other = new_probe();
    // The same probe goes in under both keys. If the object owned either of them, the probe would
    // be released with it and the object_free at the end would hit it again.
    EXPECT_EQ(object_obex_store(x, gensym("#P"), other), 0);
    EXPECT_EQ(object_obex_store(x, gensym("#B"), other), 0);
    EXPECT_EQ(fast_of(x)->patcher, other);
    EXPECT_EQ(fast_of(x)->box, other);
    EXPECT_EQ(hashtab_getsize(obex), 0);

    // Patcher and box belong to others: freeing x leaves them alone.
    s_probes_freed = 0;
    object_free(x);
    EXPECT_EQ(s_probes_freed, 0);
    object_free(other);
    EXPECT_EQ(s_probes_freed, 1);
}

TEST(ObexStore, AttributesAndTimeAreHeldInBothAndChuckClearsTheCache)
{
    for (const char* name : {"attributes", "time"}) {
        t_object* x = new_object(holder::inlets);
        t_symbol* key = gensym(name);
        t_object* value = new_probe();
        ASSERT_EQ(object_obex_store(x, key, value), 0) << name;
        t_object* held = nullptr;
        // Asks the table directly, past the fast record, to show that the value is in both places.
        EXPECT_EQ(hashtab_lookup(object_obex_get(x), key, &held), 0) << name;
        EXPECT_EQ(held, value) << name;
        // Cleared so that the next lookup has to supply the value itself.
        held = nullptr;
        EXPECT_EQ(object_obex_lookup(x, key, &held), 0) << name;
        EXPECT_EQ(held, value) << name;

        // Once chucked the caller owns it; the object must not hand it out.
        EXPECT_EQ(object_obex_chuck(x, key), 0) << name;
        // The key is a fast one, so the lookup still succeeds after the chuck, but with null. Had
        // the record kept its copy, the object would hand out a value it no longer holds.
        EXPECT_EQ(object_obex_lookup(x, key, &held), 0) << name;
        EXPECT_EQ(held, nullptr) << name;
        s_probes_freed = 0;
        object_free(x);
        EXPECT_EQ(s_probes_freed, 0) << name;
        object_free(value);
    }
}

TEST(ObexStore, OrdinaryKeysFollowTheTablesOwnership)
{
    t_object* x = new_object(holder::offset);
    t_object* owned = new_probe();
    t_object* replaced = new_probe();
    t_object* outlet = new_probe();
    s_probes_freed = 0;
    EXPECT_EQ(object_obex_store(x, gensym("obex_test_owned"), replaced), 0);
    // Storing under a key in use releases the old value: replaced is freed here, which gives the
    // count of 1, and owned takes its place.
    EXPECT_EQ(object_obex_store(x, gensym("obex_test_owned"), owned), 0);
    EXPECT_EQ(s_probes_freed, 1);
    EXPECT_EQ(object_obex_storesym(x, gensym("obex_test_sym"), gensym("text")), 0);
    // Stored without flags, yet the table does not own it. Of the values left, only owned is
    // released with the object, and the test frees the outlet itself.
    EXPECT_EQ(object_obex_store(x, gensym("dumpout"), outlet), 0);
    t_symbol* sym = nullptr;
    EXPECT_EQ(object_obex_lookupsym(x, gensym("obex_test_sym"), &sym), 0);
    EXPECT_EQ(sym, gensym("text"));

    // The owned value goes with the obex; the dumpout outlet is not owned.
    s_probes_freed = 0;
    object_free(x);
    EXPECT_EQ(s_probes_freed, 1);
    object_free(outlet);
}

TEST(ObexDumpout, SendsOnlyWhenADumpoutOutletIsHeld)
{
    t_object* x = new_object(holder::inlets);
    t_atom a;
    atom_setlong(&a, 3);
    EXPECT_EQ(object_obex_dumpout(x, gensym("foo"), 1, &a), -1);
    t_object* outlet = (t_object*)c_outlet_new(nullptr, nullptr);
    // Held as a reference, so the outlet outlives x and is freed separately.
    ASSERT_EQ(object_obex_storeflags(x, gensym("dumpout"), outlet, OBJ_FLAG_REF), 0);
    // The sender's result: 1, the send went ahead (no connections).
    EXPECT_EQ(object_obex_dumpout(x, gensym("foo"), 1, &a), 1);
    // The outlet counts in 16 bits; a count it cannot hold is refused.
    EXPECT_EQ(object_obex_dumpout(x, gensym("foo"), 70000, &a), -2);
    // A negative count gets the same refusal as one that is too large. Both answer -2, apart from
    // the -1 that means no outlet is held.
    EXPECT_EQ(object_obex_dumpout(x, gensym("foo"), -1, &a), -2);
    object_free(x);
    object_free(outlet);
}

TEST(ObexFlags, SettersThatMakeTheObexAndOnesThatDoNot)
{
    t_object* x = new_object(holder::inlets);
    // Registration and clients change nothing without an obex.
    object_obex_registered_set(x, 1);
    object_obex_has_clients_set(x, 1);
    EXPECT_EQ(object_obex_get(x), nullptr);
    EXPECT_EQ(object_obex_registered_get(x), 0);

    // This setter makes the obex when there is none, and the registration and client bits can be
    // set from then on.
    EXPECT_EQ(object_obex_autostimulate_set(x, 1), 0);
    ASSERT_NE(object_obex_get(x), nullptr);
    EXPECT_EQ(object_obex_needsschedpurge_set(x, 1), 0);
    EXPECT_EQ(object_obex_needsqueuepurge_set(x, 1), 0);
    object_obex_registered_set(x, 1);
    object_obex_has_clients_set(x, 1);
    // Both bits that were ignored earlier are now among the five set, together 0x37.
    EXPECT_EQ(object_obex_flags_get(x), 0x1 | 0x2 | 0x4 | 0x10 | 0x20);
    EXPECT_EQ(object_obex_registered_get(x), 1);

    object_obex_registered_set(x, 0);
    object_obex_has_clients_set(x, 0);
    EXPECT_EQ(object_obex_autostimulate_set(x, 0), 0);
    EXPECT_EQ(object_obex_needsqueuepurge_set(x, 0), 0);
    // Registration, clients, autostimulate and the queue purge have been cleared again, so 0x10 is
    // the scheduler purge bit. It shows that clearing one bit leaves the others alone.
    EXPECT_EQ(object_obex_flags_get(x), 0x10);
    // Freeing purges through the stand-in schedulers; the bits only say so.
    EXPECT_EQ(object_obex_needsschedpurge_set(x, 0), 0);
    object_free(x);
}

TEST(ObexSticky, StoresUnderKindAndClearsByNameOrWhole)
{
    t_object* x = new_object(holder::inlets);
    t_symbol* kind = gensym("sticky_attr");
    // A missing argument answers -2, while a clear that finds nothing to remove answers -1.
    EXPECT_EQ(object_sticky(nullptr, kind, gensym("a"), x), -2);
    EXPECT_EQ(object_sticky(x, nullptr, gensym("a"), x), -2);
    EXPECT_EQ(object_sticky(x, kind, nullptr, x), -2);
    EXPECT_EQ(object_sticky(x, kind, gensym("a"), nullptr), -2);
    EXPECT_EQ(object_sticky_clear(x, kind, gensym("a")), -1);

    t_object* a = new_probe();
    t_object* b = new_probe();
    EXPECT_EQ(object_sticky(x, kind, gensym("a"), a), 0);
    EXPECT_EQ(object_sticky(x, kind, gensym("b"), b), 0);
    t_object* table = nullptr;
    // The stickies of one kind sit in a table of their own, stored in the obex under the kind's
    // symbol. The object owns that table, so the test does not free it.
    ASSERT_EQ(object_obex_lookup(x, kind, &table), 0);
    EXPECT_EQ(((t_hashtab*)table)->slotcount, 59);
    EXPECT_EQ(hashtab_getsize((t_hashtab*)table), 2);

    s_probes_freed = 0;
    // Clearing by name releases the value and removes that one entry. The table stays under its
    // kind, which is why the pointer fetched above can still be used for the size check.
    EXPECT_EQ(object_sticky_clear(x, kind, gensym("a")), 0);
    EXPECT_EQ(s_probes_freed, 1);
    EXPECT_EQ(object_sticky_clear(x, kind, gensym("a")), -1);
    EXPECT_EQ(hashtab_getsize((t_hashtab*)table), 1);
    object_free(x);
}

TEST(ObexSticky, ANullNameOrAllRemovesTheWholeKind)
{
    // Both names mean the whole kind, so a sticky that is itself called "all" cannot be cleared
    // alone.
    for (t_symbol* name : {(t_symbol*)nullptr, gensym("all")}) {
        t_object* x = new_object(holder::inlets);
        t_symbol* kind = gensym("sticky_method");
        ASSERT_EQ(object_sticky(x, kind, gensym("a"), new_probe()), 0);
        ASSERT_EQ(object_sticky(x, kind, gensym("b"), new_probe()), 0);
        s_probes_freed = 0;
        EXPECT_EQ(object_sticky_clear(x, kind, name), 0);
        EXPECT_EQ(s_probes_freed, 2);
        t_object* table = nullptr;
        // The table is gone along with its entries, so a second clear finds no kind and answers
        // -1.
        EXPECT_EQ(object_obex_lookup(x, kind, &table), -1);
        EXPECT_EQ(object_sticky_clear(x, kind, name), -1);
        object_free(x);
    }
}

TEST(ObexMethods, PerObjectMethodsComeBeforeTheClasses)
{
    t_object* x = new_object(holder::inlets);
    t_symbol* foo = gensym("obex_test_foo");
    EXPECT_EQ(object_addmethod(nullptr, (method)method_a, "obex_test_foo", 0), -2);
    EXPECT_EQ(object_getmethod_object(x, foo), nullptr);
    EXPECT_EQ(object_deletemethod(x, foo), -1);
    EXPECT_EQ(object_chuckmethod(x, foo), -1);

    // The type codes are variable arguments and end at the 0.
    ASSERT_EQ(object_addmethod(x, (method)method_a, "obex_test_foo", A_LONG, A_SYM, 0), 0);
    t_method_object* mo = object_getmethod_object(x, foo);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(mo->messlist.sel, foo);
    EXPECT_EQ(mo->messlist.fn, (method)method_a);
    EXPECT_EQ(mo->messlist.argtypes[0], A_LONG);
    EXPECT_EQ(mo->messlist.argtypes[1], A_SYM);
    EXPECT_EQ(mo->messlist.argtypes[2], 0);
    t_object* methods = nullptr;
    ASSERT_EQ(object_obex_lookup(x, gensym("methods"), &methods), 0);
    EXPECT_EQ(((t_hashtab*)methods)->slotcount, 59);

    // Only this object has it; dispatch keeps looking at the class.
    t_object* y = new_object(holder::inlets);
    // y is of the same class as x but has no obex, so a method added to x must not show up on it.
    EXPECT_EQ(object_getmethod_object(y, foo), nullptr);
    object_free(y);

    // Adding again replaces it; more than seven codes keep the first seven.
    ASSERT_EQ(object_addmethod(x, (method)method_b, "obex_test_foo", 1, 2, 3, 1, 2, 3, 1, 2,
                               3, 0),
              0);
    // Fetched again because the earlier pointer names the entry that was just replaced.
    mo = object_getmethod_object(x, foo);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(mo->messlist.fn, (method)method_b);
    // Compares eight bytes, including the closing 0, so the length is given to both strings.
    // Without it the zero byte would end the text and go unchecked.
    EXPECT_EQ(std::string(mo->messlist.argtypes, 8), std::string("\1\2\3\1\2\3\1\0", 8));

    // Chucking takes the entry out but leaves the method object alive, and the test has to free
    // it. object_deletemethod, used below, needs no such step.
    EXPECT_EQ(object_chuckmethod(x, foo), 0);
    EXPECT_EQ(object_getmethod_object(x, foo), nullptr);
    EXPECT_EQ(mo->ob.magic, KIV_OBJECT_MAGIC);
    object_free(mo);

    ASSERT_EQ(object_addmethod(x, (method)method_a, "obex_test_foo", 0), 0);
    EXPECT_EQ(object_deletemethod(x, foo), 0);
    EXPECT_EQ(object_deletemethod(x, foo), -1);
    EXPECT_EQ(object_deletemethod(x, nullptr), -2);
    EXPECT_EQ(object_chuckmethod(nullptr, foo), -2);
    EXPECT_EQ(object_getmethod_object(nullptr, foo), nullptr);
    object_free(x);
}

TEST(ObexMethods, WithoutItsOwnTheClassesMethodObjectAnswers)
{
    // Made and registered once, since the class name stays taken in nobox for the rest of the
    // process.
    static t_class* c = [] {
        t_class* k = class_new("obex_test_methods", nullptr, nullptr, (long)sizeof(t_object),
                               nullptr, A_CANT, 0);
        class_addmethod(k, (method)method_a, "obex_test_bar", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object* x = (t_object*)object_alloc(c);
    t_symbol* bar = gensym("obex_test_bar");
    t_method_object* from_class = class_getmethod_object(c, bar);
    ASSERT_NE(from_class, nullptr);
    // The very object the class holds is answered, not a copy, so the test must not free it.
    EXPECT_EQ(object_getmethod_object(x, bar), from_class);
    // An entry on the object now hides the class method of the same name for x; the class itself
    // is unchanged.
    ASSERT_EQ(object_addmethod(x, (method)method_b, "obex_test_bar", 0), 0);
    EXPECT_NE(object_getmethod_object(x, bar), from_class);
    EXPECT_EQ(object_getmethod_object(x, bar)->messlist.fn, (method)method_b);
    object_free(x);
}

TEST(ObexQuickref, OnlyWarnsThatItIsObsolete)
{
    PostCapture cap;
    long count = 7;
    // Accepts a null object, and the count given to it comes back untouched as 7.
    object_obex_quickref(nullptr, &count, nullptr);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_WARNING);
    EXPECT_EQ(cap.lines()[0].text, "object_obex_quickref obsolete");
    EXPECT_EQ(count, 7);
}

TEST(ObexFree, ABadObexIsLoggedAndLeftAlone)
{
    t_object* x = new_object(holder::inlets);
    t_hashtab* obex = object_obex_enforce(x);
    // Without its magic the table no longer looks like an object. The release has to leave it in
    // place and write a line with its address to the system log.
    obex->ob.magic = 0;
    {
        SyslogCapture log;
        object_obex_free_internal(x);
        char expected[64];
        snprintf(expected, sizeof expected, "object_obex_free: %lx: bad obex object\n",
                 (unsigned long)(t_ptr_uint)obex);
        EXPECT_EQ(log.text(), expected);
    }
    EXPECT_EQ(object_obex_get(x), obex);
    // Put back so that the object_free below recognises the table and releases it in the normal
    // way.
    obex->ob.magic = KIV_OBJECT_MAGIC;
    object_free(x);
}

TEST(ObexFree, ReleasesTheObexAndEmptiesItsPlace)
{
    t_object* x = new_object(holder::offset);
    ASSERT_EQ(object_obex_store(x, gensym("obex_test_owned"), new_probe()), 0);
    s_probes_freed = 0;
    object_obex_free_internal(x);
    EXPECT_EQ(s_probes_freed, 1);
    // The place must be empty after the release. Otherwise the second call, and the object_free at
    // the end, would release the same table again.
    EXPECT_EQ(object_obex_get(x), nullptr);
    EXPECT_EQ(((offset_object*)x)->obex, nullptr);
    object_obex_free_internal(x);  // nothing left to release
    object_free(x);
}

TEST(ObexFree, ADetachThatMakesNoProgressDoesNotHang)
{
    // The registry lowers the server count on every detach; with one that
    // does not, the release must still finish.
    t_object* x = new_object(holder::inlets);
    ASSERT_NE(object_obex_enforce(x), nullptr);
    t_linklist* servers = linklist_new();
    // Keeps the list from owning the probes, which the test frees on its own after the list.
    linklist_flags(servers, OBJ_FLAG_REF);
    t_object* s1 = new_probe();
    t_object* s2 = new_probe();
    linklist_append(servers, s1);
    linklist_append(servers, s2);
    // The record is filled in by hand, past the registry, so nothing lowers servercount during the
    // release. A loop that waited for it to reach 0 would not end.
    t_obex_fast* fast = fast_of(x);
    fast->servers = servers;
    fast->servercount = 2;
    object_obex_free_internal(x);
    EXPECT_EQ(object_obex_get(x), nullptr);
    // The release leaves the server list itself alone, so it is still the test's to free.
    object_free(servers);
    object_free(s1);
    object_free(s2);
    object_free(x);
}

TEST(ObexBrx, StaysUnboundUntilBrelixAnswersAllTwelveNames)
{
    static const char* const names[] = {
        "exp_brx_object_method",          "exp_brx_object_getmethod",
        "exp_brx_object_findregistered",  "exp_kiv_brx_obex_brxob_get",
        "exp_kiv_brx_method_is_attr",     "exp_kiv_brx_method_is_undocumented",
        "exp_kiv_brx_method_is_groupreference", "exp_kiv_brx_obex_attrlist_get",
        "exp_brx_mop_ioproc_tosym",       "exp_kiv_brx_classex_get",
        "exp_kiv_defer_method",           "exp_kiv_brx_usurp_method",
    };
    t_symbol* brelix = gensym("brelix");
    ASSERT_EQ(brelix->thing, nullptr);
    // Needs a process in which the binding has not happened yet. Since this test ends with it
    // bound, running it twice in one process stops here.
    ASSERT_FALSE(g_obex_brx_bound.load());
    EXPECT_EQ(obex_brx_init(), 0);

    // Eleven names are not enough.
    t_class* partial = class_new("obex_test_brx_partial", nullptr, nullptr,
                                 (long)sizeof(t_object), nullptr, A_CANT, 0);
    t_class* full = class_new("obex_test_brx_full", nullptr, nullptr, (long)sizeof(t_object),
                              nullptr, A_CANT, 0);
    // full gets all twelve names. partial misses only the last one, so the binding must ask for
    // each name before it counts as done.
    for (size_t i = 0; i < 12; i++) {
        if (i < 11)
            class_addmethod(partial, (method)method_a, names[i], A_CANT, 0);
        class_addmethod(full, (method)method_b, names[i], A_CANT, 0);
    }
    class_register(gensym("nobox"), partial);
    class_register(gensym("nobox"), full);
    t_object* p = (t_object*)object_alloc(partial);
    t_object* f = (t_object*)object_alloc(full);

    brelix->thing = p;
    EXPECT_EQ(obex_brx_init(), 0);
    // One missing name leaves the whole set unbound, so code that tests the flag cannot meet a
    // half-filled table.
    EXPECT_FALSE(g_obex_brx_bound.load());
    brelix->thing = f;
    EXPECT_EQ(obex_brx_init(), 1);
    EXPECT_TRUE(g_obex_brx_bound.load());
    // Reads g_obex_brx as an array, which requires it to begin with twelve method fields and
    // nothing between them. Every name maps to method_b here, so this shows that each field is
    // filled, not which name went where.
    const method* fields = (const method*)&g_obex_brx;
    for (size_t i = 0; i < 12; i++)
        EXPECT_EQ(fields[i], (method)method_b) << names[i];

    // Once bound it stays bound.
    brelix->thing = nullptr;
    EXPECT_EQ(obex_brx_init(), 1);
    object_free(p);
    object_free(f);
}

TEST(ObexInit, RunsOnceAndMadeTheGlobalTables)
{
    EXPECT_TRUE(_obex_init.load());
    // Start-up has already run by the time the tests do, so calling it again has nothing to do and
    // answers 0.
    EXPECT_EQ(obex_init(), 0);
    ASSERT_NE(_class_namespace, nullptr);
    ASSERT_NE(_reg_object_namespace, nullptr);
    ASSERT_NE(_reg_object_pointermap, nullptr);
    EXPECT_EQ(_class_namespace->slotcount, 59);
    EXPECT_EQ(_reg_object_namespace->slotcount, 59);
    EXPECT_EQ(_reg_object_pointermap->slotcount, 3499);
    t_symbol* nobox = gensym("nobox");
    EXPECT_EQ(class_findbyname(nobox, gensym("linklist")), g_linklist_class);
    EXPECT_EQ(class_findbyname(nobox, gensym("hashtab")), g_hashtab_class);
    EXPECT_EQ(class_findbyname(nobox, gensym("hashtab_entry")), g_hashtab_entry_class);
    EXPECT_NE(class_findbyname(nobox, gensym("method_object")), nullptr);
    // These shared entries are filled at start-up. The one for a missing method carries
    // method_false, a real function, so its fn is not null.
    EXPECT_EQ(_mess_nonmethod.sel, gensym("nonmethod"));
    EXPECT_EQ(_mess_nonmethod.fn, (method)method_false);
    EXPECT_EQ(_mess_freemethod.sel, gensym("free"));
    EXPECT_EQ(_mess_freemethod.fn, (method)object_free);
    EXPECT_EQ(g_mess_attr_getdump.sel, gensym("g_mess_attr_getdump"));
    EXPECT_EQ(g_mess_attr_getdump.argtypes[0], A_GIMME);
    // The selector text differs from the variable's name here, unlike the getdump entry above.
    EXPECT_EQ(g_mess_attr_set.sel, gensym("g_mess_attr_setvalueof"));
    EXPECT_EQ(g_mess_attr_set.argtypes[0], A_GIMME);
    EXPECT_EQ(ps_obex_poundS, gensym("#S"));
    EXPECT_EQ(ps_obex_object_clone, gensym("object_clone"));
}
