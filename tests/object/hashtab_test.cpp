// hashtab_test.cpp: slot counts, replacing in place, which values the table
// releases by its flags and its entries', key lists, walks, the statistics
// text and stores from two threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "object/container_test_support.h"
#include "object/containers_internal.h"
#include "support/post_capture.h"

namespace {

// Turns a small number into a key by cast alone. Tests read it back as a number and do not
// dereference it, and since a key's slot is its address modulo the slot count, key(4) in a table
// of three lies in slot 1.
t_symbol* key(long n) { return (t_symbol*)(intptr_t)n; }
// Makes a value that is a bare number, not an object, so it has no header that could be read or
// freed.
t_object* value(long n) { return (t_object*)(intptr_t)n; }

class HashtabOwnership : public ::testing::Test {
protected:
    // The counter is shared by the whole program, so each test sets it to zero before it expects
    // exact numbers of frees.
    void SetUp() override { counted_frees() = 0; }
};

}  // namespace

TEST(Hashtab, SlotCountsAreOdd)
{
    struct Case {
        long asked;
        t_atom_long slots;
    };
    // Zero and negative requests get 59 slots, an even request goes up to the next odd number (10
    // gives 11, 2 gives 3), and an odd one is taken as it is.
    const Case cases[] = {{0, 59}, {-1, 59}, {-100, 59}, {10, 11}, {11, 11}, {1, 1}, {2, 3}};
    for (const Case& c : cases) {
        t_hashtab* x = hashtab_new(c.asked);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->slotcount, c.slots) << c.asked;
        EXPECT_EQ(hashtab_getsize(x), 0);
        object_free(x);
    }
}

TEST(Hashtab, StoreAndLookupByWord)
{
    t_hashtab* x = hashtab_new(0);
    t_symbol* a = gensym("hashtab_test_a");
    EXPECT_EQ(hashtab_storelong(x, a, 42), 0);
    // Key 0 is a null pointer and still counts as an ordinary key.
    EXPECT_EQ(hashtab_storesym(x, key(0), a), 0);
    EXPECT_EQ(hashtab_storelong(x, key(59), -7), 0);

    t_atom_long n = 0;
    EXPECT_EQ(hashtab_lookuplong(x, a, &n), 0);
    EXPECT_EQ(n, 42);
    t_symbol* s = nullptr;
    EXPECT_EQ(hashtab_lookupsym(x, key(0), &s), 0);
    EXPECT_EQ(s, a);
    // 0 and 59 share slot 0 and stay apart; the symbol joins them there when
    // its address happens to be a multiple of 59.
    EXPECT_EQ(hashtab_lookuplong(x, key(59), &n), 0);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(linklist_getsize(x->slots[0]), (uintptr_t)a % 59 == 0 ? 3 : 2);
    EXPECT_EQ(hashtab_getsize(x), 3);

    // Set to something other than null, so that the check below shows a missed lookup clearing the
    // caller's variable.
    t_object* v = value(5);
    EXPECT_EQ(hashtab_lookup(x, gensym("hashtab_test_missing"), &v), -1);
    EXPECT_EQ(v, nullptr);
    // The key is present here; the failure comes from the null out pointer alone.
    EXPECT_EQ(hashtab_lookup(x, a, nullptr), -1);
    long flags = 9;
    // 118 is twice 59, so this search runs through the filled list of slot 0 and must miss by
    // comparing keys. It also resets the 9 in flags to 0.
    EXPECT_EQ(hashtab_lookupflags(x, key(118), &v, &flags), -1);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(hashtab_lookupflags(x, a, &v, &flags), 0);
    // hashtab_storelong marks its entry as data, which is what later keeps the word from being
    // handled as an object.
    EXPECT_EQ(flags, OBJ_FLAG_DATA);
    t_hashtab_entry* e = nullptr;
    EXPECT_EQ(hashtab_lookupentry(x, a, &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, a);
    EXPECT_EQ(e->parent, x);
    object_free(x);
}

TEST(Hashtab, KeyFlagsAreReadAndReplacedPerEntry)
{
    t_hashtab* x = hashtab_new(3);
    hashtab_storeflags(x, key(1), value(1), OBJ_FLAG_DATA | OBJ_FLAG_SILENT);
    EXPECT_EQ(hashtab_getkeyflags(x, key(1)), OBJ_FLAG_DATA | OBJ_FLAG_SILENT);
    // A missing key reads as 0, the same as an entry without flags, so this call cannot tell the
    // two apart.
    EXPECT_EQ(hashtab_getkeyflags(x, key(2)), 0);
    // The new flags replace the old ones and are not added to them: the silent flag is gone on the
    // next line.
    EXPECT_EQ(hashtab_keyflags(x, key(1), OBJ_FLAG_DATA), 0);
    EXPECT_EQ(hashtab_getkeyflags(x, key(1)), OBJ_FLAG_DATA);
    EXPECT_EQ(hashtab_keyflags(x, key(2), OBJ_FLAG_DATA), -1);
    object_free(x);
}

TEST(Hashtab, NullOrSlotlessTableFailsWithoutDoingAnything)
{
    // Built on the stack without hashtab_new, so it has no slot array, and it must not be given to
    // object_free.
    t_hashtab slotless{};
    for (t_hashtab* x : {(t_hashtab*)nullptr, &slotless}) {
        t_object* v = value(1);
        EXPECT_EQ(hashtab_store(x, key(1), value(1)), -1);
        EXPECT_EQ(hashtab_store_safe(x, key(1), value(1)), -1);
        EXPECT_EQ(hashtab_lookup(x, key(1), &v), -1);
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(hashtab_delete(x, key(1)), -1);
        EXPECT_EQ(hashtab_chuckkey(x, key(1)), -1);
        // The size of an unusable table is 0, not -1, unlike the calls around it that report
        // failure.
        EXPECT_EQ(hashtab_getsize(x), 0);
        EXPECT_EQ(hashtab_keyflags(x, key(1), 0), -1);
        void* found = value(1);
        EXPECT_EQ(hashtab_findfirst(x, &found, [](t_object*, void*) -> long { return 1; },
                                    nullptr),
                  -1);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(hashtab_clear(x), -1);
        EXPECT_EQ(hashtab_getflags(x), 0);
        // There is no result to check; the call only has to return without touching the absent
        // slots.
        hashtab_print(x);
    }
}

TEST_F(HashtabOwnership, StoringAgainReplacesInPlaceAndFreesTheOldObject)
{
    // With a single slot all keys share one list, so the place of a replaced entry shows in the
    // key order.
    t_hashtab* x = hashtab_new(1);
    Counted* first = counted_new(1);
    Counted* second = counted_new(2);
    hashtab_storelong(x, key(3), 30);
    hashtab_store(x, key(4), &first->ob);
    hashtab_storelong(x, key(5), 50);
    // Key 4 already holds the first object. This store releases that one, puts the second in its
    // entry and leaves the size at 3.
    EXPECT_EQ(hashtab_store(x, key(4), &second->ob), 0);
    EXPECT_EQ(counted_frees(), 1);
    EXPECT_EQ(hashtab_getsize(x), 3);
    long count = 0;
    t_symbol** keys = nullptr;
    hashtab_getkeys(x, &count, &keys);
    ASSERT_EQ(count, 3);
    // The middle place is kept. Had the entry been removed and appended again, the order would be
    // 3, 5, 4 and this would be key 5.
    EXPECT_EQ(keys[1], key(4));
    // Count 0 and a null pointer made hashtab_getkeys allocate the array, so the caller has to
    // free it.
    sysmem_freeptr(keys);

    // The very same value is not released.
    EXPECT_EQ(hashtab_store(x, key(4), &second->ob), 0);
    EXPECT_EQ(counted_frees(), 1);
    EXPECT_EQ(second->ob.magic, KIV_OBJECT_MAGIC);
    // With the data flag set, the free of the table leaves the second object alone, and the test
    // can free it itself without a double free.
    hashtab_flags(x, OBJ_FLAG_DATA);
    object_free(x);
    EXPECT_EQ(counted_frees(), 1);
    object_free(second);
}

TEST_F(HashtabOwnership, DataValuesSurviveDeleteClearAndFree)
{
    Counted* kept[3];
    for (Counted*& c : kept)
        c = counted_new();
    t_hashtab* x = hashtab_new(0);
    // Real objects are stored as a symbol and as a long, which marks their entries as data. Each
    // then leaves by a different way: the first by delete, the second by clear, the third with the
    // table.
    hashtab_storesym(x, key(1), (t_symbol*)kept[0]);
    hashtab_storelong(x, key(2), (t_atom_long)(intptr_t)kept[1]);
    EXPECT_EQ(hashtab_delete(x, key(1)), 0);
    hashtab_clear(x);
    hashtab_storesym(x, key(3), (t_symbol*)kept[2]);
    object_free(x);
    EXPECT_EQ(counted_frees(), 0);
    for (Counted* c : kept) {
        // The count was checked before this loop because these frees raise it; the magic word
        // shows that the object is still alive.
        EXPECT_EQ(c->ob.magic, KIV_OBJECT_MAGIC);
        object_free(c);
    }
}

TEST_F(HashtabOwnership, TableAndEntryFlagsDecideWhatIsReleased)
{
    struct Case {
        long table_flags;
        long entry_flags;
        long freed_by_replace;
        long freed_by_delete;
    };
    // A reference or data flag, on the table or on the entry, is enough to keep the value from
    // being released. The silent flag has no say in it, so its row reads like the row without
    // flags.
    const Case cases[] = {
        {0, 0, 1, 1},
        {OBJ_FLAG_REF, 0, 0, 0},
        {OBJ_FLAG_DATA, 0, 0, 0},
        {0, OBJ_FLAG_REF, 0, 0},
        {0, OBJ_FLAG_DATA, 0, 0},
        {0, OBJ_FLAG_SILENT, 1, 1},
    };
    for (const Case& c : cases) {
        counted_frees() = 0;
        t_hashtab* x = hashtab_new(0);
        hashtab_flags(x, c.table_flags);
        Counted* a = counted_new();
        Counted* b = counted_new();
        hashtab_storeflags(x, key(1), &a->ob, c.entry_flags);
        // The second store under the same key is the replace: with no flags set it frees a, and
        // the delete below then frees b, for a total of 2.
        hashtab_storeflags(x, key(1), &b->ob, c.entry_flags);
        EXPECT_EQ(counted_frees(), c.freed_by_replace) << c.table_flags << " " << c.entry_flags;
        EXPECT_EQ(hashtab_delete(x, key(1)), 0);
        EXPECT_EQ(counted_frees(), c.freed_by_replace + c.freed_by_delete);
        EXPECT_EQ(hashtab_getsize(x), 0);
        object_free(x);
        // What the table did not release still belongs to the test. Freeing on the opposite
        // condition would free one object twice and leak the other.
        if (!c.freed_by_replace)
            object_free(a);
        if (!c.freed_by_delete)
            object_free(b);
    }
}

TEST_F(HashtabOwnership, MemoryTablesReleaseBlocks)
{
    t_hashtab* x = hashtab_new(0);
    hashtab_flags(x, OBJ_FLAG_MEMORY);
    hashtab_store(x, key(1), (t_object*)sysmem_newptr(16));
    // Replacing releases the 16-byte block. The blocks are not counted, so a leak or a double free
    // here shows only under a memory checker.
    hashtab_store(x, key(1), (t_object*)sysmem_newptr(24));
    hashtab_store(x, key(2), (t_object*)sysmem_newptr(24));
    EXPECT_EQ(hashtab_delete(x, key(2)), 0);
    hashtab_store(x, key(3), (t_object*)sysmem_newptr(8));
    hashtab_clear(x);
    EXPECT_EQ(hashtab_getsize(x), 0);
    hashtab_store(x, key(4), (t_object*)sysmem_newptr(8));
    // An entry's own memory flag releases its block too.
    hashtab_flags(x, 0);
    hashtab_storeflags(x, key(5), (t_object*)sysmem_newptr(8), OBJ_FLAG_MEMORY);
    // Key 4 was stored without a flag of its own in the call, so the table's memory flag has to be
    // back before the free for that block to be released.
    hashtab_flags(x, OBJ_FLAG_MEMORY);
    object_free(x);
}

TEST_F(HashtabOwnership, ChuckAndChuckKeyFreeNoValue)
{
    t_hashtab* x = hashtab_new(0);
    Counted* a = counted_new();
    Counted* b = counted_new();
    hashtab_store(x, key(1), &a->ob);
    hashtab_store(x, key(2), &b->ob);
    EXPECT_EQ(hashtab_chuckkey(x, key(1)), 0);
    // The first call removed the entry, so the second finds no such key.
    EXPECT_EQ(hashtab_chuckkey(x, key(1)), -1);
    EXPECT_EQ(hashtab_getsize(x), 1);
    // The return value is -1 for a working table too. The table is gone after this call, which is
    // why only the two objects are freed below.
    EXPECT_EQ(hashtab_chuck(x), -1);
    EXPECT_EQ(counted_frees(), 0);
    object_free(a);
    object_free(b);
}

TEST_F(HashtabOwnership, ClearReleasesValuesAndKeepsTheTableUsable)
{
    t_hashtab* x = hashtab_new(5);
    for (long i = 0; i < 4; ++i)
        hashtab_store(x, key(i), &counted_new()->ob);
    // Clear returns -1 here although it did its work, the same as for a null table, so the result
    // does not tell success from failure.
    EXPECT_EQ(hashtab_clear(x), -1);
    EXPECT_EQ(counted_frees(), 4);
    EXPECT_EQ(hashtab_getsize(x), 0);
    EXPECT_EQ(x->slotcount, 5);
    // The slot array stays but its lists are gone. The next store has to make a list again, for
    // key 7 in slot 2.
    for (long i = 0; i < 5; ++i)
        EXPECT_EQ(x->slots[i], nullptr);
    hashtab_store(x, key(7), &counted_new()->ob);
    EXPECT_EQ(hashtab_getsize(x), 1);
    object_free(x);
    // Four objects went with the clear and the fifth goes with the table.
    EXPECT_EQ(counted_frees(), 5);
}

TEST_F(HashtabOwnership, SafeStoreNeverReleasesAndKeepsTheEntryFlags)
{
    t_hashtab* x = hashtab_new(0);
    Counted* a = counted_new();
    Counted* b = counted_new();
    hashtab_storeflags(x, key(1), &a->ob, OBJ_FLAG_SILENT);
    // The entry now holds b, while a is dropped without being freed and is the test's to free at
    // the end.
    EXPECT_EQ(hashtab_store_safe(x, key(1), &b->ob), 0);
    EXPECT_EQ(counted_frees(), 0);
    EXPECT_EQ(hashtab_getkeyflags(x, key(1)), OBJ_FLAG_SILENT);
    EXPECT_EQ(hashtab_store_safe(x, key(2), value(2)), 0);
    EXPECT_EQ(hashtab_getkeyflags(x, key(2)), 0);
    // Value 2 is not an object, so its entry is taken out without a release before the table is
    // freed. That leaves b as the one object the free counts.
    hashtab_chuckkey(x, key(2));
    object_free(x);
    EXPECT_EQ(counted_frees(), 1);
    object_free(a);
}

TEST(Hashtab, SmallWordsStoredWithoutTheDataFlagAreNotTakenForObjects)
{
    // Reading the magic word of address 7 would fault.
    t_hashtab* x = hashtab_new(3);
    hashtab_store(x, key(1), value(7));
    // Each way that looks at a value is tried in turn: replacing, sending a message, deleting and
    // freeing the table.
    hashtab_store(x, key(1), value(8));
    hashtab_store(x, key(2), value(9));
    hashtab_methodall(x, gensym("ping"), (void*)1);
    EXPECT_EQ(hashtab_delete(x, key(2)), 0);
    object_free(x);

    // Linked lists keep the same rule, both when one index is deleted and when the whole list is
    // freed.
    t_linklist* list = linklist_new();
    linklist_append(list, value(3));
    linklist_deleteindex(list, 0);
    linklist_append(list, value(4));
    object_free(list);
}

TEST(Hashtab, DeleteOfAMissingKeyFails)
{
    t_hashtab* x = hashtab_new(3);
    EXPECT_EQ(hashtab_delete(x, key(1)), -1);
    hashtab_storelong(x, key(1), 1);
    // Keys 4 and 1 share slot 1 of 3, so this miss is found by comparing keys in a list that is
    // not empty.
    EXPECT_EQ(hashtab_delete(x, key(4)), -1);
    EXPECT_EQ(hashtab_delete(x, key(1)), 0);
    EXPECT_EQ(hashtab_delete(x, key(1)), -1);
    object_free(x);
}

TEST(Hashtab, GetKeysAllocatesOrFillsTheCallersArray)
{
    t_hashtab* x = hashtab_new(3);
    t_symbol* mine[2] = {key(-1), key(-1)};
    long count = 2;
    t_symbol** keys = mine;
    // An empty table sets both the count and the pointer to zero, even when the caller offered an
    // array.
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);

    // Walk order: slot 0 first, then each slot in insertion order.
    const long stored[] = {4, 3, 1, 7, 0};
    // With three slots, 3 and 0 go to slot 0, then 4, 1 and 7 to slot 1, which gives the order
    // expected below.
    for (long k : stored)
        hashtab_storelong(x, key(k), k);
    count = 0;
    keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    ASSERT_EQ(count, 5);
    std::vector<long> as_longs;
    for (long i = 0; i < count; ++i)
        as_longs.push_back((long)(intptr_t)keys[i]);
    EXPECT_EQ(as_longs, (std::vector<long>{3, 0, 4, 1, 7}));
    sysmem_freeptr(keys);

    // A count together with a pointer means the caller's own array with that much room. Two of the
    // five keys, 3 and 0, are written and the call still succeeds.
    count = 2;
    keys = mine;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(keys, mine);
    EXPECT_EQ(mine[1], key(0));
    object_free(x);
}

namespace {

// Passed through the walk's void pointer; the keys collect in the order of the visits, and the
// table is needed only by the callback that deletes.
struct Walk {
    t_hashtab* table;
    std::vector<long> keys;
};

void delete_visited(t_hashtab_entry* e, void* arg)
{
    auto* w = static_cast<Walk*>(arg);
    // Noted before the delete, since the entry must not be read once it has been removed.
    w->keys.push_back((long)(intptr_t)e->key);
    hashtab_delete(w->table, e->key);
}

void record_key(t_hashtab_entry* e, void* arg)
{
    static_cast<Walk*>(arg)->keys.push_back((long)(intptr_t)e->key);
}

// A nonzero result puts a before b, so larger keys come first.
long later_key_first(t_hashtab_entry* a, t_hashtab_entry* b) { return a->key >= b->key; }

}  // namespace

struct OrderedKeysCase {
    const char* what;
    std::vector<long> stores;   // keys stored, in this order; a negative one is deleted
    std::vector<long> ordered;  // the keys as hashtab_getkeys_ordered gives them
};

// Keys in the order they were first stored, whatever slots they lie in: 61
// goes to slot 2 of 59, before 3 and 5 in a walk of the slots.
TEST(Hashtab, OrderedKeysComeAsTheyWereFirstStored)
{
    const OrderedKeysCase cases[] = {
        {"each stored once", {5, 61, 3}, {5, 61, 3}},
        {"a key stored again keeps its place", {5, 61, 3, 5, 61}, {5, 61, 3}},
        {"a key removed and stored again goes last", {5, 61, 3, -5, 5}, {61, 3, 5}},
        {"nothing stored", {}, {}},
    };
    for (const OrderedKeysCase& c : cases) {
        t_hashtab* x = hashtab_new(59);
        // The minus sign stands for a delete, so key 0 could be stored by a case but not deleted.
        // In the third case, -5 leaves 61 and 3, and the 5 stored after it goes behind them.
        for (long k : c.stores)
            if (k < 0)
                hashtab_delete(x, key(-k));
            else
                hashtab_storeflags(x, key(k), value(k), OBJ_FLAG_DATA);
        // Both variables start with junk that the call must overwrite, also for an empty table.
        // Unlike hashtab_getkeys, it does not take a count and pointer passed in as a caller's
        // array.
        long n = -1;
        t_symbol** keys = (t_symbol**)&n;
        ASSERT_EQ(hashtab_getkeys_ordered(x, &n, &keys), 0) << c.what;
        std::vector<long> got;
        for (long i = 0; i < n; i++)
            got.push_back((long)(intptr_t)keys[i]);
        EXPECT_EQ(got, c.ordered) << c.what;
        if (c.ordered.empty()) {
            EXPECT_EQ(keys, nullptr) << c.what;
        }
        sysmem_freeptr(keys);
        object_free(x);
    }
}

TEST_F(HashtabOwnership, FunallMayDeleteTheEntryItIsGiven)
{
    t_hashtab* x = hashtab_new(3);
    for (long k = 0; k < 7; ++k)
        hashtab_store(x, key(k), &counted_new(k)->ob);
    Walk w{x, {}};
    EXPECT_EQ(hashtab_funall(x, delete_visited, &w), 0);
    // Slot 0 holds 0, 3 and 6, slot 1 holds 1 and 4, slot 2 holds 2 and 5. The walk has to know
    // its next entry before it calls the function, or it would stop or go astray at the first
    // delete.
    EXPECT_EQ(w.keys, (std::vector<long>{0, 3, 6, 1, 4, 2, 5}));
    EXPECT_EQ(hashtab_getsize(x), 0);
    EXPECT_EQ(counted_frees(), 7);
    object_free(x);
}

TEST(Hashtab, SortedWalksFollowTheCompare)
{
    t_hashtab* x = hashtab_new(3);
    t_hashtab* y = hashtab_new(5);
    for (long k : {2, 5, 1})
        hashtab_storelong(x, key(k), k);
    for (long k : {4, 3})
        hashtab_storelong(y, key(k), k);
    Walk w{x, {}};
    // A walk of the slots would give 1, 2, 5 here, so the order can only come from the compare.
    hashtab_funall_sorted(x, record_key, &w, later_key_first);
    EXPECT_EQ(w.keys, (std::vector<long>{5, 2, 1}));
    w.keys.clear();
    // Both tables are sorted as one sequence, so keys of y fall between those of x and do not
    // follow after them.
    hashtab_merge_funall_sorted(x, y, record_key, &w, later_key_first);
    EXPECT_EQ(w.keys, (std::vector<long>{5, 4, 3, 2, 1}));
    // The entries are still the tables'.
    EXPECT_EQ(hashtab_getsize(x), 3);
    EXPECT_EQ(hashtab_getsize(y), 2);
    object_free(x);
    object_free(y);
}

TEST(Hashtab, ToLinklistAppendsValuesOrEntries)
{
    t_hashtab* x = hashtab_new(3);
    hashtab_storelong(x, key(2), 20);
    hashtab_storelong(x, key(3), 30);
    // Given no list, the call makes one, which the caller then owns.
    t_linklist* values = hashtab_tolinklist(x, nullptr);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(linklist_getsize(values), 2);
    // Key 3 lies in slot 0 and key 2 in slot 2, so 30 comes first although it was stored last.
    EXPECT_EQ(linklist_getindex(values, 0), (void*)30);
    linklist_chuck(values);
    t_linklist* entries = linklist_new();
    EXPECT_EQ(hashtab_entriestolinklist(x, entries), entries);
    EXPECT_EQ(static_cast<t_hashtab_entry*>(linklist_getindex(entries, 1))->key, key(2));
    // These entries belong to the table, so the list is chucked: freeing it with its contents
    // would take them away before the table is freed.
    linklist_chuck(entries);
    object_free(x);
}

namespace {

// A nonzero result ends the search, with this value as the one found.
long is_arg(t_object* v, void* arg) { return v == arg; }

// Adds up ids rather than counting calls, so the sum also shows which objects were reached. The
// argument has to point at a long.
void count_object(t_object* v, void* arg) { *static_cast<long*>(arg) += counted_id(v); }

}  // namespace

TEST_F(HashtabOwnership, FindFirstObjfunallAndMethodallReachValidObjectsOnly)
{
    t_hashtab* x = hashtab_new(0);
    Counted* objects[3];
    for (long k = 1; k <= 3; ++k)
        hashtab_store(x, key(k), &(objects[k - 1] = counted_new(k * 10))->ob);
    hashtab_storelong(x, key(4), 99);
    static long plain[4];
    // Readable memory without an object's magic word, stored with no data flag: the check of the
    // value itself has to rule it out.
    hashtab_store(x, key(5), (t_object*)plain);

    void* found = nullptr;
    EXPECT_EQ(hashtab_findfirst(x, &found, is_arg, objects[1]), 0);
    EXPECT_EQ(found, objects[1]);
    EXPECT_EQ(hashtab_findfirst(x, &found, is_arg, nullptr), -1);
    EXPECT_EQ(found, nullptr);
    // A matching value exists, but without an out pointer the search fails.
    EXPECT_EQ(hashtab_findfirst(x, nullptr, is_arg, objects[1]), -1);

    // A data word is never taken for an object, whatever it points at.
    hashtab_storelong(x, key(6), (t_atom_long)(intptr_t)objects[0]);

    long sum = 0;
    EXPECT_EQ(hashtab_objfunall(x, count_object, &sum), 0);
    // 10 + 20 + 30. Key 6 points at the first object as well, and taking it for an object would
    // give 70.
    EXPECT_EQ(sum, 60);

    counted_pings() = 0;
    t_symbol* ping = gensym("ping");
    EXPECT_EQ(hashtab_methodall(x, ping, (void*)3), 0);
    // Each of the three objects adds the 3 it was sent; under the reference flag below each adds
    // 1, giving 12.
    EXPECT_EQ(counted_pings(), 9);
    // Data and memory stop forwarding; a reference does not.
    hashtab_flags(x, OBJ_FLAG_REF);
    hashtab_methodall(x, ping, (void*)1);
    EXPECT_EQ(counted_pings(), 12);
    // Key 1 drops out through its own flag, so with the table's flags at 0 two objects answer and
    // the total goes from 12 to 14.
    hashtab_keyflags(x, key(1), OBJ_FLAG_DATA);
    hashtab_flags(x, 0);
    hashtab_methodall(x, ping, (void*)1);
    EXPECT_EQ(counted_pings(), 14);
    hashtab_flags(x, OBJ_FLAG_MEMORY);
    hashtab_methodall(x, ping, (void*)1);
    EXPECT_EQ(counted_pings(), 14);
    hashtab_flags(x, 0);
    // Both flags must be cleared before the free: the entry's would keep the first object alive,
    // and the table's would have objects released as plain memory blocks.
    hashtab_keyflags(x, key(1), 0);
    object_free(x);
    EXPECT_EQ(counted_frees(), 3);
}

TEST(Hashtab, EntriesAnswerForwardAndObjfunAsMethods)
{
    counted_pings() = 0;
    counted_frees() = 0;
    t_hashtab* x = hashtab_new(0);
    hashtab_store(x, key(1), &counted_new(5)->ob);
    t_hashtab_entry* e = nullptr;
    ASSERT_EQ(hashtab_lookupentry(x, key(1), &e), 0);
    // The entry passes the message on to its value, which adds the 4 to the pings.
    object_method(e, gensym("forward"), gensym("ping"), (void*)4);
    EXPECT_EQ(counted_pings(), 4);
    long sum = 0;
    object_method(e, gensym("objfun"), (void*)count_object, &sum);
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(object_method(x, gensym("class_hashtab")), (void*)1);
    // This 1 is the number of entries returned as a pointer, while the 1 above is a plain yes to
    // the class question.
    EXPECT_EQ(object_method(x, gensym("getsize")), (void*)1);
    object_free(x);
}

TEST(Hashtab, ReadOnlyReachesExistingAndLaterSlots)
{
    t_hashtab* x = hashtab_new(3);
    hashtab_storelong(x, key(0), 0);
    hashtab_readonly(x, 1);
    // Slot 1 gets its list only now and takes the setting from the table. Storing still works, and
    // slot 2 has no list at all when the setting is changed back.
    hashtab_storelong(x, key(1), 1);
    EXPECT_EQ(x->slots[0]->readonly, 1);
    EXPECT_EQ(x->slots[1]->readonly, 1);
    hashtab_readonly(x, 0);
    EXPECT_EQ(x->slots[1]->readonly, 0);
    object_free(x);
}

TEST(Hashtab, PrintPostsTheStatistics)
{
    t_hashtab* x = hashtab_new(3);
    // 0, 3 and 6 share slot 0 and 2 goes to slot 2. The average is taken over the two slots in
    // use, 4 / 2, not over all three.
    for (long k : {0, 3, 6, 2})
        hashtab_storelong(x, key(k), k);
    PostCapture cap;
    hashtab_print(x);
    const std::vector<std::string> expected = {
        "slot[0] contains 3 entries",
        "slot[2] contains 1 entries",
        "total size is 4 entries",
        "using 2 out of 3 slots",
        "average entries per non-empty slot is 2.000000",
        "maximum entries in a slot is 3",
    };
    EXPECT_EQ(cap.texts(), expected);

    cap.clear();
    hashtab_clear(x);
    hashtab_print(x);
    // With no slot in use the average is given as 0 instead of dividing by zero.
    const std::vector<std::string> empty = {
        "total size is 0 entries",
        "using 0 out of 3 slots",
        "average entries per non-empty slot is 0.000000",
        "maximum entries in a slot is 0",
    };
    EXPECT_EQ(cap.texts(), empty);
    object_free(x);
}

TEST(Hashtab, TwoThreadsStoringIntoOneTableLoseNothing)
{
    constexpr long kEach = 3000;
    struct Job {
        t_hashtab* table;
        long first;
    };
    // Few slots, so both threads keep meeting in the same slot lists, and
    // every slot starts empty, so they race to make them too.
    t_hashtab* x = hashtab_new(7);
    auto work = [](void* arg) -> void* {
        auto* job = static_cast<Job*>(arg);
        for (long i = 0; i < kEach; ++i) {
            // One thread gets 1, 3, 5 up to 5999 and the other 2, 4, 6 up to 6000. No key is
            // shared, so the final values do not depend on timing.
            long k = job->first + 2 * i;
            hashtab_storelong(job->table, key(k), k);
            // Every fourth key is stored a second time with its sign changed, so replacing runs
            // alongside inserting.
            if (i % 4 == 0)
                hashtab_storelong(job->table, key(k), -k);
        }
        return nullptr;
    };
    Job jobs[2] = {{x, 1}, {x, 2}};
    t_systhread threads[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(systhread_create(work, &jobs[i], 0, 0, 0, &threads[i]), 0);
    // Both threads must have ended before the table is read, and before jobs, which they point
    // into, goes out of scope.
    for (t_systhread& t : threads)
        systhread_join(t, nullptr);
    EXPECT_EQ(hashtab_getsize(x), 2 * kEach);
    long wrong = 0;
    for (long k = 1; k <= 2 * kEach; ++k) {
        t_atom_long v = 0;
        // Gets the loop index back from the key: 9 and 10 both give 4, a multiple of 4, so -9 and
        // -10 are expected, while 3 gives 1 and keeps its sign.
        long i = (k - 1) / 2;
        if (hashtab_lookuplong(x, key(k), &v) != 0 || v != (i % 4 == 0 ? -k : k))
            wrong++;
    }
    EXPECT_EQ(wrong, 0);
    object_free(x);
}
