// project_watch_test.cpp: a project's folder and item watchers, what it does
// when they report, and the commands that reopen it or its open actions.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "browser/project_zip.h"
#include "files/filewatcher_internal.h"
#include "files/temp_tree.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Hears the project's notifications: "message name".
struct t_listener {
    t_object ob;
    Lines* heard;
};

t_kiv_err listener_notify(t_listener* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    if (msg == gensym("modified") && data)
        x->heard->push_back(std::string("modified ") +
                            static_cast<t_project_itemnote*>(data)->filename);
    return 0;
}

t_object* listener(Lines* heard)
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("project_watch_test_listener", nullptr, nullptr, sizeof(t_listener),
                      nullptr, 0);
        class_addmethod(c, (method)listener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = static_cast<t_listener*>(object_alloc(c));
    x->heard = heard;
    return &x->ob;
}

class ProjectWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The in-process watcher, never a bundle found elsewhere.
        filewatcher_setextensionsfolder(tree_.path("noextensions").c_str());
        filewatcher_resetclasssearch();
        tree_.folder("Song");
        tree_.file("Song/Song.kivproj", "{}");
        drain_queue();
    }
    void TearDown() override
    {
        if (listener_) {
            if (project_)
                object_detach_byptr(listener_, project_);
            object_free(listener_);
        }
        if (project_)
            object_free(project_);
        drain_queue();
        filewatcher_setextensionsfolder(nullptr);
        filewatcher_resetclasssearch();
    }
    t_project* open()
    {
        project_ = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                          (long)posix_folder_id(tree_.path("Song")), (long)1);
        drain_queue();
        return project_;
    }
    void listen()
    {
        listener_ = listener(&heard_);
        object_attach_byptr(listener_, project_);
    }
    void changed(const char* name, short folder)
    {
        object_method(project_, gensym("filechanged"), (void*)name, (void*)(t_atom_long)folder);
    }
    short folder() const { return posix_folder_id(tree_.path("Song")); }
    Lines watched() const
    {
        Lines out;
        for (void* w : project_->watchers)
            out.push_back(!w ? "none" : object_attr_getlong(w, gensym("started")) ? "on" : "off");
        return out;
    }

    TempTree tree_;
    t_project* project_ = nullptr;
    t_object* listener_ = nullptr;
    Lines heard_;
};

TEST_F(ProjectWatch, FolderWatchersFollowTheFoldersThatExistWhileOrganizing)
{
    tree_.folder("Song/patchers");
    tree_.folder("Song/data");
    tree_.folder("Song/externals");
    ASSERT_NE(open(), nullptr);
    project_->autoorganize = 1;
    project_filewatchers_start(project_);
    EXPECT_EQ(watched(), (Lines{"on", "on", "none", "on", "none", "none"}));
    project_filewatchers_stop(project_);
    EXPECT_EQ(watched(), (Lines{"off", "off", "none", "off", "none", "none"}));
    // A folder gone since loses its watcher; the others start again.
    rmdir(tree_.path("Song/data").c_str());
    project_filewatchers_start(project_);
    EXPECT_EQ(watched(), (Lines{"on", "on", "none", "none", "none", "none"}));
    project_filewatchers_free(project_);
    EXPECT_EQ(watched(), Lines(6, "none"));

    project_->autoorganize = 0;
    project_filewatchers_start(project_);
    EXPECT_EQ(watched(), Lines(6, "none"));
}

TEST_F(ProjectWatch, AnItemIsWatchedWhereItIsFoundAndAMissingOneIsNot)
{
    tree_.file("Song/a.txt", "a");
    ASSERT_NE(open(), nullptr);
    t_dataspec* found = project_init_dataspec(project_, gensym("a.txt"), gensym("TEXT"), 1, 1, 0, 0);
    t_dataspec* gone = project_init_dataspec(project_, gensym("b.txt"), gensym("TEXT"), 1, 1, 0, 0);
    project_items_append(project_, PROJECT_CAT_DATA, found);
    project_items_append(project_, PROJECT_CAT_DATA, gone);
    project_watch_dataspec_forfile(project_, found, 0);
    project_watch_dataspec_forfile(project_, gone, 0);
    ASSERT_NE(found->watcher, nullptr);
    EXPECT_EQ(object_attr_getlong(found->watcher, gensym("started")), 1);
    EXPECT_EQ(gone->watcher, nullptr);
    // An embedded patcher has no file to watch; its old watcher goes.
    project_watch_dataspec_forfile(project_, found, PROJECT_NOPATH);
    EXPECT_EQ(found->watcher, nullptr);
}

TEST_F(ProjectWatch, ReportsReachTheItemOnlyForItsOwnName)
{
    tree_.file("Song/a.txt", "a");
    tree_.folder("Song/data");
    ASSERT_NE(open(), nullptr);
    t_dataspec* item = project_init_dataspec(project_, gensym("a.txt"), gensym("TEXT"), 1, 1, 0, 0);
    project_items_append(project_, PROJECT_CAT_DATA, item);
    listen();
    struct Case {
        const char* what;
        const char* name;
        const char* folder;  // below the tree
        Lines heard;
    };
    const Case cases[] = {
        {"the item, named in another case", "A.TXT", "Song", {"modified A.TXT"}},
        {"a name that is no item", "other.txt", "Song", {}},
        {"a category folder's own change", "", "Song/data", {}},
    };
    for (const Case& c : cases) {
        heard_.clear();
        PostCapture posts;
        changed(c.name, posix_folder_id(tree_.path(c.folder)));
        EXPECT_EQ(heard_, c.heard) << c.what;
        EXPECT_TRUE(posts.texts().empty()) << c.what;
    }
}

TEST_F(ProjectWatch, ARemovedProjectFolderStopsItsWatchersWithOneError)
{
    ASSERT_NE(open(), nullptr);
    project_->autoorganize = 1;
    short id = folder();
    project_filewatchers_start(project_);
    ASSERT_EQ(watched()[0], "on");
    unlink(tree_.path("Song/Song.kivproj").c_str());
    ASSERT_EQ(rmdir(tree_.path("Song").c_str()), 0);
    PostCapture posts;
    changed("", id);
    changed("", id);
    EXPECT_EQ(posts.texts(),
              Lines{"project Song: its folder is gone; its folders are no longer watched"});
    EXPECT_EQ(watched(), Lines(6, "none"));
}

// The real watcher, driven as the application's loop drives it.
TEST_F(ProjectWatch, SavingAnItemFromElsewhereIsReportedAsModified)
{
    tree_.file("Song/a.txt", "a");
    ASSERT_NE(open(), nullptr);
    t_dataspec* item = project_init_dataspec(project_, gensym("a.txt"), gensym("TEXT"), 1, 1, 0, 0);
    project_items_append(project_, PROJECT_CAT_DATA, item);
    project_watch_dataspec_forfile(project_, item, 0);
    ASSERT_NE(item->watcher, nullptr);
    listen();
    sched_start();
    // Another program saves it: a new file renamed over the old one.
    {
        std::ofstream(tree_.path("Song/a.new")) << "changed by another program";
    }
    ASSERT_EQ(rename(tree_.path("Song/a.new").c_str(), tree_.path("Song/a.txt").c_str()), 0);
    // The deadline only keeps a broken build from hanging.
    auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && heard_.empty()) {
        sched_poll(1);
        scheduler_tickmainthread();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    systimer_stop();
    EXPECT_EQ(heard_, Lines{"modified a.txt"});
}

TEST_F(ProjectWatch, AFilePutIntoTheRootWhileOrganizingLandsInItsCategoryFolder)
{
    ASSERT_NE(open(), nullptr);
    project_->autoorganize = 1;
    project_filewatchers_start(project_);
    ASSERT_EQ(watched()[0], "on");
    sched_start();
    // Another program puts a file that is no item of the project yet.
    tree_.file("Song/notes.txt", "written elsewhere");
    std::string landed = tree_.path("Song/data/notes.txt");
    // The deadline only keeps a broken build from hanging.
    auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && access(landed.c_str(), F_OK) != 0) {
        sched_poll(1);
        scheduler_tickmainthread();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    systimer_stop();
    std::ifstream moved(landed);
    ASSERT_TRUE(moved.good());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "written elsewhere");
    EXPECT_NE(access(tree_.path("Song/notes.txt").c_str(), F_OK), 0);
}

TEST_F(ProjectWatch, ShowOpenActionsMakesTheEmptyFileOnce)
{
    ASSERT_NE(open(), nullptr);
    object_handlecommand(&project_->ob, gensym("showopenactions"), 0, nullptr, nullptr);
    std::ifstream made(tree_.path("Song/openactions.txt"));
    ASSERT_TRUE(made.good());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(made), {}), "");
    tree_.file("Song/openactions.txt", "kept;");
    object_handlecommand(&project_->ob, gensym("showopenactions"), 0, nullptr, nullptr);
    std::ifstream again(tree_.path("Song/openactions.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "kept;");
}

TEST_F(ProjectWatch, ReloadingReplacesTheProjectObject)
{
    t_object* old = project_load("Song.kivproj", folder());
    ASSERT_NE(old, nullptr);
    t_symbol *space = nullptr, *oldname = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&space, &oldname, old), 0);
    EXPECT_EQ(object_handlecommand(old, gensym("reloadproject"), 0, nullptr, nullptr), 0);
    // Nothing happens before the current event ends.
    EXPECT_EQ(object_findregistered(gensym("nobox"), oldname), old);
    drain_queue();
    EXPECT_EQ(object_findregistered(gensym("nobox"), oldname), nullptr);
    t_object* fresh = project_load("Song.kivproj", folder());
    ASSERT_NE(fresh, nullptr);
    t_symbol* freshname = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&space, &freshname, fresh), 0);
    EXPECT_NE(freshname, oldname);
    project_ = (t_project*)fresh;
}

TEST_F(ProjectWatch, AProjectFreedBeforeItsReloadIsNotReopened)
{
    t_object* p = project_load("Song.kivproj", folder());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_handlecommand(p, gensym("reloadproject"), 0, nullptr, nullptr), 0);
    object_free(p);
    drain_queue();
    // Nothing was loaded again: a fresh load makes a new project.
    t_object* fresh = project_load("Song.kivproj", folder());
    ASSERT_NE(fresh, nullptr);
    project_ = (t_project*)fresh;
    t_symbol *space = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&space, &name, fresh), 0);
    long count = 0;
    t_symbol** names = nullptr;
    object_register_getnames(gensym("nobox"), &count, &names);
    long projects = 0;
    for (long i = 0; i < count; i++)
        if (object_classname(object_findregistered(gensym("nobox"), names[i])) == gensym("project"))
            projects++;
    sysmem_freeptr(names);
    EXPECT_EQ(projects, 1);
}

}  // namespace
