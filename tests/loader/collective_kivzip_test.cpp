// collective_kivzip_test.cpp: zipped projects through the "kivzlib" class:
// "kivzip" packs a project folder, "unkivzip" unpacks one into a new folder
// of the projects folder, and hostile archives leave that folder as it was.

#include <gtest/gtest.h>

#include "support/bundle_host.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "kivzlib_limits.h"
#include "loader/collective_bytes.h"
#include "loader/collective_internal.h"
#include "support/post_capture.h"
#include "support/replaced_file.h"

using namespace collective_bytes;

namespace {

// lstat does not follow links, so a link left behind counts as existing even when its target is
// missing.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The tests reach the zip class only by name, through object_new and object_method. song_archive()
// packs a project, unkivzip() unpacks an archive and leaves its answers in name_ and path_, and
// folder_of_output() turns path_ into a name that can be compared.
class Kivzip : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
        REQUIRE_ZIP_CLASS();
        zip_ = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
        ASSERT_NE(zip_, nullptr);
    }
    void TearDown() override
    {
        // zip_ is null when SetUp ended early. The bounds are put back with the object still
        // alive, since they are set by a message to it.
        if (zip_) {
            limits(0, 0);
            object_free(zip_);
        }
        kivzlib_setextensionsfolder(nullptr);
    }
    // Zero stands for no bound of the test's own, not for a bound of nothing: the refused archives
    // below run with 0, 0 and are still refused for their names or layout. The casts pass both
    // numbers as pointer-sized arguments.
    void limits(long members, long bytes)
    {
        object_method(zip_, gensym("setunkivziplimits"), (void*)members, (void*)bytes);
    }
    void* unkivzip(const std::string& archive, const std::string& projects)
    {
        // Both answers are cleared first, so what an earlier call left cannot pass for the result
        // of this one. The method returns null on success and something else on failure.
        name_[0] = 0;
        path_ = 0;
        return object_method(zip_, gensym("unkivzip"), archive.c_str(), projects.c_str(), name_,
                             &path_);
    }
    std::string folder_of_output()
    {
        char full[PATH_NAME_SIZE] = "", native[PATH_NAME_SIZE] = "";
        if (!path_ || path_topathname(path_, "", full) || path_nameconform(full, native, 3, 3))
            return "";
        std::string s = native;
        // Trailing slashes go, so that the result equals a path built as projects + "/Song". The
        // size check keeps a lone "/" from becoming empty.
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    }
    // A small project folder "Song" packed with "kivzip".
    std::string song_archive()
    {
        tree_.folder("src");
        tree_.folder("src/Song");
        tree_.folder("src/Song/patchers");
        tree_.file("src/Song/Song.kivproj", "{}");
        tree_.file("src/Song/patchers/a.kivpat", "patcher");
        std::string archive = tree_.path("Song.kivzip");
        EXPECT_EQ(object_method(zip_, gensym("kivzip"), tree_.path("src/Song").c_str(),
                                archive.c_str()),
                  nullptr);
        return archive;
    }

    TempTree tree_;
    t_object* zip_ = nullptr;
    char name_[PATH_NAME_SIZE] = "";
    short path_ = 0;
};

TEST_F(Kivzip, EachUnpackingMakesANewFolderAndLeavesTheEarlierOnesWhole)
{
    std::string archive = song_archive();
    // The projects folder need not exist yet.
    std::string projects = tree_.path("home/Projects");
    ASSERT_EQ(unkivzip(archive, projects), nullptr);
    EXPECT_STREQ(name_, "Song.kivproj");
    EXPECT_EQ(folder_of_output(), projects + "/Song");
    EXPECT_EQ(slurp(projects + "/Song/patchers/a.kivpat"), "patcher");
    tree_.file("home/Projects/Song/mine.txt", "mine");

    // A plain file holding the next name is passed over, not replaced.
    tree_.file("home/Projects/Song-1", "a file");
    // "Song" is taken by the first unpacking and "Song-1" by the plain file, so the second one
    // lands in "Song-2". The file mine.txt, added in between, shows that the first folder was
    // neither emptied nor replaced.
    ASSERT_EQ(unkivzip(archive, projects), nullptr);
    EXPECT_EQ(folder_of_output(), projects + "/Song-2");
    EXPECT_EQ(names_in(projects), (std::vector<std::string>{"Song", "Song-1", "Song-2"}));
    EXPECT_EQ(names_in(projects + "/Song"),
              (std::vector<std::string>{"Song.kivproj", "mine.txt", "patchers"}));
    EXPECT_EQ(slurp(projects + "/Song-1"), "a file");
    EXPECT_EQ(names_in(projects + "/Song-2"),
              (std::vector<std::string>{"Song.kivproj", "patchers"}));
}

TEST_F(Kivzip, ALinkHoldingTheNameIsPassedOverNotFollowed)
{
    std::string archive = song_archive();
    std::string projects = tree_.folder("Projects");
    std::string elsewhere = tree_.folder("elsewhere");
    // Had the link been followed, the project would have been written into "elsewhere", which is
    // why that folder must stay empty.
    tree_.link("Projects/Song", elsewhere);
    ASSERT_EQ(unkivzip(archive, projects), nullptr);
    EXPECT_EQ(folder_of_output(), projects + "/Song-1");
    EXPECT_TRUE(names_in(elsewhere).empty());
}

// The two bounds come last and default to 0, so a case names them only when it tests them: "2"
// alone bounds the members, "0, 20" only the bytes.
struct Refused {
    const char* what;
    std::vector<Member> members;
    std::string error;  // after "unkivzip: ARCHIVE: "
    long max_members = 0;
    long max_bytes = 0;
};

TEST_F(Kivzip, HostileArchivesAreRefusedWithOneErrorAndLeaveTheProjectsFolderAsItWas)
{
    // Unix mode words in octal: the leading digits mark a regular file, a folder and a symbolic
    // link, the last three are the permissions.
    const uint32_t file = 0100644, folder = 040755, link = 0120777;
    const Member project{"Song/Song.kivproj", "{}", file};
    // The project file holds 2 bytes, so with the 30 of Song/a an archive unpacks to 32, past the
    // bound of 20. In the last case the fourth value claims 1 byte for Song/a, which would make 3
    // and fit. For the member bound, the folder "Song/" counts as well, giving 3 against 2.
    const Refused cases[] = {
        {"parent", {project, {"../x", "escaped", file}}, "refused member name ../x"},
        {"parent inside", {project, {"Song/../../x", "escaped", file}},
         "refused member name Song/../../x"},
        {"absolute", {project, {"/tmp/kivzip-absolute-member", "escaped", file}},
         "refused member name /tmp/kivzip-absolute-member"},
        {"dot", {project, {"Song/./x", "x", file}}, "refused member name Song/./x"},
        {"link", {project, {"Song/out", "/etc", link}}, "refused link Song/out"},
        {"two project files",
         {project, {"Song/Other.kivproj", "{}", file}},
         "refused, its top folder holds 2 project files, not one"},
        {"no project file", {{"Song/", "", folder}, {"Song/a.txt", "a", file}},
         "refused, its top folder holds 0 project files, not one"},
        {"a project file below the top", {{"Song/sub/Song.kivproj", "{}", file}},
         "refused, its top folder holds 0 project files, not one"},
        {"two top folders", {project, {"Other/a.txt", "a", file}},
         "refused, it does not hold one top folder"},
        {"a file at the top", {{"Song.kivproj", "{}", file}},
         "refused, it does not hold one top folder"},
        {"a member named twice", {project, {"Song/a", "1", file}, {"Song/a", "2", file}},
         "refused member Song/a named twice"},
        {"members past the bound",
         {{"Song/", "", folder}, project, {"Song/a", "a", file}},
         "refused, it holds more than 2 members", 2},
        {"bytes past the bound", {project, {"Song/a", std::string(30, 'a'), file}},
         "refused, it unpacks to more than 20 bytes", 0, 20},
        // What counts is what the members hold, not what they claim.
        {"bytes past the bound under a smaller claim",
         {project, {"Song/a", std::string(30, 'a'), file, 1}},
         "refused, it unpacks to more than 20 bytes", 0, 20},
    };
    std::string archive = tree_.path("h.kivzip");
    for (const auto& c : cases) {
        // Every case runs twice: into a folder that already holds keep.txt, then into "new" below
        // that folder, which does not exist yet. The second pass relies on the first having made
        // the parent.
        for (bool made : {true, false}) {
            std::string projects = tree_.path(std::string("p-") + c.what + (made ? "" : "/new"));
            if (made) {
                tree_.folder(std::string("p-") + c.what);
                tree_.file(std::string("p-") + c.what + "/keep.txt", "mine");
            }
            // Set again for every case, zeros included, so that a bound from one case does not
            // carry over to the next.
            limits(c.max_members, c.max_bytes);
            spit(archive, zip_of(c.members));
            PostCapture posts;
            EXPECT_NE(unkivzip(archive, projects), nullptr) << c.what;
            EXPECT_STREQ(name_, "") << c.what;
            if (made) {
                EXPECT_EQ(names_in(projects), std::vector<std::string>{"keep.txt"}) << c.what;
                EXPECT_EQ(posts.texts(),
                          std::vector<std::string>{"unkivzip: " + archive + ": " + c.error})
                    << c.what;
            } else {
                // The folders it made for the projects folder go again.
                EXPECT_FALSE(exists(projects)) << c.what;
                EXPECT_EQ(posts.texts().size(), 1u) << c.what;
            }
        }
    }
    // Taken from a projects folder directly in the tree, both "../x" and "Song/../../x" would come
    // out here.
    EXPECT_FALSE(exists(tree_.path("x")));
    EXPECT_FALSE(exists("/tmp/kivzip-absolute-member"));
}

TEST_F(Kivzip, ArchiveAtTheBoundsUnpacks)
{
    const uint32_t file = 0100644;
    // 2 members and 2 + 20 = 22 bytes meet both bounds exactly: only going over them is refused.
    limits(2, 22);
    spit(tree_.path("b.kivzip"),
         zip_of({{"Song/Song.kivproj", "{}", file}, {"Song/a", std::string(20, 'a'), file}}));
    std::string projects = tree_.folder("Projects");
    ASSERT_EQ(unkivzip(tree_.path("b.kivzip"), projects), nullptr);
    EXPECT_EQ(slurp(projects + "/Song/a"), std::string(20, 'a'));
}

TEST_F(Kivzip, ArchiveFailingPartWayLeavesNothingBehind)
{
    const uint32_t file = 0100644;
    // Song/a is written as a file, so Song/a/b finds no folder to go into. Nothing is wrong with
    // the names themselves, so this shows only while unpacking, with part of the project already
    // written; that part has to be removed again.
    spit(tree_.path("w.kivzip"), zip_of({{"Song/Song.kivproj", "{}", file},
                                         {"Song/a", "1", file},
                                         {"Song/a/b", "2", file}}));
    std::string projects = tree_.folder("Projects");
    PostCapture posts;
    EXPECT_NE(unkivzip(tree_.path("w.kivzip"), projects), nullptr);
    EXPECT_TRUE(names_in(projects).empty());
    EXPECT_EQ(posts.texts(), std::vector<std::string>{
                                 "unkivzip: can't make the folder of Song/a/b: Not a directory"});
}

}  // namespace
