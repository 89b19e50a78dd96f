// dictobj_text_test.cpp: compact dictionary text through JSON, flattening a
// dictionary into atoms, and matching a dictionary against a pattern.

#include <gtest/gtest.h>

#include <string>

#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"
#include "support/syslog_capture.h"

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

std::string json_of(const char* compact)
{
    long n = 0;
    char* json = nullptr;
    EXPECT_EQ(dictobj_jsonfromstring(&n, &json, compact), 0);
    std::string out = json ? std::string(json, (size_t)n) : std::string();
    sysmem_freeptr(json);
    return out;
}

t_dictionary* from_compact(const char* compact)
{
    t_dictionary* d = nullptr;
    EXPECT_EQ(dictobj_dictionaryfromstring(&d, compact, 0, nullptr), 0) << json_of(compact);
    return d;
}

TEST(DictText, ThePartsExampleReadsWithItsTypes)
{
    t_dictionary* d = from_compact("a : 1 b : hello c : 1 2 3 d : { e : 2.5 }");
    ASSERT_NE(d, nullptr);
    t_atom_long a = 0;
    EXPECT_EQ(dictionary_getlong(d, sym("a"), &a), 0);
    EXPECT_EQ(a, 1);
    t_symbol* b = nullptr;
    EXPECT_EQ(dictionary_getsym(d, sym("b"), &b), 0);
    EXPECT_EQ(b, sym("hello"));
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, sym("c"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    for (long i = 0; i < 3; i++) {
        EXPECT_EQ(av[i].type, A_LONG);
        EXPECT_EQ(av[i].value.w_long, i + 1);
    }
    t_object* inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, sym("d"), &inner), 0);
    double e = 0;
    EXPECT_EQ(dictionary_getfloat((t_dictionary*)inner, sym("e"), &e), 0);
    EXPECT_EQ(e, 2.5);
    object_free(d);
}

TEST(DictText, TwoLevelsOfBracesNest)
{
    t_dictionary* d = from_compact("a : { b : { c : 1 } } z : 2");
    ASSERT_NE(d, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    char err[2048] = "";
    EXPECT_EQ(dictionary_get_ex(d, sym("a::b::c"), &ac, &av, err), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].value.w_long, 1);
    t_atom_long z = 0;
    EXPECT_EQ(dictionary_getlong(d, sym("z"), &z), 0);
    EXPECT_EQ(z, 2);
    object_free(d);
}

TEST(DictText, BackslashesAndControlCharactersComeBackAsTheSameText)
{
    const char* values[] = {"C:\\dir\tend", "line\nbreak\\"};
    for (const char* v : values) {
        std::string compact = std::string("k : \"") + v + "\"";
        t_dictionary* d = from_compact(compact.c_str());
        ASSERT_NE(d, nullptr) << json_of(compact.c_str());
        t_symbol* s = nullptr;
        EXPECT_EQ(dictionary_getsym(d, sym("k"), &s), 0);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, v);
        object_free(d);
    }
}

TEST(DictText, LoneAndListedTokensFollowTheirOwnNumberRules)
{
    EXPECT_EQ(json_of("a : -5"), "{\n\t\"a\" : -5\n}\n");
    EXPECT_EQ(json_of("a : -5 6"), "{\n\t\"a\" : [ \t\"-5\", \t6 ]\n}\n");
    EXPECT_EQ(json_of("a :"), "{\n\t\"a\" : \"*\"\n}\n");
    // An empty or pointless token is a string, never a missing value.
    EXPECT_EQ(json_of("a : \"\""), "{\n\t\"a\" : \"\"\n}\n");
    EXPECT_EQ(json_of("a : ."), "{\n\t\"a\" : \".\"\n}\n");
}

TEST(DictText, WithoutAColonTheReaderRefusesAndTheLogSaysSo)
{
    SyslogCapture log;
    t_dictionary* d = nullptr;
    EXPECT_NE(dictobj_dictionaryfromstring(&d, "just words", 0, nullptr), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(log.text().find("dict_dictionaryfromstring(): json parsing failed"), std::string::npos);
}

TEST(DictText, NotJsonWithTheFlagFillsTheErrorAndLeavesThePointerNull)
{
    t_dictionary* d = dictionary_new();
    char err[2048] = "";
    EXPECT_NE(dictobj_dictionaryfromstring(&d, "{ nope", 1, err), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(err[0], 0);
    EXPECT_EQ(dictobj_dictionaryfromstring(nullptr, "{}", 1, nullptr), -2);
}

TEST(DictText, FromAtomsGoesThroughTheirText)
{
    t_atom av[3];
    atom_setsym(av, sym("n"));
    atom_setsym(av + 1, sym(":"));
    atom_setlong(av + 2, 7);
    t_dictionary* d = nullptr;
    EXPECT_EQ(dictobj_dictionaryfromatoms(&d, 3, av), 0);
    ASSERT_NE(d, nullptr);
    t_atom_long n = 0;
    EXPECT_EQ(dictionary_getlong(d, sym("n"), &n), 0);
    EXPECT_EQ(n, 7);
    object_free(d);
}

TEST(DictText, FlatteningWritesNestedDictionariesInBraces)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, sym("a"), 1);
    dictionary_appenddictionary(d, sym("e"), (t_object*)dictionary_new());
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &ac, &av), 0);
    EXPECT_EQ(Patch::atoms_text(ac, av), "a : 1 e : { }");
    sysmem_freeptr(av);
    object_free(d);

    t_dictionary* empty = dictionary_new();
    ac = 0;
    av = nullptr;
    EXPECT_EQ(dictobj_dictionarytoatoms(empty, &ac, &av), -1);
    object_free(empty);
}

TEST(DictText, ValidationWantsEveryPatternKeyAndItsLeadingValues)
{
    t_dictionary* pattern = from_compact("k : * n : 1 2");
    struct Case {
        const char* candidate;
        long match;
    } cases[] = {
        {"k : anything n : 1 2 extra : 3", 1},
        {"n : 1 2", 0},
        {"k : x n : 1", 0},
        {"k : x n : 1 3", 0},
        {"k : x n : 1 2 9", 1},
    };
    for (const Case& c : cases) {
        t_dictionary* d = from_compact(c.candidate);
        EXPECT_EQ(dictobj_validate(pattern, d), c.match) << c.candidate;
        object_free(d);
    }
    EXPECT_EQ(dictobj_validate(nullptr, pattern), 0);
    object_free(pattern);
}

}  // namespace
