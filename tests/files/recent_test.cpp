// recent_test.cpp: the recent-files and recent-projects lists. They stay
// empty in this edition; "recentitems.txt" is read at the first menu fill,
// only for its recent-item lines, and never written.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/kiv_internal.h"
#include "files/prefs_home.h"
#include "files/recent_internal.h"
#include "kiv/kernel.h"
#include "shell/pending.h"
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

TEST_F(Recent, OpenedDocumentsNeverReachTheListsOrTheMenus)
{
    std::string a = home.tree.file("a.txt", "one");
    std::string b = home.tree.file("b b.kivpat", "{}");
    short folder = posix_folder_id(home.tree.root());
    const long added = items();

    EXPECT_EQ(recent_add("a.txt", folder, KIV_FOURCC('T', 'E', 'X', 'T'), 0), 0);
    EXPECT_EQ(recent_add("b b.kivpat", folder, KIV_FOURCC('J', 'S', 'O', 'N'), 0), 0);
    send(("recentfile TEXT \"root:" + a + "\" 5").c_str());
    send(("recentproject JSON \"root:" + b + "\"").c_str());
    // Before the first fill there are no lists, which counts as empty.
    send("sendrecentlist kivtest_recent");
    send("sendrecentprojectlist kivtest_recent");
    EXPECT_FALSE(recent_inited());
    fill_menus();
    EXPECT_TRUE(recent_inited());
    send("sendrecentlist kivtest_recent");
    send("sendrecentprojectlist kivtest_recent");
    EXPECT_EQ(p.take(), Lines{});
    EXPECT_EQ(items(), added);

    long count = -1;
    t_atom* list = nullptr;
    recent_getlist(&count, &list);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr) << "no array is made for no entries";
    EXPECT_EQ(recent_fromname(gensym(("root:" + a).c_str())), nullptr);
    EXPECT_EQ(recent_fromcmd(1), nullptr);
    send(("recentbyname \"root:" + a + "\"").c_str());
    send("openrecent 0 1");
    recent_pruneoldest();
    EXPECT_EQ(p.console(), Lines{});
}

TEST_F(Recent, ValidLinesOfTheFileStillGiveEmptyMenus)
{
    std::string a = home.tree.file("a.txt", "one");
    std::string b = home.tree.file("with blank.txt", "two");
    home.write("recentitems.txt", recentline("recentfile", a) + recentline("recentfile", b, 12) +
                                      recentline("recentproject", a));
    const long added = items();
    fill_menus();
    fill_menus();
    EXPECT_EQ(items(), added);
    long count = -1;
    recent_getlist(&count, nullptr);
    EXPECT_EQ(count, 0);
    recent_project_getlist(&count, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(p.console(), Lines{});
    // The lines are what the file is for: all three are taken.
    short prefs = posix_folder_id(home.folder());
    EXPECT_EQ(recent_readitems("recentitems.txt", prefs), 3);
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

TEST_F(Recent, ShutdownLeavesTheFileAsItWas)
{
    std::string a = home.tree.file("a.txt", "one");
    const std::string bytes = recentline("recentfile", a) + "# a note\r\nkiv quit;";
    home.write("recentitems.txt", bytes);
    struct stat before {};
    ASSERT_EQ(stat(home.file("recentitems.txt").c_str(), &before), 0);
    fill_menus();
    recent_add("a.txt", posix_folder_id(home.tree.root()), KIV_FOURCC('T', 'E', 'X', 'T'), 0);
    recent_save();
    struct stat after {};
    ASSERT_EQ(stat(home.file("recentitems.txt").c_str(), &after), 0);
    EXPECT_EQ(home.read("recentitems.txt"), bytes);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not even replaced by a copy";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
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
