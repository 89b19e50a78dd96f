// file_ops_writers_test.cpp: every writer of a user's file replaces it the
// one way: whole, through a temporary file of its own beside the target,
// keeping the old file on any failure, its mode, and a link of that name.
// Each writer meets a stale temporary, a read-only folder, a write that
// fails halfway, a 0600 target and a link as target.

#include <gtest/gtest.h>

#include "support/unprivileged.h"

#include "files/temp_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "app/prefs_internal.h"
#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"

namespace {

const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');

// Each writer writes content of about `bulk` bytes to the named file of
// the folder: 0 or an error, the file error code where `gives_code`.
struct Writer {
    const char* what;
    std::function<long(short folder, const char* name, size_t bulk)> write;
    bool gives_code;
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
         },
         true},
        {"prefs_writefile",
         [](short folder, const char* name, size_t bulk) -> long {
             std::string text = bulk_text(bulk);
             return prefs_writefile(folder, name, text.data(), text.size());
         },
         true},
        {"binbuf_write as text",
         [](short folder, const char* name, size_t bulk) { return write_binbuf(folder, name, bulk, 0); },
         false},
        {"binbuf_write as binary",
         [](short folder, const char* name, size_t bulk) { return write_binbuf(folder, name, bulk, 1); },
         false},
        {"dictionary_write",
         [](short folder, const char* name, size_t bulk) -> long {
             t_dictionary* d = dictionary_new();
             dictionary_appendstring(d, gensym("text"), bulk_text(bulk).c_str());
             long err = dictionary_write(d, name, folder);
             object_free(d);
             return err;
         },
         true},
        // As [dict] write with a full name: the folder is found from the
        // name, the file named as given.
        {"dictionary_write by path name",
         [](short folder, const char* name, size_t bulk) -> long {
             t_fsref ref;
             if (path_tofsref(folder, "", &ref))
                 return -1;
             const std::string full = std::string(ref.r_path) + "/" + name;
             t_dictionary* d = dictionary_new();
             dictionary_appendstring(d, gensym("text"), bulk_text(bulk).c_str());
             long err = dictionary_write(d, full.c_str(), 0);
             object_free(d);
             return err;
         },
         true},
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
        // Not the writer's to write either: one it may write is written in
        // place (the table below).
        put("docs/locked.txt", "old", 0444);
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

// ---- the writer's cases, as the disk holds them after ----

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
// A row's content that is the writer's own output, as it writes a new file.
const char* const kWritten = "<written>";
// A row's error that is whichever the write gives.
constexpr short kAnyError = 1;

enum class Need { anyone, root };       // root: to give a file or a link to another user
enum class Who { layer, nobody };       // who owns a name: the suite's own user, or nobody
enum class Inode { any, same, fresh };  // the name's file against the one before the write
enum class Kind { file, link };

// What one name (under the row's folder) holds after the write.
struct OnDisk {
    const char* name;
    Kind kind;
    const char* content;  // through a link, of the file it names
    mode_t mode;          // 0: not looked at
    Who owner;
    Inode inode;
    nlink_t links;        // 0: not looked at
    const char* note;     // the user.kiv.note attribute; null: not looked at
};

// One row's folder: docs/, which the writer writes notes.txt into, and
// real/, somewhere else.
struct Area {
    const FileWriters& t;
    std::string base;
    std::string at(const std::string& rel) const { return t.at(base + "/" + rel); }
    void put(const std::string& rel, const std::string& text, mode_t mode = 0644) const
    {
        t.put(base + "/" + rel, text, mode);
    }
    void link(const std::string& rel, const std::string& target) const
    {
        symlink(target.c_str(), at(rel).c_str());
    }
};

struct WriteCase {
    const char* what;
    Need need;
    bool as_nobody;  // as nobody when the suite runs as root, else as its own user
    std::function<bool(const Area&)> lay;  // false, with errno, where it could not
    int fail;        // the step made to fail (g_kiv_testing_replacefail)
    short code;      // 0: written; else the error, kAnyError for whichever
    std::vector<OnDisk> after;
    const char* posted;  // part of a line the write posts; null: none looked at
};

bool owned_by(const std::string& path, uid_t uid, gid_t gid, bool link = false)
{
    return (link ? lchown(path.c_str(), uid, gid) : chown(path.c_str(), uid, gid)) == 0;
}

}  // namespace

TEST_F(FileWriters, EveryCaseOfTheWriterLeavesTheDiskAsTheRowSays)
{
    const WriteCase cases[] = {
        {"the exact name", Need::anyone, false,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0640);
             return true;
         },
         0, 0, {{"docs/notes.txt", Kind::file, kWritten, 0640, Who::layer, Inode::fresh, 1, nullptr}}, nullptr},
        {"a name that differs only in case is another file", Need::anyone, false,
         [](const Area& a) {
             a.put("docs/Notes.txt", "theirs", 0644);
             return true;
         },
         0, 0,
         {{"docs/notes.txt", Kind::file, kWritten, 0, Who::layer, Inode::any, 1, nullptr},
          {"docs/Notes.txt", Kind::file, "theirs", 0644, Who::layer, Inode::same, 1, nullptr}},
         nullptr},
        {"the writer's own link in a sticky folder anyone may write", Need::anyone, false,
         [](const Area& a) {
             chmod(a.at("docs").c_str(), 01777);
             a.put("real/target.txt", "old", 0640);
             a.link("docs/notes.txt", "../real/target.txt");
             return true;
         },
         0, 0,
         {{"docs/notes.txt", Kind::link, kWritten, 0, Who::layer, Inode::any, 0, nullptr},
          {"real/target.txt", Kind::file, kWritten, 0640, Who::layer, Inode::fresh, 1, nullptr}},
         nullptr},
        {"another user's link in a sticky folder anyone may write is refused", Need::root, false,
         [](const Area& a) {
             chmod(a.at("docs").c_str(), 01777);
             a.put("real/target.txt", "old", 0640);
             a.link("docs/notes.txt", a.at("real/target.txt"));
             return owned_by(a.at("docs/notes.txt"), kNobody, kNoGroup, true);
         },
         0, FILE_ERR_READONLY,
         {{"docs/notes.txt", Kind::link, "old", 0, Who::layer, Inode::any, 0, nullptr},
          {"real/target.txt", Kind::file, "old", 0640, Who::layer, Inode::same, 1, nullptr}},
         "is another user's link in a folder anyone may write: not followed"},
        {"another user's link in a folder that is not sticky", Need::root, false,
         [](const Area& a) {
             chmod(a.at("docs").c_str(), 0777);
             a.put("real/target.txt", "old", 0640);
             a.link("docs/notes.txt", a.at("real/target.txt"));
             return owned_by(a.at("docs/notes.txt"), kNobody, kNoGroup, true);
         },
         0, 0,
         {{"docs/notes.txt", Kind::link, kWritten, 0, Who::layer, Inode::any, 0, nullptr},
          {"real/target.txt", Kind::file, kWritten, 0640, Who::layer, Inode::fresh, 1, nullptr}},
         nullptr},
        {"a link by the owner of the sticky folder it is in", Need::root, false,
         [](const Area& a) {
             a.put("real/target.txt", "old", 0640);
             a.link("docs/notes.txt", a.at("real/target.txt"));
             const bool given = owned_by(a.at("docs/notes.txt"), kNobody, kNoGroup, true) &&
                                owned_by(a.at("docs"), kNobody, kNoGroup);
             chmod(a.at("docs").c_str(), 01777);
             return given;
         },
         0, 0,
         {{"docs/notes.txt", Kind::link, kWritten, 0, Who::layer, Inode::any, 0, nullptr},
          {"real/target.txt", Kind::file, kWritten, 0640, Who::layer, Inode::fresh, 1, nullptr}},
         nullptr},
        {"a file the writer may write in a folder it may not is written in place", Need::anyone, true,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0666);
             chmod(a.at("docs").c_str(), 0555);
             return true;
         },
         0, 0, {{"docs/notes.txt", Kind::file, kWritten, 0666, Who::layer, Inode::same, 1, nullptr}}, nullptr},
        {"another user's file keeps its owner", Need::root, false,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0644);
             return owned_by(a.at("docs/notes.txt"), kNobody, kNoGroup);
         },
         0, 0, {{"docs/notes.txt", Kind::file, kWritten, 0644, Who::nobody, Inode::fresh, 1, nullptr}}, nullptr},
        {"a file whose owner the writer cannot give a new file is written in place", Need::root, true,
         [](const Area& a) {
             chmod(a.at("docs").c_str(), 0777);
             a.put("docs/notes.txt", "old", 0666);
             return true;
         },
         0, 0, {{"docs/notes.txt", Kind::file, kWritten, 0666, Who::layer, Inode::same, 1, nullptr}}, nullptr},
        {"a second hard link sees the new content", Need::anyone, false,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0644);
             return link(a.at("docs/notes.txt").c_str(), a.at("docs/other.txt").c_str()) == 0;
         },
         0, 0,
         {{"docs/notes.txt", Kind::file, kWritten, 0644, Who::layer, Inode::same, 2, nullptr},
          {"docs/other.txt", Kind::file, kWritten, 0644, Who::layer, Inode::same, 2, nullptr}},
         nullptr},
        {"an extended attribute is kept", Need::anyone, false,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0640);
             return setxattr(a.at("docs/notes.txt").c_str(), "user.kiv.note", "kept", 4, 0) == 0;
         },
         0, 0, {{"docs/notes.txt", Kind::file, kWritten, 0640, Who::layer, Inode::fresh, 1, "kept"}}, nullptr},
        // Refused as read-only, as before, for any writer but root.
        {"a read-only file", Need::anyone, true,
         [](const Area& a) {
             chmod(a.at("docs").c_str(), 0777);
             a.put("docs/notes.txt", "old", 0444);
             return true;
         },
         0, FILE_ERR_READONLY,
         {{"docs/notes.txt", Kind::file, "old", 0444, Who::layer, Inode::same, 1, nullptr}}, nullptr},
        // Root may write any file, and replaces it keeping the mode, as before.
        {"a read-only file written by root", Need::root, false,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0444);
             return true;
         },
         0, 0, {{"docs/notes.txt", Kind::file, kWritten, 0444, Who::layer, Inode::fresh, 1, nullptr}}, nullptr},
        {"a write that fails halfway", Need::anyone, false,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0644);
             return true;
         },
         1, kAnyError, {{"docs/notes.txt", Kind::file, "old", 0644, Who::layer, Inode::same, 1, nullptr}},
         nullptr},
        {"a rename that fails", Need::anyone, false,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0644);
             return true;
         },
         2, FILE_ERR_READONLY,
         {{"docs/notes.txt", Kind::file, "old", 0644, Who::layer, Inode::same, 1, nullptr}}, nullptr},
        {"a write in place that fails", Need::anyone, true,
         [](const Area& a) {
             a.put("docs/notes.txt", "old", 0666);
             chmod(a.at("docs").c_str(), 0555);
             return true;
         },
         1, kAnyError, {{"docs/notes.txt", Kind::file, "old", 0666, Who::layer, Inode::same, 1, nullptr}},
         nullptr},
    };

    // What each writer writes to a new file.
    std::vector<std::string> written;
    for (size_t j = 0; j < writers().size(); j++) {
        const std::string folder = "fresh" + std::to_string(j);
        tree_.folder(folder);
        PostCapture posts;
        EXPECT_EQ(writers()[j].write(posix_folder_id(at(folder)), "notes.txt", 100), 0) << writers()[j].what;
        written.push_back(read(folder + "/notes.txt"));
    }

    for (size_t i = 0; i < std::size(cases); i++) {
        const WriteCase& c = cases[i];
        if (skipped_without_root(c.need == Need::root, c.what))
            continue;
        for (size_t j = 0; j < writers().size(); j++) {
            const Writer& w = writers()[j];
            SCOPED_TRACE(std::string(c.what) + ", by " + w.what);
            const Area a{*this, "case" + std::to_string(i) + "-" + std::to_string(j)};
            tree_.folder(a.base);
            tree_.folder(a.base + "/docs");
            tree_.folder(a.base + "/real");
            if (!c.lay(a)) {
                if (errno == ENOTSUP)
                    printf("[ SKIPPED  ] row \"%s\": this file system cannot hold it (%s)\n", c.what,
                           strerror(errno));
                else
                    ADD_FAILURE() << "could not lay the row out: " << strerror(errno);
                break;
            }
            std::vector<ino_t> before;
            for (const OnDisk& d : c.after) {
                struct stat st;
                before.push_back(stat(a.at(d.name).c_str(), &st) == 0 ? st.st_ino : 0);
            }
            const short folder = posix_folder_id(a.at("docs"));
            ASSERT_NE(folder, 0);
            auto outcome = [&](long result) {
                if (result == 0)
                    return 0;
                return !w.gives_code || c.code == kAnyError || result == c.code ? 1 : 2;
            };
            long result = 0;  // seen here only where the write runs here
            int got = 0;
            PostCapture posts;
            g_kiv_testing_replacefail = c.fail;
            if (c.as_nobody)
                got = unprivileged([&] { return outcome(w.write(folder, "notes.txt", 100)); });
            else
                got = outcome(result = w.write(folder, "notes.txt", 100));
            g_kiv_testing_replacefail = 0;
            EXPECT_EQ(got, c.code ? 1 : 0) << "the write gave " << result;

            std::set<std::string> docs, real;
            for (size_t k = 0; k < c.after.size(); k++) {
                const OnDisk& d = c.after[k];
                const std::string path = a.at(d.name);
                SCOPED_TRACE(d.name);
                const std::string name = d.name;
                (name.rfind("docs/", 0) == 0 ? docs : real).insert(name.substr(5));
                struct stat ls, st;
                if (lstat(path.c_str(), &ls) != 0 || stat(path.c_str(), &st) != 0) {
                    ADD_FAILURE() << "missing, or a link to nothing";
                    continue;
                }
                EXPECT_EQ(S_ISLNK(ls.st_mode), d.kind == Kind::link);
                EXPECT_EQ(read(a.base + "/" + name), d.content == kWritten ? written[j] : d.content);
                EXPECT_TRUE(!d.mode || (st.st_mode & 07777) == d.mode) << std::oct << st.st_mode;
                EXPECT_EQ(st.st_uid, d.owner == Who::nobody ? kNobody : geteuid());
                EXPECT_EQ(st.st_gid, d.owner == Who::nobody ? kNoGroup : getegid());
                EXPECT_TRUE(d.inode == Inode::any || (st.st_ino == before[k]) == (d.inode == Inode::same))
                    << (st.st_ino == before[k] ? "the same file" : "a new file");
                EXPECT_TRUE(!d.links || st.st_nlink == d.links) << st.st_nlink << " links";
                if (d.note) {
                    char value[64] = {};
                    EXPECT_EQ(getxattr(path.c_str(), "user.kiv.note", value, sizeof value - 1),
                              (ssize_t)strlen(d.note));
                    EXPECT_STREQ(value, d.note);
                }
            }
            // Nothing else: no temporary left, no file made elsewhere.
            EXPECT_EQ(names_in(a.base + "/docs"), docs);
            EXPECT_EQ(names_in(a.base + "/real"), real);
            if (c.posted) {
                const auto lines = posts.texts();
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                    return line.find(c.posted) != std::string::npos;
                })) << testing::PrintToString(lines);
            }
            chmod(a.at("docs").c_str(), 0755);
        }
    }
}

// A full name to write reaches its folder only through links the writer may
// follow: another user's link to a folder, planted in a folder anyone may
// write, takes no save elsewhere, while the writer's own is followed.
TEST_F(FileWriters, AFolderLinkOnTheWayToTheFileIsFollowedOnlyWhereTheWriterMay)
{
    struct Row {
        const char* what;
        bool planted;  // the link is given to another user
        bool written;
    };
    const Row rows[] = {
        {"the writer's own link to a folder", false, true},
        {"another user's link to a folder", true, false},
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.what);
        if (skipped_without_root(r.planted, r.what))
            continue;
        const std::string shared = "shared" + std::to_string(i), real = "elsewhere" + std::to_string(i);
        tree_.folder(shared);
        tree_.folder(real);
        chmod(at(shared).c_str(), 01777);
        ASSERT_EQ(symlink(at(real).c_str(), at(shared + "/into").c_str()), 0);
        if (r.planted)
            ASSERT_EQ(lchown(at(shared + "/into").c_str(), 65534, 65534), 0);
        t_dictionary* d = dictionary_new();
        dictionary_appendstring(d, gensym("text"), "hello");
        PostCapture posts;
        const long err = dictionary_write(d, (at(shared) + "/into/notes.json").c_str(), 0);
        object_free(d);
        // A file made to be written in place takes the same way.
        t_filehandle fh = nullptr;
        const short made = path_createsysfile((at(shared) + "/into/made.txt").c_str(), 0, kText, &fh);
        if (fh)
            sysfile_close(fh);
        if (r.written) {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(made, 0);
            EXPECT_EQ(names_in(real), (std::set<std::string>{"made.txt", "notes.json"}));
        } else {
            // The refusal of a link on the way is the refusal of a link at
            // the name: read-only.
            EXPECT_EQ(err, FILE_ERR_READONLY);
            EXPECT_EQ(made, FILE_ERR_READONLY);
            EXPECT_EQ(names_in(real), std::set<std::string>{});
            const auto lines = posts.texts();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("is another user's link in a folder anyone may write") != std::string::npos;
            })) << testing::PrintToString(lines);
        }
        EXPECT_EQ(names_in(shared), std::set<std::string>{"into"});
        chmod(at(shared).c_str(), 0755);
    }
}

// A pipe or a socket at the name is no file to save into: the save is
// refused at once, whether or not anyone reads the pipe, and says so; a
// device (here through the writer's own link) is written as it is.
TEST_F(FileWriters, APipeOrASocketAtTheNameIsRefusedAtOnceAndADeviceIsWritten)
{
    struct Row {
        const char* what;
        std::function<bool(const std::string& at)> lay;  // false where it could not
        bool reader;                                     // someone holds the pipe open to read
        bool written;
    };
    int listener = -1;
    const Row rows[] = {
        {"a pipe someone reads", [](const std::string& at) { return mkfifo(at.c_str(), 0666) == 0; }, true, false},
        {"a pipe nobody reads", [](const std::string& at) { return mkfifo(at.c_str(), 0666) == 0; }, false, false},
        {"a socket",
         [&listener](const std::string& at) {
             listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             snprintf(addr.sun_path, sizeof addr.sun_path, "%s", at.c_str());
             return listener >= 0 && bind(listener, (sockaddr*)&addr, sizeof addr) == 0;
         },
         false, false},
        {"a link to a character device", [](const std::string& at) { return symlink("/dev/null", at.c_str()) == 0; },
         false, true},
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& r = rows[i];
        for (const Writer& w : writers()) {
            SCOPED_TRACE(std::string(r.what) + ", by " + w.what);
            const std::string folder = "special" + std::to_string(i);
            tree_.folder(folder);
            const std::string name = "out.txt", at = this->at(folder + "/" + name);
            unlink(at.c_str());
            ASSERT_TRUE(r.lay(at)) << strerror(errno);
            const int reader = r.reader ? open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
            PostCapture posts;
            const long err = w.write(posix_folder_id(this->at(folder)), name.c_str(), 100);
            if (r.written) {
                EXPECT_EQ(err, 0);
            } else {
                EXPECT_NE(err, 0);
                if (w.gives_code)
                    EXPECT_EQ(err, FILE_ERR_NOTAFILE);
                const auto lines = posts.texts();
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                    return line == at + " is a pipe or a socket, not a file: nothing written";
                })) << testing::PrintToString(lines);
            }
            if (reader >= 0) {
                char byte;
                EXPECT_EQ(::read(reader, &byte, 1), 0) << "the pipe was written";
                close(reader);
            }
            // Nothing beside it: no temporary, no file in its place.
            EXPECT_EQ(names_in(folder), std::set<std::string>{name});
            struct stat st;
            EXPECT_EQ(lstat(at.c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode));
            unlink(at.c_str());
            if (listener >= 0)
                close(listener);
            listener = -1;
        }
    }
}

// A write in place that fails partway puts the old content back, on a disk
// without fallocate (which the disk stand-in answers EOPNOTSUPP to): the
// file, seen through both of its names, holds the old bytes whole. Where
// the disk fails for good, so that the old bytes cannot go back either,
// the console says the file may hold part of each.
namespace {

enum class Fault {
    full,     // every write stops at the byte: the disk has no room past it
    passing,  // the first write to reach the byte stops there; later ones pass
    lasting   // the first stops there, and every write after fails
};

struct FailingDisk {
    static off_t at;
    static int err;
    static Fault fault;
    static bool failed;

    // A write that reaches the byte stops short there, as a disk does, and
    // the next one, at the byte, gives the error.
    static ssize_t write(int fd, const void* data, size_t size, off_t offset)
    {
        if (failed && fault != Fault::full) {
            if (fault == Fault::passing)
                return pwrite(fd, data, size, offset);
            errno = err;
            return -1;
        }
        if (offset + (off_t)size <= at)
            return pwrite(fd, data, size, offset);
        if (offset < at)
            return pwrite(fd, data, (size_t)(at - offset), offset);
        failed = true;
        errno = err;
        return -1;
    }
    static int no_room(int, int, off_t, off_t)
    {
        errno = EOPNOTSUPP;
        return -1;
    }
};
off_t FailingDisk::at;
int FailingDisk::err;
Fault FailingDisk::fault;
bool FailingDisk::failed;

std::string bytes_of(char c, size_t n) { return std::string(n, c); }

}  // namespace

TEST_F(FileWriters, AWriteInPlaceThatFailsPartwayPutsTheOldContentBack)
{
    struct Row {
        const char* what;
        size_t old_size, new_size;
        off_t fails_at;
        int err;
        Fault fault;
        short code;
        std::string after;  // 'o' old bytes, 'n' new bytes
        bool posted;
    };
    const Row rows[] = {
        {"growing, no room past byte 150", 100, 200, 150, ENOSPC, Fault::full, FILE_ERR_DISKFULL, bytes_of('o', 100),
         false},
        {"growing, an I/O error at byte 150", 100, 200, 150, EIO, Fault::passing, FILE_ERR_IO, bytes_of('o', 100),
         false},
        {"shrinking, no room past byte 30 (a disk that copies on write)", 100, 60, 30, ENOSPC, Fault::passing,
         FILE_ERR_DISKFULL, bytes_of('o', 100), false},
        {"shrinking, an I/O error at byte 30", 100, 60, 30, EIO, Fault::passing, FILE_ERR_IO, bytes_of('o', 100),
         false},
        {"growing, no room at byte 150 and the disk failing after", 100, 200, 150, ENOSPC, Fault::lasting,
         FILE_ERR_DISKFULL, bytes_of('n', 150), true},
        {"shrinking, an I/O error at byte 30 that lasts", 100, 60, 30, EIO, Fault::lasting, FILE_ERR_IO,
         bytes_of('n', 30) + bytes_of('o', 70), true},
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.what);
        const std::string folder = "inplace" + std::to_string(i);
        tree_.folder(folder);
        put(folder + "/notes.txt", bytes_of('o', r.old_size));
        // Its second name must see the new content, so it is written in place.
        ASSERT_EQ(link(at(folder + "/notes.txt").c_str(), at(folder + "/other.txt").c_str()), 0);
        FailingDisk::at = r.fails_at;
        FailingDisk::err = r.err;
        FailingDisk::fault = r.fault;
        FailingDisk::failed = false;
        const std::string text = bytes_of('n', r.new_size);
        short err = 0;
        PostCapture posts;
        g_kiv_testing_writeshim = {&FailingDisk::write, &FailingDisk::no_room};
        err = path_replacefilecontent("notes.txt", posix_folder_id(at(folder)), text.data(), (long)text.size(), kText);
        g_kiv_testing_writeshim = {nullptr, nullptr};
        EXPECT_EQ(err, r.code);
        EXPECT_TRUE(FailingDisk::failed) << "the write did not reach the failing byte";
        EXPECT_EQ(read(folder + "/notes.txt"), r.after);
        EXPECT_EQ(read(folder + "/other.txt"), r.after);
        EXPECT_EQ(names_in(folder), (std::set<std::string>{"notes.txt", "other.txt"}));
        const std::string line = at(folder + "/notes.txt") +
                                 ": the save failed partway and the old content could not be written back: the "
                                 "file may hold part of each";
        const auto lines = posts.texts();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), r.posted ? 1 : 0) << testing::PrintToString(lines);
    }
}

// A name that holds a line feed cannot begin a console line of its own: the
// lines a save posts write its control characters as escapes.
TEST_F(FileWriters, ANameCannotBeginAConsoleLineOfItsOwn)
{
    tree_.folder("names");
    // No colon in it, which a path name takes for a separator.
    const std::string name = "pipe\nKiv forged line";
    ASSERT_EQ(mkfifo(at("names/" + name).c_str(), 0666), 0);
    // Read, so that a writer that opened it would write into it, not wait.
    const int reader = open(at("names/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        PostCapture posts;
        EXPECT_NE(w.write(posix_folder_id(at("names")), name.c_str(), 100), 0);
        const auto lines = posts.texts();
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line == at("names") + "/pipe\\nKiv forged line is a pipe or a socket, not a file: nothing written";
        })) << testing::PrintToString(lines);
    }
    close(reader);
}
