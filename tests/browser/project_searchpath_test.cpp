// project_searchpath_test.cpp: a project's own search path: its entries and
// their rules, the slots the File Preferences window edits, the index built
// from the enabled entries and the folders of the project's event context.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/project_searchpath.h"
#include "files/locate_internal.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/eventcontext.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "tools/file_preferences.h"

namespace {

// A project "Song" in a folder of its own, without a project file, beside
// folders to add to its search path.
class ProjectSearchPath : public ::testing::Test {
protected:
    // The folders and drum.aif are made before the project, because its first index is built from
    // what is on disk then: a later test finds drum.aif without asking for a rebuild.
    void SetUp() override
    {
        song_ = tree_.folder("Song");
        tree_.folder("Song/media");
        tree_.file("Song/media/drum.aif", "FORM");
        for (const char* f : {"a", "b", "c"})
            tree_.folder(f);
        tree_.file("b/inb.txt", "b");
        tree_.file("plain.txt", "a file, not a folder");
        x_ = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                    (long)posix_folder_id(song_), 1L);
        ASSERT_NE(x_, nullptr);
    }
    // gtest calls this even when an ASSERT in SetUp has failed, so x_ can still be null here.
    void TearDown() override
    {
        if (x_)
            object_free(x_);
    }

    // Sends the four arguments as the addsearchpath message would and hands back its answer: the
    // index the entry ended up at, or -1 when it was refused. With the default index of -1 the
    // entry goes to the end.
    long add(const std::string& path, long recursive = 0, long index = -1, long enabled = 1)
    {
        t_atom av[4];
        atom_setsym(av, gensym(path.c_str()));
        atom_setlong(av + 1, recursive);
        atom_setlong(av + 2, index);
        atom_setlong(av + 3, enabled);
        return project_addsearchpath(x_, gensym("addsearchpath"), 4, av);
    }
    // The entries' folders by their names relative to the tree.
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        // The loop has no count of its own; it ends at the first index that has no entry, so an
        // index past the end must answer null.
        for (long i = 0;; i++) {
            t_project_searchentry* e = project_searchpath_entry(x_, i);
            if (!e)
                return out;
            std::string p = e->path->name;
            const std::string base = pathname("") + "/";
            out.push_back(p.rfind(base, 0) == 0 ? p.substr(base.size())
                          : p.rfind(tree_.root() + "/", 0) == 0 ? p.substr(tree_.root().size() + 1)
                                                                 : p);
        }
    }
    // Counts slots, and the project folder has one too: with a and b added this is 3.
    long count() const { return project_pathslot_getprefsize(x_); }
    // The path name the file layer writes for a folder of the tree.
    std::string pathname(const std::string& rel) const { return "root:" + tree_.path(rel); }
    short id(const std::string& rel) const { return posix_folder_id(tree_.path(rel)); }
    std::vector<short> context() const
    {
        // Both outputs start empty, so a call that finds nothing gives an empty vector and no
        // array to free.
        long n = 0;
        short* ids = nullptr;
        // EXPECT_EQ takes n by reference, so the value compared is the one the call has just
        // written, not the zero from above.
        EXPECT_EQ(project_getsearchpath(x_, &n, &ids), n);
        // The ids are copied out because the array belongs to the caller and is freed before
        // returning.
        std::vector<short> out(ids, ids + n);
        if (ids)
            sysmem_freeptr(ids);
        return out;
    }
    // Looks the name up in the index as it stands, without rebuilding it. Which folder it was
    // found in is dropped, so the tests use file names that occur only once in the tree.
    bool indexed(const char* name) const
    {
        short path = 0;
        return project_resolvefile(x_, name, &path) == 0;
    }

    // The project is freed in TearDown, before the members are destroyed, so it never outlives its
    // TempTree.
    TempTree tree_;
    std::string song_;
    t_project* x_ = nullptr;
};

}  // namespace

// Entries count from 0 and slots from 1, so slot n edits entry n - 1: slot 1 is the project folder
// and slot 2 the first added one.
TEST_F(ProjectSearchPath, TheProjectFolderIsTheFirstEntryAndSlotOneIsReadOnly)
{
    ASSERT_EQ(count(), 1);
    t_project_searchentry* self = project_searchpath_entry(x_, 0);
    EXPECT_EQ(self->vol, id("Song"));
    EXPECT_EQ(self->self, 1);
    EXPECT_EQ(self->recursive, 1);
    EXPECT_EQ(self->enabled, 1);
    ASSERT_EQ(add(tree_.path("a")), 1);
    EXPECT_EQ(project_pathslot_isreadonly(x_, 1), 1);
    EXPECT_EQ(project_pathslot_isreadonly(x_, 2), 0);
    // The window asks the project itself.
    EXPECT_EQ((long)(t_ptr_int)object_method(x_, gensym("pathslot_isreadonly"), (void*)1), 1);
    // The answer of a message comes back as a pointer and is cast down to a number. It is 2 here:
    // the project folder and a.
    EXPECT_EQ((long)(t_ptr_int)object_method(x_, gensym("pathslot_getprefsize")), 2);
}

TEST_F(ProjectSearchPath, WhatNamesNoFolderIsRefusedAndChangesNothing)
{
    // One good entry is in place first, recursive, so that a refused call that disturbed the list
    // or its flags would show.
    ASSERT_EQ(add(tree_.path("a"), 1), 1);
    const std::vector<std::string> before = order();
    for (const std::string& path : {tree_.path("plain.txt"), tree_.path("no such folder")})
        EXPECT_EQ(add(path, 1), -1) << path;
    // The whole disk is never walked.
    PostCapture posted;
    // The capture begins after the two refusals above, so the list compared next holds only what
    // this call posts.
    EXPECT_EQ(add("/", 1), -1);
    EXPECT_EQ(posted.texts(),
              std::vector<std::string>{"cannot build search path from root directory"});
    // An argument that is a number, and then no arguments at all: neither names a folder, and both
    // answer -1 like a bad path.
    t_atom number;
    atom_setlong(&number, 3);
    EXPECT_EQ(project_addsearchpath(x_, gensym("addsearchpath"), 1, &number), -1);
    EXPECT_EQ(project_addsearchpath(x_, gensym("addsearchpath"), 0, nullptr), -1);
    EXPECT_EQ(order(), before);
    EXPECT_EQ(project_searchpath_entry(x_, 1)->recursive, 1);
}

TEST_F(ProjectSearchPath, AFolderAddedTwiceKeepsOneEntryWithThePlaceAndFlagsOfTheSecond)
{
    ASSERT_EQ(add(tree_.path("a")), 1);
    ASSERT_EQ(add(tree_.path("b")), 2);
    ASSERT_EQ(add(tree_.path("c")), 3);
    // a leaves index 1 and is appended again, which moves b and c down to 1 and 2, so the answer
    // is 3 and not 4.
    EXPECT_EQ(add(tree_.path("a"), 1, -1, 0), 3);
    EXPECT_EQ(order(), (std::vector<std::string>{"Song", "b", "c", "a"}));
    t_project_searchentry* a = project_searchpath_entry(x_, 3);
    EXPECT_EQ(a->recursive, 1);
    EXPECT_EQ(a->enabled, 0);
    // The same folder named another way is still the same folder.
    EXPECT_EQ(add(tree_.path("b") + "/../b", 0, 1), 1);
    // The project folder, b, c and a; had the path through ".." been taken for a new folder, there
    // would be five.
    EXPECT_EQ(order().size(), 4u);
}

TEST_F(ProjectSearchPath, TheProjectFolderStaysFirstRecursiveAndEnabled)
{
    ASSERT_EQ(add(tree_.path("a")), 1);
    ASSERT_EQ(add(tree_.path("b")), 2);
    // Added again at index 5, not recursive, disabled.
    EXPECT_EQ(add(song_, 0, 5, 0), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"Song", "a", "b"}));
    // This pointer is read again at the end, after c was inserted, so the first entry has to stay
    // the same object through the calls between.
    t_project_searchentry* self = project_searchpath_entry(x_, 0);
    EXPECT_EQ(self->self, 1);
    EXPECT_EQ(self->recursive, 1);
    EXPECT_EQ(self->enabled, 1);
    // Nothing is put in front of it, and no message moves or changes it.
    EXPECT_EQ(add(tree_.path("c"), 0, 0), 1);
    // Each of these three names index 0 with values that would change it: moved to 2, not
    // recursive, disabled.
    project_reordersearchpath(x_, 0, 2);
    project_recursivesearchpath(x_, 0, 0);
    project_enablesearchpath(x_, 0, 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"Song", "c", "a", "b"}));
    EXPECT_EQ(self->recursive, 1);
    EXPECT_EQ(self->enabled, 1);
}

TEST_F(ProjectSearchPath, RemovingIndexZeroOrTheProjectSlotDoesNothing)
{
    ASSERT_EQ(add(tree_.path("a")), 1);
    ASSERT_EQ(add(tree_.path("b")), 2);
    // None of these removes anything: 0 is the project folder, -1 and 7 have no entry, and slot 1
    // is entry 0 again.
    project_removesearchpath(x_, 0);
    project_removesearchpath(x_, -1);
    project_removesearchpath(x_, 7);
    object_method(x_, gensym("pathslot_removeslot"), (void*)1);
    EXPECT_EQ(order(), (std::vector<std::string>{"Song", "a", "b"}));
    // Also shows that the two additions above did not set the flag: a folder added by
    // addsearchpath does not mark the search path changed.
    EXPECT_EQ(x_->searchpathdirty, 0);
    project_removesearchpath(x_, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"Song", "b"}));
    // Slot 2 is entry 1, which is b now that a is gone.
    object_method(x_, gensym("pathslot_removeslot"), (void*)2);
    EXPECT_EQ(order(), (std::vector<std::string>{"Song"}));
    EXPECT_EQ(x_->searchpathdirty, 1);
}

TEST_F(ProjectSearchPath, ReorderingMovesOneEntryAndMarksTheSearchPathChanged)
{
    // "from" and "to" are entry indexes. The list is Song, a, b, c before each case, so {3, 1}
    // takes c out and puts it back at 1, ahead of a. As a target, 0 means the end, because nothing
    // may stand before the project folder.
    struct Case { long from, to; std::vector<std::string> after; char dirty; };
    const Case cases[] = {
        {2, 0, {"Song", "a", "c", "b"}, 1},   // the third entry to the end
        {3, 1, {"Song", "c", "a", "b"}, 1},
        {1, 9, {"Song", "b", "c", "a"}, 1},   // past the end: appended
        {0, 2, {"Song", "a", "b", "c"}, 0},   // the project folder stays
        {-1, 0, {"Song", "a", "b", "c"}, 0},
    };
    for (const auto& c : cases) {
        // Goes from the last entry down, so that a removal does not shift the indexes still to
        // come, and stops before entry 0.
        for (long i = count() - 1; i > 0; i--)
            project_removesearchpath(x_, i);
        for (const char* f : {"a", "b", "c"})
            add(tree_.path(f));
        // Removals set the flag, so it is cleared here to show what the move alone does.
        x_->searchpathdirty = 0;
        project_reordersearchpath(x_, c.from, c.to);
        EXPECT_EQ(order(), c.after) << c.from << " to " << c.to;
        EXPECT_EQ(x_->searchpathdirty, c.dirty) << c.from << " to " << c.to;
    }
}

TEST_F(ProjectSearchPath, FlagsChangeOnlyForEntriesThatExistAndAreNotTheProjectFolder)
{
    ASSERT_EQ(add(tree_.path("a")), 1);
    struct Case { long index, flag; char recursive, enabled; };
    // The cases build on each other. The first gives a recursive 1 and enabled 0. The next two ask
    // for the opposite, but at indexes -1 and 5, so a stays at 1 and 0. The last asks the same at
    // index 1, and both flags turn.
    const Case cases[] = {{1, 1, 1, 0}, {-1, 0, 1, 0}, {5, 0, 1, 0}, {1, 0, 0, 1}};
    t_project_searchentry* a = project_searchpath_entry(x_, 1);
    for (const auto& c : cases) {
        object_method(x_, gensym("recursivesearchpath"), (void*)c.index, (void*)c.flag);
        // Enabled gets the opposite of recursive, so a method that wrote the other one's flag
        // would fail the first case.
        object_method(x_, gensym("enablesearchpath"), (void*)c.index, (void*)(1 - c.flag));
        EXPECT_EQ(a->recursive, c.recursive) << c.index;
        EXPECT_EQ(a->enabled, c.enabled) << c.index;
    }
}

TEST_F(ProjectSearchPath, ListingPostsOneLineAnEntryFromTheProject)
{
    ASSERT_EQ(add(tree_.path("a"), 1, -1, 0), 1);
    project_pathslot_addslot(x_, 3, nullptr, 0, nullptr);
    PostCapture posted;
    object_method(x_, gensym("listsearchpath"));
    // The numbers are entry indexes, not slots. The project folder appears with the file layer's
    // name, a with the path it was added by.
    const std::vector<std::string> expected = {
        "0: " + pathname("Song") + " (e: 1, r: 1)",
        "1: " + tree_.path("a") + " (e: 0, r: 1)",
        "2: <none> (e: 1, r: 0)",
    };
    EXPECT_EQ(posted.texts(), expected);
    for (const auto& line : posted.lines())
        EXPECT_EQ(line.obj, (t_object*)x_);
}

TEST_F(ProjectSearchPath, SlotNamesAreTheLabelOrMadeFromTheSlot)
{
    ASSERT_EQ(add(tree_.path("a")), 1);
    ASSERT_EQ(add(tree_.path("b")), 2);
    project_pathslot_setname(x_, 2, gensym("Loops"));
    struct Case { long slot; const char* name; };
    // A made-up name carries the entry index, one less than the slot: slot 3 gives
    // project_searchpath_2. It is built from the number alone, so slot 9 gets a name although
    // nothing is there.
    const Case cases[] = {
        {1, "project default"}, {2, "Loops"}, {3, "project_searchpath_2"},
        {9, "project_searchpath_8"},   // no entry there
    };
    for (const auto& c : cases) {
        // Null again for each slot, so that an answer left over from the one before cannot pass.
        t_symbol* name = nullptr;
        object_method(x_, gensym("pathslot_getname"), (void*)c.slot, &name);
        ASSERT_NE(name, nullptr) << c.slot;
        EXPECT_STREQ(name->name, c.name) << c.slot;
    }
    project_pathslot_setname(x_, 2, gensym(""));
    t_symbol* name = nullptr;
    project_pathslot_getname(x_, 2, &name);
    EXPECT_STREQ(name->name, "project_searchpath_1");
}

TEST_F(ProjectSearchPath, SlotPathsAndFlagsAsTheWindowEditsThem)
{
    ASSERT_EQ(add(tree_.path("a"), 1), 1);
    project_pathslot_setname(x_, 2, gensym("Loops"));
    project_pathslot_addslot(x_, 3, gensym("<none>"), 1, gensym("later"));
    t_symbol* path = nullptr;
    project_pathslot_getpath(x_, 3, &path);
    EXPECT_STREQ(path->name, "<none>");
    // An entry without a folder has the id 0, so code that uses vol must expect it.
    EXPECT_EQ(project_searchpath_entry(x_, 2)->vol, 0);
    project_pathslot_getpath(x_, 4, &path);
    EXPECT_STREQ(path->name, "");

    // A new folder in slot 2 keeps the slot's place, flags and label.
    x_->searchpathdirty = 0;
    object_method(x_, gensym("pathslot_setpath"), (void*)2, gensym(tree_.path("b").c_str()));
    EXPECT_EQ(order(), (std::vector<std::string>{"Song", "b", "<none>"}));
    // Fetched after the path was set, since a slot given a new folder need not keep its old entry
    // object.
    t_project_searchentry* b = project_searchpath_entry(x_, 1);
    EXPECT_EQ(b->vol, id("b"));
    EXPECT_EQ(b->recursive, 1);
    EXPECT_STREQ(b->label->name, "Loops");
    EXPECT_EQ(x_->searchpathdirty, 1);

    // Starts at a value no slot gives, so the 1 below must have been written by the call.
    long flags = 7;
    project_pathslot_getflags(x_, 2, &flags);
    EXPECT_EQ(flags, 1);
    // Only the lowest bit counts, as recursive: 2 has it clear, so the entry stops being recursive
    // and the flags read back as 0.
    project_pathslot_setflags(x_, 2, 2);
    project_pathslot_getflags(x_, 2, &flags);
    EXPECT_EQ(flags, 0);
    // Unlike getpath, getflags leaves its output alone where there is no entry, so callers need to
    // set it first.
    flags = 7;
    project_pathslot_getflags(x_, 8, &flags);
    EXPECT_EQ(flags, 7);
}

TEST_F(ProjectSearchPath, AMistypedSlotPathKeepsTheEntryItReplaced)
{
    ASSERT_EQ(add(tree_.path("a"), 1), 1);
    // With b behind it, an entry that was removed and then put back at the end would show as b, a.
    ASSERT_EQ(add(tree_.path("b")), 2);
    project_pathslot_setname(x_, 2, gensym("Loops"));
    PostCapture posted;
    // plain.txt exists but is a file, so the new path is refused after the slot already held a
    // good one.
    project_pathslot_setpath(x_, 2, gensym(tree_.path("plain.txt").c_str()));
    EXPECT_EQ(order(), (std::vector<std::string>{"Song", "a", "b"}));
    t_project_searchentry* a = project_searchpath_entry(x_, 1);
    EXPECT_EQ(a->recursive, 1);
    EXPECT_STREQ(a->label->name, "Loops");
    // Fatal, because the next line reads the first text.
    ASSERT_EQ(posted.texts().size(), 1u);
    EXPECT_EQ(posted.texts()[0], tree_.path("plain.txt") + ": no such folder");
    // Slot 1, the project folder, is never replaced.
    project_pathslot_setpath(x_, 1, gensym(tree_.path("c").c_str()));
    EXPECT_EQ(order(), (std::vector<std::string>{"Song", "a", "b"}));
}

TEST_F(ProjectSearchPath, TheIndexHoldsTheEnabledFoldersOfTheLastRebuild)
{
    // Each file name below stands for one folder, so whether it is found tells whether that folder
    // was walked. inc.txt is one level down and needs the recursive entry.
    tree_.folder("c/deeper");
    tree_.file("c/deeper/inc.txt", "c");
    tree_.folder("c/.git");
    tree_.file("c/.git/ingit.txt", "git");
    tree_.folder("c/duplicates_2012-01-01_10-00-00");
    tree_.file("c/duplicates_2012-01-01_10-00-00/induplicates.txt", "dup");
    tree_.folder("c/discarded");
    tree_.file("c/discarded/indiscarded.txt", "gone");
    EXPECT_TRUE(indexed("drum.aif"));
    ASSERT_EQ(add(tree_.path("b")), 1);
    ASSERT_EQ(add(tree_.path("c"), 1), 2);
    // Adding does not rebuild.
    EXPECT_FALSE(indexed("inb.txt"));
    // The rebuild takes in b, which is not recursive but holds its file directly, and c with its
    // subfolders, except .git, duplicates_... and discarded.
    project_searchpath_rebuild(x_);
    struct Case { const char* name; bool found; };
    const Case cases[] = {
        {"drum.aif", true}, {"inb.txt", true}, {"inc.txt", true}, {"ingit.txt", false},
        {"induplicates.txt", false}, {"indiscarded.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(indexed(c.name), c.found) << c.name;
    // Disabling b works like adding it: the index goes on finding inb.txt until the next rebuild.
    project_enablesearchpath(x_, 1, 0);
    EXPECT_TRUE(indexed("inb.txt"));
    project_searchpath_rebuild(x_);
    EXPECT_FALSE(indexed("inb.txt"));
    EXPECT_TRUE(indexed("inc.txt"));
}

TEST_F(ProjectSearchPath, ClosingTheSearchPathsWindowRebuildsTheIndexWhenItChanged)
{
    t_object* window = filepreferences_new((t_object*)x_);
    ASSERT_NE(window, nullptr);
    // The project has to know the window as its own and be attached to it; the attachment is what
    // brings the window's wclose notice to the project.
    x_->searchpathwindow = window;
    object_attach_byptr_register(x_, window, gensym("nobox"));
    // As the window adds a slot and its path.
    object_method(x_, gensym("pathslot_addslot"), (void*)2, gensym(tree_.path("b").c_str()),
                  (void*)0, nullptr);
    EXPECT_EQ(x_->searchpathdirty, 1);
    // Adding a slot only sets the changed flag; the file is not found before the window closes.
    EXPECT_FALSE(indexed("inb.txt"));
    object_notify(window, gensym("wclose"), nullptr);
    EXPECT_TRUE(indexed("inb.txt"));
    EXPECT_EQ(x_->searchpathdirty, 0);
    // Closed again without changes: the index stays as it is.
    struct pathcache_fast* kept = x_->searchindex;
    object_notify(window, gensym("wclose"), nullptr);
    // A rebuild would put a new index in place, so the same pointer shows that none took place.
    EXPECT_EQ(x_->searchindex, kept);
}

TEST_F(ProjectSearchPath, ThreeHundredFoldersBelowARecursiveEntryAreAllReported)
{
    // The ids are collected in the order the walk must report them, with each folder followed at
    // once by its own subfolders: deep, t0, t0/s00 to t0/s28, t1 and so on.
    std::vector<short> expected = {id("Song"), id("Song/media")};
    tree_.folder("deep");
    expected.push_back(id("deep"));
    // Ten folders of thirty, the ten first in name order, each with its thirty.
    for (int i = 0; i < 10; i++) {
        const std::string top = "deep/t" + std::to_string(i);
        tree_.folder(top);
        expected.push_back(id(top));
        for (int k = 0; k < 29; k++) {
            char sub[16];
            // Two digits keep name order and number order the same; without the padding s10 would
            // sort before s2.
            snprintf(sub, sizeof sub, "/s%02d", k);
            tree_.folder(top + sub);
            expected.push_back(id(top + sub));
        }
    }
    // Left out of expected on purpose: neither this folder nor the one inside it may be reported.
    tree_.folder("deep/_DeletedItems");
    tree_.folder("deep/_DeletedItems/kept away");
    // Checks the test's own list: 10 times (1 + 29) is 300, and Song, Song/media and deep make
    // 303.
    ASSERT_EQ(expected.size(), 303u);
    ASSERT_EQ(add(tree_.path("deep"), 1), 1);
    ASSERT_EQ(add(tree_.path("a"), 0, -1, 0), 2);   // disabled: not in the context
    EXPECT_EQ(context(), expected);
}

TEST_F(ProjectSearchPath, AFolderReachedTwiceIsListedOnce)
{
    tree_.folder("b/sub");
    // A link back up the tree, and a second entry inside the first.
    tree_.link("b/sub/up", tree_.path("b"));
    ASSERT_EQ(add(tree_.path("b"), 1), 1);
    // b/sub is already reached through the recursive b, and the link leads back to b. Each id
    // stays at the place where it was first met, and the walk has to end despite the loop.
    ASSERT_EQ(add(tree_.path("b/sub"), 1), 2);
    EXPECT_EQ(context(), (std::vector<short>{id("Song"), id("Song/media"), id("b"), id("b/sub")}));
}

TEST_F(ProjectSearchPath, TheProjectsEventGivesItsFoldersToTheFileLayer)
{
    ASSERT_EQ(add(tree_.path("b")), 1);
    long n = 0;
    short* ids = nullptr;
    eventcontext_begin(class_ui, variant_command, nullptr, (t_object*)x_);
    // The file layer is given no project; it finds it through the event that is open. The three
    // are Song, its media folder and b.
    EXPECT_EQ(path_getsearchpath_forcontext(&n, &ids), 3);
    // Ended before the ASSERT below, which would otherwise leave the test with the event still
    // open.
    eventcontext_end();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(std::vector<short>(ids, ids + n),
              (std::vector<short>{id("Song"), id("Song/media"), id("b")}));
    sysmem_freeptr(ids);
    // Both outputs are needed.
    EXPECT_EQ(project_getsearchpath(x_, &n, nullptr), 0);
    EXPECT_EQ(project_getsearchpath(x_, nullptr, &ids), 0);
}

TEST_F(ProjectSearchPath, TheItemsFoldersComeBeforeTheSearchPaths)
{
    // A global item found on the application's search list, a local one in
    // the project's media folder, and one that is missing.
    tree_.file("b/notes.txt", "notes");
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree_.path("b").c_str(), 0, 0), 0);
    // This setting and the search list are shared by the whole process, so both are put back at
    // the end for the tests that follow.
    const long slow = locate_getslowbutcomplete();
    locate_setslowbutcomplete(1);
    struct Item { const char* name; const char* kind; long local, missing; };
    const Item items[] = {
        {"notes.txt", "textfile", 0, 0}, {"drum.aif", "audiofile", 1, 0},
        {"gone.txt", "textfile", 0, 1},
    };
    for (const auto& i : items) {
        // Cleared memory, so that the fields not set below start as zero. Once appended, the specs
        // are not freed here.
        auto* spec = (t_dataspec*)sysmem_newptrclear(sizeof(t_dataspec));
        spec->name = gensym(i.name);
        spec->kind = gensym(i.kind);
        spec->local = i.local;
        spec->missing = i.missing;
        t_project_catref* category = project_category_for_filekind(spec->kind);
        project_items_append(x_, project_category_to_index(category), spec);
    }
    // drum.aif gives Song/media and notes.txt gives b, although notes.txt was appended first.
    // gone.txt is missing and adds no folder. Then come the entries, Song and c, without repeating
    // Song/media.
    ASSERT_EQ(add(tree_.path("c")), 1);
    // Categories in table order: media before data.
    EXPECT_EQ(context(), (std::vector<short>{id("Song/media"), id("b"), id("Song"), id("c")}));
    locate_setslowbutcomplete(slow);
    path_removenamed(0, tree_.path("b").c_str());
}

TEST_F(ProjectSearchPath, TheWindowsPathListNamesEveryFolderOfTheEntries)
{
    tree_.folder("c/deeper");
    // Disabled, yet its folders are in the text below: this list follows the entries, not what the
    // index or the event context uses.
    ASSERT_EQ(add(tree_.path("c"), 1, -1, 0), 1);
    ASSERT_EQ(add(tree_.path("b")), 2);
    // An entry without a folder adds no line, not even an empty one.
    project_pathslot_addslot(x_, 4, nullptr, 0, nullptr);
    auto text = (t_handle)object_method(x_, gensym("pathslot_listpaths"));
    ASSERT_NE(text, nullptr);
    const long size = sysmem_handlesize(text);
    ASSERT_GT(size, 0);
    // The closing zero is part of the handle's size, and the std::string made next relies on it to
    // find the end.
    EXPECT_EQ((*text)[size - 1], 0);
    EXPECT_EQ(std::string(*text), pathname("Song") + "\n" + pathname("Song/media") + "\n" +
                                      pathname("c") + "\n" + pathname("c/deeper") + "\n" +
                                      pathname("b") + "\n");
    // The handle is the caller's to free.
    sysmem_freehandle(text);
}

TEST(ProjectSearchPathWithoutFolder, AProjectWithoutAFolderHasNoEntries)
{
    auto* x = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Device"),
                                     (long)PROJECT_NOPATH, 1L);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(project_pathslot_getprefsize(x), 0);
    EXPECT_EQ(project_pathslot_listpaths(x), nullptr);
    // Starts at 5, so the zero checked below shows that the count is written even when there is
    // nothing to report.
    long n = 5;
    short* ids = nullptr;
    EXPECT_EQ(project_getsearchpath(x, &n, &ids), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ids, nullptr);
    object_free(x);
}
