// prefs_translation_test.cpp: string tables in CSV and pairs form, the
// active translation, choosing a language, formats a translation may not
// change, and quoting labels.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "files/prefs_home.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

// Checks string tables from raw text up to the text a caller gets back. Both parsers report each
// source and translation through this callback, which gathers them in order, so a whole table
// compares with one equality. The fixture goes further: it puts a table and a stored choice on
// disk, makes them the active translation and asks for texts and formats through it. That
// translation is state shared by the process, so tests that load one reset it afterwards.
void collect(void* arg, const char* s, const char* t) { ((Pairs*)arg)->push_back({s, t}); }

Pairs csv(const std::string& text)
{
    Pairs out;
    translation_parsecsv(text.data(), text.size(), collect, &out);
    return out;
}

Pairs pairs(const std::string& text)
{
    Pairs out;
    translation_parsepairs(text.data(), text.size(), collect, &out);
    return out;
}

struct TableCase {
    bool is_csv;
    const char* text;
    Pairs expected;
};

TEST(TranslationTables, CsvAndPairsCases)
{
    // In CSV the last field that is not empty becomes the translation: "a,b,c" gives c, "a,b,"
    // gives b, and "alone" gives an empty one. An empty CSV line still yields an entry, while a
    // pairs text without a complete second string yields none.
    const TableCase cases[] = {
        {true, "Save,Sichern\n", {{"Save", "Sichern"}}},
        {true, "a,b,c\n", {{"a", "c"}}},
        {true, "a,b,\n", {{"a", "b"}}},
        {true, "alone\n", {{"alone", ""}}},
        {true, "\"say \"\"hi\"\" now\",x\n", {{"say \"hi\" now", "x"}}},
        {true, "first,1\nlast,2", {{"first", "1"}, {"last", "2"}}},
        {true, "\n", {{"", ""}}},
        {true, "\"a,b\",c\n", {{"a,b", "c"}}},
        {true, "back\\\\slash,x\n", {{"back\\slash", "x"}}},
        {false, "\"Open\" \"Offnen\"", {{"Open", "Offnen"}}},
        {false, "\"%d items\" \"%d Dinge\"", {{" %d items", " %d Dinge"}}},
        {false, "\"x\" \"a % d\"", {{"x", "a %d"}}},
        {false, "\"q\\\"uote\" \"t\"", {{"q\"uote", "t"}}},
        {false, "\"unterminated\" \"tr", {}},
        {false, "\"only source\"", {}},
        {false, "no quotes at all", {}},
    };
    for (const TableCase& c : cases)
        EXPECT_EQ(c.is_csv ? csv(c.text) : pairs(c.text), c.expected) << c.text;
}

TEST(TranslationTables, PairsStringsStopAtTheirLimit)
{
    // The source is cut from 5000 to 4000 characters, but the parser must still skip to its
    // closing quote, or the leftover would be taken for the translation instead of "b".
    std::string text = "\"" + std::string(5000, 'a') + "\" \"b\"";
    Pairs got = pairs(text);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first.size(), 4000u);
    EXPECT_EQ(got[0].second, "b");
}

TEST(TranslationFormats, OnlyMatchingConversionsAreUsable)
{
    struct Case {
        const char* source;
        const char* translated;
        bool ok;
    };
    // The arguments are passed in the English order and sizes, so type, length and order must all
    // agree. "%n" is refused because it writes through an argument, and "%2$s, %1$s" although both
    // types are the same; "%%" takes no argument.
    const Case cases[] = {
        {"%d files", "%d Dateien", true},      {"%d files", "%s Dateien", false},
        {"%s of %d", "%s von %d", true},       {"%s of %d", "%d von %s", false},
        {"%d done", "%d%n fertig", false},     {"%s, %s", "%2$s, %1$s", false},
        {"%ld x", "%ld y", true},              {"%ld x", "%d y", false},
        {"100%% sure", "100%% sicher", true},  {"%.*f", "%.*f", true},
        {"plain", "schlicht %s", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translation_formatsmatch(c.source, c.translated), c.ok)
            << c.source << " / " << c.translated;
}

TEST(Translation, WithoutATranslationTextsPassUnchanged)
{
    // The result below depends on no table being active, whatever ran earlier in this process.
    translation_reset();
    const char* text = "Preferences";
    // This compares addresses, not characters: the caller's own pointer must come back.
    EXPECT_EQ(str_tr(text), text);
    EXPECT_EQ(gensym_tr("Preferences"), gensym("Preferences"));
    struct Quote {
        const char* in;
        const char* out;
    };
    // Quotes are added only to a label that holds a space and is not quoted yet.
    const Quote q[] = {{"Save", "Save"}, {"\"Show Grid\"", "\"Show Grid\""},
                       {"Show Grid", "\"Show Grid\""}};
    for (const Quote& c : q)
        EXPECT_STREQ(mayquote(c.in), c.out);
    // The space makes the text need quotes; 600 characters and two quotes are then cut to 511,
    // which with the terminator fill 512 bytes.
    std::string longtext(600, 'x');
    longtext[1] = ' ';
    EXPECT_EQ(strlen(mayquote(longtext.c_str())), 511u);
}

class ActiveTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_obj_init();
        translation_initpreferences();
        translations = tree.folder("translations");
        tree.folder("translations/xx");
        tree.file("translations/xx/t.csv",
                  "Preferences,Prefs\n%d files,%s Dateien\n%s done,%s ok and more\n"
                  "%s left,%s\n%d hits,%d%n x\n");
        // The choice itself contains a parenthesis followed by a quote, which would end a plain
        // raw string early, hence the delimiter j.
        std::ofstream(home.folder() + "/translation.kivpref")
            << R"j({"current_translation":"xx (xx)"})j";
        // Comes last, since the table and the stored choice must both be on disk when it reads
        // them.
        translation_initfrom(posix_folder_id(translations));
    }
    void TearDown() override { translation_reset(); }

    TempTree tree;
    PrefsHome home;
    std::string translations;
};

TEST_F(ActiveTranslation, TheTableMapsTexts)
{
    EXPECT_STREQ(str_tr("Preferences"), "Prefs");
    EXPECT_EQ(translation_getcurrent(), gensym("xx (xx)"));
    EXPECT_STREQ(str_tr("Untranslated"), "Untranslated");
}

TEST_F(ActiveTranslation, FormatsThatDoNotMatchOrGrowStayEnglish)
{
    char buf[64];
    sprintf_tr(buf, "%d files", 3);
    EXPECT_STREQ(buf, "3 files");  // %s for %d
    sprintf_tr(buf, "%d hits", 3);
    EXPECT_STREQ(buf, "3 hits");  // %n
    sprintf_tr(buf, "%s done", "x");
    EXPECT_STREQ(buf, "x done");  // longer than the English result
    sprintf_tr(buf, "%s left", "x");
    EXPECT_STREQ(buf, "x");
    // Eight bytes hold seven characters and the terminator. The English "abcdef done" and the
    // translated text share those seven, so the cut result is the same for either.
    char small[8];
    snprintf_tr(small, sizeof small, "%s done", "abcdef");
    EXPECT_STREQ(small, "abcdef ");
}

// The checked format any printf-like call takes: the translation only when
// its conversions are the English ones, whatever its length.
TEST_F(ActiveTranslation, CheckedFormatsKeepTheEnglishConversions)
{
    const struct {
        const char* english;
        const char* used;
    } cases[] = {
        {"%d files", "%d files"},          // %s for %d
        {"%d hits", "%d hits"},            // %n
        {"%s done", "%s ok and more"},     // longer, same conversions
        {"%s left", "%s"},
        {"Preferences", "Prefs"},
        {"Untranslated %s", "Untranslated %s"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(tr_format(c.english), c.used) << c.english;
    char buf[64];
    snprintf(buf, sizeof buf, tr_format("%d files"), 3);
    EXPECT_STREQ(buf, "3 files");
}

TEST_F(ActiveTranslation, ChoosingALanguageWritesTheChoiceOrRefusesAnUnknownOne)
{
    Patch p;
    t_atom a;
    atom_setsym(&a, gensym("zz"));
    // As `;kiv translation zz` sends it.
    typedmess(gensym("kiv")->thing, gensym("translation"), 1, &a);
    EXPECT_EQ(p.console(), Lines{"error : zz: no such translation"});
    EXPECT_EQ(translation_getcurrent(), gensym("xx (xx)"));

    // "None" is accepted although no such folder exists; it stands for English and is stored under
    // that full name.
    translation_set(gensym("None"));
    EXPECT_EQ(translation_getcurrent(), gensym("English (en)"));
    t_dictionary* d = nullptr;
    ASSERT_EQ(dictionary_read("translation.kivpref", posix_folder_id(home.folder()), &d), 0);
    t_symbol* s = nullptr;
    dictionary_getsym(d, gensym("current_translation"), &s);
    EXPECT_EQ(s, gensym("English (en)"));
    object_free(d);
    // The choice takes effect at the next start.
    EXPECT_STREQ(str_tr("Preferences"), "Prefs");
}

TEST(Translation, DamagedTablesAndChoicesFallBackToEnglish)
{
    TempTree tree;
    PrefsHome home;
    tree.folder("translations/yy");
    // The length is explicit because the text contains a zero byte, where a plain C string would
    // end; 12 counts the literal's 11 characters and its terminator.
    tree.file("translations/yy/t.csv", std::string("\"\"\"\\\0,\n,,,\"", 12));
    std::ofstream(home.folder() + "/translation.kivpref") << R"({"current_translation":)";
    translation_initfrom(posix_folder_id(tree.path("translations")));
    EXPECT_EQ(translation_getcurrent(), gensym("English (en)"));
    translation_reset();
}

}  // namespace
