// project_tree_test.cpp: a project read as a tree box's model: categories,
// items and their flags, path names, the item menu and its results, and
// files dropped onto the tree.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/project_test_support.h"
#include "browser/project_items.h"
#include "browser/project_tree.h"
#include "files/filewatcher_internal.h"
#include "files/locate_internal.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

// A patcher without boxes or lines, so nothing in it names another file that could come into the
// project with it.
const char* kPatcher =
    "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", "
    "\"rect\" : [ 10.0, 10.0, 200.0, 100.0 ], \"boxes\" : [  ], \"lines\" : [  ] } }\n";

// Most calls go through object_method by message name, the way a tree box reaches its model, so
// the names and argument types the project registers are tested along with the results.
class ProjectTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before files are added: without a registered format, .aif would have no
        // audiofile kind to sort it under media.
        register_audio_formats();
        tree_.folder("Song");
        tree_.folder("Song/patchers");
        tree_.folder("Song/media");
        tree_.folder("outside");
        tree_.folder("global");
        // Saved before the ASSERT below, because TearDown puts this value back even when SetUp
        // fails there.
        saved_slow_ = locate_getslowbutcomplete();
        x_ = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                    (long)id("Song"), 1L);
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp failed, or when a test has let the project go by itself and cleared the
        // pointer.
        if (x_)
            object_free(x_);
        if (on_search_)
            path_removenamed(0, tree_.path("global").c_str());
        locate_setslowbutcomplete(saved_slow_);
        // Runs what is still queued once the project is freed, so that it does not spill into the
        // next test.
        drain_queue();
    }
    short id(const std::string& rel) const { return posix_folder_id(tree_.path(rel)); }
    void global_on_search_path()
    {
        // An ASSERT in a helper leaves only the helper. on_search_ then stays false, and TearDown
        // does not take away a path that was never added.
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree_.path("global").c_str(), 0, 0), 0);
        on_search_ = true;
        locate_setslowbutcomplete(1);
    }
    t_project_catref* cat(long c) { return project_getcatref(c); }
    // Adds a file by its name and the id of its folder; the answer is 0 when it went in.
    long add(const char* name, const std::string& folder)
    {
        return (long)(t_ptr_int)object_method(x_, gensym("add"), gensym(name),
                                               (void*)(t_ptr_int)id(folder));
    }
    long flags(long c, long index)
    {
        // No flags word is -1, so this value coming back means the project left its outputs alone,
        // as it does past the end of a category.
        long f = -1;
        const char* name = nullptr;
        const char* kind = nullptr;
        object_method(x_, gensym("getitemincategory"), cat(c), (void*)(t_ptr_int)index, &name,
                      &kind, &f);
        return f;
    }
    // The position of a text in the returned vector is also the number that contextualmenuresult
    // takes for that choice. A leading "(" marks an entry as disabled.
    std::vector<std::string> menu(long c, long index)
    {
        long count = 0;
        t_symbol** items = nullptr;
        object_method(x_, gensym("getcontextualmenu"), cat(c), (void*)(t_ptr_int)index, &count,
                      &items);
        std::vector<std::string> out;
        for (long i = 0; items && i < count; i++)
            out.push_back(items[i]->name);
        // Only the array is the caller's; the symbols in it are shared and are not freed.
        if (items)
            sysmem_freeptr(items);
        return out;
    }
    long count(long c)
    {
        return (long)(t_ptr_int)object_method(x_, gensym("getnumitemsforcategory"), cat(c));
    }
    // The project is handed a pointer to these atoms, so callers keep the vector in a variable
    // until the message has returned.
    std::vector<t_atom> paths(const std::vector<std::string>& rels)
    {
        std::vector<t_atom> av(rels.size());
        for (size_t i = 0; i < rels.size(); i++)
            atom_setsym(&av[i], gensym(tree_.path(rels[i]).c_str()));
        return av;
    }

    TempTree tree_;
    t_project* x_ = nullptr;
    long saved_slow_ = 0;
    bool on_search_ = false;
};

}  // namespace

TEST_F(ProjectTree, HeadersAreTheCategoryNamesWithOneCapital)
{
    EXPECT_EQ((long)(t_ptr_int)object_method(x_, gensym("getnumcategories")), 6);
    const char* expected[] = {"Patchers", "Media", "Code", "Data", "Externals", "Other"};
    for (long c = 0; c < 6; c++) {
        const char* name = nullptr;
        object_method(x_, gensym("getcategoryheadername"), cat(c), &name);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, expected[c]);
        // The reference is the table entry itself, so both ways of asking must give the same
        // pointer.
        EXPECT_EQ(object_method(x_, gensym("getcategoryreference"), (void*)(t_ptr_int)c), cat(c));
    }
    // A reference that is not in the table answers nothing.
    int stranger = 0;
    const char* name = "unchanged";
    // References are checked against the table before they are used. For this one the header name
    // is left as it was, the count is 0 and the path name is set to a text rather than left null.
    object_method(x_, gensym("getcategoryheadername"), &stranger, &name);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ((long)(t_ptr_int)object_method(x_, gensym("getnumitemsforcategory"), &stranger), 0);
    const char* path = nullptr;
    object_method(x_, gensym("getitempathname"), &stranger, (void*)0, &path);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "");
}

TEST_F(ProjectTree, FlagsWordOfAnExplicitLocalTopLevelPatcherIsSeven)
{
    tree_.file("Song/patchers/main.kivpat", kPatcher);
    // main.kivpat was written after the project was made, so the index does not know it until this
    // rebuild.
    project_searchpath_rebuild(x_);
    ASSERT_EQ(add("main.kivpat", "Song/patchers"), 0);
    t_dataspec* spec = project_tree_item(x_, cat(PROJECT_CAT_PATCHERS), 0);
    ASSERT_NE(spec, nullptr);
    // Set by hand, as are missing and marked below: the test is about how the fields turn into
    // bits, not about how they come to be set.
    spec->toplevel = 1;
    // Explicit, local and top level take the three lowest bits: 1 + 2 + 4.
    EXPECT_EQ(flags(PROJECT_CAT_PATCHERS, 0), 7);
    // Each field adds its own bit and disturbs no other: 7 + 8 + 32 is 47, with bit 16 still
    // clear.
    spec->missing = 1;
    spec->marked = 1;
    EXPECT_EQ(flags(PROJECT_CAT_PATCHERS, 0), 7 | 8 | 32);
    // Past the end, the outputs stay as they were.
    EXPECT_EQ(flags(PROJECT_CAT_PATCHERS, 1), -1);
}

TEST_F(ProjectTree, PathNameIsTheLocatedFileOrTheNameOrWhyNot)
{
    tree_.file("outside/kick.aif", "FORM");
    ASSERT_EQ(add("kick.aif", "outside"), 0);
    t_dataspec* lost =
        project_create_dataspec(x_, gensym("lost.aif"), gensym("audiofile"), 1, 1, 0, 0);
    ASSERT_NE(lost, nullptr);
    ASSERT_EQ(project_add_dataspec(x_, lost), 0);
    t_dataspec* gone =
        project_create_dataspec(x_, gensym("gone.aif"), gensym("audiofile"), 1, 1, 0, 0);
    ASSERT_EQ(project_add_dataspec(x_, gone), 0);
    // No file exists for either item. lost is marked missing, so its bare name is given; gone is
    // not, so the project tries to locate it, fails and says so.
    lost->missing = 1;
    gone->missing = 0;
    auto pathname = [&](long index) {
        const char* text = nullptr;
        object_method(x_, gensym("getitempathname"), cat(PROJECT_CAT_MEDIA),
                      (void*)(t_ptr_int)index, &text);
        return std::string(text ? text : "<null>");
    };
    // The indexes follow the order of adding: kick.aif, lost.aif, gone.aif.
    EXPECT_EQ(pathname(0), tree_.path("outside/kick.aif"));
    EXPECT_EQ(pathname(1), "lost.aif");
    EXPECT_EQ(pathname(2), "unable to locate gone.aif");
}

TEST_F(ProjectTree, ItemMenusFollowTheItemsState)
{
    tree_.file("Song/patchers/main.kivpat", kPatcher);
    tree_.file("outside/kick.aif", "FORM");
    project_searchpath_rebuild(x_);
    ASSERT_EQ(add("main.kivpat", "Song/patchers"), 0);
    ASSERT_EQ(add("kick.aif", "outside"), 0);
    t_dataspec* lost =
        project_create_dataspec(x_, gensym("lost.aif"), gensym("audiofile"), 1, 1, 0, 0);
    ASSERT_EQ(project_add_dataspec(x_, lost), 0);
    // Forced to missing, whatever adding it found out, to get the short menu that ends after
    // Remove From Project.
    lost->missing = 1;
    // A top-level patcher is offered "Don't Open on Project Load"; with the flag clear the entry
    // would offer the opposite.
    project_tree_item(x_, cat(PROJECT_CAT_PATCHERS), 0)->toplevel = 1;
    using Menu = std::vector<std::string>;
    // Entries a state does not allow are kept but disabled, so the numbers of the later ones stay
    // the same: the project-local version is entry 6 for the patcher and for the sound file alike.
    struct Case {
        long category, index;
        Menu expected;
    } cases[] = {
        // A local patcher found below the project folder.
        {PROJECT_CAT_PATCHERS, 0,
         {"Open", "Show in File Manager", "-", "Remove From Project", "Don't Open on Project Load",
          "(Use Global Version", "(Overwrite Project-Local Version", "(Update Dependencies"}},
        // A local sound file kept where it was added from, outside the project.
        {PROJECT_CAT_MEDIA, 0,
         {"Open", "Show in File Manager", "-", "Remove From Project", "(Open on Project Load",
          "(Use Global Version", "Create Project-Local Version", "(Update Dependencies"}},
        // A missing item: the first two disabled.
        {PROJECT_CAT_MEDIA, 1, {"(Open", "(Show in File Manager", "-", "Remove From Project"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu(c.category, c.index), c.expected) << c.category << " " << c.index;
    // No item there: no menu.
    EXPECT_EQ(menu(PROJECT_CAT_CODE, 0), Menu{});
}

TEST_F(ProjectTree, RemoveOnAnImplicitItemMakesItExplicitInstead)
{
    tree_.file("outside/kick.aif", "FORM");
    ASSERT_EQ(add("kick.aif", "outside"), 0);
    t_dataspec* spec = project_tree_item(x_, cat(PROJECT_CAT_MEDIA), 0);
    // Cleared by hand, because an item added through the add message is explicit.
    spec->explicit_ = 0;
    // Include in Project and Remove From Project share position 3, so the result handler has to
    // look at the item to know which was meant.
    EXPECT_EQ(menu(PROJECT_CAT_MEDIA, 0)[3], "Include in Project");
    project_contextualmenuresult(x_, cat(PROJECT_CAT_MEDIA), 0, 3);
    // Fatal if the item was removed after all, since the next line reads through the pointer to
    // it.
    ASSERT_EQ(count(PROJECT_CAT_MEDIA), 1);
    EXPECT_EQ(project_tree_item(x_, cat(PROJECT_CAT_MEDIA), 0)->explicit_, 1);
    // Now explicit, the same choice removes it.
    project_contextualmenuresult(x_, cat(PROJECT_CAT_MEDIA), 0, 3);
    EXPECT_EQ(count(PROJECT_CAT_MEDIA), 0);
}

TEST_F(ProjectTree, ToggleOpenOnProjectLoad)
{
    tree_.file("Song/patchers/main.kivpat", kPatcher);
    project_searchpath_rebuild(x_);
    ASSERT_EQ(add("main.kivpat", "Song/patchers"), 0);
    t_dataspec* spec = project_tree_item(x_, cat(PROJECT_CAT_PATCHERS), 0);
    // The test does not depend on which value a newly added patcher starts with, only on the
    // choice turning it over.
    const long before = spec->toplevel;
    project_contextualmenuresult(x_, cat(PROJECT_CAT_PATCHERS), 0, 4);
    EXPECT_EQ(spec->toplevel, !before);
}

TEST_F(ProjectTree, DroppedFilesGoWhereTheirKindSays)
{
    tree_.file("outside/a.aif", "FORM");
    tree_.file("outside/b.aif", "FORM");
    tree_.file("outside/p.kivpat", kPatcher);
    tree_.folder("outside/more");
    tree_.file("outside/more/c.aif", "FORM");
    tree_.folder("outside/more/deeper");
    tree_.file("outside/more/deeper/d.aif", "FORM");
    // One file of the wrong kind refuses the whole drop: a.aif alone would be welcome over media,
    // but not together with p.kivpat.
    struct Case {
        const char* what;
        long category;
        std::vector<std::string> files;
        long accepted;
    } cases[] = {
        {"two sound files over media", PROJECT_CAT_MEDIA, {"outside/a.aif", "outside/b.aif"}, 1},
        {"a patcher over media", PROJECT_CAT_MEDIA, {"outside/p.kivpat"}, 0},
        {"a sound file and a patcher", PROJECT_CAT_MEDIA, {"outside/a.aif", "outside/p.kivpat"}, 0},
    };
    for (Case& c : cases) {
        // Kept in a variable, since the message gets a bare pointer into it.
        auto av = paths(c.files);
        EXPECT_EQ((long)(t_ptr_int)object_method(x_, gensym("cancatchels"), cat(c.category),
                                                  (void*)1, (void*)(t_ptr_int)av.size(),
                                                  av.data()),
                  c.accepted)
            << c.what;
    }
    // With no category, only the flag decides.
    EXPECT_EQ((long)(t_ptr_int)object_method(x_, gensym("cancatchels"), nullptr, (void*)1,
                                              (void*)0, nullptr),
              1);

    // Here the files are really taken, two atoms' worth, where cancatchels only answered whether
    // they could be.
    auto two = paths({"outside/a.aif", "outside/b.aif"});
    EXPECT_EQ((long)(t_ptr_int)object_method(x_, gensym("catchels"), cat(PROJECT_CAT_MEDIA),
                                              (void*)-1, (void*)2, two.data()),
              1);
    EXPECT_EQ(count(PROJECT_CAT_MEDIA), 2);
    // A folder brings everything below it; the category does not decide.
    auto folder = paths({"outside/more"});
    EXPECT_EQ((long)(t_ptr_int)object_method(x_, gensym("catchels"), cat(PROJECT_CAT_CODE),
                                              (void*)-1, (void*)1, folder.data()),
              1);
    // The two from before plus c.aif and d.aif. Although the folder was dropped over Code, the
    // files went to Media by their kind.
    EXPECT_EQ(count(PROJECT_CAT_MEDIA), 4);
    EXPECT_EQ(count(PROJECT_CAT_CODE), 0);
    // d.aif lies two folders below the dropped one, so the walk goes all the way down.
    EXPECT_NE(project_items_find(x_, "d.aif", nullptr), nullptr);
}

TEST_F(ProjectTree, HeaderMenuOffersAddingFiles)
{
    long n = 0;
    t_symbol** items = nullptr;
    object_method(x_, gensym("getheadercontextualmenu"), cat(PROJECT_CAT_DATA), &n, &items);
    // Fatal, because the next two lines read both entries.
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(items[0]->name, "Add Existing File...");
    EXPECT_STREQ(items[1]->name, "Add New File...");
    sysmem_freeptr(items);
}

TEST_F(ProjectTree, InspectorAsksTheProjectForItsTitleAndSize)
{
    t_symbol* title = nullptr;
    object_method(x_, gensym("inspector_title"), &title);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->name, "Project Inspector");
    // The first two values come back as they went in: the project fills in only the last two, 400
    // and 280, and leaves the position to the caller.
    double r[4] = {5, 6, 0, 0};
    object_method(x_, gensym("inspector_rect"), r, r + 1, r + 2, r + 3);
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(r[1], 6);
    EXPECT_EQ(r[2], 400);
    EXPECT_EQ(r[3], 280);
}

TEST_F(ProjectTree, DetailsTextNamesTheItemAndWhereItIs)
{
    tree_.file("outside/kick.aif", "FORM");
    ASSERT_EQ(add("kick.aif", "outside"), 0);
    t_dataspec* spec = project_tree_item(x_, cat(PROJECT_CAT_MEDIA), 0);
    // Set by hand to bring out the closing remark. The item is local, so the remark names the
    // other side, "expected global".
    spec->mismatch = 1;
    EXPECT_EQ(project_details_text(x_, cat(PROJECT_CAT_MEDIA), 0),
              "<b>kick.aif</b><br />Kind: <i>audiofile</i><br />Path: <i>" +
                  tree_.path("outside/kick.aif") + "</i> (project-local) [expected global]<br />");
    // An index of -1 stands for the header. The text is then the category's plain name, in small
    // letters, unlike the "Media" the tree shows.
    EXPECT_EQ(project_details_text(x_, cat(PROJECT_CAT_MEDIA), -1), "media");
}

TEST_F(ProjectTree, ANewPatcherFileIsAddedToItsCategoryAndOpens)
{
    t_dataspec* spec = project_addnewfile_at(x_, "New File.kivpat", id("Song/patchers"),
                                             KIV_FOURCC('J', 'S', 'O', 'N'));
    ASSERT_NE(spec, nullptr);
    // The item returned is the very one in the category's list, so the caller must not free it.
    EXPECT_EQ(project_tree_item(x_, cat(PROJECT_CAT_PATCHERS), 0), spec);
    const std::string text = read_file(tree_.path("Song/patchers/New File.kivpat"));
    EXPECT_NE(text.find("\"patcher\""), std::string::npos) << text;
    t_object* patcher = spec->openpatcher;
    ASSERT_NE(patcher, nullptr);
    // The new file was opened right away, and the project counts the patcher it has open.
    EXPECT_EQ(x_->openpatchers, 1);
    // Closing the only open patcher lets the project go after the event.
    object_free(patcher);
    // The project goes in queued work, not while the patcher is being freed, so it is gone only
    // after this drain. Clearing x_ then keeps TearDown from freeing it a second time.
    drain_queue();
    x_ = nullptr;
}

TEST_F(ProjectTree, ANewFileNeverTakesThePlaceOfOneThatIsThere)
{
    // Two types, because a patcher and a sound file must both give way to a file that is already
    // there.
    tree_.file("Song/patchers/New File.kivpat", "keep me");
    tree_.file("Song/media/New.aif", "keep me too");
    struct Case {
        const char* name;
        const char* folder;
        t_fourcc type;
    } cases[] = {
        {"New File.kivpat", "Song/patchers", KIV_FOURCC('J', 'S', 'O', 'N')},
        {"New.aif", "Song/media", KIV_FOURCC('A', 'I', 'F', 'F')},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that each list holds just the one message about its own
        // file.
        PostCapture posts;
        EXPECT_EQ(project_addnewfile_at(x_, c.name, id(c.folder), c.type), nullptr) << c.name;
        EXPECT_EQ(posts.texts(), std::vector<std::string>{std::string("could not create file ") +
                                                          c.name});
        // Both contents begin with the same seven characters, so one comparison serves both; the
        // "<missing>" of a lost file would not match.
        EXPECT_EQ(read_file(tree_.path(std::string(c.folder) + "/" + c.name)).substr(0, 7),
                  "keep me");
    }
    // A refused file leaves no item behind either.
    EXPECT_EQ(count(PROJECT_CAT_PATCHERS), 0);
    EXPECT_EQ(count(PROJECT_CAT_MEDIA), 0);
}

TEST_F(ProjectTree, CreatingTheProjectLocalVersionCopiesTheFileIntoItsCategoryFolder)
{
    tree_.file("outside/kick.aif", "FORM kick");
    ASSERT_EQ(add("kick.aif", "outside"), 0);
    t_dataspec* spec = project_tree_item(x_, cat(PROJECT_CAT_MEDIA), 0);
    // The item is local from the start, but remembers the folder outside the project it was added
    // from.
    ASSERT_EQ(spec->path, id("outside"));
    ASSERT_EQ(menu(PROJECT_CAT_MEDIA, 0)[6], "Create Project-Local Version");
    project_contextualmenuresult(x_, cat(PROJECT_CAT_MEDIA), 0, 6);
    EXPECT_EQ(read_file(tree_.path("Song/media/kick.aif")), "FORM kick");
    // The file is copied and not moved.
    EXPECT_EQ(read_file(tree_.path("outside/kick.aif")), "FORM kick");
    EXPECT_EQ(spec->local, 1);
    // The remembered folder is dropped, so from now on the item is located through the project and
    // not in outside.
    EXPECT_EQ(spec->path, 0);
    EXPECT_EQ(menu(PROJECT_CAT_MEDIA, 0)[6], "(Overwrite Project-Local Version");
}

namespace {

// Hears a project's "modified" notices as "name folder".
struct t_modifiedhearer {
    // The object header has to be the first member, so that a pointer to the struct also serves as
    // a pointer to the object.
    t_object ob;
    // Borrowed from the test, whose vector has to outlive the object.
    std::vector<std::string>* heard;
};

// Every notice of an object it is attached to arrives here; other messages, and a "modified"
// without data, are passed over. What is kept looks like "kick.aif 12", with the folder's id as
// the number.
t_kiv_err modifiedhearer_notify(t_modifiedhearer* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    if (msg == gensym("modified") && data) {
        auto* note = static_cast<t_project_itemnote*>(data);
        x->heard->push_back(std::string(note->filename) + " " + std::to_string((long)note->path));
    }
    return 0;
}

t_object* modifiedhearer(std::vector<std::string>* heard)
{
    // The static runs the registration once for the whole process, however many tests ask for a
    // hearer. The class has no constructor, so instances are made with object_alloc below.
    static t_class* c = [] {
        t_class* k = class_new("project_tree_test_hearer", nullptr, nullptr,
                               sizeof(t_modifiedhearer), nullptr, 0);
        class_addmethod(k, (method)modifiedhearer_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = static_cast<t_modifiedhearer*>(object_alloc(c));
    // Set before the caller attaches the object, as the first notice already writes through this
    // pointer.
    x->heard = heard;
    return &x->ob;
}

}  // namespace

// Each item switches to the copy it does not use now; a global item with no
// project copy gets one in its category folder. Either way the clients hear
// where the file is now and the item is watched there.
TEST_F(ProjectTree, SwitchingBetweenTheGlobalAndTheProjectLocalCopy)
{
    // The three cases are the three ways the one menu position can act: give up the project's
    // copy, make one, or take up one that exists.
    struct Case {
        const char* what;
        const char* name;
        const char* added_from;
        const char* project_copy;  // a copy below the project folder, made after adding
        const char* offered;       // the item menu's entry for the switch
        long local;                // afterwards
        const char* now_in;        // where the item's file is afterwards
        const char* offered_after;
    } cases[] = {
        {"a local item with a global copy", "kick.aif", "Song/media", nullptr,
         "Use Global Version", 0, "global", "Use Project-Local Version"},
        {"a global item with only its global copy", "snare.aif", "global", nullptr,
         "Create Project-Local Version", 1, "Song/media", "Use Global Version"},
        {"a global item with a project copy", "hat.aif", "global", "Song/media/hat.aif",
         "Use Project-Local Version", 1, "Song/media", "Use Global Version"},
    };
    tree_.file("Song/media/kick.aif", "FORM project kick");
    for (const char* name : {"kick.aif", "snare.aif", "hat.aif"})
        tree_.file(std::string("global/") + name, std::string("FORM global ") + name);
    // The global folder has to be on the search list before the adds, so that files from it are
    // taken as global items.
    global_on_search_path();
    project_searchpath_rebuild(x_);
    for (const Case& c : cases)
        ASSERT_EQ(add(c.name, c.added_from), 0) << c.name;
    // hat.aif gets its project copy only after it was added; had it been there earlier, the item
    // might not have started as global.
    for (const Case& c : cases)
        if (c.project_copy)
            tree_.file(c.project_copy, std::string("FORM project ") + c.name);
    // Brings the copy just written into the index; otherwise hat.aif would still be offered
    // "Create Project-Local Version".
    project_searchpath_rebuild(x_);
    std::vector<std::string> heard;
    t_object* client = modifiedhearer(&heard);
    // The hearer is the client and the project the object it listens to.
    object_attach_byptr_register(client, x_, gensym("nobox"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t_dataspec* spec = project_items_find(x_, c.name, nullptr);
        ASSERT_NE(spec, nullptr);
        // c.local is the state after the switch, so the item has to start in the opposite one.
        ASSERT_EQ(spec->local, c.local ? 0 : 1);
        // All three items are in Media, so the index is looked up from the item instead of being
        // assumed.
        const long index = linklist_objptr2index(x_->items[PROJECT_CAT_MEDIA], spec);
        ASSERT_GE(index, 0);
        EXPECT_EQ(menu(PROJECT_CAT_MEDIA, index)[5], c.offered);
        // Leaves only what this switch sends, so the comparison below also shows that exactly one
        // notice goes out.
        heard.clear();
        project_contextualmenuresult(x_, cat(PROJECT_CAT_MEDIA), index, 5);
        EXPECT_EQ(spec->local, c.local);
        // Zero after a switch in either direction: the item does not remember a folder, it is
        // found by its local flag and its name.
        EXPECT_EQ(spec->path, 0);
        const short now = id(c.now_in);
        EXPECT_EQ(heard, std::vector<std::string>{std::string(c.name) + " " +
                                                  std::to_string((long)now)});
        auto* watcher = static_cast<t_filewatcher*>(spec->watcher);
        ASSERT_NE(watcher, nullptr);
        // The watcher has to follow the item; one left on the old folder would report changes to a
        // file the item no longer uses.
        EXPECT_EQ(watcher->w_path, now);
        EXPECT_STREQ(watcher->w_name, c.name);
        char name[PATH_NAME_SIZE];
        short found = 0;
        // Locates the item afresh, to show that the new state leads to the folder that the notice
        // named.
        ASSERT_EQ(project_locate_dataspec(x_, spec, name, &found, nullptr), 0);
        EXPECT_EQ(found, now) << "the item is taken from its new copy";
        EXPECT_EQ(menu(PROJECT_CAT_MEDIA, index)[5], c.offered_after);
    }
    // Detached before it is freed, so that the project does not keep a client that is gone.
    object_detach_byptr(client, x_);
    object_free(client);
    // No copy was overwritten or taken away; the one that was missing was
    // copied from the global one.
    EXPECT_EQ(read_file(tree_.path("Song/media/kick.aif")), "FORM project kick");
    // The project had no snare.aif, so this one carries the global text; kick.aif and hat.aif keep
    // their own "project" text.
    EXPECT_EQ(read_file(tree_.path("Song/media/snare.aif")), "FORM global snare.aif");
    EXPECT_EQ(read_file(tree_.path("Song/media/hat.aif")), "FORM project hat.aif");
    for (const char* name : {"kick.aif", "snare.aif", "hat.aif"})
        EXPECT_EQ(read_file(tree_.path(std::string("global/") + name)),
                  std::string("FORM global ") + name);
}

// Only the project's own copy exists: there is nothing to switch to, and the
// item must not call itself global while its file is the project's.
TEST_F(ProjectTree, ALocalItemWithoutAGlobalCopyStaysLocal)
{
    tree_.file("Song/media/kick.aif", "FORM project kick");
    project_searchpath_rebuild(x_);
    ASSERT_EQ(add("kick.aif", "Song/media"), 0);
    t_dataspec* spec = project_tree_item(x_, cat(PROJECT_CAT_MEDIA), 0);
    ASSERT_EQ(spec->local, 1);
    ASSERT_EQ(menu(PROJECT_CAT_MEDIA, 0)[5], "(Use Global Version");
    std::vector<std::string> heard;
    t_object* client = modifiedhearer(&heard);
    object_attach_byptr_register(client, x_, gensym("nobox"));
    // Sends the choice although the menu has it disabled: the result handler must refuse by
    // itself, not count on the menu.
    project_contextualmenuresult(x_, cat(PROJECT_CAT_MEDIA), 0, 5);
    EXPECT_EQ(spec->local, 1);
    // Nothing changed, so no client is told of a change.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(read_file(tree_.path("Song/media/kick.aif")), "FORM project kick");
    object_detach_byptr(client, x_);
    object_free(client);
}

TEST_F(ProjectTree, RevealShowsTheFileTheItemIsFoundAt)
{
    // Has to come before the reveal, so that the choice reaches the recording class; it also
    // empties the record left by earlier tests.
    workspace_standin();
    tree_.file("outside/kick.aif", "FORM");
    ASSERT_EQ(add("kick.aif", "outside"), 0);
    t_dataspec* lost =
        project_create_dataspec(x_, gensym("lost.aif"), gensym("audiofile"), 1, 1, 0, 0);
    ASSERT_EQ(project_add_dataspec(x_, lost), 0);
    // Not set by hand here: adding an item whose file is nowhere marks it missing.
    ASSERT_EQ(lost->missing, 1);
    char outside[PATH_NAME_SIZE] = "";
    path_topathname(id("outside"), "", outside);
    struct Case {
        long index;
        std::vector<std::string> revealed;
    } cases[] = {
        {0, {std::string(outside) + " | kick.aif"}},
        // Not found anywhere: nothing to show.
        {1, {}},
    };
    for (const Case& c : cases) {
        workspace_reveals().clear();
        // Entry 1 is "Show in File Manager". For lost.aif the menu has it disabled, but the choice
        // is sent all the same.
        project_contextualmenuresult(x_, cat(PROJECT_CAT_MEDIA), c.index, 1);
        EXPECT_EQ(workspace_reveals(), c.revealed) << c.index;
    }
}

namespace {

// Stands in for the project's tree box: remembers what it is told and
// answers `getselection` with the selection the test gives it.
struct t_fakebox {
    // First again, for the same reason as in the hearer above.
    t_object ob;
    std::vector<std::string>* heard;
    void* selcategory;
    long selindex;
};

// Writes the category as its place in the table, so Media with its first item reads
// "restoreselection 1 0".
void fakebox_restore(t_fakebox* x, t_project_catref* category, long index)
{
    x->heard->push_back("restoreselection " + std::to_string(project_category_to_index(category)) +
                        " " + std::to_string(index));
}
void fakebox_deselect(t_fakebox* x) { x->heard->push_back("deselect"); }
// Accepts the message without recording it, so the number of redraws does not matter to the lists
// compared below.
void fakebox_refresh(t_fakebox*) {}
void fakebox_getselection(t_fakebox* x, void** category, long* index)
{
    *category = x->selcategory;
    *index = x->selindex;
}

t_fakebox* fakebox(std::vector<std::string>* heard)
{
    static t_class* c = [] {
        t_class* k = class_new("project_tree_test_box", nullptr, nullptr, sizeof(t_fakebox),
                               nullptr, 0);
        // The methods that take pointers or plain numbers are registered A_CANT, for calls from
        // code alone; those without arguments need no types.
        class_addmethod(k, (method)fakebox_restore, "restoreselection", A_CANT, 0);
        class_addmethod(k, (method)fakebox_deselect, "deselect", 0);
        class_addmethod(k, (method)fakebox_refresh, "refresh", 0);
        class_addmethod(k, (method)fakebox_getselection, "getselection", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = static_cast<t_fakebox*>(object_alloc(c));
    x->heard = heard;
    x->selcategory = nullptr;
    // No category and -1 mean that nothing is selected, until a test sets both.
    x->selindex = -1;
    return x;
}

}  // namespace

TEST_F(ProjectTree, SelectionSurvivesARebuildAndMarksClearOnlyOutsideOne)
{
    tree_.file("outside/a.aif", "FORM");
    tree_.file("outside/b.aif", "FORM");
    ASSERT_EQ(add("a.aif", "outside"), 0);
    ASSERT_EQ(add("b.aif", "outside"), 0);
    std::vector<std::string> heard;
    t_fakebox* box = fakebox(&heard);
    x_->treebox = &box->ob;
    t_dataspec* a = project_tree_item(x_, cat(PROJECT_CAT_MEDIA), 0);
    t_dataspec* b = project_tree_item(x_, cat(PROJECT_CAT_MEDIA), 1);
    // Remembers the selection at index 1, which is b at this point.
    object_method(x_, gensym("regenerate_cacheselection"), cat(PROJECT_CAT_MEDIA), (void*)1);
    // While a rebuild is under way, a selection leaves the marks alone.
    a->marked = 1;
    object_method(x_, gensym("categoryitemselected"), cat(PROJECT_CAT_MEDIA), (void*)0);
    EXPECT_EQ(a->marked, 1);
    // The remembered item moved to the front meanwhile.
    project_items_remove(x_, b);
    // b is put back after being taken out, so the removal must not free it. It is now at 0 and a
    // at 1.
    project_items_insert(x_, PROJECT_CAT_MEDIA, b, 0);
    object_method(x_, gensym("regenerate_restoreselection"));
    // Media is category 1. The index is 0 and not the remembered 1, so the selection is kept by
    // item and looked up again after the rebuild.
    EXPECT_EQ(heard, std::vector<std::string>{"restoreselection 1 0"});
    // Forgotten once restored.
    heard.clear();
    object_method(x_, gensym("regenerate_restoreselection"));
    EXPECT_TRUE(heard.empty());
    object_method(x_, gensym("categoryitemselected"), cat(PROJECT_CAT_MEDIA), (void*)0);
    // The item selected is b, at 0, and yet a loses its mark: outside a rebuild, a selection
    // clears marks on other items as well.
    EXPECT_EQ(a->marked, 0);
    // Taken off the project before the box is freed, because TearDown frees the project later and
    // must not find a dead box there.
    x_->treebox = nullptr;
    object_free(box);
}

TEST_F(ProjectTree, ShowParentsMarksEveryParentOfTheSelectedItem)
{
    tree_.file("outside/kick.aif", "FORM");
    tree_.file("outside/one.kivpat", kPatcher);
    tree_.file("outside/two.kivpat", kPatcher);
    ASSERT_EQ(add("kick.aif", "outside"), 0);
    ASSERT_EQ(add("one.kivpat", "outside"), 0);
    ASSERT_EQ(add("two.kivpat", "outside"), 0);
    t_dataspec* kick = project_tree_item(x_, cat(PROJECT_CAT_MEDIA), 0);
    t_dataspec* one = project_tree_item(x_, cat(PROJECT_CAT_PATCHERS), 0);
    t_dataspec* two = project_tree_item(x_, cat(PROJECT_CAT_PATCHERS), 1);
    // A parent list holds its items by reference, as the project's own do.
    if (!kick->parents) {
        // The list may not exist yet for an item that nothing uses, so it is made on demand.
        kick->parents = linklist_new();
        linklist_flags(kick->parents, OBJ_FLAG_REF);
    }
    // Only one.kivpat becomes a parent; two.kivpat is there to show that other patchers are not
    // marked.
    linklist_append(kick->parents, one);
    std::vector<std::string> heard;
    t_fakebox* box = fakebox(&heard);
    x_->treebox = &box->ob;
    // The link carries no item, so the project has to ask its tree box which one is selected; this
    // is the answer it will get.
    box->selcategory = cat(PROJECT_CAT_MEDIA);
    box->selindex = 0;
    t_atom link;
    atom_setsym(&link, gensym("showparents"));
    // Sent the way a click on a link arrives: a message name, a count and the atoms, the first of
    // which names the action.
    object_method(x_, gensym("linkaction"), gensym("link"), (void*)1, &link);
    EXPECT_EQ(one->marked, 1);
    EXPECT_EQ(two->marked, 0);
    EXPECT_EQ(kick->marked, 0);
    // The tree learns of the mark through the flags word, so the bit is checked there too, apart
    // from the others that are set.
    EXPECT_EQ(flags(PROJECT_CAT_PATCHERS, 0) & PROJECT_ITEMFLAG_MARKED, PROJECT_ITEMFLAG_MARKED);
    x_->treebox = nullptr;
    object_free(box);
}
