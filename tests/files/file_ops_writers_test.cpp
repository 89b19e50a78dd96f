// file_ops_writers_test.cpp: every writer of a user's file replaces it the
// one way: whole, through a temporary file of its own beside the target,
// keeping the old file on any failure, its mode, and a link of that name.
// Each writer meets a stale temporary, a read-only folder, a write that
// fails halfway, a 0600 target and a link as target.

#include <gtest/gtest.h>

#include "support/unprivileged.h"

#include "files/temp_tree.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/prefs_internal.h"
#include "files/fileref_internal.h"
#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"

namespace {

const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');

// Each writer writes content of about `bulk` bytes to the named file of
// the folder: 0 or an error.
struct Writer {
    const char* what;
    std::function<long(short folder, const char* name, size_t bulk)> write;
};

std::string bulk_text(size_t bulk)
{
    std::string text;
    for (size_t i = 0; text.size() < bulk; i++)
        text += "word" + std::to_string(i) + " ";
    return text;
}

long write_binbuf(short folder, const char* name, size_t bulk, short binary)
{
    void* b = binbuf_new();
    if (!b)
        return -1;
    // Symbols of their own, so the binary form grows with the text too.
    std::string text = bulk_text(bulk) + ";";
    t_handle h = sysmem_newhandle((long)text.size());
    memcpy(*h, text.data(), text.size());
    binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
    long err = binbuf_write(b, name, folder, binary);
    object_free(b);
    return err;
}

const std::vector<Writer>& writers()
{
    static const std::vector<Writer> all = {
        {"path_replacefilecontent",
         [](short folder, const char* name, size_t bulk) -> long {
             std::string text = bulk_text(bulk);
             return path_replacefilecontent(name, folder, text.data(), (long)text.size(), kText);
         }},
        {"prefs_writefile",
         [](short folder, const char* name, size_t bulk) -> long {
             std::string text = bulk_text(bulk);
             return prefs_writefile(folder, name, text.data(), text.size());
         }},
        {"binbuf_write as text",
         [](short folder, const char* name, size_t bulk) { return write_binbuf(folder, name, bulk, 0); }},
        {"binbuf_write as binary",
         [](short folder, const char* name, size_t bulk) { return write_binbuf(folder, name, bulk, 1); }},
        {"dictionary_write",
         [](short folder, const char* name, size_t bulk) -> long {
             t_dictionary* d = dictionary_new();
             dictionary_appendstring(d, gensym("text"), bulk_text(bulk).c_str());
             long err = dictionary_write(d, name, folder);
             object_free(d);
             return err;
         }},
    };
    return all;
}

class FileWriters : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_FALSE(tree_.root().empty());
        chmod(tree_.root().c_str(), 0777);
        tree_.folder("docs");
        folder_ = posix_folder_id(tree_.path("docs"));
        ASSERT_NE(folder_, 0);
    }
    void TearDown() override { chmod(tree_.path("docs").c_str(), 0755); }

    std::string at(const std::string& rel) const { return tree_.path(rel); }
    std::string read(const std::string& rel) const
    {
        std::ifstream in(at(rel), std::ios::binary);
        if (!in)
            return "<missing>";
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void put(const std::string& rel, const std::string& text, mode_t mode = 0644) const
    {
        unlink(at(rel).c_str());
        tree_.file(rel, text);
        chmod(at(rel).c_str(), mode);
    }
    mode_t mode_of(const std::string& rel) const
    {
        struct stat st;
        return stat(at(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    bool is_link(const std::string& rel) const
    {
        struct stat st;
        return lstat(at(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    std::set<std::string> names_in(const std::string& rel) const
    {
        std::set<std::string> names;
        if (DIR* d = opendir(at(rel).c_str())) {
            while (struct dirent* e = readdir(d))
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                    names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }
    // Runs the check as a user without the right to write the folder: as
    // root, in a child that has given up root.
    int unprivileged(const std::function<int()>& check) const
    {
        return run_unprivileged(check);
    }

    TempTree tree_;
    short folder_ = 0;
};

}  // namespace

TEST_F(FileWriters, AStaleTemporaryIsNeitherUsedNorWrittenThrough)
{
    for (const Writer& w : writers()) {
        const std::string name = "stale.txt";
        put("docs/" + name, "old");
        // What earlier writers left, or someone planted, under the names
        // temporary files had.
        const std::string stale(1201, 'S');
        put("docs/." + name + ".kist-tmp", stale);
        put("docs/" + name + ".tmp", stale);
        put("outside.txt", "outside");
        const std::string guessed = "docs/." + name + ".kivtmp." + std::to_string(getpid()) + ".0";
        unlink(at(guessed).c_str());
        tree_.link(guessed, at("outside.txt"));
        const auto before = names_in("docs");
        PostCapture posts;
        EXPECT_EQ(w.write(folder_, name.c_str(), 4000), 0) << w.what;
        const std::string now = read("docs/" + name);
        EXPECT_NE(now, "old") << w.what;
        EXPECT_EQ(now.find("SSSS"), std::string::npos) << w.what;
        EXPECT_EQ(read("docs/." + name + ".kist-tmp"), stale) << w.what;
        EXPECT_EQ(read("docs/" + name + ".tmp"), stale) << w.what;
        EXPECT_EQ(read("outside.txt"), "outside") << w.what;
        EXPECT_EQ(names_in("docs"), before) << w.what;
    }
}

TEST_F(FileWriters, AReadOnlyFolderKeepsTheOldFileAndTheFailureIsReported)
{
    for (const Writer& w : writers()) {
        put("docs/locked.txt", "old");
        const auto before = names_in("docs");
        chmod(at("docs").c_str(), 0555);
        EXPECT_EQ(unprivileged([&] { return w.write(folder_, "locked.txt", 4000) != 0 ? 0 : 1; }), 0)
            << w.what;
        chmod(at("docs").c_str(), 0755);
        EXPECT_EQ(read("docs/locked.txt"), "old") << w.what;
        EXPECT_EQ(names_in("docs"), before) << w.what;
    }
}

TEST_F(FileWriters, AWriteThatFailsHalfwayKeepsTheOldFileAndLeavesNoTemporary)
{
    for (const Writer& w : writers()) {
        put("docs/full.txt", "old");
        const auto before = names_in("docs");
        long err = 0;
        {
            PostCapture posts;
            FileSizeLimit full(16 * 1024);
            err = w.write(folder_, "full.txt", 64 * 1024);
        }
        EXPECT_NE(err, 0) << w.what;
        EXPECT_EQ(read("docs/full.txt"), "old") << w.what;
        EXPECT_EQ(names_in("docs"), before) << w.what;
    }
}

TEST_F(FileWriters, APrivateTargetStaysPrivateAndANewFileGetsTheWritersMode)
{
    const mode_t old_mask = umask(022);
    for (const Writer& w : writers()) {
        put("docs/private.json", "old", 0600);
        EXPECT_EQ(w.write(folder_, "private.json", 100), 0) << w.what;
        EXPECT_NE(read("docs/private.json"), "old") << w.what;
        EXPECT_EQ(mode_of("docs/private.json"), 0600u) << w.what;
        put("docs/shared.json", "old", 0664);
        EXPECT_EQ(w.write(folder_, "shared.json", 100), 0) << w.what;
        EXPECT_EQ(mode_of("docs/shared.json"), 0664u) << w.what;
        unlink(at("docs/new.json").c_str());
        EXPECT_EQ(w.write(folder_, "new.json", 100), 0) << w.what;
        // Settings are the user's own; documents get the usual mode.
        EXPECT_EQ(mode_of("docs/new.json"), std::string(w.what) == "prefs_writefile" ? 0600u : 0644u)
            << w.what;
    }
    umask(old_mask);
}

TEST_F(FileWriters, ALinkAsTargetStaysALinkAndItsFileGetsTheContent)
{
    tree_.folder("real");
    for (const Writer& w : writers()) {
        put("real/target.txt", "old", 0640);
        unlink(at("docs/link.txt").c_str());
        tree_.link("docs/link.txt", "../real/target.txt");
        EXPECT_EQ(w.write(folder_, "link.txt", 100), 0) << w.what;
        EXPECT_TRUE(is_link("docs/link.txt")) << w.what;
        EXPECT_NE(read("real/target.txt"), "old") << w.what;
        EXPECT_EQ(mode_of("real/target.txt"), 0640u) << w.what;
        EXPECT_EQ(names_in("real"), std::set<std::string>{"target.txt"}) << w.what;
        EXPECT_EQ(names_in("docs"), std::set<std::string>{"link.txt"}) << w.what;
    }
    // A link to nothing is not followed to make a file elsewhere.
    unlink(at("docs/link.txt").c_str());
    tree_.link("docs/link.txt", at("real/none.txt"));
    for (const Writer& w : writers()) {
        PostCapture posts;
        EXPECT_NE(w.write(folder_, "link.txt", 100), 0) << w.what;
        EXPECT_EQ(read("real/none.txt"), "<missing>") << w.what;
    }
}
