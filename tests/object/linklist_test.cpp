// linklist_test.cpp: order, ownership, walks that remove what they visit,
// the merge sort's compare contract and the print text of the linklist.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "object/container_test_support.h"
#include "object/containers_internal.h"
#include "support/post_capture.h"

namespace {

// Checks the linklist by building small lists, changing them and comparing the whole chain
// afterwards. The value tests carry integers cast to pointers, so num and unword convert at the
// edges and no object has to exist. expect_chain then holds an index walk, a walk over the prev
// links and the stored count against one expected vector. The LinklistOwnership tests put Counted
// objects in the list instead and read from the shared counted_frees counter what was released.
// Walk tests hand their state to the callbacks through the void* argument.
void* num(long n) { return (void*)(intptr_t)n; }
long unword(void* p) { return (long)(intptr_t)p; }

// A list of plain numbers: the data flag keeps the list from treating them
// as objects.
t_linklist* numbers(std::initializer_list<long> values)
{
    // The caller owns the returned list and ends it with object_free. The flag is set while the
    // list is still empty, so no number is ever held by a list that would try to release it as an
    // object.
    t_linklist* x = linklist_new();
    linklist_flags(x, OBJ_FLAG_DATA);
    for (long v : values)
        linklist_append(x, num(v));
    return x;
}

// Goes through linklist_getindex for each position up to the reported size, not through the links.
// num(0) is a null pointer, so a stored zero and a null answer both read as 0 here.
std::vector<long> contents(t_linklist* x)
{
    std::vector<long> out;
    for (long i = 0; i < linklist_getsize(x); ++i)
        out.push_back(unword(linklist_getindex(x, i)));
    return out;
}

// The chain read both ways, so a broken prev link shows too.
std::vector<long> backwards(t_linklist* x)
{
    // Reads the tail and prev fields directly and takes no lock, so no other thread may be
    // changing the list. An empty list has a null tail and gives an empty vector.
    std::vector<long> out;
    for (t_llelem* e = x->tail; e; e = e->prev)
        out.push_back(unword(e->thing));
    return out;
}

// contents stops at the reported size while backwards runs until the links end, so a count that
// disagrees with the chain fails at least one check. For an expected {9, 1, 2} the backward walk
// has to give {2, 1, 9}.
void expect_chain(t_linklist* x, const std::vector<long>& expected)
{
    EXPECT_EQ(contents(x), expected);
    std::vector<long> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(backwards(x), reversed);
    EXPECT_EQ(linklist_getsize(x), (t_atom_long)expected.size());
}

class LinklistOwnership : public ::testing::Test {
protected:
    // The counter outlives a test, so it is zeroed before each one. Tests that loop over several
    // cases zero it again inside the loop, since SetUp runs once for the whole loop.
    void SetUp() override { counted_frees() = 0; }
};

}  // namespace

TEST(Linklist, InsertIndexPlacesTheItemAndAnswersItsIndex)
{
    struct Case {
        std::initializer_list<long> start;
        long index;
        t_atom_long answer;
        std::vector<long> after;
    };
    // Indexes outside the list are clamped, and the answer is the index the item really got:
    // asking for 5 in a list of three answers 3, asking for -1 answers 0. Index 3 there equals the
    // size and also appends.
    const Case cases[] = {
        {{}, 0, 0, {9}},
        {{1, 2, 3}, 5, 3, {1, 2, 3, 9}},
        {{1, 2, 3}, 3, 3, {1, 2, 3, 9}},
        {{1, 2, 3}, -1, 0, {9, 1, 2, 3}},
        {{1, 2, 3}, 0, 0, {9, 1, 2, 3}},
        {{1, 2, 3}, 1, 1, {1, 9, 2, 3}},
        {{1, 2, 3}, 2, 2, {1, 2, 9, 3}},
    };
    for (const Case& c : cases) {
        t_linklist* x = numbers(c.start);
        EXPECT_EQ(linklist_insertindex(x, num(9), c.index), c.answer) << c.index;
        expect_chain(x, c.after);
        object_free(x);
    }
}

TEST(Linklist, RotateMovesElementsAcrossTheEnds)
{
    struct Case {
        std::initializer_list<long> start;
        long n;
        std::vector<long> after;
    };
    // A positive n takes elements from the tail to the head, a negative one goes the other way,
    // and n counts modulo the size. With three elements 4 acts like 1, and -5 also acts like 1
    // because -5 + 6 = 1. The empty list matters because it has no size to take a remainder by.
    const Case cases[] = {
        {{}, 1, {}},
        {{1}, 1, {1}},
        {{1}, -3, {1}},
        {{1, 2, 3}, 1, {3, 1, 2}},
        {{1, 2, 3}, -1, {2, 3, 1}},
        {{1, 2, 3}, 2, {2, 3, 1}},
        {{1, 2, 3}, 3, {1, 2, 3}},
        {{1, 2, 3}, 4, {3, 1, 2}},
        {{1, 2, 3}, -5, {3, 1, 2}},
        {{1, 2, 3}, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        t_linklist* x = numbers(c.start);
        linklist_rotate(x, c.n);
        expect_chain(x, c.after);
        object_free(x);
    }
}

namespace {

// Items are tens and units: the tens are the sort key, the units tell equal
// keys apart.
long before_or_equal(void* a, void* b) { return unword(a) / 10 <= unword(b) / 10; }
// Answers no both ways for equal keys: 11 and 12 share key 1, so neither is before the other. A
// merge that keeps the left item only on a yes then takes the right one first.
long strictly_before(void* a, void* b) { return unword(a) / 10 < unword(b) / 10; }
// Compares the whole number, for the tests where the units are not a separate mark.
long before_or_equal_value(void* a, void* b) { return unword(a) <= unword(b); }

}  // namespace

TEST(Linklist, SortKeepsEqualItemsInOrderOnlyWithABeforeOrEqualCompare)
{
    struct Case {
        std::initializer_list<long> start;
        t_cmpfn cmp;
        std::vector<long> after;
    };
    // The strict case {21, 11, 22, 12} traces like this: the pairs merge to {11, 21} and {12, 22}.
    // Then 11 against 12 is a no, so 12 goes first and 11 follows; 21 against 22 is a no, so 22
    // goes before 21. The result is {12, 11, 22, 21}.
    const Case cases[] = {
        {{30, 10, 20}, before_or_equal, {10, 20, 30}},
        {{11, 12}, before_or_equal, {11, 12}},
        {{11, 12}, strictly_before, {12, 11}},
        {{21, 11, 22, 12}, before_or_equal, {11, 12, 21, 22}},
        // Equal items of the right run move ahead at every merge.
        {{21, 11, 22, 12}, strictly_before, {12, 11, 22, 21}},
        {{}, before_or_equal, {}},
        {{10}, strictly_before, {10}},
    };
    for (const Case& c : cases) {
        t_linklist* x = numbers(c.start);
        linklist_sort(x, c.cmp);
        expect_chain(x, c.after);
        // Asked with before_or_equal whichever compare did the sort. {12, 11} is in key order, but
        // its equal neighbours would get a no from strictly_before.
        EXPECT_EQ(linklist_issorted(x, before_or_equal), 1);
        object_free(x);
    }
}

TEST(Linklist, SortIsAStableSortForEveryLength)
{
    // Lengths around the powers of two exercise the short last runs.
    for (long n = 1; n <= 70; ++n) {
        std::vector<long> values;
        // 7919 % 5 is 4, so the keys cycle through 0, 4, 3, 2, 1 and repeat from the sixth item
        // on. The units are i % 10, so i = 0 and i = 5 give 0 and 5: equal to the sort, different
        // to expect_chain. That difference is what makes a lost order visible.
        for (long i = 0; i < n; ++i)
            values.push_back(((i * 7919) % 5) * 10 + (i % 10));
        // Built by hand because numbers takes an initializer_list, which cannot be made from a
        // vector of run-time length.
        t_linklist* x = linklist_new();
        linklist_flags(x, OBJ_FLAG_DATA);
        for (long v : values)
            linklist_append(x, num(v));
        linklist_sort(x, before_or_equal);
        // The reference result. std::stable_sort needs a strict less-than, while linklist_sort
        // keeps equal items in order only with before-or-equal, so the two compares differ
        // although the key is the same.
        std::stable_sort(values.begin(), values.end(),
                         [](long a, long b) { return a / 10 < b / 10; });
        expect_chain(x, values);
        object_free(x);
    }
}

TEST(Linklist, InsertSortedAndIsSortedShareTheSortContract)
{
    t_linklist* x = numbers({});
    const long in[] = {5, 1, 4, 1, 3};
    for (long v : in)
        linklist_insert_sorted(x, num(v), before_or_equal_value);
    expect_chain(x, {1, 1, 3, 4, 5});
    // The list is {1, 1, 3, 4, 5}, so 2 lands after both ones at index 2. It then holds six items,
    // and 9 goes to the end at index 6.
    EXPECT_EQ(linklist_insert_sorted(x, num(2), before_or_equal_value), 2);
    EXPECT_EQ(linklist_insert_sorted(x, num(9), before_or_equal_value), 6);
    EXPECT_EQ(linklist_issorted(x, before_or_equal_value), 1);
    // Exchanges the first 1 with the 9 at the end, which breaks the order at both ends. The null
    // list in the check after it counts as sorted.
    linklist_swap(x, 0, 6);
    EXPECT_EQ(linklist_issorted(x, before_or_equal_value), 0);
    EXPECT_EQ(linklist_issorted(nullptr, before_or_equal_value), 1);
    object_free(x);
}

TEST(Linklist, ReorderingByItemAndIndex)
{
    t_linklist* x = numbers({1, 2, 3, 4});
    ASSERT_NE(linklist_insertbeforeobjptr(x, num(7), num(1)), nullptr);
    ASSERT_NE(linklist_insertafterobjptr(x, num(8), num(4)), nullptr);
    // 42 is not in the list, so there is no place to insert and the answer is null. The chain
    // check that follows shows that 9 was not added somewhere else instead.
    EXPECT_EQ(linklist_insertafterobjptr(x, num(9), num(42)), nullptr);
    expect_chain(x, {7, 1, 2, 3, 4, 8});

    EXPECT_NE(linklist_movebeforeobjptr(x, num(8), num(7)), nullptr);
    EXPECT_NE(linklist_moveafterobjptr(x, num(7), num(4)), nullptr);
    EXPECT_EQ(linklist_moveafterobjptr(x, num(42), num(4)), nullptr);
    // The item is its own anchor here. Code that unlinked the item before looking up the anchor
    // would find nothing, so this call has to answer the item's own element and leave the order
    // alone.
    t_llelem* same = linklist_movebeforeobjptr(x, num(2), num(2));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(unword(same->thing), 2);
    expect_chain(x, {8, 1, 2, 3, 4, 7});

    linklist_swap(x, 0, 5);
    // One index out of range makes the whole swap a no-op; element 1 stays where it is.
    linklist_swap(x, 1, 99);
    expect_chain(x, {7, 1, 2, 3, 4, 8});
    linklist_reverse(x);
    expect_chain(x, {8, 4, 3, 2, 1, 7});
    // 3 sits at index 2 at this point, so the 0 reports success and is not a position.
    EXPECT_EQ(linklist_substitute(x, num(3), num(33)), 0);
    expect_chain(x, {8, 4, 33, 2, 1, 7});
    EXPECT_EQ(linklist_objptr2index(x, num(33)), 2);
    EXPECT_EQ(linklist_objptr2index(x, num(3)), -1);
    EXPECT_EQ(linklist_getindex(x, -1), nullptr);
    EXPECT_EQ(linklist_getindex(x, 6), nullptr);
    object_free(x);
}

TEST(Linklist, ShuffleKeepsEveryItem)
{
    t_linklist* x = numbers({1, 2, 3, 4, 5, 6, 7, 8});
    linklist_shuffle(x);
    std::vector<long> items = contents(x);
    // The shuffled order cannot be predicted, so the items are sorted before the compare. That
    // proves none was lost or doubled, and the backward length shows that the prev links still
    // reach all eight.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(backwards(x).size(), 8u);
    object_free(x);
}

TEST(Linklist, NextPrevAndLastStepThroughTheItems)
{
    t_linklist* x = numbers({1, 2, 3});
    void* out = num(-1);
    EXPECT_EQ(linklist_last(x, &out), 0);
    EXPECT_EQ(unword(out), 3);
    linklist_next(x, num(3), &out);
    EXPECT_EQ(out, nullptr);
    linklist_prev(x, num(1), &out);
    EXPECT_EQ(out, nullptr);
    // An item that is not in the list gives the same null as stepping past an end, so callers
    // cannot tell the two apart from the output.
    linklist_next(x, num(42), &out);
    EXPECT_EQ(out, nullptr);

    std::vector<long> forward;
    // The same variable is passed by value and as the output, and the walk ends when null is
    // written to it. This works for 1 to 3 only because none of them is the null pointer; num(0)
    // would end the loop early.
    for (void* item = linklist_getindex(x, 0); item; linklist_next(x, item, &item))
        forward.push_back(unword(item));
    EXPECT_EQ(forward, (std::vector<long>{1, 2, 3}));
    std::vector<long> back;
    void* item = nullptr;
    for (linklist_last(x, &item); item; linklist_prev(x, item, &item))
        back.push_back(unword(item));
    EXPECT_EQ(back, (std::vector<long>{3, 2, 1}));

    // A removed element is no longer the cached one.
    linklist_last(x, &out);
    // Index 2 holds 3. With it gone, 2 is the tail, so the next step must answer null and not the
    // removed 3.
    linklist_chuckindex(x, 2);
    linklist_next(x, num(2), &out);
    EXPECT_EQ(out, nullptr);

    t_linklist* empty = numbers({});
    out = num(-1);
    linklist_last(empty, &out);
    EXPECT_EQ(out, nullptr);
    object_free(empty);
    object_free(x);
}

namespace {

// Says yes to 0, which is a null pointer. The list below holds one at index 1, so the answer 3
// from linklist_findfirst shows that null items are passed over before the callback gets a say.
long is_even(void* item, void*) { return unword(item) % 2 == 0; }
long equals_arg(void* item, void* arg) { return item == arg; }

}  // namespace

TEST(Linklist, FindFirstAndFindAllMatchNonNullItems)
{
    t_linklist* x = numbers({1, 0, 3, 4, 6});
    void* found = num(-1);
    EXPECT_EQ(linklist_findfirst(x, &found, is_even, nullptr), 3);
    EXPECT_EQ(unword(found), 4);
    EXPECT_EQ(linklist_findfirst(x, &found, equals_arg, num(5)), -1);
    EXPECT_EQ(found, nullptr);

    // Starts as a non-null value that points at nothing, to show that a search without matches
    // writes null and does not hand back an empty list.
    t_linklist* all = reinterpret_cast<t_linklist*>(num(-1));
    linklist_findall(x, &all, equals_arg, num(5));
    EXPECT_EQ(all, nullptr);
    linklist_findall(x, &all, is_even, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(contents(all), (std::vector<long>{4, 6}));
    EXPECT_EQ(linklist_getflags(all), 0);
    // The result list has no data flag, as the check before this shows, so object_free on it would
    // treat 4 and 6 as objects. Chucking releases the list alone.
    linklist_chuck(all);
    object_free(x);
}

TEST(Linklist, MakeArrayCopiesUpToTheCapacity)
{
    void* array[4] = {};
    t_linklist* empty = numbers({});
    EXPECT_EQ(linklist_makearray(empty, array, 4), -1);
    object_free(empty);

    t_linklist* x = numbers({1, 2, 3});
    EXPECT_EQ(linklist_makearray(x, nullptr, 4), -1);
    // A capacity of 2 copies two of the three items and answers 2. The array starts out all null,
    // so the null still in slot 2 proves nothing was written past the limit.
    EXPECT_EQ(linklist_makearray(x, array, 2), 2);
    EXPECT_EQ(unword(array[1]), 2);
    EXPECT_EQ(array[2], nullptr);
    EXPECT_EQ(linklist_makearray(x, array, 4), 3);
    EXPECT_EQ(unword(array[2]), 3);

    t_atom atoms[4];
    EXPECT_EQ(linklist_makeatomarray(x, 4, atoms), 3);
    EXPECT_EQ(atoms[0].type, A_OBJ);
    EXPECT_EQ(unword(atoms[2].value.w_obj), 3);
    object_free(x);
}

namespace {

// Shared by two callbacks that fill it differently: remove_visited puts the items themselves in
// seen, while nested_walk puts 1 there for each visit where the outer state was intact.
struct Visit {
    t_linklist* list;
    std::vector<long> seen;
    std::vector<long> iterating;
};

void remove_visited(void* item, void* arg)
{
    auto* v = static_cast<Visit*>(arg);
    v->seen.push_back(unword(item));
    v->iterating.push_back(linklist_isiterating(v->list));
    linklist_chuckobject(v->list, item);
}

void nested_walk(void* item, void* arg)
{
    auto* v = static_cast<Visit*>(arg);
    // Remembered before the inner walk, which moves list->current along the same list. Afterwards
    // the field must name this element again.
    t_llelem* current = v->list->current;
    Visit inner{v->list, {}, {}};
    linklist_funall(v->list, [](void*, void*) {}, &inner);
    // The inner walk leaves the iterating bit and the visited element as the
    // outer walk had them.
    v->iterating.push_back(linklist_isiterating(v->list));
    v->seen.push_back(v->list->current == current && current->thing == item);
}

long stop_at_three(void* item, void* arg)
{
    // Recorded before the answer is given, so the item that stops the walk is in the vector too.
    static_cast<std::vector<long>*>(arg)->push_back(unword(item));
    return unword(item) == 3;
}

}  // namespace

TEST(Linklist, FunallSurvivesRemovingTheVisitedItem)
{
    t_linklist* x = numbers({1, 2, 3, 4, 5});
    Visit v{x, {}, {}};
    EXPECT_EQ(linklist_funall(x, remove_visited, &v), 0);
    EXPECT_EQ(v.seen, (std::vector<long>{1, 2, 3, 4, 5}));
    // Parentheses give five ones here; braces would give the two values 5 and 1.
    EXPECT_EQ(v.iterating, (std::vector<long>(5, 1)));
    EXPECT_EQ(linklist_getsize(x), 0);
    EXPECT_EQ(linklist_isiterating(x), 0);
    object_free(x);
}

TEST(Linklist, NestedWalksRestoreTheOuterWalksState)
{
    t_linklist* x = numbers({1, 2});
    Visit v{x, {}, {}};
    linklist_funall(x, nested_walk, &v);
    EXPECT_EQ(v.seen, (std::vector<long>{1, 1}));
    EXPECT_EQ(v.iterating, (std::vector<long>{1, 1}));
    EXPECT_EQ(linklist_isiterating(x), 0);
    EXPECT_EQ(x->current, nullptr);
    object_free(x);
}

TEST(Linklist, FunallBreakStopsAtTheFirstYes)
{
    t_linklist* x = numbers({1, 2, 3, 4});
    std::vector<long> seen;
    EXPECT_EQ(linklist_funall_break(x, stop_at_three, &seen), 1);
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
    seen.clear();
    EXPECT_EQ(linklist_funall_break(x, equals_arg, num(9)), 0);
    EXPECT_EQ(linklist_isiterating(x), 0);
    object_free(x);
}

void* twice(void* item, void*) { return num(unword(item) * 2); }

TEST(Linklist, FunIndexCallsOnTheIndexedItem)
{
    t_linklist* x = numbers({4, 5});
    EXPECT_EQ(unword(linklist_funindex(x, 1, (method)twice, nullptr)), 10);
    EXPECT_EQ(linklist_funindex(x, 2, (method)twice, nullptr), nullptr);
    object_free(x);
}

TEST(Linklist, NullListAnswersFailureWithoutDoingAnything)
{
    // Starts non-null so that the null seen after linklist_findfirst must have been written by the
    // call, even though it had no list to search.
    void* out = num(1);
    EXPECT_EQ(linklist_getsize(nullptr), 0);
    EXPECT_EQ(linklist_append(nullptr, num(1)), -1);
    EXPECT_EQ(linklist_insertindex(nullptr, num(1), 0), -1);
    EXPECT_EQ(linklist_getindex(nullptr, 0), nullptr);
    EXPECT_EQ(linklist_objptr2index(nullptr, num(1)), -1);
    EXPECT_EQ(linklist_deleteindex(nullptr, 0), -1);
    EXPECT_EQ(linklist_chuckptr(nullptr, nullptr), -1);
    EXPECT_EQ(linklist_findfirst(nullptr, &out, is_even, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(linklist_getflags(nullptr), 0);
    linklist_clear(nullptr);
    linklist_sort(nullptr, before_or_equal);
    linklist_chuck(nullptr);
}

TEST(Linklist, OutOfRangeIndexesReachNoElement)
{
    t_linklist* x = numbers({1, 2});
    EXPECT_EQ(linklist_deleteindex(x, 2), -1);
    EXPECT_EQ(linklist_deleteindex(x, -1), -1);
    EXPECT_EQ(linklist_chuckindex(x, 5), -1);
    EXPECT_EQ(linklist_deleteobject(x, num(3)), -1);
    // Removal by index answers the index removed: 1, then 0. The list is then empty, and chucking
    // element 0 has nothing to work on.
    EXPECT_EQ(linklist_chuckindex(x, 1), 1);
    EXPECT_EQ(linklist_deleteindex(x, 0), 0);
    EXPECT_EQ(linklist_chuckptr(x, linklist_index2ptr(x, 0)), -1);
    object_free(x);
}

TEST(Linklist, ElementLevelFunctionsLinkAndCount)
{
    t_linklist* x = numbers({1, 3});
    t_llelem* three = linklist_objptr2nodeptr(x, num(3));
    t_llelem* two = linklist_insertptr(x, num(2), three);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(linklist_ptr2index(x, two), 1);
    EXPECT_EQ(linklist_index2ptr(x, 2), three);
    // The removed element comes back still allocated, so the same pointer can be linked in again.
    // three goes back at the end and zero moves to the front this way.
    EXPECT_EQ(linklist_removenode(x, three), three);
    EXPECT_EQ(linklist_appendnode(x, three), three);
    t_llelem* zero = linklist_insertptr(x, num(0), nullptr);
    EXPECT_EQ(linklist_removenode(x, zero), zero);
    EXPECT_EQ(linklist_insertnodeindex(x, zero, 0), zero);
    expect_chain(x, {0, 1, 2, 3});
    // Removal by element answers how many are left, not an index: two sits at index 2 of four
    // elements and the answer is 3.
    EXPECT_EQ(linklist_deleteptr(x, two), 3);
    EXPECT_EQ(linklist_chuckptr(x, zero), 2);
    expect_chain(x, {1, 3});
    // 3 is already present, so the count stays at 2; adding 4 brings it to 3. Both answers match
    // the count after the call.
    EXPECT_EQ(linklist_append_unique(x, num(3)), 2);
    EXPECT_EQ(linklist_append_unique(x, num(4)), 3);
    linklist_objptrflags(x, num(4), OBJ_FLAG_REF);
    EXPECT_EQ(linklist_getobjptrflags(x, num(4)), OBJ_FLAG_REF);
    EXPECT_EQ(linklist_getobjptrflags(x, num(9)), 0);
    object_free(x);
}

TEST_F(LinklistOwnership, DefaultListFreesItsObjectsAndChuckDoesNot)
{
    t_linklist* x = linklist_new();
    Counted* a = counted_new(1);
    Counted* b = counted_new(2);
    Counted* c = counted_new(3);
    linklist_append(x, a);
    linklist_append(x, b);
    linklist_append(x, c);
    EXPECT_EQ(linklist_chuckindex(x, 0), 0);
    EXPECT_EQ(counted_frees(), 0);
    EXPECT_EQ(linklist_deleteindex(x, 0), 0);
    EXPECT_EQ(counted_frees(), 1);
    EXPECT_EQ(linklist_deleteobject(x, c), 0);
    EXPECT_EQ(counted_frees(), 2);
    // a was chucked earlier, so the test still owns it. Handing it back lets the final object_free
    // release it, which brings the count from 2 to 3 with each object freed once.
    linklist_append(x, a);
    object_free(x);
    EXPECT_EQ(counted_frees(), 3);
}

TEST_F(LinklistOwnership, FlagsDecideWhatIsReleased)
{
    struct Case {
        long list_flags;
        long elem_flags;
        long freed;
    };
    const Case cases[] = {
        {0, 0, 1},
        {OBJ_FLAG_REF, 0, 0},
        {OBJ_FLAG_DATA, 0, 0},
        {0, OBJ_FLAG_REF, 0},
        {0, OBJ_FLAG_DATA, 0},
        // Memory counts only on the list.
        {0, OBJ_FLAG_MEMORY, 1},
    };
    for (const Case& c : cases) {
        counted_frees() = 0;
        t_linklist* x = linklist_new();
        linklist_flags(x, c.list_flags);
        Counted* item = counted_new();
        linklist_append(x, item);
        linklist_objptrflags(x, item, c.elem_flags);
        linklist_clear(x);
        EXPECT_EQ(counted_frees(), c.freed) << c.list_flags << " " << c.elem_flags;
        EXPECT_EQ(linklist_getsize(x), 0);
        object_free(x);
        // Items the list did not release still belong to the test. Those it did release must not
        // be touched again.
        if (!c.freed)
            object_free(item);
    }
}

TEST_F(LinklistOwnership, MemoryListsFreeBlocksAndPointersWithoutMagicAreLeftAlone)
{
    t_linklist* blocks = linklist_new();
    linklist_flags(blocks, OBJ_FLAG_MEMORY);
    linklist_append(blocks, sysmem_newptr(40));
    linklist_append(blocks, sysmem_newptr(8));
    EXPECT_EQ(linklist_deleteindex(blocks, 0), 0);
    object_free(blocks);

    // Not an object: no free, and no bad-object line either.
    static long plain[4] = {1, 2, 3, 4};
    // Opened before the list exists, so a line posted during append or free would be caught.
    PostCapture cap;
    t_linklist* x = linklist_new();
    linklist_append(x, plain);
    linklist_append(x, nullptr);
    object_free(x);
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(plain[1], 2);
}

TEST_F(LinklistOwnership, ChuckFreesTheListButNoItem)
{
    t_linklist* x = linklist_new();
    Counted* a = counted_new();
    linklist_append(x, a);
    linklist_chuck(x);
    EXPECT_EQ(counted_frees(), 0);
    // Reads the item after its list is gone: an intact magic means it is still a live object that
    // the caller must free.
    EXPECT_EQ(a->ob.magic, KIV_OBJECT_MAGIC);
    object_free(a);
    EXPECT_EQ(counted_frees(), 1);
}

namespace {

long has_odd_id(void* item, void*) { return counted_id(item) % 2; }

}  // namespace

TEST_F(LinklistOwnership, PruneRemovesMatchesAndKeepsItemsOnlyWhenAsked)
{
    for (long keep : {0L, 1L}) {
        counted_frees() = 0;
        t_linklist* x = linklist_new();
        Counted* items[4];
        for (long i = 0; i < 4; ++i)
            linklist_append(x, items[i] = counted_new(i));
        // Ids run from 0 to 3, so items 1 and 3 match and items[2] moves up to index 1. With keep
        // set, those two pass to the test, which frees them below.
        linklist_prune(x, has_odd_id, nullptr, keep);
        EXPECT_EQ(linklist_getsize(x), 2);
        EXPECT_EQ(linklist_getindex(x, 1), items[2]);
        EXPECT_EQ(counted_frees(), keep ? 0 : 2) << keep;
        EXPECT_EQ(linklist_isiterating(x), 0);
        object_free(x);
        if (keep) {
            object_free(items[1]);
            object_free(items[3]);
        }
    }
}

TEST_F(LinklistOwnership, DeleteObjRangeRemovesConsecutiveElements)
{
    t_linklist* x = linklist_new();
    Counted* items[4];
    for (long i = 0; i < 4; ++i)
        linklist_append(x, items[i] = counted_new(i));
    // The null entry ends the range. The two items stand next to each other in the list, in this
    // order.
    void* range[] = {items[1], items[2], nullptr};
    linklist_deleteobjrange(x, range);
    EXPECT_EQ(counted_frees(), 2);
    EXPECT_EQ(linklist_getsize(x), 2);
    EXPECT_EQ(linklist_getindex(x, 1), items[3]);
    object_free(x);
}

TEST_F(LinklistOwnership, MethodallSendsToEachObjectUnlessTheListHoldsData)
{
    t_linklist* x = linklist_new();
    for (long i = 0; i < 3; ++i)
        linklist_append(x, counted_new(i));
    linklist_append(x, nullptr);
    t_symbol* ping = gensym("ping");
    counted_pings() = 0;
    linklist_methodall(x, ping, num(2));
    // Three objects times 2 gives 6, and the null item at the end is skipped. The single send of 5
    // below brings the total to 11, where it must stay once the list holds data or memory.
    EXPECT_EQ(counted_pings(), 6);
    EXPECT_EQ(linklist_methodindex(x, 1, ping, num(5)), linklist_getindex(x, 1));
    EXPECT_EQ(counted_pings(), 11);
    EXPECT_EQ(linklist_methodindex(x, 3, ping, num(5)), nullptr);

    for (long flags : {(long)OBJ_FLAG_DATA, (long)OBJ_FLAG_MEMORY}) {
        linklist_flags(x, flags);
        linklist_methodall(x, ping, num(2));
        EXPECT_EQ(linklist_methodindex(x, 0, ping, num(2)), nullptr);
        EXPECT_EQ(counted_pings(), 11);
    }
    // The loop leaves the memory flag set. It has to go before the free, or the objects would be
    // released as raw blocks and the count of 3 would not be reached.
    linklist_flags(x, 0);
    object_free(x);
    EXPECT_EQ(counted_frees(), 3);
}

TEST(Linklist, ReadOnlyListsWorkWithoutTheLock)
{
    t_linklist* x = numbers({3, 1, 2});
    linklist_readonly(x, 1);
    // Held by another party: a read-only list never asks for it.
    systhread_mutex_lock(x->lock);
    linklist_append(x, num(0));
    linklist_sort(x, before_or_equal_value);
    EXPECT_EQ(contents(x), (std::vector<long>{0, 1, 2, 3}));
    systhread_mutex_unlock(x->lock);
    // The read-only state does not show up among the flags.
    EXPECT_EQ(linklist_getflags(x), OBJ_FLAG_DATA);
    object_free(x);
}

TEST(Linklist, PrintPostsTheListAndEachItem)
{
    // Items are printed in hex without a prefix, so 0x1f appears as 1f. The list, head and tail
    // lines hold addresses that differ from run to run, so their expected text is built from the
    // live list.
    t_linklist* x = numbers({0x1f, 7});
    PostCapture cap;
    linklist_print(x);
    char buf[64];
    std::vector<std::string> expected;
    std::snprintf(buf, sizeof buf, "linklist: %p", (void*)x);
    expected.push_back(buf);
    std::snprintf(buf, sizeof buf, "head: %p", (void*)x->head);
    expected.push_back(buf);
    std::snprintf(buf, sizeof buf, "tail: %p", (void*)x->tail);
    expected.push_back(buf);
    expected.push_back("count: 2");
    expected.push_back("readonly: 0");
    expected.push_back("flags: 2");
    expected.push_back("index[0]: 1f");
    expected.push_back("index[1]: 7");
    EXPECT_EQ(cap.texts(), expected);
    object_free(x);
}

TEST(Linklist, ThreadsAppendingToOneListLoseNothing)
{
    t_linklist* x = numbers({});
    constexpr long kEach = 2000;
    // Has no captures, which lets it convert to the plain function pointer a thread needs; kEach
    // is a constant and needs no capture.
    auto work = [](void* arg) -> void* {
        auto* list = static_cast<t_linklist*>(arg);
        for (long i = 0; i < kEach; ++i) {
            linklist_append(list, num(i));
            if (i % 3 == 0)
                linklist_chuckindex(list, 0);
        }
        return nullptr;
    };
    t_systhread threads[2];
    for (t_systhread& t : threads)
        ASSERT_EQ(systhread_create(work, x, 0, 0, 0, &t), 0);
    // Both threads must be finished before the size and the unlocked backward walk are read.
    for (t_systhread& t : threads)
        systhread_join(t, nullptr);
    // Each thread removes at i = 0, 3, ... 1998, which is 2002 / 3 = 667 times, leaving 2 * (2000
    // - 667) = 2666. Each one appends before it removes, so no removal can meet an empty list.
    const long removed_each = (kEach + 2) / 3;
    EXPECT_EQ(linklist_getsize(x), 2 * (kEach - removed_each));
    EXPECT_EQ(backwards(x).size(), (size_t)linklist_getsize(x));
    object_free(x);
}
