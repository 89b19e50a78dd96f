// kivpcre_test.cpp: the regular-expression class: matches and their
// positions, capture groups as atoms, substitutions, and patterns that
// would run away.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "object/kivpcre_internal.h"
#include "support/post_capture.h"

namespace {

// Owns one regex object for the length of a test and frees it on the way out, also when a fatal
// assertion returns early. It must not be copied, since both copies would free the same object.
struct Regex {
    t_kivpcre* x;
    explicit Regex(const char* pattern, const char* subst = nullptr)
        : x((t_kivpcre*)object_new(gensym("nobox"), gensym("kivpcre"), pattern, subst))
    {
    }
    ~Regex() { object_free(x); }
};

// Gives an atom a text whose first letter tells its type, so the number 22 (i22) and a symbol of
// the same digits (s22) compare unequal. Arrays recurse into brackets.
std::string text_of(const t_atom& a)
{
    switch (a.type) {
    case A_LONG: return "i" + std::to_string(a.value.w_long);
    case A_FLOAT: return "f" + std::to_string(a.value.w_float);
    case A_SYM: return "s" + std::string(a.value.w_sym->name);
    case A_OBJ: {
        long n = 0;
        t_atom* av = nullptr;
        // An object atom is taken for an atom array without a check, so no other kind of object
        // may be passed in.
        atomarray_getatoms((t_atomarray*)a.value.w_obj, &n, &av);
        std::string s = "[";
        for (long i = 0; i < n; i++)
            s += (i ? " " : "") + text_of(av[i]);
        return s + "]";
    }
    default: return "?";
    }
}

std::string texts(t_atomarray* arr)
{
    t_atom a;
    atom_setobj(&a, (t_object*)arr);
    return text_of(a);
}

TEST(Kivpcre, MatchesGivePositionsAndGroupsAsAtoms)
{
    Regex r("(\\d+)");
    ASSERT_NE(r.x, nullptr);
    t_atomarray* positions = nullptr;
    t_atomarray* matches = nullptr;
    ASSERT_EQ(kivpcre_findall(r.x, "a1b22", &positions, &matches), 0);
    // Start and end pairs with the end exclusive: "1" spans 1 to 2 and "22" spans 3 to 5.
    EXPECT_EQ(texts(positions), "[i1 i2 i3 i5]");
    // Each match gives its whole text, then a nested array of its groups. Text made of digits
    // arrives as an integer atom.
    EXPECT_EQ(texts(matches), "[i1 [i1] i22 [i22]]");
    object_free(positions);
    object_free(matches);
}

TEST(Kivpcre, EmptyMatchesStepByWholeCharacters)
{
    struct Case {
        const char* pattern;
        const char* text;
        const char* positions;
    };
    // A search has to move on after an empty match or it would find the same one for ever. No line
    // starts between CR and LF, hence 0 and then 3. "b*" on "abb" is empty at 0, takes 1 to 3, and
    // adds no empty match at the end.
    const Case cases[] = {
        {"x*", "abc", "[i0 i0 i1 i1 i2 i2]"},
        // Three two-byte letters: the empty matches fall between them.
        {"x*", "\xc3\xa9\xc3\xa9\xc3\xa9", "[i0 i0 i2 i2 i4 i4]"},
        {"(?m)^", "a\r\nb", "[i0 i0 i3 i3]"},
        {"b*", "abb", "[i0 i0 i1 i3]"},
    };
    for (const Case& c : cases) {
        Regex r(c.pattern);
        t_atomarray* positions = nullptr;
        ASSERT_EQ(kivpcre_findall(r.x, c.text, &positions, nullptr), 0) << c.pattern;
        EXPECT_EQ(texts(positions), c.positions) << c.pattern << " on " << c.text;
        object_free(positions);
    }
}

TEST(Kivpcre, SubstitutionNamesGroupsByNumber)
{
    struct Case {
        const char* pattern;
        const char* subst;
        const char* text;
        const char* result;
    };
    // "%%" stays as two percent signs and the 1 after it is plain text. "%0" adds nothing, not
    // even the whole match, so "%0x" leaves just x. The last row needs no group and replaces both
    // matches.
    const Case cases[] = {
        {"(b)", "<%1>", "abc", "a<b>c"},
        {"(b)", "%%1", "abc", "a%%1c"},
        {"(\\w)(\\d)", "%2%1", "a1 b2", "1a 2b"},
        {"(b)", "%0x", "abc", "axc"},
        {"b", "-", "abcb", "a-c-"},
    };
    for (const Case& c : cases) {
        Regex r(c.pattern, c.subst);
        t_atomarray* matches = nullptr;
        t_string* out = nullptr;
        ASSERT_EQ((long)object_method(r.x, gensym("execute"), c.text, &matches, &out), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(string_getptr(out), c.result) << c.pattern << " " << c.subst;
        object_free(out);
        object_free(matches);
    }
}

TEST(Kivpcre, AMissingGroupStopsTheExpansionWithAnError)
{
    Regex r("(b)", "<%2>");
    PostCapture posts;
    t_atomarray* matches = nullptr;
    t_string* out = nullptr;
    ASSERT_EQ(kivpcre_execute(r.x, "abc", &matches, &out), 0);
    // The expansion keeps "<" and ends at %2, so ">" is lost, but the text after the match is
    // still copied.
    EXPECT_STREQ(string_getptr(out), "a<c");
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"only 1 backreferences in result\n"}));
    object_free(out);
    object_free(matches);
}

TEST(Kivpcre, ABadPatternLeavesThePreviousOne)
{
    Regex r("b");
    PostCapture posts;
    object_method(r.x, gensym("set"), "(unclosed");
    ASSERT_EQ(posts.lines().size(), 1u);
    // rfind with position 0 can only match at the very start, so this tests the prefix and leaves
    // the rest of the message open.
    EXPECT_EQ(posts.lines()[0].text.rfind("PCRE compile error ", 0), 0u) << posts.lines()[0].text;
    EXPECT_EQ(posts.lines()[0].kind, 1);
    t_atomarray* matches = nullptr;
    EXPECT_EQ(kivpcre_execute(r.x, "abc", &matches, nullptr), 0);
    // Without groups in the pattern no nested array follows the match. The b comes from the first
    // pattern.
    EXPECT_EQ(texts(matches), "[sb]");
    object_free(matches);
}

TEST(Kivpcre, NoMatchOrNoPatternAnswersMinusOne)
{
    Regex r("z");
    t_atomarray* matches = nullptr;
    EXPECT_EQ(kivpcre_execute(r.x, "abc", &matches, nullptr), -1);
    EXPECT_EQ(matches, nullptr);
    Regex none(nullptr);
    EXPECT_EQ(kivpcre_execute(none.x, "abc", &matches, nullptr), -1);
}

TEST(Kivpcre, RunawayPatternsAndBadTextStopWithTheirCode)
{
    struct Case {
        const char* pattern;
        std::string text;
        long code;
        const char* starts;
    };
    // The run of 30 letters can be split between the two nested repeats in 2^29 ways, and the
    // final b makes each of them fail. The last text is written as two literals because the letter
    // a would otherwise be read as a third hex digit; the byte 0xff never occurs in UTF-8.
    const Case cases[] = {
        {"(a+)+$", std::string(30, 'a') + "b", -8, "match stopped: the pattern takes too many steps"},
        {"(a|b)*c", std::string(200000, 'a'), -21, "match stopped: the pattern nests too deeply"},
        {"a", "x\xff" "a", -10, "text is not valid UTF-8 at byte 1"},
    };
    for (const Case& c : cases) {
        Regex r(c.pattern);
        PostCapture posts;
        t_atomarray* matches = nullptr;
        EXPECT_EQ(kivpcre_execute(r.x, c.text.c_str(), &matches, nullptr), c.code) << c.pattern;
        EXPECT_EQ(matches, nullptr);
        ASSERT_EQ(posts.lines().size(), 1u) << c.pattern;
        EXPECT_EQ(posts.lines()[0].text.rfind(c.starts, 0), 0u) << posts.lines()[0].text;
    }
}

TEST(Kivpcre, MoreThanTheGroupLimitKeepsTheFirstOnes)
{
    std::string pattern;
    for (int i = 0; i < 300; i++)
        pattern += "(a)";
    Regex r(pattern.c_str());
    PostCapture posts;
    t_atomarray* matches = nullptr;
    ASSERT_EQ(kivpcre_execute(r.x, std::string(300, 'a').c_str(), &matches, nullptr), 0);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"too many substrings, max: 255\n"}));
    long n = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(matches, &n, &av);
    // Two atoms: the whole match and the group array. The limit of 255 counts the groups alone,
    // and passing it does not make the match fail.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atomarray_getsize((t_atomarray*)av[1].value.w_obj), 255);
    object_free(matches);
}

}  // namespace
