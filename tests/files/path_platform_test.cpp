// path_platform_test.cpp: the system's errors as the file layer's codes, the
// 1904 epoch, and matching names on disk ignoring case.

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "files/file_platform.h"
#include "kiv/fileops.h"
#include "kiv/sysfile.h"
#include "platform/plist.h"
#include "files/temp_tree.h"

namespace {

// Several system errors fold onto one code, so a code can't be turned back into its errno: ENOENT
// and ENOTDIR both give -43, and EACCES, EROFS and EPERM all give -5000.
TEST(FilePlatform, ErrorsKeepTheCodesCallersTest)
{
    const struct { int err; short code; } cases[] = {
        {0, 0}, {ENOENT, -43}, {ENOTDIR, -43}, {EACCES, -5000}, {EROFS, -5000}, {EPERM, -5000},
        {EEXIST, -48}, {ENOTEMPTY, -47}, {ENOSPC, -34}, {EMFILE, -42}, {ENAMETOOLONG, -37},
        {EINVAL, -50}, {ENOMEM, -108}, {EISDIR, -1302}, {EIO, -36}, {EPROTO, -36},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_platform_errcode(c.err), c.code) << c.err;
}

TEST(FilePlatform, DatesCountFrom1904)
{
    // The offset is 24107 days of 86400 seconds, from the start of 1904 to the start of 1970: 66
    // years of 365 days plus 17 leap days.
    EXPECT_EQ(file_platform_datefromunix(0), 2082844800LL);
    EXPECT_EQ(file_platform_unixfromdate(2082844800LL), 0);
    EXPECT_EQ(file_platform_unixfromdate(0), -2082844800LL);
    struct timespec ts = {1700000000, 999999999};
    // The fraction of a second is dropped, not rounded: 999999999 nanoseconds must not carry into
    // the next second.
    EXPECT_EQ(file_platform_datefromtimespec(&ts), 1700000000LL + 2082844800LL);
    // A date from a file or a project text past the range stops at its end.
    EXPECT_EQ(file_platform_unixfromdate(INT64_MIN), INT64_MIN);
    // This is the lowest date that converts without stopping at the end: taking the offset off
    // gives INT64_MIN exactly. Anything lower would overflow a signed subtraction. The last line
    // below checks the same edge at the top.
    EXPECT_EQ(file_platform_unixfromdate(INT64_MIN + 2082844800LL), INT64_MIN);
    EXPECT_EQ(file_platform_datefromunix(INT64_MAX), INT64_MAX);
    EXPECT_EQ(file_platform_datefromunix(INT64_MAX - 2082844800LL), INT64_MAX);
}

TEST(FilePlatform, NamesCompareExactlyThenIgnoringCaseInComposedForm)
{
    // 0 means the same bytes, 1 a match only after case and composition are evened out, -1 no
    // match. C3 A9 is one composed letter, while e followed by CC 81 is the same letter with a
    // separate accent. FF can't occur in UTF-8, yet the comparison still has to answer.
    const struct { const char* a; const char* b; long result; } cases[] = {
        {"Patch.kvp", "Patch.kvp", 0},
        {"Patch.kvp", "patch.KVP", 1},
        {"Caf\xC3\xA9", "CAF\xC3\x89", 1},
        {"Caf\xC3\xA9", "Cafe\xCC\x81", 1},
        {"Patch", "Patches", -1},
        {"a", "\xFF", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_platform_namecompare(c.a, c.b), c.result) << c.a << " " << c.b;
}

// A folder's names kept as keys find a name exactly when comparing would.
TEST(FilePlatform, NameKeysAreEqualWhenTheNamesCompareEqual)
{
    // The Kelvin sign (E2 84 AA) beside "k", and the sharp s beside "SS", are pairs whose match
    // depends on the folding used. The test doesn't say which way they go, only that key and
    // comparison agree. Literals are split after \xFF and \x9F because a following a or e would be
    // read as another hex digit.
    const char* names[] = {"Patch.kvp", "patch.KVP", "Patches",    "Caf\xC3\xA9", "CAF\xC3\x89",
                           "Cafe\xCC\x81", "cafe",  "\xFF",      "\xFF" "a",        "k",
                           "\xE2\x84\xAA", "stra\xC3\x9F" "e", "STRASSE", "a"};
    // Each pair is tried in both orders, so the comparison must also agree with itself when its
    // arguments are swapped. Both 0 and 1 count as equal here.
    for (const char* a : names)
        for (const char* b : names)
            EXPECT_EQ(file_platform_namekey(a) == file_platform_namekey(b),
                      file_platform_namecompare(a, b) >= 0)
                << a << " " << b;
}

TEST(FilePlatform, FindingANameOnDisk)
{
    // Song.TXT and song.txt have to exist side by side, so the temporary tree must be on a file
    // system that tells case apart.
    TempTree tree;
    tree.file("Song.TXT");
    tree.file("song.txt");
    tree.file("Only.kvp");
    tree.file("Cafe\xCC\x81");
    char found[NAME_MAX + 1];
    // An exact name wins over one that differs in case. "SONG.txt" matches neither file exactly,
    // and Song.TXT is the expected answer. What comes back is the spelling on disk, down to the
    // separate accent.
    const struct { const char* want; const char* disk; } cases[] = {
        {"song.txt", "song.txt"}, {"Song.TXT", "Song.TXT"}, {"SONG.txt", "Song.TXT"},
        {"only.KVP", "Only.kvp"}, {"Caf\xC3\xA9", "Cafe\xCC\x81"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(file_platform_findname(tree.root().c_str(), c.want, found, sizeof found), 0) << c.want;
        EXPECT_STREQ(found, c.disk) << c.want;
    }
    EXPECT_EQ(file_platform_findname(tree.root().c_str(), "absent", found, sizeof found), -43);
    EXPECT_EQ(file_platform_findname(tree.path("absent").c_str(), "x", found, sizeof found), -43);
    // "Only.kvp" needs nine bytes with its terminator. A buffer too small gives an error, not a
    // shortened name.
    char tiny[4];
    EXPECT_EQ(file_platform_findname(tree.root().c_str(), "only.kvp", tiny, sizeof tiny), -37);
}

// The folder's times set back to what they were, as a disk whose clock is
// coarser than the changes made would leave them.
void keep_times(const std::string& folder, const struct stat& was)
{
    // utimensat takes the access time first, then the modification time. It can't set the change
    // time, which the kernel moves on by itself.
    struct timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// Folds the error and the name into one string, so a step can expect either: "Bee.txt" for a hit,
// "-43" for a miss.
std::string disk_name(const TempTree& tree, const char* want)
{
    char found[NAME_MAX + 1];
    short err = file_platform_findname(tree.root().c_str(), want, found, sizeof found);
    return err ? std::to_string(err) : std::string(found);
}

// A folder's names are kept once read, and every change to them is seen at
// the next lookup: a name made or removed by this process, by the file
// layer's own writer, by another process, or renamed, with the folder's
// times left as they were before the change.
TEST(FilePlatform, NamesOnDiskFollowEveryChangeToTheFolder)
{
    TempTree tree;
    tree.file("Song.TXT");
    tree.file("old.kvp");
    struct stat was;
    ASSERT_EQ(stat(tree.root().c_str(), &was), 0);
    struct Step {
        std::function<void()> change;
        const char* want;
        const char* disk;
    };
    const std::string root = tree.root();
    // The steps build on each other, so their order matters: Other.kvp is removed by the step
    // after the one that makes it, and the last step changes nothing, checking that the name from
    // before the rename is gone.
    const Step steps[] = {
        {[] {}, "song.txt", "Song.TXT"},
        {[] {}, "bee.txt", "-43"},
        {[&] { tree.file("Bee.txt"); }, "BEE.TXT", "Bee.txt"},
        {[&] { ASSERT_EQ(unlink((root + "/Song.TXT").c_str()), 0); }, "song.txt", "-43"},
        {[&] {
             t_filehandle fh = nullptr;
             ASSERT_EQ(path_createsysfile("Saved.kvp", posix_folder_id(root), 0, &fh), 0);
             long n = 1;
             ASSERT_EQ(sysfile_write(fh, &n, "x"), 0);
             sysfile_close(fh);
         },
         "saved.KVP", "Saved.kvp"},
        {[&] { ASSERT_EQ(std::system(("touch '" + root + "/Other.kvp'").c_str()), 0); }, "other.kvp",
         "Other.kvp"},
        {[&] { ASSERT_EQ(std::system(("rm '" + root + "/Other.kvp'").c_str()), 0); }, "OTHER.kvp",
         "-43"},
        {[&] { ASSERT_EQ(rename((root + "/old.kvp").c_str(), (root + "/New.kvp").c_str()), 0); },
         "new.kvp", "New.kvp"},
        {[] {}, "old.kvp", "-43"},
    };
    for (const Step& st : steps) {
        st.change();
        // Must come after the change and before the lookup, so that the folder's modification time
        // can't give the change away.
        keep_times(root, was);
        EXPECT_EQ(disk_name(tree, st.want), st.disk) << st.want;
    }
}

// A folder replaced by another at its path answers with the other's names.
TEST(FilePlatform, AFolderReplacedAtItsPathGivesItsOwnNames)
{
    TempTree tree;
    const std::string folder = tree.folder("kept");
    tree.file("kept/First.txt");
    tree.folder("next");
    tree.file("next/Second.txt");
    char found[NAME_MAX + 1];
    // This lookup comes before the swap so that the first folder's names have already been read at
    // this path.
    ASSERT_EQ(file_platform_findname(folder.c_str(), "first.txt", found, sizeof found), 0);
    ASSERT_EQ(rename(folder.c_str(), tree.path("gone").c_str()), 0);
    ASSERT_EQ(rename(tree.path("next").c_str(), folder.c_str()), 0);
    EXPECT_EQ(file_platform_findname(folder.c_str(), "first.txt", found, sizeof found), -43);
    ASSERT_EQ(file_platform_findname(folder.c_str(), "SECOND.TXT", found, sizeof found), 0);
    EXPECT_STREQ(found, "Second.txt");
    // With the folder gone, names found a moment ago must not be answered any more.
    ASSERT_EQ(std::system(("rm -r '" + folder + "'").c_str()), 0);
    EXPECT_EQ(file_platform_findname(folder.c_str(), "second.txt", found, sizeof found), -43);
}

}  // namespace

TEST(Plist, StringValuesOfTheTopDictionary)
{
    TempTree tree;
    // The entity in the identifier must come back decoded, as "a&b".
    const std::string plist = tree.file("Info.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\"><dict>\n"
        "<key>CFBundleExecutable</key><string>foo</string>\n"
        "<key>Nested</key><dict><key>Inner</key><string>deep</string></dict>\n"
        "<key>Count</key><integer>3</integer>\n"
        "<key>CFBundleIdentifier</key><string>org.kiv.a&amp;b</string>\n"
        "</dict></plist>\n");
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"CFBundleExecutable", "foo"},
        {"CFBundleIdentifier", "org.kiv.a&b"},
        {"Inner", ""},   // only the top dictionary counts
        {"Count", ""},   // not a string
        {"Missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plist_string(plist, c.key), c.value) << c.key;
    // The text breaks off inside the string, and the partial value "x" is not handed out.
    // Malformed, missing and non-string values all read as empty, so a caller can't tell them
    // apart.
    EXPECT_EQ(plist_string(tree.file("bad.plist", "<plist><dict><key>A</key><string>x"), "A"), "");
    EXPECT_EQ(plist_string(tree.path("none.plist"), "A"), "");
}
