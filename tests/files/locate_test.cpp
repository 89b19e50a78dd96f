// locate_test.cpp: finding files by name and type along the default list, the
// fast cache and the search list, on real folders in a temporary tree.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/locate_internal.h"
#include "files/path_cache_internal.h"
#include "files/pathlists_internal.h"
#include "files/fileformats_internal.h"
#include "files/paths_internal.h"
#include "kiv/locate.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"
#include "temp_tree.h"

namespace {

// Builds a few small folders, points the program's global path lists at two of them, and checks
// which file a lookup picks, in which folder and with which type. SetUp saves the two global lists
// and the slow-search setting before replacing them, and TearDown puts them back. Each LocateTest
// case runs once with a filled cache and once without, so a difference between the two ways of
// searching shows up as one failing run. The LocateNames tests at the end only work on strings and
// need neither lists nor files.
const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc kPng = KIV_FOURCC('P', 'N', 'G', ' ');
const t_fourcc kJpeg = KIV_FOURCC('J', 'P', 'E', 'G');
const t_fourcc kSvg = KIV_FOURCC('s', 'v', 'g', ' ');

// Search list [F1, F2], an empty default list, and the cache either built
// over the search list (slow search off) or empty (slow search on): both
// must give the same answers.
class LocateTest : public ::testing::TestWithParam<bool> {
public:
    void SetUp() override
    {
        path_init();
        fileformat_init();   // the start-up step of file formats
        f1_ = posix_folder_id(tree_.folder("one dir"));
        f2_ = posix_folder_id(tree_.folder("two"));
        // This folder goes on neither list here, so its foo.txt stays invisible to lookups until a
        // test calls path_setdefault.
        dflt_ = posix_folder_id(tree_.folder("doc"));
        ASSERT_LT(f1_, 0);
        ASSERT_LT(f2_, 0);
        tree_.file("one dir/foo.txt", "hello");
        tree_.file("two/foo.kivpat", "{ \"patcher\" : {} }");
        tree_.file("two/bar.txt", "bar");
        // Case.txt and case.txt are two files only on a file system that tells case apart. On one
        // that folds case, the second write would replace the first and the two case lookups could
        // not both hold.
        tree_.file("one dir/Case.txt", "upper");
        tree_.file("one dir/case.txt", "lower");
        tree_.file("one dir/doc.html", "<html/>");
        tree_.file("one dir/my doc.html", "<html/>");
        tree_.file("one dir/100%.txt", "percent");
        tree_.file("doc/foo.txt", "beside the document");
        tree_.file("one dir/twice.txt", "first");
        tree_.file("two/twice.txt", "second");
        tree_.link("one dir/alias.txt", tree_.path("two/bar.txt"));
        tree_.file("two/red.png", "\x89PNG\r\n\x1a\n");
        tree_.file("one dir/square.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");

        saved_search_ = g_pathlist_search;
        saved_default_ = g_pathlist_default;
        saved_slow_ = locate_getslowbutcomplete();
        g_pathlist_default = nullptr;
        // The order of the links is the order of the search: F1 comes before F2, which decides who
        // wins for twice.txt.
        t_pathlink* a = pathlink_new(f1_, f1_, 0, 0);
        a->l_next = pathlink_new(f2_, f2_, 0, 0);
        cached_ = GetParam();
        // The cache is built from whatever the search list holds at that moment. For the slow run
        // the list is null during the build and set only afterwards, so the cache knows none of
        // these folders and a hit must come from walking the list.
        g_pathlist_search = cached_ ? a : nullptr;
        rebuild_cache();
        g_pathlist_search = a;
        locate_setslowbutcomplete(cached_ ? 0 : 1);
    }
    void TearDown() override
    {
        path_freelist(g_pathlist_search);
        path_freelist(g_pathlist_default);
        g_pathlist_search = nullptr;
        rebuild_cache();   // drops the watchers on our folders before they go
        g_pathlist_search = saved_search_;
        g_pathlist_default = saved_default_;
        locate_setslowbutcomplete(saved_slow_);
    }

    // Replacing the cache logs that one existed; that line is not ours to show.
    static void rebuild_cache()
    {
        SyslogCapture quiet;
        path_buildcache();
    }

    TempTree tree_;
    short f1_ = 0, f2_ = 0, dflt_ = 0;
    bool cached_ = false;
    // The state found by SetUp. TearDown frees only the lists made during the test and then puts
    // these pointers back, so they must not be freed here.
    t_pathlink* saved_search_ = nullptr;
    t_pathlink* saved_default_ = nullptr;
    long saved_slow_ = 0;
};

// One locatefile_extended call and what it must leave behind. The order of types matters, and an
// empty list accepts a file of any type. On a miss the name must be as it was passed in, while
// path and type go unchecked.
struct Lookup {
    const char* name;
    std::vector<t_fourcc> types;
    short result;
    const char* found;   // the buffer afterwards
    int folder;          // 1 or 2; 0 when not found
    t_fourcc type;
};

TEST_P(LocateTest, FindsByNameAndTypeInSearchOrder)
{
    const Lookup cases[] = {
        {"foo", {kJson}, 0, "foo.kivpat", 2, kJson},
        {"foo", {kText, kJson}, 0, "foo.txt", 1, kText},
        {"foo", {kJson, kText}, 0, "foo.kivpat", 2, kJson},
        {"foo.txt", {}, 0, "foo.txt", 1, kText},
        {"FOO.TXT", {kText}, 0, "foo.txt", 1, kText},
        {"bar", {kText}, 0, "bar.txt", 2, kText},
        {"case.txt", {kText}, 0, "case.txt", 1, kText},
        {"Case.txt", {kText}, 0, "Case.txt", 1, kText},
        {"bar.txt", {kJson}, 1, "bar.txt", 0, 0},
        {"missing", {}, 1, "missing", 0, 0},
        {"sub/foo.txt", {}, 1, "sub/foo.txt", 0, 0},
        // Pictures, by their own types and through the suffixes of theirs.
        {"red.png", {}, 0, "red.png", 2, kPng},
        {"red.png", {kPng}, 0, "red.png", 2, kPng},
        {"red", {kJpeg, kPng}, 0, "red.png", 2, kPng},
        {"square.svg", {kSvg}, 0, "square.svg", 1, kSvg},
        {"square", {kSvg}, 0, "square.svg", 1, kSvg},
        {"red.png", {kSvg}, 1, "red.png", 0, 0},
        {"square", {kPng}, 1, "square", 0, 0},
    };
    for (const auto& c : cases) {
        char name[PATH_NAME_SIZE];
        // The call writes the found name back into its argument, so each case needs a fresh,
        // writable buffer of full path size.
        strcpy(name, c.name);
        short path = 0;
        t_fourcc type = 0;
        short r = locatefile_extended(name, &path, &type, c.types.data(), (short)c.types.size());
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_STREQ(name, c.found) << c.name;
        if (c.folder) {
            EXPECT_EQ(path, c.folder == 1 ? f1_ : f2_) << c.name;
            EXPECT_EQ(type, c.type) << c.name;
        }
    }
}

// Both lookups must pick F1, but the two warning lines may appear only for the first. The slow run
// expects no warning at all.
TEST_P(LocateTest, AFileInTwoFoldersWarnsOnceFromTheCache)
{
    PostCapture posts;
    for (int i = 0; i < 2; i++) {
        char name[PATH_NAME_SIZE] = "twice.txt";
        short path = 0;
        t_fourcc type = 0;
        EXPECT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
        EXPECT_EQ(path, f1_);
    }
    std::vector<std::string> expected;
    if (cached_)
        expected = {"Warning: you have multiple files in your search path with the name twice.txt",
                    "  using this file: root:" + tree_.path("one dir/twice.txt")};
    EXPECT_EQ(posts.texts(), expected);
}

// The full path is split by the call: the buffer keeps only the file name, and the folder comes
// back as the id of F2.
TEST_P(LocateTest, APathNameIsFoundWhereItPoints)
{
    std::string full = tree_.path("two/bar.txt");
    char name[PATH_NAME_SIZE];
    strcpy(name, full.c_str());
    short path = 0;
    t_fourcc type = 0;
    EXPECT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_STREQ(name, "bar.txt");
    EXPECT_EQ(path, f2_);
}

// foo.txt exists in both F1 and the default folder, so the answer shows that the default list is
// searched before the search list. The list that path_setdefault makes is freed in TearDown.
TEST_P(LocateTest, TheDefaultFolderWinsAfterSetDefault)
{
    path_setdefault(dflt_, 0);
    char name[PATH_NAME_SIZE] = "foo";
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {kText};
    EXPECT_EQ(locatefile_extended(name, &path, &type, types, 1), 0);
    EXPECT_EQ(path, dflt_);
    EXPECT_STREQ(name, "foo.txt");
}

// Both outputs describe the target: the link lies in F1, yet the folder is F2 and the name is
// bar.txt.
TEST_P(LocateTest, AnAliasIsFollowedToItsTarget)
{
    char name[PATH_NAME_SIZE] = "alias.txt";
    short path = 0;
    t_fourcc type = 0;
    EXPECT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, f2_);
    EXPECT_STREQ(name, "bar.txt");
}

// foo.txt is in F1 and would normally be found, so the miss comes from the mode alone. The mode is
// global and outlasts the call, which is why it is switched off before anything is checked.
TEST_P(LocateTest, CollectiveExclusiveModeSearchesOnlyTheSupportList)
{
    locate_setcollectiveexclusive(1);
    char name[PATH_NAME_SIZE] = "foo.txt";
    short path = 0;
    t_fourcc type = 0;
    PostCapture posts;
    short r = locatefile_extended(name, &path, &type, nullptr, 0);
    locate_setcollectiveexclusive(0);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"foo.txt: no such file in collective"});
}

// Here the restriction is a flag of the single call, so no global mode has to be reset. The
// support list is global, though, and is swapped for one that holds only F2, then freed and
// restored.
TEST_P(LocateTest, SupportModeFindsWhatTheSupportListHolds)
{
    t_pathlink* saved = g_pathlist_support;
    g_pathlist_support = pathlink_new(f2_, f2_, 0, 0);
    char name[PATH_NAME_SIZE] = "bar";
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {kText};
    PostCapture posts;
    EXPECT_EQ(locatefile_extended_flags(name, &path, &type, types, 1, LOCATE_SUPPORTMODE), 0);
    EXPECT_STREQ(name, "bar.txt");
    EXPECT_EQ(path, f2_);
    strcpy(name, "foo.txt");   // only in F1, which the support list lacks
    EXPECT_EQ(locatefile_extended_flags(name, &path, &type, nullptr, 0, LOCATE_SUPPORTMODE), 1);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"foo.txt: no such file in collective"});
    path_freelist(g_pathlist_support);
    g_pathlist_support = saved;
}

TEST_P(LocateTest, OlderEntryPointsWalkTheListsThemselves)
{
    // The 7 is a value the call should not answer, so the later check for 0 proves that binary was
    // really written.
    short path = 0, binary = 7;
    EXPECT_EQ(locatefile("foo.txt", &path, &binary), 0);
    EXPECT_EQ(path, f1_);
    EXPECT_EQ(binary, 0);
    EXPECT_EQ(locatefile("foo.kivpat", &path, &binary), 1);   // patchers of old kinds only

    t_fourcc type = 0;
    const t_fourcc json[] = {kJson};
    EXPECT_EQ(locatefilelist("foo.kivpat", &path, &type, json, 1), 0);
    EXPECT_EQ(path, f2_);
    EXPECT_EQ(type, kJson);
    EXPECT_EQ(locatefilelist("foo", &path, &type, json, 1), 1);   // no suffix attempts

    EXPECT_EQ(locatefiletype("bar.txt", &path, kText, 0), 0);
    EXPECT_EQ(path, f2_);
    EXPECT_EQ(locatefiletype("bar.txt", &path, kJson, 0), 1);

    char out[PATH_NAME_SIZE];
    // The folder part does not exist. The call falls back on the last part of the name and finds
    // that in F2.
    EXPECT_EQ(locateanyfile("no/such/folder/foo.kivpat", out, &path), 0);
    EXPECT_STREQ(out, "foo.kivpat");
    EXPECT_EQ(path, f2_);

    EXPECT_EQ(path_searchkivfile(g_pathlist_search, "bar.txt", &path, &binary), 0);
    EXPECT_EQ(path, f2_);
}

// The tail is what must follow the folder in the URL. It is compared only when the result is 0.
struct Url { const char* name; short result; const char* tail; };

// The name is cut at the first "#", or else at "?", and only the part before it is looked up and
// escaped. So "my doc.html?x=1" finds my doc.html, turns its space into %20 and gets "?x=1" back
// unchanged. With nothing before the "#" there is no file to find.
TEST_P(LocateTest, UrlsEscapeWhatAPathMayNotHold)
{
    // The root is inserted as it stands, so this expectation holds only while the temporary path
    // itself has no character that needs escaping.
    const std::string folder = tree_.root() + "/one%20dir";
    const Url cases[] = {
        {"doc.html#section", 0, "/doc.html#section"},
        {"my doc.html?x=1", 0, "/my%20doc.html?x=1"},
        {"doc.html?a#b", -1, ""},   // the first "#" wins, so the query stays in the name
        {"100%.txt", 0, "/100%25.txt"},
        {"nothere.html#x", -1, ""},
        {"#only", -1, ""},
    };
    for (const auto& c : cases) {
        char url[PATH_NAME_SIZE];
        EXPECT_EQ(path_tourl(c.name, url), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(std::string(url), "file://" + folder + c.tail) << c.name;
        }
    }
}

TEST_P(LocateTest, AbsolutePathOfALocatedFile)
{
    t_symbol* out = nullptr;
    const t_fourcc types[] = {kJson};
    EXPECT_EQ(path_absolutepath(&out, gensym("foo"), types, 1), 0);
    ASSERT_NE(out, nullptr);
    // The 15 is the length of "/two/foo.kivpat". Only the end is compared here; the folder lookup
    // below checks a whole path with its "root:" prefix.
    EXPECT_EQ(std::string(out->name).substr(std::string(out->name).size() - 15), "/two/foo.kivpat");
    EXPECT_EQ(path_absolutepath(&out, gensym("two"), nullptr, 0), 0);   // a search folder's own name
    EXPECT_EQ(std::string(out->name), "root:" + tree_.path("two"));
    EXPECT_EQ(path_absolutepath(&out, gensym("nowhere.txt"), nullptr, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(CacheOnAndOff, LocateTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "FastCache" : "SlowSearch"; });

// The expected answer and the expected flag for one name; they differ only for "a/b.txt".
struct Separators { const char* name; short has; char flag; };

// A slash, a backslash or a colon counts as a separator. The flag is set for every name here that
// has one, absolute names included, except "a/b.txt". It starts at 7, so the call has to write it
// even for an empty name.
TEST(LocateNames, SeparatorsAndTheRelativeFlag)
{
    const Separators cases[] = {
        {"plain.txt", 0, 0},   {"a/b.txt", 1, 0},  {"./b.txt", 1, 1},    {".\\b.txt", 1, 1},
        {":b.txt", 1, 1},      {"/abs/b", 1, 1},   {"a:b/c", 1, 1},      {"a\\b", 1, 1},
        {"root:/a/b", 1, 1},   {"", 0, 0},
    };
    for (const auto& c : cases) {
        char flag = 7;
        EXPECT_EQ(path_namehasseparators(c.name, &flag), c.has) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
}

TEST(LocateNames, ConformNameComposesDecomposedText)
{
    // The e and its accent take three bytes (65 cc 81) and the composed letter takes two (c3 a9),
    // so the name gets one byte shorter in place.
    char name[PATH_NAME_SIZE] = "Cafe\xcc\x81.txt";   // e + combining acute
    locatefile_conformname(name);
    EXPECT_STREQ(name, "Caf\xc3\xa9.txt");
}

}  // namespace
