// atomarray_test.cpp: the atom array: exact-size storage, ownership of object
// atoms, cloning, argument replacement and the JSON blob.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atomarray.h"
#include "kiv/string_object.h"
#include "object/atomarray_internal.h"
#include "object/container_test_support.h"
#include "support/atom_builders.h"
#include "support/syslog_capture.h"

namespace {

// Ends an array the way the kernel does: object_free also frees the object atoms when flag 0x1 is
// set, so a test that sets the flag on an Array hands its objects over and must not free them
// itself.
struct ArrayFree {
    void operator()(t_atomarray* x) const { object_free(x); }
};
using Array = std::unique_ptr<t_atomarray, ArrayFree>;

// The vector dies when this returns while the tests go on reading the atoms, so the array has to
// hold atoms of its own. An empty vector is passed as an explicit null because data() of one may
// be anything.
Array make(std::vector<t_atom> atoms)
{
    return Array(atomarray_new((long)atoms.size(), atoms.empty() ? nullptr : atoms.data()));
}

// Reads the atoms in place through the pointer getatoms lends, so there is nothing to free. Each
// atom goes through atom_getlong, so this suits arrays of whole numbers only.
std::vector<t_atom_long> longs_of(t_atomarray* x)
{
    // Starting at -1 makes a failed getatoms yield an empty vector, since the loop then never
    // runs.
    long ac = -1;
    t_atom* av = nullptr;
    EXPECT_EQ(atomarray_getatoms(x, &ac, &av), 0);
    std::vector<t_atom_long> out;
    for (long i = 0; i < ac; i++)
        out.push_back(atom_getlong(av + i));
    return out;
}

using Longs = std::vector<t_atom_long>;

}  // namespace

TEST(Atomarray, MadeFromNothingIsEmpty)
{
    // A count of 2 without atoms to read is treated like 0 and -3: the array is made, but empty.
    const long counts[] = {0, -3, 2};
    for (long count : counts) {
        Array x(atomarray_new(count, nullptr));
        ASSERT_TRUE(x);
        long ac = -1;
        // A pointer that is not null beforehand shows that getatoms writes the null itself rather
        // than leaving the variable alone.
        t_atom* av = (t_atom*)1;
        EXPECT_EQ(atomarray_getatoms(x.get(), &ac, &av), 0);
        EXPECT_EQ(ac, 0) << count;
        EXPECT_EQ(av, nullptr) << count;
        EXPECT_EQ(atomarray_getflags(x.get()), 0);
    }
}

TEST(Atomarray, AppendingOneByOneKeepsTheOrder)
{
    Array x(atomarray_new(0, nullptr));
    t_atom atoms[] = {L(1), S("two"), F(3.5)};
    for (t_atom& a : atoms)
        EXPECT_EQ(atomarray_appendatom(x.get(), &a), 0);
    ASSERT_EQ(atomarray_getsize(x.get()), 3);
    t_atom got;
    ASSERT_EQ(atomarray_getindex(x.get(), 0, &got), 0);
    EXPECT_EQ(atom_getlong(&got), 1);
    ASSERT_EQ(atomarray_getindex(x.get(), 1, &got), 0);
    EXPECT_EQ(atom_getsym(&got), gensym("two"));
    ASSERT_EQ(atomarray_getindex(x.get(), 2, &got), 0);
    EXPECT_EQ(atom_getfloat(&got), 3.5);
    // Index 3 equals the count after three appends, the first index out of range; it fails just as
    // a negative one does.
    EXPECT_EQ(atomarray_getindex(x.get(), 3, &got), -1);
    EXPECT_EQ(atomarray_getindex(x.get(), -1, &got), -1);
}

TEST(Atomarray, ChuckIndexRemovesOnlyAnIndexInRange)
{
    struct Case { long index; Longs after; };
    const Case cases[] = {
        {3, {1, 2, 3}},     // the last index
        {4, {1, 2, 3, 4}},  // equal to the count: nothing
        {-1, {1, 2, 3, 4}},
        {0, {2, 3, 4}},
        {1, {1, 3, 4}},
    };
    for (const Case& c : cases) {
        // Chucking alters the array, so each case starts from a new one holding 1 to 4.
        Array x = make({L(1), L(2), L(3), L(4)});
        atomarray_chuckindex(x.get(), c.index);
        EXPECT_EQ(longs_of(x.get()), c.after) << c.index;
    }
}

TEST(Atomarray, ChuckingTheLastAtomLeavesNoStorage)
{
    Array x = make({L(7)});
    atomarray_chuckindex(x.get(), 0);
    long ac = -1;
    // As with the count of -1 above, a start value that cannot be the answer proves that both
    // outputs are written for an emptied array.
    t_atom* av = (t_atom*)1;
    atomarray_getatoms(x.get(), &ac, &av);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
}

TEST(Atomarray, FreeingFreesTheObjectsOnlyWithTheOwnershipFlag)
{
    struct Case { long flags; long frees; };
    // With 0x1 set, two frees are expected from four atoms: the number and the null object are
    // passed over. Flag 0x2 alone gives no ownership.
    const Case cases[] = {{0x1, 2}, {0, 0}, {0x2, 0}};
    for (const Case& c : cases) {
        Counted* a = counted_new(1);
        Counted* b = counted_new(2);
        t_atom atoms[] = {O(a), L(5), O(b), O(nullptr)};
        // Held as a plain pointer because the moment of the free is what is being measured.
        t_atomarray* x = atomarray_new(4, atoms);
        atomarray_flags(x, c.flags);
        // The counter runs on through the whole process, so only its difference across the free
        // has a meaning.
        long before = counted_frees();
        object_free(x);
        EXPECT_EQ(counted_frees() - before, c.frees) << c.flags;
        // Without ownership the objects outlive the array and are still the test's to free. In the
        // 0x1 case they are already gone, and freeing them here would be a second free.
        if (!c.frees) {
            object_free(a);
            object_free(b);
        }
    }
}

TEST(Atomarray, ChuckingAndClearingNeverFreeObjects)
{
    Counted* a = counted_new(1);
    Counted* b = counted_new(2);
    t_atom atoms[] = {O(a), O(b)};
    t_atomarray* x = atomarray_new(2, atoms);
    // Ownership only takes effect when the array is freed with the objects still in it. Here
    // chucking drops a, clearing drops b, and the final free finds nothing left, so both stay with
    // the caller even though the flag is set.
    atomarray_flags(x, 0x1);
    long before = counted_frees();
    atomarray_chuckindex(x, 0);
    atomarray_clear(x);
    object_free(x);
    EXPECT_EQ(counted_frees(), before);
    object_free(a);
    object_free(b);
}

TEST(Atomarray, SetAtomsOverwritesInPlaceOrReplacesTheStorage)
{
    Array x = make({L(1), L(2)});
    long ac = 0;
    t_atom* before = nullptr;
    atomarray_getatoms(x.get(), &ac, &before);
    // Two atoms over two: an equal count is written into the same storage, so a pointer fetched
    // earlier stays valid and reads the new values.
    t_atom same[] = {L(8), L(9)};
    EXPECT_EQ(atomarray_setatoms(x.get(), 2, same), 0);
    t_atom* now = nullptr;
    atomarray_getatoms(x.get(), &ac, &now);
    EXPECT_EQ(now, before);
    EXPECT_EQ(longs_of(x.get()), (Longs{8, 9}));

    t_atom three[] = {L(4), L(5), L(6)};
    EXPECT_EQ(atomarray_setatoms(x.get(), 3, three), 0);
    EXPECT_EQ(longs_of(x.get()), (Longs{4, 5, 6}));

    // Past the array's own room the atoms get a block of exactly their size.
    t_atom six[] = {L(1), L(2), L(3), L(4), L(5), L(6)};
    EXPECT_EQ(atomarray_setatoms(x.get(), 6, six), 0);
    EXPECT_EQ(longs_of(x.get()), (Longs{1, 2, 3, 4, 5, 6}));
    atomarray_getatoms(x.get(), &ac, &now);
    // The size can only be asked of a block allocated on its own. If a_inline grew to hold six
    // atoms, the pointer would lie inside the array and this test would need a larger set.
    EXPECT_EQ(sysmem_ptrsize(now), (long)(6 * sizeof(t_atom)));  // no spare room

    // A count of 0 empties the array even though the atom pointer given is not null.
    EXPECT_EQ(atomarray_setatoms(x.get(), 0, three), 0);
    EXPECT_EQ(atomarray_getsize(x.get()), 0);
}

// The atoms given may be the array's own storage: they must be read before
// the storage they live in is released.
TEST(Atomarray, SetAndAppendAcceptTheArraysOwnAtoms)
{
    Array x = make({L(1), L(2), L(3)});
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(x.get(), &ac, &av);
    // The source begins one atom into the storage being written, so the ranges overlap: 2 and 3
    // have to reach the front intact.
    EXPECT_EQ(atomarray_setatoms(x.get(), 2, av + 1), 0);
    EXPECT_EQ(longs_of(x.get()), (Longs{2, 3}));

    // Any change may move the storage, so the pointer is fetched again before each step that
    // passes the array its own atoms.
    atomarray_getatoms(x.get(), &ac, &av);
    EXPECT_EQ(atomarray_appendatoms(x.get(), ac, av), 0);
    EXPECT_EQ(longs_of(x.get()), (Longs{2, 3, 2, 3}));

    atomarray_getatoms(x.get(), &ac, &av);
    EXPECT_EQ(atomarray_appendatom(x.get(), av), 0);
    EXPECT_EQ(longs_of(x.get()), (Longs{2, 3, 2, 3, 2}));
}

TEST(Atomarray, CopyAtomsFillsTheCallersArrayUpToItsCountOrANewBlock)
{
    Array x = make({L(1), L(2), L(3)});
    t_atom mine[2];
    // The count goes both ways: in, the room in the caller's array; out, the number of atoms
    // copied. With room for 2 of 3 atoms, 1 and 2 are copied and the pointer is left as it was.
    long ac = 2;
    t_atom* av = mine;
    EXPECT_EQ(atomarray_copyatoms(x.get(), &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(atom_getlong(mine + 1), 2);

    // A count of 0 with a null pointer asks for a new block holding all the atoms, which the
    // caller then has to free with sysmem_freeptr.
    ac = 0;
    av = nullptr;
    EXPECT_EQ(atomarray_copyatoms(x.get(), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getlong(av + 2), 3);
    long own = 0;
    t_atom* storage = nullptr;
    atomarray_getatoms(x.get(), &own, &storage);
    // Were this the array's own storage, the free below would pull it from under the array.
    EXPECT_NE(av, storage);
    sysmem_freeptr(av);
}

TEST(Atomarray, SetIndexOverwritesOneAtomInRange)
{
    Array x = make({L(1), L(2)});
    t_atom a = L(9);
    EXPECT_EQ(atomarray_setindex(x.get(), 1, &a), 0);
    // Index 2 equals the count: setindex overwrites and never grows the array, so this is refused
    // just like -1.
    EXPECT_EQ(atomarray_setindex(x.get(), 2, &a), -1);
    EXPECT_EQ(atomarray_setindex(x.get(), -1, &a), -1);
    EXPECT_EQ(longs_of(x.get()), (Longs{1, 9}));
}

TEST(Atomarray, FunallVisitsEachAtomInOrder)
{
    Array x = make({L(1), L(2), L(3)});
    Longs seen;
    // The lambda must stay without captures, as only then does it convert to the plain function
    // pointer that method is cast from. The vector to fill travels as the extra argument of
    // funall.
    auto visit = [](t_atom* a, Longs* into) { into->push_back(atom_getlong(a)); };
    atomarray_funall(x.get(), (method)(void (*)(t_atom*, Longs*))visit, &seen);
    EXPECT_EQ(seen, (Longs{1, 2, 3}));
}

TEST(Atomarray, NullArrayGivesFailureOrNothing)
{
    long ac = 0;
    t_atom* av = nullptr;
    t_atom a = L(1);
    // For size and flags -1 stands apart from 0, which is a proper answer for an empty array or
    // one without flags.
    EXPECT_EQ(atomarray_getsize(nullptr), -1);
    EXPECT_EQ(atomarray_getflags(nullptr), -1);
    EXPECT_EQ(atomarray_getatoms(nullptr, &ac, &av), -1);
    EXPECT_EQ(atomarray_copyatoms(nullptr, &ac, &av), -1);
    EXPECT_EQ(atomarray_getindex(nullptr, 0, &a), -1);
    EXPECT_EQ(atomarray_setatoms(nullptr, 1, &a), -1);
    EXPECT_EQ(atomarray_appendatom(nullptr, &a), -1);
    EXPECT_EQ(atomarray_duplicate(nullptr), nullptr);
    EXPECT_EQ(atomarray_clone(nullptr), nullptr);
    // These three return nothing, so getting past them without a crash is the whole check.
    atomarray_clear(nullptr);
    atomarray_flags(nullptr, 1);
    atomarray_chuckindex(nullptr, 0);

    // A valid array does not help when one of the two output pointers is missing: getatoms needs
    // both.
    Array x = make({L(1)});
    EXPECT_EQ(atomarray_getatoms(x.get(), nullptr, &av), -1);
    EXPECT_EQ(atomarray_getatoms(x.get(), &ac, nullptr), -1);
}

TEST(Atomarray, DuplicateSharesTheObjectsAndDropsTheFlags)
{
    Counted* a = counted_new(1);
    t_atom atoms[] = {O(a), L(2)};
    Array x(atomarray_new(2, atoms));
    atomarray_flags(x.get(), 0x1);
    Array y(atomarray_duplicate(x.get()));
    ASSERT_TRUE(y);
    // Both arrays now point to the same object, and only x may free it. Had the flag been copied
    // as well, the object would be freed twice when y and x go out of scope.
    EXPECT_EQ(atomarray_getflags(y.get()), 0);
    t_atom got;
    atomarray_getindex(y.get(), 0, &got);
    EXPECT_EQ(atom_getobj(&got), (void*)a);
}

TEST(Atomarray, CloneClonesTheObjectsAndKeepsTheFlags)
{
    t_object* text = (t_object*)string_new("hello");
    t_atom atoms[] = {O(text), L(3)};
    Array x(atomarray_new(2, atoms));
    atomarray_flags(x.get(), 0x1);
    // Goes through the kernel's general object_clone, so the class's own clone has to be reachable
    // by way of the object. The other clone test calls atomarray_clone directly.
    Array y((t_atomarray*)object_clone((t_object*)x.get()));
    ASSERT_TRUE(y);
    EXPECT_EQ(atomarray_getflags(y.get()), 0x1);
    t_atom got;
    atomarray_getindex(y.get(), 0, &got);
    // With the flag kept, both arrays free their objects, so the string must be a copy with the
    // same text and not the same pointer.
    ASSERT_NE(atom_getobj(&got), (void*)text);
    EXPECT_STREQ(string_getptr((t_string*)atom_getobj(&got)), "hello");
    atomarray_getindex(y.get(), 1, &got);
    EXPECT_EQ(atom_getlong(&got), 3);
}

TEST(Atomarray, CloneLogsAnObjectThatCannotBeCloned)
{
    Counted* a = counted_new(1);
    t_atom atoms[] = {O(a), O(nullptr)};
    // The ownership flag stays off, so the array leaves the counted object alone and the test
    // frees it at the end.
    Array x(atomarray_new(2, atoms));
    SyslogCapture log;
    Array y(atomarray_clone(x.get()));
    ASSERT_TRUE(y);
    // The null object is reported too, with <NULL> in place of a class name, and the lines follow
    // the order of the atoms.
    EXPECT_EQ(log.text(),
              "atomarray_clone: non-clonable entity; class is container_test_counted\n"
              "atomarray_clone: non-clonable entity; class is <NULL>\n");
    for (long i = 0; i < 2; i++) {
        t_atom got;
        atomarray_getindex(y.get(), i, &got);
        // An object that cannot be cloned leaves an object atom holding null, so the count and the
        // indexes of the atoms after it do not shift.
        EXPECT_EQ(got.type, A_OBJ);
        EXPECT_EQ(atom_getobj(&got), nullptr);
    }
    object_free(a);
}

TEST(Atomarray, ReplaceArgsReportsWhetherAnyAtomChanged)
{
    t_atom args[] = {L(10), S("x")};
    // Arguments count from #0, as the kernel's replacement does.
    Array x = make({S("#0"), L(5), S("#1")});
    // "#0" takes the first argument, 10, and "#1" the second, x; the 5 between them is left alone.
    EXPECT_EQ(atomarray_replacepoundargs(x.get(), 2, args), 1);
    t_atom got;
    atomarray_getindex(x.get(), 0, &got);
    EXPECT_EQ(atom_getlong(&got), 10);
    atomarray_getindex(x.get(), 2, &got);
    EXPECT_EQ(atom_getsym(&got), gensym("x"));
    // The first call left no placeholder behind, so the same call now changes nothing and answers
    // 0.
    EXPECT_EQ(atomarray_replacepoundargs(x.get(), 2, args), 0);

    Array d = make({S("$0")});
    // The general form takes the marker character, so "$0" is replaced here where the call above
    // looks for '#'.
    EXPECT_EQ(atomarray_replaceargs(d.get(), 1, args, '$', 0), 1);
    atomarray_getindex(d.get(), 0, &got);
    EXPECT_EQ(atom_getlong(&got), 10);
}

TEST(Atomarray, MadeAndDrivenByName)
{
    atomarray_init();  // a second start-up changes nothing
    t_atom atoms[] = {L(1), L(2)};
    t_object* x = (t_object*)object_new(gensym("nobox"), gensym("atomarray"), 2L, atoms);
    ASSERT_TRUE(x);
    EXPECT_EQ(object_classname(x), gensym("atomarray"));
    // A method called by name gives its result as a pointer-sized value, hence the cast through
    // intptr_t before it is read as a number.
    EXPECT_EQ((t_atom_long)(intptr_t)object_method(x, gensym("getsize")), 2);
    t_atom more = L(3);
    object_method(x, gensym("append"), &more);
    EXPECT_EQ(longs_of((t_atomarray*)x), (Longs{1, 2, 3}));
    object_free(x);
}

TEST(Atomarray, BlobRoundTripTurnsStringsIntoSymbols)
{
    t_object* text = (t_object*)string_new("words here");
    t_atom atoms[] = {L(1), F(2.5), S("sym"), O(text)};
    Array x(atomarray_new(4, atoms));
    // Hands the string to the array, which frees it at the end of the test.
    atomarray_flags(x.get(), 0x1);
    t_handle blob = nullptr;
    ASSERT_EQ(atomarray_serializeblob(x.get(), &blob), 0);
    ASSERT_TRUE(blob);
    // The text is copied out first because the handle belongs to the caller and is freed on the
    // next line.
    std::string json(*blob);
    sysmem_freehandle(blob);

    // The old atom, 99, must be gone afterwards: reading a blob replaces the content and does not
    // add to it.
    Array y = make({L(99)});
    // The length passed counts the terminating zero, hence the + 1.
    EXPECT_EQ(atomarray_deserializeblob(y.get(), (long)json.size() + 1, json.c_str()), 0) << json;
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(y.get(), &ac, &av);
    ASSERT_EQ(ac, 4) << json;
    EXPECT_EQ(atom_getlong(av), 1);
    EXPECT_EQ(atom_getfloat(av + 1), 2.5);
    EXPECT_EQ(av[2].type, A_SYM);
    EXPECT_EQ(atom_getsym(av + 2), gensym("sym"));
    // JSON has one kind of string for both symbols and string objects, so the string object comes
    // back as a symbol with the same text.
    EXPECT_EQ(av[3].type, A_SYM);
    EXPECT_EQ(atom_getsym(av + 3), gensym("words here"));
}

TEST(Atomarray, BlobThatIsNotAnArrayLeavesTheArrayAsItWas)
{
    Array x = make({L(4)});
    atomarray_deserializeblob(x.get(), 9, "{\"a\":1}");
    // The text is valid JSON but a dictionary, so there are no atoms to take over and the 4 stays.
    EXPECT_EQ(longs_of(x.get()), (Longs{4}));
}

namespace {

// A run of whole numbers such as counting(10, 3) = 10, 11, 12, empty for a count of 0. It gives
// both the input atoms and the expected results, so the two cannot drift apart.
Longs counting(long from, long count)
{
    Longs out;
    for (long i = 0; i < count; i++)
        out.push_back(from + i);
    return out;
}

Array make_counting(long from, long count)
{
    std::vector<t_atom> atoms;
    for (t_atom_long v : counting(from, count))
        atoms.push_back(L(v));
    return make(atoms);
}

}  // namespace

// A few atoms live in the array's own block, more in one of their own: every
// change across that edge must carry the atoms over whole, including when
// the atoms given are the array's own.
TEST(Atomarray, ChangesAcrossTheOwnRoomKeepEveryAtom)
{
    // The operand of sizeof is not evaluated, so the null pointer is never followed. Taking the
    // room from the type keeps the loop on both sides of the edge when the size of a_inline
    // changes.
    const long kRoom = (long)(sizeof(((t_atomarray*)nullptr)->a_inline) / sizeof(t_atom));
    for (long count = 1; count <= kRoom + 2; count++) {
        // Set to count atoms, then append them all to themselves.
        Array x = make({L(-1)});
        Array source = make_counting(10, count);
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms(source.get(), &ac, &av);
        ASSERT_EQ(atomarray_setatoms(x.get(), ac, av), 0);
        EXPECT_EQ(longs_of(x.get()), counting(10, count)) << count;
        atomarray_getatoms(x.get(), &ac, &av);
        // Doubles the array from itself. For counts up to the room whose double is past it, this
        // is where the atoms move to a block of their own while they are still the source.
        ASSERT_EQ(atomarray_appendatoms(x.get(), ac, av), 0);
        Longs twice = counting(10, count);
        // A second vector is needed because a vector may not insert a range of its own elements
        // into itself.
        Longs again = twice;
        twice.insert(twice.end(), again.begin(), again.end());
        EXPECT_EQ(longs_of(x.get()), twice) << count;

        // Set to its own tail, which moves the atoms home when they fit.
        atomarray_getatoms(x.get(), &ac, &av);
        // For a count of 3 the array holds 10 11 12 10 11 12, and av + 3 is the start of the
        // second run, which has to arrive at the front.
        ASSERT_EQ(atomarray_setatoms(x.get(), count, av + count), 0);
        EXPECT_EQ(longs_of(x.get()), counting(10, count)) << count;

        // Chuck them one by one from the front, down to none.
        for (long left = count; left > 0; left--) {
            // Checked before each removal, so the last atom is seen as well: with a count of 3 and
            // 1 left, counting(12, 1) is expected.
            EXPECT_EQ(longs_of(x.get()), counting(10 + count - left, left)) << count;
            atomarray_chuckindex(x.get(), 0);
        }
        EXPECT_EQ(atomarray_getsize(x.get()), 0);
        atomarray_getatoms(x.get(), &ac, &av);
        EXPECT_EQ(av, nullptr);
    }
}

// The pointer getatoms hands out stays good while nothing changes, and an
// in-place overwrite of the same count keeps it, on either side of the room.
TEST(Atomarray, GetAtomsPointerSurvivesAnOverwriteOfTheSameCount)
{
    for (long count : {2L, 9L}) {
        Array x = make_counting(1, count);
        long ac = 0;
        t_atom* before = nullptr;
        atomarray_getatoms(x.get(), &ac, &before);
        // Has the same count as x, so ac stays right when it is fetched again below.
        Array other = make_counting(50, count);
        t_atom* av = nullptr;
        atomarray_getatoms(other.get(), &ac, &av);
        ASSERT_EQ(atomarray_setatoms(x.get(), ac, av), 0);
        t_atom* now = nullptr;
        atomarray_getatoms(x.get(), &ac, &now);
        EXPECT_EQ(now, before) << count;
        // Reads through the old pointer on purpose: for 9 atoms the last one, at index 8, must be
        // 58.
        EXPECT_EQ(atom_getlong(before + count - 1), 50 + count - 1);
    }
}

// The blob swaps the parsed atoms in: short and long sets on either side
// must each end up pointed at from their new array, and the old ones freed
// with the parsed one.
TEST(Atomarray, BlobSwapsShortAndLongSetsIntoPlace)
{
    const char* texts[] = {"[1,2]", "[1,2,3,4,5,6,7]"};
    for (long start : {2L, 8L})
        for (const char* text : texts) {
            Array x = make_counting(100, start);
            ASSERT_EQ(atomarray_deserializeblob(x.get(), (long)strlen(text) + 1, text), 0);
            // "[1,2]" is five characters long, so a longer text means the set of seven.
            Longs want = strlen(text) > 5 ? counting(1, 7) : counting(1, 2);
            EXPECT_EQ(longs_of(x.get()), want) << start << text;
            // An append works on the storage and count the swap left behind, so it fails to add up
            // if either still belongs to the parsed array: 2 becomes 3, and 7 becomes 8.
            t_atom more = L(0);
            ASSERT_EQ(atomarray_appendatom(x.get(), &more), 0);
            EXPECT_EQ(atomarray_getsize(x.get()), (t_atom_long)want.size() + 1);
        }
}
