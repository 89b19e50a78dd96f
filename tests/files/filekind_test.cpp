// filekind_test.cpp: file kinds from the start-up formats, kinds of real
// files by suffix, type and the folders they lie in, and "definekind".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/fileformats_internal.h"
#include "files/temp_tree.h"
#include "kiv/filekinds.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/paths.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc kBinary = KIV_FOURCC('k', 'i', 'v', 'b');

// Each test runs on a new fixture object, so it gets its own folder tree, and SetUp runs
// fileformat_init before the test body. Tests that add kinds use names of their own (zkindx,
// zkindm, zkinds), so they do not rely on kinds from earlier tests being gone.
class FileKindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileformat_init();
        // A fatal failure in SetUp makes gtest skip the test body, so no test lays out files under
        // an empty root.
        ASSERT_FALSE(tree_.root().empty());
    }
    short idof(const std::string& rel)
    {
        short id = 0;
        char name[PATH_NAME_SIZE];
        // A path that names a file can convert without error but leaves a name behind. The ID is
        // used only when the name comes back empty, meaning the path is a folder. Any other
        // outcome gives 0.
        if (path_frompathname(tree_.path(rel).c_str(), &id, name) || name[0])
            return 0;
        return id;
    }
    // The kind of a file laid out at rel (folders made on the way).
    std::string kind_of(const std::string& rel, const std::string& data = "x", long* result = nullptr)
    {
        // Splits at the last slash: "Yfolder/p/a.kivpat" gives folder "Yfolder/p" and name
        // "a.kivpat". Without a slash the folder is empty and the file lies in the root.
        size_t slash = rel.rfind('/');
        std::string folder = slash == std::string::npos ? "" : rel.substr(0, slash);
        std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
        std::string made;
        // Makes parents before children: for "Yfolder/p" the first pass makes "Yfolder" (at 0,
        // next 7), the second "Yfolder/p" (at 8, next 9), then at is 10 and the loop ends. The
        // empty check is needed because 0 <= 0 would otherwise let one pass run for a file in the
        // root. Several cases share folders, so making one that already exists has to work.
        for (size_t at = 0; at <= folder.size() && !folder.empty();) {
            size_t next = folder.find('/', at);
            if (next == std::string::npos)
                next = folder.size();
            tree_.folder(folder.substr(0, next));
            at = next + 1;
        }
        tree_.file(rel, data);
        t_symbol* kind = nullptr;
        // The folder's ID is looked up here, after the folders and the file have been made on
        // disk.
        long r = filekind_getname(name.c_str(), idof(folder), &kind);
        if (result)
            *result = r;
        // A kind left null becomes text, so the comparison fails with a readable message instead
        // of dereferencing null.
        return kind ? kind->name : "(null)";
    }
    // Takes the atoms by value to get a writable array to pass on. An empty list gives a count of
    // 0, which is how the missing name is tested.
    static void define(std::vector<t_atom> args) { filekind_define(nullptr, gensym("definekind"), (long)args.size(), args.data()); }
    static std::string parent_of(const char* kind)
    {
        long ac = 0;
        t_atom* av = nullptr;
        // "(none)" means the property could not be read as a single atom. It differs from "",
        // which is what a kind without a parent gives.
        if (filekind_getproperty(gensym(kind), gensym("parent"), &ac, &av) || ac != 1)
            return "(none)";
        // The name is copied into a string before the atoms that led to it are freed; the caller
        // owns that memory.
        std::string s = atom_getsym(av)->name;
        sysmem_freeptr(av);
        return s;
    }
    static t_atom_long showextension_of(const char* kind)
    {
        long ac = 0;
        t_atom* av = nullptr;
        // -1 stands for no such kind or property, which keeps it apart from the real values 0 and
        // 1.
        if (filekind_getproperty(gensym(kind), gensym("showextension"), &ac, &av) || ac != 1)
            return -1;
        t_atom_long v = atom_getlong(av);
        sysmem_freeptr(av);
        return v;
    }

    TempTree tree_;
};

TEST_F(FileKindTest, StartupFormatsMakeTheirKinds)
{
    // An empty kind marks a pair that must not be found.
    struct Case { const char* suffix; const char* type; const char* kind; };
    const Case cases[] = {
        {".txt", "TEXT", "textfile"},   {".kvo", "iLaX", "object"},     {".app", "APPL", "application"},
        {".pat", "kivb", "patcher"},    {".pat", "TEXT", "patcher"},    {".kvf", "kv@c", "collective"},
        {".help", "TEXT", "helpfile"},  {".kivpat", "JSON", "patcher"}, {".kivhelp", "JSON", "helpfile"},
        {".strings", "TEXT", "stringsfile"}, {".txt", "JSON", ""},      {".TXT", "TEXT", ""},
    };
    for (const auto& c : cases) {
        t_symbol* kind = nullptr;
        long r = filekind_suffixtokindname(gensym(c.suffix), gensym(c.type), &kind);
        // The kind is read even when the lookup fails, so a failed lookup must still set it, to
        // the empty symbol. ".txt" with JSON fails because suffix and type must match as a pair,
        // and ".TXT" because this lookup heeds case.
        EXPECT_STREQ(kind->name, c.kind) << c.suffix << " " << c.type;
        EXPECT_EQ(r == 0, c.kind[0] != 0) << c.suffix << " " << c.type;
    }
}

TEST_F(FileKindTest, DumpListsEveryPairWithItsKind)
{
    // The capture has to exist before the dump posts its lines.
    PostCapture posts;
    filekind_dump();
    const std::vector<std::string> expected = {
        "current kind mappings:",
        " suff_.txt/type_TEXT -> textfile",     " suff_.kvo/type_iLaX -> object",
        " suff_.app/type_APPL -> application",  " suff_.pat/type_kivb -> patcher",
        " suff_.kvb/type_kivb -> patcher",      " suff_.pat/type_TEXT -> patcher",
        " suff_.kvf/type_kv@c -> collective",   " suff_.help/type_kivb -> helpfile",
        " suff_.help/type_TEXT -> helpfile",    " suff_.kivpat/type_JSON -> patcher",
        " suff_.kivhelp/type_JSON -> helpfile", " suff_.strings/type_TEXT -> stringsfile",
    };
    std::vector<std::string> texts = posts.texts();
    // Checked before the resize, which would otherwise pad a short list with empty strings.
    ASSERT_GE(texts.size(), expected.size());
    // Drops lines after the start-up pairs, so pairs added by other tests in the same process do
    // not matter.
    texts.resize(expected.size());
    EXPECT_EQ(texts, expected);
}

TEST_F(FileKindTest, TypesOfAKindOnePerPair)
{
    // The outputs start at values the call must overwrite, so an untouched one shows up.
    long count = -1;
    t_fourcc* types = nullptr;
    char allocated = -1;
    ASSERT_EQ(filekind_getfiletypes(gensym("helpfile"), &count, &types, &allocated), 0);
    // The pairs are .help/kivb, .help/TEXT and .kivhelp/JSON, so three types come back in the
    // order the pairs were registered.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(allocated, 1);
    EXPECT_EQ(types[0], kBinary);
    EXPECT_EQ(types[1], kText);
    EXPECT_EQ(types[2], kJson);
    sysmem_freeptr(types);

    // For an unknown kind the count and the flag are cleared, so there is no array for the caller
    // to free.
    EXPECT_EQ(filekind_getfiletypes(gensym("nosuchkind"), &count, &types, &allocated), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(allocated, 0);
}

TEST_F(FileKindTest, KindsOfFilesBySuffixAndType)
{
    struct Case { const char* rel; std::string data; const char* kind; long result; };
    // The two-byte strings carry an explicit length, because a plain literal would end at its
    // leading zero byte and make an empty file. Files that match nothing still get the kind
    // "file", but with result -1.
    const Case cases[] = {
        {"a.kivpat", "{}", "patcher", 0},
        {"Song.PAT", "max v2;", "patcher", 0},
        {"readme.txt", "hello", "textfile", 0},
        {"x.kivhelp", "{}", "helpfile", 0},
        {"data.zzz", std::string("\x00\x01", 2), "file", -1},
        {"noext", std::string("\x00\x01", 2), "file", -1},
    };
    for (const auto& c : cases) {
        long r = 99;
        EXPECT_EQ(kind_of(c.rel, c.data, &r), c.kind) << c.rel;
        EXPECT_EQ(r, c.result) << c.rel;
    }
    // A plain folder gets the fallback kind "folder" and -1, while a folder whose suffix is
    // registered is found as "object" with 0.
    tree_.folder("sub");
    tree_.folder("synth.kvo");
    short root = idof("");
    t_symbol* kind = nullptr;
    EXPECT_EQ(filekind_getname("sub", root, &kind), -1);
    EXPECT_STREQ(kind->name, "folder");
    EXPECT_EQ(filekind_getname("synth.kvo", root, &kind), 0);
    EXPECT_STREQ(kind->name, "object");
}

TEST_F(FileKindTest, UpperCaseRegisteredSuffixGivesNoKindThroughFiles)
{
    // The suffix is registered in capitals. Going through a file fails for both spellings, though
    // "Song.PAT" finds ".pat", which fits names being lowered before the lookup while the
    // registered suffix stays as given. The direct lookup with the exact symbol still succeeds.
    fileformat_add(gensym(".UPK"), gensym("UPKT"), 0, nullptr, gensym("upkind"));
    EXPECT_EQ(kind_of("f.upk"), "file");
    EXPECT_EQ(kind_of("F.UPK"), "file");
    t_symbol* kind = nullptr;
    EXPECT_EQ(filekind_suffixtokindname(gensym(".UPK"), gensym("UPKT"), &kind), 0);
    EXPECT_STREQ(kind->name, "upkind");
}

TEST_F(FileKindTest, TheFirstKindKeepsAPair)
{
    fileformat_add(gensym(".zk1"), gensym("ZK1"), 0, nullptr, gensym("zkinda"));
    fileformat_add(gensym(".zk1"), gensym("ZK1"), 0, nullptr, gensym("zkindb"));
    t_symbol* kind = nullptr;
    filekind_suffixtokindname(gensym(".zk1"), gensym("ZK1"), &kind);
    EXPECT_STREQ(kind->name, "zkinda");
    long count = 0;
    t_fourcc* types = nullptr;
    char allocated = 0;
    // The second kind got no pair, so asking for its types fails as for an unknown kind.
    EXPECT_EQ(filekind_getfiletypes(gensym("zkindb"), &count, &types, &allocated), -1);
}

TEST_F(FileKindTest, KindOfANameWithAGivenType)
{
    struct Case { const char* name; t_fourcc type; const char* kind; long result; };
    // Type 0 means none is given. The suffix wins over the type: "a.kivpat" with TEXT stays a
    // patcher. The type decides only when the suffix gives nothing, and JSON then gives patcher,
    // whose pair comes before helpfile's.
    const Case cases[] = {
        {"a.kivpat", 0, "patcher", 0},       {"a.kivpat", kText, "patcher", 0},
        {"a.zzz", kText, "textfile", 0},     {"noext", kJson, "patcher", 0},
        {"noext", 0, "file", -1},            {"a.zzz", 0, "file", -1},
        {"a.zzz", KIV_FOURCC('n', 'o', 'n', 'e'), "file", -1},
    };
    for (const auto& c : cases) {
        t_symbol* kind = nullptr;
        EXPECT_EQ(filekind_getname_fromfilename(c.name, c.type, &kind), c.result) << c.name;
        EXPECT_STREQ(kind->name, c.kind) << c.name;
    }
    // Without a place for the kind the call fails, even for a name it could resolve.
    EXPECT_EQ(filekind_getname_fromfilename("a.kivpat", 0, nullptr), -1);
}

TEST_F(FileKindTest, FileKindsByFolder)
{
    define({S("zkindx"), S("@parent"), S("patcher"), S("@folder"), S("Yfolder")});
    EXPECT_EQ(parent_of("zkindx"), "patcher");
    struct Case { const char* rel; const char* kind; };
    // Suffix and type first give patcher, then the file's folder and those above it are compared
    // with the folders of patcher's children. At most four are tried: from Yfolder/p/q/r these are
    // r, q, p and Yfolder, while from Yfolder/p/q/r/s the search stops at p.
    const Case cases[] = {
        {"Yfolder/a.kivpat", "zkindx"},
        {"Yfolder/p/q/a.kivpat", "zkindx"},      // two levels below
        {"Yfolder/p/q/r/a.kivpat", "zkindx"},    // three: the fourth folder tried
        {"Yfolder/p/q/r/s/a.kivpat", "patcher"}, // four: too deep
        {"Yfolder/a.txt", "textfile"},           // textfile has no children
        {"Other/a.kivpat", "patcher"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kind_of(c.rel, "{}"), c.kind) << c.rel;
    // Without a folder to look in, the kind found by suffix and type stands.
    t_symbol* kind = nullptr;
    EXPECT_EQ(filekind_getname("a.kivpat", -1, &kind), 0);
}

TEST_F(FileKindTest, MovingAKindToANewParentLeavesTheOld)
{
    define({S("zkindm"), S("@parent"), S("patcher"), S("@folder"), S("Mfolder")});
    EXPECT_EQ(kind_of("Mfolder/a.kivpat", "{}"), "zkindm");
    // The folder is not given again, yet the .kivhelp file in Mfolder is still matched below, so
    // redefining a kind keeps attributes that are not named.
    define({S("zkindm"), S("@parent"), S("helpfile")});
    EXPECT_EQ(parent_of("zkindm"), "helpfile");
    EXPECT_EQ(kind_of("Mfolder/b.kivpat", "{}"), "patcher");
    EXPECT_EQ(kind_of("Mfolder/b.kivhelp", "{}"), "zkindm");
    // A parent that is no kind changes nothing.
    define({S("zkindm"), S("@parent"), S("nosuchkind")});
    EXPECT_EQ(parent_of("zkindm"), "helpfile");
}

TEST_F(FileKindTest, DefineKindArguments)
{
    define({S("zkinds"), S("@showextension"), L(5)});
    // Any nonzero value is stored as 1.
    EXPECT_EQ(showextension_of("zkinds"), 1);
    define({S("zkinds"), S("@showextension"), L(0)});
    EXPECT_EQ(showextension_of("zkinds"), 0);
    EXPECT_EQ(parent_of("zkinds"), "");
    // Nothing happens without a name.
    define({});
    define({S(""), S("@showextension"), L(1)});
    EXPECT_EQ(showextension_of(""), -1);
    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ(filekind_getproperty(gensym("nosuchkind"), gensym("name"), &ac, &av), -1);
}

TEST_F(FileKindTest, AttributesOfAKind)
{
    define({S("zkinda2"), S("@folder"), S("nosuchsupportfolder")});
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(filekind_getproperty(gensym("zkinda2"), gensym("definedpath"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    // A folder that cannot be found leaves the path at 0, while the name that was asked for is
    // kept.
    EXPECT_EQ(atom_getlong(av), 0);
    sysmem_freeptr(av);
    ac = 0;
    av = nullptr;
    ASSERT_EQ(filekind_getproperty(gensym("zkinda2"), gensym("definedfoldername"), &ac, &av), 0);
    EXPECT_STREQ(atom_getsym(av)->name, "nosuchsupportfolder");
    sysmem_freeptr(av);
    t_filekind* k = nullptr;
    ASSERT_EQ(filekind_namelookup(gensym("zkinda2"), &k), 0);
    // The default icon file is the kind's name followed by "_icon.png"; the built-in "object"
    // below follows the same rule.
    EXPECT_STREQ(k->k_iconfile->name, "zkinda2_icon.png");
    // The icon file is neither readable nor settable as an attribute, and
    // "parent" and "definedpath" are read-only.
    EXPECT_EQ(object_attr_usercanget(k, gensym("iconfile")), 0);
    EXPECT_EQ(object_attr_usercanset(k, gensym("iconfile")), 0);
    EXPECT_EQ(object_attr_usercanset(k, gensym("parent")), 0);
    EXPECT_EQ(object_attr_usercanset(k, gensym("definedpath")), 0);
    // The icon file changes through this call, not through the attributes.
    filekind_iconfileforname(gensym("zkinda2"), "other.png");
    EXPECT_STREQ(k->k_iconfile->name, "other.png");
    t_atom parent = S("patcher");
    EXPECT_NE(object_attr_setvalueof(k, gensym("parent"), 1, &parent), 0);
    EXPECT_NE(object_attr_setvalueof(k, gensym("definedpath"), 1, &parent), 0);
    // Checks that the refused writes also left the parent as it was.
    EXPECT_EQ(parent_of("zkinda2"), "");
    ASSERT_EQ(filekind_namelookup(gensym("object"), &k), 0);
    EXPECT_STREQ(k->k_iconfile->name, "object_icon.png");
}

TEST_F(FileKindTest, NoIconWithoutTheIconFolder)
{
    // The test process has no "interfaces" support folder on its search list.
    EXPECT_EQ(filekind_nametoicon(gensym("patcher")), nullptr);
    // Unknown and null names give null as well, with no separate error.
    EXPECT_EQ(filekind_nametoicon(gensym("nosuchkind")), nullptr);
    EXPECT_EQ(filekind_nametoicon(nullptr), nullptr);
}

}  // namespace
