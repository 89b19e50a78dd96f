// relative_path_test.cpp: one path name made relative to another.

#include <gtest/gtest.h>

#include <string>

#include "browser/relative_path.h"
#include "kiv/paths.h"

TEST(RelativePath, LevelsUpAndDownFromFoldersAndFiles)
{
    const std::string fixtures = KIV_FIXTURES_DIR;
    struct Case { std::string from, to; short result; std::string out; };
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
    EXPECT_EQ(path_torelativepath("Other Disk:/a/p/", "/a/p/x.json", out), -1);
    EXPECT_EQ(std::string(out), "/a/p/x.json");
    EXPECT_EQ(path_torelativepath("/a/p/", "Other Disk:/a/p/x.json", out), -1);
    EXPECT_EQ(std::string(out), "Other Disk:/a/p/x.json");
    // Within another volume the path is relative as on the boot volume.
    EXPECT_EQ(path_torelativepath("Other Disk:/a/p/", "Other Disk:/a/q/x.json", out), 0);
    EXPECT_EQ(std::string(out), "../q/x.json");
}
