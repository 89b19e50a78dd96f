// path_names_test.cpp: converting path names between styles and kinds, and
// between path names, path IDs with names, and native paths.

#include <gtest/gtest.h>

#include "kiv/special_folders.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "files/file_platform.h"
#include "files/paths_internal.h"
#include "files/temp_tree.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "platform/fsref.h"
#include "support/post_capture.h"

namespace {

// One row of a conversion table: check() converts the input and expects the output text with a
// return of 0, or, for an empty output, a return of -1. A conversion that succeeds with an empty
// name can't be written as a row, so that case has its own assertions below.
struct Conversion {
    std::string input;
    long style, kind;
    std::string output;   // empty: the conversion fails
};

class PathNames : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share the path module's state, while each test
    // gets its own folders through the tree member.
    static void SetUpTestSuite()
    {
        path_getappfileref();
        path_init();
    }

    // Gives the converted text, or "" when the conversion failed and emptied the buffer. A success
    // that yields an empty name also gives "", so callers who must tell the two apart pass result
    // for the return code.
    static std::string conform(const std::string& in, long style, long kind, short* result = nullptr)
    {
        char out[PATH_NAME_SIZE];
        // The buffer starts non-empty so that a failing call which leaves it untouched shows up as
        // "<not emptied>", a text that no expected output equals.
        strcpy(out, "garbage");
        short r = path_nameconform(in.c_str(), out, style, kind);
        if (result)
            *result = r;
        return r ? (out[0] ? "<not emptied>" : "") : std::string(out);
    }

    // Uses the potential-name call, so the named file need not exist. A failure becomes "<fails>",
    // which makes a comparison go wrong visibly instead of reading an unset buffer.
    static std::string pathname_of(short path, const char* name = nullptr)
    {
        char out[PATH_NAME_SIZE];
        return path_topotentialname(path, name, out, 0) ? "<fails>" : out;
    }

    // Gives 0 when the lookup fails and then leaves *name as it was, so a name from an earlier
    // lookup survives a failed one. For a folder the ID is the folder's own and the name is empty.
    static short id_of(const std::string& pathname, std::string* name = nullptr)
    {
        short path = 0;
        char leaf[PATH_NAME_SIZE] = "?";
        if (path_frompathname(pathname.c_str(), &path, leaf))
            return 0;
        if (name)
            *name = leaf;
        return path;
    }

    // Compares both the text and the return code of each row. The expectations don't end the test,
    // so one bad row doesn't hide the rows after it.
    void check(const Conversion* cases, size_t n)
    {
        for (size_t i = 0; i < n; i++) {
            const auto& c = cases[i];
            short r = 0;
            EXPECT_EQ(conform(c.input, c.style, c.kind, &r), c.output)
                << c.input << " style " << c.style << " kind " << c.kind;
            EXPECT_EQ(r, c.output.empty() ? -1 : 0) << c.input;
        }
    }

    TempTree tree;
};

TEST_F(PathNames, WorkedConversionsOnTheRootVolume)
{
    // The same name goes through several style and kind pairs. "Data:/a/b" becomes "Data:a:b" with
    // style 2 and "Data:\a\b" with style 4, both with kind 0. All three separators are accepted on
    // input, even mixed: "/a\b:c" gives "/a/b/c". A lone word is read as a volume, so "foo.txt"
    // comes out as "foo.txt:/".
    const Conversion cases[] = {
        {"root:/Users/me/x.txt", 3, 3, "/Users/me/x.txt"},
        {"/Users/me/x.txt", 3, 1, "root:/Users/me/x.txt"},
        {"/Users/me/x.txt", 1, 5, "/Users/me/x.txt"},
        {"Data:/a/b", 3, 3, "/Volumes/Data/a/b"},
        {"/Volumes/Data/a/b", 3, 0, "Data:/a/b"},
        {"Data:a:b", 3, 0, "Data:/a/b"},
        {"Data:/a/b", 2, 0, "Data:a:b"},
        {"Data:/a/b", 4, 0, "Data:\\a\\b"},
        {"root:/Users/me/x", 2, 3, "^:Users:me:x"},
        {"foo.txt", 3, 0, "foo.txt:/"},
        {"/a\\b:c", 3, 0, "/a/b/c"},
        {"//a/b", 3, 1, "root:/a/b"},
        {"^:a:b", 3, 1, "root:/a/b"},
        {"\\a\\b", 4, 5, "\\a\\b"},
        {"root:/", 3, 3, "/"},
        {"/Volumes/Data", 3, 3, "/Volumes/Data/"},
        {":a:b", 3, 0, "./a/b"},
        {".\\a", 2, 0, ":a"},
        {"Data:/a", 1, 5, "/Volumes/Data/a"},
        {"Desktop:/a", 3, 6, "Desktop:/a"},
        {"Desktop:/a", 3, 7, ""},
        {"./a", 3, 4, ""},
        {"Wbt:/a", 3, 6, ""},
        {"Wbt:/a", 2, 0, "Wbt:a"},
        {"foo", 3, 9, "foo:/"},
    };
    check(cases, sizeof cases / sizeof *cases);
}

TEST_F(PathNames, SpecialFolderPrefixesNameTheFoldersOfThisRun)
{
    // What the prefixes name depends on the machine: a Desktop may be
    // missing, the temporary folder is made per process.
    short temp = path_tempfolder();
    ASSERT_NE(temp, 0);
    // substr(5) drops the "root:" in front, which leaves the native form that kind 3 gives.
    EXPECT_EQ(conform("Tempfolder:/a", 3, 3), pathname_of(temp).substr(5) + "/a");
    short desktop = path_desktopfolder();
    // Without a Desktop folder the ID is 0, and the prefix is then expected to fail instead of
    // giving a made-up folder.
    EXPECT_EQ(conform("Desktop:/a", 3, 1), desktop ? pathname_of(desktop) + "/a" : "");
}

TEST_F(PathNames, ConversionsAgainstTheApplicationAndMakerFolders)
{
    // Outside a bundle the application folder is the executable's folder,
    // and without a maker folder in it the application folder serves.
    std::string app = pathname_of(path_getapppath());
    // The rows build on this form: substr(5) below removes "root:" and keeps the slash, so a name
    // like "root:/x/bin" becomes "/x/bin".
    ASSERT_EQ(app.compare(0, 6, "root:/"), 0) << app;
    std::string native = app.substr(5);
    // Being inside the application folder is decided at a component boundary: if the folder is
    // "root:/x/bin", then "root:/x/binle/f" isn't in it and kind 2 fails. Kind 4 turns a full name
    // below the folder into a "Wbt:" name, but refuses the relative "./sub".
    const Conversion cases[] = {
        {"../x", 3, 1, app + "/../x"},
        {"./sub/f", 3, 1, app + "/sub/f"},
        {":sub:f", 3, 3, native + "/sub/f"},
        {app + "/sub/f", 3, 2, "./sub/f"},
        {native + "/sub/f", 2, 2, ":sub:f"},
        {app, 3, 2, "./"},
        {"root:/elsewhere/f", 3, 2, ""},
        {app + "le/f", 3, 2, ""},   // a sibling that shares the name's start
        {"Wbt:/f", 3, 2, ""},
        {"Wbt:/sub/f", 3, 1, app + "/sub/f"},
        {app + "/sub/f", 3, 4, "Wbt:/sub/f"},
        {"./sub", 3, 4, ""},
        {"root:/elsewhere", 3, 4, ""},
    };
    check(cases, sizeof cases / sizeof *cases);
}

TEST_F(PathNames, HomeFolderForm)
{
    const char* old = getenv("HOME");
    // Copied before setenv, since changing the variable may invalidate the text that getenv
    // pointed to.
    std::string saved = old ? old : "";
    setenv("HOME", tree.root().c_str(), 1);
    // Both "~/" and "~:/" are read as the home folder, while kind 7 writes only the "~:/" form and
    // fails for a name outside the home folder or a relative one.
    const Conversion cases[] = {
        {"~/Documents", 3, 1, "root:" + tree.root() + "/Documents"},
        {"~:/Documents", 3, 3, tree.root() + "/Documents"},
        {tree.root() + "/x", 3, 7, "~:/x"},
        {"root:/elsewhere", 3, 7, ""},
        {"./x", 3, 7, ""},
    };
    check(cases, sizeof cases / sizeof *cases);
    // Only the null test of the old pointer is used here. A HOME that was unset is removed again,
    // as an empty value would not be the same to later tests. The checks above don't return early,
    // so this restoring is reached.
    if (old)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(PathNames, NullArgumentsFailAndAnEmptyNameStaysEmpty)
{
    char out[PATH_NAME_SIZE];
    EXPECT_EQ(path_nameconform(nullptr, out, 3, 0), -1);
    EXPECT_EQ(path_nameconform("a", nullptr, 3, 0), -1);
    // Filled again so that the empty result below is known to have been written by the call.
    strcpy(out, "garbage");
    EXPECT_EQ(path_nameconform("", out, 3, 0), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(PathNames, LongNamesStayInsideTheBuffer)
{
    std::string longname = "/" + std::string(5000, 'a');
    // The 64 bytes of '#' past PATH_NAME_SIZE are a guard zone: a write beyond the size a caller
    // must provide changes one of them.
    std::vector<char> out(PATH_NAME_SIZE + 64, '#');
    // Too long for a path name: refused, never cut to another name.
    EXPECT_EQ(path_nameconform(longname.c_str(), out.data(), 3, 0), -1);
    EXPECT_EQ(out[0], 0);
    for (size_t i = PATH_NAME_SIZE; i < out.size(); i++)
        ASSERT_EQ(out[i], '#') << i;
    // Made absolute, the same name no longer fits: no name rather than a cut one.
    std::string relative = "./" + std::string(PATH_NAME_SIZE - 4, 'b');
    // The input has 2 + (PATH_NAME_SIZE - 4) characters, two less than the buffer, so it fits with
    // its terminating zero. It is only the application folder put in place of "." that makes the
    // result too long.
    EXPECT_EQ(path_nameconform(relative.c_str(), out.data(), 3, 1), -1);
    EXPECT_EQ(out[0], 0);
    // Another style and kind pair must hold to the same limit; the guard bytes are checked again
    // after it.
    EXPECT_EQ(path_nameconform(longname.c_str(), out.data(), 1, 5), -1);
    for (size_t i = PATH_NAME_SIZE; i < out.size(); i++)
        ASSERT_EQ(out[i], '#') << i;
}

TEST_F(PathNames, FolderByNativeAndByVolumeNameIsOneFolder)
{
    tree.folder("Folder");
    tree.file("Folder/file.txt");
    tree.folder("Folder/ext.kvo");
    std::string name = "?";
    short folder = id_of(tree.path("Folder"), &name);
    // A folder's ID is negative and 0 means failure, so this also stops the comparisons below from
    // passing because every lookup failed.
    ASSERT_LT(folder, 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(id_of("root:" + tree.path("Folder")), folder);
    // The colon form, converted from the native name, must lead back to the same ID.
    EXPECT_EQ(id_of(conform(tree.path("Folder"), 2, 1)), folder);
    EXPECT_EQ(id_of(tree.path("Folder/file.txt"), &name), folder);
    EXPECT_EQ(name, "file.txt");
    // ext.kvo is a folder on disk, yet it is answered like a file: the ID of the folder around it,
    // with its own name as the leaf.
    EXPECT_EQ(id_of(tree.path("Folder/ext.kvo"), &name), folder);
    EXPECT_EQ(name, "ext.kvo");
    EXPECT_EQ(id_of(tree.path("Folder/missing.txt")), 0);
}

TEST_F(PathNames, NamesMatchIgnoringCaseExactFirst)
{
    // Readme and README must exist side by side, so this test needs a file system that tells case
    // apart.
    tree.folder("Mixed");
    tree.file("Mixed/Readme");
    tree.file("Mixed/README");
    tree.file("Mixed/Other.TXT");
    std::string name;
    short folder = id_of(tree.path("Mixed"));
    // The folder is found ignoring case, but for the file the exact match wins over the other
    // spelling.
    EXPECT_EQ(id_of(tree.path("mixed/README"), &name), folder);
    EXPECT_EQ(name, "README");
    EXPECT_EQ(id_of(tree.path("MIXED/Readme"), &name), folder);
    EXPECT_EQ(name, "Readme");
    EXPECT_EQ(id_of(tree.path("Mixed/other.txt"), &name), folder);
    EXPECT_EQ(name, "Other.TXT");
    char out[PATH_NAME_SIZE];
    // The name comes out as spelled on disk, not as the caller gave it.
    ASSERT_EQ(path_topathname(folder, "OTHER.txt", out), 0);
    EXPECT_EQ(std::string(out), "root:" + tree.path("Mixed/Other.TXT"));
}

TEST_F(PathNames, NamesComeInComposedForm)
{
    const std::string decomposed = "Cafe\xCC\x81";   // e and a combining acute
    const std::string composed = "Caf\xC3\xA9";
    // The disk holds the decomposed spelling only. A lookup by the composed one must therefore
    // compare normalized names, as the bytes differ: "e\xCC\x81" against "\xC3\xA9".
    tree.folder(decomposed);
    tree.file(decomposed + "/n\xCC\x83o.txt");
    short folder = id_of(tree.path(composed));
    ASSERT_LT(folder, 0);
    EXPECT_EQ(id_of(tree.path(decomposed)), folder);
    char name[PATH_NAME_SIZE];
    short parent = 0;
    ASSERT_EQ(path_getname(folder, name, &parent), 0);
    EXPECT_EQ(std::string(name), composed);
    EXPECT_EQ(pathname_of(folder), "root:" + tree.path(composed));
    std::string leaf;
    // The leaf is composed as well, although the file was made with 'n' and a combining tilde.
    EXPECT_EQ(id_of(tree.path(composed + "/\xC3\xB1o.txt"), &leaf), folder);
    EXPECT_EQ(leaf, "\xC3\xB1o.txt");
}

TEST_F(PathNames, SymlinkResolvesToItsTarget)
{
    tree.folder("Targets");
    tree.file("Targets/real.txt");
    tree.link("chain1", tree.path("Targets/real.txt"));
    tree.link("chain2", tree.path("chain1"));
    tree.link("broken", tree.path("nowhere"));
    std::string name;
    // Both links are followed, so the folder and the leaf are those of the real file and not those
    // of the first link.
    EXPECT_EQ(id_of(tree.path("chain2"), &name), id_of(tree.path("Targets")));
    EXPECT_EQ(name, "real.txt");
    EXPECT_EQ(id_of(tree.path("broken")), 0);
    t_pathobject p;
    char leaf[PATH_NAME_SIZE];
    // Parsed this way the link is kept: the leaf is the link's own name and the ID is that of the
    // folder holding it.
    ASSERT_EQ(pathobject_parse(tree.path("chain2").c_str(), &p, leaf, 1), 0);
    EXPECT_STREQ(leaf, "chain2");
    EXPECT_EQ(p.p_id, id_of(tree.root()));
}

TEST_F(PathNames, PotentialNamesNeedOnlyTheFolder)
{
    tree.folder("Here");
    short folder = id_of(tree.path("Here"));
    short path = 0;
    char name[PATH_NAME_SIZE];
    ASSERT_EQ(path_frompotentialpathname(tree.path("Here/new.txt").c_str(), &path, name), 0);
    EXPECT_EQ(path, folder);
    EXPECT_STREQ(name, "new.txt");
    // When the whole name is an existing folder, the ID is that folder's and no leaf remains.
    ASSERT_EQ(path_frompotentialpathname(("root:" + tree.path("Here")).c_str(), &path, name), 0);
    EXPECT_EQ(path, folder);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(path_frompotentialpathname(tree.path("Nowhere/new.txt").c_str(), &path, name), -1);

    char out[PATH_NAME_SIZE];
    // path_topathname wants the file to exist, while the potential form just below accepts the
    // same name.
    EXPECT_EQ(path_topathname(folder, "new.txt", out), -1);
    EXPECT_EQ(pathname_of(folder, "new.txt"), "root:" + tree.path("Here/new.txt"));
    // Separators of the other styles inside the name turn into slashes, so one name can reach
    // several levels down.
    EXPECT_EQ(pathname_of(folder, "a\\b:c"), "root:" + tree.path("Here/a/b/c"));
    EXPECT_EQ(pathname_of(folder), "root:" + tree.path("Here"));
    EXPECT_EQ(pathname_of(folder, ""), "root:" + tree.path("Here"));
    // One positive and one negative ID that stand for no folder; both must be refused.
    const short nofolder[] = {10, -32000};
    for (short id : nofolder)
        EXPECT_EQ(pathname_of(id), "<fails>") << id;
}

// A potential name is one a file is written to: its last component stays as
// given, so a write never lands on another file found ignoring case nor, by
// a link, in another folder; a folder is still found as a folder.
TEST_F(PathNames, APotentialNameKeepsItsLastComponentAsGiven)
{
    tree.folder("Docs");
    tree.folder("Elsewhere");
    tree.file("Docs/Notes.txt", "theirs");
    tree.file("Docs/plain.txt");
    tree.file("Elsewhere/target.txt");
    tree.link("Docs/link.txt", tree.path("Elsewhere/target.txt"));
    tree.link("Docs/folderlink", tree.path("Elsewhere"));
    // The expected IDs are looked up with the exact spelling, so the rows compare against the real
    // folders whatever case or link they go through.
    const short docs = id_of(tree.path("Docs"));
    const short elsewhere = id_of(tree.path("Elsewhere"));
    const struct {
        const char* given;
        short folder;
        const char* name;
    } cases[] = {
        {"Docs/plain.txt", docs, "plain.txt"},
        {"Docs/notes.txt", docs, "notes.txt"},   // Notes.txt is another file
        {"docs/notes.txt", docs, "notes.txt"},   // the folder is found ignoring case
        {"Docs/link.txt", docs, "link.txt"},     // the link, not what it names
        {"Docs/folderlink", elsewhere, ""},      // a folder, also through a link
        {"Docs/new.txt", docs, "new.txt"},
    };
    for (const auto& c : cases) {
        // Set afresh for each row, so a call that fails to write its outputs can't pass on values
        // left by the row before.
        short path = 0;
        char name[PATH_NAME_SIZE] = "?";
        EXPECT_EQ(path_frompotentialpathname(tree.path(c.given).c_str(), &path, name), 0) << c.given;
        EXPECT_EQ(path, c.folder) << c.given;
        EXPECT_STREQ(name, c.name) << c.given;
    }
    // Finding the file that is there still ignores case and follows links.
    std::string found;
    // The ordinary lookup takes the same two names and answers differently: "notes.txt" finds
    // Notes.txt, and link.txt leads to target.txt in the other folder.
    EXPECT_EQ(id_of(tree.path("Docs/notes.txt"), &found), docs);
    EXPECT_EQ(found, "Notes.txt");
    EXPECT_EQ(id_of(tree.path("Docs/link.txt"), &found), elsewhere);
    EXPECT_EQ(found, "target.txt");
}

TEST_F(PathNames, UnicodeForms)
{
    tree.file("\xC3\xA9t\xC3\xA9.txt");
    short folder = id_of(tree.root());
    unsigned short* units = nullptr;
    long length = 0;
    ASSERT_EQ(path_topotentialunicodename(folder, "\xC3\xA9t\xC3\xA9.txt", &units, &length), 0);
    std::string native = tree.path("\xC3\xA9t\xC3\xA9.txt");
    EXPECT_EQ(length, (long)native.size() - 2);   // two characters of two bytes each
    short path = 0;
    char name[PATH_NAME_SIZE];
    // No length is passed, so the converted text must end with a zero unit.
    ASSERT_EQ(path_fromunicodepathname(units, &path, name, 1), 0);
    EXPECT_EQ(path, folder);
    EXPECT_STREQ(name, "\xC3\xA9t\xC3\xA9.txt");
    // The caller owns the buffer that path_topotentialunicodename hands out.
    sysmem_freeptr(units);
    EXPECT_EQ(path_topotentialunicodename(folder, "missing", &units, &length), -1);
    // A failure sets the pointer to null, which also clears the address freed just above.
    EXPECT_EQ(units, nullptr);
    // Spells "/nope/x" with its closing zero. The folder /nope is expected not to exist, and
    // without the folder even a potential name fails.
    const unsigned short missing[] = {'/', 'n', 'o', 'p', 'e', '/', 'x', 0};
    EXPECT_EQ(path_fromunicodepathname(missing, &path, name, 1), -1);
}

TEST_F(PathNames, AbsoluteSystemPathNamesTheVolume)
{
    char out[PATH_NAME_SIZE];
    short folder = id_of(tree.root());
    // The file x doesn't exist; only the folder has to. The root volume is written out as
    // "/Volumes/root" in front of the native path.
    ASSERT_EQ(path_toabsolutesystempath(folder, "x", out), 0);
    EXPECT_EQ(std::string(out), "/Volumes/root" + tree.path("x"));
    EXPECT_EQ(path_toabsolutesystempath(10, "x", out), -1);
}

TEST_F(PathNames, ReferencesToPathIdAndName)
{
    tree.folder("R");
    tree.file("R/f");
    short folder = id_of(tree.path("R"));
    t_fsref ref;
    ASSERT_EQ(fsref_frompath(tree.path("R/f").c_str(), &ref, 0), 0);
    short path = 0;
    char name[PATH_NAME_SIZE];
    // A reference to a file splits into its folder's ID and the leaf.
    ASSERT_EQ(pathname_fromfsref(&path, name, &ref), 0);
    EXPECT_EQ(path, folder);
    EXPECT_STREQ(name, "f");
    // The same answer through the other call, which takes its arguments in a different order:
    // reference, name, ID.
    ASSERT_EQ(path_fsreftopath(&ref, name, &path), 0);
    EXPECT_EQ(path, folder);
    ASSERT_EQ(fsref_frompath(tree.path("R").c_str(), &ref, 0), 0);
    // A reference to a folder gives the folder's own ID and an empty name, not its parent with a
    // leaf.
    ASSERT_EQ(pathname_fromfsref(&path, name, &ref), 0);
    EXPECT_EQ(path, folder);
    EXPECT_STREQ(name, "");
    t_pathobject p;
    ASSERT_EQ(pathobject_frompath(folder, &p), 0);
    char out[PATH_NAME_SIZE];
    ASSERT_EQ(pathobject_tostring(&p, out), 0);
    EXPECT_EQ(std::string(out), "root:" + tree.path("R"));
}

// ---- splitting and inspecting names ----

struct Split { const char* in; const char* folder; const char* name; const char* last; const char* after; };

// A name past the limit (2,242 bytes here) once came back cut at 2,047
// bytes as success: the folder one level up, where a save writes another
// file. Every form of it is refused now.
TEST_F(PathNames, ANameLongerThanTheLimitIsRefusedNotCut)
{
    tree.folder("deep");
    const std::string base = tree.path("deep") + "/";
    // Sized so that folder and leaf together make exactly 2,242 bytes, whatever the length of the
    // tree's own path.
    std::string leaf(2242 - base.size(), 'n');
    // A slash at every 200th byte keeps each component to 200 bytes or less, so it is the total
    // length that is refused and not one overlong component.
    for (size_t i = 200; i < leaf.size(); i += 200)
        leaf[i] = '/';
    const std::string full = base + leaf;
    ASSERT_EQ(full.size(), 2242u);
    for (long style : {0L, 1L, 3L})
        for (long kind : {0L, 1L, 5L})
            EXPECT_EQ(conform(full, style, kind), "") << style << " " << kind;
    short path = 0;
    char name[PATH_NAME_SIZE] = "?";
    EXPECT_EQ(path_frompotentialpathname(full.c_str(), &path, name), -1);
    EXPECT_EQ(path_frompathname(full.c_str(), &path, name), -1);
    char folder[PATH_NAME_SIZE] = "?", last[PATH_NAME_SIZE] = "?";
    // These two functions are called for their output alone, so a refusal shows only as emptied
    // strings. The "?" put in beforehand proves that they were written.
    strcpy(name, "?");
    path_splitnames(full.c_str(), folder, name);
    path_lastname(full.c_str(), last);
    EXPECT_STREQ(folder, "");
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(last, "");
}

TEST_F(PathNames, SplittingNames)
{
    // The functions differ at the edges. For "a/b/" the split and the last name pass over the
    // closing slash and give "b", while path_namefrompathname gives what follows it, nothing. A
    // lone "plain" lands in the folder part with an empty name, yet it is the last name.
    const Split cases[] = {
        {"a/b/", "a", "b", "b", ""},
        {"a/b", "a", "b", "b", "b"},
        {"Vol:/a/b.txt", "Vol:/a", "b.txt", "b.txt", "b.txt"},
        {"Vol:a:b", "Vol:a", "b", "b", "b"},
        {"x\\y", "x", "y", "y", "y"},
        {"plain", "plain", "", "plain", "plain"},
        {"plain/", "plain", "", "plain", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        char folder[PATH_NAME_SIZE], name[PATH_NAME_SIZE], last[PATH_NAME_SIZE], after[PATH_NAME_SIZE];
        path_splitnames(c.in, folder, name);
        path_lastname(c.in, last);
        path_namefrompathname(c.in, after);
        EXPECT_STREQ(folder, c.folder) << c.in;
        EXPECT_STREQ(name, c.name) << c.in;
        EXPECT_STREQ(last, c.last) << c.in;
        EXPECT_STREQ(after, c.after) << c.in;
    }
}

struct StyleCase { const char* in; short style; char separator; };

TEST_F(PathNames, StyleAndSeparatorOfAName)
{
    // Style and separator are found independently: "Vol:\a" has style 4 but answers ':' as
    // separator, and "\a" has a separator but no style, shown as -1. "plain" has neither, so its
    // separator is 0.
    const StyleCase cases[] = {
        {"Vol:a", 2, ':'}, {"Vol:/a", 3, '/'}, {"Vol:\\a", 4, ':'}, {"plain", -1, 0},
        {"a/b:c", 3, '/'}, {"\\a", -1, '\\'}, {"Vol:", 2, ':'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_getstyle(c.in), c.style) << c.in;
        EXPECT_EQ(path_getseparator(c.in), c.separator) << c.in;
    }
}

TEST_F(PathNames, RelativeNamesAndJoining)
{
    // Starts at a value that neither relative form reports, so the 1 for ":a" and the 2 for "./a"
    // must come from the call.
    long kind = -1;
    EXPECT_TRUE(path_nameisrelative(":a", &kind));
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(path_nameisrelative("./a", &kind));
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(path_nameisrelative(".\\a", &kind));
    EXPECT_FALSE(path_nameisrelative("/a", &kind));
    // A name that begins with the parent folder does not count as relative here.
    EXPECT_FALSE(path_nameisrelative("../a", &kind));

    char text[PATH_NAME_SIZE];
    // A name that already ends in a separator stays as it is, even one of another style: "a/" with
    // style 2 remains "a/".
    const struct { const char* in; long style; const char* out; } finals[] = {
        {"a", 2, "a:"}, {"a", 4, "a\\"}, {"a", 3, "a/"}, {"a/", 2, "a/"}, {"", 0, "/"},
    };
    for (const auto& f : finals) {
        strcpy(text, f.in);
        path_finalseparator(text, f.style);
        EXPECT_STREQ(text, f.out) << f.in;
    }
    // The text fills the buffer up to its terminating zero, so there is no room for a separator
    // and the length must stay the same.
    std::string full(PATH_NAME_SIZE - 1, 'z');
    strcpy(text, full.c_str());
    path_finalseparator(text, 3);
    EXPECT_EQ(strlen(text), full.size());

    path_concat(text, "root:/a", "b", '/');
    EXPECT_STREQ(text, "root:/a/b");
    // The first part already ends in a separator, so no second one is added.
    path_concat(text, "root:/", "b", '/');
    EXPECT_STREQ(text, "root:/b");
    // Joining cuts at the buffer's size: the first part alone is one character too long, and
    // PATH_NAME_SIZE - 1 characters remain. path_nameconform refuses an overlong name instead.
    std::string big(PATH_NAME_SIZE, 'q');
    path_concat(text, big.c_str(), big.c_str(), '/');
    EXPECT_EQ(strlen(text), (size_t)PATH_NAME_SIZE - 1);
}

TEST_F(PathNames, PathtestMessageReportsTheDefaultPath)
{
    // Path 0 names no folder while the default list is empty.
    PostCapture posts;
    path_test(nullptr, gensym("anything.txt"), 0);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"result is -1"});
}

TEST_F(PathNames, CollectiveVolumesWithoutCollectivesFail)
{
    short path = 0;
    char name[PATH_NAME_SIZE];
    EXPECT_EQ(path_collpathnamefrompath(10, &path, name), -1);
    EXPECT_EQ(path_collpathnamefrompath(-3, &path, name), -1);
}

}  // namespace

TEST(FsrefChild, AChildResolvesAsItsFullPathDoes)
{
    // The folder is reached through a link; every child reference, whichever
    // way it is made, holds what resolving its whole path gives.
    TempTree tree;
    tree.folder("real");
    tree.folder("real/sub");
    tree.file("real/f");
    tree.file("real/sub/g");
    tree.link("via", tree.path("real"));
    tree.link("real/tof", tree.path("real/f"));
    t_fsref folder;
    // Followed while the reference is made, so the folder holds the real path and children are
    // named below "real", not below "via".
    ASSERT_EQ(fsref_frompath(tree.path("via").c_str(), &folder, 1), 0);
    EXPECT_EQ(std::string(fsref_path(&folder)), tree.path("real"));
    // The alias flag is expected only where the reference stays on the link itself: "tof" without
    // following. With following, the same name gives real/f and no alias. "sub/../f" must come out
    // collapsed to real/f.
    struct Case {
        const char* name;
        long follow;
        std::string path;
        bool alias;
    } cases[] = {
        {"f", 0, tree.path("real/f"), false},
        {"f", 1, tree.path("real/f"), false},
        {"tof", 0, tree.path("real/tof"), true},
        {"tof", 1, tree.path("real/f"), false},
        {"sub/g", 0, tree.path("real/sub/g"), false},
        {"sub/../f", 1, tree.path("real/f"), false},
    };
    for (const auto& c : cases) {
        t_fsref child;
        ASSERT_EQ(fsref_child(&folder, c.name, &child, c.follow), 0) << c.name;
        EXPECT_EQ(std::string(fsref_path(&child)), c.path) << c.name << " " << c.follow;
        EXPECT_EQ(fsref_isalias(&child) != 0, c.alias) << c.name << " " << c.follow;
    }
    t_fsref none;
    // A child that doesn't exist is an error, not a reference to a file still to be made.
    EXPECT_NE(fsref_child(&folder, "missing", &none, 1), 0);
}
