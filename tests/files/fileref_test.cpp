// fileref_test.cpp: file information, dates and sizes, packages and aliases
// by path ID and name, on real items in a temporary folder.

#include <gtest/gtest.h>

#include "files/temp_tree.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "files/paths_internal.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/paths.h"
#include "kiv/sysfile.h"

namespace {

const t_fourcc kFold = KIV_FOURCC('f', 'o', 'l', 'd');
const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc kExternal = KIV_FOURCC('i', 'L', 'a', 'X');

// Each test works in a new folder under /tmp. root_ holds its POSIX path for making items directly
// with system calls, and folder_ holds the path ID handed to the functions under test.
class FileRefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_init();
        // mkdtemp writes the final name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/kiv-fileref-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        folder_ = posix_folder_id(root_);
        // Folder IDs are negative here; 0 is used for full path names, as the path_exists test
        // shows.
        ASSERT_LT(folder_, 0);
    }
    // rm removes symbolic links themselves without following them, so links made by a test go with
    // the folder.
    void TearDown() override { system(("rm -rf '" + root_ + "'").c_str()); }

    std::string at(const std::string& name) const { return root_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const
    {
        FILE* f = fopen(at(name).c_str(), "wb");
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    void folder(const std::string& name) const { ASSERT_EQ(mkdir(at(name).c_str(), 0755), 0); }
    // The target is stored as given, and a relative one would be taken from the link's own folder,
    // so the tests pass full paths.
    void link(const std::string& target, const std::string& name) const
    {
        ASSERT_EQ(symlink(target.c_str(), at(name).c_str()), 0);
    }

    std::string root_;
    short folder_ = 0;
};

// In the cases below, flags are 0 for a plain file, 1 for a link and 2 for a folder. A package
// such as synth.kvo also has 2, but its type comes from its suffix instead of being kFold.
struct InfoCase {
    const char* name;
    t_fourcc type;
    uint32_t flags;
};

TEST_F(FileRefTest, FileInfoGivesTypeAndFlagsOfEachKindOfItem)
{
    write("notes.txt", "hello");
    write("data.json", "{}");
    write("plain", "x");
    folder("sub");
    folder("synth.kvo");
    link(at("notes.txt"), "alias.txt");
    const InfoCase cases[] = {
        {"notes.txt", kText, 0},  {"data.json", kJson, 0}, {"plain", 0, 0},
        {"sub", kFold, 2},        {"synth.kvo", kExternal, 2}, {"alias.txt", kText, 1},
    };
    for (const auto& c : cases) {
        t_fileinfo info;
        ASSERT_EQ(path_fileinfo(c.name, folder_, &info), 0) << c.name;
        EXPECT_EQ(info.type, c.type) << c.name;
        EXPECT_EQ(info.flags, c.flags) << c.name;
        EXPECT_EQ(info.creator, 0u) << c.name;
    }
}

TEST_F(FileRefTest, TypeListDetectsBySuffix)
{
    write("notes.txt", "hello");
    write("data.json", "{}");
    const t_fourcc text[] = {kText};
    t_fileinfo info;
    ASSERT_EQ(path_extendedfileinfo("notes.txt", folder_, &info, text, 1, 0), 0);
    EXPECT_EQ(info.type, kText);
    // Starts at a value that is no expected type, so a call that writes nothing is noticed.
    t_fourcc type = 1;
    EXPECT_EQ(path_getkivfiletype("notes.txt", folder_, &type), 0);
    EXPECT_EQ(type, kText);
}

TEST_F(FileRefTest, FailuresGiveMinusOneAndClearOutputs)
{
    // The outputs start nonzero so that the checks prove they were cleared, not merely left alone.
    t_fileinfo info = {1, 2, 3, 4};
    EXPECT_EQ(path_fileinfo("missing.txt", folder_, &info), -1);
    EXPECT_EQ(info.type, 0u);
    EXPECT_EQ(info.flags, 0u);
    int64_t c = 9, m = 9, a = 9, s = 9;
    EXPECT_EQ(path_getfiledatesandsize("missing.txt", folder_, &c, &m, &a, &s), -1);
    // The OR of the four values is 0 only if each of them is 0.
    EXPECT_EQ(c | m | a | s, 0);
    c = m = a = s = 9;
    EXPECT_EQ(path_getfiledatesandsize("x", -32000, &c, &m, &a, &s), -1);
    EXPECT_EQ(c | m | a | s, 0);
    m = 9;
    EXPECT_EQ(path_getfilemoddate("missing.txt", folder_, &m), -1);
    EXPECT_EQ(m, 0);
    t_fourcc type = 7;
    EXPECT_EQ(path_getkivfiletype("missing.txt", folder_, &type), -1);
    EXPECT_EQ(type, 0u);
}

TEST_F(FileRefTest, DatesAreSecondsSince1904AndSizesAreBytes)
{
    write("five.txt", "12345");
    const int64_t unix_time = 1600000000;
    // utimensat takes the access time first and the modification time second. The .999999999
    // fraction would give the next second if it were rounded.
    struct timespec times[2] = {{unix_time + 10, 500000000}, {unix_time, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, at("five.txt").c_str(), times, 0), 0);

    int64_t created = 0, modified = 0, accessed = 0, size = 0;
    ASSERT_EQ(path_getfiledatesandsize("five.txt", folder_, &created, &modified, &accessed, &size), 0);
    // 2082844800 is the number of seconds from the start of 1904 to the start of 1970, so
    // 1600000000 becomes 3682844800. That does not fit in a signed 32-bit integer.
    EXPECT_EQ(modified, unix_time + 2082844800LL);   // the fraction is dropped
    EXPECT_EQ(accessed, unix_time + 10 + 2082844800LL);
    // utimensat cannot set the creation time, so its exact value is unknown and only its sign is
    // checked.
    EXPECT_GT(created, 0);
    EXPECT_EQ(size, 5);
    int64_t only = 0;
    ASSERT_EQ(path_getfilesize("five.txt", folder_, &only), 0);
    EXPECT_EQ(only, 5);
    ASSERT_EQ(path_getfilecreationdate("five.txt", folder_, &only), 0);
    EXPECT_EQ(only, created);

    const int64_t later = file_platform_datefromunix(unix_time + 3600);
    ASSERT_EQ(path_setfilemoddate("five.txt", folder_, later), 0);
    ASSERT_EQ(path_getfilemoddate("five.txt", folder_, &only), 0);
    EXPECT_EQ(only, later);
    // Reads the times back through the system, so an error that cancels out between the setter and
    // the getter would still show.
    struct stat st;
    ASSERT_EQ(stat(at("five.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, unix_time + 3600);
    EXPECT_EQ(st.st_atime, unix_time + 10);   // untouched

    // Set after the file has been made, since adding an entry to a folder changes the folder's own
    // modification time.
    ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), times, 0), 0);
    ASSERT_EQ(path_getmoddate(folder_, &only), 0);
    EXPECT_EQ(only, unix_time + 2082844800LL);
}

TEST_F(FileRefTest, PathExistsTakesPathNamesOnlyAtPathZero)
{
    write("here.txt", "x");
    EXPECT_TRUE(path_exists(folder_, "here.txt"));
    EXPECT_TRUE(path_exists(folder_, "HERE.TXT"));   // matched ignoring case
    EXPECT_FALSE(path_exists(folder_, "gone.txt"));
    // ID 0 takes a full path, with or without the "root:" prefix. A bare name fails there even
    // though the file exists in folder_.
    EXPECT_TRUE(path_exists(0, at("here.txt").c_str()));
    EXPECT_TRUE(path_exists(0, ("root:" + at("here.txt")).c_str()));
    EXPECT_FALSE(path_exists(0, "here.txt"));
    EXPECT_FALSE(path_exists(-32000, "here.txt"));
}

TEST_F(FileRefTest, ResolvingGivesTheTargetsFolderAndName)
{
    folder("real");
    write("real/target.txt", "x");
    folder("synth.kvo");
    link(at("real/target.txt"), "shortcut");
    link(at("real"), "folderlink");
    short real = posix_folder_id(at("real"));

    // The buffer is both input and output: the link's name goes in and the target's name comes
    // out, so it has the full path name size and is refilled before each call.
    char name[PATH_NAME_SIZE] = "shortcut";
    short out = 0;
    ASSERT_EQ(path_resolvefile(name, folder_, &out), 0);
    EXPECT_STREQ(name, "target.txt");
    EXPECT_EQ(out, real);

    strcpy(name, "folderlink");
    ASSERT_EQ(path_resolvefile(name, folder_, &out), 0);
    // A link to a folder resolves to that folder's own ID with an empty name.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(out, real);

    strcpy(name, "synth.kvo");
    ASSERT_EQ(path_resolvefile(name, folder_, &out), 0);
    // A package is a folder on disk, but it keeps its name and parent ID and is not entered like a
    // plain folder.
    EXPECT_STREQ(name, "synth.kvo");
    EXPECT_EQ(out, folder_);

    strcpy(name, "nothing");
    EXPECT_EQ(path_resolvefile(name, folder_, &out), -1);
}

TEST_F(FileRefTest, PackagesCountAsFoldersOnlyWhenAsked)
{
    folder("sub");
    folder("synth.kvo");
    write("file.txt", "x");
    EXPECT_TRUE(path_namesfolder(folder_, "sub", 1));
    // With a last argument of 0 a package counts as a folder, with 1 it does not. Plain files and
    // missing names fail even with 0.
    EXPECT_TRUE(path_namesfolder(folder_, "synth.kvo", 0));
    EXPECT_FALSE(path_namesfolder(folder_, "synth.kvo", 1));
    EXPECT_FALSE(path_namesfolder(folder_, "file.txt", 0));
    EXPECT_FALSE(path_namesfolder(folder_, "missing", 0));

    t_fileref f;
    ASSERT_EQ(fileref_frompath(&f, folder_, "synth.kvo"), 0);
    EXPECT_TRUE(fileref_ispackage(&f));
    EXPECT_EQ(f.f_type, kExternal);
    EXPECT_EQ(fileref_getfiletype(&f, 0), kExternal);
    // fileref_isfolder leaves packages out, so for a folder on disk it is the opposite of
    // fileref_ispackage, as "sub" shows below.
    EXPECT_FALSE(fileref_isfolder(&f));
    ASSERT_EQ(fileref_frompath(&f, folder_, "sub"), 0);
    EXPECT_FALSE(fileref_ispackage(&f));
    EXPECT_TRUE(fileref_isfolder(&f));
    EXPECT_EQ(fileref_getfiletype(&f, 0), kFold);
    EXPECT_EQ(fileref_getparentpath(&f), folder_);
    EXPECT_STREQ(fileref_getname(&f), "sub");
}

TEST_F(FileRefTest, AnOpenHandleTellsItsFileAndFolder)
{
    write("open.txt", "x");
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("open.txt", folder_, &fh, READ_PERM), 0);
    char name[PATH_NAME_SIZE];
    short path = 0;
    // Name and folder are recovered from the handle alone, so the call has to come before the
    // handle is closed.
    EXPECT_EQ(path_infoforopensysfile(fh, name, &path), 0);
    EXPECT_STREQ(name, "open.txt");
    EXPECT_EQ(path, folder_);
    sysfile_close(fh);
}

TEST_F(FileRefTest, ExtensionMatchesOnlyListedTypes)
{
    const t_fourcc text[] = {kText};
    t_fourcc type = 0;
    EXPECT_EQ(path_extension("a.txt", &type, text, 1), 1);
    EXPECT_EQ(type, kText);
    // The .json suffix has a known type, but that type is not in the list, so the result is 0 just
    // as for a name without a suffix.
    EXPECT_EQ(path_extension("a.json", &type, text, 1), 0);
    EXPECT_EQ(path_extension("noext", &type, text, 1), 0);
    // A null name gives 0 rather than an error code.
    EXPECT_EQ(path_fileisresource(nullptr, folder_), 0);
}

}  // namespace
