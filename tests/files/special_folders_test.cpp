// special_folders_test.cpp: the user's folders under a home of the test's
// own, the private temporary folder and temporary copies, and support
// folders found by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "files/pathlists_internal.h"
#include "files/temp_tree.h"
#include "kiv/classes.h"
#include "kiv/fileinfo.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "platform/fsref.h"
#include "support/post_capture.h"
#include "support/unprivileged.h"

namespace {

// Points HOME and XDG_CONFIG_HOME into a tree of the test's own and puts
// them back afterwards, so the user's real folders are never touched.
class SpecialFolders : public ::testing::Test {
protected:
    // Each variable is saved before it is changed, because TearDown can only put back what was
    // recorded here. Only the home folder is created; config_ is merely a name under it, so a test
    // that needs the folder to exist makes it itself.
    void SetUp() override
    {
        for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* old = getenv(var);
            // An unset variable is recorded with had false, apart from one set to the empty
            // string, so TearDown can unset it again. The value is copied into a std::string
            // because the pointer from getenv may not survive the later setenv.
            saved_.push_back({var, old ? old : "", old != nullptr});
        }
        home_ = tree.folder("home");
        config_ = home_ + "/.config";
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // The last word of this identifier, Kiv, gives the area name temp64-Kiv that the tests
        // below look for under config_.
        path_settempidentifier("org.kiv.Kiv");
    }
    void TearDown() override
    {
        // Temporary files go first, while the test's identifier and environment are still in
        // force; resetting those comes after.
        path_deletetempfiles();
        path_settempidentifier(nullptr);
        for (const auto& v : saved_) {
            if (v.had)
                setenv(v.name, v.value.c_str(), 1);
            else
                unsetenv(v.name);
        }
    }

    // Gives the path id of an existing folder, or 0 when the lookup fails or leaves a leaf name
    // over, as it would for a file. The leaf starts as "?" so that a call which never writes it
    // also counts as a failure.
    static short id(const std::string& posix)
    {
        short path = 0;
        char leaf[PATH_NAME_SIZE] = "?";
        if (path_frompathname(posix.c_str(), &path, leaf) || leaf[0])
            return 0;
        return path;
    }

    // The folder's real path, and a name in it.
    static std::string native(short path, const char* name = "")
    {
        // An id without a path object, or whose reference yields no path, gives the empty string
        // rather than a null pointer that std::string could not take.
        t_pathobject* p = path_indexlookup(path);
        if (!p || !fsref_path(&p->p_ref))
            return "";
        std::string folder = fsref_path(&p->p_ref);
        return *name ? folder + "/" + name : folder;
    }

    // stat follows links, so a link to a folder counts as a folder too.
    static bool is_folder(const std::string& p)
    {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    // A file that cannot be opened reads as the empty string, so comparing with non-empty text
    // also proves that the file exists.
    static std::string read(const std::string& p)
    {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempTree tree;
    std::string home_, config_;

private:
    struct Saved { const char* name; std::string value; bool had; };
    std::vector<Saved> saved_;
};

TEST_F(SpecialFolders, UserFoldersComeFromTheHomeAndTheUserDirs)
{
    tree.folder("home/.config");
    // The entry uses $HOME, which must be expanded to the test's home. It names only the desktop;
    // documents have no entry here.
    std::ofstream(config_ + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                               << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    EXPECT_EQ(path_userfolder(), id(home_));
    // Missing folders are not made up...
    EXPECT_EQ(path_desktopfolder(), 0);
    EXPECT_EQ(path_userdocfolder(), 0);
    tree.folder("home/Schreibtisch");
    // The same call gave 0 a moment ago, so a folder that appears later has to be noticed.
    short desktop = path_desktopfolder();
    EXPECT_NE(desktop, 0);
    EXPECT_EQ(desktop, id(home_ + "/Schreibtisch"));
    // ...except the user's Kiv folder, which brings Documents (no entry for
    // it: the usual name) along.
    short kiv = path_userkivfolder();
    EXPECT_NE(kiv, 0);
    EXPECT_EQ(native(kiv), home_ + "/Documents/Kiv");
    EXPECT_EQ(native(path_userdocfolder()), home_ + "/Documents");
    EXPECT_EQ(path_userkivfolder(), kiv);
}

TEST_F(SpecialFolders, KivFolderThatCannotBeMadeIsReported)
{
    tree.folder("home/Documents");
    // Documents exists already, so the only step that can fail is making Kiv, whose name is taken
    // by a plain file.
    tree.file("home/Documents/Kiv", "a file in the way");
    PostCapture cap;
    EXPECT_EQ(path_userkivfolder(), 0);
    // The whole list is compared, so a second or different message fails the test as well.
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"could not create 'Kiv' folder in the documents folder (-48)"});
}

struct WordCase { const char* identifier; const char* name; };

TEST_F(SpecialFolders, TemporaryAreaIsNamedAfterTheIdentifiersLastWord)
{
    // The word is what follows the last dot, or the whole identifier if it has none; null and
    // empty take the default. Lengths count bytes: the 20 letters up to t are kept, while the 21
    // up to u are cut to the 19 ending in s. In the last row the letter a plus a two-byte
    // combining mark becomes one two-byte character.
    const WordCase cases[] = {
        {"org.kiv.Kiv", "temp64-Kiv"},
        {nullptr, "temp64-Zentoramic"},
        {"", "temp64-Zentoramic"},
        {"Plain", "temp64-Plain"},
        {"com.x.abcdefghijklmnopqrst", "temp64-abcdefghijklmnopqrst"},   // 20 bytes stay whole
        {"com.x.abcdefghijklmnopqrstu", "temp64-abcdefghijklmnopqrs"},   // 21 keep 19
        {"org.x.Ka\xcc\x88se", "temp64-K\xc3\xa4se"},                    // composed form
    };
    for (const auto& c : cases) {
        char name[256];
        path_tempfoldername(c.identifier, name);
        EXPECT_STREQ(name, c.name) << (c.identifier ? c.identifier : "(none)");
    }
}

TEST_F(SpecialFolders, TemporaryFolderIsPrivateToThisInstance)
{
    const std::string area = config_ + "/Kiv/temp64-Kiv";
    // mkdir makes one level at a time, so the parents come first. Mode 0700 keeps the area
    // acceptable, since one that others can write is refused.
    for (const char* f : {"/.config", "/.config/Kiv", "/.config/Kiv/temp64-Kiv"})
        mkdir((home_ + f).c_str(), 0700);
    // A running instance's folder (our parent is alive) and a finished one's.
    const std::string live = area + "/" + std::to_string((long)getppid()) + "-live00";
    mkdir(live.c_str(), 0700);
    std::ofstream(live + "/keep.txt") << "theirs";
    // A child that exits at once supplies the id of a finished process. _exit skips the exit
    // handlers and stream flushing inherited from the test program.
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    // Until it is waited for, the child remains as a zombie and its id would still look alive.
    waitpid(gone, nullptr, 0);
    const std::string stale = area + "/" + std::to_string((long)gone) + "-old000";
    mkdir(stale.c_str(), 0700);
    std::ofstream(stale + "/left.txt") << "left over";

    short temp = path_tempfolder();
    ASSERT_NE(temp, 0);
    const std::string mine = native(temp);
    // rfind with start 0 can match only at the beginning, so this checks the prefix: the area, a
    // slash, this process's id and a dash.
    EXPECT_EQ(mine.rfind(area + "/" + std::to_string((long)getpid()) + "-", 0), 0u) << mine;
    struct stat st;
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read(live + "/keep.txt"), "theirs");
    // The stale folder held a file, so clearing it means emptying it first.
    EXPECT_FALSE(is_folder(stale));

    EXPECT_EQ(path_tempfolder(), temp);
    // rmdir removes only an empty folder. With it gone, the id handed out before no longer leads
    // anywhere, and the next call has to make a folder again instead of repeating the old answer.
    rmdir(mine.c_str());
    short again = path_tempfolder();
    EXPECT_NE(again, 0);
    EXPECT_TRUE(is_folder(native(again)));
    EXPECT_TRUE(is_folder(live));
}

struct CopyCase { const char* source; const char* pattern; };

TEST_F(SpecialFolders, TemporaryCopiesTakeAUniqueNameWithTheSourcesSuffix)
{
    // The suffix runs from the last dot, so archive.tar.gz keeps only .gz and .hidden is all
    // suffix. A name without a dot still gets a bare dot at the end.
    const CopyCase cases[] = {
        {"image.png", "u[0-9]{9}\\.png"},
        {".hidden", "u[0-9]{9}\\.hidden"},
        {"plain", "u[0-9]{9}\\."},
        {"archive.tar.gz", "u[0-9]{9}\\.gz"},
    };
    tree.folder("src");
    short src = id(tree.path("src"));
    for (const auto& c : cases) {
        // Each source file contains its own name, so reading the copy back shows that the right
        // file was copied.
        tree.file(std::string("src/") + c.source, c.source);
        char name[PATH_NAME_SIZE], made[256];
        strcpy(name, c.source);
        short out = 0;
        ASSERT_EQ(path_copytotempfile(src, name, &out, made), 0) << c.source;
        EXPECT_EQ(out, path_tempfolder());
        EXPECT_TRUE(std::regex_match(made, std::regex(c.pattern))) << made;
        EXPECT_EQ(read(native(out, made)), c.source);
    }
}

TEST_F(SpecialFolders, DeletingTemporaryFilesTakesOnlyTheRecordedOnes)
{
    tree.folder("src");
    tree.file("src/data.txt", "payload");
    short src = id(tree.path("src"));
    char name[] = "data.txt";
    char first[256], second[256];
    short out = 0;
    ASSERT_EQ(path_copytotempfile(src, name, &out, first), 0);
    ASSERT_EQ(path_copytotempfile(src, name, &out, second), 0);
    EXPECT_STRNE(first, second);
    // This file lies in the same folder but was not made by path_copytotempfile, so it is not on
    // record and has to survive.
    const std::string unrecorded = native(out, "someone-elses.txt");
    std::ofstream(unrecorded) << "stays";
    path_deletetempfiles();
    EXPECT_FALSE(path_exists(out, first));
    EXPECT_FALSE(path_exists(out, second));
    EXPECT_EQ(read(unrecorded), "stays");
    EXPECT_EQ(read(tree.path("src/data.txt")), "payload");
}

TEST_F(SpecialFolders, CopyOfAMissingFileFailsAndStillGivesTheFolder)
{
    tree.folder("src");
    char name[] = "missing.txt";
    char made[256] = "";
    short out = 0;
    // The folder is filled in even though the copy returns -1. The made name is not checked after
    // a failure.
    EXPECT_EQ(path_copytotempfile(id(tree.path("src")), name, &out, made), -1);
    EXPECT_EQ(out, path_tempfolder());
}

TEST_F(SpecialFolders, OutsideABundleTheRunningCodesFolderIsTheApplicationFolder)
{
    // The test binary stands for the bundle: no Resources folder beside it.
    short resources = 1;
    EXPECT_EQ(path_getappresourcespath(&resources), -1);
    t_pathobject holder;
    ASSERT_EQ(path_tobra_apppath(&holder), 0);
    // The holder is compared by its id, which ties the two ways of asking for the application
    // folder together.
    EXPECT_EQ(holder.p_id, path_getapppath());
}

class SupportFolders : public SpecialFolders {
protected:
    // The global search list is set aside and replaced by an empty one, so lookups through it see
    // only the folders a test adds.
    void SetUp() override
    {
        SpecialFolders::SetUp();
        saved_ = g_pathlist_search;
        g_pathlist_search = nullptr;
    }
    void TearDown() override
    {
        // The test's own list is freed before the saved pointer returns; in the other order the
        // original list would be freed.
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved_;
        SpecialFolders::TearDown();
    }

private:
    t_pathlink* saved_ = nullptr;
};

TEST_F(SupportFolders, NamedFolderInTheApplicationFolderComesFirst)
{
    tree.folder("elsewhere");
    tree.folder("elsewhere/interfaces");
    tree.folder("beside");
    tree.folder("beside/interfaces");
    short far = id(tree.path("elsewhere/interfaces"));
    short near = id(tree.path("beside/interfaces"));
    ASSERT_NE(path_getapppath(), 0);
    // Both folders have the same last name. The far one is added first and without the application
    // folder as its parent, so finding the near one shows that the parent decides, not the order
    // of adding.
    path_build(&g_pathlist_search, far, 0);
    // Listed as found directly in the application folder.
    path_addsearchpath(near, path_getapppath());
    short found = 0;
    ASSERT_EQ(path_sysnameinpath("interfaces", &found), 0);
    EXPECT_EQ(found, near);
    EXPECT_EQ(path_sysnameinpath("nothing-of-that-name", &found), -1);
}

TEST_F(SupportFolders, PrintNamedPostsThePathNameOrItsAbsence)
{
    tree.folder("fileicons");
    short icons = id(tree.path("fileicons"));
    path_build(&g_pathlist_search, icons, 0);
    char pathname[PATH_NAME_SIZE];
    // The expected text comes from the same conversion to a path name, since the tree's location
    // differs from run to run.
    ASSERT_EQ(path_topathname(icons, "", pathname), 0);
    PostCapture cap;
    path_printnamed("fileicons");
    path_printnamed("nowhere");
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{std::string(" ") + pathname, " <no named path>"}));
}

// Hears the application folder's path name as a selector.
struct apppath_listener {
    // The object header stands first, so a pointer to the listener can be used as a t_object
    // pointer.
    t_object ob;
};
std::vector<std::string> g_heard;

// Registered for "anything" with A_GIMME, this receives whatever selector is sent. It records the
// selector, a space and the argument count.
void apppath_anything(apppath_listener*, t_symbol* s, long ac, t_atom*)
{
    g_heard.push_back(std::string(s->name) + " " + std::to_string(ac));
}

t_class* apppath_listener_class()
{
    // The static local makes and registers the class on the first call only; later calls return
    // the same one.
    static t_class* const c = [] {
        t_class* k = class_new("hj_apppath_listener", nullptr, nullptr, (long)sizeof(apppath_listener),
                               nullptr, 0);
        class_addmethod(k, (method)apppath_anything, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(AppPath, SentAsASelectorWithAFinalSlashToTheBoundObject)
{
    g_heard.clear();
    t_symbol* receiver = gensym("hj_apppath_receiver");
    path_sendapppath(receiver);  // nothing bound: nothing happens
    EXPECT_TRUE(g_heard.empty());
    t_object* x = (t_object*)object_alloc(apppath_listener_class());
    receiver->thing = x;
    path_sendapppath(receiver);
    // The symbol is unbound before the object is freed, so it never points to a dead object.
    receiver->thing = nullptr;
    object_free(x);
    char pathname[PATH_NAME_SIZE];
    ASSERT_EQ(path_topathname(path_getapppath(), "", pathname), 0);
    // The trailing 0 is the argument count: the path travels as the selector itself, with nothing
    // after it.
    EXPECT_EQ(g_heard, std::vector<std::string>{std::string(pathname) + "/ 0"});
}

}  // namespace

// The temporary area is used only while it is the user's own, as the
// settings folder around it is: no link, writable by nobody else. Otherwise
// no temporary folder is had, nothing is made there, and the console says
// why once.
TEST_F(SpecialFolders, ATemporaryAreaThatIsNotTheUsersOwnIsNotUsed)
{
    struct Row {
        const char* what;
        bool needs_root;
        // Lays out the faulty area at a path that does not exist yet, and returns false if the
        // system refuses.
        std::function<bool(const std::string& area)> lay;
        const char* fault;
    };
    const std::string elsewhere = tree.folder("elsewhere");
    // The mode is set with chmod after mkdir because the umask trims what mkdir is given: with
    // 022, 0777 would become 0755. Giving a folder to another user takes root, so that row is
    // marked.
    const Row rows[] = {
        {"a link to a folder of the user's", false,
         [&](const std::string& area) { return symlink(elsewhere.c_str(), area.c_str()) == 0; }, " is a link"},
        {"writable by all", false,
         [](const std::string& area) { return mkdir(area.c_str(), 0700) == 0 && chmod(area.c_str(), 0777) == 0; },
         " has mode 0777, which lets other users write it"},
        {"another user's", true,
         [](const std::string& area) { return mkdir(area.c_str(), 0700) == 0 && chown(area.c_str(), 65534, 65534) == 0; },
         " belongs to another user"},
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.what);
        if (skipped_without_root(r.needs_root, r.what))
            continue;
        // Every row gets a settings folder of its own, so neither the area nor the once-only
        // message of an earlier row affects it.
        const std::string config = tree.folder("config" + std::to_string(i));
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        mkdir((config + "/Kiv").c_str(), 0700);
        const std::string area = config + "/Kiv/temp64-Kiv";
        ASSERT_TRUE(r.lay(area)) << strerror(errno);
        PostCapture posts;
        // Two calls are refused but the message is counted once below, so the second refusal has
        // to be silent.
        EXPECT_EQ(path_tempfolder(), 0);
        EXPECT_EQ(path_tempfolder(), 0);
        const auto lines = posts.texts();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), area + r.fault + ": temporary files are not kept there"), 1)
            << testing::PrintToString(lines);
        // Nothing made there, nor where a link leads.
        DIR* d = opendir(area.c_str());
        ASSERT_NE(d, nullptr);
        int entries = 0;
        // Each strcmp is nonzero for a name other than its own, so the sum grows by 1 for real
        // entries only. For the link row opendir has followed the link, so the folder it leads to
        // is the one counted.
        while (struct dirent* e = readdir(d))
            entries += strcmp(e->d_name, ".") && strcmp(e->d_name, "..");
        closedir(d);
        EXPECT_EQ(entries, 0);
    }
}
