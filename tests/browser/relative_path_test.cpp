// relative_path_test.cpp: one path name made relative to another.

#include <gtest/gtest.h>

#include <string>

#include "browser/relative_path.h"
#include "files/temp_tree.h"
#include "kiv/paths.h"

// Checks path arithmetic in both directions and a search by file name. path_torelativepath works
// mostly on made-up paths, while path_fromrelativepath and path_resolvefile_recursive run on real
// folders in a temporary tree. folder_id() turns those folders into the path IDs that the calls
// take and return, so results are compared as IDs.
TEST(RelativePath, LevelsUpAndDownFromFoldersAndFiles)
{
    const std::string fixtures = KIV_FIXTURES_DIR;
    struct Case { std::string from, to; short result; std::string out; };
    // A base ending in a slash is a folder; otherwise its last name counts as a file and is
    // dropped, so "/a/p" starts from "/a" and gives "./pq/x". Names are compared whole: "/a/pa/"
    // and "/a/pb/" share only "/a". From "/a/b/c/page.html" the base is "/a/b/c", three levels
    // below the root, hence three "..".
    const Case cases[] = {
        {"/a/p/", "/a/p/sub/", 0, "./sub"},
        {"/a/p/", "/a/q/", 0, "../q"},
        {"/a/p/sub/", "/a/p/", 0, ".."},
        {"/a/p/", "/a/p/", 0, "."},
        {"/a/p1/", "/a/p2/x/", 0, "../p2/x"},
        {"/a/pa/", "/a/pb/", 0, "../pb"},
        {"/a/p/page.html", "/a/p/r.json", 0, "./r.json"},
        {"/a/p/page.html", "/a/q/r.json", 0, "../q/r.json"},
        {"/a/b/c/page.html", "/x/r.json", 0, "../../../x/r.json"},
        {"/a/p", "/a/pq/x", 0, "./pq/x"},
        // An existing folder named without its slash is still a folder.
        {fixtures + "/web", fixtures + "/web/docs/search.html", 0, "./docs/search.html"},
        {"root:/a/p/", "/a/p/sub/", 0, "./sub"},
    };
    for (const auto& c : cases) {
        char out[PATH_NAME_SIZE];
        EXPECT_EQ(path_torelativepath(c.from.c_str(), c.to.c_str(), out), c.result) << c.from;
        EXPECT_EQ(std::string(out), c.out) << c.from << " -> " << c.to;
    }
}

TEST(RelativePath, AnotherVolumeGivesTheTargetAsItWas)
{
    char out[PATH_NAME_SIZE];
    // On failure the output still receives the full target, so it holds a usable path whatever the
    // result.
    EXPECT_EQ(path_torelativepath("Other Disk:/a/p/", "/a/p/x.json", out), -1);
    EXPECT_EQ(std::string(out), "/a/p/x.json");
    EXPECT_EQ(path_torelativepath("/a/p/", "Other Disk:/a/p/x.json", out), -1);
    EXPECT_EQ(std::string(out), "Other Disk:/a/p/x.json");
    // Within another volume the path is relative as on the boot volume.
    EXPECT_EQ(path_torelativepath("Other Disk:/a/p/", "Other Disk:/a/q/x.json", out), 0);
    EXPECT_EQ(std::string(out), "../q/x.json");
}

namespace {

// A folder's path ID, or 0.
short folder_id(const std::string& name)
{
    short path = 0;
    char leaf[PATH_NAME_SIZE];
    // An empty leaf means the whole name resolved to a folder; a name left over means a file,
    // which gives 0.
    return path_frompathname(name.c_str(), &path, leaf) == 0 && !leaf[0] ? path : 0;
}

}  // namespace

TEST(RelativePath, ARelativePathResolvesFromItsBaseFolder)
{
    TempTree tree;
    // Parents come before their children.
    for (const char* f : {"a", "a/b", "a/b/c", "a/b/c/d"})
        tree.folder(f);
    tree.file("a/x", "up two");
    tree.file("a/b/c/here", "same folder");
    tree.file("a/b/c/d/down", "one down");
    const short c = folder_id(tree.folder("a/b/c"));
    ASSERT_NE(c, 0);
    struct Case { const char* relative; short result; std::string folder, name; };
    // Both "." and ".." end at a folder and leave the name empty. Backslashes separate levels just
    // as slashes do.
    const Case cases[] = {
        {"../../x", 0, "a", "x"},
        {"./here", 0, "a/b/c", "here"},
        {"here", 0, "a/b/c", "here"},
        {".", 0, "a/b/c", ""},
        {"..", 0, "a/b", ""},
        {"./d/down", 0, "a/b/c/d", "down"},
        {"..\\..\\x", 0, "a", "x"},
    };
    for (const auto& k : cases) {
        // Filled with values no case expects, so a call that leaves an output unwritten fails the
        // checks.
        char name[PATH_NAME_SIZE] = "junk";
        short path = -1;
        EXPECT_EQ(path_fromrelativepath(c, k.relative, name, &path), k.result) << k.relative;
        EXPECT_EQ(path, folder_id(tree.folder(k.folder))) << k.relative;
        EXPECT_EQ(std::string(name), k.name) << k.relative;
    }
    // A colon is no separator here, and a missing name resolves nowhere.
    char name[PATH_NAME_SIZE] = "junk";
    short path = -1;
    // A failed call clears both outputs instead of leaving the old values.
    EXPECT_EQ(path_fromrelativepath(c, "disk:x", name, &path), -1);
    EXPECT_EQ(path, 0);
    EXPECT_STREQ(name, "");
    EXPECT_NE(path_fromrelativepath(c, "../nothing/there", name, &path), 0);
    EXPECT_EQ(path, 0);
}

TEST(RelativePath, AFileIsFoundBelowAFolderOutsideTheFoldersAProjectLeavesOut)
{
    TempTree tree;
    // One plain chain of folders to search, then four folders whose names keep them out of the
    // search.
    for (const char* f : {"top", "top/one", "top/one/two", "top/.git",
                          "top/duplicates_2012-01-01_10-00-00", "top/discarded old",
                          "top/_DeletedItems"})
        tree.folder(f);
    tree.file("top/one/two/deep.txt");
    tree.file("top/.git/hidden.txt");
    tree.file("top/duplicates_2012-01-01_10-00-00/copy.txt");
    tree.file("top/discarded old/gone.txt");
    tree.file("top/_DeletedItems/deleted.txt");
    tree.file("top/here.txt");
    const short top = folder_id(tree.folder("top"));
    ASSERT_NE(top, 0);
    short found = 0;
    EXPECT_EQ(path_resolvefile_recursive("deep.txt", top, &found), 0);
    // The result is the folder that holds the file, here two levels below the start.
    EXPECT_EQ(found, folder_id(tree.folder("top/one/two")));
    EXPECT_EQ(path_resolvefile_recursive("here.txt", top, &found), 0);
    EXPECT_EQ(found, top);
    // The first four files do exist, so not finding them shows that their folders were passed
    // over; "none.txt" exists nowhere.
    for (const char* hidden : {"hidden.txt", "copy.txt", "gone.txt", "deleted.txt", "none.txt"})
        EXPECT_NE(path_resolvefile_recursive(hidden, top, &found), 0) << hidden;
    // A zero folder, an empty name and a null result pointer are each refused with -1.
    EXPECT_EQ(path_resolvefile_recursive("deep.txt", 0, &found), -1);
    EXPECT_EQ(path_resolvefile_recursive("", top, &found), -1);
    EXPECT_EQ(path_resolvefile_recursive("deep.txt", top, nullptr), -1);
}
