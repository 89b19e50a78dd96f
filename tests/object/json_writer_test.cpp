// json_writer_test.cpp: the writer's bytes, which every patcher file shares,
// and what comes back when the reader reads them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "object/json_test_support.h"
#include "support/post_capture.h"

namespace {

// Holds one dictionary for the length of a test. The destructor also runs when an ASSERT leaves
// the test early, so a failure doesn't leak it. The tests free nothing they append to it, not even
// a nested dictionary.
struct Owned {
    t_dictionary* d = dictionary_new();
    ~Owned() { object_free(d); }
};

TEST(JsonWriter, OneKeyIsFourLines)
{
    Owned o;
    dictionary_appendlong(o.d, gensym("a"), 1);
    EXPECT_EQ(json_write_dictionary(o.d), "{\n\t\"a\" : 1\n}\n");
}

TEST(JsonWriter, NestedDictionaryAndListLayout)
{
    Owned o;
    dictionary_appendlong(o.d, gensym("a"), 1);
    t_atom list[3];
    atom_setlong(&list[0], 1);
    atom_setfloat(&list[1], 2.5);
    atom_setsym(&list[2], gensym("x"));
    dictionary_appendatoms(o.d, gensym("b"), 3, list);
    t_dictionary* c = dictionary_new();
    dictionary_appendsym(c, gensym("d"), gensym("e"));
    dictionary_appenddictionary(o.d, gensym("c"), reinterpret_cast<t_object*>(c));
    // Keys come out in the order they were appended. A nested dictionary writes its own indent
    // even after the " : ", which puts a tab before its brace, and it ends with its own line
    // break. The parent then adds the break that comes before its closing brace, hence the blank
    // line.
    EXPECT_EQ(json_write_dictionary(o.d),
              "{\n"
              "\t\"a\" : 1,\n"
              "\t\"b\" : [ 1, 2.5, \"x\" ],\n"
              "\t\"c\" : \t{\n"
              "\t\t\"d\" : \"e\"\n"
              "\t}\n"
              "\n"
              "}\n");
}

TEST(JsonWriter, EmptyDictionaryAndArray)
{
    Owned o;
    // With no entries, the break after the opening brace and the one before the closing brace
    // still go out, leaving an empty line. The array likewise keeps both of its inner spaces.
    EXPECT_EQ(json_write_dictionary(o.d), "{\n\n}\n");
    t_atom a;
    atom_setobj(&a, atomarray_new(0, nullptr));
    EXPECT_EQ(json_write_atom(&a), "[  ]");
    object_free(a.value.w_obj);
}

struct FloatText {
    double value;
    const char* text;
};

TEST(JsonWriter, FloatsAreFixedWithTrailingZerosRemovedButOne)
{
    // Values are rounded to six decimals, then trailing zeros are cut until one is left: 2.0
    // becomes 2.000000, then 2.0. The sign survives rounding to zero, so -1e-7 gives -0.0. The
    // double nearest 0.0000005 lies just under half of the last place and rounds down, while
    // 0.0000015 rounds up to 0.000002.
    const FloatText cases[] = {
        {1.5, "1.5"},        {2.0, "2.0"},          {3.0, "3.0"},
        {0.1234567, "0.123457"}, {-0.5, "-0.5"},     {0.0, "0.0"},
        {1e-7, "0.0"},       {-1e-7, "-0.0"},       {2.999999, "2.999999"},
        {0.0000005, "0.0"},  {0.0000015, "0.000002"}, {1e20, "100000000000000000000.0"},
        {123456.25, "123456.25"},
    };
    for (const auto& c : cases) {
        t_atom a;
        atom_setfloat(&a, c.value);
        EXPECT_EQ(json_write_atom(&a), c.text) << c.value;
    }
    t_atom big;
    atom_setfloat(&big, std::numeric_limits<double>::max());
    std::string text = json_write_atom(&big);
    // The largest double is about 1.797e308, so it has 309 digits before the point; with ".0" that
    // makes 311 characters. Any buffer the writer formats into must hold them all.
    EXPECT_EQ(text.size(), 311u);
    EXPECT_EQ(text.substr(0, 6), "179769");
    EXPECT_EQ(text.substr(text.size() - 2), ".0");
}

TEST(JsonWriter, OutOfRangeFloatsBecomeZeroWithAWarning)
{
    for (double v : {std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), std::nan("")}) {
        // A fresh capture for each value, so every one of the three must post exactly one warning.
        // The replacement text is "0.", without the digit that an ordinary zero gets.
        PostCapture posts;
        t_atom a;
        atom_setfloat(&a, v);
        EXPECT_EQ(json_write_atom(&a), "0.");
        ASSERT_EQ(posts.lines().size(), 1u);
        EXPECT_EQ(posts.lines()[0].kind, 2);
        EXPECT_EQ(posts.lines()[0].text,
                  "detected out-of-range float value (inf or nan) when writing JSON file, "
                  "replacing with 0");
    }
}

// One row: the atom, the text expected for it and the writer's return value. Text is expected even
// where the result is -1.
struct AtomText {
    t_atom atom;
    const char* text;
    long result;
};

// Sets the type field directly, so a test can build atoms with no matching setter call, even of a
// type the writer doesn't support.
t_atom make(short type, t_atom_long w)
{
    t_atom a;
    a.type = type;
    a.value.w_long = w;
    return a;
}

// A null name leaves the symbol pointer itself null, which is a different case from a symbol with
// empty text.
t_atom sym(const char* name, short type = A_SYM)
{
    t_atom a;
    a.type = type;
    a.value.w_sym = name ? gensym(name) : nullptr;
    return a;
}

TEST(JsonWriter, AtomsOfEveryKind)
{
    const AtomText cases[] = {
        {make(A_NOTHING, 0), "null", 0},
        {make(A_LONG, -42), "-42", 0},
        {make(A_LONG, INT64_MIN), "-9223372036854775808", 0},
        {sym("x"), "\"x\"", 0},
        {sym(nullptr), "\"\"", 0},
        {sym(";"), "\"\\u003b\"", 0},
        {sym(","), "\"\\u002c\"", 0},
        {sym("$"), "\"\\u0024\"", 0},
        {sym(";;"), "\";;\"", 0},
        {sym("$1"), "\"$1\"", 0},
        {make(A_SEMI, 0), "\";\"", -1},
        {make(A_COMMA, 0), "\",\"", -1},
        {make(A_DOLLAR, 3), "\"$3\"", -1},
        {sym("1x", A_DOLLSYM), "\"$1x\"", -1},
        {sym(nullptr, A_DOLLSYM), "\"$\"", -1},
    };
    for (const auto& c : cases) {
        // No row expects 99, so a result that was never stored fails the comparison.
        long rc = 99;
        EXPECT_EQ(json_write_atom(&c.atom, &rc), c.text) << c.text;
        EXPECT_EQ(rc, c.result) << c.text;
    }
}

TEST(JsonWriter, UnsupportedTypesAreNullAndReported)
{
    PostCapture posts;
    t_atom a = make(99, 0);
    long rc = 0;
    EXPECT_EQ(json_write_atom(&a, &rc), "null");
    EXPECT_EQ(rc, -1);
    ASSERT_EQ(posts.texts().size(), 1u);
    EXPECT_EQ(posts.texts()[0], "jsonwriter_writeatom: unsupported atom type: 99");
}

TEST(JsonWriter, ObjectsByClass)
{
    t_atom a;
    long rc = 99;
    atom_setobj(&a, string_new("he said \"hi\""));
    EXPECT_EQ(json_write_atom(&a, &rc), "\"he said \\\"hi\\\"\"");
    EXPECT_EQ(rc, 0);
    object_free(a.value.w_obj);

    t_atom items[2];
    atom_setlong(&items[0], 1);
    atom_setobj(&items[1], string_new("s"));
    t_atomarray* aa = atomarray_new(2, items);
    // The array takes the string along when it is freed, so the test releases only the array.
    atomarray_flags(aa, ATOMARRAY_FLAG_FREECHILDREN);
    atom_setobj(&a, aa);
    EXPECT_EQ(json_write_atom(&a, &rc), "[ 1, \"s\" ]");
    EXPECT_EQ(rc, 0);
    object_free(aa);

    // Any other object is written as its class name, which reads back as text.
    atom_setobj(&a, linklist_new());
    EXPECT_EQ(json_write_atom(&a, &rc), "\"linklist\"");
    EXPECT_EQ(rc, -1);
    object_free(a.value.w_obj);
}

TEST(JsonWriter, StringEscapes)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\b\t\n\r", "\"\\b\\t\\n\\r\""},
        // Control bytes go out escaped so that they come back.
        {"\f", "\"\\f\""},
        {"\x01\x1f", "\"\\u0001\\u001f\""},
        {"/", "\"/\""},
        {"\xC3\xA9\xF0\x9F\x98\x80\x7f", "\"\xC3\xA9\xF0\x9F\x98\x80\x7f\""},
    };
    for (const auto& c : cases) {
        // Output accumulates in a writer, so each row needs a new one. The handle has to be read
        // before the writer is freed, because nothing detaches it here.
        t_jsonwriter* w = jsonwriter_new();
        jsonwriter_writestring(w, c.text);
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        EXPECT_STREQ(*h, c.written) << c.text;
        object_free(w);
    }
}

TEST(JsonWriter, OutputHandleShrinksAndCanBeTakenOver)
{
    t_jsonwriter* w = jsonwriter_new();
    jsonwriter_write(w, "abc");
    jsonwriter_writeline(w, "x");
    t_handle h = nullptr;
    EXPECT_EQ(jsonwriter_getoutput(w, &h), 0);
    EXPECT_STREQ(*h, "abcx\n");
    // Four characters, the line break and the terminating zero.
    EXPECT_EQ(sysmem_handlesize(h), 6);
    jsonwriter_detachoutput(w, 1);
    object_free(w);
    // Still ours after the writer went.
    EXPECT_STREQ(*h, "abcx\n");
    sysmem_freehandle(h);
    EXPECT_EQ(jsonwriter_getoutput(nullptr, &h), -1);
}

TEST(JsonWriter, IndentationStopsAt511Tabs)
{
    t_jsonwriter* w = jsonwriter_new();
    // The level is set directly instead of nesting 600 dictionaries; each level up to the cap
    // gives one tab.
    w->level = 600;
    jsonwriter_writeindent(w);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    EXPECT_EQ(std::string(*h), std::string(511, '\t'));
    object_free(w);
}

TEST(JsonWriter, MadeByNameAndDrivenThroughMethods)
{
    void* w = object_new(gensym("nobox"), gensym("jsonwriter"));
    ASSERT_NE(w, nullptr);
    t_atom a;
    atom_setlong(&a, 5);
    object_method(w, gensym("writeatom"), &a);
    t_handle h = nullptr;
    object_method(w, gensym("getoutput"), &h);
    EXPECT_STREQ(*h, "5");
    object_free(w);
}

// What the reader gives back of what the writer wrote.
TEST(JsonWriter, ReadingBackGivesTheSameKeysInOrder)
{
    Owned o;
    dictionary_appendfloat(o.d, gensym("whole"), 2.0);
    dictionary_appendfloat(o.d, gensym("inf"), std::numeric_limits<double>::infinity());
    dictionary_appendsym(o.d, gensym("semi"), gensym(";"));
    dictionary_appendsym(o.d, gensym("dollar"), gensym("$2"));
    dictionary_appendsym(o.d, gensym("dollsym"), gensym("$2x"));
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // \x01 escape.
    dictionary_appendstring(o.d, gensym("ctl"), "a\fb\x01" "c");
    t_atom nothing = make(A_NOTHING, 0);
    dictionary_appendatom(o.d, gensym("none"), &nothing);
    t_atom list[3];
    atom_setlong(&list[0], 1);
    // An empty atom inside a list is lost on the round trip: three items go in and two come back.
    // Under a key of its own it returns as nothing.
    list[1] = nothing;
    atom_setfloat(&list[2], 0.1234567);
    dictionary_appendatoms(o.d, gensym("list"), 3, list);
    std::string text;
    {
        // Writing the infinity posts a warning, which is captured here. It comes back as F0.
        PostCapture quiet;
        text = json_write_dictionary(o.d);
    }
    JsonReader r;
    std::string out;
    ASSERT_EQ(r.parse(text, &out), 0) << out;
    EXPECT_EQ(out,
              "{whole:F2, inf:F0, semi:\";\", dollar:$2, dollsym:$S2x, ctl:\"a\fb\x01" "c\", "
              "none:nothing, list:[L1 F0.123457]}");

    // Written as a symbol, ";" comes back as text; fetched as an atom it is the symbol again.
    t_atom a;
    // Parsed a second time because JsonReader::parse frees the value once it has described it, and
    // the lookup below needs a live dictionary.
    t_jsonreader* reader = jsonreader_new();
    ASSERT_EQ(jsonreader_parse(reader, text.c_str(), &a), 0);
    t_atom semi;
    ASSERT_EQ(dictionary_getatom(reinterpret_cast<t_dictionary*>(a.value.w_obj), gensym("semi"),
                                 &semi), 0);
    EXPECT_EQ(json_describe(semi), "S;");
    object_free(a.value.w_obj);
    object_free(reader);
}

}  // namespace
