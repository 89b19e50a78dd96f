// collective_merge_test.cpp: entries of an open collective compared with the
// disk files of the same names, and merged back: what is written where, what
// is backed up first, and what is never touched (the collective file, a disk
// file whose write fails, anything outside the folders of the merge).

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "files/temp_tree.h"
#include "kiv/fileinfo.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "loader/collective_internal.h"
#include "loader/collective_merge.h"
#include "loader/loader_bundles.h"
#include "loader/xpcoll_internal.h"
#include "support/bundle_host.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"
#include "support/replaced_file.h"

namespace {

namespace fs = std::filesystem;

// Builds small collectives in a temporary tree, opens them, and checks what xpcoll_initmerge
// decides and what xpcoll_merge then does on disk. The tree has three folders: coll for the
// collective, disk for the files it is compared with, and out, under which the device folder is
// made. A test sets up dated disk files, calls open, runs the comparison, may change an action,
// then merges and reads back files, dates and posted texts. The comparison comes before the merge,
// as it sets the actions the merge carries out. The helpers share one collective, x_, so entry
// needs an earlier open.
constexpr t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kJSON = KIV_FOURCC('J', 'S', 'O', 'N');

using Texts = std::vector<std::string>;

// One entry for open to store. The date counts seconds since 1904, the same count disk() sets, so
// equal numbers on both sides mean equal dates.
struct Stored {
    const char* name;
    std::string bytes;
    t_fourcc type;
    long flags;
    uint32_t date;
};

// A file that can't be opened reads as an empty string, so a missing file fails a comparison with
// any text that isn't empty.
std::string slurp(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The error code keeps a missing folder from throwing: it lists as empty. Names are sorted because
// a directory is read in no set order, and hidden names are included, so a leftover temporary file
// would show up.
std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code err;
    for (const auto& e : fs::directory_iterator(folder, err))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file layer's own date of a file, seconds since 1904.
int64_t date_of(const std::string& file)
{
    struct stat st {};
    // lstat dates a link itself, not what it points to. A missing file gives -1, which matches
    // none of the dates the tests expect.
    if (lstat(file.c_str(), &st))
        return -1;
    // Test dates such as 1000 lie long before 1970, so st_mtime is negative here and has to stay
    // signed.
    return file_platform_datefromunix((int64_t)st.st_mtime);
}

class Merge : public ::testing::Test {
protected:
    void SetUp() override
    {
        xpcoll_init();
        ASSERT_FALSE(tree_.root().empty());
        tree_.folder("coll");
        tree_.folder("disk");
        tree_.folder("out");
        // The path calls take a short folder ID in place of a path. Zero counts as failure, and
        // the three are checked together below.
        coll_ = posix_folder_id(tree_.path("coll"));
        disk_ = posix_folder_id(tree_.path("disk"));
        out_ = posix_folder_id(tree_.path("out"));
        ASSERT_TRUE(coll_ && disk_ && out_);
    }
    void TearDown() override
    {
        // x_ may point to a collective that is already gone. Looking up the volume and comparing
        // pointers avoids reading through x_, which is why open copies the volume ID while the
        // collective is known to exist.
        if (x_ && xpcoll_fromvolid(volume_) == x_)
            object_free(x_);
        // Released while the disk folder still exists; tree_ is destroyed only after TearDown.
        search_.reset();
        // Only the bundle test sets this folder. Clearing it here also covers a run of that test
        // that ends early at a failed ASSERT.
        kivzlib_setextensionsfolder(nullptr);
    }

    // A disk file dated in the file layer's count.
    void disk(const char* name, const std::string& bytes, int64_t date)
    {
        tree_.file(std::string("disk/") + name, bytes);
        // Dated after the write, since writing would set the date to now. A failed ASSERT leaves
        // just this helper, and the test itself goes on.
        ASSERT_EQ(path_setfilemoddate(name, disk_, date), 0) << name;
    }
    // Writes the collective, opens it and puts the disk folder on the search path.
    t_xpcoll* open(const std::vector<Stored>& entries)
    {
        t_xpcoll* w = nullptr;
        // ASSERT can't be used in a function that returns a value, so a failure is recorded here
        // and passed on as null; callers check the result of open with ASSERT_NE.
        EXPECT_EQ(xpcoll_beginwrite("dev.kvf", coll_, &w), 0);
        if (!w)
            return nullptr;
        for (const Stored& s : entries) {
            t_handle h = sysmem_newhandle((long)s.bytes.size());
            std::copy(s.bytes.begin(), s.bytes.end(), *h);
            // The two zeros are the resource type and ID, unused for plain entries. The handle is
            // freed straight after the call, so the entry must have taken its data by then.
            EXPECT_NE(xpcoll_addhandle(w, h, s.name, s.type, 0, 0, s.flags, s.date), nullptr);
            sysmem_freehandle(h);
        }
        // Finishing the write reports errors that adding did not, so its result is checked before
        // the writer is freed. The collective is then opened afresh from the finished file.
        EXPECT_EQ(xpcoll_endwrite(w), 0);
        freeobject(reinterpret_cast<t_object*>(w));
        // A test may call open more than once, and the disk folder should go on the search path a
        // single time.
        if (!search_)
            search_ = std::make_unique<OnSearchPath>(tree_.path("disk"));
        x_ = xpcoll_open("dev.kvf", coll_, XPCOLL_FILETYPE, 0, 0, nullptr);
        volume_ = x_ ? x_->c_volume : 0;
        return x_;
    }
    // Needs an open collective. Several tests use the result without a null check, so the name
    // must be one they stored.
    t_xpcentry* entry(const char* name) { return xpcoll_getnamedentry(x_, gensym(name)); }
    // Gives a path as the path layer spells it, so it can be compared with posted texts. The
    // parent folder becomes a path ID and the file's own name is joined on: "disk/b.txt" is the ID
    // of disk plus "b.txt".
    std::string full(const std::string& rel)
    {
        char text[PATH_NAME_SIZE] = "";
        short id = 0;
        char leaf[PATH_NAME_SIZE] = "";
        fs::path p(tree_.path(rel));
        path_frompathname(p.parent_path().c_str(), &id, leaf);
        path_topathname(id, p.filename().c_str(), text);
        return text;
    }
    // The one backup folder a merge made in the device folder.
    std::vector<std::string> backups(const std::string& device)
    {
        // Lists every name in the folder, and nothing if the folder was not made, so callers check
        // the count before they take the first name.
        return listing(tree_.path(device + "/discarded"));
    }

    // Declared first and so destroyed last, after the members that depend on its folders.
    TempTree tree_;
    short coll_ = 0, disk_ = 0, out_ = 0;
    std::unique_ptr<OnSearchPath> search_;
    t_xpcoll* x_ = nullptr;
    short volume_ = 0;
};

TEST_F(Merge, EntriesAreClassedAgainstTheirDiskFiles)
{
    // Entries hold four bytes and, but for one, the date 1000, so each disk file differs in one
    // respect at most: othersize.txt by its six bytes, disknewer.txt by 2000 against 1000, and
    // collnewer.txt by 2000 against 3000.
    disk("same.txt", "abcd", 1000);
    disk("othersize.txt", "abcdef", 1000);
    disk("disknewer.txt", "abcd", 2000);
    disk("collnewer.txt", "abcd", 2000);
    ASSERT_NE(open({{"same.txt", "abcd", kText, 0, 1000},
                    {"othersize.txt", "abcd", kText, 0, 1000},
                    {"missing.txt", "abcd", kText, 0, 1000},
                    {"disknewer.txt", "abcd", kText, 0, 1000},
                    {"collnewer.txt", "abcd", kText, 0, 3000}}),
              nullptr);
    // Sent as a message, the numeric result comes back as a pointer, so null here means 0.
    EXPECT_EQ(object_method(x_, gensym("initmerge"), (void*)0), (void*)0);
    struct Want {
        const char* name;
        long state;
        long action;
        long conflict;
    };
    // A conflict needs a file on both sides: missing.txt is to be written but is no conflict.
    // Every entry that differs starts with the collective's version, even where the disk file is
    // newer.
    const Want wants[] = {
        {"same.txt", XPCENTRY_MERGE_SAME, XPCENTRY_ACTION_LEAVE, 0},
        {"othersize.txt", XPCENTRY_MERGE_OTHERSIZE, XPCENTRY_ACTION_USECOLLECTIVE, 1},
        {"missing.txt", XPCENTRY_MERGE_NOTONDISK, XPCENTRY_ACTION_USECOLLECTIVE, 0},
        {"disknewer.txt", XPCENTRY_MERGE_DISKNEWER, XPCENTRY_ACTION_USECOLLECTIVE, 1},
        {"collnewer.txt", XPCENTRY_MERGE_COLLECTIVENEWER, XPCENTRY_ACTION_USECOLLECTIVE, 1},
    };
    for (const Want& w : wants) {
        t_xpcentry* e = entry(w.name);
        ASSERT_NE(e, nullptr) << w.name;
        EXPECT_EQ(xpcentry_mergestate(e), w.state) << w.name;
        EXPECT_EQ(xpcentry_mergeaction(e), w.action) << w.name;
        EXPECT_EQ(xpcentry_isconflict(e), w.conflict) << w.name;
    }
    // The three conflicts are othersize, disknewer and collnewer. None is unresolved because the
    // comparison gave each an action. Adding missing.txt makes four that use the collective, and
    // same.txt is the one left alone.
    EXPECT_EQ(object_method(x_, gensym("numconflicts")), (void*)3);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(x_), 0);
    EXPECT_EQ(xpcoll_nummergeactionusecollective(x_), 4);
    EXPECT_EQ(xpcoll_nummergeaction(x_, XPCENTRY_ACTION_LEAVE), 1);
    // A choice taken away marks the counts for a recount.
    xpcentry_setmergeaction(entry("disknewer.txt"), XPCENTRY_ACTION_NONE);
    // Without an action the conflict is open again, so this count goes from 0 to 1. The number of
    // conflicts stays 3, since it counts differences and not choices.
    EXPECT_EQ(xpcoll_numunresolvedconflicts(x_), 1);
    EXPECT_EQ(xpcoll_numconflicts(x_), 3);
}

TEST_F(Merge, StoredExternalOfTheSameDateIsTheSameWhateverItsSize)
{
    tree_.folder("disk/zed.kvo");
    tree_.folder("disk/zed.kvo/Contents");
    // Dated last, because making Contents inside the bundle changed the bundle folder's own date.
    ASSERT_EQ(path_setfilemoddate("zed.kvo", disk_, 1000), 0);
    // The entry is a placeholder of four zero bytes while the disk side is a folder, so their
    // sizes can't be compared and the date alone has to decide.
    ASSERT_NE(open({{"zed.kvo", std::string(4, '\0'), XPC_TYPE_EXTERNAL, 0, 1000}}), nullptr);
    xpcoll_initmerge(x_, 0);
    ASSERT_NE(entry("zed.kvo")->e_diskpath, 0);
    EXPECT_EQ(xpcentry_mergestate(entry("zed.kvo")), XPCENTRY_MERGE_SAME);
    EXPECT_EQ(xpcentry_mergeaction(entry("zed.kvo")), XPCENTRY_ACTION_LEAVE);
}

TEST_F(Merge, AChoiceSurvivesAComparisonUntilTheDiskFileChanges)
{
    disk("b.txt", "abcdef", 1000);
    ASSERT_NE(open({{"b.txt", "abcd", kText, 0, 1000}}), nullptr);
    xpcoll_initmerge(x_, 0);
    // The opposite of what the comparison chose by itself, so the check below can tell a kept
    // choice from one worked out again.
    xpcentry_setmergeaction(entry("b.txt"), XPCENTRY_ACTION_USEDISK);
    xpcoll_initmerge(x_, 0);
    EXPECT_EQ(xpcentry_mergeaction(entry("b.txt")), XPCENTRY_ACTION_USEDISK);
    // Moving the date from 1000 to 1500 makes this a changed file, which drops the user's choice.
    // The sizes still differ, 6 against 4, but the state becomes "disk newer": the date is judged
    // before the size.
    ASSERT_EQ(path_setfilemoddate("b.txt", disk_, 1500), 0);
    xpcoll_initmerge(x_, 0);
    EXPECT_EQ(xpcentry_mergeaction(entry("b.txt")), XPCENTRY_ACTION_USECOLLECTIVE);
    EXPECT_EQ(xpcentry_mergestate(entry("b.txt")), XPCENTRY_MERGE_DISKNEWER);
}

TEST_F(Merge, LowPriorityEntriesAreReportedAndLeftAloneWhenOnDisk)
{
    disk("low.txt", "abcdef", 1000);
    // low.txt differs in size, so without the flag it would be replaced.
    ASSERT_NE(open({{"low.txt", "abcd", kText, XPCENTRY_FLAG_LOWPRIORITY, 1000},
                    {"lowmissing.txt", "abcd", kText, XPCENTRY_FLAG_LOWPRIORITY, 1000}}),
              nullptr);
    // The nonzero result is the report: the same call gave 0 in the first test, where no entry had
    // this flag.
    EXPECT_EQ(xpcoll_initmerge(x_, 0), 3);
    EXPECT_EQ(xpcentry_mergeaction(entry("low.txt")), XPCENTRY_ACTION_LEAVE);
    EXPECT_EQ(xpcentry_mergeaction(entry("lowmissing.txt")), XPCENTRY_ACTION_USECOLLECTIVE);
}

TEST_F(Merge, MissingFileIsWrittenDatedIntoTheDeviceFolder)
{
    // The top-level entry's name, "dev", becomes the name of the device folder, so files land in
    // out/Devices/dev.
    ASSERT_NE(open({{"dev", "{}", kJSON, XPCENTRY_FLAG_TOPLEVEL, 900},
                    {"missing.txt", "abcd", kText, 0, 1000}}),
              nullptr);
    xpcoll_initmerge(x_, 0);
    // The top-level entry is neither compared nor written without bit 0.
    EXPECT_EQ(xpcentry_mergeaction(entry("dev")), XPCENTRY_ACTION_LEAVE);
    // A zero disk path shows that no disk file was matched to the entry.
    EXPECT_EQ(entry("dev")->e_diskpath, 0);
    // Kept to prove that the merge only reads the collective.
    const std::string before = slurp(tree_.path("coll/dev.kvf"));
    PostCapture posts;
    EXPECT_EQ(xpcoll_merge(x_, nullptr, out_, "Devices", 0), 0);
    EXPECT_EQ(slurp(tree_.path("out/Devices/dev/missing.txt")), "abcd");
    EXPECT_EQ(date_of(tree_.path("out/Devices/dev/missing.txt")), 1000);
    // The complete listing also shows that "dev" itself was not written and that no backup folder
    // is made when there is nothing to back up.
    EXPECT_EQ(listing(tree_.path("out/Devices/dev")), Texts{"missing.txt"});
    EXPECT_EQ(posts.texts(),
              Texts{"file written to " + full("out/Devices/dev/missing.txt") + "\n"});
    EXPECT_EQ(slurp(tree_.path("coll/dev.kvf")), before);
    // The device folder is on the search path now.
    short found = 0;
    EXPECT_EQ(nameinpath("dev", &found), 0);
    // The search path outlasts the fixture, so the folder the merge added has to be taken off
    // here, or later tests would search it.
    path_removenamed(0, tree_.path("out/Devices/dev").c_str());
}

TEST_F(Merge, WithoutADeviceFolderNothingIsWrittenToTheDefaultPath)
{
    ASSERT_NE(open({{"missing.txt", "abcd", kText, 0, 1000}}), nullptr);
    xpcoll_initmerge(x_, 0);
    PostCapture posts;
    // No folder, an empty name, one that climbs out and one of two parts. The merge returns 0 even
    // so: the failure shows in the posts, one for each call. The cast gives the list a single
    // element type.
    for (const char* folder : {(const char*)nullptr, "", "../escape", "a/b"})
        EXPECT_EQ(xpcoll_merge(x_, nullptr, out_, folder, 0), 0);
    Texts texts = posts.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "error writing file to missing.txt\n"), 4);
    EXPECT_TRUE(listing(tree_.path("out")).empty());
    // This is where "../escape", taken from the out folder, would have led.
    EXPECT_FALSE(fs::exists(tree_.path("escape")));
}

TEST_F(Merge, DiskFileIsBackedUpThenReplacedOrLeftForTheDeviceFolder)
{
    struct Case {
        long flags;
        const char* disk_after;   // the disk file after the merge
        bool in_device;           // written into the device folder
    };
    // With flags 0 the six-byte disk file becomes "abcd". With flags 2 it stays "abcdef", and the
    // collective's version goes to the device folder instead.
    const Case cases[] = {
        {0, "abcd", false},
        {2, "abcdef", true},
    };
    for (const Case& c : cases) {
        // Made again in each round, because the first round replaces it.
        disk("b.txt", "abcdef", 500);
        ASSERT_NE(open({{"b.txt", "abcd", kText, 0, 1000}}), nullptr);
        xpcoll_initmerge(x_, 0);
        ASSERT_EQ(xpcentry_mergeaction(entry("b.txt")), XPCENTRY_ACTION_USECOLLECTIVE);
        PostCapture posts;
        // A folder name for each case, D0 and D2, so that the listing below finds one device and
        // not the one from the round before.
        const std::string name = "D" + std::to_string(c.flags);
        xpcoll_merge(x_, nullptr, out_, name.c_str(), c.flags);
        EXPECT_EQ(slurp(tree_.path("disk/b.txt")), c.disk_after) << c.flags;
        // Without a top-level entry the device name is a fresh symbol.
        Texts devices = listing(tree_.path("out/" + name));
        ASSERT_EQ(devices.size(), 1u) << c.flags;
        const std::string dev = "out/" + name + "/" + devices[0];
        Texts dated = backups(dev);
        ASSERT_EQ(dated.size(), 1u) << c.flags;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(dated[0].rfind("discarded_", 0), 0u);
        // The time can't be known beforehand, so only the length is compared: ten characters of
        // prefix and nineteen of date and time, 29 in all.
        EXPECT_EQ(dated[0].size(), std::string("discarded_2026-12-27_14-00-00").size());
        // The old bytes are backed up in both cases, even when the disk file is then left in
        // place.
        EXPECT_EQ(slurp(tree_.path(dev + "/discarded/" + dated[0] + "/b.txt")), "abcdef");
        EXPECT_EQ(fs::exists(tree_.path(dev + "/b.txt")), c.in_device) << c.flags;
        ASSERT_FALSE(posts.texts().empty());
        // Being the first text posted, it shows that the backup comes before the write.
        EXPECT_EQ(posts.texts()[0], "copied original disk file from " + full("disk/b.txt") +
                                        " to " + full(dev + "/discarded/" + dated[0] + "/b.txt") +
                                        "\n");
        // Freed so that the next round can write and open the same file name. Setting x_ to null
        // keeps TearDown from looking at it again.
        if (x_)
            object_free(x_);
        x_ = nullptr;
        path_removenamed(0, tree_.path(dev).c_str());
    }
}

TEST_F(Merge, SecondMergeInTheSameSecondGetsAFolderOfItsOwn)
{
    disk("b.txt", "abcdef", 500);
    ASSERT_NE(open({{"dev", "{}", kJSON, XPCENTRY_FLAG_TOPLEVEL, 900},
                    {"b.txt", "abcd", kText, 0, 1000}}),
              nullptr);
    for (int i = 0; i < 2; i++) {
        xpcoll_initmerge(x_, 0);
        // Each merge replaces the disk file with the collective's version
        // again: the second backs up what the first wrote.
        disk("b.txt", i ? "second" : "abcdef", 500);
        xpcoll_initmerge(x_, 0);
        xpcoll_merge(x_, nullptr, out_, "Devices", 0);
    }
    Texts dated = backups("out/Devices/dev");
    ASSERT_EQ(dated.size(), 2u);
    // Which folder belongs to which merge is not checked, so the contents are compared as a set.
    // Two different texts prove that neither backup overwrote the other.
    std::set<std::string> kept;
    for (const std::string& d : dated)
        kept.insert(slurp(tree_.path("out/Devices/dev/discarded/" + d + "/b.txt")));
    EXPECT_EQ(kept, (std::set<std::string>{"abcdef", "second"}));
    path_removenamed(0, tree_.path("out/Devices/dev").c_str());
}

TEST_F(Merge, DiskVersionKeepsTheDiskFileAndBacksTheEntryUp)
{
    disk("b.txt", "abcdef", 500);
    ASSERT_NE(open({{"dev", "{}", kJSON, XPCENTRY_FLAG_TOPLEVEL, 900},
                    {"b.txt", "abcd", kText, 0, 1000}}),
              nullptr);
    xpcoll_initmerge(x_, 0);
    // Turns the merge around: the disk file wins, and the entry is the side that has to be saved.
    xpcentry_setmergeaction(entry("b.txt"), XPCENTRY_ACTION_USEDISK);
    PostCapture posts;
    xpcoll_merge(x_, nullptr, out_, "Devices", 0);
    EXPECT_EQ(slurp(tree_.path("disk/b.txt")), "abcdef");
    Texts dated = backups("out/Devices/dev");
    ASSERT_EQ(dated.size(), 1u);
    const std::string backup = "out/Devices/dev/discarded/" + dated[0] + "/b.txt";
    EXPECT_EQ(slurp(tree_.path(backup)), "abcd");
    EXPECT_EQ(date_of(tree_.path(backup)), 1000);
    // The single post shows that nothing else was written or copied.
    EXPECT_EQ(posts.texts(), Texts{"backing up file: " + full(backup) + "\n"});
    path_removenamed(0, tree_.path("out/Devices/dev").c_str());
}

TEST_F(Merge, PiecesAndNamesThatAreNoPlainFileNameAreNeverWritten)
{
    // "foo/executable" names a piece of a stored bundle and is passed over without a word. The
    // other three names are refused with a post each, which gives the three texts counted below.
    ASSERT_NE(open({{"dev", "{}", kJSON, XPCENTRY_FLAG_TOPLEVEL, 900},
                    {"foo/executable", "ELF", 0, 0, 1000},
                    {"..", "x", kText, 0, 1000},
                    {"up:name", "x", kText, 0, 1000},
                    {"back\\slash", "x", kText, 0, 1000}}),
              nullptr);
    xpcoll_initmerge(x_, 0);
    PostCapture posts;
    xpcoll_merge(x_, nullptr, out_, "Devices", 0);
    EXPECT_TRUE(listing(tree_.path("out")).empty() ||
                listing(tree_.path("out/Devices/dev")).empty());
    EXPECT_EQ(posts.texts().size(), 3u);
    for (const std::string& t : posts.texts())
        EXPECT_NE(t.find("is not a plain file name"), std::string::npos) << t;
}

TEST_F(Merge, DiskFileWhoseBackupFailedIsNotReplaced)
{
    disk("b.txt", "abcdef", 500);
    ASSERT_NE(open({{"dev", "{}", kJSON, XPCENTRY_FLAG_TOPLEVEL, 900},
                    {"b.txt", "abcd", kText, 0, 1000}}),
              nullptr);
    // A file where the backup folder would go: no backup can be made.
    tree_.folder("out/Devices");
    tree_.folder("out/Devices/dev");
    // A plain file of this name keeps a folder of the same name from being made.
    tree_.file("out/Devices/dev/discarded", "in the way");
    xpcoll_initmerge(x_, 0);
    PostCapture posts;
    xpcoll_merge(x_, nullptr, out_, "Devices", 0);
    EXPECT_EQ(slurp(tree_.path("disk/b.txt")), "abcdef");
    Texts texts = posts.texts();
    // Searched for among the texts, since the failed backup may post something of its own.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "error writing file to " + full("disk/b.txt") + "\n"),
              texts.end());
    path_removenamed(0, tree_.path("out/Devices/dev").c_str());
}

TEST_F(Merge, LinkAtTheTargetIsReplacedAndWhatItPointsToIsLeft)
{
    // Lies beside the disk folder, so a write through the link would show here.
    tree_.file("outside.txt", "outside");
    disk("b.txt", "abcdef", 500);
    ASSERT_NE(open({{"dev", "{}", kJSON, XPCENTRY_FLAG_TOPLEVEL, 900},
                    {"b.txt", "abcd", kText, 0, 1000}}),
              nullptr);
    xpcoll_initmerge(x_, 0);
    // Linked after the comparison, as a file can change under a merge.
    fs::remove(tree_.path("disk/b.txt"));
    // The comparison saw a plain file and chose the collective's version, so the merge meets the
    // link only when it writes.
    tree_.link("disk/b.txt", tree_.path("outside.txt"));
    // Driven by messages, as the Conflicts window drives it.
    object_method(x_, gensym("merge"), nullptr, (void*)(t_ptr_int)out_, "Devices", (void*)0);
    EXPECT_EQ(slurp(tree_.path("outside.txt")), "outside");
    EXPECT_FALSE(fs::is_symlink(tree_.path("disk/b.txt")));
    EXPECT_EQ(slurp(tree_.path("disk/b.txt")), "abcd");
    path_removenamed(0, tree_.path("out/Devices/dev").c_str());
}

// An entry reaches the disk as every file of the user's: an old disk file is
// replaced whole and keeps its mode, a new one gets the writer's mode less
// the umask, and both take the entry's date.
TEST_F(Merge, AnEntryReplacesTheDiskFileWholeAsEveryFileOfTheUsers)
{
    disk("b.txt", "abcdef", 500);
    // An unusual mode, which a newly made file would not get from the umask set below, so finding
    // it afterwards means it was carried over.
    ASSERT_EQ(chmod(tree_.path("disk/b.txt").c_str(), 0604), 0);
    ASSERT_NE(open({{"dev", "{}", kJSON, XPCENTRY_FLAG_TOPLEVEL, 900},
                    {"b.txt", "abcd", kText, 0, 1000},
                    {"new.txt", "new", kText, 0, 1100}}),
              nullptr);
    xpcoll_initmerge(x_, 0);
    // Keeps the old file open. If the merge wrote into that file, this reader would see "abcd";
    // still reading "abcdef" means a new file took its place.
    HeldFile reader(tree_.path("disk/b.txt"));
    ASSERT_TRUE(reader.held());
    // The umask belongs to the whole process, so it is put back straight after the merge.
    const mode_t umask_was = umask(027);
    xpcoll_merge(x_, nullptr, out_, "Devices", 0);
    umask(umask_was);
    EXPECT_EQ(reader.bytes(), "abcdef");
    EXPECT_EQ(slurp(tree_.path("disk/b.txt")), "abcd");
    EXPECT_EQ(permissions_of(tree_.path("disk/b.txt")), 0604u);
    EXPECT_EQ(date_of(tree_.path("disk/b.txt")), 1000);
    // Any temporary file left beside the target would be listed here.
    EXPECT_EQ(listing(tree_.path("disk")), Texts{"b.txt"});
    EXPECT_EQ(slurp(tree_.path("out/Devices/dev/new.txt")), "new");
    // 0666 less the umask 027 gives 0640.
    EXPECT_EQ(permissions_of(tree_.path("out/Devices/dev/new.txt")), 0640u);
    EXPECT_EQ(date_of(tree_.path("out/Devices/dev/new.txt")), 1100);
    EXPECT_EQ(listing(tree_.path("out/Devices/dev")), (Texts{"discarded", "new.txt"}));
    path_removenamed(0, tree_.path("out/Devices/dev").c_str());
}

TEST_F(Merge, WriteFailingMidwayLeavesDiskFileAndCollectiveAsTheyWere)
{
    disk("big.txt", "old", 500);
    // 5000 bytes against a limit of 1000, so the write fails part way, while the three-byte backup
    // of the old file still fits.
    ASSERT_NE(open({{"dev", "{}", kJSON, XPCENTRY_FLAG_TOPLEVEL, 900},
                    {"big.txt", std::string(5000, 'n'), kText, 0, 1000}}),
              nullptr);
    xpcoll_initmerge(x_, 0);
    const std::string before = slurp(tree_.path("coll/dev.kvf"));
    PostCapture posts;
    {
        // The limit lasts for this block alone, so the checks below run without it.
        FileSizeLimit limit(1000);
        xpcoll_merge(x_, nullptr, out_, "Devices", 0);
    }
    EXPECT_EQ(slurp(tree_.path("disk/big.txt")), "old");
    EXPECT_EQ(listing(tree_.path("disk")), Texts{"big.txt"});
    EXPECT_EQ(slurp(tree_.path("coll/dev.kvf")), before);
    Texts texts = posts.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "error writing file to " + full("disk/big.txt") + "\n"),
              texts.end());
    path_removenamed(0, tree_.path("out/Devices/dev").c_str());
}

// How the collective holds the bundle: whichever way it is rebuilt, the
// merged bundle carries the entry's date, so the next comparison finds the
// two the same.
struct StoredBundle {
    // Names the case in failure messages.
    const char* what;
    bool zipped;
};

TEST_F(Merge, StoredExternalSwapsInWholeAfterTheOldBundleIsBackedUp)
{
    if (!binary_serves_as_libkiv())
        GTEST_SKIP() << "this test binary does not answer for libkiv.so";
    // A copy of the test bundle under a name the search path does not know
    // elsewhere; the stored one comes from outside the search path.
    tree_.folder("src");
    const std::string built = std::string(KIV_LOADER_BUNDLES_DIR) + "/foo.kvo";
    fs::copy(built, tree_.path("src/zed.kvo"), fs::copy_options::recursive);
    const short src = posix_folder_id(tree_.path("src"));
    // The zip class once loaded stays for the process: the zipped case
    // loads it, and the other case stores the pieces without asking it.
    kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
    const StoredBundle cases[] = {{"unpacked from its zip", true},
                                  {"rebuilt from its pieces", false}};
    for (const StoredBundle& c : cases) {
        // The disk's older bundle carries a file the new one lacks.
        fs::remove_all(tree_.path("disk/zed.kvo"));
        // Clears the backups of the round before, so that exactly one is found below.
        fs::remove_all(tree_.path("out/Devices"));
        fs::copy(built, tree_.path("disk/zed.kvo"), fs::copy_options::recursive);
        // Marks the old bundle: it must turn up in the backup and be gone from the merged bundle.
        tree_.file("disk/zed.kvo/Contents/old.txt", "old");
        ASSERT_EQ(path_setfilemoddate("zed.kvo", disk_, 500), 0) << c.what;

        t_xpcoll* w = nullptr;
        ASSERT_EQ(xpcoll_beginwrite("dev.kvf", coll_, &w), 0) << c.what;
        t_handle h = sysmem_newhandle(2);
        (*h)[0] = '{';
        (*h)[1] = '}';
        xpcoll_addhandle(w, h, "dev", kJSON, 0, 0, XPCENTRY_FLAG_TOPLEVEL, 900);
        sysmem_freehandle(h);
        if (c.zipped) {
            ASSERT_EQ(kivzlib_load(), 0) << "the kivzlib class did not load";
            ASSERT_EQ(xpcoll_addfile(w, "zed.kvo", "zed.kvo", src, XPC_TYPE_EXTERNAL, 1000, 0), 0);
            // Without this check a zip that could not be made would go unnoticed, and the case
            // would test the pieces instead.
            ASSERT_NE(xpcoll_getnamedentry(w, gensym("zed/zipfile")), nullptr);
        } else {
            // The entry under the bundle's own name is a four-byte placeholder; the contents lie
            // in the entries named "zed/...".
            t_handle placeholder = sysmem_newhandleclear(4);
            xpcoll_addhandle(w, placeholder, "zed.kvo", XPC_TYPE_EXTERNAL, 0, 0, 0, 1000);
            sysmem_freehandle(placeholder);
            char name[PATH_NAME_SIZE];
            short at = 0;
            // Fills in the file's name and the ID of the folder it lies in, which the next call
            // needs as its source. Both variables are used again for the plist.
            ASSERT_EQ(path_getbundleexecutable("zed.kvo", src, name, &at), 0);
            ASSERT_EQ(xpcoll_addfile(w, name, "zed/executable", at, 0, 1000, 0), 0);
            ASSERT_EQ(path_getbundleplist("zed.kvo", src, name, &at), 0);
            ASSERT_EQ(xpcoll_addfile(w, name, "zed/plist", at, 0, 1000, 0), 0);
        }
        ASSERT_EQ(xpcoll_endwrite(w), 0) << c.what;
        freeobject(reinterpret_cast<t_object*>(w));
        if (!search_)
            search_ = std::make_unique<OnSearchPath>(tree_.path("disk"));
        x_ = xpcoll_open("dev.kvf", coll_, XPCOLL_FILETYPE, 0, 0, nullptr);
        ASSERT_NE(x_, nullptr) << c.what;
        volume_ = x_->c_volume;

        xpcoll_initmerge(x_, 0);
        // 1000 in the collective against 500 on disk.
        ASSERT_EQ(xpcentry_mergestate(entry("zed.kvo")), XPCENTRY_MERGE_COLLECTIVENEWER) << c.what;
        PostCapture posts;
        xpcoll_merge(x_, nullptr, out_, "Devices", 0);
        // Had the new files been copied into the old bundle, old.txt would still be there.
        EXPECT_FALSE(fs::exists(tree_.path("disk/zed.kvo/Contents/old.txt"))) << c.what;
        EXPECT_FALSE(listing(tree_.path("disk/zed.kvo/Contents/Linux")).empty()) << c.what;
        EXPECT_EQ(date_of(tree_.path("disk/zed.kvo")), 1000) << c.what;
        // Compares again after the merge: it finds the two the same only if the rebuilt bundle
        // folder was given the date 1000 after its contents were written.
        xpcoll_initmerge(x_, 0);
        EXPECT_EQ(xpcentry_mergestate(entry("zed.kvo")), XPCENTRY_MERGE_SAME) << c.what;
        Texts dated = backups("out/Devices/dev");
        ASSERT_EQ(dated.size(), 1u) << c.what;
        EXPECT_EQ(slurp(tree_.path("out/Devices/dev/discarded/" + dated[0] +
                                   "/zed.kvo/Contents/old.txt")),
                  "old")
            << c.what;
        // Nothing of the rebuild is left beside the bundle.
        EXPECT_EQ(listing(tree_.path("disk")), Texts{"zed.kvo"}) << c.what;
        path_removenamed(0, tree_.path("out/Devices/dev").c_str());
        object_free(x_);
        x_ = nullptr;
    }
}

}  // namespace
