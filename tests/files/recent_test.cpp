// recent_test.cpp: the recent-files and recent-projects lists. Each use of a
// document puts it first; the lists are written to "recentitems.txt" at each
// change, read back (only for their recent-item lines) at their first use in
// a run, and fill the menus in order of use.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "app/kiv_internal.h"
#include "files/prefs_home.h"
#include "files/recent_internal.h"
#include "kiv/kernel.h"
#include "shell/native_menus.h"
#include "support/patch_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class Recent : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_obj_init();
        kiv = gensym("kiv")->thing;
        ASSERT_NE(kiv, nullptr);
        // Each test starts as a run does, before the first menu fill.
        recent_forget();
        gensym("kivtest_recent")->thing = p.probe("out");
        menu = (t_jmenu*)jmenu_new(gensym("recenttest"), gensym("Recent"), nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
        command = jcommand_new(gensym("recenttest_open"), gensym("Open"), nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                               nullptr, nullptr, nullptr, 0, nullptr);
    }
    void TearDown() override
    {
        gensym("kivtest_recent")->thing = nullptr;
        recent_forget();
        object_free(menu);
        object_free(command);
    }

    void send(const char* text) { p.send(kiv, text); }
    void fill_menus()
    {
        object_method(kiv, gensym("listrecent"), menu, command);
        object_method(kiv, gensym("listrecentprojects"), menu, command);
    }
    // The items the fills left in the menu.
    long items() const { return (long)menu->items->size(); }
    // Their texts, in menu order.
    Lines texts() const
    {
        Lines out;
        for (t_jmenuitem* item : *menu->items) {
            char text[512] = "";
            jm_gettext(menu->native, item->index, text);
            out.push_back(text);
        }
        return out;
    }
    // The menu item of the entry of that file name, or 0.
    t_atom_long item_of(const char* name) const
    {
        Lines shown = texts();
        for (size_t i = 0; i < shown.size(); i++)
            if (shown[i] == name)
                return (*menu->items)[i]->id;
        return 0;
    }
    // The full path names of a list, in list order.
    static Lines names(void (*getlist)(long*, t_atom**))
    {
        long count = 0;
        t_atom* list = nullptr;
        getlist(&count, &list);
        Lines out;
        for (long i = 0; list && i < count; i++)
            out.push_back(atom_getsym(list + i)->name);
        if (list)
            sysmem_freeptr(list);
        return out;
    }
    // A file of the tree, as recent_add is given it.
    short add(const std::string& name, t_fourcc type = KIV_FOURCC('T', 'E', 'X', 'T'))
    {
        home.tree.file(name);
        return recent_add(name.c_str(), posix_folder_id(home.tree.root()), type, 0);
    }
    std::string pathname(const std::string& name) const
    {
        return "root:" + home.tree.root() + "/" + name;
    }
    // The line an entry of the tree has in the file.
    std::string fileline(const char* message, const char* type, const std::string& name,
                         const std::string& quoted = "")
    {
        t_recententry* e = recent_fromname(gensym(pathname(name).c_str()));
        if (!e)
            e = recent_project_fromname(gensym(pathname(name).c_str()));
        const std::string path = quoted.empty() ? pathname(name) : quoted;
        return std::string("kiv ") + message + " " + type + " " + path + " " +
               std::to_string(e ? (int)(int32_t)e->time : -1) + ";\n";
    }
    // "kiv recentfile TEXT <path> <time>;" for a real file of the tree.
    std::string recentline(const char* message, const std::string& file, long time = 3700000000L)
    {
        return std::string("kiv ") + message + " TEXT \"" + "root:" + file + "\" " +
               std::to_string((int)(int32_t)time) + ";\n";
    }
    t_atom_long eventinterval()
    {
        p.send(kiv, "geteventinterval kivtest_recent");
        Lines got = p.take();
        return got.size() == 1 ? std::stol(got[0].substr(std::string("out: int ").size())) : -1;
    }

    PrefsHome home;
    Patch p;
    t_object* kiv = nullptr;
    t_jmenu* menu = nullptr;
    t_jcommand* command = nullptr;
};

TEST_F(Recent, UsedDocumentsComeFirstInTheMenusTheListsAndTheFile)
{
    // Nothing used yet: the lists are empty and no file is made.
    send("sendrecentlist kivtest_recent");
    EXPECT_EQ(p.take(), Lines{});
    EXPECT_EQ(add("a.txt"), 0);
    EXPECT_EQ(add("b b.kivpat", KIV_FOURCC('J', 'S', 'O', 'N')), 0);
    EXPECT_EQ(add("show.kivproj", KIV_FOURCC('m', 'P', 'r', 'j')), 0);
    EXPECT_EQ(add("a.txt"), 0);

    object_method(kiv, gensym("listrecent"), menu, command);
    EXPECT_EQ(texts(), (Lines{"a.txt", "b b.kivpat"}));
    object_method(kiv, gensym("listrecentprojects"), menu, command);
    EXPECT_EQ(texts(), (Lines{"show.kivproj"}));
    send("sendrecentlist kivtest_recent");
    send("sendrecentprojectlist kivtest_recent");
    EXPECT_EQ(p.take(), (Lines{"out: " + pathname("a.txt"), "out: " + pathname("b b.kivpat"),
                               "out: " + pathname("show.kivproj")}));

    EXPECT_EQ(home.read("recentitems.txt"),
              fileline("recentfile", "TEXT", "a.txt") +
                  fileline("recentfile", "JSON", "b b.kivpat",
                           "\"" + pathname("b b.kivpat") + "\"") +
                  fileline("recentproject", "mPrj", "show.kivproj"));
    struct stat st {};
    ASSERT_EQ(stat(home.file("recentitems.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the user's own, as every settings file";
    EXPECT_EQ(p.console(), Lines{});
}

// Lines come in by their times; the file's order of use is the menu's.
TEST_F(Recent, TheFilesLinesFillTheMenusInOrderOfUse)
{
    std::string a = home.tree.file("a.txt", "one");
    std::string b = home.tree.file("with blank.txt", "two");
    std::string c = home.tree.file("c.txt", "three");
    home.write("recentitems.txt", recentline("recentfile", a, 100) +
                                      recentline("recentfile", b, 300) +
                                      recentline("recentproject", a, 5) +
                                      recentline("recentfile", home.tree.path("gone.txt"), 400));
    object_method(kiv, gensym("listrecent"), menu, command);
    EXPECT_EQ(texts(), (Lines{"with blank.txt", "a.txt"})) << "the file that is gone is left out";
    EXPECT_EQ(names(recent_project_getlist), Lines{"root:" + a});
    EXPECT_EQ(p.console(), Lines{});
    const std::string read = home.read("recentitems.txt");
    EXPECT_NE(read.find("gone.txt"), std::string::npos) << "reading changes nothing";

    // A message dated between them goes between them and is written; one
    // dated before an entry's last use changes nothing.
    send(("recentfile TEXT \"root:" + c + "\" 200").c_str());
    send(("recentfile TEXT \"root:" + b + "\" 50").c_str());
    EXPECT_EQ(names(recent_getlist), (Lines{"root:" + b, "root:" + c, "root:" + a}));
    EXPECT_EQ(home.read("recentitems.txt"),
              fileline("recentfile", "TEXT", "with blank.txt",
                       "\"" + pathname("with blank.txt") + "\"") +
                  fileline("recentfile", "TEXT", "c.txt") + fileline("recentfile", "TEXT", "a.txt") +
                  "kiv recentproject TEXT " + pathname("a.txt") + " 5;\n");
}

// The lists are read at their first use, whatever it is.
TEST_F(Recent, AListSentBeforeAnyMenuFillIsTheFiles)
{
    std::string a = home.tree.file("a.txt", "one");
    home.write("recentitems.txt", recentline("recentfile", a));
    send("sendrecentlist kivtest_recent");
    EXPECT_EQ(p.take(), (Lines{"out: root:" + a}));
}

// The file is read, never run as message text: a line of it that is not a
// recent item would reach the application object as a command.
TEST_F(Recent, OtherLinesOfTheFileNeverRun)
{
    std::string a = home.tree.file("a.txt", "one");
    const t_atom_long before = eventinterval();
    ASSERT_NE(before, 77);
    home.write("recentitems.txt", "kiv seteventinterval 77;\n" + recentline("recentfile", a) +
                                      "kiv quit;\nkiv recentfile TEXT;\n"
                                      "kiv recentfile TEXT \"root:" + a +
                                      "\" 5, seteventinterval 77;\n"
                                      "max recentfile TEXT \"root:" + a + "\" 5;\n");
    fill_menus();
    EXPECT_EQ(eventinterval(), before);
    EXPECT_EQ(p.console(),
              (Lines{"error : recentitems.txt: lines that are not recent items were not run (5)"}));
    p.clear_console();
    // Read once a run: the second fill does not read it again.
    fill_menus();
    EXPECT_EQ(p.console(), Lines{});
}

const char k_binary[] = "\x00\xff\xfe\x01kiv\x00recentfile\x80;\x1b[2J";

struct BadFile {
    const char* what;
    std::string bytes;
    Lines console;
};

TEST_F(Recent, BadFilesChangeNothing)
{
    const BadFile cases[] = {
        {"empty", "", {}},
        {"blank lines and stray semicolons", "\n\n;;\n", {}},
        {"binary", std::string(k_binary, sizeof k_binary - 1),
         {"error : recentitems.txt: lines that are not recent items were not run (1)"}},
        {"huge", std::string((1 << 20) + 1, 'x'),
         {"error : recentitems.txt: too large for a recent-items file, not read"}},
        {"mistyped", "kiv recentfile 5 6 7;\nkiv recentfile TEXT nowhere 1.5;\nkiv;\n",
         {"error : recentitems.txt: lines that are not recent items were not run (3)"}},
        {"unresolved paths", "kiv recentfile TEXT \"root:/no/such/file.txt\" 4;\n"
                             "kiv recentproject TEXT \"\" 4;\n", {}},
    };
    const t_atom_long before = eventinterval();
    for (const BadFile& c : cases) {
        recent_forget();
        p.clear_console();
        home.write("recentitems.txt", c.bytes);
        const long added = items();
        fill_menus();
        EXPECT_EQ(items(), added) << c.what;
        EXPECT_EQ(p.console(), c.console) << c.what;
        EXPECT_EQ(home.read("recentitems.txt"), c.bytes) << c.what;
        EXPECT_EQ(eventinterval(), before) << c.what;
    }
}

TEST_F(Recent, AShutdownWithNothingNewLeavesTheFileAsItWas)
{
    // No list used: nothing to write, and no file made.
    recent_save();
    EXPECT_EQ(home.read("recentitems.txt"), "<missing>");

    std::string a = home.tree.file("a.txt", "one");
    const std::string bytes = recentline("recentfile", a) + "# a note\r\nkiv quit;";
    home.write("recentitems.txt", bytes);
    struct stat before {};
    ASSERT_EQ(stat(home.file("recentitems.txt").c_str(), &before), 0);
    fill_menus();
    recent_save();
    struct stat after {};
    ASSERT_EQ(stat(home.file("recentitems.txt").c_str(), &after), 0);
    EXPECT_EQ(home.read("recentitems.txt"), bytes);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not even replaced by a copy";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

// Holds the size a process may give a file at some bytes, so a write of the
// settings file fails with EFBIG whoever runs the test (root included).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Past the limit the write fails; the signal would end the process.
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit held = saved_;
        held.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &held);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    void (*old_)(int) = nullptr;
};

TEST_F(Recent, AFailedWriteIsReportedLeavesTheOldFileAndIsTriedAgainAtShutdown)
{
    ASSERT_EQ(add("a.txt"), 0);
    const std::string old = home.read("recentitems.txt");
    ASSERT_NE(old.find("a.txt"), std::string::npos);
    {
        FileSizeLimit limit(8);
        EXPECT_EQ(add("b.txt"), -34);  // the disk-full code
    }
    EXPECT_EQ(p.console(), (Lines{"error : error -34 writing recentitems.txt"}));
    EXPECT_EQ(home.read("recentitems.txt"), old);
    EXPECT_EQ(names(recent_getlist), (Lines{pathname("b.txt"), pathname("a.txt")}))
        << "the list keeps the use";
    recent_save();
    EXPECT_EQ(home.read("recentitems.txt"),
              fileline("recentfile", "TEXT", "b.txt") + fileline("recentfile", "TEXT", "a.txt"));
    // Written: the next shutdown has nothing to do.
    struct stat before {};
    ASSERT_EQ(stat(home.file("recentitems.txt").c_str(), &before), 0);
    recent_save();
    struct stat after {};
    ASSERT_EQ(stat(home.file("recentitems.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(Recent, EachListKeepsTheTwentyUsedLast)
{
    ASSERT_EQ(add("show.kivproj", KIV_FOURCC('m', 'P', 'r', 'j')), 0);
    Lines newest;
    for (int i = 0; i < 25; i++) {
        const std::string name = "f" + std::to_string(100 + i) + ".txt";
        ASSERT_EQ(add(name), 0);
        newest.insert(newest.begin(), pathname(name));
    }
    newest.resize(20);
    EXPECT_EQ(names(recent_getlist), newest);
    EXPECT_EQ(names(recent_project_getlist), Lines{pathname("show.kivproj")});
    // Used again, an entry comes first and nothing else goes.
    ASSERT_EQ(add("f110.txt"), 0);
    newest.erase(std::find(newest.begin(), newest.end(), pathname("f110.txt")));
    newest.insert(newest.begin(), pathname("f110.txt"));
    EXPECT_EQ(names(recent_getlist), newest);
    recent_forget();
    EXPECT_EQ(names(recent_getlist), newest) << "the file holds them all";
}

// A restart reads back what the last run wrote, whatever its paths hold.
TEST_F(Recent, PathsWithQuotesAndBlanksComeBackAfterARestart)
{
    const char* const files[] = {"plain.txt", "with blank.txt", "say \"hi\".txt",
                                 "a\"b.txt", "semi;comma,.txt", "dollar $1.txt",
                                 "  two leading blanks.txt", "123"};
    Lines newest;
    for (const char* f : files) {
        ASSERT_EQ(add(f), 0) << f;
        newest.insert(newest.begin(), pathname(f));
    }
    EXPECT_EQ(names(recent_getlist), newest);
    recent_forget();
    fill_menus();
    EXPECT_EQ(names(recent_getlist), newest);
    EXPECT_EQ(p.console(), Lines{});
}

TEST_F(Recent, ChoosingAnItemWhoseFileIsGoneReportsItAndTakesItOff)
{
    ASSERT_EQ(add("a.txt"), 0);
    ASSERT_EQ(add("b.txt"), 0);
    ASSERT_EQ(add("c.txt"), 0);
    object_method(kiv, gensym("listrecent"), menu, command);
    ASSERT_EQ(texts(), (Lines{"c.txt", "b.txt", "a.txt"}));
    std::remove(home.tree.path("b.txt").c_str());
    std::remove(home.tree.path("c.txt").c_str());
    send(("openrecent b.txt " + std::to_string((long long)item_of("b.txt"))).c_str());
    send(("recentbyname \"" + pathname("c.txt") + "\"").c_str());
    EXPECT_EQ(p.console(),
              (Lines{"error : " + pathname("b.txt") + ": no longer there, taken off the recent items",
                     "error : " + pathname("c.txt") + ": no longer there, taken off the recent items"}));
    EXPECT_EQ(names(recent_getlist), Lines{pathname("a.txt")});
    EXPECT_EQ(home.read("recentitems.txt"), fileline("recentfile", "TEXT", "a.txt"));
}

TEST_F(Recent, MissingFileOrPreferencesFolderIsNoError)
{
    // No preferences folder yet: the fill makes it, and finds no file there.
    fill_menus();
    EXPECT_EQ(p.console(), Lines{});
    EXPECT_EQ(home.read("recentitems.txt"), "<missing>");
}

struct EntryLine {
    const char* file;
    t_fourcc type;
    uint32_t time;
    const char* line;  // with "@" for the tree's root
};

// The line format an entry has in the file, which its reader takes back.
TEST_F(Recent, EntriesFormatTheFilesLines)
{
    const EntryLine cases[] = {
        {"plain.txt", KIV_FOURCC('T', 'E', 'X', 'T'), 5,
         "kiv recentfile TEXT root:@/plain.txt 5;\n"},
        {"with blank.aif", KIV_FOURCC('A', 'I', 'F', ' '), 3700000000u,
         "kiv recentfile AIF \"root:@/with blank.aif\" -594967296;\n"},
        {"say \"hi\".txt", KIV_FOURCC('T', 'E', 'X', 'T'), 5,
         "kiv recentfile TEXT \"root:@/say \\\"hi\\\".txt\" 5;\n"},
        {"a\"b.txt", KIV_FOURCC('T', 'E', 'X', 'T'), 5,
         "kiv recentfile TEXT root:@/a\\\"b.txt 5;\n"},
        {"semi;comma,.txt", KIV_FOURCC('T', 'E', 'X', 'T'), 5,
         "kiv recentfile TEXT root:@/semi\\;comma\\,.txt 5;\n"},
    };
    short folder = posix_folder_id(home.tree.root());
    for (const EntryLine& c : cases) {
        home.tree.file(c.file);
        t_recententry e{gensym(c.file), folder, c.type, c.time, 0, nullptr};
        t_handle h = sysmem_newhandle(0);
        ASSERT_EQ(recent_savefile(&e, h), 0) << c.file;
        std::string got(*h, (size_t)sysmem_handlesize(h));
        sysmem_freehandle(h);
        std::string want = c.line;
        want.replace(want.find('@'), 1, home.tree.root());
        EXPECT_EQ(got, want) << c.file;
        // The reader takes the line, and its path is the entry's own.
        home.write("lines.txt", got);
        EXPECT_EQ(recent_readitems("lines.txt", posix_folder_id(home.folder())), 1) << c.file;
        void* b = binbuf_new();
        t_handle text = sysmem_newhandle(0);
        sysmem_ptrandhand(got.data(), text, (long)got.size());
        ASSERT_EQ(binbuf_text(b, text, sysmem_handlesize(text)), 0) << c.file;
        sysmem_freehandle(text);
        long typeoffset = 0, valueoffset = 0;
        t_atom a[4];
        for (t_atom& one : a)
            ASSERT_EQ(binbuf_getatom(b, &typeoffset, &valueoffset, &one), 0) << c.file;
        object_free(b);
        ASSERT_EQ(atom_gettype(&a[3]), A_SYM) << c.file;
        EXPECT_EQ(std::string(atom_getsym(&a[3])->name),
                  "root:" + home.tree.root() + "/" + c.file);
    }
    t_recententry missing{gensym("nothere.txt"), folder, 0, 0, 0, nullptr};
    t_handle h = sysmem_newhandle(0);
    EXPECT_NE(recent_savefile(&missing, h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 0);
    sysmem_freehandle(h);
}

TEST_F(Recent, EntriesCompareByTimeAndByFile)
{
    t_symbol* name = gensym("a.txt");
    const t_recententry old{name, 3, KIV_FOURCC('T', 'E', 'X', 'T'), 1, 0, nullptr};
    // Times are unsigned: past 2^31 is later, not earlier.
    const t_recententry late{name, 3, KIV_FOURCC('T', 'E', 'X', 'T'), 0x80000000u, 7, nullptr};
    const t_recententry other{name, 4, KIV_FOURCC('T', 'E', 'X', 'T'), 1, 0, nullptr};
    EXPECT_TRUE(recent_checkinsert(&late, &old));
    EXPECT_FALSE(recent_checkinsert(&old, &late));
    EXPECT_FALSE(recent_checkinsert(&old, &old));
    EXPECT_TRUE(recent_find(&old, &late)) << "same name, folder and type";
    EXPECT_FALSE(recent_find(&old, &other));
}

}  // namespace
