// search_rows_test.cpp: the search-path preference rows and the `kiv`
// messages that set them, with real folders for the ones that join the
// search and help lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/pathlists_internal.h"
#include "files/temp_tree.h"
#include "kiv/kernel.h"
#include "support/post_capture.h"
#include "dataview/jdataview_internal.h"
#include "kiv/attr_access.h"
#include "kiv/symbols.h"
#include "tools/file_preferences.h"

namespace {

// The folder ids in list order, subfolders included, for tests that check the exact contents. A
// null list gives an empty vector.
std::vector<short> listed(t_pathlink* list)
{
    std::vector<short> out;
    for (t_pathlink* n = list; n; n = n->l_next)
        out.push_back(n->l_path);
    return out;
}

bool holds(t_pathlink* list, short path)
{
    for (t_pathlink* n = list; n; n = n->l_next)
        if (n->l_path == path)
            return true;
    return false;
}

// Rows and path lists are process-wide, so each test starts with no rows and with empty search and
// help lists, while the real lists are set aside.
class SearchRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        m_obj_init();
        kiv_ = gensym("kiv")->thing;
        ASSERT_NE(kiv_, nullptr);
        path_clearprefrows();
        path_dropcache();
        // The lists are moved aside, not copied. Setting the globals to null afterwards matters:
        // otherwise the tests would add to the real lists and TearDown would free them.
        saved_search_ = g_pathlist_search;
        saved_help_ = g_pathlist_help;
        g_pathlist_search = nullptr;
        g_pathlist_help = nullptr;
    }
    void TearDown() override
    {
        path_clearprefrows();
        // What the test built is freed while the globals still point to it; restoring the saved
        // pointers first would free the real lists instead.
        path_freelist(g_pathlist_search);
        path_freelist(g_pathlist_help);
        g_pathlist_search = saved_search_;
        g_pathlist_help = saved_help_;
        path_buildcache();
    }

    // Sends the message to `kiv` with symbols and, where a word is a number, longs.
    void send(const char* selector, const std::vector<std::string>& words)
    {
        std::vector<t_atom> av(words.size());
        for (size_t i = 0; i < words.size(); i++) {
            const std::string& w = words[i];
            // The first character alone decides, so "3" goes as a long and a path starting with
            // "/" as a symbol. A word such as "-x" would make std::stol throw. The cast keeps
            // isdigit defined for bytes above 127.
            if (!w.empty() && (isdigit((unsigned char)w[0]) || w[0] == '-'))
                atom_setlong(&av[i], std::stol(w));
            else
                atom_setsym(&av[i], gensym(w.c_str()));
        }
        typedmess(kiv_, gensym(selector), (short)av.size(), av.data());
    }

    static std::string row_path(long row)
    {
        t_symbol* s = nullptr;
        path_getprefstring(PATHLIST_SEARCH, row, &s);
        return s ? s->name : "?";
    }
    static std::string row_label(long row)
    {
        t_symbol* s = nullptr;
        path_getpreflabel(0, row, &s);
        return s ? s->name : "?";
    }
    static long row_flags(long row)
    {
        // Neither 0 nor 1, so a read that writes nothing cannot pass for a real flag.
        long flags = -1;
        path_getprefflags(0, row, &flags);
        return flags;
    }
    // Reading a row gives the normalised name, not the text that was sent, so expected paths go
    // through the same conversion. Empty on failure.
    static std::string conformed(const std::string& posix)
    {
        char out[PATH_NAME_SIZE];
        return path_nameconform(posix.c_str(), out, 0, 0) ? "" : out;
    }

    TempTree tree;
    t_object* kiv_ = nullptr;

private:
    t_pathlink* saved_search_ = nullptr;
    t_pathlink* saved_help_ = nullptr;
};

TEST_F(SearchRows, SetsearchpathTakesTheFirstEmptyRowWithOrWithoutSubfolders)
{
    std::string deep = tree.folder("deep");
    tree.folder("deep/sub");
    std::string flat = tree.folder("flat");
    tree.folder("flat/sub");

    // With no row number in front, the message picks the row: the first empty one, here 1. The
    // second word is the label.
    send("setsearchpath", {deep, "Mine"});
    EXPECT_EQ(row_path(1), conformed(deep));
    EXPECT_EQ(row_label(1), "Mine");
    EXPECT_EQ(row_flags(1), 1);
    // The folder comes before its subfolder, and nothing else is in the list, because the fixture
    // emptied it.
    EXPECT_EQ(listed(g_pathlist_search),
              (std::vector<short>{posix_folder_id(deep), posix_folder_id(deep + "/sub")}));

    send("setsearchpath_nonrecursive", {flat});
    EXPECT_EQ(row_path(2), conformed(flat));
    EXPECT_EQ(row_label(2), "<none>");
    EXPECT_EQ(row_flags(2), 0);
    EXPECT_TRUE(holds(g_pathlist_search, posix_folder_id(flat)));
    EXPECT_FALSE(holds(g_pathlist_search, posix_folder_id(flat + "/sub")));
    EXPECT_EQ(path_getprefsize(PATHLIST_SEARCH), 2);
}

TEST_F(SearchRows, AMissingFolderIsStoredButAddsNothing)
{
    std::string gone = tree.path("not-there");
    send("setsearchpath", {"3", gone, "Later"});
    // The row number is taken as given even though rows 1 and 2 are empty. The size below is
    // therefore 3: it reaches to the last used row and does not count the used ones.
    EXPECT_EQ(row_path(3), conformed(gone));
    EXPECT_EQ(row_label(3), "Later");
    EXPECT_EQ(g_pathlist_search, nullptr);
    EXPECT_EQ(path_getprefsize(PATHLIST_SEARCH), 3);
}

TEST_F(SearchRows, WithSixteenRowsUsedTheNextIsRowTwentySix)
{
    // None of these folders exists. The rows fill up all the same, since a row is used by its name
    // and not by what it finds on disk.
    for (int row = 1; row <= 16; row++)
        send("setsearchpath", {std::to_string(row), tree.path("f" + std::to_string(row))});
    send("setsearchpath", {tree.path("next")});
    EXPECT_EQ(row_path(26), conformed(tree.path("next")));
    // The jump from 16 to 26 leaves nine rows, 17 to 25, that read as empty.
    for (long row = 17; row <= 25; row++) {
        EXPECT_EQ(row_path(row), "<none>") << row;
        EXPECT_EQ(row_label(row), "<none>") << row;
    }
    EXPECT_EQ(path_getprefsize(PATHLIST_SEARCH), 26);
    // The next one fills the first gap.
    send("setsearchpath", {tree.path("gap")});
    // Row 17 and not 27: the table now has empty rows inside it, and the lowest is used before it
    // grows again.
    EXPECT_EQ(row_path(17), conformed(tree.path("gap")));
}

TEST_F(SearchRows, OnlyRowsAfterTheFirstRefreshTheWindow)
{
    // The File Preferences window's table lists one row per slot; a slot
    // above the first refreshes it, the help path has no row.
    filepreferences_show();
    t_object* viewer = filepreferences_getviewer(filepreferences_getinstance());
    ASSERT_NE(viewer, nullptr);
    auto* dv = (t_jdataview*)object_attr_getobj(viewer, gensym("dv"));
    ASSERT_NE(dv, nullptr);
    // The window's own row count is the measure here: it changes only when the table is refreshed.
    const long before = jdataview_getnumrows(dv);
    EXPECT_EQ(before, path_getprefsize(PATHLIST_SEARCH));
    path_setprefstring(PATHLIST_SEARCH, 1, gensym(tree.path("one").c_str()), 1, gensym("<none>"), 0);
    EXPECT_EQ(jdataview_getnumrows(dv), before);
    // With only row 1 in use the size is 1, so next is 3, and the refreshed table must list three
    // rows, the empty second one included.
    const long next = path_getprefsize(PATHLIST_SEARCH) + 2;
    path_setprefstring(PATHLIST_SEARCH, next, gensym(tree.path("two").c_str()), 1, gensym("<none>"),
                       0);
    EXPECT_EQ(jdataview_getnumrows(dv), next);
    // The index lies beyond the search rows on purpose: if a help path were taken for a search
    // row, the window would grow to next + 3.
    path_setprefstring(PATHLIST_HELP, next + 3, gensym(tree.path("help").c_str()), 1,
                       gensym("<none>"), 0);
    EXPECT_EQ(jdataview_getnumrows(dv), next);
    path_setprefstring(PATHLIST_SEARCH, next, gensym("<none>"), 0, gensym("<none>"), 0);
    // The window is a single shared instance and would otherwise stay open into the following
    // tests.
    filepreferences_shutdown();
}

TEST_F(SearchRows, ReadingClampsTheIndexAndAnswersNoneForEmptyRows)
{
    t_symbol* s = nullptr;
    // Before any row is stored every read gives an empty row.
    EXPECT_EQ(path_getprefstring(PATHLIST_SEARCH, 4, &s), 0);
    EXPECT_EQ(s, gensym("<none>"));
    // An empty table still has a size of 1, so 1 does not tell whether row 1 is used.
    EXPECT_EQ(path_getprefsize(PATHLIST_SEARCH), 1);

    path_setprefstring(PATHLIST_SEARCH, 16, gensym(tree.path("last").c_str()), 1, gensym("End"), 0);
    EXPECT_EQ(row_path(99), conformed(tree.path("last")));   // beyond the last row: the last
    EXPECT_EQ(row_label(99), "End");
    EXPECT_EQ(row_flags(-3), 0);                              // below the first: the first
    // Rows skipped by storing row 16 directly exist and read as empty.
    EXPECT_EQ(path_getprefstring(PATHLIST_SEARCH, 2, &s), 0);
    EXPECT_EQ(s, gensym("<none>"));
    EXPECT_EQ(path_getprefstring(0, 0, &s), 0);
    EXPECT_EQ(s, gensym("kiv-startup"));
    // The help path keeps its own size; the sixteen search rows do not count towards it.
    EXPECT_EQ(path_getprefsize(PATHLIST_HELP), 1);

    // Row 0 chooses no row once the table exists.
    path_setprefstring(PATHLIST_SEARCH, 0, gensym(tree.path("zero").c_str()), 1, gensym("Z"), 0);
    // The write to row 0 is dropped, not moved to the nearest row as a read would be.
    EXPECT_EQ(row_path(1), "<none>");

    // Empties the table: row 16 loses its name and the size falls back to 1.
    path_fillsearchnames(0);
    EXPECT_EQ(row_path(16), "<none>");
    EXPECT_EQ(path_getprefsize(PATHLIST_SEARCH), 1);
}

TEST_F(SearchRows, ANameThatCannotBeNormalisedIsKeptAndReportedOnReading)
{
    const std::string long_name(3000, 'n');
    send("setsearchpath", {"1", long_name});
    // Capturing starts after the row is set, so the texts compared below are only what the reading
    // posts.
    PostCapture cap;
    t_symbol* s = nullptr;
    // The read still succeeds and hands back the name exactly as it was sent; the failed
    // conversion shows only in the posted text.
    EXPECT_EQ(path_getprefstring(PATHLIST_SEARCH, 1, &s), 0);
    EXPECT_EQ(s, gensym(long_name.c_str()));
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"path_getprefstring: path_nameconform"});
}

TEST_F(SearchRows, ARowBeyondAnyFolderCountIsRefused)
{
    PostCapture cap;
    send("setsearchpath", {"2000000000", tree.path("far")});
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"search path row 2000000000 is beyond the last row (32767)"});
    // The refusal comes with a message and leaves the table as it was, instead of growing it to
    // two thousand million rows.
    EXPECT_EQ(path_getprefsize(PATHLIST_SEARCH), 1);
    // Within the bound a far row is made.
    send("setsearchpath", {"300", tree.path("far")});
    EXPECT_EQ(path_getprefsize(PATHLIST_SEARCH), 300);
}

TEST_F(SearchRows, HelpPathBuildsTheHelpListAndIsRemembered)
{
    std::string help = tree.folder("help");
    tree.folder("help/more");
    // The help path has no row number; it is read back at index 0. The folder is built with its
    // subfolders.
    send("sethelppath", {help});
    EXPECT_EQ(listed(g_pathlist_help),
              (std::vector<short>{posix_folder_id(help), posix_folder_id(help + "/more")}));
    t_symbol* s = nullptr;
    EXPECT_EQ(path_getprefstring(PATHLIST_HELP, 0, &s), 0);
    EXPECT_EQ(s, gensym(conformed(help).c_str()));

    path_freelist(g_pathlist_help);
    g_pathlist_help = nullptr;
    send("sethelppath", {"<none>"});
    EXPECT_EQ(g_pathlist_help, nullptr);
    EXPECT_EQ(path_getprefstring(PATHLIST_HELP, 0, &s), 0);
    EXPECT_EQ(s, gensym("<none>"));
}

TEST_F(SearchRows, SetactionpathChangesNothing)
{
    send("setactionpath", {tree.folder("action")});
    EXPECT_EQ(g_pathlist_search, nullptr);
    EXPECT_EQ(path_getprefsize(PATHLIST_SEARCH), 1);
    // The function can be called without an object and still reports success.
    EXPECT_EQ(path_setactionpath(nullptr, gensym("x")), 0);
}

TEST_F(SearchRows, MakefromsymbolBuildsOnlyFoldersIntoTheirList)
{
    std::string start = tree.folder("start");
    std::string file = tree.file("start/file.txt");
    // The fixture does not look after the startup list, so the test sets it aside itself. The
    // checks use EXPECT, which does not return early, so the lines at the end always put it back.
    t_pathlink* saved_startup = g_pathlist_startup;
    g_pathlist_startup = nullptr;
    path_makefromsymbol(2, gensym(start.c_str()), 0);
    // A file that exists is still not a folder, so neither this call nor the next adds anything;
    // the empty name is passed over likewise.
    path_makefromsymbol(0, gensym(file.c_str()), 0);
    path_makefromsymbol(1, gensym(file.c_str()), 0);
    path_makefromsymbol(1, gensym(""), 0);
    EXPECT_EQ(listed(g_pathlist_startup), std::vector<short>{posix_folder_id(start)});
    EXPECT_EQ(g_pathlist_search, nullptr);
    path_freelist(g_pathlist_startup);
    g_pathlist_startup = saved_startup;
}

}  // namespace
