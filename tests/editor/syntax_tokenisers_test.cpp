// syntax_tokenisers_test.cpp: the three tokenisers read real documents as
// the editor paints them: token by token, each with its type and its text.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kiv/symbols.h"
#include "tools/syntax_tokenisers.h"

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Every token up to the end of the text, with what it consumed (spaces
// skipped before a token are not part of it; a comment to the end of its
// line takes the line break, as the document's iterator skips it).
Tokens tokens_of(juce::CodeTokeniser& t, const char* text)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(juce::String::fromUTF8(text));
    juce::CodeDocument::Iterator it(doc);
    Tokens out;
    while (true) {
        it.skipWhitespace();
        if (it.isEOF())
            break;
        int start = it.getPosition();
        int type = t.readNextToken(it);
        out.emplace_back(type, doc.getTextBetween(juce::CodeDocument::Position(doc, start),
                                                  juce::CodeDocument::Position(doc, it.getPosition()))
                                   .toStdString());
        // A tokeniser that consumes nothing would keep this loop going for good. The empty token
        // is already in the list, so the comparison shows where reading got stuck.
        if (it.getPosition() == start)
            break;
    }
    return out;
}

// Flattens the list so that a mismatch prints as readable text: {Int, "-12"} becomes "4:-12 ".
std::string show(const Tokens& ts)
{
    std::string s;
    for (const auto& t : ts)
        s += std::to_string(t.first) + ":" + t.second + " ";
    return s;
}

// The order matters: the values are the type numbers readNextToken() returns, and the same numbers
// index getTokenTypes() and syntax_getcolor(). Key is 2, User 11 and Const 12, which the colour
// test below looks up by plain number. A name inserted in the middle would shift all the later
// ones.
enum { Err = 0, Com, Key, Id, Int, Flt, Str, Op, Br, Pun, Core, User, Const };

struct Case {
    const char* text;
    Tokens expected;
};

// One tokeniser reads all the cases in turn, each from a fresh document, so state carried over
// from one case would show in the next. A failure prints the source text and the remaining cases
// still run.
void check(juce::CodeTokeniser& t, const std::vector<Case>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(show(tokens_of(t, c.text)), show(c.expected)) << c.text;
}

}  // namespace

TEST(SyntaxTokenisers, JavaScriptReadsNumbersWordsAndOperators)
{
    JSCodeTokeniser js;
    // A number that runs into letters is no number: the error token takes one character and
    // reading starts again behind it. "12abc" fails at "1", fails again at "2abc", then reads abc
    // as a name; "1e x" gives up on "1" because no digits follow the exponent. An unclosed string
    // or block comment runs to the end of the text.
    check(js, {
        {"or final let instanceof", {{Key, "or"}, {Key, "final"}, {Id, "let"},
                                     {Key, "instanceof"}}},
        {"-12", {{Int, "-12"}}},
        {"1.5f 1e5 .5", {{Flt, "1.5f"}, {Flt, "1e5"}, {Flt, ".5"}}},
        {"0x1F 017 08 12L", {{Int, "0x1F"}, {Int, "017"}, {Int, "08"}, {Int, "12L"}}},
        {"1e x", {{Err, "1"}, {Id, "e"}, {Id, "x"}}},
        {"12abc", {{Err, "1"}, {Err, "2"}, {Id, "abc"}}},
        {"a.b", {{Id, "a"}, {Pun, "."}, {Id, "b"}}},
        {"\"a\\\"b\" 'c", {{Str, "\"a\\\"b\""}, {Str, "'c"}}},
        {"// to the end\nx", {{Com, "// to the end\n"}, {Id, "x"}}},
        {"/* a * b */y /* open", {{Com, "/* a * b */"}, {Id, "y"}, {Com, "/* open"}}},
        {"a<<=b>=c||d&=e^^f", {{Id, "a"}, {Op, "<<="}, {Id, "b"}, {Op, ">="}, {Id, "c"},
                               {Op, "||"}, {Id, "d"}, {Op, "&="}, {Id, "e"}, {Op, "^^"},
                               {Id, "f"}}},
        {"++ -- += -= != == /= ? ~", {{Op, "++"}, {Op, "--"}, {Op, "+="}, {Op, "-="},
                                      {Op, "!="}, {Op, "=="}, {Op, "/="}, {Op, "?"},
                                      {Op, "~"}}},
        {"f(a[1]){;}", {{Id, "f"}, {Br, "("}, {Id, "a"}, {Br, "["}, {Int, "1"}, {Br, "]"},
                        {Br, ")"}, {Br, "{"}, {Pun, ";"}, {Br, "}"}}},
        {"@x_1 $ #", {{Id, "@x_1"}, {Err, "$"}, {Err, "#"}}},
    });
}

TEST(SyntaxTokenisers, LuaReadsLongBracketsCommentsAndItsOperators)
{
    LuaCodeTokeniser lua;
    // The closing bracket must have as many equals signs as the opening one: "[=[" passes over
    // "]==]" and "]]" and stops at "]=]", or runs to the end of the text. "[=" without a second
    // bracket is one error token, but after "--" it is part of an ordinary line comment. A minus
    // belongs to the number when the digit follows directly, as in "-5".
    check(lua, {
        {"[==[ text ]==] x", {{Str, "[==[ text ]==]"}, {Id, "x"}}},
        {"[=[ text ]==] x", {{Str, "[=[ text ]==] x"}}},
        {"[=[ a ]==] ]] b ]=]c", {{Str, "[=[ a ]==] ]] b ]=]"}, {Id, "c"}}},
        {"[[ a ]]]", {{Str, "[[ a ]]"}, {Br, "]"}}},
        {"[= x", {{Err, "[="}, {Id, "x"}}},
        {"t[1]", {{Id, "t"}, {Br, "["}, {Int, "1"}, {Br, "]"}}},
        {"--[[ a ]] x", {{Com, "--[[ a ]]"}, {Id, "x"}}},
        {"-- [[ a\nx", {{Com, "-- [[ a\n"}, {Id, "x"}}},
        {"--[= a\nx", {{Com, "--[= a\n"}, {Id, "x"}}},
        {"~= ~ x", {{Op, "~="}, {Err, "~"}, {Id, "x"}}},
        {"a .. b ... . c", {{Id, "a"}, {Op, ".."}, {Id, "b"}, {Pun, "..."}, {Pun, "."},
                            {Id, "c"}}},
        {"<= == > # % ^", {{Op, "<="}, {Op, "=="}, {Op, ">"}, {Op, "#"}, {Op, "%"},
                           {Op, "^"}}},
        {"! & ? $ |", {{Err, "!"}, {Err, "&"}, {Err, "?"}, {Err, "$"}, {Err, "|"}}},
        {"local function end nil elseif", {{Key, "local"}, {Key, "function"}, {Key, "end"},
                                           {Key, "nil"}, {Key, "elseif"}}},
        {"-5 - x", {{Int, "-5"}, {Op, "-"}, {Id, "x"}}},
    });
}

TEST(SyntaxTokenisers, TheExpressionLanguageKnowsItsConstantsAndPorts)
{
    ExprCodeTokeniser expr;
    // The ports are keywords by number: out19 still is one, in20 is a plain name. Named constants
    // have a type of their own, Const, which the JavaScript table of 12 types does not have.
    check(expr, {
        {"PI pi e E twopi SQRT1_2", {{Const, "PI"}, {Const, "pi"}, {Const, "e"}, {Const, "E"},
                                     {Const, "twopi"}, {Const, "SQRT1_2"}}},
        {"in1 out19 in20 out", {{Key, "in1"}, {Key, "out19"}, {Id, "in20"}, {Key, "out"}}},
        {"x continue", {{Id, "x"}, {Key, "continue"}}},
    });
}

TEST(SyntaxTokenisers, AddedNamesColourOnlyInTheirOwnSyntaxAndNeverWhenTooLong)
{
    const char* longname = "abcdefghijklmnopq";  // 17 letters
    // The last argument picks the list: 0 gives Core, while 1, 2 and 7 all give User here. The
    // names are added per syntax and not per object, so this can be done before a tokeniser is
    // made.
    syntax_addtoken(gensym(".js"), "jscorefn", 0);
    syntax_addtoken(gensym(".js"), "jsobjfn", 1);
    syntax_addtoken(gensym(".js"), longname, 0);
    syntax_addtoken(gensym(".vogexpr"), "vogfn", 0);
    syntax_addtoken(gensym(".expr"), "exprfn", 0);
    syntax_addtoken(gensym(".expr"), "exprfn", 0);  // listed once
    syntax_addtoken(gensym(".expr"), "euser", 7);
    syntax_addtoken(gensym(".lua"), "luafn", 0);
    syntax_addtoken(gensym(".lua"), "luauser", 2);
    JSCodeTokeniser js;
    ExprCodeTokeniser expr;
    LuaCodeTokeniser lua;
    // The 17-letter name comes back as a plain Id, and so does exprfn, which was added for ".expr"
    // alone.
    check(js, {{"jscorefn jsobjfn abcdefghijklmnopq exprfn",
                {{Core, "jscorefn"}, {User, "jsobjfn"}, {Id, longname}, {Id, "exprfn"}}}});
    check(expr, {{"exprfn euser vogfn jscorefn",
                  {{Core, "exprfn"}, {User, "euser"}, {Id, "vogfn"}, {Id, "jscorefn"}}}});
    check(lua, {{"luafn luauser exprfn", {{Core, "luafn"}, {User, "luauser"}, {Id, "exprfn"}}}});
    // add() answers false for a name already in the list, which shows that the additions above
    // went into this very list.
    EXPECT_FALSE(ExprTokeniser::coreFunctions.add("exprfn"));
    EXPECT_FALSE(JSCodeTokeniser::isReservedKeyword(longname));
}

TEST(SyntaxTokenisers, KeywordTablesAreLookedUpByLength)
{
    struct K { const char* word; bool js, expr, lua; };
    // The empty word and "i" probe lengths 0 and 1, the short end of a lookup by length. in19 and
    // in20 have the same length, so there the characters must decide.
    const K cases[] = {
        {"or", true, true, true},          {"final", true, false, false},
        {"let", false, false, false},      {"instanceof", true, false, false},
        {"continue", true, true, false},   {"function", true, false, true},
        {"in19", false, true, false},      {"in20", false, false, false},
        {"nil", false, false, true},       {"", false, false, false},
        {"i", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSCodeTokeniser::isReservedKeyword(c.word), c.js) << c.word;
        EXPECT_EQ(ExprCodeTokeniser::isReservedKeyword(c.word), c.expr) << c.word;
        EXPECT_EQ(LuaCodeTokeniser::isReservedKeyword(c.word), c.lua) << c.word;
    }
}

TEST(SyntaxTokenisers, TheColourTableIsOpaqueAndBlackOutsideIt)
{
    struct C { int index; juce::Colour colour; };
    // The entries run from 0 to 12; 13 is the first index past the end, and -1 and -1000 lie
    // before the start. The three-argument Colour has full alpha, so comparing getARGB() also
    // checks that the black is opaque: 0xff000000, not 0.
    const C cases[] = {
        {0, juce::Colour(204, 0, 0)},    {2, juce::Colour(190, 35, 13)},
        {6, juce::Colour(154, 50, 210)}, {11, juce::Colour(242, 5, 159)},
        {12, juce::Colour(0, 109, 255)}, {13, juce::Colour(0, 0, 0)},
        {-1, juce::Colour(0, 0, 0)},     {-1000, juce::Colour(0, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(syntax_getcolor(c.index).getARGB(), c.colour.getARGB()) << c.index;
    JSCodeTokeniser js;
    ExprCodeTokeniser expr;
    LuaCodeTokeniser lua;
    EXPECT_EQ(js.getTokenTypes().size(), 12);
    EXPECT_EQ(expr.getTokenTypes()[12], "Expr Named Constant");
    EXPECT_EQ(lua.getTokenTypes()[2], "Lua keyword");
    EXPECT_EQ(js.getTokenTypes()[11], "Kiv JS Object Function");
    auto scheme = expr.getDefaultColourScheme();
    ASSERT_EQ(scheme.types.size(), 13);
    EXPECT_EQ(scheme.types[12].colour.getARGB(), juce::Colour(0, 109, 255).getARGB());
}
