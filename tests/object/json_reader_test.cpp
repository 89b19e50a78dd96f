// json_reader_test.cpp: what the JSON reader makes of texts, and how it
// describes the texts it refuses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel/memory_internal.h"
#include "object/json_test_support.h"
#include "support/post_capture.h"

namespace {

struct ReadCase {
    const char* text;
    const char* value;
};

TEST(JsonReader, ValuesBecomeAtomsOfTheSystemsOwnKinds)
{
    const ReadCase cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {R"({"a":[1,2.0,"x"]})", R"({a:[L1 F2 "x"]})"},
        {R"({"a":true,"b":null})", "{a:nothing, b:nothing}"},
        {"[true,1]", "[L1]"},
        {"[false, null, true]", "[]"},
        {R"(["$1","$1x","$12",";","\u003b"])", R"([$1 $S1x "$12" ; ";"])"},
        {R"([",", "$0", "$", "$9z"])", R"([, "$0" "$" $S9z])"},
        {R"(["\u00241"])", R"(["$1"])"},
        {"[1., 1.e3, -0, -12, 1e5, 1.5E-3, 0.25]", "[F1 F1000 L0 L-12 F100000 F0.0015 F0.25]"},
        {"[9223372036854775807, 99999999999999999999, -99999999999999999999]",
         "[L9223372036854775807 L9223372036854775807 L-9223372036854775808]"},
        {R"({"b":1,"a":2,"b":3})", "{b:L3, a:L2}"},
        {R"({";":1, "$1":2, ",":3})", "{;:L1, $1:L2, ,:L3}"},
        {R"({"a":{"b":{"c":[[], {}]}}})", "{a:{b:{c:[[] {}]}}}"},
        {" \t\r\n{ \"a\" : [ 1 , 2 ] } \n", "{a:[L1 L2]}"},
    };
    JsonReader r;
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(r.parse(c.text, &out), 0) << c.text << ": " << out;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

// Every decimal reads as the nearest double, bit for bit, whichever way the
// reader takes it: short ones, long ones, signs, zeros and exponents.
TEST(JsonReader, DecimalsReadAsTheNearestDouble)
{
    const char* const numbers[] = {
        "0.1", "0.3", "2.675", "-0.0", "1.", "117.0", "1212.5", "-779.25", "0.000001",
        "123456789012345.6", "12345678901234.5", "999999999999999.9", "99999999999999.9",
        "0.000000000000001", "0.00000000000001", "9007199254740993.0", "1.7976931348623157",
        "4.9406564584124654", "1.5e-3", "2.5E+300", "-1.0e-310", "0.1234567890123456789",
    };
    for (const char* n : numbers) {
        t_jsonreader* r = jsonreader_new();
        ASSERT_NE(r, nullptr);
        std::string text = std::string("[") + n + "]";
        t_atom a;
        ASSERT_EQ(jsonreader_parse(r, text.c_str(), &a), 0) << n;
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms(reinterpret_cast<t_atomarray*>(a.value.w_obj), &ac, &av);
        ASSERT_EQ(ac, 1) << n;
        ASSERT_EQ(av[0].type, A_FLOAT) << n;
        double expected = strtod(n, nullptr);
        EXPECT_EQ(memcmp(&av[0].value.w_float, &expected, sizeof expected), 0)
            << n << ": " << av[0].value.w_float << " against " << expected;
        object_free(a.value.w_obj);
        object_free(r);
    }
}

TEST(JsonReader, EscapesInStrings)
{
    const ReadCase cases[] = {
        {R"(["\"\\\/"])", "[\"\"\\/\"]"},
        {R"(["a\tb\nc\rd\be\ff"])", "[\"a\tb\nc\rd\be\ff\"]"},
        {R"(["\u0041\u00e9\u20ac"])", "[\"A\xC3\xA9\xE2\x82\xAC\"]"},
        // A surrogate pair is one character; a half alone is not a character.
        {R"(["\ud83d\ude00"])", "[\"\xF0\x9F\x98\x80\"]"},
        {R"(["\uD83D\uDE00!"])", "[\"\xF0\x9F\x98\x80!\"]"},
        {R"(["\ud83d"])", "[\"\xEF\xBF\xBD\"]"},
        {R"(["\ude00x"])", "[\"\xEF\xBF\xBDx\"]"},
        {R"(["\ud83dx"])", "[\"\xEF\xBF\xBDx\"]"},
        {R"(["\ud83d\u0041"])", "[\"\xEF\xBF\xBD" "A\"]"},
        {R"(["\ud83d\ud83d\ude00"])", "[\"\xEF\xBF\xBD\xF0\x9F\x98\x80\"]"},
        {R"({"\ud83d\ude00":1})", "{\xF0\x9F\x98\x80:L1}"},
        // Control bytes escaped by the writer come back.
        {R"(["\u0001\u001f"])", "[\"\x01\x1f\"]"},
        // Raw, they are dropped.
        {"[\"a\x01" "b\x1f" "c\"]", "[\"abc\"]"},
        // Also well into a long string, beside text taken many bytes at once.
        {"[\"0123456789abcdefghij\x01klmnopqrstuvwxyz0123\xC2\xA0xyz\"]",
         "[\"0123456789abcdefghijklmnopqrstuvwxyz0123\xC2\xA0xyz\"]"},
        {"[\x01" "1]", "[L1]"},
    };
    JsonReader r;
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(r.parse(c.text, &out), 0) << c.text << ": " << out;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST(JsonReader, NoBreakSpaceIsTextOnlyInsideUtf8)
{
    JsonReader r;
    std::string out;
    // Continuing a two-byte and a three-byte sequence: text.
    EXPECT_EQ(r.parse("[\"\xC2\xA0\"]", &out), 0);
    EXPECT_EQ(out, "[\"\xC2\xA0\"]");
    EXPECT_EQ(r.parse("[\"\xE2\x80\xA0\"]", &out), 0);
    EXPECT_EQ(out, "[\"\xE2\x80\xA0\"]");
    EXPECT_EQ(r.parse("[\"\xF0\x9F\x82\xA0\"]", &out), 0);
    EXPECT_EQ(out, "[\"\xF0\x9F\x82\xA0\"]");
    // Alone it is white space: fine between values, an error inside a string.
    EXPECT_EQ(r.parse("[\xA0" "1]", &out), 0);
    EXPECT_EQ(out, "[L1]");
    EXPECT_EQ(r.parse("[\"a\xA0\"]", &out), -1);
}

TEST(JsonReader, AZeroByteEndsTheText)
{
    JsonReader r;
    std::string out;
    EXPECT_EQ(r.parse(std::string("{}\0garbage", 10), &out, true), 0);
    EXPECT_EQ(out, "{}");
    EXPECT_EQ(r.parse(std::string("[1]\0", 4), &out, true), 0);
    EXPECT_EQ(out, "[L1]");
    EXPECT_EQ(r.parse(std::string("\0", 1), &out, true), -1);
}

TEST(JsonReader, BadArgumentsAndEmptyTextFail)
{
    t_jsonreader* r = jsonreader_new();
    t_atom a;
    atom_setlong(&a, 77);
    EXPECT_EQ(jsonreader_parse(nullptr, "{}", &a), -1);
    EXPECT_EQ(jsonreader_parse(r, nullptr, &a), -1);
    EXPECT_EQ(jsonreader_parse(r, "{}", nullptr), -1);
    EXPECT_EQ(jsonreader_parse(r, "", &a), -1);
    EXPECT_EQ(jsonreader_parse_len(r, "{}", 0, &a), -1);
    // A failed parse leaves the out atom alone.
    EXPECT_EQ(jsonreader_parse(r, "[1,", &a), -1);
    EXPECT_EQ(a.type, A_LONG);
    EXPECT_EQ(a.value.w_long, 77);
    object_free(r);
}

struct ErrorCase {
    const char* text;
    const char* description;
};

TEST(JsonReader, ErrorsAreDescribedWithLineCharacterAndExcerpt)
{
    const ErrorCase cases[] = {
        {"", "parsing object, possible missing initial '{' character: line=1, char=1, text='...'"},
        {"5", "parsing object, possible missing initial '{' character: line=1, char=2, text='...5'"},
        {"{\nx", "parsing object: line=2, char=2, text='...{ x'"},
        {"{\r\n\r\n  x", "parsing object: line=3, char=4, text='...{ x'"},
        {"{\n\r\t\n\t x", "parsing object: line=4, char=4, text='...{ x'"},
        {"{,}", "parsing object: line=1, char=3, text='...{,'"},
        {"[,]", "parsing array: line=1, char=3, text='...[,'"},
        {"[", "parsing array: line=1, char=2, text='...['"},
        {"[1,]",
         "value expected in array, possible extra comma or missing ']': line=1, char=5, "
         "text='...[1,]'"},
        {R"({"a":})", R"(value expected for key 'a': line=1, char=7, text='...{"a":}')"},
        {R"({"a" 1})", R"(':' character expected after key: line=1, char=7, text='...{"a" 1')"},
        {R"({"a")", R"(':' character expected after key: line=1, char=5, text='...{"a"')"},
        {R"({"a":1 "b"})",
         R"(',' or '}' character expected after value for key 'a': line=1, char=9, )"
         R"(text='...{"a":1 "')"},
        {"[1 2]", "',' or ']' character expected in array: line=1, char=5, text='...[1 2'"},
        {R"(["a"})", R"(',' or ']' character expected in array: line=1, char=6, text='...["a"}')"},
        {"{}x", "',' or ']' or '}' character expected: line=1, char=4, text='...{}x'"},
        {"{} {}", "',' or ']' or '}' character expected: line=1, char=5, text='...{} {'"},
        {"[01]", "syntax error in array: line=1, char=4, text='...[01'"},
        {"[0e1]", "syntax error in array: line=1, char=4, text='...[0e'"},
        {"[-]", "syntax error in array: line=1, char=4, text='...[-]'"},
        {"[1e]", "syntax error in array: line=1, char=5, text='...[1e]'"},
        {R"({"a":01})", R"(syntax error in value for key 'a': line=1, char=8, text='...{"a":01')"},
        {"[1", "parsing number: line=1, char=3, text='...[1'"},
        {"[1}", "'}' character unexpected: line=1, char=4, text='...[1}'"},
        {R"({"a":1])", R"(']' character unexpected: line=1, char=8, text='...{"a":1]')"},
        {"[tru]", "parsing boolean: line=1, char=6, text='...[tru]'"},
        {"[fals", "parsing boolean: line=1, char=6, text='...[fals'"},
        {"[nul]", "parsing null: line=1, char=6, text='...[nul]'"},
        {"[\"a\tb\"]", "parsing string, possible missing quote: line=1, char=5, text='...[\"a '"},
        {"[\"aaaaaaaaaaaaaaaaaaaa\tb\"]",
         "parsing string, possible missing quote: line=1, char=24, text='...[\"aaaaaaaaaaaaaaaaaaaa '"},
        {"{\"a\tb\":1}", "parsing key, possible missing quote: line=1, char=5, text='...{\"a '"},
        {R"(["\x"])", R"(parsing string, possible missing quote: line=1, char=5, text='...["\x')"},
        {R"(["\u12g4"])", R"(parsing unicode escape: line=1, char=8, text='...["\u12g')"},
        {R"({"a":1,})", R"(key expected, possible extra comma or missing '}': line=1, char=9, )"
                        R"(text='...{"a":1,}')"},
        // Right after line breaks and their indent, as a saved patcher has them.
        {"{\"a\":1,\n\t\t\t}",
         R"(key expected, possible extra comma or missing '}': line=2, char=5, )"
         R"(text='...{"a":1, }')"},
        {"{\"a\"\n\t:\n\t\t1\n\t,\n\t\"b\" x",
         R"(':' character expected after key: line=5, char=7, text='...{"a" : 1 , "b" x')"},
        {"[\r\n\t\t\"x\"\r\n\t]x", R"(',' or ']' or '}' character expected: line=3, char=4, )"
                                    R"(text='...[ "x" ]x')"},
        {"{\n\t\"a\tb\" : 1}", "parsing key, possible missing quote: line=2, char=5, text='...{ \"a '"},
        {"{\n\t\"a\" : \"b\"\n\t\"c\"",
         R"(',' or '}' character expected after value for key 'a': line=3, char=3, )"
         R"(text='...{ "a" : "b" "')"},
        // The text ends inside the blanks, or a string, after a line break.
        {"{\"a\" : [1,\n\t\t", R"(value expected in array, possible extra comma or missing ']': )"
                                  R"(line=2, char=3, text='...{"a" : [1, ')"},
        {"{\n\t\"ab", "parsing key, possible missing quote: line=2, char=5, text='...{ \"ab'"},
        {"[\n\t\"", "parsing string, possible missing quote: line=2, char=3, text='...[ \"'"},
        // Indents longer than the sixteen bytes taken at once, tabs and
        // spaces mixed, one ending the text.
        {"{\n\t \t \t \t \t \t \t \t \t x", "parsing object: line=2, char=20, text='...{ x'"},
        {"{\"a\" : [1,\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t",
         R"(value expected in array, possible extra comma or missing ']': )"
         R"(line=2, char=19, text='...{"a" : [1, ')"},
    };
    JsonReader r;
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(r.parse(c.text, &out), -1) << c.text;
        EXPECT_EQ(out, c.description) << c.text;
    }
}

// Indents of more tabs than a word holds, at every depth of nesting.
TEST(JsonReader, DeepIndentsCountEveryTabAndLine)
{
    std::string text;
    const int depth = 20;
    for (int i = 0; i < depth; i++)
        text += "[\n" + std::string(static_cast<size_t>(i + 1), '\t');
    std::string ok = text + "\"x\"";
    for (int i = depth; i > 0; i--)
        ok += "\n" + std::string(static_cast<size_t>(i - 1), '\t') + "]";
    JsonReader r;
    std::string out;
    EXPECT_EQ(r.parse(ok, &out), 0);
    EXPECT_EQ(out, std::string(depth, '[') + "\"x\"" + std::string(depth, ']'));
    EXPECT_EQ(r.parse(text + "1 2", &out), -1);
    EXPECT_EQ(out.substr(0, out.find(", text=")),
              "',' or ']' character expected in array: line=21, char=24");
}

TEST(JsonReader, TheExcerptEndsAtTheErrorAndHoldsAtMost65Bytes)
{
    std::string text = "[" + std::string(100, '1') + "x]";
    JsonReader r;
    std::string out;
    EXPECT_EQ(r.parse(text, &out), -1);
    EXPECT_EQ(out, "syntax error in array: line=1, char=103, text='..." + std::string(64, '1') +
                       "x'");
}

TEST(JsonReader, ASuccessfulParseDescribesNoError)
{
    JsonReader r;
    std::string out;
    ASSERT_EQ(r.parse("[1", &out), -1);
    ASSERT_EQ(r.parse("[1]", &out), 0);
    char err[JSON_ERRORSTRING_SIZE];
    jsonreader_errorstring(r.reader, "[1]", err);
    EXPECT_STREQ(err, "error: none");
    EXPECT_EQ(jsonreader_gettopmode(r.reader), -1);
}

TEST(JsonReader, FinalModeNamesTheInnermostOpenValue)
{
    const struct {
        const char* text;
        const char* mode;
    } cases[] = {{"[1,", "array"}, {"{\"a\":", "dictvalue"}, {"{\"a", "key"}, {"{}x", "done"}};
    JsonReader r;
    for (const auto& c : cases) {
        std::string out;
        r.parse(c.text, &out);
        EXPECT_STREQ(jsonreader_modestring(r.reader), c.mode) << c.text;
    }
}

// A file cut short is told from one that goes wrong on the way: only a text
// read to its end with a value still open ended early, at its length.
TEST(JsonReader, ATextCutShortIsToldFromOneThatGoesWrong)
{
    const struct {
        const char* text;
        int64_t ended;
    } cases[] = {
        {"[1,", 3},   {"{\"a\":", 5}, {"{\"patcher\" : { \"boxes\" : [ {", 28},
        {"[1", 2},    {"{}x", 0},       {"[1,]", 0},
        {"[1]", 0},   {"   ", 0},       {"{\"a\" 1}", 0},
    };
    JsonReader r;
    for (const auto& c : cases) {
        std::string out;
        r.parse(c.text, &out);
        EXPECT_EQ(jsonreader_endedearly(r.reader), c.ended) << c.text;
    }
}

TEST(JsonReader, NestingIsBounded)
{
    JsonReader r;
    std::string out;
    std::string ok = std::string(1000, '[') + std::string(1000, ']');
    EXPECT_EQ(r.parse(ok, &out), 0);
    std::string objects;
    for (int i = 0; i < 1000; i++)
        objects += "{\"a\":";
    objects += "1" + std::string(1000, '}');
    EXPECT_EQ(r.parse(objects, &out), 0);

    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(r.parse(deep, &out), -1);
    EXPECT_EQ(out.substr(0, out.find(':')), "nesting deeper than 1024 levels");
}

TEST(JsonReader, HugeStringsAndNumbersFitTheirBuffer)
{
    JsonReader r;
    std::string out;
    std::string big(3 * 1000 * 1000, 'x');
    EXPECT_EQ(r.parse("[\"" + big + "\"]", &out), 0);
    EXPECT_EQ(out, "[\"" + big + "\"]");

    // Escapes that grow one byte into three or four across buffer doublings.
    std::string escapes;
    for (int i = 0; i < 5000; i++)
        escapes += "\\u20ac\\ud83d\\ude00";
    EXPECT_EQ(r.parse("[\"" + escapes + "\"]", &out), 0);
    EXPECT_EQ(out.size(), 4u + 5000u * 7u);

    EXPECT_EQ(r.parse("[" + std::string(200000, '7') + "]", &out), 0);
    EXPECT_EQ(out, "[L9223372036854775807]");
    EXPECT_EQ(r.parse("[0." + std::string(200000, '5') + "]", &out), 0);
    EXPECT_EQ(out, "[F0.555556]");
}

// Keys recur from one object to the next and from one read to the next; each
// must still be the symbol of its own text, including keys whose symbol is
// not their text.
TEST(JsonReader, KeysAreTheSymbolsOfTheirText)
{
    JsonReader r;
    std::string many = "{";
    std::string expected = "{";
    // More keys than a cache of recent keys could hold apart.
    for (int i = 0; i < 600; i++) {
        std::string key = "k" + std::to_string(i % 300);
        many += (i ? "," : "") + std::string("\"") + key + "\":" + std::to_string(i);
        if (i >= 300)
            expected += (i > 300 ? ", " : "") + key + ":L" + std::to_string(i);
    }
    many += "}";
    expected += "}";
    std::string out;
    for (int pass = 0; pass < 2; pass++) {
        EXPECT_EQ(r.parse(many, &out), 0);
        EXPECT_EQ(out, expected);
    }

    // The symbol of a key ends at a decoded zero byte.
    const ReadCase cases[] = {
        {R"({"a":1,"a\u0000b":2})", "{a:L2}"},
        {R"({"a\u0000b":1,"a":2})", "{a:L2}"},
        {R"({"ab":1,"a\u0000b":2,"ab":3})", "{ab:L3, a:L2}"},
        // Alike in their first bytes, each read again from the keys at hand.
        {R"({"":1,"a":2,"ab":3,"abcdefgh":4,"abcdefghi":5,"abcdefghj":6,"abcdefghijklmnop":7,)"
         R"("abcdefghijklmnoq":8,"":11,"a":12,"ab":13,"abcdefgh":14,"abcdefghi":15,)"
         R"("abcdefghj":16,"abcdefghijklmnop":17,"abcdefghijklmnoq":18})",
         "{:L11, a:L12, ab:L13, abcdefgh:L14, abcdefghi:L15, abcdefghj:L16, "
         "abcdefghijklmnop:L17, abcdefghijklmnoq:L18}"},
        // Alike in length and in their first and last eight bytes.
        {R"({"abcdefgh1stuvwxyz":1,"abcdefgh2stuvwxyz":2,"abcdefgh1stuvwxyz":3})",
         "{abcdefgh1stuvwxyz:L3, abcdefgh2stuvwxyz:L2}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.parse(c.text, &out), 0) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }

    // A name longer than a symbol holds is cut, read after read.
    std::string longkey(40000, 'k');
    t_symbol* cut = gensym(longkey.c_str());
    for (int pass = 0; pass < 2; pass++) {
        EXPECT_EQ(r.parse("{\"" + longkey + "\":1}", &out), 0);
        EXPECT_EQ(out, "{" + std::string(cut->name) + ":L1}");
    }

    // Context names follow the context of each read.
    long previous = utils_usecontext(1);
    utils_setcontext(nullptr, 5);
    EXPECT_EQ(r.parse(R"({"---x":1})", &out), 0);
    EXPECT_EQ(out, "{005x:L1}");
    utils_setcontext(nullptr, 7);
    EXPECT_EQ(r.parse(R"({"---x":1})", &out), 0);
    EXPECT_EQ(out, "{007x:L1}");
    utils_usecontext(static_cast<short>(previous));
    utils_setcontext(nullptr, 0);
    EXPECT_EQ(r.parse(R"({"---x":1})", &out), 0);
    EXPECT_EQ(out, "{---x:L1}");
}

// A short text's tree is cut from the ordinary blocks: kept, it would hold a
// mostly empty chunk, one for each small abstraction a patcher loads.
TEST(JsonReader, AShortTextsTreeKeptHoldsNoChunk)
{
    const long before = sysmem_arena_chunks();
    t_jsonreader* r = jsonreader_new();
    std::vector<t_object*> kept;
    for (int i = 0; i < 50; i++) {
        t_atom a;
        ASSERT_EQ(jsonreader_parse(r, R"({"patcher":{"boxes":[{"box":{"text":"+ 1"}}]}})", &a), 0);
        kept.push_back(a.value.w_obj);
    }
    EXPECT_EQ(sysmem_arena_chunks(), before);
    for (t_object* o : kept)
        object_free(o);
    object_free(r);
}

// What a long read builds comes from chunks of its own; each piece is freed once,
// in any order, and the chunks go back when the last piece does, also when a
// piece is taken out of the tree and kept past the rest, or the read fails.
TEST(JsonReader, WhatItBuildsGivesItsMemoryBackWhenFreed)
{
    const long before = sysmem_arena_chunks();
    std::string text = "{\"keep\":{\"a\":[\"x\",1]},\"rest\":[";
    for (int i = 0; i < 4000; i++)
        text += (i ? "," : "") + std::string("{\"s\":\"text ") + std::to_string(i) + "\"}";
    text += "]}";
    t_jsonreader* r = jsonreader_new();
    t_atom a;
    ASSERT_EQ(jsonreader_parse(r, text.c_str(), &a), 0);
    EXPECT_GT(sysmem_arena_chunks(), before);
    auto* d = reinterpret_cast<t_dictionary*>(a.value.w_obj);
    t_dictionary* kept = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("keep"), reinterpret_cast<t_object**>(&kept)), 0);
    ASSERT_EQ(dictionary_chuckentry(d, gensym("keep")), 0);
    object_free(d);
    EXPECT_GT(sysmem_arena_chunks(), before);
    object_free(kept);
    // Back as soon as the free ends: seen from a thread that freed nothing,
    // so that asking takes nothing off the chunks' counts itself.
    long seen = -1;
    std::thread([&] { seen = sysmem_arena_chunks(); }).join();
    EXPECT_EQ(seen, before);
    EXPECT_EQ(sysmem_arena_chunks(), before);

    // Cut short: the reader frees what it had built.
    text.resize(text.size() / 2);
    EXPECT_NE(jsonreader_parse(r, text.c_str(), &a), 0);
    EXPECT_EQ(sysmem_arena_chunks(), before);
    object_free(r);
}

TEST(JsonReader, MadeByNameInNobox)
{
    void* r = object_new(gensym("nobox"), gensym("jsonreader"));
    ASSERT_NE(r, nullptr);
    t_atom a;
    EXPECT_EQ((long)(intptr_t)object_method(r, gensym("parse"), (void*)"[1]", &a), 0);
    EXPECT_EQ(json_describe(a), "[L1]");
    object_free(a.value.w_obj);
    object_free(r);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("jsonreader_stack_entry")), nullptr);
}

TEST(JsonSkip, SkipsToTheMatchingCloseOutsideStrings)
{
    const struct {
        const char* text;
        long skipped;  // bytes skipped, -1 for null
    } objects[] = {
        {"{}", 2},
        {"{\"a\":{\"b\":{}}} {}", 14},
        {"{\"a\":\"}\"}x", 9},
        {R"({"a":"\"}"}x)", 11},
        {"{\"a\":{}", -1},
        {" {}", -1},
        {"[]", -1},
        {"", -1},
    };
    for (const auto& c : objects) {
        const char* end = json_skipobject(c.text);
        EXPECT_EQ(end ? end - c.text : -1, c.skipped) << c.text;
    }
    const char* arr = "[[1,[2]],\"]\"] [3]";
    EXPECT_EQ(json_skiparray(arr) - arr, 13);
    EXPECT_EQ(json_skiparray("{}"), nullptr);
    EXPECT_EQ(json_skiparray("[[]"), nullptr);
    EXPECT_EQ(json_skipobject(nullptr), nullptr);
}

}  // namespace
