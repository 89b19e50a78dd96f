// project_device_test.cpp: device projects carried in their device patcher in
// the host edition, and new projects made in a folder of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/project.h"
#include "browser/project_device.h"
#include "browser/project_organize.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchline.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "shell/jdialog.h"
#include "support/param_host.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

t_project* project_of(t_object* patcher)
{
    return (t_project*)object_attr_getobj(patcher, gensym("project"));
}

// A patcher dictionary carrying a device project with one data file.
t_dictionary* device_dictionary(bool nested)
{
    t_dictionary* project = dictionary_new();
    dictionary_appendlong(project, gensym("showdependencies"), 0);
    t_dictionary* outer = dictionary_new();
    if (!nested) {
        dictionary_appenddictionary(outer, gensym("project"), (t_object*)project);
        return outer;
    }
    t_dictionary* patcher = dictionary_new();
    dictionary_appenddictionary(patcher, gensym("project"), (t_object*)project);
    dictionary_appenddictionary(outer, gensym("patcher"), (t_object*)patcher);
    return outer;
}

std::vector<t_dataspec*> items_of(t_project* p)
{
    std::vector<t_dataspec*> out;
    for (long c = 0; c < PROJECT_NUMCATEGORIES; c++)
        for (long i = 0, n = (long)linklist_getsize(p->items[c]); i < n; i++)
            out.push_back((t_dataspec*)linklist_getindex(p->items[c], i));
    return out;
}

// The name an object is registered under, to ask after it once it may be gone.
t_symbol* registered_name(t_object* o)
{
    t_symbol* space = nullptr;
    t_symbol* name = nullptr;
    return object_findregisteredbyptr(&space, &name, o) ? nullptr : name;
}

bool still_there(t_symbol* name)
{
    return name && object_findregistered(gensym("nobox"), name) != nullptr;
}

short folder_id(const std::string& pathname)
{
    short path = 0;
    char name[PATH_NAME_SIZE];
    if (path_frompathname(pathname.c_str(), &path, name))
        return 0;
    return path;
}

// The project stands for its device patcher with one item, which is the
// patcher itself.
void expect_embedded(t_project* p, t_object* patcher, const char* name)
{
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, gensym(name));
    EXPECT_EQ(p->devicepatcher, patcher);
    EXPECT_EQ(project_is_device(p), 1);
    EXPECT_EQ(project_of(patcher), p);
    std::vector<t_dataspec*> items = items_of(p);
    ASSERT_EQ(items.size(), 1u);
    t_dataspec* spec = items[0];
    EXPECT_EQ(spec->name, gensym(name));
    EXPECT_EQ(spec->kind, gensym("patcher"));
    EXPECT_TRUE(spec->toplevel && spec->explicit_ && spec->local);
    EXPECT_EQ(spec->path, PROJECT_NOPATH);
    EXPECT_EQ(spec->patcher, patcher);
    EXPECT_EQ(spec->openpatcher, patcher);
    EXPECT_EQ(linklist_getsize(p->items[PROJECT_CAT_PATCHERS]), 1);
}

// A view of a patcher that counts what it is told to do with its patcher.
struct t_saveview {
    t_object ob;
    long rawsaved;
    long closed;
};

void saveview_rawsave(t_saveview* x) { x->rawsaved++; }
void saveview_wclose(t_saveview* x) { x->closed++; }

t_saveview* saveview_new()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("project_device_test_saveview", nullptr, nullptr, (long)sizeof(t_saveview),
                      nullptr, 0, 0);
        class_addmethod(c, (method)saveview_rawsave, "rawsave", 0);
        class_addmethod(c, (method)saveview_wclose, "wclose", 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = (t_saveview*)object_alloc(c);
    x->rawsaved = 0;
    x->closed = 0;
    return x;
}

// Every file below the folder as "sub/name", sorted.
std::vector<std::string> files_below(const std::string& root)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        out.push_back(std::filesystem::relative(e.path(), root).string() +
                      (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(DeviceProjects, ADevicePatcherWithAProjectEntryMakesItsDeviceProject)
{
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "under \"patcher\"" : "at the top");
        t_dictionary* d = device_dictionary(nested);
        t_symbol* registered = nullptr;
        {
            ParamHostDevice device("Lead.kivd", d);
            ASSERT_NE(device.patcher(), nullptr);
            t_project* p = project_of(device.patcher());
            expect_embedded(p, device.patcher(), "Lead.kivd");
            EXPECT_EQ(p->showdependencies, 0) << "the dictionary was read";
            EXPECT_EQ(p->noautoopen, 1);
            registered = registered_name(&p->ob);
            ASSERT_TRUE(still_there(registered));
        }
        EXPECT_FALSE(still_there(registered)) << "the patcher frees its project with it";
        object_free(d);
    }
}

// What the patcher writes, the device reads again: its project under
// "patcher", without a name, which comes from the device each time.
TEST(DeviceProjects, ADevicePatcherWritesItsProjectAndReadsItBack)
{
    t_dictionary* d = device_dictionary(false);
    t_dictionary* written = dictionary_new();
    {
        ParamHostDevice device("Lead.kivd", d);
        ASSERT_NE(project_of(device.patcher()), nullptr);
        ASSERT_EQ(jpatcher_appendtodictionary(device.patcher(), written), 0);
    }
    t_dictionary* pd = nullptr;
    ASSERT_FALSE(dictionary_getdictionary(written, gensym("patcher"), (t_object**)&pd));
    t_dictionary* project = nullptr;
    ASSERT_FALSE(dictionary_getdictionary(pd, gensym("project"), (t_object**)&project));
    EXPECT_FALSE(dictionary_hasentry(project, gensym("name")));
    {
        ParamHostDevice again("Bass.kivd", written);
        t_project* p = project_of(again.patcher());
        expect_embedded(p, again.patcher(), "Bass.kivd");
        EXPECT_EQ(p->showdependencies, 0);
    }
    object_free(written);
    object_free(d);
}

TEST(DeviceProjects, OutsideTheHostEditionNothingIsADeviceProject)
{
    t_dictionary* d = device_dictionary(false);
    ParamHostDevice device("Lead.kivd", d, false);
    EXPECT_EQ(project_of(device.patcher()), nullptr) << "the patcher reads no project";
    EXPECT_EQ(project_newfromdevice(gensym("Lead.kivd"), device.patcher()), nullptr);
    t_dictionary* inner = nullptr;
    dictionary_getdictionary(d, gensym("project"), (t_object**)&inner);
    EXPECT_EQ(project_newfrompatcherdictionary(device.patcher(), inner), nullptr);
    EXPECT_EQ(project_of(device.patcher()), nullptr);
    object_free(d);
}

TEST(DeviceProjects, ADevicePatcherWithoutANameGetsNoProject)
{
    t_dictionary* d = device_dictionary(false);
    PostCapture posts;
    ParamHostDevice device(nullptr, d);
    EXPECT_EQ(project_of(device.patcher()), nullptr);
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"device project: device patcher has no name!"});
    object_free(d);
}

TEST(DeviceProjects, ADeviceProjectMadeForTheHostHidesItsWindowAndIsEmbedded)
{
    ParamHostDevice device("Bass.kivd");
    ASSERT_EQ(project_of(device.patcher()), nullptr) << "no \"project\" entry, no project";
    auto* p = (t_project*)project_newfromdevice(gensym("Bass.kivd"), device.patcher());
    expect_embedded(p, device.patcher(), "Bass.kivd");
    EXPECT_EQ(p->path, PROJECT_NOPATH) << "no folder of its own";
    EXPECT_EQ(p->hideprojectwindow, 1);
    EXPECT_EQ(p->noautoopen, 1);
}

TEST(DeviceProjects, EmbeddingASecondProjectFreesTheFirstAndKeepsThePatcher)
{
    t_dictionary* d = device_dictionary(false);
    ParamHostDevice device("Lead.kivd", d);
    t_project* first = project_of(device.patcher());
    ASSERT_NE(first, nullptr);
    t_symbol* firstname = registered_name(&first->ob);
    ASSERT_TRUE(still_there(firstname));
    t_saveview* view = saveview_new();
    jpatcher_linkview(device.patcher(), &view->ob);
    SyslogCapture log;
    PostCapture posts;
    auto* second = (t_project*)project_newfromdevice(gensym("Lead.kivd"), device.patcher());
    EXPECT_FALSE(still_there(firstname));
    expect_embedded(second, device.patcher(), "Lead.kivd");
    EXPECT_NE(log.text().find("existing project found while embedding project in patcher. "
                              "freeing, but this should be investigated."),
              std::string::npos);
    EXPECT_TRUE(posts.texts().empty()) << "the line is for the debug output, not the console";
    EXPECT_TRUE(still_there(registered_name(device.patcher())));
    EXPECT_EQ(view->closed, 0) << "the device's window stays open";
    jpatcher_unlinkview(device.patcher(), &view->ob);
    object_free(view);
    object_free(d);
}

TEST(DeviceProjects, EmbeddingLetsGoOfAProjectThePatcherOnlyBelongsTo)
{
    ParamHostDevice device("Lead.kivd");
    TempTree tree;
    tree.folder("Song");
    auto* loaded = (t_project*)project_load("Song.kivproj", folder_id(tree.path("Song")));
    ASSERT_NE(loaded, nullptr);
    object_attr_setobj(device.patcher(), gensym("project"), &loaded->ob);
    t_symbol* loadedname = registered_name(&loaded->ob);
    SyslogCapture log;
    auto* p = (t_project*)project_newfromdevice(gensym("Lead.kivd"), device.patcher());
    expect_embedded(p, device.patcher(), "Lead.kivd");
    EXPECT_TRUE(still_there(loadedname)) << "a project of other patchers stays loaded";
    EXPECT_EQ(log.text().find("existing project found"), std::string::npos);
    project_unload(loaded);
    object_free(loaded);
}

// The device's own patcher cannot be closed and opened again from a file:
// consolidating saves it as it is when it has changes, leaves it open, and
// goes on with the other items.
TEST(DeviceProjects, ConsolidatingSavesTheOpenDevicePatcherRawAndGoesOn)
{
    for (bool dirty : {true, false}) {
        SCOPED_TRACE(dirty ? "with changes" : "without changes");
        TempTree tree;
        ASSERT_NE(project_setdefaultpath(folder_id(tree.root()), 1), 0);
        const std::string folder = tree.folder("Kiv for Navo Devices/Bass Project");
        tree.file("Kiv for Navo Devices/Bass Project/notes.txt", "notes");
        tree.file("Kiv for Navo Devices/Bass Project/stray.txt", "stray");
        // Read from the device patcher, the project takes the folder of its
        // name in the default devices folder as its own.
        t_dictionary* d = device_dictionary(false);
        {
            ParamHostDevice device("Bass.kivd", d);
            t_project* p = project_of(device.patcher());
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(project_has_path(p), 1);
            ASSERT_EQ(project_getprojectfolder(p), folder_id(folder));
            ASSERT_EQ(object_method(p, gensym("add"), gensym("notes.txt"),
                                    (void*)(t_ptr_int)folder_id(folder)),
                      nullptr);
            t_saveview* view = saveview_new();
            jpatcher_linkview(device.patcher(), &view->ob);
            object_method(device.patcher(), gensym(dirty ? "dirty" : "clean"));
            ASSERT_EQ(jpatcher_get_dirty(device.patcher()), dirty ? 1 : 0);
            EXPECT_EQ(project_consolidate(p, 1, 0), 0);
            EXPECT_EQ(view->rawsaved, dirty ? 1 : 0);
            EXPECT_EQ(view->closed, 0);
            t_dataspec* own = project_items_find(p, "Bass.kivd", nullptr);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->openpatcher, device.patcher()) << "the device's window stays open";
            EXPECT_EQ(own->reopen, 0);
            EXPECT_EQ(files_below(folder),
                      (std::vector<std::string>{"_DeletedItems/", "_DeletedItems/stray.txt",
                                                "data/", "data/notes.txt"}));
            jpatcher_unlinkview(device.patcher(), &view->ob);
            object_free(view);
        }
        object_free(d);
        project_defaultpaths_forget();
    }
}

// ---- new projects ----

TEST(NewProjects, ANameTakenInTheFolderGetsTheNextFreeNumber)
{
    TempTree tree;
    short folder = folder_id(tree.root());
    ASSERT_NE(folder, 0);
    struct Case { const char* asked; const char* made; const char* warning; };
    const Case cases[] = {
        {"Song", "Song", nullptr},
        {"Song", "Song-1", "The project Song already exists. Using the name Song-1 instead"},
        {"Song", "Song-2", "The project Song already exists. Using the name Song-2 instead"},
        {"Take", "Take", nullptr},
    };
    std::vector<t_project*> made;
    for (const auto& c : cases) {
        PostCapture posts;
        char name[PATH_NAME_SIZE];
        strncpy_zero(name, c.asked, (long)sizeof name);
        t_project* p = project_newatpath(name, folder, 1, 0);
        ASSERT_NE(p, nullptr) << c.made;
        made.push_back(p);
        EXPECT_STREQ(name, c.made);
        EXPECT_EQ(p->name, gensym(c.made));
        EXPECT_TRUE(std::filesystem::is_directory(tree.path(c.made))) << c.made;
        EXPECT_EQ(project_getprojectfolder(p), folder_id(tree.path(c.made))) << c.made;
        std::vector<std::string> expected;
        if (c.warning)
            expected.push_back(c.warning);
        EXPECT_EQ(posts.texts(), expected) << c.made;
        // Opening its project file finds the one just made.
        std::string file = std::string(c.made) + ".kivproj";
        EXPECT_EQ(project_load(file.c_str(), project_getprojectfolder(p)), &p->ob) << c.made;
    }
    for (t_project* p : made)
        object_free(p);
}

// Replacing never deletes what a folder holds: an empty folder is reused, one
// with content or a file of that name is refused and left as it was.
TEST(NewProjects, ReplacingReusesOnlyAnEmptyFolder)
{
    struct Case {
        const char* label;
        std::vector<const char*> folders, files;
        const char* link;  // "Song" leading to this folder of the tree
        bool made;
    };
    const Case cases[] = {
        {"nothing there", {}, {}, nullptr, true},
        {"an empty folder", {"Song"}, {}, nullptr, true},
        {"a folder with a file", {"Song"}, {"Song/a.txt"}, nullptr, false},
        {"a folder with a hidden file", {"Song"}, {"Song/.keep"}, nullptr, false},
        {"a folder with a subfolder", {"Song", "Song/data"}, {}, nullptr, false},
        {"a file of that name", {}, {"Song"}, nullptr, false},
        {"a link to an empty folder", {"elsewhere"}, {}, "elsewhere", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        for (const char* f : c.folders)
            tree.folder(f);
        for (const char* f : c.files)
            tree.file(f, "keep");
        if (c.link)
            tree.link("Song", tree.path(c.link));
        auto before = [&] {
            std::vector<std::string> out;
            for (const auto& e : std::filesystem::recursive_directory_iterator(tree.root()))
                out.push_back(e.path().string());
            std::sort(out.begin(), out.end());
            return out;
        };
        std::vector<std::string> had = before();
        char name[PATH_NAME_SIZE] = "Song";
        PostCapture posts;
        t_project* p = project_newatpath(name, folder_id(tree.root()), 1, 1);
        if (c.made) {
            ASSERT_NE(p, nullptr) << testing::PrintToString(posts.texts());
            EXPECT_STREQ(name, "Song");
            EXPECT_EQ(project_getprojectfolder(p), folder_id(tree.path("Song")));
            EXPECT_TRUE(posts.texts().empty());
            object_free(p);
            continue;
        }
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(before(), had) << "nothing is deleted or made";
        for (const char* f : c.files)
            EXPECT_EQ(std::filesystem::file_size(tree.path(f)), 4u) << f;
        ASSERT_EQ(posts.lines().size(), 1u);
        EXPECT_EQ(posts.lines()[0].kind, 1);
    }
}

// "Desktop" is never a project folder: the folder made for it goes again.
TEST(NewProjects, AFolderMadeForARefusedProjectIsRemoved)
{
    TempTree tree;
    for (long replace : {0, 1}) {
        char name[PATH_NAME_SIZE] = "Desktop";
        PostCapture posts;
        EXPECT_EQ(project_newatpath(name, folder_id(tree.root()), 1, replace), nullptr);
        EXPECT_FALSE(std::filesystem::exists(tree.path("Desktop"))) << replace;
        EXPECT_EQ(posts.lines().size(), 2u) << replace;
    }
    tree.folder("Desktop");
    char name[PATH_NAME_SIZE] = "Desktop";
    PostCapture posts;
    EXPECT_EQ(project_newatpath(name, folder_id(tree.root()), 1, 1), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("Desktop")))
        << "a folder reused is kept";
}

TEST(NewProjects, AProjectIsNotMadeFromAPatcherInThisEdition)
{
    auto* patcher = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    PostCapture posts;
    EXPECT_EQ(project_newfrompatcher(nullptr), nullptr);
    EXPECT_TRUE(posts.texts().empty()) << "no patcher: nothing to refuse";
    EXPECT_EQ(project_newfrompatcher(patcher), nullptr);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].kind, 1);
    EXPECT_EQ(project_of(patcher), nullptr);
    object_free(patcher);
}

TEST(NewProjects, ACancelledDialogMakesNoProject)
{
    g_kiv_testing_dialogsuppress = 1;
    EXPECT_EQ(project_newfrommenu(), nullptr);
    g_kiv_testing_dialogsuppress = 0;
}
