// attributes_test.cpp: the four attribute classes: values of every type at an
// offset, arrays with their count field, values of their own, values per
// thread, flags, text and dollar formats, clones and error codes.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "attr_test_support.h"
#include "object/attr_internal.h"
#include "support/post_capture.h"

namespace {

// One row of the type table: the atom sent in and the single atom expected back. outtype decides
// which of outlong, outfloat and outsym is compared; the other two are filler and are not looked
// at.
struct TypeCase {
    const char* type;
    long offset;
    t_atom in;
    short outtype;
    t_atom_long outlong;
    double outfloat;
    const char* outsym;
};

// Renders an atom for a failure message by switching on its type. A null symbol pointer is printed
// as "(null)" instead of being dereferenced, and a type without a case of its own is shown by its
// number.
std::string describe(const t_atom& a)
{
    switch (a.type) {
    case A_LONG:
        return "long " + std::to_string(a.value.w_long);
    case A_FLOAT:
        return "float " + std::to_string(a.value.w_float);
    case A_SYM:
        return std::string("symbol ") + (a.value.w_sym ? a.value.w_sym->name : "(null)");
    default:
        return "type " + std::to_string(a.type);
    }
}

// Sends one atom through "set" and reads it back through "get" for each row, so the conversion on
// the way in and the one on the way out are checked together. A wrong result can come from either
// side.
TEST(AttrOffset, EveryTypeStoresAndReadsBackByTheTypeTable)
{
    // Integers wrap to the width of the field: 300 in a char is 300 - 256 = 44, 4294967297 in an
    // int32 is 2^32 + 1 and gives 1, 65537 in a filepath is 2^16 + 1 and gives 1. A char reads
    // back unsigned, so -1 becomes 255, while int32 and filepath keep their sign. Floats given to
    // integer types are cut toward zero: 65.9 gives 65 and -2.9 gives -2. The unknown type is
    // accepted without an error and reads as a long of 0.
    const TypeCase cases[] = {
        {"char", OWNER_OFFSET(c), long_atom(300), A_LONG, 44, 0, nullptr},
        {"char", OWNER_OFFSET(c), long_atom(-1), A_LONG, 255, 0, nullptr},
        {"char", OWNER_OFFSET(c), float_atom(65.9), A_LONG, 65, 0, nullptr},
        {"long", OWNER_OFFSET(l), long_atom(-7000000000LL), A_LONG, -7000000000LL, 0, nullptr},
        {"long", OWNER_OFFSET(l), float_atom(-2.9), A_LONG, -2, 0, nullptr},
        {"atom_long", OWNER_OFFSET(l), long_atom(1LL << 40), A_LONG, 1LL << 40, 0, nullptr},
        {"int32", OWNER_OFFSET(i32), long_atom(4294967297LL), A_LONG, 1, 0, nullptr},
        {"int32", OWNER_OFFSET(i32), long_atom(-5), A_LONG, -5, 0, nullptr},
        {"int32", OWNER_OFFSET(i32), long_atom(0x80000000LL), A_LONG, INT32_MIN, 0, nullptr},
        {"float32", OWNER_OFFSET(f32), float_atom(0.25), A_FLOAT, 0, 0.25, nullptr},
        {"float32", OWNER_OFFSET(f32), float_atom(0.1), A_FLOAT, 0, (double)0.1f, nullptr},
        {"float64", OWNER_OFFSET(f64), float_atom(0.1), A_FLOAT, 0, 0.1, nullptr},
        {"float64", OWNER_OFFSET(f64), long_atom(3), A_FLOAT, 0, 3.0, nullptr},
        {"symbol", OWNER_OFFSET(s), sym_atom("foo"), A_SYM, 0, 0, "foo"},
        {"filepath", OWNER_OFFSET(path), long_atom(-3), A_LONG, -3, 0, nullptr},
        {"filepath", OWNER_OFFSET(path), long_atom(65537), A_LONG, 1, 0, nullptr},
        {"atom", OWNER_OFFSET(a), sym_atom("bar"), A_SYM, 0, 0, "bar"},
        {"atom", OWNER_OFFSET(a), float_atom(1.5), A_FLOAT, 0, 1.5, nullptr},
        {"nonsense", OWNER_OFFSET(l), long_atom(9), A_LONG, 0, 0, nullptr},
    };
    for (const TypeCase& c : cases) {
        // A zeroed owner for each row, because several rows share a field and a value left by the
        // row before could hide a store that did nothing.
        Owner owner{};
        t_object* attr = attr_offset_new("value", gensym(c.type), 0, nullptr, nullptr, c.offset);
        ASSERT_NE(attr, nullptr);
        // The setter takes a non-const atom pointer and the table is const, so the row's atom is
        // copied first.
        t_atom in = c.in;
        EXPECT_EQ(attr_send_set(attr, &owner, 1, &in), 0) << c.type;
        std::vector<t_atom> out = attr_send_get(attr, &owner);
        ASSERT_EQ(out.size(), 1u) << c.type;
        EXPECT_EQ(out[0].type, c.outtype) << c.type << " " << describe(c.in);
        // The float comparison is exact on purpose: 0.1 passed through a float32 has to come back
        // as (double)0.1f, which differs from the 0.1 that a float64 keeps.
        if (c.outtype == A_LONG)
            EXPECT_EQ(out[0].value.w_long, c.outlong) << c.type << " " << describe(c.in);
        else if (c.outtype == A_FLOAT)
            EXPECT_EQ(out[0].value.w_float, c.outfloat) << c.type << " " << describe(c.in);
        else
            EXPECT_EQ(out[0].value.w_sym, gensym(c.outsym)) << c.type;
        object_free(attr);
    }
}

TEST(AttrOffset, ObjectsAndPointersKeepTheirAddress)
{
    // Both type names share one rule: the pointer itself is stored in the field, and the getter
    // hands it back as an A_OBJ atom, for "pointer" as well as for "object".
    for (const char* type : {"object", "pointer"}) {
        Owner owner{};
        // Serves as an address to compare with. It is a zeroed record, not an object made by the
        // kernel, so this test compares the pointer and sends it no messages.
        Owner other{};
        t_object* attr = attr_offset_new("o", gensym(type), 0, nullptr, nullptr, OWNER_OFFSET(o));
        t_atom in;
        atom_setobj(&in, &other);
        attr_send_set(attr, &owner, 1, &in);
        EXPECT_EQ(owner.o, &other) << type;
        std::vector<t_atom> out = attr_send_get(attr, &owner);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type, A_OBJ);
        EXPECT_EQ(out[0].value.w_obj, (t_object*)&other);
        object_free(attr);
    }
}

TEST(AttrOffset, UnknownTypeStoresNothing)
{
    // The starting value is 77 rather than 0, so that a setter writing a zero for a type it
    // doesn't know would show up as well as one writing the 5.
    Owner owner{};
    owner.l = 77;
    t_object* attr = attr_offset_new("l", gensym("nonsense"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    t_atom in = long_atom(5);
    attr_send_set(attr, &owner, 1, &in);
    EXPECT_EQ(owner.l, 77);
    object_free(attr);
}

TEST(AttrOffset, SettingWithoutAtomsIsRefusedAndKeepsTheValue)
{
    // The setter is called directly, with the owner first and the attribute second, the reverse of
    // the order used in the message. Both halves of the argument pair are checked: a count of 0
    // with a valid pointer, and a count of 1 with a null pointer. Either one gives -2 before the
    // field is touched.
    Owner owner{};
    owner.l = 12;
    t_object* attr = attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    t_atom in = long_atom(99);
    EXPECT_EQ(attr_offset_set(&owner, (t_attr*)attr, 0, &in), -2);
    EXPECT_EQ(attr_offset_set(&owner, (t_attr*)attr, 1, nullptr), -2);
    EXPECT_EQ(owner.l, 12);
    object_free(attr);
}

TEST(AttrOffset, GetterFillsTheCallersArrayWhenGivenOne)
{
    // On entry ac is the room in the caller's array and on return it is the number of atoms
    // written, here 3 in and 1 out. Since av is not null, the getter fills that array in place and
    // allocates nothing, so there is nothing to free.
    Owner owner{};
    owner.l = 4;
    t_object* attr = attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    t_atom mine[3] = {};
    t_atom* av = mine;
    long ac = 3;
    EXPECT_EQ(attr_offset_get(&owner, (t_attr*)attr, &ac, &av), 0);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(mine), 4);
    object_free(attr);
}

TEST(AttrOffset, OffsetMessagesSetAndRead)
{
    // The offset travels as a pointer-sized argument and can be changed after construction. The
    // two fields used here differ in type, but no value is read or written, so the mismatch with
    // "long" does no harm. A single-value attribute reports a size of 1.
    t_object* attr = attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    EXPECT_EQ(attr_send_long(attr, "getoffset"), OWNER_OFFSET(l));
    EXPECT_EQ(attr_send_long(attr, "offset", (void*)(intptr_t)OWNER_OFFSET(f64)), 0);
    EXPECT_EQ(attr_send_long(attr, "getoffset"), OWNER_OFFSET(f64));
    EXPECT_EQ(attr_send_long(attr, "getsize"), 1);
    EXPECT_EQ(attr_offset_offset(nullptr, 8), -2);
    object_free(attr);
}

// ---- arrays ----

// A colour set on one thread while another reads it (a paint) is read whole:
// all four of one value, never a mix of two.
TEST(AttrOffsetArray, AValueReadWhileAnotherThreadSetsItIsOneOrTheOther)
{
    Owner owner{};
    // The count offset of 0 means that there is no count field, so a read returns all four
    // elements whatever the setter is doing at that moment.
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           OWNER_OFFSET(values));
    // Written by the setter thread and polled by this one, hence atomic. mixed needs no such care
    // because only this thread touches it.
    std::atomic<bool> done{false};
    std::thread setter([&] {
        // The value alternates between four zeros and four ones. Within one value all elements are
        // equal, so a read that catches half of an update has an element that differs from the
        // first.
        for (int i = 0; i < 20000; i++) {
            double v = i % 2;
            t_atom in[4] = {float_atom(v), float_atom(v), float_atom(v), float_atom(v)};
            attr_offset_array_set(&owner, (t_attr*)attr, 4, in);
        }
        done = true;
    });
    int mixed = 0;
    while (!done) {
        // Both are reset in each round. A count and pointer left from the round before would be
        // taken as an array supplied by the caller, and that memory has already been freed.
        long ac = 0;
        t_atom* av = nullptr;
        attr_offset_array_get(&owner, (t_attr*)attr, &ac, &av);
        for (long i = 1; i < ac; i++)
            if (atom_getfloat(av + i) != atom_getfloat(av))
                mixed++;
        sysmem_freeptr(av);
    }
    // The thread uses both attr and owner, so it has to be finished before the attribute is freed
    // and the owner goes out of scope.
    setter.join();
    EXPECT_EQ(mixed, 0);
    object_free(attr);
}

TEST(AttrOffsetArray, WithoutCountFieldItIsAlwaysFullAndClearsTheRest)
{
    // The array starts out filled with 9.0 so that a cleared element can be told from one that was
    // never touched. Setting two of four elements writes 1.5 and 2.5 and zeroes the rest, and with
    // no count field the read still returns four atoms.
    Owner owner{};
    for (double& v : owner.values)
        v = 9.0;
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           OWNER_OFFSET(values));
    t_atom in[2] = {float_atom(1.5), float_atom(2.5)};
    EXPECT_EQ(attr_send_set(attr, &owner, 2, in), 0);
    EXPECT_EQ(floats_of(attr_send_get(attr, &owner)), (std::vector<double>{1.5, 2.5, 0, 0}));
    object_free(attr);
}

TEST(AttrOffsetArray, WithCountFieldItStoresAndReadsThatMany)
{
    // The setter writes the number of atoms it stored into valuecount, and the getter takes its
    // length from that same field. That is why two atoms come back here, where the array without a
    // count field gives four.
    Owner owner{};
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr,
                                           OWNER_OFFSET(valuecount), OWNER_OFFSET(values));
    t_atom in[2] = {float_atom(1.5), float_atom(2.5)};
    attr_send_set(attr, &owner, 2, in);
    EXPECT_EQ(owner.valuecount, 2);
    EXPECT_EQ(floats_of(attr_send_get(attr, &owner)), (std::vector<double>{1.5, 2.5}));
    object_free(attr);
}

TEST(AttrOffsetArray, KeepsAtMostItsMaximum)
{
    // Six atoms meet a maximum of four. The cap has to hold for the elements as well as for the
    // count: valuecount follows values directly in Owner, so a fifth element would land on the
    // count field. The long atoms are converted to doubles on the way in.
    Owner owner{};
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr,
                                           OWNER_OFFSET(valuecount), OWNER_OFFSET(values));
    t_atom in[6];
    for (int i = 0; i < 6; i++)
        in[i] = long_atom(i + 1);
    attr_send_set(attr, &owner, 6, in);
    EXPECT_EQ(owner.valuecount, 4);
    EXPECT_EQ(floats_of(attr_send_get(attr, &owner)), (std::vector<double>{1, 2, 3, 4}));
    object_free(attr);
}

TEST(AttrOffsetArray, MissingAtomsChangeNothingAndACountOfZeroEmpties)
{
    // A null pointer is an error only when the count says there should be atoms: 3 with null gives
    // -2 and leaves the count at 2, while 0 with null is a valid request for an empty array. The
    // single-value setter differs here and refuses a count of 0.
    Owner owner{};
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr,
                                           OWNER_OFFSET(valuecount), OWNER_OFFSET(values));
    t_atom in[2] = {float_atom(1.5), float_atom(2.5)};
    attr_send_set(attr, &owner, 2, in);
    EXPECT_EQ(attr_offset_array_set(&owner, (t_attr*)attr, 3, nullptr), -2);
    EXPECT_EQ(owner.valuecount, 2);
    EXPECT_EQ(attr_offset_array_set(&owner, (t_attr*)attr, 0, nullptr), 0);
    EXPECT_EQ(owner.valuecount, 0);
    object_free(attr);
}

TEST(AttrOffsetArray, CountFieldBeyondTheMaximumReadsOnlyTheArray)
{
    // The count is ordinary memory in the owner, so it can hold a number that the attribute's
    // setter would not have written. The getter limits it to the range from 0 to the maximum
    // before using it: 1000 reads as four atoms and -3 as none.
    Owner owner{};
    owner.valuecount = 1000;
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr,
                                           OWNER_OFFSET(valuecount), OWNER_OFFSET(values));
    EXPECT_EQ(attr_send_get(attr, &owner).size(), 4u);
    owner.valuecount = -3;
    EXPECT_EQ(attr_send_get(attr, &owner).size(), 0u);
    object_free(attr);
}

TEST(AttrOffsetArray, EmptyReadGivesNoAtomsAndANullPointer)
{
    // The zeroed owner has a count of 0. An empty read succeeds but allocates nothing, so a caller
    // has to test the pointer before using or freeing it, as attr_send_get does.
    Owner owner{};
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr,
                                           OWNER_OFFSET(valuecount), OWNER_OFFSET(values));
    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ(attr_offset_array_get(&owner, (t_attr*)attr, &ac, &av), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    object_free(attr);
}

TEST(AttrOffsetArray, CallersArrayCutsTheRead)
{
    // The array has four elements and the caller has room for two. The read is shortened to fit
    // and still returns 0, so a caller can't learn from the return code that there was more.
    Owner owner{};
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           OWNER_OFFSET(values));
    t_atom mine[2];
    t_atom* av = mine;
    long ac = 2;
    EXPECT_EQ(attr_offset_array_get(&owner, (t_attr*)attr, &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, mine);
    object_free(attr);
}

TEST(AttrOffsetArray, AtomElementsAreNotClearedAndPathsAreNotKept)
{
    // Elements of type atom are the exception to clearing the rest: after one atom is set, element
    // 3 still holds 8, where a float64 array would have put a zero.
    Owner owner{};
    for (t_atom& a : owner.atoms)
        a = long_atom(8);
    t_object* atoms = attr_offset_array_new("atoms", gensym("atom"), 4, 0, nullptr, nullptr, 0,
                                            OWNER_OFFSET(atoms));
    t_atom in = sym_atom("x");
    attr_send_set(atoms, &owner, 1, &in);
    EXPECT_EQ(atom_getsym(&owner.atoms[0]), gensym("x"));
    EXPECT_EQ(atom_getlong(&owner.atoms[3]), 8);

    // In an array, a filepath element is neither stored nor read: the field stays at 5 although 3
    // was sent, and the read gives 0 rather than 5. The single-value filepath attribute does keep
    // its number.
    owner.path = 5;
    t_object* paths = attr_offset_array_new("paths", gensym("filepath"), 1, 0, nullptr, nullptr,
                                            0, OWNER_OFFSET(path));
    t_atom p = long_atom(3);
    attr_send_set(paths, &owner, 1, &p);
    EXPECT_EQ(owner.path, 5);
    std::vector<t_atom> out = attr_send_get(paths, &owner);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(atom_getlong(&out[0]), 0);
    object_free(atoms);
    object_free(paths);
}

TEST(AttrOffsetArray, SizeAndCountOffsetMessages)
{
    // Size and count offset can both be changed after construction, and a count offset of 0 takes
    // the count field away again. The messages change the attribute alone, not the owner.
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0, nullptr, nullptr,
                                           OWNER_OFFSET(valuecount), OWNER_OFFSET(values));
    EXPECT_EQ(attr_send_long(attr, "getsize"), 4);
    EXPECT_EQ(attr_send_long(attr, "getoffsetcount"), OWNER_OFFSET(valuecount));
    EXPECT_EQ(attr_send_long(attr, "getoffset"), OWNER_OFFSET(values));
    attr_send_long(attr, "size", (void*)2);
    attr_send_long(attr, "offsetcount", (void*)0);
    EXPECT_EQ(attr_send_long(attr, "getsize"), 2);
    EXPECT_EQ(attr_send_long(attr, "getoffsetcount"), 0);
    EXPECT_EQ(attr_offset_array_size(nullptr, 3), -2);
    EXPECT_EQ(attr_offset_array_offsetcount(nullptr, 3), -2);
    object_free(attr);
}

// ---- attributes that hold their own value ----

TEST(Attribute, StartsWithOneZeroedAtom)
{
    // Given a null type, the attribute falls back to "atom". It has one element from the start,
    // and that element is of type A_NOTHING until something is set.
    t_object* attr = attribute_new("own", nullptr, 0, nullptr, nullptr);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ((t_symbol*)object_method(attr, gensym("gettype")), gensym("atom"));
    EXPECT_EQ(attr_send_long(attr, "getsize"), 1);
    // The owner is null in these tests because the value lives inside the attribute object itself.
    std::vector<t_atom> out = attr_send_get(attr, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, A_NOTHING);
    object_free(attr);
    t_object* empty = attribute_new("own", gensym(""), 0, nullptr, nullptr);
    EXPECT_EQ((t_symbol*)object_method(empty, gensym("gettype")), gensym("atom"));
    object_free(empty);
}

TEST(Attribute, HoldsWhatItIsGivenInItsType)
{
    // The size follows the number of atoms in the last set, so it goes from 1 to 3 here.
    // Conversion is the same as for an int32 at an offset: 4294967297 wraps to 1 and -2.5 is cut
    // to -2.
    t_object* attr = attribute_new("own", gensym("int32"), 0, nullptr, nullptr);
    t_atom in[3] = {long_atom(4294967297LL), float_atom(-2.5), long_atom(7)};
    EXPECT_EQ(attr_send_set(attr, nullptr, 3, in), 0);
    EXPECT_EQ(attr_send_long(attr, "getsize"), 3);
    EXPECT_EQ(floats_of(attr_send_get(attr, nullptr)), (std::vector<double>{1, -2, 7}));
    object_free(attr);
}

TEST(Attribute, SetWithoutAtomsReadsBackAsNoAtoms)
{
    // Here a set with no atoms is legal and empties the value, unlike the single-value offset
    // setter, which answers -2.
    t_object* attr = attribute_new("own", gensym("long"), 0, nullptr, nullptr);
    t_atom in = long_atom(3);
    attr_send_set(attr, nullptr, 1, &in);
    EXPECT_EQ(attr_send_set(attr, nullptr, 0, nullptr), 0);
    // Starts at 5 so that the getter has to write the 0 itself. With av null there is no caller's
    // array, whatever ac says.
    long ac = 5;
    t_atom* av = nullptr;
    EXPECT_EQ(attribute_method_get(nullptr, (t_attr*)attr, &ac, &av), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    object_free(attr);
}

TEST(Attribute, ResizingKeepsOldElementsAndZeroesNewOnes)
{
    // Growing from 2 to 4 elements keeps 1.5 and 2.5 and appends two zeros; shrinking to 1 then
    // drops everything after the first.
    t_object* attr = attribute_new("own", gensym("float64"), 0, nullptr, nullptr);
    t_atom in[2] = {float_atom(1.5), float_atom(2.5)};
    attr_send_set(attr, nullptr, 2, in);
    EXPECT_EQ(attr_send_long(attr, "size", (void*)4), 0);
    EXPECT_EQ(floats_of(attr_send_get(attr, nullptr)), (std::vector<double>{1.5, 2.5, 0, 0}));
    attr_send_long(attr, "size", (void*)1);
    EXPECT_EQ(floats_of(attr_send_get(attr, nullptr)), (std::vector<double>{1.5}));
    object_free(attr);
}

TEST(Attribute, FilepathElementsReadAsZero)
{
    // Filepath elements are dropped as in offset arrays. The element count is kept, so the read
    // gives one atom with 0 in it and not an empty result.
    t_object* attr = attribute_new("own", gensym("filepath"), 0, nullptr, nullptr);
    t_atom in = long_atom(12);
    attr_send_set(attr, nullptr, 1, &in);
    std::vector<t_atom> out = attr_send_get(attr, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(atom_getlong(&out[0]), 0);
    object_free(attr);
}

// The buffer is sized for the type; a type of another element size must not
// leave reads and writes running past its end.
TEST(Attribute, ChangingToATypeOfAnotherSizeStartsTheValueOver)
{
    // Three char elements need 3 bytes and three atoms need 48, so the old buffer can't serve the
    // new type. The count of 3 survives the change but the contents do not, because bytes written
    // as chars would make no sense as atoms.
    t_object* attr = attribute_new("own", gensym("char"), 0, nullptr, nullptr);
    t_atom in[3] = {long_atom(1), long_atom(2), long_atom(3)};
    attr_send_set(attr, nullptr, 3, in);
    object_method(attr, gensym("settype"), gensym("atom"));
    EXPECT_EQ(attr_send_long(attr, "getsize"), 3);
    std::vector<t_atom> out = attr_send_get(attr, nullptr);
    ASSERT_EQ(out.size(), 3u);
    for (const t_atom& a : out)
        EXPECT_EQ(a.type, A_NOTHING);
    // Fills the new buffer completely and then reads the last element, the one that would lie
    // beyond a buffer still sized for chars.
    t_atom syms[3] = {sym_atom("a"), sym_atom("b"), sym_atom("c")};
    attr_send_set(attr, nullptr, 3, syms);
    out = attr_send_get(attr, nullptr);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(atom_getsym(&out[2]), gensym("c"));
    object_free(attr);
}

TEST(Attribute, RunningOutOfMemoryLeavesAnEmptyValue)
{
    t_object* attr = attribute_new("own", gensym("atom"), 0, nullptr, nullptr);
    t_atom in = long_atom(1);
    // At 16 bytes an atom this comes to about half of LONG_MAX bytes: the multiplication doesn't
    // overflow, yet no allocator can supply that much. The failure tested is therefore the
    // allocation and not a wrapped size.
    const long huge = LONG_MAX / 32;
    // There is only one real atom behind the pointer, so the setter must fail on the allocation
    // before it reads the input. The old value is gone afterwards: the size is 0 and a read gives
    // no atoms.
    EXPECT_EQ(attribute_method_set(nullptr, (t_attr*)attr, huge, &in), -4);
    EXPECT_EQ(attr_send_long(attr, "getsize"), 0);
    EXPECT_TRUE(attr_send_get(attr, nullptr).empty());

    // A failed resize behaves differently from a failed set: it returns the same -4 but leaves the
    // existing element in place.
    attr_send_set(attr, nullptr, 1, &in);
    EXPECT_EQ(attribute_setsize((t_attr*)attr, huge), -4);
    EXPECT_EQ(attr_send_long(attr, "getsize"), 1);
    object_free(attr);
}

TEST(Attribute, ReadersAndWritersOnManyThreadsSeeWholeValues)
{
    // The starting value is one atom holding 1. It obeys the same rule as the writers' values,
    // that each atom equals the number of atoms, so a read made before either writer has run also
    // passes.
    t_object* attr = attribute_new("own", gensym("long"), 0, nullptr, nullptr);
    t_atom one = long_atom(1);
    attr_send_set(attr, nullptr, 1, &one);
    // Writes n atoms that all hold n. Any value read back can then be checked on its own, without
    // knowing which writer made it.
    auto writer = [attr](long n) {
        std::vector<t_atom> in(n);
        for (long i = 0; i < n; i++)
            in[i] = long_atom(n);
        for (int k = 0; k < 2000; k++)
            attr_send_set(attr, nullptr, n, in.data());
    };
    // Touched by this thread alone, so a plain bool is enough.
    bool torn = false;
    // The two lengths differ, so the size changes along with the contents. Three atoms holding 5,
    // or five atoms with a 3 among them, would mean that the count and the elements came from
    // different sets.
    std::thread a(writer, 3), b(writer, 5);
    for (int k = 0; k < 2000; k++) {
        std::vector<t_atom> out = attr_send_get(attr, nullptr);
        for (const t_atom& v : out)
            torn = torn || atom_getlong(&v) != (t_atom_long)out.size();
    }
    // Both writers hold the attribute's pointer, so they must have ended before it is freed.
    a.join();
    b.join();
    EXPECT_FALSE(torn);
    object_free(attr);
}

// ---- values per thread ----

TEST(AttributeThreadSpecific, EachThreadKeepsItsOwnValue)
{
    // The values are kept per thread within one attribute object, so the same pointer gives
    // different answers depending on which thread asks.
    t_object* attr = attribute_threadspecific_new("mine", gensym("long"), 0, nullptr, nullptr);
    ASSERT_NE(attr, nullptr);
    t_atom in = long_atom(5);
    attr_send_set(attr, nullptr, 1, &in);
    // -1 stands for "not read" or "no atoms", which keeps those outcomes apart from the 0 that a
    // new thread is expected to see.
    t_atom_long seen_first = -1, seen_after = -1;
    std::thread t([&] {
        std::vector<t_atom> out = attr_send_get(attr, nullptr);
        seen_first = out.empty() ? -1 : atom_getlong(&out[0]);
        t_atom seven = long_atom(7);
        attr_send_set(attr, nullptr, 1, &seven);
        out = attr_send_get(attr, nullptr);
        seen_after = out.empty() ? -1 : atom_getlong(&out[0]);
    });
    // The join comes before the checks because the other thread writes seen_first and seen_after.
    // That thread starts from 0 and not from the 5 set here, and its 7 leaves this thread's 5
    // alone.
    t.join();
    EXPECT_EQ(seen_first, 0);
    EXPECT_EQ(seen_after, 7);
    std::vector<t_atom> out = attr_send_get(attr, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(atom_getlong(&out[0]), 5);
    EXPECT_EQ(attr_send_long(attr, "getsize"), 1);
    // Setting without atoms resets this thread's value to 0 but leaves one atom to read, where a
    // plain attribute would become empty. Taking [0] of the result relies on that.
    attr_send_set(attr, nullptr, 0, nullptr);
    EXPECT_EQ(atom_getlong(&attr_send_get(attr, nullptr)[0]), 0);
    object_free(attr);
}

// ---- the common messages ----

struct FlagCase {
    // As the rows show, 0x1 turns off canget, 0x2 canset, 0x100 usercanget and 0x200 usercanset.
    // With no bit set, everything is allowed.
    t_atom_long flags;
    long canget, canset, usercanget, usercanset;
};

TEST(AttrMessages, AccessQueriesFollowTheFlags)
{
    // The bits act independently: 0x1 closes canget but leaves usercanget at 1, and 0x302 closes
    // three queries while canget stays open. Code that needs both kinds of access has to ask both
    // questions.
    const FlagCase cases[] = {
        {0, 1, 1, 1, 1},         {0x1, 0, 1, 1, 1},     {0x2, 1, 0, 1, 1},
        {0x100, 1, 1, 0, 1},     {0x200, 1, 1, 1, 0},   {0x302, 1, 0, 0, 0},
        {0x303, 0, 0, 0, 0},     {0x101, 0, 1, 0, 1},
    };
    for (const FlagCase& c : cases) {
        t_object* attr = attr_offset_new("x", gensym("long"), (long)c.flags, nullptr, nullptr, 0);
        EXPECT_EQ(attr_send_long(attr, "canget"), c.canget) << c.flags;
        EXPECT_EQ(attr_send_long(attr, "canset"), c.canset) << c.flags;
        EXPECT_EQ(attr_send_long(attr, "usercanget"), c.usercanget) << c.flags;
        EXPECT_EQ(attr_send_long(attr, "usercanset"), c.usercanset) << c.flags;
        EXPECT_EQ(attr_send_long(attr, "getflags"), c.flags);
        object_free(attr);
    }
    // For a null attribute the queries answer 0, meaning no access, and not -2, which a caller
    // testing for non-zero would take as a yes.
    EXPECT_EQ(attr_canget(nullptr), 0);
    EXPECT_EQ(attr_usercanset(nullptr), 0);
}

struct MethodTypeCase {
    // sel chooses which group of bits in flags is consulted, so the same flags can give different
    // answers for "get" and "set".
    t_atom_long flags;
    const char* sel;
    long expected;
};

TEST(AttrMessages, MethodTypeFromTheMethodTypeBits)
{
    // "get" looks at the four bits from 0x10000 up and "set" at those from 0x1000000 up. When
    // several are set, the order is not numeric: 0xF0000 gives 68, the highest bit winning, but
    // 0x60000 gives 66, so 0x20000 goes before 0x40000, and 0x10000 comes last. No matching bit,
    // or a selector other than the two, gives 8.
    const MethodTypeCase cases[] = {
        {0, "get", 8},           {0x10000, "get", 65},    {0x20000, "get", 66},
        {0x40000, "get", 67},    {0x80000, "get", 68},    {0x30000, "get", 66},
        {0x50000, "get", 67},    {0xF0000, "get", 68},    {0x60000, "get", 66},
        {0x1000000, "set", 65},  {0x6000000, "set", 66},  {0x5000000, "set", 67},
        {0x30000, "set", 8},     {0x3000000, "get", 8},   {0x30000, "other", 8},
    };
    for (const MethodTypeCase& c : cases) {
        t_object* attr = attr_offset_new("x", gensym("long"), 0, nullptr, nullptr, 0);
        // The flags are set after construction, so the method type is worked out from the current
        // flags when it is asked for.
        object_method(attr, gensym("setflags"), (void*)(intptr_t)c.flags);
        EXPECT_EQ((long)(intptr_t)object_method(attr, gensym("getmethodtype"), gensym(c.sel)),
                  c.expected)
            << std::hex << c.flags << " " << c.sel;
        object_free(attr);
    }
    EXPECT_EQ(attr_getmethodtype(nullptr, gensym("get")), 8);
}

t_kiv_err custom_get(void*, t_attr*, long* ac, t_atom** av)
{
    // Follows the getters' contract: use the caller's array if there is one with room, otherwise
    // allocate with sysmem_newptr, since attr_send_get releases the result with sysmem_freeptr.
    if (!*av || *ac <= 0)
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
    *ac = 1;
    atom_setlong(*av, 42);
    return 0;
}

TEST(AttrMessages, GetMethodAndSetMethodWithClassDefaults)
{
    struct Expect {
        t_object* attr;
        method get, set;
    };
    // One attribute of each class with the getter and setter that its class falls back to. The
    // objects are created while the table is built, and the loop frees each of them at the end of
    // its round.
    const Expect cases[] = {
        {attr_offset_new("a", gensym("long"), 0, nullptr, nullptr, 0), (method)attr_offset_get,
         (method)attr_offset_set},
        {attr_offset_array_new("b", gensym("long"), 2, 0, nullptr, nullptr, 0, 0),
         (method)attr_offset_array_get, (method)attr_offset_array_set},
        {attribute_new("c", gensym("long"), 0, nullptr, nullptr), (method)attribute_method_get,
         (method)attribute_method_set},
        {attribute_threadspecific_new("d", gensym("long"), 0, nullptr, nullptr),
         (method)attribute_threadspecific_method_get,
         (method)attribute_threadspecific_method_set},
    };
    for (const Expect& c : cases) {
        EXPECT_EQ((method)object_method(c.attr, gensym("getmethod"), gensym("get")), c.get);
        EXPECT_EQ((method)object_method(c.attr, gensym("getmethod"), gensym("set")), c.set);
        EXPECT_EQ((method)object_method(c.attr, gensym("getmethod"), gensym("other")), nullptr);
        // The defaults come from the class, so these answers are unaffected by a method installed
        // on a single attribute.
        EXPECT_EQ((method)object_method(c.attr, gensym("get_default")), c.get);
        EXPECT_EQ((method)object_method(c.attr, gensym("set_default")), c.set);
        object_method(c.attr, gensym("setmethod"), gensym("get"), (method)custom_get);
        EXPECT_EQ((method)object_method(c.attr, gensym("getmethod"), gensym("get")),
                  (method)custom_get);
        // The "get" message runs the installed getter. The null owner works for the offset classes
        // only because custom_get ignores it; their own getters would need a real owner to read
        // from.
        EXPECT_EQ(atom_getlong(&attr_send_get(c.attr, nullptr)[0]), 42);
        // Installing null doesn't leave the attribute without a getter; it brings the class
        // default back.
        object_method(c.attr, gensym("setmethod"), gensym("get"), nullptr);
        EXPECT_EQ((method)object_method(c.attr, gensym("getmethod"), gensym("get")), c.get);
        EXPECT_EQ(attr_send_long(c.attr, "class_attribute"), 1);
        object_free(c.attr);
    }
    EXPECT_EQ(attr_getmethod(nullptr, gensym("get")), nullptr);
}

TEST(AttrMessages, NamesAndTypes)
{
    // The offset is 0 because no value is read or written here; the messages concern the
    // attribute's own name and type.
    t_object* attr = attr_offset_new("speed", gensym("float64"), 0, nullptr, nullptr, 0);
    EXPECT_EQ((t_symbol*)object_method(attr, gensym("getname")), gensym("speed"));
    EXPECT_EQ((t_symbol*)object_method(attr, gensym("gettype")), gensym("float64"));
    // A null name reads back as a symbol and not as a null pointer, both here and when null is
    // given at construction. The lookups on a null attribute below keep to this too, so their
    // result can be dereferenced.
    object_method(attr, gensym("setname"), nullptr);
    EXPECT_EQ((t_symbol*)object_method(attr, gensym("getname")), gensym(""));
    object_method(attr, gensym("settype"), gensym(""));
    EXPECT_EQ((t_symbol*)object_method(attr, gensym("gettype")), gensym("atom"));
    EXPECT_EQ(attr_getname(nullptr), gensym(""));
    EXPECT_EQ(attr_gettype(nullptr), gensym(""));
    object_free(attr);

    t_object* nameless = attr_offset_new(nullptr, gensym("long"), 0, nullptr, nullptr, 0);
    EXPECT_EQ((t_symbol*)object_method(nameless, gensym("getname")), gensym(""));
    object_free(nameless);
}

TEST(AttrMessages, ClassNamesAreTheFourNoboxClasses)
{
    t_object* a = attr_offset_new("a", gensym("long"), 0, nullptr, nullptr, 0);
    t_object* b = attr_offset_array_new("b", gensym("long"), 2, 0, nullptr, nullptr, 0, 0);
    t_object* c = attribute_new("c", gensym("long"), 0, nullptr, nullptr);
    t_object* d = attribute_threadspecific_new("d", gensym("long"), 0, nullptr, nullptr);
    // Symbols are unique for their text, so comparing the pointers is enough to compare the names.
    EXPECT_EQ(object_classname(a), gensym("attr_offset"));
    EXPECT_EQ(object_classname(b), gensym("attr_offset_array"));
    EXPECT_EQ(object_classname(c), gensym("attribute"));
    EXPECT_EQ(object_classname(d), gensym("attribute_threadspecific"));
    // The classes are looked up in the "nobox" name space. The two filter classes have to be
    // registered there as well, although this test creates no filter.
    for (const char* name :
         {"attr_offset", "attr_offset_array", "attribute", "attribute_threadspecific",
          "attr_filter_clip", "attr_filter_proc"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
    EXPECT_EQ(ps_atom_long, gensym("atom_long"));
    for (t_object* x : {a, b, c, d})
        object_free(x);
}

TEST(AttrMessages, NullAttributeGivesMinusTwo)
{
    // A real owner is passed so that the null attribute is the only thing wrong. Getters, setters
    // and filter functions report it as -2, while the functions that return a size or a pointer
    // give 0 or null.
    Owner owner{};
    long ac = 0;
    t_atom* av = nullptr;
    t_atom in = long_atom(1);
    EXPECT_EQ(attr_offset_get(&owner, nullptr, &ac, &av), -2);
    EXPECT_EQ(attr_offset_set(&owner, nullptr, 1, &in), -2);
    EXPECT_EQ(attr_offset_array_get(&owner, nullptr, &ac, &av), -2);
    EXPECT_EQ(attr_offset_array_set(&owner, nullptr, 1, &in), -2);
    EXPECT_EQ(attribute_method_get(&owner, nullptr, &ac, &av), -2);
    EXPECT_EQ(attribute_method_set(&owner, nullptr, 1, &in), -2);
    EXPECT_EQ(attribute_threadspecific_method_get(&owner, nullptr, &ac, &av), -2);
    EXPECT_EQ(attribute_threadspecific_method_set(&owner, nullptr, 1, &in), -2);
    EXPECT_EQ(attr_filterget_wrap(&owner, nullptr, &ac, &av), -2);
    EXPECT_EQ(attr_filterset_wrap(&owner, nullptr, 1, &in), -2);
    EXPECT_EQ(attr_filterget(nullptr, nullptr), -2);
    EXPECT_EQ(attr_filterset(nullptr, nullptr), -2);
    EXPECT_EQ(attribute_setsize(nullptr, 2), -2);
    EXPECT_EQ(attribute_threadspecific_getsize(nullptr), 0);
    EXPECT_EQ(attr_get_filterset(nullptr), nullptr);
    // A refused get leaves the caller's count and pointer as they were, so the usual pattern of
    // freeing a non-null pointer afterwards still works.
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
}

struct SizeCase {
    const char* type;
    // Bytes taken by one element, which together with the element count gives the size of a
    // value's buffer.
    long size;
};

TEST(AttrSizes, ElementSizeOfEachType)
{
    // These numbers assume 64-bit pointers and a long of 8 bytes. They also have to agree with the
    // fields in Owner: a filepath is a short, so 2, and an atom holds its type next to an 8-byte
    // value, so 16.
    const SizeCase cases[] = {
        {"char", 1},    {"long", 8},   {"int32", 4},   {"atom_long", 8}, {"float32", 4},
        {"float64", 8}, {"symbol", 8}, {"object", 8},  {"pointer", 8},   {"atom", 16},
        {"filepath", 2},
    };
    PostCapture posts;
    for (const SizeCase& c : cases)
        EXPECT_EQ(attribute_sizeof(gensym(c.type)), c.size) << c.type;
    // Known types must be looked up silently; a message is for unknown names alone.
    EXPECT_TRUE(posts.texts().empty());
}

TEST(AttrSizes, UnknownTypeHasNoSizeAndSaysSo)
{
    // Declared before the calls so that what they post ends up in its list. The order of the texts
    // is the order of the calls, and a null type is reported as 'NULL' instead of being
    // dereferenced.
    PostCapture posts;
    EXPECT_EQ(attribute_sizeof(gensym("nonsense")), 0);
    EXPECT_EQ(attribute_sizeof(nullptr), 0);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"attribute: unknown type 'nonsense'",
                                                       "attribute: unknown type 'NULL'"}));
}

// ---- text ----

std::string text_of(t_object* attr, void* owner, long itemlimit, long charlimit)
{
    // A size of 0 and a null pointer ask "gettext" to allocate the text. It is copied into a
    // std::string and then released here, so the callers own nothing. For both limits, 0 means no
    // limit.
    long size = 0;
    char* text = nullptr;
    EXPECT_EQ((long)(intptr_t)object_method(attr, gensym("gettext"), owner, &size, &text,
                                             (void*)(intptr_t)itemlimit,
                                             (void*)(intptr_t)charlimit, (void*)0),
              0);
    // Tells a null result apart from a text that is merely empty.
    std::string out = text ? text : "(none)";
    if (text)
        sysmem_freeptr(text);
    return out;
}

TEST(AttrText, ItemLimitCutsWithAnEllipsis)
{
    Owner owner{};
    t_object* attr = attr_offset_array_new("many", gensym("float64"), 30, 0, nullptr, nullptr,
                                           OWNER_OFFSET(manycount), OWNER_OFFSET(many));
    // Adding 0.5 gives numbers that a double holds exactly, so the expected text is short and free
    // of rounding digits.
    t_atom in[20];
    for (int i = 0; i < 20; i++)
        in[i] = float_atom(i + 0.5);
    attr_send_set(attr, &owner, 20, in);
    // The ellipsis means that something was left out: it appears with 20 values held and a limit
    // of 3, but not when exactly 3 are held. The limit applies to the values held, not to the
    // attribute's maximum of 30.
    EXPECT_EQ(text_of(attr, &owner, 3, 0), "0.5 1.5 2.5 ...");
    attr_send_set(attr, &owner, 3, in);
    EXPECT_EQ(text_of(attr, &owner, 3, 0), "0.5 1.5 2.5");
    EXPECT_EQ(text_of(attr, &owner, 0, 0), "0.5 1.5 2.5");
    object_free(attr);
}

TEST(AttrText, CharacterLimitCutsWithAnEllipsis)
{
    Owner owner{};
    owner.s = gensym("abcdef");
    t_object* attr = attr_offset_new("s", gensym("symbol"), 0, nullptr, nullptr, OWNER_OFFSET(s));
    // The ellipsis is added on top of the limit: 4 characters are kept and " ..." follows. A limit
    // equal to the length, 6 here, cuts nothing.
    EXPECT_EQ(text_of(attr, &owner, 0, 4), "abcd ...");
    EXPECT_EQ(text_of(attr, &owner, 1, 6), "abcdef");
    // Characters, not bytes: each of these letters takes two.
    owner.s = gensym("\xC3\xA9\xC3\xA9\xC3\xA9");
    // Two letters are kept, which is four bytes. Counting bytes would have kept just one.
    EXPECT_EQ(text_of(attr, &owner, 0, 2), "\xC3\xA9\xC3\xA9 ...");
    object_free(attr);
}

TEST(AttrText, CallersShortBufferStaysTerminated)
{
    Owner owner{};
    owner.s = gensym("abcdef");
    t_object* attr = attr_offset_new("s", gensym("symbol"), 0, nullptr, nullptr, OWNER_OFFSET(s));
    char buffer[8];
    // The fill makes a stray write visible. The getter is told of 4 bytes out of 8, so anything
    // written past them replaces a 'z' inside the buffer and can be detected.
    memset(buffer, 'z', sizeof buffer);
    char* text = buffer;
    // The size includes the terminator: 4 bytes hold "abc" and the zero. Shortening the text to
    // fit is not an error, and no ellipsis is added.
    long size = 4;
    EXPECT_EQ(attr_gettext((t_attr*)attr, &owner, &size, &text, 0, 0, 0), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'z');
    object_free(attr);
}

TEST(AttrText, NoTextForOtherTypesOrMissingArguments)
{
    Owner owner{};
    // A type without a text form is not an error: the call returns 0, which text_of checks, and
    // leaves the pointer null. Missing arguments are errors, reported here as -1 and not the -2 of
    // the getters and setters.
    t_object* attr = attr_offset_new("o", gensym("object"), 0, nullptr, nullptr, OWNER_OFFSET(o));
    EXPECT_EQ(text_of(attr, &owner, 0, 0), "(none)");
    long size = 0;
    char* text = nullptr;
    EXPECT_EQ(attr_gettext((t_attr*)attr, nullptr, &size, &text, 0, 0, 0), -1);
    EXPECT_EQ(attr_gettext((t_attr*)attr, &owner, nullptr, &text, 0, 0, 0), -1);
    EXPECT_EQ(attr_gettext(nullptr, &owner, &size, &text, 0, 0, 0), -1);
    object_free(attr);
}

// ---- dollar formats ----

struct FormatCase {
    // The attribute's maximum, the number of values in its count field, and the number of dollar
    // atoms to expect for the two together.
    long size;
    long held;
    long expected;
};

TEST(AttrFormat, DollarAtomsForTheValuesHeld)
{
    // The result is neither simply the maximum nor simply the number held: 6 held of 12 gives 6,
    // but 2 held of 4 gives 4, and an empty array of 5 still gives 5. With 15 held the format
    // stops at 9 atoms.
    const FormatCase cases[] = {{12, 6, 6}, {30, 15, 9}, {4, 2, 4}, {5, 0, 5}};
    for (const FormatCase& c : cases) {
        Owner owner{};
        // The count field is written directly, without a setter, because the format depends on how
        // many values there are and not on what they are.
        owner.manycount = c.held;
        t_object* attr = attr_offset_array_new("many", gensym("float64"), c.size, 0, nullptr,
                                               nullptr, OWNER_OFFSET(manycount),
                                               OWNER_OFFSET(many));
        long ac = 0;
        t_atom* av = nullptr;
        EXPECT_EQ((long)(intptr_t)object_method(attr, gensym("getformat"), &owner, &ac, &av), 0);
        ASSERT_EQ(ac, c.expected) << c.size << " " << c.held;
        // Dollar arguments are numbered from 1, so the atom at index 0 stands for the first value.
        for (long i = 0; i < ac; i++) {
            EXPECT_EQ(av[i].type, A_DOLLAR);
            EXPECT_EQ(av[i].value.w_long, i + 1);
        }
        sysmem_freeptr(av);
        object_free(attr);
    }
}

TEST(AttrFormat, SingleValueGivesOneDollarAndSmallArraysAreRefused)
{
    Owner owner{};
    t_object* attr = attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, OWNER_OFFSET(l));
    // An array supplied by the caller is filled in place, as with the getters, and ac drops from
    // the room available to the one atom written.
    t_atom mine[2] = {long_atom(0), long_atom(0)};
    t_atom* av = mine;
    long ac = 2;
    EXPECT_EQ(attr_getformat((t_attr*)attr, &owner, &ac, &av), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(mine[0].type, A_DOLLAR);
    EXPECT_EQ(mine[0].value.w_long, 1);
    object_free(attr);

    owner.manycount = 8;
    t_object* arr = attr_offset_array_new("many", gensym("float64"), 30, 0, nullptr, nullptr,
                                          OWNER_OFFSET(manycount), OWNER_OFFSET(many));
    // The first call left a dollar atom in mine[0] and set ac to 1, so all three are set again.
    // The 5 then shows whether the refused call wrote anything.
    mine[0] = long_atom(5);
    av = mine;
    ac = 2;
    // The format for eight held values needs more room than two atoms. Unlike the value getters,
    // which shorten their result to fit, this call refuses with -1 and writes nothing, since a
    // partial format would silently lose values.
    EXPECT_EQ(attr_getformat((t_attr*)arr, &owner, &ac, &av), -1);
    EXPECT_EQ(atom_getlong(&mine[0]), 5);
    object_free(arr);
}

// ---- clones ----

TEST(AttrClone, OffsetCloneIsIndependent)
{
    // The source has non-default flags, a count field and a filter, so a clone that copied just
    // the basic fields would be noticed.
    t_object* attr = attr_offset_array_new("values", gensym("float64"), 4, 0x200, nullptr, nullptr,
                                           OWNER_OFFSET(valuecount), OWNER_OFFSET(values));
    // Limits values to the range 0 to 1, with both ends in force. It gives the source a filter
    // object, and the clone has to make a copy of that and not share the pointer.
    attr_addfilterset_clip(attr, 0, 1, 1, 1);
    t_object* clone = object_clone(attr);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, attr);
    EXPECT_EQ(object_classname(clone), gensym("attr_offset_array"));
    EXPECT_EQ((t_symbol*)object_method(clone, gensym("getname")), gensym("values"));
    EXPECT_EQ(attr_send_long(clone, "getsize"), 4);
    EXPECT_EQ(attr_send_long(clone, "getflags"), 0x200);
    t_object* filter = (t_object*)object_method(attr, gensym("get_filterset"));
    t_object* cloned = (t_object*)object_method(clone, gensym("get_filterset"));
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, filter);
    object_free(attr);
    // The clone's filter still works once the source and its filter are gone.
    Owner owner{};
    t_atom in = float_atom(5);
    // The 5 is clipped to 1 by the clone's own filter. The flag 0x200 blocks usercanset but not
    // canset, and it doesn't stop this "set" message.
    attr_send_set(clone, &owner, 1, &in);
    EXPECT_EQ(owner.values[0], 1.0);
    object_free(clone);
}

TEST(AttrClone, AttributeCloneHasItsOwnValue)
{
    // The value lives in a buffer inside the attribute, so a clone that copied the pointer would
    // change along with its source and be left with freed memory once the source is gone.
    t_object* attr = attribute_new("own", gensym("long"), 0, nullptr, nullptr);
    t_atom in[2] = {long_atom(1), long_atom(2)};
    attr_send_set(attr, nullptr, 2, in);
    t_object* clone = object_clone(attr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(floats_of(attr_send_get(clone, nullptr)), (std::vector<double>{1, 2}));
    t_atom three = long_atom(3);
    // Replaces two elements by one in the clone; the source must still have both its contents and
    // its size.
    attr_send_set(clone, nullptr, 1, &three);
    EXPECT_EQ(floats_of(attr_send_get(attr, nullptr)), (std::vector<double>{1, 2}));
    object_free(attr);
    EXPECT_EQ(floats_of(attr_send_get(clone, nullptr)), (std::vector<double>{3}));
    object_free(clone);
}

TEST(AttrClone, ThreadSpecificCloneStartsWithoutValues)
{
    // The clone takes over the attribute's description but not the values of the threads. Even the
    // thread that set 9 on the source reads 0 from the clone.
    t_object* attr = attribute_threadspecific_new("mine", gensym("long"), 0, nullptr, nullptr);
    t_atom in = long_atom(9);
    attr_send_set(attr, nullptr, 1, &in);
    t_object* clone = object_clone(attr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(atom_getlong(&attr_send_get(clone, nullptr)[0]), 0);
    object_free(attr);
    t_atom two = long_atom(2);
    // Done after the source is freed, to show that the clone's storage per thread doesn't depend
    // on the source.
    attr_send_set(clone, nullptr, 1, &two);
    EXPECT_EQ(atom_getlong(&attr_send_get(clone, nullptr)[0]), 2);
    object_free(clone);
}

TEST(AttrClone, CloneCarriesTheAttributesOfTheAttribute)
{
    // An attribute is an object and can carry attributes of its own, such as a label. Cloning has
    // to go one level down and clone those too.
    t_object* attr = attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, 0);
    t_object* label = attribute_new("label", gensym("symbol"), 0, nullptr, nullptr);
    t_atom text = sym_atom("Speed");
    attr_send_set(label, nullptr, 1, &text);
    // From here on the label belongs to attr, which is why the test doesn't free it separately.
    ASSERT_EQ(object_addattr(attr, label), 0);
    t_object* clone = object_clone(attr);
    ASSERT_NE(clone, nullptr);
    t_object* cloned_label = object_attr_get(clone, gensym("label"));
    ASSERT_NE(cloned_label, nullptr);
    // A different pointer with the same value proves a real copy. Were the label shared, freeing
    // both attributes would release it twice.
    EXPECT_NE(cloned_label, label);
    std::vector<t_atom> out = attr_send_get(cloned_label, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(atom_getsym(&out[0]), gensym("Speed"));
    object_free(attr);
    object_free(clone);
}

}  // namespace
