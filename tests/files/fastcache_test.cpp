// fastcache_test.cpp: the fast path cache on its own: which file a name and
// a type list find, duplicate warnings, vanished files, removed folders and
// folder signatures.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <ctime>
#include <utime.h>

#include "files/path_cache_internal.h"
#include "files/fileformats_internal.h"
#include "files/paths_internal.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"
#include "temp_tree.h"

namespace {

const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = KIV_FOURCC('J', 'S', 'O', 'N');

class FastCacheTest : public ::testing::Test {
public:
    void SetUp() override
    {
        path_init();
        fileformat_init();   // the start-up step of file formats
        cache_ = pathcache_fast_new();
        ASSERT_NE(cache_, nullptr);
        a_ = posix_folder_id(tree_.folder("a"));
        b_ = posix_folder_id(tree_.folder("b"));
    }
    void TearDown() override { object_free(cache_); }

    // The name found (empty when none), with the folder and type.
    std::string find(const char* request, std::vector<t_fourcc> types = {})
    {
        // The cache writes the name as it is on disk over the request, "foo.txt" becoming
        // "Foo.txt", so it needs a writable buffer of full size.
        char name[PATH_NAME_SIZE];
        strcpy(name, request);
        path_ = 0;
        type_ = 0;
        // With no types the request is a full name with its suffix; with types, "foo" can find
        // foo.txt. A nonzero answer means not found.
        if (pathcache_fast_locatefile(cache_, name, &path_, &type_, types.data(), (short)types.size()))
            return "";
        return name;
    }
    // The text is the caller's to free, so it is copied before sysmem_freeptr(). An empty result
    // stands both for a failure and for an empty signature.
    std::string signature(short folder)
    {
        char* text = nullptr;
        if (pathcache_fast_getfoldersignature(cache_, folder, &text))
            return "";
        std::string s = text;
        sysmem_freeptr(text);
        return s;
    }

    TempTree tree_;
    t_pathcache_fast* cache_ = nullptr;
    short a_ = 0, b_ = 0, path_ = 0;
    t_fourcc type_ = 0;
};

TEST_F(FastCacheTest, TheFolderAddedFirstWinsAndWarnsOnce)
{
    tree_.file("a/Foo.txt");
    tree_.file("b/Foo.txt");
    ASSERT_EQ(pathcache_fast_addfolder(cache_, a_), 0);
    ASSERT_EQ(pathcache_fast_addfolder(cache_, b_), 0);
    PostCapture posts;
    EXPECT_EQ(find("foo.txt"), "Foo.txt");
    EXPECT_EQ(path_, a_);
    // One warning is two posts. Once given, it is not repeated when the same file is found again,
    // below by its base name and type.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{
                                 "Warning: you have multiple files in your search path with the name Foo.txt",
                                 "  using this file: root:" + tree_.path("a/Foo.txt")}));
    posts.clear();
    EXPECT_EQ(find("FOO", {kText}), "Foo.txt");
    EXPECT_TRUE(posts.texts().empty());
}

TEST_F(FastCacheTest, TheEarlierTypeOfTheRequestWinsOverFolderOrder)
{
    tree_.file("a/foo.txt", "text");
    tree_.file("b/foo.kivpat", "{}");
    pathcache_fast_addfolder(cache_, a_);
    pathcache_fast_addfolder(cache_, b_);
    // kJson comes first, so the foo.kivpat in b wins although a was added earlier; with the types
    // swapped, the foo.txt in a wins. Folder order decides between files of the same name and
    // type.
    EXPECT_EQ(find("foo", {kJson, kText}), "foo.kivpat");
    EXPECT_EQ(path_, b_);
    EXPECT_EQ(type_, kJson);
    EXPECT_EQ(find("foo", {kText, kJson}), "foo.txt");
    EXPECT_EQ(path_, a_);
}

TEST_F(FastCacheTest, UnregisteredSuffixesAndHiddenNames)
{
    tree_.file("a/Notes.xyz", "abc");
    tree_.file("a/.hidden.txt", "abc");
    pathcache_fast_addfolder(cache_, a_);
    EXPECT_EQ(find("notes.XYZ"), "Notes.xyz");
    EXPECT_EQ(find("notes.xyz", {kText}), "Notes.xyz");   // base-name search under the full name
    // The suffix .xyz has no registered type, so the base name kept for the file is its whole
    // name, and "notes" alone does not lead to it.
    EXPECT_EQ(find("notes", {kText}), "");
    EXPECT_EQ(find(".hidden.txt"), "");
    EXPECT_EQ(pathcache_fast_getsize(cache_), 1);
}

TEST_F(FastCacheTest, ADeletedFileIsNotFoundBeforeTheWatcherSaysSo)
{
    tree_.file("a/gone.txt");
    tree_.file("a/gone2.txt");
    pathcache_fast_addfolder(cache_, a_);
    unlink(tree_.path("a/gone.txt").c_str());
    unlink(tree_.path("a/gone2.txt").c_str());
    // The folder was read while both files existed, so the cache still lists them; it is the
    // lookup that finds them gone.
    EXPECT_EQ(find("gone.txt"), "");
    EXPECT_EQ(find("gone2", {kText}), "");
    EXPECT_EQ(find("gone2", {kText}), "");   // its entry was dropped by the first walk
}

TEST_F(FastCacheTest, RemovingTheFirstOfTwoSameNamesLeavesTheOtherUnreachableByName)
{
    tree_.file("a/same.txt");
    tree_.file("b/same.txt");
    pathcache_fast_addfolder(cache_, a_);
    pathcache_fast_addfolder(cache_, b_);
    // The name led to the file in a, the folder added first. Removing a takes that away, and the
    // file in b does not move up into its place until b itself is removed and read in again. The
    // second removal answers -1 because a is no longer cached.
    EXPECT_EQ(pathcache_fast_removefolder(cache_, a_), 0);
    EXPECT_EQ(pathcache_fast_removefolder(cache_, a_), -1);
    EXPECT_EQ(find("same.txt"), "");
    pathcache_fast_removefolder(cache_, b_);
    pathcache_fast_addfolder(cache_, b_);
    EXPECT_EQ(find("same.txt"), "same.txt");
    EXPECT_EQ(path_, b_);
}

TEST_F(FastCacheTest, AddingACachedFolderAgainReadsItAfresh)
{
    tree_.file("a/kept.txt");
    pathcache_fast_addfolder(cache_, a_);
    tree_.file("a/new.txt");
    // Answers 0 like a first add. The size of 2 below shows that kept.txt is not entered twice.
    EXPECT_EQ(pathcache_fast_addfolder(cache_, a_), 0);
    EXPECT_EQ(find("kept.txt"), "kept.txt");
    EXPECT_EQ(find("new.txt"), "new.txt");
    EXPECT_EQ(pathcache_fast_getsize(cache_), 2);
}

TEST_F(FastCacheTest, SignaturesFollowNamesDatesAndSizes)
{
    pathcache_fast_addfolder(cache_, a_);
    EXPECT_EQ(signature(a_), "");
    EXPECT_EQ(pathcache_fast_getfolderlatestmoddate(cache_, a_), 0);
    tree_.file("a/one.txt", "1");
    pathcache_fast_removefolder(cache_, a_);
    pathcache_fast_addfolder(cache_, a_);
    std::string first = signature(a_);
    EXPECT_EQ(first.size(), 32u);
    // Name and size stay as they are, so the date, set to 1000000000 seconds, is what changes the
    // signature. Removing and adding the folder makes the cache read the date again.
    struct utimbuf later {1000000000, 1000000000};
    utime(tree_.path("a/one.txt").c_str(), &later);
    pathcache_fast_removefolder(cache_, a_);
    pathcache_fast_addfolder(cache_, a_);
    EXPECT_NE(signature(a_), first);
    EXPECT_EQ(signature(b_), "");   // not cached
}

TEST_F(FastCacheTest, TheDumpListsFoldersAndFilesInTheSystemLog)
{
    tree_.file("a/one.txt", "12345");
    // A fixed date lets the test work out the expected text; it goes through localtime_r() because
    // the dump prints local time. The folder's line shows the same date, that of its one file.
    struct utimbuf when {1700000000, 1700000000};
    utime(tree_.path("a/one.txt").c_str(), &when);
    pathcache_fast_addfolder(cache_, a_);
    time_t t = 1700000000;
    struct tm tm {};
    localtime_r(&t, &tm);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &tm);
    SyslogCapture log;
    pathcache_fast_dump(cache_);
    EXPECT_EQ(log.text(), "pathcache_fast_dump: 1 folders, 1 files, and 1 basenames\n"
                          "folder: " + signature(a_) + "    " + date + "    root:" + tree_.path("a") + "\n"
                          "         5    'TEXT'    " + date + "    one.txt\n" +
                          std::string(76, '-') + "\n");
}

TEST_F(FastCacheTest, AFolderThatCannotBeOpenedIsNotCached)
{
    // A number that stands for no folder here; the failed add leaves no entry behind.
    EXPECT_EQ(pathcache_fast_addfolder(cache_, 12345), -1);
    EXPECT_EQ(pathcache_fast_getfolderentry(cache_, 12345), nullptr);
}

TEST_F(FastCacheTest, TheFolderChangedCallbackGetsTheFolder)
{
    pathcache_fast_addfolder(cache_, a_);
    // A static can be set in the lambda without a capture, which keeps the lambda convertible to a
    // plain function pointer.
    static short told = 0;
    pathacache_fast_setfolderchangedcallback(cache_, [](void*, short path) { told = path; }, nullptr);
    // Reports the change by hand, so the test does not have to wait for a watcher.
    folder_entry_filechanged(pathcache_fast_getfolderentry(cache_, a_), "", a_);
    EXPECT_EQ(told, a_);
}

}  // namespace
