// fileformat_test.cpp: the format registry's start-up table, suffix and type
// lookups, suffix stripping, type lists, and typing real files (pictures
// among them) by package, folder, suffix and sniffed content.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/fileformats_internal.h"
#include "files/temp_tree.h"
#include "kiv/fileformats.h"
#include "kiv/memory.h"
#include "kiv/paths.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// Type codes pack four characters and are case-sensitive, so 'kivb' and 'KIVB' would be different
// types. Tests compare them directly or as the text that typetext() gives, such as "kv@c" for
// kCollective.
const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc kBinary = KIV_FOURCC('k', 'i', 'v', 'b');
const t_fourcc kExternal = KIV_FOURCC('i', 'L', 'a', 'X');
const t_fourcc kCollective = KIV_FOURCC('k', 'v', '@', 'c');
const t_fourcc kMidi = KIV_FOURCC('M', 'i', 'd', 'i');
const t_fourcc kFold = KIV_FOURCC('f', 'o', 'l', 'd');

// The bytes of a file under tests/fixtures.
std::string fixture(const std::string& name)
{
    // Binary mode keeps the bytes unchanged on platforms that translate line ends, which picture
    // data needs. A file that can't be opened gives an empty string and no error, so callers have
    // to test for empty.
    std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The buffer holds four characters and the terminator. Padding blanks stay in the text, so a
// three-letter type reads "PNG " here, while fileformat_filetypetosym drops them.
std::string typetext(t_fourcc t)
{
    char s[5];
    fileformat_typetostring(t, s);
    return s;
}

// Each test gets its own temporary tree, but the format registry and the sniffers are global and
// shared by the tests in one process. A test that adds entries should therefore use suffixes and
// types that no other test looks up, or put back what it changed.
class FileFormatTest : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal, so googletest skips the test body and no test runs with an
    // unset folder_.
    void SetUp() override
    {
        fileformat_init();
        ASSERT_FALSE(tree_.root().empty());
        char name[PATH_NAME_SIZE];
        // The empty name shows that the whole path was resolved as a folder. A name left over
        // would mean that folder_ is a parent, and lookups by bare file name would then search the
        // wrong place.
        ASSERT_EQ(path_frompathname(tree_.root().c_str(), &folder_, name), 0);
        ASSERT_STREQ(name, "");
    }
    // Files go into the tree whose root is folder_, so typed() can find them by the same bare
    // name.
    std::string bytes(const std::string& name, const std::string& data) { return tree_.file(name, data); }
    // The type fileformat_filetype gives, "-" when it writes none.
    std::string typed(const char* name, short sniff, const std::vector<t_fourcc>& list = {})
    {
        // The "-" depends on the return value alone. A call that returns 1 but writes type 0 does
        // not give "-", so the test of that case calls fileformat_filetype itself.
        t_fourcc t = 0;
        // The default empty list passes a count of 0, which leaves the types unrestricted.
        if (!fileformat_filetype(name, folder_, &t, list.data(), (short)list.size(), sniff))
            return "-";
        return typetext(t);
    }

    TempTree tree_;
    short folder_ = 0;
};

TEST_F(FileFormatTest, StartupTableIsListedInRegistrationOrder)
{
    PostCapture posts;
    fileformat_printlist();
    // Order matters here: .pat and .help each have two rows, and lookups by suffix answer with the
    // upper one, kivb. Having two types is also what sets ambiguous to 1 on both rows of a pair.
    const std::vector<std::string> expected = {
        ".txt -> TEXT, nosub 0, ambiguous 0",     ".kvo -> iLaX, nosub 0, ambiguous 0",
        ".app -> APPL, nosub 0, ambiguous 0",     ".pat -> kivb, nosub 0, ambiguous 1",
        ".kvb -> kivb, nosub 0, ambiguous 0",     ".pat -> TEXT, nosub 0, ambiguous 1",
        ".kvf -> kv@c, nosub 0, ambiguous 0",     ".help -> kivb, nosub 1, ambiguous 1",
        ".help -> TEXT, nosub 1, ambiguous 1",    ".kivpat -> JSON, nosub 0, ambiguous 0",
        ".kivhelp -> JSON, nosub 1, ambiguous 0", ".strings -> TEXT, nosub 0, ambiguous 0",
    };
    std::vector<std::string> texts = posts.texts();
    // The check must come before the resize, which would pad a short list with empty strings.
    // Cutting to twelve rows lets the test pass when further formats are registered after these.
    ASSERT_GE(texts.size(), expected.size());
    texts.resize(expected.size());
    EXPECT_EQ(texts, expected);
}

TEST_F(FileFormatTest, SuffixLookupsTakeTheFirstEntryIgnoringCase)
{
    // A null type marks a suffix that isn't registered.
    struct Case { const char* suffix; const char* type; const char* desc; short subok; };
    const Case cases[] = {
        {".PAT", "kivb", "", 1},           {".kvf", "kv@c", "Collective", 1},
        {".app", "APPL", "Application", 1}, {".help", "kivb", "", 0},
        {".kivhelp", "JSON", "Kiv 5 help file", 0}, {".nothing", nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        t_symbol* s = gensym(c.suffix);
        t_fourcc t = fileformat_suffixtotype(s);
        t_symbol* d = fileformat_suffixtodesc(s);
        // A known suffix without a description gives a symbol with an empty name, whereas an
        // unknown one gives a null pointer. Code that reads d->name has to check for null first,
        // as the ASSERT does.
        if (c.type) {
            EXPECT_EQ(typetext(t), c.type) << c.suffix;
            ASSERT_NE(d, nullptr) << c.suffix;
            EXPECT_STREQ(d->name, c.desc) << c.suffix;
        } else {
            EXPECT_EQ(t, 0u) << c.suffix;
            EXPECT_EQ(d, nullptr) << c.suffix;
        }
        // This is the inverse of the table's nosub flag: .kvf has nosub 0 and gives 1, .help has
        // nosub 1 and gives 0. An unknown suffix gives 0 too, so 0 alone does not prove that the
        // suffix is registered.
        EXPECT_EQ(fileformat_subok(s), c.subok) << c.suffix;
    }
}

TEST_F(FileFormatTest, TypeToSuffixesInRegistrationOrder)
{
    t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES];
    t_symbol* descs[FILEFORMAT_MAXSUFFIXES];
    // Starting at -1 makes a count that was never written differ from a real zero.
    short n = -1;
    fileformat_typetosuffix_description(kBinary, suffixes, descs, &n);
    // An ASSERT, because the lines below read three array entries that are set only if the count
    // is right.
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(suffixes[0]->name, ".pat");
    EXPECT_STREQ(suffixes[1]->name, ".kvb");
    EXPECT_STREQ(suffixes[2]->name, ".help");
    EXPECT_STREQ(descs[0]->name, "");

    fileformat_typetosuffix(KIV_FOURCC('n', 'o', 'n', 'e'), suffixes, &n);
    EXPECT_EQ(n, 0);

    t_symbol* first = nullptr;
    fileformat_typetofirstsuffix(kCollective, &first);
    EXPECT_STREQ(first->name, ".kvf");
    // first still holds ".kvf" from the call above, so the empty name proves that an unknown type
    // overwrites it with the empty symbol and does not leave it alone or set it to null.
    fileformat_typetofirstsuffix(KIV_FOURCC('n', 'o', 'n', 'e'), &first);
    EXPECT_STREQ(first->name, "");
}

TEST_F(FileFormatTest, SuffixOfNamesAndTheirTypes)
{
    // typed is the return value of fileformat_type, and type is the text of what it writes, "" for
    // 0. The two can differ: "a.zzz" returns 1 because it has a suffix, yet its type is 0 because
    // nothing is registered for .zzz.
    struct Case { const char* name; const char* suffix; short typed; const char* type; };
    const Case cases[] = {
        {"synth.KVO", ".KVO", 1, "iLaX"}, {"a.b.txt", ".txt", 1, "TEXT"}, {"a.zzz", ".zzz", 1, ""},
        {"noext", "", 0, ""},             {"", "", 0, ""},
    };
    for (const auto& c : cases) {
        char suffix[64];
        // The suffix runs from the last dot, includes it and keeps its case: "a.b.txt" gives
        // ".txt" and "synth.KVO" gives ".KVO".
        fileformat_suffix(c.name, suffix);
        EXPECT_STREQ(suffix, c.suffix) << c.name;
        // Reset on each pass, so that a name without a type can't show the type of the case before
        // it.
        t_fourcc t = 0;
        EXPECT_EQ(fileformat_type(c.name, &t), c.typed) << c.name;
        EXPECT_EQ(t ? typetext(t) : "", c.type) << c.name;
    }
    // A name without a suffix could be of any type, so the answer is 1. With a suffix, one of its
    // registered types has to be the wanted one: .TXT maps to TEXT, but .kvo maps to iLaX.
    EXPECT_EQ(fileformat_suffixcouldmap("plain", kText), 1);
    EXPECT_EQ(fileformat_suffixcouldmap("notes.TXT", kText), 1);
    EXPECT_EQ(fileformat_suffixcouldmap("synth.kvo", kText), 0);
}

TEST_F(FileFormatTest, MatchSplitsAtTheLastDotButNotALeadingOne)
{
    const t_fourcc externals[] = {kExternal};
    char base[64] = "unchanged";
    t_fourcc t = 0;
    EXPECT_EQ(fileformat_match("my.synth.kvo", externals, 1, base, &t), 1);
    EXPECT_STREQ(base, "my.synth");
    EXPECT_EQ(t, kExternal);
    // The only dot is the leading one, so ".kvo" counts as a whole name without a suffix, although
    // .kvo is registered with a listed type.
    EXPECT_EQ(fileformat_match(".kvo", externals, 1, base, &t), 0);
    EXPECT_EQ(fileformat_match("notes.txt", externals, 1, nullptr, &t), 0);
    // Here a count of 0 matches nothing. In fileformat_filetype and typelist_included it means the
    // opposite, that the types are not restricted.
    EXPECT_EQ(fileformat_match("synth.kvo", externals, 0, nullptr, &t), 0);
}

TEST_F(FileFormatTest, TypeSuffixLooksThroughAFinalXml)
{
    fileformat_add(gensym(".xml"), gensym("TEXT"), 0, nullptr, gensym(""));
    fileformat_add(gensym(".c.xml"), gensym("TEXT"), 0, nullptr, gensym(""));
    const t_fourcc text[] = {kText};
    const t_fourcc json[] = {kJson};
    struct Case { const char* name; const t_fourcc* list; const char* suffix; };
    // With a final .xml, the part before it counts as well. "a.c.xml" gives ".c.xml", but
    // "a.b.xml" gives "" because .b.xml is not registered, and it does not fall back to .xml. The
    // type must also be listed, so "a.xml" gives "" when only JSON is wanted.
    const Case cases[] = {
        {"a.xml", text, ".xml"},    {"a.b.xml", text, ""}, {"a.c.xml", text, ".c.xml"},
        {"a.C.XML", text, ".C.XML"}, {"a.xml", json, ""},   {"x.kivpat", json, ".kivpat"},
    };
    for (const auto& c : cases) {
        // The old content shows that the buffer is set to an empty string when nothing matches.
        char out[64] = "garbage";
        fileformat_typesuffix(c.name, out, c.list, 1);
        EXPECT_STREQ(out, c.suffix) << c.name;
    }
}

TEST_F(FileFormatTest, StripSuffixKeepsNoSubstitutionSuffixesUnlessForced)
{
    const t_fourcc json[] = {kJson};
    t_fourcc externals[4];
    // The count comes from the return value, so the separate count pointer may be null.
    short n = typelist_make(externals, TYPELIST_EXTERNALS, nullptr);
    struct Case { const char* name; const t_fourcc* list; short count; short force; const char* out; };
    // .kivhelp is registered with nosub 1, so it stays unless forced; .kivpat has nosub 0 and goes
    // either way. Force overrides that flag but not the type list: with a count of 0 "x.kivpat"
    // keeps its suffix, and "synth.txt" keeps its own because TEXT is not an external type.
    const Case cases[] = {
        {"x.kivhelp", json, 1, 0, "x.kivhelp"}, {"x.kivhelp", json, 1, 1, "x"},
        {"x.kivpat", json, 1, 0, "x"},          {"x.kivpat", json, 0, 1, "x.kivpat"},
        {"my.synth.kvo", externals, n, 0, "my.synth"}, {"synth.txt", externals, n, 0, "synth.txt"},
    };
    for (const auto& c : cases) {
        char name[64];
        // The suffix is removed in place, so the name needs a writable copy.
        strcpy(name, c.name);
        if (c.force)
            fileformat_stripsuffixnosub(name, c.list, c.count, 1);
        else
            fileformat_stripsuffix(name, c.list, c.count);
        EXPECT_STREQ(name, c.out) << c.name << " force " << c.force;
    }
}

TEST_F(FileFormatTest, TypesAndSymbolsConvertWithBlankPadding)
{
    EXPECT_EQ(fileformat_symtofiletype(gensym("ab"), nullptr), KIV_FOURCC('a', 'b', ' ', ' '));
    // An empty symbol becomes four blanks, not 0, so it can't be told from "no type" by a test
    // against zero.
    EXPECT_EQ(fileformat_symtofiletype(gensym(""), nullptr), KIV_FOURCC(' ', ' ', ' ', ' '));
    t_fourcc out = 0;
    // Longer names are cut after four characters: "TEXTFILE" gives TEXT.
    EXPECT_EQ(fileformat_symtofiletype(gensym("TEXTFILE"), &out), kText);
    EXPECT_EQ(out, kText);
    // The way back drops the padding, so 'ab' and two blanks give "ab".
    EXPECT_STREQ(fileformat_filetypetosym(KIV_FOURCC('a', 'b', ' ', ' '), nullptr)->name, "ab");
    t_symbol* s = nullptr;
    EXPECT_STREQ(fileformat_filetypetosym(kText, &s)->name, "TEXT");
    // Symbols are interned, so the pointers themselves can be compared.
    EXPECT_EQ(s, gensym("TEXT"));
    EXPECT_EQ(typetext(kCollective), "kv@c");
}

TEST_F(FileFormatTest, TypeListsByFlags)
{
    t_fourcc types[16];
    short count = 0;
    // The value 7 sets the three lowest flag bits at once. The eleven types fit the array of
    // sixteen, which has to be large enough for what the flags select.
    EXPECT_EQ(typelist_make(types, 7, &count), 11);
    EXPECT_EQ(count, 11);
    std::vector<std::string> got;
    for (short i = 0; i < count; i++)
        got.push_back(typetext(types[i]));
    const std::vector<std::string> expected = {"iLaX", "kv64", "JSON", "kivb", "TEXT", "VogX",
                                               "gDSP", "gBRX", "mPrj", "mZip", "kv@c"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(typelist_make(types, TYPELIST_DOCUMENTS, &count), 8);
    EXPECT_EQ(typelist_make(types, TYPELIST_COLLECTIVES, &count), 1);
    EXPECT_EQ(typelist_make(types, 0, &count), 0);

    EXPECT_EQ(typelist_included(kMidi, nullptr, 0), 1);
    // Midi is not among the types made above, so the 1 comes from the negative count and not from
    // a hit in the list.
    EXPECT_EQ(typelist_included(kMidi, types, -1), 1);
    // The list has to be made again, because the last call asked for no types and left count at 0.
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    EXPECT_EQ(typelist_included(kText, types, count), 1);
    EXPECT_EQ(typelist_included(kMidi, types, count), 0);
}

TEST_F(FileFormatTest, RepeatedPairOnlyTakesTheNewDescription)
{
    // Pairs are compared without regard to case, so ".TXT" with TEXT is the existing ".txt" entry.
    // It takes the description, while the nosub argument of 1 has no effect.
    fileformat_add(gensym(".TXT"), gensym("TEXT"), 1, gensym("Plain text"), gensym(""));
    t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES];
    short before = 0, after = 0;
    fileformat_typetosuffix(kText, suffixes, &before);
    EXPECT_STREQ(fileformat_suffixtodesc(gensym(".txt"))->name, "Plain text");
    EXPECT_EQ(fileformat_subok(gensym(".txt")), 1);  // the nosub flag is not taken
    // A null description is not skipped: it replaces "Plain text" with the empty symbol. This also
    // keeps that text from reaching later tests.
    fileformat_add(gensym(".txt"), gensym("TEXT"), 0, nullptr, gensym(""));
    fileformat_typetosuffix(kText, suffixes, &after);
    EXPECT_EQ(after, before);
    EXPECT_STREQ(fileformat_suffixtodesc(gensym(".txt"))->name, "");
}

TEST_F(FileFormatTest, ASecondTypeMakesEverySuffixEntryAmbiguous)
{
    // The suffixes are equal when case is ignored but the types differ, so the second call adds a
    // row with its own spelling. It also changes the first row, which was registered as
    // unambiguous.
    fileformat_add(gensym(".zqa"), gensym("ZQA1"), 0, nullptr, nullptr);
    fileformat_add(gensym(".ZQA"), gensym("ZQA2"), 0, nullptr, nullptr);
    PostCapture posts;
    fileformat_printlist();
    std::vector<std::string> mine;
    // rfind with position 0 is a test for a prefix. It respects case, so both spellings are
    // needed.
    for (const auto& t : posts.texts())
        if (t.rfind(".zqa", 0) == 0 || t.rfind(".ZQA", 0) == 0)
            mine.push_back(t);
    const std::vector<std::string> expected = {".zqa -> ZQA1, nosub 0, ambiguous 1",
                                               ".ZQA -> ZQA2, nosub 0, ambiguous 1"};
    EXPECT_EQ(mine, expected);
}

TEST_F(FileFormatTest, FormatMessageNeedsTwoSymbols)
{
    // The first two atoms are the suffix and the type, and both have to be symbols. A number in
    // front, or a lone suffix, registers nothing.
    t_atom bad[] = {L(1), S("ZQB1")};
    fileformat_message(nullptr, nullptr, 2, bad);
    t_atom one[] = {S(".zqb")};
    fileformat_message(nullptr, nullptr, 1, one);
    EXPECT_EQ(fileformat_suffixtotype(gensym(".zqb")), 0u);

    // The third atom is the nosub flag, where 5 counts as set and makes fileformat_subok give 0.
    // The fourth is the description.
    t_atom good[] = {S(".zqb"), S("ZQB1"), L(5), S("Zq file")};
    fileformat_message(nullptr, nullptr, 4, good);
    EXPECT_EQ(typetext(fileformat_suffixtotype(gensym(".zqb"))), "ZQB1");
    EXPECT_EQ(fileformat_subok(gensym(".zqb")), 0);
    EXPECT_STREQ(fileformat_suffixtodesc(gensym(".zqb"))->name, "Zq file");
}

// A sniffer that accepts all data, so that its installation would show at once in a type given to
// data that doesn't fit.
long always(t_filehandle, const unsigned char*, long, long, t_atom_long, void*) { return 1; }

TEST_F(FileFormatTest, DefinedSnifferTemplatesAndOneSnifferPerType)
{
    // 'Q', any byte, 0x51 as a number, any byte by "*", a float (any byte).
    t_atom args[] = {S("ZQS1"), S("Q"), L(65535), L(0x51), S("*"), F(1.5)};
    // The first atom is the type, and the other five are the template, one value per byte. "Q" and
    // 0x51 are the same byte, so data needs a Q at positions 0 and 2 and at least five bytes in
    // all.
    fileformat_definesniffer(nullptr, nullptr, 6, args);
    const t_fourcc want[] = {KIV_FOURCC('Z', 'Q', 'S', '1')};
    struct Case { std::string data; short found; };
    const Case cases[] = {
        {std::string("Q\x01Q\x02\x03", 5), 1}, {std::string("Q\x01R\x02\x03", 5), 0},
        {std::string("Q\x01Q\x02", 4), 0},  // shorter than the template
    };
    for (const auto& c : cases) {
        t_fourcc t = 0;
        // Asking for the one type keeps the other sniffers from answering for this data.
        EXPECT_EQ(fileformat_sniffdata(c.data.data(), (long)c.data.size(), &t, want, 1), c.found)
            << c.data;
        if (c.found) {
            EXPECT_EQ(t, want[0]);
        }
    }
    // A value above a byte never matches; the type keeps its first sniffer.
    t_atom never[] = {S("ZQS2"), L(300)};
    // 300 is 0x12C, whose low byte is 0x2C. The data below is that byte, so a comparison that cut
    // the value down to eight bits would match by mistake.
    fileformat_definesniffer(nullptr, nullptr, 2, never);
    const t_fourcc want2[] = {KIV_FOURCC('Z', 'Q', 'S', '2')};
    t_fourcc t = 0;
    EXPECT_EQ(fileformat_sniffdata("\x2c", 1, &t, want2, 1), 0);
    t_atom again[] = {S("ZQS2")};
    // This template has no values and would match everything, so the 0 that follows shows that it
    // did not replace the first one.
    fileformat_definesniffer(nullptr, nullptr, 1, again);
    EXPECT_EQ(fileformat_sniffdata("\x2c", 1, &t, want2, 1), 0);

    // A template without values matches everything. Defined here it would
    // outlive the test and type every later file, so the function is asked.
    t_fileformat_template empty = {0, {0}};
    EXPECT_EQ(fileformat_templatesniffer(nullptr, (const unsigned char*)"x", 0, 1, 1, &empty), 1);

    // The collective type already has its sniffer: a second one is dropped.
    fileformat_installsniffer(kCollective, always, 4, nullptr);
    const t_fourcc coll[] = {kCollective};
    // With always() installed "nope" would be typed. The second check shows that the first sniffer
    // still works.
    EXPECT_EQ(fileformat_sniffdata("nope", 4, &t, coll, 1), 0);
    EXPECT_EQ(fileformat_sniffdata("kv@c", 4, &t, coll, 1), 1);
}

struct SniffCase {
    const char* name;
    // A std::string carries its own length, so samples can contain zero bytes.
    std::string data;
    const char* type;  // "-" for none
};

TEST_F(FileFormatTest, FilesWithoutSuffixAreTypedByTheirData)
{
    // The length has to be given because the literal begins with a zero byte and would otherwise
    // make an empty string. Added to a sample, these bytes also keep it from passing as plain
    // text.
    const std::string bin("\x00\x01\x02\x03\x04\x05\x06\x07", 8);
    // JSON without a suffix is typed as TEXT, because its data is just printable text. "GI" is too
    // short for the GIF signature but printable, so it is TEXT too, while bin on its own fits no
    // sniffer.
    const SniffCase cases[] = {
        {"jsonpatch", "{\n\t\"patcher\" : {\n\t\t\"rect\" : [ 0, 0, 10, 10 ]\n\t}\n}\n", "TEXT"},
        {"letters", "hello", "TEXT"},
        {"binpatch", std::string("\x02\x00\x00\x00\x70\x00\x00\x00", 8) + bin, "kivb"},
        {"binpatch3", std::string("\x03\x00\x00\x00\x70", 5), "kivb"},
        {"collective", "kv@c" + bin, "kv@c"},
        {"aiff", "FORM" + std::string("\x00\x00\x10\x00", 4) + "AIFF" + bin, "AIFF"},
        {"aifc", "FORM" + std::string("\x00\x00\x10\x00", 4) + "AIFC" + bin, "AIFF"},
        {"nextsound", ".snd" + bin, "NxTS"},
        {"wave", "RIFF" + std::string("\x24\x08\x00\x00", 4) + "WAVEfmt " + bin, "WAVE"},
        {"midi", "MThd" + std::string("\x00\x00\x00\x06", 4) + bin, "Midi"},
        {"gif", "GIF89a" + bin, "GIFf"},
        {"jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + bin, "JPEG"},
        {"movie", std::string("\x00\x00\x00\x08", 4) + "moov" + bin, "MooV"},
        {"short", "GI", "TEXT"},
        {"unknown", bin, "-"},
    };
    for (const auto& c : cases) {
        bytes(c.name, c.data);
        EXPECT_EQ(typed(c.name, 1), c.type) << c.name;
        t_fourcc t = 0;
        // The same bytes must give the same type from memory as from the file. The null list
        // allows all types.
        short found = fileformat_sniffdata(c.data.data(), (long)c.data.size(), &t, nullptr, 0);
        EXPECT_EQ(found ? typetext(t) : "-", c.type) << c.name << " in memory";
    }
    // Without sniffing a name without suffix has no type.
    EXPECT_EQ(typed("letters", 0), "-");
}

TEST_F(FileFormatTest, TheTypeListSteersSniffing)
{
    bytes("letters", "hello");
    // The data is text, but TEXT is not listed, so the answer is none and not a type outside the
    // list.
    EXPECT_EQ(typed("letters", 1, {kMidi}), "-");
    EXPECT_EQ(typed("letters", 1, {kMidi, kText}), "TEXT");
    bytes("midi", "MThd" + std::string("\x00\x00\x00\x06\x00\x01", 6));
    // TEXT is asked first and refuses because of the zero bytes, so the search goes on to Midi.
    EXPECT_EQ(typed("midi", 1, {kText, kMidi}), "Midi");
    EXPECT_EQ(typed("nothere", 1), "-");
}

TEST_F(FileFormatTest, ALaterSnifferSeesAllTheBytesAShortFileHas)
{
    // Ten bytes: the MIDI test reads four, which are printable; the text test
    // must still see the binary bytes that follow.
    bytes("tenbytes", std::string("abcd\x01\x02\x03\x04\x05\x06", 10));
    EXPECT_EQ(typed("tenbytes", 1, {kMidi, kText}), "-");
    // The same length but all printable: the "-" above therefore comes from the six bytes after
    // "abcd" and not from the size.
    bytes("tentext", "abcdefghij");
    EXPECT_EQ(typed("tentext", 1, {kMidi, kText}), "TEXT");
}

TEST_F(FileFormatTest, AmbiguousSuffixesAreSniffedAmongTheirOwnTypes)
{
    // .pat and .help can each be kivb or TEXT, so just those two are tried. "Odd.pat" fits neither
    // and falls back to the first registered type, kivb. "Midi.help" starts like a MIDI file, but
    // Midi is no type of .help, so it ends as kivb as well.
    const SniffCase cases[] = {
        {"Song.PAT", "max v2;\n#N vpatcher 10 10 200 200;\n", "TEXT"},
        {"Bin.pat", std::string("\x02\x00\x00\x00\x70\x00", 6), "kivb"},
        {"Odd.pat", std::string("\x00\x01\x02\x03\x04\x05", 6), "kivb"},
        {"Midi.help", "MThd" + std::string("\x00\x00\x00\x06", 4), "kivb"},
    };
    for (const auto& c : cases) {
        bytes(c.name, c.data);
        EXPECT_EQ(typed(c.name, 1), c.type) << c.name;
        // Without sniffing the first registered type wins, even for "Song.PAT", whose data is
        // text.
        EXPECT_EQ(typed(c.name, 0), "kivb") << c.name << " without sniffing";
    }
}

TEST_F(FileFormatTest, SuffixDecidesUnlessUnknown)
{
    // These bytes are neither JSON nor text, so the answer can come only from the suffix, which
    // has a single type.
    bytes("notes.kivpat", std::string("\x00\x01", 2));
    EXPECT_EQ(typed("notes.kivpat", 1), "JSON");
    bytes("data.zzz", "hello");
    EXPECT_EQ(typed("data.zzz", 1), "TEXT");
    // Unknown suffix, no sniffing: a type is written, and it is none.
    t_fourcc t = 123;
    // The 123 in t shows that the 0 is really written. A return of 1 therefore doesn't guarantee a
    // usable type, and callers have to check t too.
    EXPECT_EQ(fileformat_filetype("data.zzz", folder_, &t, nullptr, 0, 0), 1);
    EXPECT_EQ(t, 0u);
}

TEST_F(FileFormatTest, PicturesAreTypedByTheirSuffixElseByTheirData)
{
    const std::string png = fixture("pictures/red.png");
    const std::string jpeg = fixture("pictures/red.jpg");
    const std::string gif = fixture("pictures/red.gif");
    const std::string svg = fixture("pictures/square.svg");
    // An unreadable fixture arrives as an empty string, which would make the cases sniffed by data
    // fail for the wrong reason.
    ASSERT_FALSE(png.empty() || jpeg.empty() || gif.empty() || svg.empty());
    struct Case {
        const char* name;
        std::string data;
        const char* type;  // "-" for none
        const char* kind;
    };
    // Without a suffix, GIF and JPEG data are recognised, PNG data gets no type, and SVG is taken
    // for the text it consists of. The kind follows the suffix: "redgif" is typed GIFf but is
    // still just a "file".
    const Case cases[] = {
        {"red.png", png, "PNG ", "imagefile"},
        {"Red.PNG", png, "PNG ", "imagefile"},
        {"red.jpg", jpeg, "JPEG", "imagefile"},
        {"red.jpeg", jpeg, "JPEG", "imagefile"},
        {"red.gif", gif, "GIFf", "imagefile"},
        {"square.svg", svg, "svg ", "vectorimagefile"},
        // A suffix with one type decides without looking at the data.
        {"notes.png", "just some text", "PNG ", "imagefile"},
        {"red-png.svg", png, "svg ", "vectorimagefile"},
        // Without a suffix the sniffers decide, and a type alone has no kind.
        {"redgif", gif, "GIFf", "file"},
        {"redjpeg", jpeg, "JPEG", "file"},
        {"redpng", png, "-", "file"},
        {"squaresvg", svg, "TEXT", "file"},
    };
    for (const auto& c : cases) {
        bytes(c.name, c.data);
        EXPECT_EQ(typed(c.name, 1), c.type) << c.name;
        // Null at first, so that a kind that was never written shows as "(null)" and is not
        // dereferenced.
        t_symbol* kind = nullptr;
        filekind_getname(c.name, folder_, &kind);
        EXPECT_STREQ(kind ? kind->name : "(null)", c.kind) << c.name;
    }

    t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES];
    short n = -1;
    fileformat_typetosuffix(KIV_FOURCC('J', 'P', 'E', 'G'), suffixes, &n);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(suffixes[0]->name, ".jpg");
    EXPECT_STREQ(suffixes[1]->name, ".jpeg");
    struct KindTypes {
        const char* kind;
        std::vector<std::string> types;
    };
    // JPEG appears twice because the kind lists a type for each registered suffix, here .jpg and
    // .jpeg, without removing duplicates.
    const KindTypes kinds[] = {
        {"imagefile", {"PNG ", "JPEG", "JPEG", "GIFf"}},
        {"vectorimagefile", {"svg "}},
    };
    for (const auto& k : kinds) {
        long count = 0;
        t_fourcc* types = nullptr;
        char allocated = 0;
        ASSERT_EQ(filekind_getfiletypes(gensym(k.kind), &count, &types, &allocated), 0) << k.kind;
        std::vector<std::string> texts;
        for (long i = 0; i < count; i++)
            texts.push_back(typetext(types[i]));
        // The flag says who owns the array. It is freed only when it was allocated for this call,
        // and after its types have been copied to texts.
        if (allocated)
            sysmem_freeptr(types);
        EXPECT_EQ(texts, k.types) << k.kind;
    }
}

TEST_F(FileFormatTest, FoldersAndPackages)
{
    tree_.folder("sub");
    tree_.folder("synth.kvo");
    tree_.folder("Tool.APP");
    bytes("plain.txt", "x");
    // A folder without a registered suffix is "fold". One with a registered suffix is a package
    // and takes the type of that suffix, whatever its case.
    EXPECT_EQ(typed("sub", 1), "fold");
    EXPECT_EQ(typed("synth.kvo", 1), "iLaX");
    EXPECT_EQ(typed("Tool.APP", 1), "APPL");

    char ext[64] = "";
    t_fourcc t = 1;
    EXPECT_EQ(fileformat_ispkg("synth.kvo", folder_, ext, &t), 1);
    EXPECT_STREQ(ext, ".kvo");
    EXPECT_EQ(t, kExternal);
    EXPECT_EQ(fileformat_ispkg("sub", folder_, ext, &t), 0);
    // t still held iLaX from the call before, so the 0 shows that a failed test clears it.
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(fileformat_ispkg("plain.txt", folder_, ext, &t), 0);
    EXPECT_EQ(fileformat_ispkg("missing", folder_, ext, &t), 0);

    // An alias takes its target's extension, however much longer its name.
    tree_.folder("a-much-longer-name-than-the-alias.kvo");
    tree_.link("s", tree_.path("a-much-longer-name-than-the-alias.kvo"));
    // This switch is global and has to be set back for the tests that follow. The checks in
    // between are EXPECTs, which go on after a failure, so the reset is still reached.
    g_kiv_resolvealias = 1;
    EXPECT_EQ(fileformat_ispkg("s", folder_, ext, &t), 1);
    EXPECT_STREQ(ext, ".kvo");
    EXPECT_EQ(typed("s", 1), "iLaX");
    g_kiv_resolvealias = 0;

    // The file-reference layer asks without the package and folder checks.
    EXPECT_EQ(fileformat_filetype_foldertest("sub", folder_, &t, nullptr, 0, 0, 0), 0);
    // With the folder test off, the suffix of the name decides: "synth.kvo" gets its type, while
    // "sub" has no suffix and gets none, although both are folders.
    EXPECT_EQ(fileformat_filetype_foldertest("synth.kvo", folder_, &t, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(t, kExternal);
}

TEST_F(FileFormatTest, GetFileTypeAnswersZeroWhenTyped)
{
    bytes("notes.txt", "x");
    bytes("binary", std::string("\x00\x01", 2));
    t_fourcc t = 0;
    // The result is the reverse of fileformat_filetype: 0 means that a type was found, 1 that none
    // was, and -1 is an error, as for the volume below. A plain folder counts as typed.
    EXPECT_EQ(getfiletype("notes.txt", folder_, &t), 0);
    EXPECT_EQ(t, kText);
    EXPECT_EQ(getfiletype("binary", folder_, &t), 1);
    tree_.folder("sub");
    EXPECT_EQ(getfiletype("sub", folder_, &t), 0);
    EXPECT_EQ(t, kFold);
    // No collective is open under volume 10.
    EXPECT_EQ(getfiletype("notes.txt", 10, &t), -1);
}

TEST_F(FileFormatTest, LookupsAnswerNothingWithoutTheRegistry)
{
    bytes("notes.txt", "x");
    // The file is written before the shutdown, so the missing answers below come from the empty
    // registry and not from a missing file.
    fileformat_shutdown();
    t_fourcc t = 0;
    t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES];
    short n = -1;
    EXPECT_EQ(fileformat_type("notes.txt", &t), 0);
    EXPECT_EQ(fileformat_suffixtotype(gensym(".txt")), 0u);
    EXPECT_EQ(fileformat_suffixtodesc(gensym(".txt")), nullptr);
    fileformat_typetosuffix(kText, suffixes, &n);
    EXPECT_EQ(n, 0);
    // Without the registry even sniffing is no help: the data "x" is printable, yet no type is
    // given.
    EXPECT_EQ(typed("notes.txt", 1), "-");
    {
        // The block ends the capture before the registry is used again.
        PostCapture posts;
        fileformat_printlist();
        EXPECT_TRUE(posts.texts().empty());
    }
    // Registering brings the start-up table back first.
    fileformat_add(gensym(".zqr"), gensym("ZQR1"), 0, nullptr, nullptr);
    // The single fileformat_add above rebuilt the whole table, so .txt is known again beside the
    // new .zqr.
    EXPECT_EQ(fileformat_suffixtotype(gensym(".txt")), kText);
    EXPECT_EQ(typetext(fileformat_suffixtotype(gensym(".zqr"))), "ZQR1");
    EXPECT_EQ(typed("notes.txt", 1), "TEXT");
    // The sniffers survived and were not doubled.
    t_fourcc got = 0;
    EXPECT_EQ(fileformat_sniffdata("hello", 5, &got, nullptr, 0), 1);
    EXPECT_EQ(got, kText);
}

}  // namespace
