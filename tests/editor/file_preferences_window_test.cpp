// file_preferences_window_test.cpp: the File Preferences window over the
// application's search-path slots: adding, removing and listing slots, the
// read-only first two, and rows following the slot count.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "dataview/jdataview_display.h"
#include "dataview/jdataview_internal.h"
#include "files/pathlists_internal.h"
#include "files/temp_tree.h"
#include "kiv/memory.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "shell/jwind.h"
#include "tools/file_preferences.h"
#include "tools/jed.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Tests the File Preferences window against the application's search-path slots, which outlast any
// one test. The constructor empties slots 1 to 8, fills 1 to 4 with folders of a temporary tree,
// then shows the window and keeps its instance and its dataview. Tests send commands by name, pick
// rows with select and read cells through the viewer. The destructor shuts the window down and
// empties the slots again, so the next test starts from the same list.
struct FilePreferences : ::testing::Test {
    FilePreferences()
    {
        viewtest_setup();
        jed_initclass();
        filepreferences_initclass();
        // Slots 1 to 4 used, the rest empty.
        for (long s = 1; s <= 8; ++s)
            path_setprefstring(PATHLIST_SEARCH, s, gensym("<none>"), 0, gensym("<none>"), 0);
        // Slot 3, for one, gets folder f3 under the name n3, and tests below look for both.
        for (long s = 1; s <= 4; ++s)
            path_setprefstring(PATHLIST_SEARCH, s, gensym(tree.folder("f" + std::to_string(s)).c_str()),
                               1, gensym(("n" + std::to_string(s)).c_str()), 0);
        filepreferences_show();
        x = filepreferences_getinstance();
        dv = (t_jdataview*)object_attr_getobj(filepreferences_getviewer(x), gensym("dv"));
    }
    ~FilePreferences() override
    {
        // The window goes before the slots, so emptying them has no shown rows to update.
        filepreferences_shutdown();
        for (long s = 1; s <= 8; ++s)
            path_setprefstring(PATHLIST_SEARCH, s, gensym("<none>"), 0, gensym("<none>"), 0);
    }
    void command(const char* name)
    {
        t_atom rv;
        object_method_typed(x, gensym(name), 0, nullptr, &rv);
    }
    long enabled(const char* name)
    {
        // Starts at 0, so a command that the window gives no answer for reads as disabled.
        long answer = 0;
        object_method(x, gensym("updatecommand"), gensym(name), &answer);
        return answer;
    }
    // Selected in the shown table, as a click would: the window shows first.
    void select(long slot)
    {
        // A failed assert returns from select alone, and the calling test runs on.
        ASSERT_TRUE(pump_until([&] { return jdataview_componentforview(dv, nullptr) != nullptr; }));
        // Rows are kept in slot order, slot 1 first.
        jdataview_componentforview(dv, nullptr)
            ->selectRowInSection(jdataview_defaultsection(dv), slot - 1);
        // The selection names rows by slot number while selectRowInSection counts from 0, so slot
        // 3 is selected as row 2 and comes back as 3. Each try gets a list of its own, which must
        // be freed here.
        ASSERT_TRUE(pump_until([&] {
            void** rows = jdataview_getselectedrows(dv);
            bool done = rows && rows[0] == (void*)(t_ptr_int)slot;
            if (rows)
                sysmem_freeptr(rows);
            return done;
        }));
    }
    std::string cell(const char* column, long slot)
    {
        char text[512] = "";
        object_method(filepreferences_getviewer(x), gensym("getcelltext"), gensym(column),
                      (void*)(t_ptr_int)slot, text, (void*)(t_ptr_int)sizeof text);
        return text;
    }
    TempTree tree;
    t_object* x = nullptr;
    t_jdataview* dv = nullptr;
};

}  // namespace

TEST_F(FilePreferences, AddingAPathMakesTheNextSlotWithSubfoldersOn)
{
    ASSERT_TRUE(dv);
    EXPECT_EQ(jdataview_getnumrows(dv), 4);
    command("addpath");
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    // Slots 1 to 4 are used, so the new one is 5; it takes its name from that number and has no
    // folder yet.
    EXPECT_EQ(cell("name", 5), "userpath_5");
    EXPECT_EQ(cell("path", 5), "<none>");
    long flags = 0;
    path_getprefflags(1, 5, &flags);
    EXPECT_EQ(flags, 1);
}

TEST_F(FilePreferences, RemovingAMiddleSlotKeepsItsNameAndTheLastGoesWithItsRow)
{
    // With a fifth slot, 3 is a middle slot and 5 the last, the two cases told apart below.
    command("addpath");
    ASSERT_EQ(jdataview_getnumrows(dv), 5);
    select(3);
    ASSERT_EQ(enabled("removepath"), 1);
    command("removepath");
    // A middle slot loses its folder but keeps its name and row, so the slots after it keep their
    // numbers.
    EXPECT_EQ(cell("name", 3), "n3");
    EXPECT_EQ(cell("path", 3), "<none>");
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    // Nothing follows slot 5, so its row goes as well. The emptied slot 3 still counts, which
    // leaves 4 rows and not 3.
    select(5);
    command("removepath");
    EXPECT_EQ(jdataview_getnumrows(dv), 4);
}

TEST_F(FilePreferences, TheFirstTwoSlotsAreReadOnly)
{
    for (long slot : {1L, 2L}) {
        select(slot);
        EXPECT_EQ(enabled("removepath"), 0) << slot;
        EXPECT_EQ(enabled("revealinfinder"), 1) << slot;
        // Both start at -1, so a kind of 0 can only have been written by the call.
        long kind = -1, options = -1;
        object_method(filepreferences_getviewer(x), gensym("name_rowcomponent"), gensym("name"),
                      (void*)(t_ptr_int)slot, &kind, &options);
        EXPECT_EQ(kind, 0) << slot;
    }
    select(3);
    EXPECT_EQ(enabled("removepath"), 1);
    EXPECT_EQ(enabled("addpath"), 1);
    EXPECT_EQ(enabled("listpaths"), 1);
}

TEST_F(FilePreferences, RowsFollowTheSlotCount)
{
    for (long s = 5; s <= 6; ++s)
        path_setprefstring(PATHLIST_SEARCH, s, gensym(tree.folder("g" + std::to_string(s)).c_str()),
                           0, gensym("g"), 0);
    EXPECT_EQ(jdataview_getnumrows(dv), 6);
    // Emptied from the end down, each slot is the last used one when its turn comes: 6, 5 and 4
    // go, and rows 1 to 3 stay.
    for (long s = 6; s >= 4; --s)
        path_setprefstring(PATHLIST_SEARCH, s, gensym("<none>"), 0, gensym("<none>"), 0);
    EXPECT_EQ(jdataview_getnumrows(dv), 3);
}

TEST_F(FilePreferences, ListingPathsOpensATextWindowOfTheSearchPath)
{
    long before = jwind_getcount();
    command("listpaths");
    ASSERT_EQ(jwind_getcount(), before + 1);
    t_object* ed = nullptr;
    for (long i = 0; i < jwind_getcount() && !ed; ++i) {
        auto* w = (t_jwind*)jwind_getat(i);
        if (w && w->assoc && object_classname_compare(w->assoc, gensym("jed")))
            ed = w->assoc;
    }
    ASSERT_TRUE(ed);
    EXPECT_EQ(object_attr_getsym(ed, gensym("title")), gensym("Path List"));
    char* text = nullptr;
    object_method(ed, gensym("gettext"), &text);
    // The list the window should show is built afresh for comparison. It comes as a handle and is
    // given an ending NUL before it is read as a C string. The test frees both texts, each with
    // the call for its kind of memory.
    t_handle list = path_tobuffer(g_pathlist_search);
    sysmem_nullterminatehandle(list);
    EXPECT_STREQ(text, *list);
    sysmem_freehandle(list);
    sysmem_freeptr(text);
    // The fixture knows nothing of this editor, so the test frees it.
    object_free(ed);
}

TEST_F(FilePreferences, RevealingAnEmptySlotDoesNothing)
{
    // The fresh slot 5 has no folder, which makes it the empty slot to reveal.
    command("addpath");
    select(5);
    long before = jwind_getcount();
    command("revealinfinder");
    EXPECT_EQ(jwind_getcount(), before);
}

TEST_F(FilePreferences, RevealingAFolderHandsItAloneToTheFileManager)
{
    // A recording xdg-open first on PATH stands in for the desktop's.
    const std::string bin = tree.folder("bin");
    const std::string record = tree.path("record");
    {
        // The block closes the script before it is run, as a file still open for writing cannot be
        // executed.
        std::ofstream script(bin + "/xdg-open");
        // The script appends its argument count and its first argument, so one call with the path
        // of f3 leaves 1, a bar and that path. A second folder in the same call would turn the 1
        // into a 2.
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record << "'\n";
    }
    chmod((bin + "/xdg-open").c_str(), 0700);
    const char* oldpath = getenv("PATH");
    // Copied before setenv, which may change or release what getenv pointed to.
    const std::string saved = oldpath ? oldpath : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0);
    select(3);
    command("revealinfinder");
    auto slurp = [&] {
        std::ifstream in(record);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // The opener runs as a process of its own: its record is waited for.
    const bool written = pump_until([&] { return !slurp().empty(); }, 10000);
    // Put back before the asserts: a failed ASSERT returns at once, and later tests would run with
    // the changed PATH.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(written);
    EXPECT_EQ(slurp(), "1|" + tree.path("f3") + "\n");
}
