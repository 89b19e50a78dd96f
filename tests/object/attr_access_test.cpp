// attr_access_test.cpp: attributes read and written as plain values,
// @-arguments, creation dictionaries, and the per-thread class stack of super
// calls that rides on them.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/string_object.h"
#include "object/attr_access_test_support.h"
#include "object/attr_internal.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// ---- single values ----

TEST(AttrGetters, ConvertTheFirstValue)
{
    TargetFixture f;
    // The fields are written directly, so the getters are tested without relying on the setters.
    f.x->count = 7;
    f.x->level = 2.75;
    f.x->mode = gensym("loud");
    f.x->thing = (t_object*)f.c;
    t_symbol* count = gensym("count");
    EXPECT_EQ(object_attr_getlong(f.x, count), 7);
    EXPECT_EQ(object_attr_getfloat(f.x, count), 7.0);
    // A float is cut towards zero, not rounded: 2.75 reads as 2.
    EXPECT_EQ(object_attr_getlong(f.x, gensym("level")), 2);
    EXPECT_EQ(object_attr_getfloat(f.x, gensym("level")), 2.75);
    EXPECT_EQ(object_attr_getsym(f.x, gensym("mode")), gensym("loud"));
    EXPECT_EQ(object_attr_getsym(f.x, count), gensym(""));  // atom_getsym of a number
    EXPECT_EQ(object_attr_getobj(f.x, gensym("thing")), (t_object*)f.c);
    // 0x1C8 is wider than eight bits; only the low byte, 0xC8, may come back.
    f.x->count = 0x1C8;
    EXPECT_EQ(object_attr_getchar(f.x, count), (char)0xC8);
}

TEST(AttrGetters, FailuresReadAsZero)
{
    TargetFixture f;
    // A failed read looks the same as a stored zero. Symbols differ: a missing attribute gives
    // null, while a number read as a symbol gave the empty symbol in the test above.
    t_symbol* missing = gensym("nosuch");
    EXPECT_EQ(object_attr_getlong(f.x, missing), 0);
    EXPECT_EQ(object_attr_getchar(f.x, missing), 0);
    EXPECT_EQ(object_attr_getfloat(f.x, missing), 0.0);
    EXPECT_EQ(object_attr_getsym(f.x, missing), nullptr);
    EXPECT_EQ(object_attr_getobj(f.x, missing), nullptr);
    EXPECT_EQ(object_attr_getlong(nullptr, gensym("count")), 0);
    EXPECT_EQ(object_attr_getlong(f.x, nullptr), 0);
    // An attribute without a value.
    t_atom_long none[1] = {};
    // The array has one unused element so that there is a valid pointer to pass: with a null
    // pointer the setter would refuse, and the attribute would not be emptied.
    object_attr_setlong_array(f.x, gensym("list"), 0, none);
    EXPECT_EQ(object_attr_getlong(f.x, gensym("list")), 0);
}

TEST(AttrSetters, PutTheValueIntoOneAtom)
{
    TargetFixture f;
    EXPECT_EQ(object_attr_setlong(f.x, gensym("count"), 12), 0);
    EXPECT_EQ(f.x->count, 12);
    EXPECT_EQ(object_attr_setfloat(f.x, gensym("level"), 0.5), 0);
    EXPECT_EQ(f.x->level, 0.5);
    EXPECT_EQ(object_attr_setsym(f.x, gensym("mode"), gensym("soft")), 0);
    EXPECT_EQ(f.x->mode, gensym("soft"));
    EXPECT_EQ(object_attr_setobj(f.x, gensym("thing"), (t_object*)f.x), 0);
    EXPECT_EQ(f.x->thing, (t_object*)f.x);
}

TEST(AttrSetters, CharIsSignExtendedFromItsEightBits)
{
    TargetFixture f;
    // The bits of 200 read as a signed byte are 200 - 256 = -56, and 100 fits as it is. The
    // expected value does not depend on whether char is signed on the platform.
    EXPECT_EQ(object_attr_setchar(f.x, gensym("count"), (char)200), 0);
    EXPECT_EQ(f.x->count, -56);
    EXPECT_EQ(object_attr_setchar(f.x, gensym("count"), 100), 0);
    EXPECT_EQ(f.x->count, 100);
}

TEST(AttrSetters, NullTargetsAndMissingAttributesFail)
{
    TargetFixture f;
    // Object and name are both checked, and an attribute that does not exist fails with the same
    // -1, so the result does not tell the causes apart.
    EXPECT_EQ(object_attr_setlong(nullptr, gensym("count"), 1), -1);
    EXPECT_EQ(object_attr_setlong(f.x, nullptr, 1), -1);
    EXPECT_EQ(object_attr_setsym(f.x, gensym("nosuch"), gensym("a")), -1);
    EXPECT_EQ(object_attr_setfloat(nullptr, gensym("level"), 1), -1);
    EXPECT_EQ(object_attr_setchar(f.x, nullptr, 1), -1);
    EXPECT_EQ(object_attr_setobj(nullptr, gensym("thing"), nullptr), -1);
}

TEST(AttrSetters, ASetIsHeardAsAttrModified)
{
    TargetFixture f;
    // The listener has to be attached before the set, since it only counts what it hears from then
    // on.
    ListenerFixture l(f.x);
    object_attr_setlong(f.x, gensym("count"), 3);
    ASSERT_EQ(l.count("attr_modified"), 1);
    // The notification carries the attribute object itself, not the new value.
    EXPECT_EQ(l.heard.back().data, object_attr_get(f.x, gensym("count")));
}

// ---- arrays ----

TEST(AttrArrays, GettersFillAtMostMaxAndAnswerTheCount)
{
    TargetFixture f;
    t_atom_long five[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(object_attr_setlong_array(f.x, gensym("list"), 5, five), 0);
    t_symbol* list = gensym("list");

    t_atom_long longs[3] = {-1, -1, -1};
    // The answer is the full count, 5, though only 2 were written, so a caller can tell that its
    // room was too small. The third element keeps its -1.
    EXPECT_EQ(object_attr_getlong_array(f.x, list, 2, longs), 5);
    EXPECT_EQ(std::vector<t_atom_long>(longs, longs + 3), (std::vector<t_atom_long>{1, 2, -1}));

    double doubles[6] = {};
    // Room for six and five values: the getter stops at the values and leaves the last element at
    // its first value, 0.
    EXPECT_EQ(object_attr_getdouble_array(f.x, list, 6, doubles), 5);
    EXPECT_EQ(doubles[4], 5.0);
    EXPECT_EQ(doubles[5], 0.0);

    float floats[2] = {};
    EXPECT_EQ(object_attr_getfloat_array(f.x, list, 2, floats), 5);
    EXPECT_EQ(floats[1], 2.0f);

    unsigned char bytes[1] = {};
    EXPECT_EQ(object_attr_getchar_array(f.x, list, 1, bytes), 5);
    EXPECT_EQ(bytes[0], 1);
}

TEST(AttrArrays, GettersLeaveTheDestinationOnFailure)
{
    TargetFixture f;
    t_atom_long longs[2] = {-1, -1};
    // Failure answers 0, the same as an attribute without values, and must not touch the
    // destination.
    EXPECT_EQ(object_attr_getlong_array(f.x, gensym("nosuch"), 2, longs), 0);
    EXPECT_EQ(object_attr_getlong_array(nullptr, gensym("list"), 2, longs), 0);
    EXPECT_EQ(object_attr_getlong_array(f.x, nullptr, 2, longs), 0);
    EXPECT_EQ(longs[0], -1);
    // The attribute exists here; it is the null destination alone that makes the answer 0, and not
    // the attribute's count.
    EXPECT_EQ(object_attr_getlong_array(f.x, gensym("count"), 2, nullptr), 0);
}

TEST(AttrArrays, SymbolsAndBytesRoundTrip)
{
    TargetFixture f;
    t_symbol* names[2] = {gensym("a"), gensym("b")};
    EXPECT_EQ(object_attr_setsym_array(f.x, gensym("names"), 2, names), 0);
    t_symbol* back[2] = {};
    EXPECT_EQ(object_attr_getsym_array(f.x, gensym("names"), 2, back), 2);
    EXPECT_EQ(back[1], gensym("b"));

    // Bytes go out as 0..255, not sign-extended like a single char.
    const unsigned char bytes[2] = {200, 5};
    EXPECT_EQ(object_attr_setchar_array(f.x, gensym("list"), 2, bytes), 0);
    EXPECT_EQ(value_text(f.x, "list"), "200 5");

    float floats[2] = {0.5f, 1.5f};
    // A single-valued attribute takes the first value of the array and ignores the 1.5 after it.
    EXPECT_EQ(object_attr_setfloat_array(f.x, gensym("level"), 2, floats), 0);
    EXPECT_EQ(f.x->level, 0.5);
    double doubles[1] = {4.25};
    EXPECT_EQ(object_attr_setdouble_array(f.x, gensym("level"), 1, doubles), 0);
    EXPECT_EQ(f.x->level, 4.25);
}

TEST(AttrArrays, SettersPassAtMost256Values)
{
    TargetFixture f;
    std::vector<t_atom_long> many(300);
    // Each value equals its index, so a shifted or reordered copy would show.
    for (size_t i = 0; i < many.size(); i++)
        many[i] = (t_atom_long)i;
    // The set reports success although the last 44 of the 300 values are dropped; only reading the
    // count back shows it.
    EXPECT_EQ(object_attr_setlong_array(f.x, gensym("list"), 300, many.data()), 0);
    std::vector<t_atom_long> back(300, -1);
    EXPECT_EQ(object_attr_getlong_array(f.x, gensym("list"), 300, back.data()), 256);
    EXPECT_EQ(back[255], 255);
    // The first element past the 256 stored values still has its start value, so the getter wrote
    // no further.
    EXPECT_EQ(back[256], -1);
}

TEST(AttrArrays, SettersRefuseNullArguments)
{
    TargetFixture f;
    t_atom_long one[1] = {1};
    EXPECT_EQ(object_attr_setlong_array(nullptr, gensym("list"), 1, one), -1);
    EXPECT_EQ(object_attr_setlong_array(f.x, nullptr, 1, one), -1);
    // The null check covers the values too, which is why the empty set earlier passes a real
    // pointer.
    EXPECT_EQ(object_attr_setlong_array(f.x, gensym("list"), 1, nullptr), -1);
    EXPECT_EQ(object_attr_setsym_array(f.x, gensym("nosuch"), 0, nullptr), -1);
}

// ---- @-arguments ----

struct Offset {
    // A name only counts with its @, so "size" is a plain value and the answer is then the number
    // of atoms. A lone "@" does count as a name, although an empty one.
    std::vector<t_atom> atoms;
    long expected;
};

TEST(AttrArgsOffset, FindsTheFirstAtName)
{
    const Offset cases[] = {
        {{L(1), L(2), S("@size"), L(3), L(4), S("@color"), S("red")}, 2},
        {{L(1), S("size"), F(2)}, 3},
        {{S("@"), L(1)}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        // The cases are const, so a copy supplies atoms that can be passed as a plain pointer.
        std::vector<t_atom> atoms = c.atoms;
        EXPECT_EQ(attr_args_offset((int)atoms.size(), atoms.data()), c.expected)
            << atoms_text((long)atoms.size(), atoms.data());
    }
    // Without atoms to look at, the given count comes back as if no name had been found.
    EXPECT_EQ(attr_args_offset(4, nullptr), 4);
}

struct ArgsCase {
    // sets lists what the fixture's recording setters received, as "name: values" in the order of
    // the calls; posts lists the messages expected in the same run.
    std::vector<t_atom> atoms;
    std::vector<std::string> sets;
    std::vector<std::string> posts;
};

// Values before the first @name are skipped, and each name takes the atoms up to the next one. A
// name followed directly by another is still set, with no values, hence "size:". A refused name
// posts a message, its values are passed over and the names after it still apply.
TEST(AttrArgsProcess, AppliesEachAtArgumentAndSkipsWhatCannotBeSet)
{
    TargetFixture f;
    // The messages start with the class name, so it is read from the object and not written into
    // the cases.
    std::string cls = object_classname(f.x)->name;
    const ArgsCase cases[] = {
        {{L(1), L(2), S("@size"), L(3), L(4), S("@color"), S("red")},
         {"size: 3 4", "color: 'red'"},
         {}},
        {{S("@bogus"), L(1), S("@size"), L(5)},
         {"size: 5"},
         {cls + ": \"bogus\" is not a valid attribute argument"}},
        {{S("@size"), S("@color"), S("red")}, {"size:", "color: 'red'"}, {}},
        {{S("@secret"), L(9), S("@"), S("@color"), S("blue")},
         {"color: 'blue'"},
         {cls + ": \"secret\" is not a valid attribute argument",
          cls + ": \"\" is not a valid attribute argument"}},
        {{L(1), S("size"), L(2)}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<t_atom> atoms = c.atoms;
        // All cases share one target, so the record of the last case has to go before the next.
        // The post capture is made anew in each round.
        f.sets.clear();
        PostCapture posts;
        attr_args_process(f.x, (short)atoms.size(), atoms.data());
        EXPECT_EQ(f.sets, c.sets) << atoms_text((long)atoms.size(), atoms.data());
        EXPECT_EQ(posts.texts(), c.posts) << atoms_text((long)atoms.size(), atoms.data());
    }
    // The refused @secret carried a 9, so a 0 here shows that it was kept out of the field and not
    // merely complained about.
    EXPECT_EQ(f.x->secret, 0);
}

TEST(AttrArgsProcess, AnAttributeSetThroughItsSetterIsHeardAsAttrModified)
{
    TargetFixture f;
    ListenerFixture l(f.x);
    t_atom atoms[] = {S("@count"), L(8)};
    attr_args_process(f.x, 2, atoms);
    EXPECT_EQ(f.x->count, 8);
    // One @-argument must give exactly one notification, as a direct set does.
    EXPECT_EQ(l.count("attr_modified"), 1);
}

// Kept at file scope because the method is a plain function without a place for test state; the
// test sets it to zero before use.
long g_level_calls;
void target_level_method(Target* x, long ac, t_atom* av)
{
    g_level_calls++;
    // Multiplying by ten tells the two routes apart: @level 1.5 gives 15.0 through this method,
    // while an ordinary attribute set would leave 1.5.
    x->level = ac ? atom_getfloat(av) * 10 : -1;
}

TEST(AttrArgsProcess, AClassMethodOfTheNameTakesTheValues)
{
    // The extra method goes on a class made for this test, so the target class of the other tests
    // keeps its plain level attribute.
    t_class* c = make_target_class("attr_level_method");
    class_addmethod(c, M(target_level_method), "level", A_CANT, 0);
    auto* y = (Target*)object_alloc(c);
    g_level_calls = 0;
    t_atom atoms[] = {S("@level"), F(1.5)};
    attr_args_process(y, 2, atoms);
    EXPECT_EQ(g_level_calls, 1);
    EXPECT_EQ(y->level, 15.0);
    object_free(y);
}

TEST(AttrArgsProcess, NothingHappensWithoutAtomsOrWithANegativeCount)
{
    TargetFixture f;
    t_atom atoms[] = {S("@size"), L(1)};
    PostCapture posts;
    attr_args_process(f.x, 2, nullptr);
    // A negative count has to be caught before it is used as a length; the atoms themselves would
    // have been a valid @size.
    attr_args_process(f.x, -2, atoms);
    attr_args_process(nullptr, 2, atoms);
    EXPECT_TRUE(f.sets.empty());
    EXPECT_TRUE(posts.texts().empty());
}

TEST(AttrArgsDictionary, StoresOneAtomOrAListAndNothingForNone)
{
    t_dictionary* d = dictionary_new();
    ASSERT_NE(d, nullptr);
    t_atom atoms[] = {S("@a"), S("@b"), L(1), S("@c"), L(1), L(2)};
    attr_args_dictionary(d, 6, atoms);
    // Three names but two entries: @a has no values and leaves no entry, unlike attr_args_process,
    // which sets such an attribute to nothing.
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("a")));
    t_atom b;
    ASSERT_EQ(dictionary_getatom(d, gensym("b"), &b), 0);
    EXPECT_EQ(atoms_text(1, &b), "1");
    // A single value is stored as a plain atom and not as a list of one; two or more become a
    // list, as @c shows.
    EXPECT_FALSE(dictionary_entryisatomarray(d, gensym("b")));
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("c"), &ac, &av), 0);
    EXPECT_EQ(atoms_text(ac, av), "1 2");
    attr_args_dictionary(nullptr, 6, atoms);
    object_free(d);
}

// ---- creation dictionaries ----

TEST(AttrDictionaryProcess, SetsEachAttributeInTheDictionarysOrder)
{
    TargetFixture f;
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("color"), gensym("green"));
    dictionary_appendlong(d, gensym("count"), 4);
    t_atom two[] = {L(6), L(7)};
    dictionary_appendatoms(d, gensym("size"), 2, two);
    // Neither the unknown name nor the nodict attribute stops the rest or changes the result: both
    // are passed over and the call still answers 0.
    dictionary_appendlong(d, gensym("nosuch"), 1);
    dictionary_appendlong(d, gensym("nodict"), 1);
    EXPECT_EQ(attr_dictionary_process(f.x, d), 0);
    // The count attribute does not show up in this record, so its value is checked through the
    // field below.
    EXPECT_EQ(f.sets, (std::vector<std::string>{"color: 'green'", "size: 6 7"}));
    EXPECT_EQ(f.x->count, 4);
    EXPECT_EQ(f.x->nodict, 0);
    // A missing object or dictionary answers -2, not the -1 of the single setters.
    EXPECT_EQ(attr_dictionary_process(nullptr, d), -2);
    EXPECT_EQ(attr_dictionary_process(f.x, nullptr), -2);
    object_free(d);
}

// The attribute classes' own flags and accessors are called without a method
// lookup; one replaced afterwards must still be the one asked.
t_atom_long flags_with_nodict(t_attr* a) { return a->flags | 0x10000000; }

TEST(AttrDictionaryProcess, AFlagsMethodReplacedOnTheAttributeClassIsAsked)
{
    TargetFixture f;
    t_class* offsets = class_findbyname(gensym("nobox"), gensym("attr_offset"));
    ASSERT_NE(offsets, nullptr);
    // This changes the class shared by other attributes in the process, so the replacement is in
    // place for one call only and attr_getflags is put back before the results are checked.
    class_addmethod(offsets, (method)flags_with_nodict, "getflags", A_CANT, 0);
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("count"), 4);
    attr_dictionary_process(f.x, d);
    class_addmethod(offsets, (method)attr_getflags, "getflags", A_CANT, 0);
    // With the extra flag bit reported, the attribute is passed over. Had the built-in flags been
    // used without asking, count would already be 4.
    EXPECT_EQ(f.x->count, 0);
    // The second pass shows that the restored method is the one asked again, so a change in either
    // direction takes effect.
    attr_dictionary_process(f.x, d);
    EXPECT_EQ(f.x->count, 4);
    object_free(d);
}

TEST(AttrDictionaryProcess, AStringSetsItsTextAndStaysInTheDictionary)
{
    TargetFixture f;
    t_dictionary* d = dictionary_new();
    dictionary_appendstring(d, gensym("mode"), "quiet please");
    attr_dictionary_process(f.x, d);
    EXPECT_EQ(f.x->mode, gensym("quiet please"));
    // Only the value handed to the attribute is turned into a symbol; the entry remains a string.
    // An array of strings behaves differently, as a later test shows.
    EXPECT_TRUE(dictionary_entryisstring(d, gensym("mode")));
    object_free(d);
}

TEST(AttrDictionaryProcess, ANullSymbolSetsTheEmptySymbol)
{
    TargetFixture f;
    t_dictionary* d = dictionary_new();
    t_atom none;
    // Built by hand to get a symbol atom whose pointer is null. The setter must receive the empty
    // symbol instead, so that it has no null to handle.
    none.type = A_SYM;
    none.value.w_sym = nullptr;
    dictionary_appendatom(d, gensym("color"), &none);
    attr_dictionary_process(f.x, d);
    EXPECT_EQ(f.sets, (std::vector<std::string>{"color: ''"}));
    object_free(d);
}

TEST(AttrDictionaryProcess, AnArrayOfStringsSetsSymbolsAndLeavesSymbolsBehind)
{
    TargetFixture f;
    t_atom strings[] = {O(string_new("one")), O(string_new("two"))};
    t_atomarray* arr = atomarray_new(2, strings);
    t_dictionary* d = dictionary_new();
    dictionary_appendatomarray(d, gensym("names"), (t_object*)arr);
    attr_dictionary_process(f.x, d);
    EXPECT_EQ(value_text(f.x, "names"), "'one' 'two'");
    t_object* held = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, gensym("names"), &held), 0);
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)held, &ac, &av);
    // The dictionary's own array is converted on the way: its string atoms have become symbols, so
    // whoever reads the entry afterwards no longer finds string objects.
    EXPECT_EQ(atoms_text(ac, av), "'one' 'two'");
    object_free(d);
}

TEST(AttrDictionaryProcess, AnAtomarrayAttributeTakesTheArrayItself)
{
    TargetFixture f;
    t_object* thing = object_attr_get(f.x, gensym("thing"));
    t_atom on = L(1);
    // Attributes are objects too, so the mark goes on the attribute itself: a value of 1 in its
    // own "atomarray" attribute makes the dictionary pass hand over the array object instead of
    // its atoms.
    object_addattr(thing, attribute_new("atomarray", gensym("long"), 0, nullptr, nullptr));
    object_attr_setvalueof(thing, gensym("atomarray"), 1, &on);
    t_atom values[] = {L(1), L(2)};
    t_atomarray* arr = atomarray_new(2, values);
    t_dictionary* d = dictionary_new();
    dictionary_appendatomarray(d, gensym("thing"), (t_object*)arr);
    attr_dictionary_process(f.x, d);
    EXPECT_EQ(f.x->thing, (t_object*)arr);
    object_free(d);
}

TEST(AttrDictionaryCheck, NamesEveryKeyThatIsNoSettableAttribute)
{
    TargetFixture f;
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("count"), 1);
    dictionary_appendlong(d, gensym("bogus"), 1);
    dictionary_appendlong(d, gensym("#P"), 1);
    dictionary_appendlong(d, gensym("nodict"), 1);
    PostCapture posts;
    EXPECT_EQ(attr_dictionary_check(f.x, d), 0);
    // count is valid and gives no message, and "#P" is passed over in silence. nodict does exist
    // on the target but is reported like an unknown name, because a dictionary may not set it.
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{"invalid attribute bogus", "invalid attribute nodict"}));
    // Must be an assertion that stops the test, as the next line indexes into the messages.
    ASSERT_EQ(posts.lines().size(), 2u);
    EXPECT_EQ(posts.lines()[0].obj, (t_object*)f.x);
    EXPECT_EQ(f.x->count, 0);  // checking sets nothing
    object_free(d);
}

// ---- the class stack of super calls ----

struct Plain {
    // The object header and nothing more: these classes are only needed for looking up methods.
    t_object ob;
};

t_ptr_int stack_base_m(t_object*) { return 1; }
t_ptr_int stack_sub_m(t_object* x)
{
    // 10 from here plus 1 from the base gives 11, so each method ran once. If the super call did
    // not know which class is running, it would find this method again and never end.
    return 10 + (t_ptr_int)object_super_method(x, gensym("m"));
}

// The running class is kept per thread in a thread-specific attribute that
// the first super call adds to the object.
TEST(ClassStackAttribute, IsAddedOnFirstUseAndSetThroughTheAttributeSetter)
{
    // Registration lasts for the whole process, so the names are made unique to keep repeated runs
    // from meeting their own classes.
    t_class* base = class_new(unique_name("cs_base").c_str(), nullptr, nullptr, sizeof(Plain),
                              nullptr, 0);
    class_addmethod(base, M(stack_base_m), "m", A_CANT, 0);
    t_class* sub = class_new(unique_name("cs_sub").c_str(), nullptr, nullptr, sizeof(Plain),
                             nullptr, 0);
    class_subclass(base, sub);
    class_addmethod(sub, M(stack_sub_m), "m", A_CANT, 0);
    class_register(gensym("nobox"), base);
    class_register(gensym("nobox"), sub);

    t_object* x = (t_object*)object_alloc(sub);
    EXPECT_EQ(object_attr_get(x, gensym("class_stack")), nullptr);
    {
        // The listener lives only in this block, so it is gone before the sets made by hand below
        // and before the object is freed.
        ListenerFixture l(x);
        EXPECT_EQ((t_ptr_int)object_method(x, gensym("m")), 11);
        EXPECT_EQ(l.count("attr_added"), 1);
        // One super call sets the attribute twice, and both sets go through its setter and are
        // heard.
        EXPECT_EQ(l.count("attr_modified"), 2);
        EXPECT_EQ((t_ptr_int)object_method(x, gensym("m")), 11);
        // The second call finds the attribute already there, so the count of additions stays at 1.
        EXPECT_EQ(l.count("attr_added"), 1);
    }
    t_object* attr = object_attr_get(x, gensym("class_stack"));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(object_classname(attr), gensym("attribute_threadspecific"));

    // Another thread has a value of its own.
    object_attr_setlong(x, gensym("class_stack"), 42);
    t_atom_long elsewhere = -1;
    // Joining before the check means the other thread has finished writing. The start value of -1
    // tells a 0 really read there from a read that never happened.
    std::thread([&] { elsewhere = object_attr_getlong(x, gensym("class_stack")); }).join();
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("class_stack")), 42);
    // The 42 is no class, so it is cleared before the object goes away.
    object_attr_setlong(x, gensym("class_stack"), 0);
    object_free(x);

    // Freeing the object frees the attribute and its thread key: the process
    // has about a thousand keys, so a leak would stop the later objects from
    // getting one.
    for (int i = 0; i < 1500; i++) {
        t_object* y = (t_object*)object_alloc(sub);
        EXPECT_EQ((t_ptr_int)object_method(y, gensym("m")), 11);
        // Asked before the object is freed, since the attribute goes with it. The method's result
        // alone would not single out an object that got no attribute.
        bool added = object_attr_get(y, gensym("class_stack")) != nullptr;
        object_free(y);
        if (!added) {
            ADD_FAILURE() << "no class_stack attribute on object " << i;
            // Once the keys have run out, later rounds would likely fail the same way, so one
            // report is enough.
            break;
        }
    }
}

}  // namespace
