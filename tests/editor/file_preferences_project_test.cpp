// file_preferences_project_test.cpp: a project's search path in the File
// Preferences window, as its "projectsearchpaths" command shows it: titled
// for the project, its rows the project's slots, and the project's index
// rebuilt when the window closes after a change.

#include <gtest/gtest.h>

#include <string>

#include "browser/project_searchpath.h"
#include "dataview/jdataview_display.h"
#include "dataview/jdataview_internal.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jbox.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "tools/file_preferences.h"
#include "tools/jed.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Follows a project's search-path window from its command to its closing. The fixture lays out two
// sibling folders, Song for the project and Loops holding beat.aif, and makes the project on Song.
// The test adds Loops as a slot, opens the window, reads its rows through the viewer, and then
// checks that a change of slots reaches file lookup once the window is closed. The project
// outlives the window and is freed by the fixture's destructor.
struct ProjectSearchPaths : ::testing::Test {
    ProjectSearchPaths()
    {
        viewtest_setup();
        jed_initclass();
        filepreferences_initclass();
        tree.folder("Song");
        tree.folder("Loops");
        tree.file("Loops/beat.aif", "FORM");
        x = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                   (long)posix_folder_id(tree.path("Song")), 1L);
    }
    ~ProjectSearchPaths() override
    {
        // This body runs before the members are destroyed, so the project goes before tree does.
        if (x)
            object_free(x);
    }
    std::string cell(t_object* window, const char* column, long slot)
    {
        char text[512] = "";
        object_method(filepreferences_getviewer(window), gensym("getcelltext"), gensym(column),
                      (void*)(t_ptr_int)slot, text, (void*)(t_ptr_int)sizeof text);
        return text;
    }
    TempTree tree;
    t_project* x = nullptr;
};

}  // namespace

TEST_F(ProjectSearchPaths, TheCommandShowsTheProjectsSlotsUnderItsTitle)
{
    ASSERT_NE(x, nullptr);
    t_atom av[2];
    atom_setsym(av, gensym(tree.path("Loops").c_str()));
    atom_setlong(av + 1, 1);
    ASSERT_EQ(project_addsearchpath(x, gensym("addsearchpath"), 2, av), 1);
    t_atom rv;
    object_method_typed(x, gensym("projectsearchpaths"), 0, nullptr, &rv);
    t_object* window = x->searchpathwindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object_attr_getobj(window, gensym("owner")), (t_object*)x);
    EXPECT_STREQ(object_attr_getsym(window, gensym("title"))->name, "Project Search Paths");
    auto* dv = (t_jdataview*)object_attr_getobj(filepreferences_getviewer(window), gensym("dv"));
    ASSERT_NE(dv, nullptr);
    // The view comes up through the message loop, so the test pumps until it is on screen and its
    // window bears the title.
    ASSERT_TRUE(pump_until([&] {
        DataViewDisplay* d = jdataview_componentforview(dv, nullptr);
        juce::Component* c = d ? d->getToolkitComponent() : nullptr;
        return c && c->isShowing() &&
               window_manager_title(c->getTopLevelComponent()) == "Project Search Paths";
    }));
    // Row 1 is the project's own default and row 2 the Loops folder added above.
    EXPECT_EQ(jdataview_getnumrows(dv), 2);
    EXPECT_EQ(cell(window, "name", 1), "project default");
    EXPECT_EQ(cell(window, "path", 2), tree.path("Loops"));
    settle();
    viewtest_save_picture(screen_image(), "project-search-paths.png");

    // Shown again, it is the same window.
    object_method_typed(x, gensym("projectsearchpaths"), 0, nullptr, &rv);
    EXPECT_EQ(x->searchpathwindow, window);

    // Closed after a change, the project's index follows its slots.
    project_removesearchpath(x, 1);
    project_pathslot_addslot(x, 2, gensym(tree.path("Loops").c_str()), 0, nullptr);
    short path = 0;
    // Nonzero means not found: the Loops slot is back, but with the window still open the index
    // has not caught up with it.
    EXPECT_NE(project_resolvefile(x, "beat.aif", &path), 0);
    // Freeing the viewer's patcher closes the window, which is what sets off the rebuild checked
    // next.
    object_free(jbox_get_patcher(filepreferences_getviewer(window)));
    EXPECT_EQ(project_resolvefile(x, "beat.aif", &path), 0);
    EXPECT_EQ(path, posix_folder_id(tree.path("Loops")));
    // Back at 0, the flag shows that no slot change is left waiting.
    EXPECT_EQ(x->searchpathdirty, 0);
}
