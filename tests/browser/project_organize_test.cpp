// project_organize_test.cpp: a project's files put into its category folders,
// consolidated into its folder, taken back from the global search path, and
// the snapshot's name and cancelled dialog.

#include <gtest/gtest.h>

#include "browser/project_test_support.h"
#include "support/bundle_host.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

#include "browser/project_organize.h"
#include "browser/project_searchpath.h"
#include "files/locate_internal.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/registry.h"
#include "kiv/special_folders.h"
#include "loader/collective_bytes.h"
#include "loader/collective_internal.h"
#include "kiv/symbols.h"
#include "shell/jdialog.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

// Uses lstat, so folders count as well as files, and a symbolic link counts even when its target
// is gone.
bool exists(const std::string& file)
{
    struct stat st;
    return lstat(file.c_str(), &st) == 0;
}

// Every file below the folder as "sub/name", sorted.
void walk(const std::string& root, const std::string& rel, std::vector<std::string>& out)
{
    // An empty rel means the root itself. Otherwise the slash is added here, so rel is passed
    // without one at either end.
    DIR* d = opendir((root + (rel.empty() ? "" : "/" + rel)).c_str());
    // A folder that cannot be opened adds nothing, so a missing root gives the same empty list as
    // an empty root.
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        std::string r = rel.empty() ? n : rel + "/" + n;
        struct stat st;
        // lstat does not follow links: a link to a folder is listed as a plain entry and not
        // entered, so a link cycle cannot make the walk endless.
        if (lstat((root + "/" + r).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // The trailing slash tells a folder from a file of the same name and makes empty
            // folders visible in the lists the tests compare.
            out.push_back(r + "/");
            walk(root, r, out);
        } else {
            out.push_back(r);
        }
    }
    closedir(d);
}

// The expected lists in the tests must be written in this order. readdir promises none, so the
// entries are sorted by byte: capitals come before "_", "_" before small letters, and "-" before
// ".". So "Song.kivproj" precedes "_DeletedItems/", which precedes "media/", and "left-1.txt"
// precedes "left.txt".
std::vector<std::string> tree_of(const std::string& root)
{
    std::vector<std::string> out;
    walk(root, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

// Sets access and modification time to the same whole second, so that two files can be given equal
// dates on purpose.
void set_mtime(const std::string& file, time_t when)
{
    struct utimbuf t = {when, when};
    utime(file.c_str(), &t);
}

// Stands for an item's open patcher: "wclose" frees it unless it is kept.
struct t_keeper {
    // Stays the first member, because the object is allocated as a t_keeper but handed out,
    // messaged and freed through the address of this header.
    t_object ob;
    bool keep;
    // Points at a counter owned by the test, which can therefore still be read after the keeper
    // has freed itself.
    long* closes;
};

// Counts before freeing, since x must not be touched once object_free has run.
void keeper_wclose(t_keeper* x)
{
    ++*x->closes;
    if (!x->keep)
        object_free(&x->ob);
}

// Makes a keeper whose "wclose" either frees it or leaves it open. A kept one has to be freed by
// the test.
t_object* keeper(bool keep, long* closes)
{
    // The class is registered once per process and shared by later calls; a second registration
    // under the same name is avoided.
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("project_organize_test_keeper", nullptr, nullptr, sizeof(t_keeper),
                      nullptr, 0);
        class_addmethod(c, (method)keeper_wclose, "wclose", 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = static_cast<t_keeper*>(object_alloc(c));
    x->keep = keep;
    x->closes = closes;
    return &x->ob;
}

// Sets the global flag for the current scope and puts the earlier value back in the destructor, so
// it is restored even when an ASSERT leaves the test early.
struct DialogsSuppressed {
    long was;
    DialogsSuppressed() : was(g_kiv_testing_dialogsuppress) { g_kiv_testing_dialogsuppress = 1; }
    ~DialogsSuppressed() { g_kiv_testing_dialogsuppress = was; }
};

// The project "Song" in a folder of its own, beside a folder that can go on
// the global search path.
class ProjectOrganize : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_audio_formats();
        tree_.folder("Song");
        tree_.folder("global");
        // Read before a test can change the setting, because TearDown writes it back whether or
        // not it was changed.
        saved_slow_ = locate_getslowbutcomplete();
        // The folder "Song" must exist by now, as its id is passed to the project as an argument.
        x_ = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                    (long)id("Song"), 1L);
        ASSERT_NE(x_, nullptr);
    }
    // Runs even when the ASSERT in SetUp failed, hence the null check on x_. The project goes
    // before the search path entry, and the queue is drained last, while tree_ still exists
    // because members are destroyed only after TearDown.
    void TearDown() override
    {
        if (x_)
            object_free(x_);
        if (on_search_)
            path_removenamed(0, tree_.path("global").c_str());
        locate_setslowbutcomplete(saved_slow_);
        drain_queue();
    }

    short id(const std::string& rel) const { return posix_folder_id(tree_.path(rel)); }
    // Puts "global" on the search path and turns on the slow but complete locate. on_search_ is
    // set only once the path was really added, so TearDown removes nothing that was not there.
    void global_on_search_path()
    {
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree_.path("global").c_str(), 0, 0), 0);
        on_search_ = true;
        locate_setslowbutcomplete(1);
    }
    // Adds a file by name and folder, and gives 0 on success. The project's search path is rebuilt
    // first because the tests create folders such as "Song/media" after SetUp has already made the
    // project.
    long add(const char* name, const std::string& folder)
    {
        project_searchpath_rebuild(x_);
        return (long)(t_ptr_int)object_method(x_, gensym("add"), gensym(name),
                                               (void*)(t_ptr_int)id(folder));
    }
    // Finds an item by file name alone, so it still works after organising has moved the file.
    // Gives the project's own record, which the tests read and change in place.
    t_dataspec* item(const char* name) { return project_items_find(x_, name, nullptr); }
    std::vector<std::string> song() { return tree_of(tree_.path("Song")); }

    TempTree tree_;
    t_project* x_ = nullptr;
    long saved_slow_ = 0;
    bool on_search_ = false;
};

}  // namespace

// ---- organising ----

TEST_F(ProjectOrganize, OrganisingPutsEachFileIntoItsCategoryFolderAndLeavesTheRest)
{
    // Only two files here should move: "b.kivpat" to "patchers" and "notes.txt" to "data". The dot
    // file, "openactions.txt", the project file and the contents of ".git" stay, although some
    // have an extension that is sorted elsewhere.
    tree_.file("Song/b.kivpat", "{}");
    tree_.folder("Song/patchers");
    tree_.file("Song/patchers/main.kivpat", "{}");
    tree_.file("Song/notes.txt", "notes");
    tree_.file("Song/.hidden.txt", "hidden");
    tree_.file("Song/openactions.txt", "print hello");
    tree_.file("Song/Song.kivproj", "{}");
    tree_.folder("Song/media");
    tree_.folder("Song/stuff");
    tree_.folder("Song/.git");
    tree_.file("Song/.git/config.txt", "git");
    // The result says whether anything moved, not how many: two files move here and it is still 1.
    EXPECT_EQ(project_organize(x_, 1), 1);
    // The empty category folder "media" is missing from this list, while "stuff", which is empty
    // too but no category folder, stays.
    EXPECT_EQ(song(), (std::vector<std::string>{
                          ".git/", ".git/config.txt", ".hidden.txt", "Song.kivproj", "data/",
                          "data/notes.txt", "openactions.txt", "patchers/", "patchers/b.kivpat",
                          "patchers/main.kivpat", "stuff/"}));
    // Nothing left to do: a second run moves nothing.
    EXPECT_EQ(project_organize(x_, 1), 0);
}

// A tree deeper than a stack frame a level allows is organised whole: the
// file at the bottom of 500 nested folders goes to its category folder.
TEST_F(ProjectOrganize, AFileAtTheBottomOfAVeryDeepTreeIsOrganised)
{
    std::string rel = "Song";
    // Each round appends "/d" and creates that one level, so a parent always exists before its
    // child. After 500 rounds rel is 4 + 500 * 2 = 1004 characters long.
    for (int i = 0; i < 500; i++)
        tree_.folder(rel += "/d");
    tree_.file(rel + "/deep.txt", "deep");
    EXPECT_EQ(project_organize(x_, 1), 1);
    EXPECT_TRUE(exists(tree_.path("Song/data/deep.txt")));
    EXPECT_FALSE(exists(tree_.path(rel + "/deep.txt")));
}

// With 0 as the second argument, being an item of the project decides, not the extension: both
// files are ".txt", and only the one that was added goes to "data".
TEST_F(ProjectOrganize, WithoutAllFilesOnlyTheProjectsItemsMove)
{
    tree_.file("Song/item.txt", "item");
    tree_.file("Song/stray.txt", "stray");
    ASSERT_EQ(add("item.txt", "Song"), 0);
    EXPECT_EQ(project_organize(x_, 0), 1);
    EXPECT_EQ(song(), (std::vector<std::string>{"data/", "data/item.txt", "stray.txt"}));
    char name[PATH_NAME_SIZE];
    short path = 0;
    // The item must follow its file: looked up after the move, it has to resolve to "data" and no
    // longer to the root.
    ASSERT_EQ(project_locate_dataspec(x_, item("item.txt"), name, &path, nullptr), 0);
    EXPECT_EQ(path, id("Song/data"));
}

// Each case puts one copy in the root and one in "data". The copy in "data" is expected to win;
// the cases differ in whether the root copy is dropped or set aside.
TEST_F(ProjectOrganize, FilesOfATakenNameAreMergedOnlyWhenTheirBytesAreTheSame)
{
    struct Case {
        const char* what;
        const char* root;        // the copy in the project root
        const char* data;        // the copy already in "data"
        bool same_date;
        bool merged;             // the root copy went, the one in "data" stayed
        const char* warning;     // the start of the warning, or null
    };
    const Case cases[] = {
        {"identical", "same", "same", true, true,
         "Multiple identical files named a.txt were found in the project folder. Merged to "
         "data."},
        // Same date and size, but other bytes: not the same file, so not lost.
        {"same size and date", "abcd", "wxyz", true, false,
         "Multiple files named a.txt were found in the project folder. The copy in the root was "
         "disabled to duplicates_"},
        {"different", "root copy", "data", false, false,
         "Multiple files named a.txt were found in the project folder. The copy in the root was "
         "disabled to duplicates_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a tree and a project of its own, so the files and the "duplicates" folder
        // of one case cannot show up in the next.
        TempTree t;
        t.folder("Song");
        t.folder("Song/data");
        t.file("Song/a.txt", c.root);
        t.file("Song/data/a.txt", c.data);
        set_mtime(t.path("Song/a.txt"), 1000000000);
        // Equal dates, or dates 100 seconds apart. The second case has equal dates and four bytes
        // in both files, so a comparison by date and size alone would wrongly merge "abcd" into
        // "wxyz".
        set_mtime(t.path("Song/data/a.txt"), c.same_date ? 1000000000 : 1000000100);
        auto* x = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                         (long)posix_folder_id(t.path("Song")), 1L);
        ASSERT_NE(x, nullptr);
        PostCapture posts;
        // 1 in all three cases, because the root copy leaves the root whether it is merged or set
        // aside.
        EXPECT_EQ(project_organize(x, 1), 1);
        // Freed before the checks that may leave the test early, and before its folder's tree goes
        // at the end of the round.
        object_free(x);
        EXPECT_EQ(read_file(t.path("Song/data/a.txt")), c.data);
        EXPECT_FALSE(exists(t.path("Song/a.txt")));
        std::vector<std::string> all = tree_of(t.path("Song"));
        if (c.merged) {
            EXPECT_EQ(all, (std::vector<std::string>{"data/", "data/a.txt"}));
        } else {
            // The root copy waits in the run's dated folder of "duplicates".
            ASSERT_EQ(all.size(), 5u);
            // The five sorted entries are "data/", "data/a.txt", "duplicates/", the dated folder
            // and the file in it, so indexes 2 to 4 belong to the copy set aside.
            EXPECT_EQ(all[2], "duplicates/");
            EXPECT_EQ(all[3].rfind("duplicates/duplicates_", 0), 0u) << all[3];
            // The time of the run is not known here, so only the length is compared. The date in
            // the literal is just a sample of the fixed-width form.
            EXPECT_EQ(all[3].size(),
                      std::string("duplicates/duplicates_2026-12-29_19-53-00/").size());
            EXPECT_EQ(read_file(t.path("Song/" + all[4])), c.root);
        }
        std::vector<std::string> texts = posts.texts();
        ASSERT_EQ(texts.size(), 1u);
        // Compares only the start of the text, because the warning goes on with the dated folder
        // name, which changes from run to run. rfind from position 0 can match only at the
        // beginning.
        EXPECT_EQ(texts[0].rfind(c.warning, 0), 0u) << texts[0];
    }
}

TEST_F(ProjectOrganize, AClashBelowTheRootIsReportedAndBothFilesStay)
{
    tree_.folder("Song/data");
    tree_.folder("Song/stuff");
    tree_.file("Song/data/a.txt", "data");
    tree_.file("Song/stuff/a.txt", "stuff");
    PostCapture posts;
    // Neither copy lies in the root, so there is none to set aside as in the test above: nothing
    // moves, the result is 0, and only a message is posted.
    EXPECT_EQ(project_organize(x_, 1), 0);
    EXPECT_EQ(read_file(tree_.path("Song/data/a.txt")), "data");
    EXPECT_EQ(read_file(tree_.path("Song/stuff/a.txt")), "stuff");
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"Multiple files named a.txt were found in the project "
                                       "folder (this one in data). Please remove or rename any "
                                       "unused copies."});
}

TEST_F(ProjectOrganize, AutoorganizeOrganisesTheItemsWhenSetAndNotWhenCleared)
{
    tree_.file("Song/item.txt", "item");
    tree_.file("Song/stray.txt", "stray");
    ASSERT_EQ(add("item.txt", "Song"), 0);
    // Cleared first, so that setting it to 1 below is a real change. project_organize is not
    // called in this test: setting the attribute has to do the work, and for items only, as
    // "stray.txt" stays.
    object_attr_setlong(x_, gensym("autoorganize"), 0);
    EXPECT_TRUE(exists(tree_.path("Song/item.txt")));
    object_attr_setlong(x_, gensym("autoorganize"), 1);
    EXPECT_EQ(song(), (std::vector<std::string>{"data/", "data/item.txt", "stray.txt"}));
}

// ---- consolidating ----

TEST_F(ProjectOrganize, ConsolidatingCopiesAGlobalItemInAndLeavesTheRestInDeletedItems)
{
    // The contents differ from file to file so that the checks at the end can tell which copy
    // arrived where.
    tree_.file("global/drum.aif", "FORM global");
    tree_.folder("Song/media");
    tree_.file("Song/media/kick.aif", "FORM kick");
    tree_.file("Song/stray.txt", "stray");
    tree_.folder("Song/old");
    tree_.file("Song/old/left.txt", "left");
    tree_.folder("Song/empty");
    tree_.file("Song/Song.kivproj", "{}");
    // Must come before the add, so that "drum.aif" is taken as a global item, with local at 0.
    global_on_search_path();
    ASSERT_EQ(add("drum.aif", "global"), 0);
    ASSERT_EQ(add("kick.aif", "Song/media"), 0);
    ASSERT_EQ(item("drum.aif")->local, 0);
    // The second argument 1 gathers global items into the project, where 0 gives them back to the
    // search path. The third asks for a snapshot and is 0 here.
    EXPECT_EQ(project_consolidate(x_, 1, 0), 0);
    // Leftover files keep their path below "_DeletedItems", as "old/left.txt" shows. The folder
    // "empty" held nothing and is not carried over.
    EXPECT_EQ(song(), (std::vector<std::string>{
                          // "media" went empty into the temporary folder and goes.
                          "Song.kivproj", "_DeletedItems/", "_DeletedItems/old/",
                          "_DeletedItems/old/left.txt",
                          "_DeletedItems/stray.txt", "media/", "media/drum.aif",
                          "media/kick.aif"}));
    EXPECT_EQ(read_file(tree_.path("Song/media/drum.aif")), "FORM global");
    // Consolidating copies and does not move: the file on the global search path, which other
    // projects may use, is still there.
    EXPECT_EQ(read_file(tree_.path("global/drum.aif")), "FORM global");
    EXPECT_EQ(read_file(tree_.path("Song/media/kick.aif")), "FORM kick");
    // Both items must end up alike: the one copied in from outside and the one that was in the
    // project from the start.
    for (const char* name : {"drum.aif", "kick.aif"}) {
        t_dataspec* spec = item(name);
        ASSERT_NE(spec, nullptr) << name;
        EXPECT_EQ(spec->local, 1) << name;
        EXPECT_EQ(spec->mismatch, 0) << name;
        EXPECT_EQ(spec->path, 0) << name;
    }
}

TEST_F(ProjectOrganize, APatcherKeptOpenStopsConsolidationBeforeAnyFileMoves)
{
    tree_.file("Song/stray.txt", "stray");
    tree_.file("Song/notes.txt", "notes");
    ASSERT_EQ(add("notes.txt", "Song"), 0);
    struct Case {
        bool keep;
        std::vector<std::string> after;
    };
    // The kept case runs first, because it must leave the tree untouched for the closed case,
    // which does move the files.
    const Case cases[] = {
        {true, {"notes.txt", "stray.txt"}},
        {false, {"_DeletedItems/", "_DeletedItems/stray.txt", "data/", "data/notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep ? "kept" : "closed");
        long closes = 0;
        t_object* p = keeper(c.keep, &closes);
        // The record is read again after the consolidation, so this also requires that the item
        // keeps its t_dataspec instead of getting a new one.
        t_dataspec* spec = item("notes.txt");
        spec->openpatcher = p;
        x_->openpatchers = 1;
        // keeper_wclose frees only the keeper and knows nothing of spec. The pointer and the count
        // expected to be cleared below must therefore be cleared by the project, which has to be
        // attached to the keeper first.
        object_attach_byptr_register(x_, p, gensym("nobox"));
        // The result is 0 whether consolidation was stopped or went through, so the file list
        // tells the two apart.
        EXPECT_EQ(project_consolidate(x_, 1, 0), 0);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(song(), c.after);
        EXPECT_EQ(spec->openpatcher, c.keep ? p : nullptr);
        EXPECT_EQ(x_->openpatchers, c.keep ? 1 : 0);
        // The kept keeper is still attached and counted. It is detached and both fields are reset
        // before it is freed, so the project holds no stale pointer and the next case starts from
        // zero.
        if (c.keep) {
            object_detach_byptr(x_, p);
            spec->openpatcher = nullptr;
            x_->openpatchers = 0;
            object_free(p);
        }
    }
}

TEST_F(ProjectOrganize, ASecondConsolidationKeepsBothFilesOfANameInDeletedItems)
{
    tree_.file("Song/stray.txt", "first");
    tree_.folder("Song/old");
    tree_.file("Song/old/left.txt", "first left");
    EXPECT_EQ(project_consolidate(x_, 1, 0), 0);
    // The same names again with other contents. "old/new.txt" is new, so it shows that a second
    // run merges into the existing "old" folder instead of renaming the folder.
    tree_.file("Song/stray.txt", "second");
    tree_.folder("Song/old");
    tree_.file("Song/old/left.txt", "second left");
    tree_.file("Song/old/new.txt", "new");
    EXPECT_EQ(project_consolidate(x_, 1, 0), 0);
    // The earlier file keeps its name and the later one gets "-1" before its extension, so
    // "stray.txt" is still "first" and "stray-1.txt" is "second".
    EXPECT_EQ(song(), (std::vector<std::string>{
                          "_DeletedItems/", "_DeletedItems/old/", "_DeletedItems/old/left-1.txt",
                          "_DeletedItems/old/left.txt", "_DeletedItems/old/new.txt",
                          "_DeletedItems/stray-1.txt", "_DeletedItems/stray.txt"}));
    EXPECT_EQ(read_file(tree_.path("Song/_DeletedItems/stray.txt")), "first");
    EXPECT_EQ(read_file(tree_.path("Song/_DeletedItems/stray-1.txt")), "second");
    EXPECT_EQ(read_file(tree_.path("Song/_DeletedItems/old/left.txt")), "first left");
    EXPECT_EQ(read_file(tree_.path("Song/_DeletedItems/old/left-1.txt")), "second left");
}

TEST_F(ProjectOrganize, DeconsolidatingTakesGlobalItemsFromTheSearchPathAgain)
{
    tree_.file("global/drum.aif", "FORM global");
    tree_.folder("Song/media");
    tree_.file("Song/media/drum.aif", "FORM project copy");
    tree_.file("Song/media/kick.aif", "FORM kick");
    // Both are added while "global" is not yet on the search path, so "drum.aif" starts out as the
    // project's own copy.
    ASSERT_EQ(add("drum.aif", "Song/media"), 0);
    ASSERT_EQ(add("kick.aif", "Song/media"), 0);
    global_on_search_path();
    // The default folder of the user's last file is the same afterwards.
    tree_.folder("last");
    short saved_default = path_getdefault();
    // A known folder is made the default, so that a change made by the consolidation would show.
    // The earlier default is put back before the remaining checks; if it was 0 there was none, and
    // the list is cleared instead.
    path_setdefault(id("last"), 0);
    EXPECT_EQ(project_consolidate(x_, 0, 0), 0);
    EXPECT_EQ(path_getdefault(), id("last"));
    if (saved_default)
        path_restoredefault(saved_default);
    else
        path_setdefaultlist(nullptr);
    // "drum.aif" also exists in "global" and becomes a global item again. "kick.aif" has no copy
    // there, so it must stay local.
    EXPECT_EQ(item("drum.aif")->local, 0);
    EXPECT_EQ(item("kick.aif")->local, 1);
    // The project's copy of "drum.aif" is not erased but goes to "_DeletedItems", with its
    // subfolder "media" kept.
    EXPECT_EQ(song(), (std::vector<std::string>{"_DeletedItems/", "_DeletedItems/media/",
                                                "_DeletedItems/media/drum.aif", "media/",
                                                "media/kick.aif"}));
    EXPECT_EQ(read_file(tree_.path("Song/_DeletedItems/media/drum.aif")), "FORM project copy");
    // The project folder is searched again afterwards.
    for (long i = 0; t_project_searchentry* e = project_searchpath_entry(x_, i); i++)
        EXPECT_EQ(e->enabled, 1) << i;
}

TEST_F(ProjectOrganize, TheCommandsReachConsolidationAndAProjectWithoutAFolderIsLeftAlone)
{
    tree_.file("Song/stray.txt", "stray");
    EXPECT_EQ(object_commandenabled(&x_->ob, gensym("consolidate")), 1);
    t_atom rv;
    // The command has to give the same result as project_consolidate with 1 and 0: the stray file
    // is moved and no snapshot is asked for.
    object_handlecommand(&x_->ob, gensym("consolidate"), 0, nullptr, &rv);
    EXPECT_EQ(song(), (std::vector<std::string>{"_DeletedItems/", "_DeletedItems/stray.txt"}));

    // Folder id 0 means a project without a folder. Consolidating and organising must then return
    // 0, and the snapshot command is disabled.
    auto* bare = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Bare"), 0L,
                                        1L);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(object_commandenabled(&bare->ob, gensym("snapshot")), 0);
    EXPECT_EQ(project_consolidate(bare, 1, 0), 0);
    EXPECT_EQ(project_organize(bare, 1), 0);
    object_free(bare);
}

// ---- snapshots ----

TEST_F(ProjectOrganize, ASnapshotIsNamedByTheProjectAndTheTime)
{
    // One-digit values show the zero padding: month 3 becomes "03", so the stamp reads
    // 20260304_050607. The last field, 0, does not appear in the name.
    t_datetime when = {2026, 3, 4, 5, 6, 7, 0};
    char name[PATH_NAME_SIZE];
    project_snapshot_name(x_, &when, name);
    EXPECT_STREQ(name, "Song_20260304_050607.kivzip");
}

TEST_F(ProjectOrganize, CancellingTheSnapshotDialogChangesNothing)
{
    tree_.file("Song/stray.txt", "stray");
    tree_.file("Song/Song.kivproj", "{}");
    std::vector<std::string> before = song();
    // Keeps the dialog from waiting for a person; the test relies on the suppressed dialog
    // counting as cancelled. The consolidation must then not start either, and its result is still
    // 0.
    DialogsSuppressed suppressed;
    EXPECT_EQ(project_consolidate(x_, 1, 1), 0);
    EXPECT_EQ(song(), before);
}

TEST_F(ProjectOrganize, ASnapshotArchivesAConsolidatedCloneAndLeavesTheProjectAsItWas)
{
    kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
    REQUIRE_ZIP_CLASS();
    tree_.file("global/drum.aif", "FORM global");
    tree_.folder("Song/media");
    tree_.file("Song/media/kick.aif", "FORM kick");
    tree_.file("Song/stray.txt", "stray");
    tree_.folder("out");
    tree_.folder("unpacked");
    global_on_search_path();
    ASSERT_EQ(add("drum.aif", "global"), 0);
    ASSERT_EQ(add("kick.aif", "Song/media"), 0);
    // The project is written to disk first because the clone is read from its project file. The
    // items added above exist only in memory until then.
    t_dictionary* d = project_serialize(x_, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(dictionary_write(d, "Song.kivproj", id("Song")), 0);
    object_free(d);
    // Taken after the project file was written, so the later comparison covers that file too.
    std::vector<std::string> before = song();
    // The clone is made in the shared temporary folder, so the process id keeps two test runs at
    // the same time from using one folder.
    std::string name = "Song_snapshot_test_" + std::to_string((long)getpid());
    PostCapture posts;
    EXPECT_EQ(project_snapshot_write(x_, name.c_str(), id("out")), 0);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{});
    EXPECT_EQ(song(), before);
    std::string archive = tree_.path("out/" + name + ".kivzip");
    ASSERT_TRUE(exists(archive));
    // Archived, the clone is gone from the temporary folder.
    char temp[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    // The path is put together from the folder and the name instead of being looked up, since the
    // clone is expected to be gone.
    ASSERT_EQ(path_topotentialname(path_tempfolder(), name.c_str(), temp, 0), 0);
    ASSERT_EQ(path_nameconform(temp, native, 3, 3), 0);
    EXPECT_FALSE(exists(native));

    auto* zip = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    ASSERT_NE(zip, nullptr);
    char made[PATH_NAME_SIZE] = "";
    short path = 0;
    EXPECT_EQ(object_method(zip, gensym("unkivzip"), archive.c_str(),
                            tree_.path("unpacked").c_str(), made, &path),
              nullptr);
    object_free(zip);
    // The archive holds one top folder with the snapshot's name, and the project file inside is
    // renamed to match it. "drum.aif" is in "media", although the real project still takes it from
    // the search path.
    EXPECT_EQ(tree_of(tree_.path("unpacked/" + name)),
              // The clone read its file with autoorganize on: the stray file was in
              // "data" when the consolidation left it over.
              (std::vector<std::string>{name + ".kivproj", "_DeletedItems/",
                                        "_DeletedItems/data/", "_DeletedItems/data/stray.txt",
                                        "media/", "media/drum.aif", "media/kick.aif"}));
    EXPECT_EQ(read_file(tree_.path("unpacked/" + name + "/media/drum.aif")), "FORM global");
    kivzlib_setextensionsfolder(nullptr);
}

TEST_F(ProjectOrganize, ADeviceProjectsSnapshotIsNamedForADeviceAndRefusedWithAnError)
{
    // A device patcher as the host edition makes it: a host device of class
    // "navoowner" under "##plugdevice##", with the host's marker bound.
    t_class* navoowner = class_findbyname(gensym("nobox"), gensym("navoowner"));
    // The class may already be registered in this process, so it is looked up first and made only
    // when missing.
    if (!navoowner) {
        navoowner = class_new("navoowner", nullptr, nullptr, (long)sizeof(t_object), nullptr, 0,
                              0);
        class_register(gensym("nobox"), navoowner);
    }
    t_symbol* marker = gensym("##is_host_Navo9##");
    t_object* was = marker->thing;
    // The value 1 is no object's address; it only makes the symbol count as bound. The earlier
    // value is put back at the end of the test, after the project and the patcher are freed.
    marker->thing = (t_object*)(t_ptr_int)1;
    auto* patcher = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    ASSERT_NE(patcher, nullptr);
    object_obex_store(patcher, gensym("##plugdevice##"), (t_object*)object_alloc(navoowner));
    tree_.folder("Bass.kivd");
    auto* x = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Bass.kivd"),
                                     (long)id("Bass.kivd"), 1L);
    ASSERT_NE(x, nullptr);
    x->devicepatcher = patcher;
    ASSERT_EQ(project_is_device(x), 1);
    t_datetime when = {2026, 12, 29, 20, 15, 1, 0};
    char name[PATH_NAME_SIZE];
    project_snapshot_name(x, &when, name);
    // The stamp goes before the extension: "Bass.kivd" becomes "Bass_20261229_201501.kivd.zip",
    // where an ordinary project gets ".kivzip".
    EXPECT_STREQ(name, "Bass_20261229_201501.kivd.zip");
    tree_.folder("out");
    PostCapture posts;
    // A device project's snapshot is refused with -1, one error and an empty output folder.
    EXPECT_EQ(project_snapshot_write(x, name, id("out")), -1);
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"Bass.kivd: could not create device project snapshot"});
    EXPECT_EQ(tree_of(tree_.path("out")), std::vector<std::string>{});
    // The test made the patcher and frees it itself, so it is taken away from the project before
    // the project goes.
    x->devicepatcher = nullptr;
    object_free(x);
    object_free(patcher);
    marker->thing = was;
}

TEST_F(ProjectOrganize, AFailedArchiveLeavesTheConsolidatedCloneInTheTemporaryFolder)
{
    kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
    REQUIRE_ZIP_CLASS();
    tree_.file("Song/stray.txt", "stray");
    t_dictionary* d = project_serialize(x_, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(dictionary_write(d, "Song.kivproj", id("Song")), 0);
    object_free(d);
    std::string name = "Song_failed_test_" + std::to_string((long)getpid());
    // A folder holds the archive's name: the archive cannot be written.
    tree_.folder("out");
    // A folder cannot be overwritten by a file of the same name, which makes the archive step fail
    // while the clone before it succeeds.
    tree_.folder("out/" + name + ".kivzip");
    PostCapture posts;
    // A failed archive still gives 0, unlike the refused device project; the failure shows only in
    // the posted messages and in the clone left behind.
    EXPECT_EQ(project_snapshot_write(x_, name.c_str(), id("out")), 0);
    EXPECT_FALSE(posts.texts().empty());
    char temp[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    ASSERT_EQ(path_topotentialname(path_tempfolder(), name.c_str(), temp, 0), 0);
    ASSERT_EQ(path_nameconform(temp, native, 3, 3), 0);
    EXPECT_EQ(tree_of(native), (std::vector<std::string>{name + ".kivproj", "_DeletedItems/",
                                                         "_DeletedItems/data/",
                                                         "_DeletedItems/data/stray.txt"}));
    // The clone lies outside tree_, so the test has to remove it itself.
    path_deletefolder(path_tempfolder(), name.c_str());
    kivzlib_setextensionsfolder(nullptr);
}
