// message_text_test.cpp: the lexer's token rules, the writers' escaping and
// float text, and the atom helpers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/atom_text_internal.h"
#include "kernel/message_text_internal.h"
#include "kiv/atoms.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"

namespace {

// Feeds the text to one of the two token readers until it returns 0 and collects the atoms in
// order. The flags reach the new reader alone; with old_rules set they are ignored.
std::vector<t_atom> lex(const std::string& text, int flags = 0, bool old_rules = false)
{
    // Work space for one token. A token that does not fit is cut, so the size decides where
    // LongTokenIsCutIntoPieces sees its break.
    std::vector<char> token(READATOM_BUFSIZE);
    char* p = const_cast<char*>(text.data());
    long pos = 0;
    std::vector<t_atom> out;
    t_atom a;
    // Both p and pos go in by address, so the reader carries its place from call to call. The
    // length comes from text.size(), which lets a text hold NUL bytes.
    while (old_rules ? readatom_old(token.data(), &p, &pos, (long)text.size(), &a)
                     : readatom_new_flags(token.data(), &p, &pos, (long)text.size(), &a, flags))
        out.push_back(a);
    return out;
}

// One atom as type letter and text: "l:16", "f:0.5", "s:a b", ";", ",", "$:1", "$s:1abc".
std::string show(const t_atom& a)
{
    char f[64];
    switch (a.type) {
    case A_LONG:
        return "l:" + std::to_string(a.value.w_long);
    case A_FLOAT:
        snprintf(f, sizeof f, "f:%g", a.value.w_float);
        return f;
    case A_SYM:
        return std::string("s:") + a.value.w_sym->name;
    case A_SEMI:
        return ";";
    case A_COMMA:
        return ",";
    case A_DOLLAR:
        return "$:" + std::to_string(a.value.w_long);
    case A_DOLLSYM:
        return std::string("$s:") + a.value.w_sym->name;
    default:
        return "?";
    }
}

// The bar goes in when out already holds text. This works because show gives at least one
// character for any atom, "s:" even for the empty symbol.
std::string shown(const std::vector<t_atom>& atoms)
{
    std::string out;
    for (const auto& a : atoms)
        out += (out.empty() ? "" : " | ") + show(a);
    return out;
}

// A symbol as the text writers write it: escaped, then quoted when needed.
std::string written(const char* name, long flags = 0)
{
    // Twice the token size leaves room for a backslash before each character. The buffer is reused
    // by the next call, which is harmless as the result is returned as a std::string copy.
    static char buf[READATOM_BUFSIZE * 2];
    // A return of 0 means nothing needed escaping and buf was not written, so the plain name has
    // to be copied in. Without that, requote would work on the text of the previous call.
    if (!slash_flags(buf, name, flags))
        std::strcpy(buf, name);
    requote(buf);
    return buf;
}

struct LexCase {
    const char* text;
    int flags;
    const char* atoms;
};

TEST(MessageTextLexer, TokenRules)
{
    // Flag 1 keeps a comma inside the word, 2 a semicolon, and 3 both. Hexadecimal needs a bare
    // lower-case 0x: "0x10" gives 16, but "-0x10" and "0X10" stay symbols, and "010" is decimal
    // 10. Quotes hold blanks together without forcing a symbol type other than the one the text
    // gives, except that a closed "12" in quotes is a symbol while an unclosed one is a long.
    const LexCase cases[] = {
        {"a;b", 0, "s:a | ; | s:b"},
        {"a;b", 2, "s:a;b"},
        {"a,b", 0, "s:a | , | s:b"},
        {"a,b", 1, "s:a,b"},
        {"a,b;c", 3, "s:a,b;c"},
        {"\"a b\"", 0, "s:a b"},
        {"\"\"", 0, "s:"},
        {"\"12\"", 0, "s:12"},
        {"x\"a;b\"y", 0, "s:xa;by"},
        {"0x10", 0, "l:16"},
        {"0x1F", 0, "l:31"},
        {"010", 0, "l:10"},
        {"-7", 0, "l:-7"},
        {"-0x10 0X10 1e3 +5", 0, "s:-0x10 | s:0X10 | s:1e3 | s:+5"},
        {"- . 0x 1.2.3", 0, "s:- | s:. | s:0x | s:1.2.3"},
        {"5. .5 -.5 1.5", 0, "f:5 | f:0.5 | f:-0.5 | f:1.5"},
        {"$1 $1abc $12 $a $10 $1-x", 0, "$:1 | $s:1abc | s:$12 | s:$a | $s:10 | $s:1-x"},
        {"$0", 0, "$:0"},
        {"\\$1", 0, "s:$1"},
        {"a\\ b c\\;d e\\\\f", 0, "s:a b | s:c;d | s:e\\f"},
        {"  \t\r\n ", 0, ""},
        {"abc\\", 0, "s:abc"},
        {"\\", 0, ""},
        {"\"", 0, ""},
        {"\"12", 0, "l:12"},
        {"99999999999999999999", 0, "f:1e+20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(lex(c.text, c.flags)), c.atoms) << c.text << " flags " << c.flags;
}

TEST(MessageTextLexer, HighBytesAreNeverWhiteSpace)
{
    // Both bytes of the accented letter are above 127 and so negative where char is signed; a
    // white-space check has to cope with that and must not split the word.
    EXPECT_EQ(shown(lex("caf\xc3\xa9 x")), "s:caf\xc3\xa9 | s:x");
}

TEST(MessageTextLexer, NulBytesSeparateLikeWhiteSpace)
{
    // The length 4 is given because a string built from the literal alone would end at the first
    // NUL.
    EXPECT_EQ(shown(lex(std::string("a\0b\0", 4))), "s:a | s:b");
}

TEST(MessageTextLexer, LongTokenIsCutIntoPieces)
{
    // The first piece takes READATOM_BUFSIZE - 1 characters, which leaves a byte for the
    // terminator, and the other 10 become a second symbol: 9 + 1.
    std::string text(READATOM_BUFSIZE + 9, 'a');
    auto atoms = lex(text);
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(std::strlen(atoms[0].value.w_sym->name), (size_t)READATOM_BUFSIZE - 1);
    EXPECT_EQ(std::strlen(atoms[1].value.w_sym->name), 10u);
}

TEST(MessageTextLexer, TextNeedsNoTerminatorAndPositionAdvances)
{
    // If the reader went past the given length, the second atom would be "abX" instead of "ab".
    char text[] = {'1', '2', ' ', 'a', 'b', 'X'};  // only 5 bytes belong to it
    char* p = text;
    long pos = 0;
    t_atom a;
    char token[READATOM_BUFSIZE];
    ASSERT_EQ(readatom(token, &p, &pos, 5, &a), 1);
    EXPECT_EQ(show(a), "l:12");
    // The position rests on the blank at index 2: the character that ends a token is left for the
    // next call.
    EXPECT_EQ(pos, 2);
    ASSERT_EQ(readatom(token, &p, &pos, 5, &a), 1);
    EXPECT_EQ(show(a), "s:ab");
    EXPECT_EQ(readatom(token, &p, &pos, 5, &a), 0);
}

TEST(MessageTextLexer, OldRules)
{
    // Under the old rules quotes vanish when they enclose a blank but stay around a plain word,
    // and they do not protect a semicolon. In the ab"; case the closing quote turns into a blank,
    // so the symbol is "ab " and two blanks show before the bar.
    const LexCase cases[] = {
        {"\"abc\"", 0, "s:\"abc\""},
        {"\"a b\"", 0, "s:a b"},
        {"\"12", 0, "l:12"},
        {"\"a;b\"", 0, "s:a | ; | s:b"},
        {"ab\";", 0, "s:ab  | ;"},
        {"\"x\"y\";", 0, "s:\"x\"y | ;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(lex(c.text, 0, true)), c.atoms) << c.text;
}

TEST(MessageTextLexer, SwitchSelectsOldRulesAndIgnoresFlags)
{
    // The switch outlasts this test, so the earlier setting is kept and put back below; otherwise
    // later tests would read by the old rules.
    long before = cmdlex_setoldreadatom(1);
    char text[] = "\"abc\" a;b";
    char* p = text;
    long pos = 0;
    t_atom a;
    std::vector<t_atom> atoms;
    // Flag 2 would keep a;b in one piece under the new rules. Here it splits, which shows that the
    // old reader ran and the flag had no effect. The token buffer may be null in this call.
    while (readatom_flags(nullptr, &p, &pos, (long)std::strlen(text), &a, 2))
        atoms.push_back(a);
    EXPECT_EQ(cmdlex_setoldreadatom(before), 1);
    EXPECT_EQ(shown(atoms), "s:\"abc\" | s:a | ; | s:b");
}

TEST(MessageTextLexer, TextToAtomsCountsEveryAtom)
{
    char text[] = "a 1 2.5;";
    t_atom atoms[8];
    // Starting from -1 makes sure that the count seen below was written by text_toatoms. The
    // semicolon counts as an atom too.
    short n = -1;
    text_toatoms(text, &n, atoms);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(shown(std::vector<t_atom>(atoms, atoms + n)), "s:a | l:1 | f:2.5 | ;");
}

// ---- writing ----

TEST(MessageTextWriter, SymbolsReadBackAsTheSameSymbol)
{
    // Written raw, many of these would come back as something else: "12" as a long, "$1" as an
    // argument, "x;y" as three atoms, and "" as no atom at all.
    const char* names[] = {"12", "a b", "x;y", "x,y", "$1", "$1-x", "a\"b", "a\\b", "-1.5",
                           "",   "0x10", "-.",  "a\tb", "plain", "say \"hi\" now", "1;"};
    for (const char* name : names) {
        std::string text = written(name);
        auto atoms = lex(text);
        // This has to stop the test on a mismatch, since atoms[0] is read next and an empty result
        // has no such element.
        ASSERT_EQ(atoms.size(), 1u) << name << " written " << text;
        EXPECT_EQ(show(atoms[0]), std::string("s:") + name) << " written " << text;
    }
}

TEST(MessageTextWriter, EscapesSeparatorsAndQuotesBlanksAndNumbers)
{
    EXPECT_EQ(written("a b"), "\"a b\"");
    EXPECT_EQ(written("12"), "\"12\"");
    EXPECT_EQ(written("x;y"), "x\\;y");
    EXPECT_EQ(written("$1"), "\\$1");
    // With flag 2 the semicolon is written bare, so the text must also be read with flag 2 to come
    // back as one symbol.
    EXPECT_EQ(written("x;y", 2), "x;y");
    EXPECT_EQ(written("plain"), "plain");
    // The return of 0 together with the unchanged buffer is the contract that written() builds on.
    char out[16] = "untouched";
    EXPECT_EQ(slash(out, "plain"), 0);
    EXPECT_STREQ(out, "untouched");
}

struct FloatText {
    double value;
    const char* text;
};

TEST(MessageTextWriter, FloatsKeepTheirPointAndDropTrailingZeros)
{
    // A run of nines after the point is rounded up and a run of zeros cuts off what follows:
    // 2.129987 gives "2.13" and 2.100234 gives "2.1". The run is not the whole rule, as 2.999999
    // becomes "3." but 1.999999 keeps its digits.
    const FloatText cases[] = {
        {3.0, "3."},          {2.0, "2."},           {1.5, "1.5"},       {0.25, "0.25"},
        {2.999999, "3."},     {-2.999999, "-3."},    {9.999999, "10."},  {0.999999, "0.999999"},
        {1.999999, "1.999999"}, {2.599999, "2.6"},   {2.129987, "2.13"}, {1234.560059, "1234.56"},
        {2.100234, "2.1"},    {2.000234, "2."},      {-0.5, "-0.5"},     {0.0, "0."},
        {2.123456, "2.123456"}, {1e20, "100000000000000000000."},
    };
    for (const auto& c : cases) {
        // Large values are written out in full rather than with an exponent; 1e20 alone takes 22
        // characters, so the buffer has to be generous.
        char text[512];
        float_totext(c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(MessageTextWriter, WrittenFloatReadsBackAsFloat)
{
    char text[512];
    float_totext(3.0, text, sizeof text);
    // The text is "3.", and the point is what makes the lexer choose a float; a bare 3 would come
    // back as a long.
    EXPECT_EQ(shown(lex(text)), "f:3");
}

TEST(MessageTextWriter, IntegerPartStepsCarry)
{
    // The carry can make the text longer, here from three to four characters, so the array needs
    // spare room. Stepping -9 by -1 grows its digits to 10, and stepping 10 down drops the leading
    // digit.
    char a[16] = "99.";
    incrementintegerpart(a, 1);
    EXPECT_STREQ(a, "100.");
    char b[16] = "-9.";
    incrementintegerpart(b, -1);
    EXPECT_STREQ(b, "-10.");
    char c[16] = "10.";
    incrementintegerpart(c, -1);
    EXPECT_STREQ(c, "9.");
}

TEST(MessageTextWriter, AtomStringAndEvaluatorText)
{
    t_atom a;
    atom_setfloat(&a, 2.5);
    EXPECT_STREQ(atom_string(&a), "2.50");
    // The two writers differ on floats: atom_string prints two decimals, while attostr answers "?"
    // for this type.
    EXPECT_STREQ(attostr(A_FLOAT, &a.value), "?");
    atom_setlong(&a, -4);
    EXPECT_STREQ(atom_string(&a), "-4");
    atom_setobj(&a, nullptr);
    EXPECT_STREQ(atom_string(&a), "NULL");
    a.type = A_DOLLSYM;
    // An A_DOLLSYM atom holds its text without the dollar sign, and the writer puts it back in
    // front.
    a.value.w_sym = gensym("1-x");
    EXPECT_STREQ(atom_string(&a), "$1-x");
    a.type = A_DOLLAR;
    a.value.w_long = 3;
    EXPECT_STREQ(attostr(A_DOLLAR, &a.value), "$3");
    a.type = A_SEMI;
    EXPECT_STREQ(atom_string(&a), ";");
    a.type = 77;
    EXPECT_STREQ(atom_string(&a), "?");
    a.type = A_NOTHING;
    EXPECT_STREQ(atom_string(&a), "(end)");
}

TEST(MessageTextWriter, AtomsToTextDropsOneTrailingBlank)
{
    t_atom atoms[3];
    atom_setsym(atoms, gensym("a"));
    atom_setlong(atoms + 1, 2);
    atom_setfloat(atoms + 2, 1.5);
    char text[128];
    // The text that remains is 12 characters long, so the result is one more than strlen and
    // should not be used as the text length. Floats get six decimals here, against two in
    // atom_string.
    EXPECT_EQ(atoms_totext(text, 3, atoms), 13);
    EXPECT_STREQ(text, "a 2 1.500000");
    atoms[0].type = A_SEMI;
    EXPECT_EQ(atoms_totext(text, 1, atoms), 0);
    EXPECT_STREQ(text, "");
}

TEST(MessageTextWriter, UnslashAndDollarConversion)
{
    t_symbol* s = gensym("a\\;b\\\\c");
    // The pointer goes in by address so that s can be set to another symbol; symbols of the same
    // name are shared, so a name must not be edited in place.
    unslash(&s);
    EXPECT_STREQ(s->name, "a;b\\c");

    struct Case {
        const char* name;
        const char* atom;
    };
    // These follow the lexer, with "$10" accepted and "$12" left a symbol, except that "$0" stays
    // a symbol here. Backslashes are removed from the tail in both outcomes.
    const Case typed[] = {{"$1", "$:1"},     {"$1-x", "$s:1-x"}, {"$10", "$s:10"},
                          {"$12", "s:$12"},  {"$0", "s:$0"},     {"$1\\;", "$s:1;"},
                          {"$a\\;", "s:$a;"}};
    for (const auto& c : typed) {
        t_atom a;
        // The atom starts out as the plain word, which is what it must still hold when the word is
        // no argument.
        atom_setsym(&a, gensym(c.name));
        dollarprocess(c.name, &a);
        EXPECT_EQ(show(a), c.atom) << c.name;
    }
    // Only "#" and one digit are an argument; any longer word stays the word.
    const Case pound[] = {{"#1", "$:1"},           {"#0", "$:0"},   {"#1-x", "s:#1-x"},
                          {"#1foo.aif", "s:#1foo.aif"}, {"#1-", "s:#1-"}, {"#12", "s:#12"},
                          {"#", "s:#"},            {"#a", "s:#a"}};
    for (const auto& c : pound) {
        t_atom a;
        atom_setsym(&a, gensym(c.name));
        dollarprocess2(c.name, &a);
        EXPECT_EQ(show(a), c.atom) << c.name;
    }
}

// ---- atom helpers ----

TEST(AtomHelpers, EqualityAcrossLongAndFloat)
{
    struct Case {
        t_atom_long l;
        double f;
        short equal;
    };
    // The tolerance works in one direction. The float may exceed the integer in size by a little,
    // as 3.0005 or -3.0004 do, but 2.9999 is not equal to 3 although it is nearer.
    const Case cases[] = {{3, 3.0005, 1}, {3, 3.002, 0}, {-3, -3.0004, 1}, {3, 2.9999, 0}};
    for (const auto& c : cases) {
        t_atom a, b;
        atom_setlong(&a, c.l);
        atom_setfloat(&b, c.f);
        EXPECT_EQ(atom_equal(&a, &b), c.equal) << c.l << " " << c.f;
        EXPECT_EQ(atom_equal(&b, &a), c.equal) << c.l << " " << c.f;
    }
    t_atom x, y;
    atom_setobj(&x, nullptr);
    atom_setobj(&y, nullptr);
    // Two object atoms that hold null do not count as equal.
    EXPECT_EQ(atom_equal(&x, &y), 0);
    atom_setsym(&x, gensym("q"));
    atom_setsym(&y, gensym("q"));
    EXPECT_EQ(atom_equal(&x, &y), 1);
}

TEST(AtomHelpers, AllocationUsesCallerArrayOrMakesOne)
{
    t_atom own[2];
    t_atom* av = own;
    long ac = 2;
    // The odd starting value makes a write of either 0 or 1 visible.
    char allocated = 9;
    // A caller array that is too small is an error; it is not replaced by a larger one.
    EXPECT_EQ(atom_alloc_array(3, &ac, &av, &allocated), -1);
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(atom_alloc_array(1, &ac, &av, &allocated), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av, own);

    // A null array with count 0 asks for a new one. The flag then becomes 1, and the caller has to
    // free the memory.
    av = nullptr;
    ac = 0;
    ASSERT_EQ(atom_alloc_array(5, &ac, &av, &allocated), 0);
    EXPECT_EQ(ac, 5);
    EXPECT_EQ(allocated, 1);
    sysmem_freeptr(av);

    av = nullptr;
    ac = 0;
    ASSERT_EQ(atom_alloc(&ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 1);
    sysmem_freeptr(av);
}

TEST(AtomHelpers, CopyAtomsIntoCallerArrayOrNewOne)
{
    t_atom src[3];
    for (int i = 0; i < 3; i++)
        atom_setlong(src + i, i + 1);
    t_atom dst[2];
    t_atom* out = dst;
    long cap = 2;
    EXPECT_EQ(copyatoms(3, src, &cap, &out), 0);
    // Three atoms were offered and two fit. The call still returns 0, so the cut shows in cap
    // alone.
    EXPECT_EQ(cap, 2);
    EXPECT_EQ(dst[1].value.w_long, 2);

    out = nullptr;
    cap = 0;
    ASSERT_EQ(copyatoms(3, src, &cap, &out), 0);
    EXPECT_EQ(cap, 3);
    EXPECT_EQ(out[2].value.w_long, 3);
    sysmem_freeptr(out);
    EXPECT_EQ(copyatoms(3, src, nullptr, &out), -1);
}

TEST(AtomHelpers, ReplaceArguments)
{
    t_atom args[2];
    atom_setsym(args, gensym("zero"));
    atom_setfloat(args + 1, 1.5);
    struct Case {
        const char* sym;
        char lead;
        char keep;
        short changed;
        const char* atom;
    };
    // The digit indexes args, so "#1" gives 1.5 and "#2" lies past the end of the two. A missing
    // argument stays as written when keep is set and becomes 0 otherwise: "#3y" turns into "0y".
    // Within a longer word the value goes in as atom_string text, hence "1.50-x". A kept word
    // still reports 1.
    const Case cases[] = {
        {"#1", '#', 0, 1, "f:1.5"},      {"#2", '#', 1, 1, "s:#2"},  {"#2", '#', 0, 1, "l:0"},
        {"#1-x", '#', 0, 1, "s:1.50-x"}, {"#3y", '#', 1, 1, "s:#3y"}, {"#3y", '#', 0, 1, "s:0y"},
        {"$1", '#', 0, 0, "s:$1"},       {"$0", '$', 0, 1, "s:zero"}, {"plain", '#', 0, 0, "s:plain"},
    };
    for (const auto& c : cases) {
        t_atom a;
        atom_setsym(&a, gensym(c.sym));
        EXPECT_EQ(atom_replacearg(&a, 2, args, c.lead, c.keep, 0), c.changed) << c.sym;
        EXPECT_EQ(show(a), c.atom) << c.sym;
    }
    t_atom d;
    d.type = A_DOLLAR;
    d.value.w_long = 1;
    EXPECT_EQ(atom_replacearg(&d, 2, args, '$', 0, 0), 1);
    EXPECT_EQ(show(d), "f:1.5");
    // The first replacement turned d into a float, so it is set up again. With '#' as the lead, an
    // A_DOLLAR atom is passed over.
    d.type = A_DOLLAR;
    d.value.w_long = 1;
    EXPECT_EQ(atom_replacearg(&d, 2, args, '#', 0, 0), 0);
    d.type = A_DOLLSYM;
    d.value.w_sym = gensym("5-x");
    EXPECT_EQ(atom_replacearg(&d, 2, args, '$', 1, 0), 1);
    // A kept argument comes back as a plain symbol with '#' in front, even though the lead asked
    // for was '$'.
    EXPECT_EQ(show(d), "s:#5-x");
}

}  // namespace
