// file_ops_test.cpp: opening, creating, copying, moving, renaming and
// deleting files and folders, listing folders and finding bundle parts, on
// real items in a temporary folder.

#include <gtest/gtest.h>

#include "support/unprivileged.h"

#include "files/temp_tree.h"

#include <csignal>
#include <functional>
#include <pthread.h>
#include <sys/wait.h>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/kiv_internal.h"
#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "files/paths_internal.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/memory.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/sysfile.h"
#include "support/post_capture.h"

namespace {

// The types listing() is expected to give: kText for a .txt file, kFold for a folder, kExternal
// for a folder whose name ends in .kvo. An entry without a known type comes with 0.
const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kFold = KIV_FOURCC('f', 'o', 'l', 'd');
const t_fourcc kExternal = KIV_FOURCC('i', 'L', 'a', 'X');

// Each test gets its own folder under /tmp, known both as the path root_ and as the folder id
// folder_ that the calls under test take. The helpers take names relative to root_ and go to the
// system directly, so that a result is checked apart from the code that made it. They are public
// because the functions in the ErrorCase table reach them through a plain FileOpsTest pointer.
class FileOpsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        path_init();
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/kiv-fileops-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        folder_ = posix_folder_id(root_);
        // Registered folders have negative ids. Zero stands for a path name or the default folder,
        // and a positive number such as 12 is no folder these calls open.
        ASSERT_LT(folder_, 0);
    }
    void TearDown() override
    {
        // Tests leave items without write or read rights, and rm cannot empty a folder its owner
        // may not write to, so the rights are given back first.
        system(("chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'").c_str());
    }

    std::string at(const std::string& name) const { return root_ + "/" + name; }
    // An existing file is emptied and filled again, which keeps its mode. The ASSERT leaves just
    // this helper, not the test that called it.
    void write(const std::string& name, const std::string& text) const
    {
        FILE* f = fopen(at(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    std::string read(const std::string& name) const
    {
        FILE* f = fopen(at(name).c_str(), "rb");
        // A file that cannot be opened gives a text no test writes, so it differs from an empty
        // file, which gives "".
        if (!f)
            return "<missing>";
        std::string text;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
        return text;
    }
    bool exists(const std::string& name) const
    {
        struct stat st;
        // lstat looks at the name itself, so a dangling link counts as existing. To learn whether
        // something was made through a link, ask for the link's target by its own name.
        return lstat(at(name).c_str(), &st) == 0;
    }
    short mkfolder(const std::string& name) const
    {
        // This is EXPECT and not ASSERT because a fatal assertion can only return from a void
        // function, and this one returns the id.
        EXPECT_EQ(mkdir(at(name).c_str(), 0755), 0) << name;
        return posix_folder_id(at(name));
    }
    void link(const std::string& target, const std::string& name) const
    {
        // The target is stored as given: an absolute one needs at(), while a bare name is looked
        // up from the folder that holds the link.
        ASSERT_EQ(symlink(target.c_str(), at(name).c_str()), 0);
    }
    // Names in a folder other than "." and "..", to see that nothing is left behind.
    std::set<std::string> names_in(const std::string& name) const
    {
        std::set<std::string> out;
        // ls -A shows dot files too, so a hidden temporary would turn up. A folder that does not
        // exist gives an empty set, the same as an empty folder.
        std::string cmd = "ls -A '" + at(name) + "'";
        FILE* p = popen(cmd.c_str(), "r");
        char line[1024];
        while (p && fgets(line, sizeof line, p)) {
            std::string s(line);
            // fgets keeps the newline at the end of each name; it is dropped here.
            s.pop_back();
            out.insert(s);
        }
        if (p)
            pclose(p);
        return out;
    }
    // Items stay in the order path_foldernextfile gives them, unlike the set from names_in, so
    // tests that compare a listing check its order as well. A folder that cannot be opened gives
    // an empty list.
    std::vector<std::pair<std::string, t_fourcc>> listing(short path, long flags) const
    {
        std::vector<std::pair<std::string, t_fourcc>> out;
        t_folderstate* s = path_openfolder(path);
        if (!s)
            return out;
        char name[PATH_NAME_SIZE];
        t_fourcc type = 0;
        while (path_foldernextfile(s, &type, name, flags))
            out.emplace_back(name, type);
        path_closefolder(s);
        return out;
    }

    // Permissions do not bind root: as root the check runs in a child that
    // has given up its rights. The result is the check's count of failures.
    int unprivileged(const std::function<int()>& check) const
    {
        // mkdtemp makes the folder with mode 0700, which would shut out a child that is no longer
        // root before it reached the item under test.
        if (geteuid() == 0)
            chmod(root_.c_str(), 0777);
        // A check that runs in a child cannot change the test's variables, so it hands its
        // findings back as a number: 0 means that all its conditions held. What it does to files
        // is seen by the test afterwards.
        return run_unprivileged(check);
    }

    std::string root_;
    short folder_ = 0;
};

// ---- opening and creating ----

// Creating replaces what was there: a shorter content leaves no old tail.
// Opening a file to change it in place keeps it as it is.
TEST_F(FileOpsTest, CreatingAFileThatExistsEmptiesItAndOpeningToChangeItKeepsIt)
{
    write("keep.txt", "content");
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opencreatesysfile("keep.txt", folder_, &fh), 0);
    long eof = 0;
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    // The seven bytes of "content" are still there, so opening did not empty the file.
    EXPECT_EQ(eof, 7);
    sysfile_close(fh);
    EXPECT_EQ(read("keep.txt"), "content");

    ASSERT_EQ(path_createsysfile("keep.txt", folder_, kText, &fh), 0);
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    EXPECT_EQ(eof, 0);
    long n = 2;
    // Two bytes go where seven were. Had the file not been emptied, it would now read "abntent".
    EXPECT_EQ(sysfile_write(fh, &n, "ab"), 0);
    sysfile_close(fh);
    EXPECT_EQ(read("keep.txt"), "ab");
}

// A link of that name is refused, not followed, whether it names a file
// or nothing.
TEST_F(FileOpsTest, CreatingRefusesALinkOfThatName)
{
    mkfolder("outside");
    write("outside/victim.txt", "victim");
    link(at("outside/victim.txt"), "linked.txt");
    t_filehandle fh = nullptr;
    // Any error will do here; what counts is that no handle comes back and the victim keeps its
    // text.
    EXPECT_NE(path_createsysfile("linked.txt", folder_, kText, &fh), 0);
    EXPECT_EQ(fh, nullptr);
    // Opening to change must refuse as well, since a followed link would hand out the victim for
    // writing.
    EXPECT_NE(path_opencreatesysfile("linked.txt", folder_, &fh), 0);
    EXPECT_EQ(read("outside/victim.txt"), "victim");
}

TEST_F(FileOpsTest, NewFilesGetTheUsualModeThroughTheUmask)
{
    // The umask belongs to the whole process. It is set so that the result does not hang on the
    // shell's own, and put back for later tests. With 022, the usual 0666 becomes 0644.
    mode_t old = umask(022);
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("new.txt", folder_, kText, &fh), 0);
    long n = 3;
    EXPECT_EQ(sysfile_write(fh, &n, "abc"), 0);
    sysfile_close(fh);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(at("new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(read("new.txt"), "abc");
}

TEST_F(FileOpsTest, CreatingAtPathZeroTakesAPathName)
{
    mkfolder("docs");
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile(at("docs/made.txt").c_str(), 0, kText, &fh), 0);
    sysfile_close(fh);
    EXPECT_TRUE(exists("docs/made.txt"));

    // A volume name and colon before an absolute path lead to the same place as the path alone.
    ASSERT_EQ(path_createsysfile(("root:" + at("docs/colon.txt")).c_str(), 0, kText, &fh), 0);
    sysfile_close(fh);
    EXPECT_TRUE(exists("docs/colon.txt"));

    // A bare name goes to the default folder.
    short old_default = path_getdefault();
    // The default folder is shared by the whole process, so the old one is kept and set again at
    // the end of the test.
    path_setdefault(folder_, 0);
    ASSERT_EQ(path_createsysfile("bare.txt", 0, kText, &fh), 0);
    sysfile_close(fh);
    EXPECT_TRUE(exists("bare.txt"));
    // A name whose folder is missing is refused, never created elsewhere.
    fh = reinterpret_cast<t_filehandle>(1);
    // The handle was set to a value other than null just before, so the null below shows that the
    // failing call cleared it. The default folder is still folder_ here, which is why lost.txt is
    // looked for there: a name with a missing folder must not be cut down to its last part.
    EXPECT_EQ(path_createsysfile(at("nowhere/lost.txt").c_str(), 0, kText, &fh), -43);
    EXPECT_EQ(fh, nullptr);
    EXPECT_FALSE(exists("nowhere"));
    EXPECT_FALSE(exists("lost.txt"));
    path_setdefault(old_default, 0);
}

TEST_F(FileOpsTest, CreatingNeverFollowsAPlantedLink)
{
    mkfolder("outside");
    link(at("outside/victim.txt"), "planted.txt");   // dangling
    t_filehandle fh = nullptr;
    // A plain create follows a dangling link and makes the file it names, so the proof is that
    // outside/victim.txt does not come into being.
    EXPECT_NE(path_createsysfile("planted.txt", folder_, kText, &fh), 0);
    EXPECT_EQ(fh, nullptr);
    EXPECT_FALSE(exists("outside/victim.txt"));
}

// One failing call and the code it must give. run is a plain function pointer, so its lambda can
// capture nothing and gets the fixture and the folder id as arguments. The cases run in table
// order on the same folder, so what one leaves behind is there for the next.
struct ErrorCase {
    const char* what;
    short expected;
    short (*run)(FileOpsTest* t, short folder);
};

TEST_F(FileOpsTest, FailuresGiveTheCodesCallersTest)
{
    write("here.txt", "x");
    mkfolder("sub");
    const ErrorCase cases[] = {
        {"open missing", -43,
         [](FileOpsTest*, short f) {
             t_filehandle fh;
             return path_opensysfile("missing.txt", f, &fh, READ_PERM);
         }},
        {"open at path 0 of a name the default folder lacks", -43,
         [](FileOpsTest*, short) {
             t_filehandle fh;
             // here.txt exists in folder_, but path 0 looks in the default folder, so the answer
             // is that it is missing.
             return path_opensysfile("here.txt", 0, &fh, READ_PERM);
         }},
        {"open unregistered path", -1,
         [](FileOpsTest*, short) {
             t_filehandle fh;
             // The id is negative like a real one but belongs to no folder. That gives -1, while a
             // missing file in a known folder gives -43.
             return path_opensysfile("here.txt", -32000, &fh, READ_PERM);
         }},
        {"open collective volume", -1,
         [](FileOpsTest*, short) {
             t_filehandle fh;
             return path_opensysfile("here.txt", 12, &fh, READ_PERM);
         }},
        {"open a folder", FILE_ERR_NOTAFILE,
         [](FileOpsTest*, short f) {
             t_filehandle fh;
             return path_opensysfile("sub", f, &fh, READ_PERM);
         }},
        {"open resource fork", -1,
         [](FileOpsTest*, short f) {
             t_filehandle fh;
             // The file itself exists; asking for its resource fork fails all the same, with -1.
             return path_openressysfile("here.txt", f, &fh, READ_PERM);
         }},
        {"create resource fork", -1,
         [](FileOpsTest*, short f) {
             t_filehandle fh;
             return path_createressysfile("fork.txt", f, kText, &fh);
         }},
        {"delete missing", -43, [](FileOpsTest*, short f) { return path_deletefile("missing.txt", f); }},
        {"delete non-empty folder", -47, [](FileOpsTest* t, short f) {
             // The item is written first so that the folder is not empty: path_deletefile then
             // refuses it with -47, where path_deletefolder would remove it with its content.
             t->write("sub/inner", "x");
             return path_deletefile("sub", f);
         }},
        {"copy missing", -43, [](FileOpsTest*, short f) { return path_copyfile(f, "missing.txt", f, "x"); }},
        {"move missing", -43, [](FileOpsTest*, short f) { return path_movefile(f, "missing.txt", f, "x"); }},
        {"folder over a file", -48, [](FileOpsTest*, short f) {
             short out = 0;
             return path_createfolder(f, "here.txt", &out);
         }},
        {"read past the end", -39, [](FileOpsTest*, short f) {
             t_filehandle fh;
             // If the file cannot be opened, -999 keeps that failure from passing as the expected
             // -39.
             if (path_opensysfile("here.txt", f, &fh, READ_PERM))
                 return (short)-999;
             char buf[8];
             // here.txt holds one byte and eight are asked for, so the read runs into the end of
             // the file.
             long n = sizeof buf;
             short err = (short)sysfile_read(fh, &n, buf);
             sysfile_close(fh);
             return err;
         }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.run(this, folder_), c.expected) << c.what;
}

TEST_F(FileOpsTest, AReadOnlyFolderRefusesNewFilesAsReadOnly)
{
    short ro = mkfolder("locked");
    write("here.txt", "x");
    chmod(at("locked").c_str(), 0555);
    // Each comparison adds 1 when its call gave something other than -5000, so 0 means that all
    // three were refused as read-only. The source of the copy lies outside the locked folder and
    // can be read, which leaves the folder's mode as the reason.
    EXPECT_EQ(unprivileged([&] {
                  t_filehandle fh = nullptr;
                  short out = 0;
                  return (path_createsysfile("new.txt", ro, kText, &fh) != -5000) +
                         (path_createfolder(ro, "sub", &out) != -5000) +
                         (path_copyfile(folder_, "here.txt", ro, "x") != -5000);
              }),
              0);
    EXPECT_TRUE(names_in("locked").empty());
}

TEST_F(FileOpsTest, ANewFileTakesTheRememberedFilesDates)
{
    write("old.txt", "old");
    // The first entry is the access time, the second the modification time that is checked below.
    struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, at("old.txt").c_str(), times, 0), 0);
    // The file is remembered until the call with a null name further down clears it, so a test
    // that sets it must also clear it or later files would take its dates.
    path_setexistingfile("old.txt", folder_);
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("new.txt", folder_, kText, &fh), 0);
    sysfile_close(fh);
    path_setexistingfile(nullptr, folder_);
    struct stat st;
    ASSERT_EQ(stat(at("new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1500000000);

    // Cleared, the next file keeps its own dates.
    ASSERT_EQ(path_createsysfile("newer.txt", folder_, kText, &fh), 0);
    sysfile_close(fh);
    ASSERT_EQ(stat(at("newer.txt").c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 1500000000);
}

// ---- copy, move, rename, delete ----

TEST_F(FileOpsTest, CopyReplacesTheTargetAndKeepsTheSource)
{
    short dest = mkfolder("dest");
    write("a.txt", "new content");
    write("dest/b.txt", "old");
    ASSERT_EQ(path_copyfile(folder_, "a.txt", dest, "b.txt"), 0);
    EXPECT_EQ(read("dest/b.txt"), "new content");
    EXPECT_EQ(read("a.txt"), "new content");
    // The single name shows that no temporary from the replacing is left beside the target.
    EXPECT_EQ(names_in("dest"), (std::set<std::string>{"b.txt"}));

    // A link planted under the target's name is replaced, not written through.
    write("outside.txt", "untouched");
    link(at("outside.txt"), "dest/c.txt");
    // Had the copy opened c.txt for writing, the text would have gone into outside.txt. lstat
    // shows that the name now holds a plain file and not the link.
    ASSERT_EQ(path_copyfile(folder_, "a.txt", dest, "c.txt"), 0);
    struct stat st;
    ASSERT_EQ(lstat(at("dest/c.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read("outside.txt"), "untouched");
}

TEST_F(FileOpsTest, CopiesAndMovesToANewNameNeverReplaceAnything)
{
    using Op = short (*)(short, const char*, short, const char*);
    // The same checks run for both calls. They differ in whether the source is gone after a
    // success, which is what moves says.
    const struct {
        const char* what;
        Op op;
        bool moves;
    } ops[] = {{"copy", path_copynewfile, false}, {"move", path_movenewfile, true}};
    for (const auto& o : ops) {
        SCOPED_TRACE(o.what);
        // The first round leaves its files in dest, where b.txt and sub would be in the way of the
        // second, so both folders are made anew. With -f, rm does not mind that they are missing
        // in the first round.
        system(("rm -rf '" + at("dest") + "' '" + at("src") + "'").c_str());
        short src = mkfolder("src");
        short dest = mkfolder("dest");
        write("src/a.txt", "ours");
        write("dest/a.txt", "theirs");
        write("src/b.txt", "bee");
        mkfolder("src/sub");
        write("src/sub/c.txt", "sea");
        // A dangling link under the name is taken too: nothing is made through it.
        ASSERT_EQ(symlink(at("nowhere.txt").c_str(), at("dest/d.txt").c_str()), 0);
        write("src/d.txt", "dee");

        EXPECT_EQ(o.op(src, "a.txt", dest, "a.txt"), FILE_ERR_EXISTS);
        EXPECT_EQ(o.op(src, "d.txt", dest, "d.txt"), FILE_ERR_EXISTS);
        EXPECT_EQ(o.op(src, "b.txt", dest, "b.txt"), 0);
        EXPECT_EQ(o.op(src, "sub", dest, "sub"), 0);
        EXPECT_EQ(read("dest/a.txt"), "theirs");
        // A refused move must leave its source in place too, or the file would be lost.
        EXPECT_EQ(read("src/a.txt"), "ours");
        EXPECT_FALSE(exists("nowhere.txt"));
        EXPECT_EQ(read("dest/b.txt"), "bee");
        EXPECT_EQ(read("dest/sub/c.txt"), "sea");
        EXPECT_EQ(exists("src/b.txt"), !o.moves);
        EXPECT_EQ(exists("src/sub"), !o.moves);
        // No hidden copy is left behind.
        EXPECT_EQ(names_in("dest"), (std::set<std::string>{"a.txt", "b.txt", "d.txt", "sub"}));
    }
}

TEST_F(FileOpsTest, AFailedCopyReportsItsErrorAndKeepsTheTarget)
{
    short dest = mkfolder("dest");
    write("big.txt", std::string(200000, 'x'));
    write("dest/big.txt", "precious");
    // A file-size limit makes the write fail part way, as a full disk does.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // The source has 200000 bytes and the limit is 65536, so the copy fails after part of it is
    // written. Just the soft limit is lowered, because raising it again up to the hard one needs
    // no rights.
    small.rlim_cur = 65536;
    // Writing past the limit sends SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write return an error instead.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    short err = path_copyfile(folder_, "big.txt", dest, "big.txt");
    // The limit holds for every file the process writes, so it goes back before the results are
    // looked at.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(err, FILE_ERR_DISKFULL);
    EXPECT_EQ(read("dest/big.txt"), "precious");
    // The half-written copy has been removed; the name left is that of the old target, content
    // unchanged.
    EXPECT_EQ(names_in("dest"), (std::set<std::string>{"big.txt"}));
}

TEST_F(FileOpsTest, AnUnreadableSourceKeepsTheTarget)
{
    mkfolder("dest");
    // The folder and the target are open to everyone, so the source that cannot be read is the one
    // thing that can stop the copy. A copy that emptied its target before opening the source would
    // lose "precious".
    chmod(at("dest").c_str(), 0777);
    write("secret.txt", "s");
    chmod(at("secret.txt").c_str(), 0);
    write("dest/secret.txt", "precious");
    chmod(at("dest/secret.txt").c_str(), 0666);
    short dest = posix_folder_id(at("dest"));
    EXPECT_EQ(unprivileged([&] { return path_copyfile(folder_, "secret.txt", dest, "secret.txt") != -5000; }), 0);
    EXPECT_EQ(read("dest/secret.txt"), "precious");
    EXPECT_EQ(names_in("dest"), (std::set<std::string>{"secret.txt"}));
}

TEST_F(FileOpsTest, CopyingALinkCopiesTheLink)
{
    short dest = mkfolder("dest");
    write("target.txt", "t");
    link("target.txt", "link.txt");
    ASSERT_EQ(path_copyfile(folder_, "link.txt", dest, "link.txt"), 0);
    char buf[64] = {};
    // readlink adds no terminating zero. The buffer starts out zeroed and its last byte is held
    // back, so buf is a proper string.
    ASSERT_GT(readlink(at("dest/link.txt").c_str(), buf, sizeof buf - 1), 0);
    // The link's text is copied as it stands: the relative name is not turned into a path back to
    // the source's folder.
    EXPECT_STREQ(buf, "target.txt");
}

TEST_F(FileOpsTest, MoveReplacesAndRenameRefusesTo)
{
    short dest = mkfolder("dest");
    write("a.txt", "a");
    write("dest/a2.txt", "old");
    ASSERT_EQ(path_movefile(folder_, "a.txt", dest, "a2.txt"), 0);
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_EQ(read("dest/a2.txt"), "a");

    // A file moved over a folder of that name replaces it.
    write("b.txt", "b");
    mkfolder("dest/b.txt");
    write("dest/b.txt/inner", "i");
    // A plain rename cannot put a file over a folder, and this folder is not even empty, so the
    // move has to clear it out of the way. The names below show that it was not just set aside.
    ASSERT_EQ(path_movefile(folder_, "b.txt", dest, "b.txt"), 0);
    EXPECT_EQ(read("dest/b.txt"), "b");
    EXPECT_EQ(names_in("dest"), (std::set<std::string>{"a2.txt", "b.txt"}));

    write("x.txt", "x");
    write("y.txt", "y");
    EXPECT_EQ(path_renamefile("x.txt", folder_, "y.txt"), FILE_ERR_EXISTS);
    EXPECT_EQ(read("x.txt"), "x");
    EXPECT_EQ(read("y.txt"), "y");
    ASSERT_EQ(path_renamefile("x.txt", folder_, "z.txt"), 0);
    EXPECT_EQ(read("z.txt"), "x");
    // Names that differ in case alone must not count as the same name already taken.
    ASSERT_EQ(path_renamefile("z.txt", folder_, "Z.txt"), 0);
    EXPECT_EQ(read("Z.txt"), "x");
    // A new name with a slash would move the file to another folder, so it is refused.
    EXPECT_EQ(path_renamefile("Z.txt", folder_, "a/b"), -1);
}

TEST_F(FileOpsTest, DeletingALinkLeavesItsTarget)
{
    write("target.txt", "t");
    mkfolder("targetdir");
    link(at("target.txt"), "link.txt");
    link(at("targetdir"), "dirlink");
    ASSERT_EQ(path_deletefile("link.txt", folder_), 0);
    // Also while aliases are resolved: the link goes, never its target.
    g_kiv_resolvealias = 1;
    // The switch is global. The result is kept first and the switch put back before anything is
    // checked, so that later steps and tests run without it.
    short err = path_deletefile("dirlink", folder_);
    g_kiv_resolvealias = 0;
    EXPECT_EQ(err, 0);
    EXPECT_FALSE(exists("link.txt"));
    EXPECT_FALSE(exists("dirlink"));
    EXPECT_EQ(read("target.txt"), "t");
    EXPECT_TRUE(exists("targetdir"));
}

TEST_F(FileOpsTest, OverwriteReplacesTheTargetsContent)
{
    write("src.txt", "fresh");
    write("dst.txt", "stale content");
    PostCapture cap;
    // Writing a file over itself succeeds and must keep it: the next call still needs its content.
    EXPECT_EQ(path_overwritefile("src.txt", folder_, "src.txt", kText), 0);
    ASSERT_EQ(path_overwritefile("src.txt", folder_, "dst.txt", kText), 0);
    EXPECT_EQ(read("dst.txt"), "fresh");
    // The source is still there after the call before, and a target that does not exist yet is
    // created.
    ASSERT_EQ(path_overwritefile("src.txt", folder_, "created.txt", kText), 0);
    EXPECT_EQ(read("created.txt"), "fresh");
    chmod(at("dst.txt").c_str(), 0640);
    write("src.txt", "fresher");
    ASSERT_EQ(path_overwritefile("src.txt", folder_, "dst.txt", kText), 0);
    struct stat st;
    ASSERT_EQ(stat(at("dst.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);   // the replaced file keeps its mode
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(names_in(""), (std::set<std::string>{"src.txt", "dst.txt", "created.txt"}));

    // The missing source is noticed before the target is touched, so dst.txt keeps "fresher", and
    // one message names the file and the error.
    EXPECT_EQ(path_overwritefile("missing.txt", folder_, "dst.txt", kText), -43);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"missing.txt: error -43 renaming file"});
    EXPECT_EQ(read("dst.txt"), "fresher");
}

TEST_F(FileOpsTest, OverwritingAReadOnlyTargetSaysSo)
{
    write("src.txt", "fresh");
    write("dst.txt", "kept");
    chmod(at("src.txt").c_str(), 0644);
    chmod(at("dst.txt").c_str(), 0444);
    EXPECT_EQ(unprivileged([&] {
                  // The capture has to stand inside the check: messages posted in a child process
                  // would not reach one made in the test. The folder lets the user replace names,
                  // so the refusal must come from the target's own mode, 0444.
                  PostCapture cap;
                  short err = path_overwritefile("src.txt", folder_, "dst.txt", kText);
                  return (err != -5000) +
                         (cap.texts() != std::vector<std::string>{"dst.txt: file is read-only"});
              }),
              0);
    EXPECT_EQ(read("dst.txt"), "kept");
}

TEST_F(FileOpsTest, SetPermissionsChangesTheModeBits)
{
    write("f.txt", "x");
    ASSERT_EQ(path_setpermissions(folder_, "f.txt", 0600), 0);
    struct stat st;
    ASSERT_EQ(stat(at("f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(path_setpermissions(folder_, "missing", 0600), -43);
}

// ---- folders ----

TEST_F(FileOpsTest, CreateFolderKeepsAndCreateNewFolderEmpties)
{
    short made = 0;
    ASSERT_EQ(path_createfolder(folder_, "box", &made), 0);
    EXPECT_LT(made, 0);
    write("box/item", "x");
    short again = 0;
    ASSERT_EQ(path_createfolder(folder_, "box", &again), 0);
    // The same folder gives the same id both times, so ids can be compared to tell whether two
    // paths are one folder.
    EXPECT_EQ(again, made);
    EXPECT_TRUE(exists("box/item"));
    short fresh = 0;
    ASSERT_EQ(path_createnewfolder(folder_, "box", &fresh), 0);
    EXPECT_LT(fresh, 0);
    EXPECT_TRUE(names_in("box").empty());
}

TEST_F(FileOpsTest, DeleteFolderRemovesNestedItemsButNotWhatLinksPointTo)
{
    mkfolder("keep");
    write("keep/file.txt", "k");
    short tree = mkfolder("tree");
    mkfolder("tree/a");
    mkfolder("tree/a/b");
    write("tree/a/b/deep.txt", "d");
    write("tree/top.txt", "t");
    link(at("keep"), "tree/a/tokeep");
    link(at("keep/file.txt"), "tree/filelink");
    // With a null name the folder of the id itself is deleted; with a name, the item of that name
    // inside it. A walk that followed tokeep would have deleted keep/file.txt.
    ASSERT_EQ(path_deletefolder(tree, nullptr), 0);
    EXPECT_FALSE(exists("tree"));
    EXPECT_EQ(read("keep/file.txt"), "k");

    // A subfolder by name, and a name that is a link to a folder.
    mkfolder("tree2");
    write("tree2/x", "x");
    link(at("keep"), "keeplink");
    EXPECT_EQ(path_deletefolder(folder_, "tree2"), 0);
    EXPECT_EQ(path_deletefolder(folder_, "keeplink"), 0);
    EXPECT_FALSE(exists("tree2"));
    EXPECT_FALSE(exists("keeplink"));
    EXPECT_EQ(read("keep/file.txt"), "k");
}

TEST_F(FileOpsTest, RecursiveCopyCopiesNestedFilesAndLinksAsLinks)
{
    mkfolder("outside");
    write("outside/big.txt", "outside");
    short src = mkfolder("src");
    mkfolder("src/nested");
    write("src/nested/n.txt", "n");
    write("src/top.txt", "t");
    link(at("outside"), "src/out");
    short dest = 0;
    ASSERT_EQ(path_copyfolder(src, folder_, "copy", 1, &dest), 0);
    // dest receives the id of the folder that was made, not of the one it was put in.
    EXPECT_EQ(dest, posix_folder_id(at("copy")));
    EXPECT_EQ(read("copy/nested/n.txt"), "n");
    EXPECT_EQ(read("copy/top.txt"), "t");
    struct stat st;
    ASSERT_EQ(lstat(at("copy/out").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names_in("outside"), (std::set<std::string>{"big.txt"}));

    // Copying again replaces; merging keeps what only the destination has.
    write("copy/only-here.txt", "h");
    // The merge goes before the second copy, because the copy clears the destination and would
    // take only-here.txt with it.
    ASSERT_EQ(path_mergefolder(src, folder_, "copy", 1, &dest), 0);
    EXPECT_TRUE(exists("copy/only-here.txt"));
    ASSERT_EQ(path_copyfolder(src, folder_, "copy", 0, &dest), 0);
    EXPECT_FALSE(exists("copy/only-here.txt"));
    EXPECT_EQ(read("copy/nested/n.txt"), "n");   // whole, through the item copy
}

// A copy of a tree as deep as a path can name, on a thread with a small
// stack: a walk that took a stack frame a folder would run it out.
struct deep_copy {
    // from and into are the folder ids for the copy. The thread reports through result, which the
    // test starts at -1, so that a call that did not succeed cannot pass for one that did.
    short from;
    short into;
    short result;
};

void* copy_on_small_stack(void* arg)
{
    auto* c = static_cast<deep_copy*>(arg);
    c->result = path_copyfile(c->from, "deep", c->into, "copy");
    return nullptr;
}

TEST_F(FileOpsTest, ATreeAsDeepAsAPathAllowsIsCopiedWithoutAFrameAFolder)
{
    std::string rel = "deep";
    // The loop makes deep and 1500 folders below it, and adds "/d" once more after the last.
    // Cutting two characters brings rel back to the deepest folder: 4 + 1500 * 2 = 3004
    // characters, which with the root and the file name stays below the system's limit of 4096 for
    // a path.
    for (int i = 0; i <= 1500; i++, rel += "/d")
        ASSERT_EQ(mkdir(at(rel).c_str(), 0755), 0) << i;
    rel.resize(rel.size() - 2);
    write(rel + "/bottom.txt", "b");
    deep_copy c{folder_, folder_, -1};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // 256 KiB shared among 1501 folders is about 174 bytes for each, too little for a frame that
    // holds even one file name buffer.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, copy_on_small_stack, &c), 0);
    // c lives on this function's stack and is written by the thread, so the join must come before
    // c is read or goes away.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(c.result, 0);
    // Without its first four characters, "deep", rel is the chain of "/d" that must now hang below
    // copy.
    EXPECT_EQ(read("copy" + rel.substr(4) + "/bottom.txt"), "b");
}

TEST_F(FileOpsTest, CopyingAFolderIntoItselfStops)
{
    short src = mkfolder("src");
    write("src/a.txt", "a");
    short dest = 0;
    // The new folder lies inside the one being read. A walk that took it for part of the source
    // would copy inner into inner without end.
    ASSERT_EQ(path_copyfolder(src, src, "inner", 1, &dest), 0);
    EXPECT_EQ(read("src/inner/a.txt"), "a");
    EXPECT_FALSE(exists("src/inner/inner"));
    // Replacing the source's own folder would delete the source.
    short parent = 0;
    EXPECT_EQ(path_copyfolder(src, folder_, "src", 1, &parent), -1);
    EXPECT_EQ(read("src/a.txt"), "a");
    // Unlike path_copyfolder above, path_copyfile refuses to put a folder inside itself.
    EXPECT_EQ(path_copyfile(folder_, "src", src, "again"), -1);
}

// ---- listing ----

TEST_F(FileOpsTest, ListingSkipsHiddenEntriesAndTypesPackages)
{
    short list = mkfolder("list");
    write("list/.DS_Store", "x");
    write("list/.hidden", "h");
    write("list/a.txt", "a");
    mkfolder("list/sub");
    mkfolder("list/synth.kvo");
    using Items = std::vector<std::pair<std::string, t_fourcc>>;
    // .DS_Store is left out, while another dot file is listed with type 0. The flag in the second
    // listing changes nothing but the type of the package.
    EXPECT_EQ(listing(list, 0), (Items{{".hidden", 0}, {"a.txt", kText}, {"sub", kFold}, {"synth.kvo", kExternal}}));
    EXPECT_EQ(listing(list, PATH_REPORTPACKAGEASFOLDER),
              (Items{{".hidden", 0}, {"a.txt", kText}, {"sub", kFold}, {"synth.kvo", kFold}}));

    t_folderstate* s = path_openfolder(list);
    ASSERT_NE(s, nullptr);
    char name[PATH_NAME_SIZE];
    // The type pointer may be null when just the names are wanted.
    while (path_foldernextfile(s, nullptr, name, 0)) {
    }
    // sub counts as a subfolder and the package synth.kvo does not.
    EXPECT_EQ(s->s_subfolders, 1);
    // Four items were given out, but the folder holds five: the index counts the skipped .DS_Store
    // too.
    EXPECT_EQ(s->s_index, 5);
    // Asking again after the end gives 0 once more.
    EXPECT_EQ(path_foldernextfile(s, nullptr, name, 0), 0);
    path_closefolder(s);

    EXPECT_EQ(path_openfolder(12), nullptr);
    EXPECT_EQ(path_openfolder(-32000), nullptr);
}

TEST_F(FileOpsTest, AliasesAreListedAsThemselvesUnlessResolved)
{
    short list = mkfolder("list");
    mkfolder("real");
    link(at("real"), "list/alias");
    mkfolder("real.kvo");
    link(at("real.kvo"), "list/bundle");
    using Items = std::vector<std::pair<std::string, t_fourcc>>;
    EXPECT_EQ(listing(list, PATH_NOALIASRESOLUTION), (Items{{"alias", 0}, {"bundle", 0}}));
    // Resolved, the items are what the links name.
    g_kiv_resolvealias = 1;
    // The names stay those of the links; just the types come from what they point to.
    Items resolved = listing(list, 0);
    g_kiv_resolvealias = 0;
    EXPECT_EQ(resolved, (Items{{"alias", kFold}, {"bundle", kExternal}}));
}

// ---- bundles ----

TEST_F(FileOpsTest, BundlePartsAreFoundInsideTheBundle)
{
    mkfolder("synth.kvo");
    mkfolder("synth.kvo/Contents");
    short linuxdir = mkfolder("synth.kvo/Contents/Linux");
    short resources = mkfolder("synth.kvo/Contents/Resources");
    write("synth.kvo/Contents/Linux/engine.so", "elf");
    write("synth.kvo/Contents/Info.plist",
          "<plist><dict><key>CFBundleExecutable</key><string>engine</string></dict></plist>");
    write("synth.kvo/Contents/Resources/synth.rsrc", "r");
    write("synth.kvo/Contents/Resources/b.txt", "b");
    mkfolder("synth.kvo/Contents/Resources/folder");

    char name[PATH_NAME_SIZE];
    short path = 0;
    // The plist names "engine" without an ending, and the file found for it in Contents/Linux is
    // engine.so. The path handed back is the folder that holds the file, not the bundle.
    ASSERT_EQ(path_getbundleexecutable("synth.kvo", folder_, name, &path), 0);
    EXPECT_STREQ(name, "engine.so");
    EXPECT_EQ(path, linuxdir);
    ASSERT_EQ(path_getbundleresfile("synth.kvo", folder_, name, &path), 0);
    EXPECT_STREQ(name, "synth.rsrc");
    EXPECT_EQ(path, resources);
    ASSERT_EQ(path_getbundleplist("synth.kvo", folder_, name, &path), 0);
    EXPECT_STREQ(name, "Info.plist");

    t_symbol** names = nullptr;
    long count = 0;
    short respath = 0;
    ASSERT_EQ(path_getbundlenamedresfiles("synth.kvo", folder_, &names, &count, &respath), 0);
    // The subfolder in Resources is not counted. The files come sorted by name, although
    // synth.rsrc was written first.
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0]->name, "b.txt");
    EXPECT_STREQ(names[1]->name, "synth.rsrc");
    EXPECT_EQ(respath, resources);
    // The caller frees the array. The symbols it points to are not freed here.
    sysmem_freeptr(names);

    // A bundle that does not exist gives -1, not the -43 of a missing file.
    EXPECT_EQ(path_getbundleexecutable("missing.kvo", folder_, name, &path), -1);
}

}  // namespace
