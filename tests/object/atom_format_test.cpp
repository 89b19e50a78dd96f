// atom_format_test.cpp: value arrays, atoms from format letters, text,
// binbufs and object values, atoms into variables, and atoms as text.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/binbuf.h"
#include "kiv/kernel.h"
#include "object_test_support.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// Atoms as "type:value" words, so a table compares types as well as values.
std::string describe(long ac, const t_atom* av)
{
    std::string out;
    for (long i = 0; i < ac; i++) {
        if (i)
            out += ' ';
        const t_atom& a = av[i];
        switch (a.type) {
        case A_LONG:
            out += "l:" + std::to_string(a.value.w_long);
            break;
        case A_FLOAT: {
            char text[64];
            // %g keeps six significant digits, so 0.1f and 0.1 print the same here. Tests that
            // care about float width compare the numbers directly instead of going through this
            // text.
            snprintf_zero(text, sizeof text, "f:%g", a.value.w_float);
            out += text;
            break;
        }
        case A_SYM:
            // A null symbol pointer prints as "(null)", which keeps it apart from a real symbol
            // whose name is "<NULL>".
            out += std::string("s:") + (a.value.w_sym ? a.value.w_sym->name : "(null)");
            break;
        case A_OBJ:
            out += "o";
            break;
        case A_SEMI:
            out += ";";
            break;
        case A_COMMA:
            out += ",";
            break;
        case A_DOLLAR:
            out += "$:" + std::to_string(a.value.w_long);
            break;
        case A_DOLLSYM:
            out += std::string("$s:") + a.value.w_sym->name;
            break;
        default:
            out += "?";
        }
    }
    return out;
}

// Takes over atoms a function allocated.
std::string take(long ac, t_atom* av)
{
    // The text has to be built before the atoms are freed. It holds its own characters, so it
    // stays valid afterwards. A null array with a count of 0 gives an empty string and frees
    // nothing.
    std::string out = describe(ac, av);
    if (av)
        sysmem_freeptr(av);
    return out;
}

// ---- value arrays ----

TEST(AtomValueArrays, ConvertTheShorterCountAndSayWhatDidNotFit)
{
    t_atom atoms[5];
    t_atom_long five[5] = {1, 2, 3, 4, 5};
    // Five values meet three atoms: the first three are written and the result is -1 because two
    // values were left over.
    EXPECT_EQ(atom_setlong_array(3, atoms, 5, five), -1);
    EXPECT_EQ(describe(3, atoms), "l:1 l:2 l:3");

    t_atom_long got[5] = {0, 0, 0, 0, 0};
    // Three atoms into five slots is a full success, since every source item was read. The result
    // depends on leftover source items, not on unfilled targets.
    EXPECT_EQ(atom_getlong_array(3, atoms, 5, got), 0);
    EXPECT_EQ(got[2], 3);
    EXPECT_EQ(got[3], 0);

    // The other way round: all values fit, not all atoms are read.
    EXPECT_EQ(atom_setlong_array(5, atoms, 3, five), 0);
    EXPECT_EQ(atom_getlong_array(5, atoms, 3, got), -1);
}

// Each of these calls returns 0 instead of an error. The check at the end covers all four at once:
// had one of them written, 7 and 8 would be gone.
TEST(AtomValueArrays, NothingHappensForEmptyCountsOrNullPointers)
{
    t_atom atoms[2] = {L(7), L(8)};
    t_atom_long values[2] = {1, 2};
    EXPECT_EQ(atom_setlong_array(0, atoms, 2, values), 0);
    EXPECT_EQ(atom_setlong_array(2, atoms, -1, values), 0);
    EXPECT_EQ(atom_setlong_array(2, nullptr, 2, values), 0);
    EXPECT_EQ(atom_setlong_array(2, atoms, 2, nullptr), 0);
    EXPECT_EQ(describe(2, atoms), "l:7 l:8");
}

TEST(AtomValueArrays, EachTypeConvertsAsItsTableSays)
{
    t_atom atoms[2];
    // 200 lies above the range of a signed char, so reading the byte as signed would give -56
    // instead.
    unsigned char bytes[2] = {200, 7};
    atom_setchar_array(2, atoms, 2, bytes);
    EXPECT_EQ(describe(2, atoms), "l:200 l:7");
    atoms[0] = L(300);
    unsigned char back[2] = {0, 0};
    atom_getchar_array(2, atoms, 2, back);
    // The low eight bits are kept, not a value clamped to 255: 300 - 256 = 44.
    EXPECT_EQ(back[0], 300 & 0xff);

    float floats[2] = {0.5f, 1.25f};
    atom_setfloat_array(2, atoms, 2, floats);
    EXPECT_EQ(describe(2, atoms), "f:0.5 f:1.25");
    // 0.1 has no exact binary form, so its float and double versions differ. Getting exactly 0.1
    // back as a double shows that the atom holds full double precision and that narrowing happens
    // only in the float getter.
    atoms[0] = F(0.1);
    float narrowed[2];
    atom_getfloat_array(2, atoms, 2, narrowed);
    EXPECT_EQ(narrowed[0], 0.1f);
    double doubles[2];
    atom_getdouble_array(2, atoms, 2, doubles);
    EXPECT_EQ(doubles[0], 0.1);

    t_symbol* syms[2] = {gensym("a"), gensym("b")};
    atom_setsym_array(2, atoms, 2, syms);
    EXPECT_EQ(describe(2, atoms), "s:a s:b");
    t_symbol* symsback[2] = {nullptr, nullptr};
    atom_getsym_array(2, atoms, 2, symsback);
    // Symbols are compared by pointer, which works because gensym returns the same symbol for the
    // same name.
    EXPECT_EQ(symsback[1], gensym("b"));

    t_atom copies[2];
    atom_getatom_array(2, atoms, 2, copies);
    EXPECT_EQ(describe(2, copies), "s:a s:b");
}

// ---- atom_setformat ----

TEST(AtomSetFormat, SingleValueLettersMakeOneAtomEach)
{
    // A zero count with a null array asks the function to allocate. Both must be reset before each
    // further call, because take() has freed the old array and a leftover pointer would pass for a
    // caller's own array.
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(atom_setformat(&ac, &av, "ls", 7, gensym("foo")), 0);
    EXPECT_EQ(take(ac, av), "l:7 s:foo");

    ac = 0;
    av = nullptr;
    // A null text still makes an atom, the symbol <NULL>, so the atoms after it keep their
    // positions.
    ASSERT_EQ(atom_setformat(&ac, &av, "lzf", 1, (const char*)nullptr, 2.5), 0);
    EXPECT_EQ(take(ac, av), "l:1 s:<NULL> f:2.5");

    t_atom held = S("copied");
    ac = 0;
    av = nullptr;
    // The dash and the spaces use no argument. The cast comes before the shift because 1 << 40
    // does not fit a 32-bit int, and x reads a t_atom_long. The letter a copies the atom it is
    // pointed to, and a null pointer there gives the long 0.
    ASSERT_EQ(atom_setformat(&ac, &av, "x-c d a a", (t_atom_long)1 << 40, 65, 0.25, &held,
                             (t_atom*)nullptr),
              0);
    EXPECT_EQ(take(ac, av), "l:1099511627776 l:65 f:0.25 s:copied l:0");
}

TEST(AtomSetFormat, UnknownLettersMakeNothingAndAllocateNothing)
{
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(atom_setformat(&ac, &av, "q"), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
}

TEST(AtomSetFormat, ACallerArrayCapsTheAtoms)
{
    t_atom atoms[2];
    t_atom* av = atoms;
    // The count works both ways: it goes in as the room in the array and comes back as the number
    // of atoms written.
    long ac = 2;
    // The third value is dropped, yet the result is 0. This differs from the array setters, which
    // return -1 when values are left over.
    ASSERT_EQ(atom_setformat(&ac, &av, "lll", 1, 2, 3), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, atoms);
    EXPECT_EQ(describe(2, atoms), "l:1 l:2");

    // A multi-atom letter is cut to the room that remains.
    t_atom_long values[4] = {10, 20, 30, 40};
    t_atom three[3];
    av = three;
    ac = 3;
    // X reads a count and then an array. The first letter uses one of the three slots, so two of
    // the four values fit.
    ASSERT_EQ(atom_setformat(&ac, &av, "lX", 1, 4, values), 0);
    EXPECT_EQ(describe(ac, three), "l:1 l:10 l:20");
}

TEST(AtomSetFormat, ArrayLettersConvertCountItems)
{
    unsigned char bytes[2] = {255, 1};
    double doubles[2] = {0.5, 1.5};
    float floats[1] = {2.5f};
    t_symbol* syms[2] = {gensym("p"), gensym("q")};
    const char* texts[2] = {"t", nullptr};
    t_atom atoms[2] = {L(9), S("z")};
    long ac = 0;
    t_atom* av = nullptr;
    // Each capital letter takes two arguments, a count and an array, and the counts add up to 11
    // atoms. S reads symbols and Z reads C strings, where a null entry becomes <NULL>.
    ASSERT_EQ(atom_setformat(&ac, &av, "CDFSZA", 2, bytes, 2, doubles, 1, floats, 2, syms, 2,
                             texts, 2, atoms),
              0);
    EXPECT_EQ(take(ac, av), "l:255 l:1 f:0.5 f:1.5 f:2.5 s:p s:q s:t s:<NULL> l:9 s:z");

    ac = 0;
    av = nullptr;
    // A null array gives a single <NULL>, not three, and both of its arguments are still consumed,
    // so the l after it reads 4.
    ASSERT_EQ(atom_setformat(&ac, &av, "Sl", 3, (t_symbol**)nullptr, 4), 0);
    EXPECT_EQ(take(ac, av), "s:<NULL> l:4");
}

TEST(AtomSetFormat, LWarnsOncePerLetterAndStillConverts)
{
    t_atom_long values[2] = {5, 6};
    long ac = 0;
    t_atom* av = nullptr;
    // The capture has to exist before the call, or the warnings would be posted unseen. Two L
    // letters give two identical posts, and the lowercase l gives none.
    PostCapture posts;
    ASSERT_EQ(atom_setformat(&ac, &av, "LlL", 2, values, 3, 1, values), 0);
    EXPECT_EQ(take(ac, av), "l:5 l:6 l:3 l:5");
    EXPECT_EQ(posts.texts(), std::vector<std::string>(2, "atom_setformat: warning! 'L' is ambiguous!"));
}

TEST(AtomSetFormat, LongListsMoveToTheHeapAndStopAt2048)
{
    std::vector<t_atom_long> values(3000);
    for (size_t i = 0; i < values.size(); i++)
        values[i] = (t_atom_long)i;
    long ac = 0;
    t_atom* av = nullptr;
    // The leading -1 takes one of the 2048 slots, which leaves 2047 for the array. Its values
    // start at 0, so the last atom holds 2046.
    ASSERT_EQ(atom_setformat(&ac, &av, "lX", -1, 3000, values.data()), 0);
    ASSERT_EQ(ac, 2048);
    EXPECT_EQ(atom_getlong(av), -1);
    EXPECT_EQ(atom_getlong(av + 1), 0);
    EXPECT_EQ(atom_getlong(av + 2047), 2046);
    sysmem_freeptr(av);
}

TEST(AtomSetFormat, NestedSourcesAddTheirAtoms)
{
    void* b = binbuf_new();
    t_atom parts[2] = {L(1), S("two")};
    binbuf_append(b, nullptr, 2, parts);
    long ac = 0;
    t_atom* av = nullptr;
    // b adds the atoms of a binbuf, and p parses a text into atoms. Each can add several, so three
    // letters give five atoms here.
    ASSERT_EQ(atom_setformat(&ac, &av, "bpl", b, "3 four", 5), 0);
    EXPECT_EQ(take(ac, av), "l:1 s:two l:3 s:four l:5");
    freeobject((t_object*)b);
}

// ---- atom_setparse ----

TEST(AtomSetParse, ReadsMessageText)
{
    long ac = 0;
    t_atom* av = nullptr;
    // The semicolon and comma become atoms of their own types even when they touch a word, $1
    // becomes a dollar atom holding 1, and the quotes turn "a b" into one symbol without the quote
    // marks.
    ASSERT_EQ(atom_setparse(&ac, &av, "1 2.5 foo; bar, $1 \"a b\""), 0);
    EXPECT_EQ(take(ac, av), "l:1 f:2.5 s:foo ; s:bar , $:1 s:a b");
}

TEST(AtomSetParse, EmptyTextGivesNoAtoms)
{
    // Null, empty and blank text must behave alike: success, a count of 0 and no allocation, so
    // there is nothing to free.
    for (const char* text : {(const char*)nullptr, "", "   "}) {
        long ac = 0;
        t_atom* av = nullptr;
        EXPECT_EQ(atom_setparse(&ac, &av, text), 0);
        EXPECT_EQ(ac, 0);
        EXPECT_EQ(av, nullptr);
    }
}

TEST(AtomSetParse, ACallerArrayCapsTheAtoms)
{
    t_atom atoms[2];
    t_atom* av = atoms;
    long ac = 2;
    ASSERT_EQ(atom_setparse(&ac, &av, "a b c"), 0);
    EXPECT_EQ(av, atoms);
    EXPECT_EQ(describe(ac, atoms), "s:a s:b");
}

// ---- atom_setbinbuf ----

TEST(AtomSetBinbuf, CopiesTheAtomsInOrder)
{
    void* b = binbuf_new();
    t_atom parts[3] = {L(1), F(0.5), S("x")};
    binbuf_append(b, nullptr, 3, parts);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(atom_setbinbuf(&ac, &av, b), 0);
    EXPECT_EQ(take(ac, av), "l:1 f:0.5 s:x");

    // Reading the same binbuf a second time shows that the first call left its contents in place.
    t_atom two[2];
    av = two;
    ac = 2;
    ASSERT_EQ(atom_setbinbuf(&ac, &av, b), 0);
    EXPECT_EQ(describe(ac, two), "l:1 f:0.5");
    freeobject((t_object*)b);
}

TEST(AtomSetBinbuf, NullOrEmptyGivesNothing)
{
    // The count starts at 5 so that the check proves it is set to 0, not merely left alone.
    long ac = 5;
    t_atom* av = nullptr;
    EXPECT_EQ(atom_setbinbuf(&ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 0);
    void* empty = binbuf_new();
    EXPECT_EQ(atom_setbinbuf(&ac, &av, empty), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(atom_setbinbuf(nullptr, &av, empty), 0);
    freeobject((t_object*)empty);
}

// ---- object values ----

struct Valued {
    // The object header must stay the first member, because pointers to this struct are cast to
    // t_object* and back.
    t_object ob;
    void* obex;
    t_atom_long level;
};

t_kiv_err valued_getvalueof(Valued* x, long* ac, t_atom** av)
{
    // The caller's array is used only when it comes with a positive count. Otherwise room for two
    // atoms is allocated, and the caller has to free it.
    if (*ac <= 0 || !*av)
        *av = (t_atom*)sysmem_newptr(2 * sizeof(t_atom));
    atom_setlong(*av, x->level);
    // This reads the count as it came in, so it must run before the count is overwritten below. A
    // count of 0 means the new array, where both atoms are written; a count of 1 leaves room for
    // the level alone; 2 or more gets both.
    if (*ac > 1 || *ac == 0)
        atom_setsym(*av + 1, gensym("units"));
    *ac = (*ac == 1) ? 1 : 2;
    return 0;
}

t_class* valued_class()
{
    // The static local builds and registers the class once, on the first call, and later calls
    // return the same pointer.
    static t_class* c = [] {
        t_class* k = class_new(unique_name("atom_format_valued").c_str(), nullptr, nullptr,
                               sizeof(Valued), nullptr, 0);
        class_obexoffset_set(k, offsetof(Valued, obex));
        class_addmethod(k, M(valued_getvalueof), "getvalueof", A_CANT, 0);
        class_addattr(k, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Valued, level)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(AtomObjectValues, ComeFromTheValueAndAttributeProtocols)
{
    Valued* x = (Valued*)object_alloc(valued_class());
    x->level = 42;
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(atom_setobjval(&ac, &av, (t_object*)x), 0);
    EXPECT_EQ(take(ac, av), "l:42 s:units");

    ac = 0;
    av = nullptr;
    ASSERT_EQ(atom_setattrval(&ac, &av, gensym("level"), (t_object*)x), 0);
    EXPECT_EQ(take(ac, av), "l:42");

    ac = 0;
    av = nullptr;
    // v takes an object, while @ takes an attribute name and then the object, so x is passed
    // twice. The first two atoms come from getvalueof and the last from the level attribute.
    ASSERT_EQ(atom_setformat(&ac, &av, "v@", x, gensym("level"), x), 0);
    EXPECT_EQ(take(ac, av), "l:42 s:units l:42");
    object_free(x);
}

// ---- atom_getformat ----

TEST(AtomGetFormat, LettersFillTheirVariables)
{
    t_atom atoms[3] = {L(1), F(2.5), S("bar")};
    t_atom_long l = 0;
    double d = 0;
    t_symbol* s = nullptr;
    ASSERT_EQ(atom_getformat(3, atoms, "lds", &l, &d, &s), 0);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(s, gensym("bar"));

    char c = 0;
    float f = 0;
    const char* z = nullptr;
    t_atom copy;
    // The space and the dash use neither an atom nor an argument, so c, f and z line up with the
    // three atoms.
    ASSERT_EQ(atom_getformat(3, atoms, "c f-z", &c, &f, &z), 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(f, 2.5f);
    EXPECT_STREQ(z, "bar");
    // Two letters against three atoms still give 0: an unread atom is not an error here.
    ASSERT_EQ(atom_getformat(3, atoms, "xa", nullptr, &copy), 0);
    EXPECT_EQ(describe(1, &copy), "f:2.5");  // the null pointer still took the first atom
}

TEST(AtomGetFormat, ArrayLettersTakeWhatRemains)
{
    t_atom atoms[3] = {L(1), F(2.5), S("bar")};
    t_atom_long first = 0;
    // The 9s mark slots that were not written. Two atoms remain after the first letter, so rest[2]
    // must still be 9, while 2.5 is cut to 2.
    t_atom_long rest[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(atom_getformat(3, atoms, "lX", &first, 5, rest), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(rest[0], 2);
    EXPECT_EQ(rest[1], 0);  // a symbol reads as 0
    EXPECT_EQ(rest[2], 9);

    double d[2] = {0, 0};
    t_symbol* s[1] = {nullptr};
    // S asks for four symbols although s has one slot. That stays in bounds because just one atom
    // is left once l and D have each taken theirs.
    ASSERT_EQ(atom_getformat(3, atoms, "lDS", &first, 1, d, 4, s), 0);
    EXPECT_EQ(d[0], 2.5);
    EXPECT_EQ(s[0], gensym("bar"));
}

TEST(AtomGetFormat, LWarnsOncePerLetter)
{
    t_atom atoms[2] = {L(4), L(5)};
    t_atom_long a[1], b[1];
    PostCapture posts;
    ASSERT_EQ(atom_getformat(2, atoms, "LL", 1, a, 1, b), 0);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(posts.texts(), std::vector<std::string>(2, "atom_getformat: warning! 'L' is ambiguous!"));
}

// ---- atom_gettext ----

std::string text_of(std::vector<t_atom> atoms, long flags)
{
    long size = 0;
    char* text = nullptr;
    if (atom_gettext((long)atoms.size(), atoms.data(), &size, &text, flags) != 0)
        return "error";
    std::string out = text;
    // The reported size counts the closing zero, so it is one more than the string length.
    EXPECT_EQ(size, (long)out.size() + 1);
    sysmem_freeptr(text);
    return out;
}

t_atom dollsym(const char* text)
{
    t_atom a;
    a.type = A_DOLLSYM;
    // The symbol is stored without its dollar sign, and the text conversion puts it back: "1-foo"
    // comes out as "$1-foo".
    a.value.w_sym = gensym(text);
    return a;
}

t_atom of_type(long type, t_atom_long v = 0)
{
    t_atom a;
    a.type = (short)type;
    // Just the long is set. With the default of 0, an A_SYM atom made this way has a null symbol,
    // which the table expects to print as <unknown>.
    a.value.w_long = v;
    return a;
}

struct TextCase {
    std::vector<t_atom> atoms;
    long flags;
    const char* text;
};

TEST(AtomGetText, FlagsSetQuotingSeparatorsAndFloats)
{
    const t_atom comma = of_type(A_COMMA), semi = of_type(A_SEMI);
    // With flags 0, a symbol with a space is quoted and special characters get a backslash. 0x2
    // leaves both out, 0x4 quotes instead of escaping the semicolon, and 0x6 still quotes and
    // escapes an inner quote mark. 0x8 puts a comma between atoms. Floats keep their point, "3.",
    // so they can be told from longs. 0x50 is 0x10 and 0x40 together.
    const TextCase cases[] = {
        {{L(1), F(2.5), S("hello world")}, 0, "1 2.5 \"hello world\""},
        {{L(1), F(2.5), S("hello world")}, 0x8, "1, 2.5, \"hello world\""},
        {{S("hello world")}, 0x2, "hello world"},
        {{S("a"), comma, S("b")}, 0, "a, b"},
        {{S("a"), semi, S("b")}, 0, "a ; b"},
        {{S("a;b")}, 0, "a\\;b"},
        {{S("a;b")}, 0x2, "a;b"},
        {{S("a;b")}, 0x4, "\"a;b\""},
        {{S("q\"u\\o,t$e")}, 0, "q\\\"u\\\\o\\,t\\$e"},
        {{S("q\"u\\o,t$e")}, 0x4, "\"q\\\"u\\\\o,t$e\""},
        {{S("q\"u")}, 0x6, "\"q\\\"u\""},
        {{F(3.0)}, 0, "3."},
        {{F(3.0)}, 0x10, "3.000000"},
        {{F(0.25)}, 0x40, "0.25"},
        {{F(3.0)}, 0x40, "3."},
        {{F(0.5)}, 0x50, "0.50"},
        {{dollsym("1-foo")}, 0, "$1-foo"},
        {{dollsym("1-foo")}, 0x4, "\"$1-foo\""},
        {{of_type(A_DOLLAR, 2), L(-3)}, 0, "$2 -3"},
        {{of_type(A_SYM), of_type(99)}, 0, "<unknown> <unknown>"},
        {{O(nullptr)}, 0, "<nogood_object>"},
    };
    // The failure message shows the flags in decimal, so 0x50 appears as 80.
    for (const TextCase& c : cases)
        EXPECT_EQ(text_of(c.atoms, c.flags), c.text) << c.text << " flags " << c.flags;
}

TEST(AtomGetText, ACallerBufferGetsWhatFits)
{
    t_atom hello = S("hello");
    // The buffer starts without a closing zero, so the string comparison also proves that one was
    // written: three letters and the zero fill the four bytes.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    char* text = buffer;
    long size = 4;
    ASSERT_EQ(atom_gettext(1, &hello, &size, &text, 0), 0);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(text, buffer);
    EXPECT_EQ(size, 4);
}

TEST(AtomGetText, NoAtomsGiveTheEmptyText)
{
    long size = 10;
    char* text = nullptr;
    // Even with no atoms, a null text pointer gets an allocated empty string that must be freed.
    // The size is 0 here and does not count the closing zero.
    ASSERT_EQ(atom_gettext(0, nullptr, &size, &text, 0), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(size, 0);
    sysmem_freeptr(text);

    char buffer[8] = "old";
    text = buffer;
    size = 8;
    ASSERT_EQ(atom_gettext(0, nullptr, &size, &text, 0), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(AtomGetText, NullAtomsOrANegativeCountFail)
{
    long size = 0;
    char* text = nullptr;
    t_atom one = L(1);
    // Null atoms fail here because the count is 2; with a count of 0 they are accepted. A failed
    // call leaves the text pointer null, so nothing needs freeing.
    EXPECT_EQ(atom_gettext(2, nullptr, &size, &text, 0), -1);
    EXPECT_EQ(atom_gettext(-1, &one, &size, &text, 0), -1);
    EXPECT_EQ(text, nullptr);
}

struct Texty {
    t_object ob;
    const char* text;
};

void texty_getvaluetext(Texty* x, long* size, char** text)
{
    // Returning without touching the outputs is how the object says it has no text, and the
    // conversion then falls back to the class name.
    if (!x->text)
        return;
    // The length includes the closing zero, so "my value" takes 9 bytes. The buffer is handed to
    // the caller, and the object keeps no pointer to it.
    long n = (long)std::strlen(x->text) + 1;
    *text = sysmem_newptr((unsigned long)n);
    std::memcpy(*text, x->text, (size_t)n);
    *size = n;
}

TEST(AtomGetText, ObjectsWriteTheirValueTextOrTheirClassName)
{
    static t_class* c = [] {
        // The name is fixed, not made by unique_name, because the fallback check below compares
        // against this exact text.
        t_class* k = class_new("atom_format_texty", nullptr, nullptr, sizeof(Texty), nullptr, 0);
        class_addmethod(k, M(texty_getvaluetext), "getvaluetext", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Texty* x = (Texty*)object_alloc(c);
    x->text = "my value";
    // The text from the object goes in as it is: its space brings no quotes, unlike a symbol with
    // a space under the same flags.
    EXPECT_EQ(text_of({O(x), L(1)}, 0), "my value 1");
    x->text = nullptr;
    EXPECT_EQ(text_of({O(x)}, 0), "atom_format_texty");
    object_free(x);
}

}  // namespace
