// project_items_test.cpp: files becoming a project's items, the dependencies
// its patchers bring in, copies into its category folders, removing items,
// the file-usage declarations of a dependency scan, and opening items.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/project_test_support.h"
#include "browser/project_items.h"
#include "files/locate_internal.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/binbuf.h"
#include "kiv/fileformats.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jbox.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "loader/dependencies_internal.h"
#include "loader/loader_internal.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "support/replaced_file.h"

namespace {

// Tests how files become items of a project and how those items are located, copied, removed and
// opened, including the items that patchers bring in as dependencies. The fixture puts a project
// on the folder Song with two neighbours, outside and global, so the place of a file decides what
// its item looks like. Tests that add files from below Song write them first and call reindex(),
// then add them. File-usage lists go through evaluate() with "#CX" naming their receiver. Work put
// off until after an event runs in drain_queue().
const t_fourcc kAiff = KIV_FOURCC('A', 'I', 'F', 'F');

// A patcher file whose writer listed these dependencies: (name, type, bootpath).
struct Dep {
    // An empty bootpath leaves that entry out of the text altogether.
    std::string name, type, bootpath;
};
// Names go into the text without escaping, so they must hold no quote or backslash. Without
// dependencies the cache is an empty list, which still makes a complete patcher.
std::string patcher_text(const std::vector<Dep>& deps = {})
{
    std::string cache;
    for (const Dep& d : deps) {
        // cache is empty only before the first entry, so the comma goes in front of each later one
        // and none is left at the end.
        if (!cache.empty())
            cache += ", ";
        cache += "{ \"name\" : \"" + d.name + "\", \"type\" : \"" + d.type + "\"";
        if (!d.bootpath.empty())
            cache += ", \"bootpath\" : \"" + d.bootpath + "\"";
        cache += " }";
    }
    return "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", "
           "\"rect\" : [ 10.0, 10.0, 200.0, 100.0 ], \"boxes\" : [  ], \"lines\" : [  ], "
           "\"dependency_cache\" : [ " + cache + " ] } }\n";
}

// Hears a project's item notifications as "message name folder".
struct t_hearer {
    // Stays the first member, so that a pointer to the hearer and a pointer to its object are the
    // same address.
    t_object ob;
    // Borrowed from the test, whose vector has to live as long as the hearer is attached.
    std::vector<std::string>* heard;
};

t_kiv_err hearer_notify(t_hearer* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    // data is taken for an item note with these three messages only; another message may carry
    // something else, so it is left alone.
    if (msg == gensym("add") || msg == gensym("delete") || msg == gensym("modified")) {
        auto* note = static_cast<t_project_itemnote*>(data);
        x->heard->push_back(std::string(msg->name) + " " + note->filename + " " +
                            std::to_string((long)note->path));
    }
    return 0;
}

t_object* hearer(std::vector<std::string>* heard)
{
    static t_class* c = nullptr;
    // The class is made and registered on the first call and shared by later hearers through the
    // static pointer.
    if (!c) {
        c = class_new("project_items_test_hearer", nullptr, nullptr, sizeof(t_hearer), nullptr, 0);
        class_addmethod(c, (method)hearer_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = static_cast<t_hearer*>(object_alloc(c));
    // The class has no constructor to fill this in, so it is set before the hearer can be attached
    // and called.
    x->heard = heard;
    return &x->ob;
}

// The project "Song" in a folder of its own, beside an outside folder and
// a folder that can go on the global search path.
class ProjectItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any file is added, because the .aif files of these tests have to be known
        // as audio to count as media.
        register_audio_formats();
        tree_.folder("Song");
        tree_.folder("outside");
        tree_.folder("global");
        // This setting belongs to the process and not to the project, and global_on_search_path()
        // changes it, so TearDown puts it back.
        saved_slow_ = locate_getslowbutcomplete();
        x_ = make("Song");
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override
    {
        // A test whose project goes away by itself sets x_ to null, which keeps it from being
        // freed twice. x_ is also null when SetUp failed, since TearDown runs then too.
        if (x_)
            object_free(x_);
        if (on_search_)
            path_removenamed(0, tree_.path("global").c_str());
        locate_setslowbutcomplete(saved_slow_);
        // Work still waiting is run here, so none of it turns up in the next test.
        drain_queue();
    }

    // The project is called Song whatever folder it is given; the folder must exist, as its id is
    // passed on.
    t_project* make(const char* folder)
    {
        return (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                      (long)id(folder), 1L);
    }
    short id(const std::string& rel) const { return posix_folder_id(tree_.path(rel)); }
    void global_on_search_path()
    {
        // A failing ASSERT leaves this function and not the calling test. on_search_ is then still
        // false, and TearDown does not try to remove a folder that was not added.
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree_.path("global").c_str(), 0, 0), 0);
        on_search_ = true;
        locate_setslowbutcomplete(1);
    }
    // The project sees files written below its folder once it indexes again.
    void reindex() { project_searchpath_rebuild(x_); }
    // Null when no item has the name. The project owns the item, so the pointer is good only until
    // the item is removed.
    t_dataspec* item(const char* name) { return project_items_find(x_, name, nullptr); }
    // Gives -1 for a name that is no item, since 0 could be taken for a category.
    long category_of(const char* name)
    {
        long c = -1;
        return project_items_find(x_, name, &c) ? c : -1;
    }
    // The names come in list order, so a position in the result is also the index that
    // deleteitem() takes.
    std::vector<std::string> names(long category)
    {
        std::vector<std::string> out;
        for (long i = 0; i < (long)linklist_getsize(x_->items[category]); i++)
            out.push_back(((t_dataspec*)linklist_getindex(x_->items[category], i))->name->name);
        return out;
    }
    // Goes through the message, as a client would. 0 means a new item; -1 means none was made,
    // because the file was refused or is an item already.
    long add(const char* name, const std::string& folder)
    {
        return (long)(t_ptr_int)object_method(x_, gensym("add"), gensym(name),
                                               (void*)(t_ptr_int)id(folder));
    }
    void deleteitem(long category, long index)
    {
        object_method(x_, gensym("deleteitem"), project_getcatref(category),
                      (void*)(t_ptr_int)index);
    }
    // Evaluates the declarations with "#CX" bound to the receiver, as a
    // dependency scan does.
    void evaluate(void* list, t_object* receiver)
    {
        t_symbol* cx = gensym("#CX");
        // Symbols are shared by the whole process. A receiver left in "#CX" would get later
        // declarations as well, even after it was freed, so the old value goes back afterwards.
        t_object* was = cx->thing;
        cx->thing = receiver;
        binbuf_eval(list, 0, nullptr, nullptr);
        cx->thing = was;
    }

    TempTree tree_;
    t_project* x_ = nullptr;
    long saved_slow_ = 0;
    bool on_search_ = false;
};

}  // namespace

TEST_F(ProjectItems, AddingAFileTwiceKeepsOneItemAndTheSecondAddMakesItExplicit)
{
    tree_.file("outside/synth.kivpat", patcher_text());
    EXPECT_EQ(add("synth.kivpat", "outside"), 0);
    EXPECT_EQ(add("synth.kivpat", "outside"), -1);
    EXPECT_EQ(names(PROJECT_CAT_PATCHERS), std::vector<std::string>{"synth.kivpat"});
    // Made implicit by hand, as though a patcher alone had brought it in, so that the next add has
    // something to change.
    item("synth.kivpat")->explicit_ = 0;
    // Letter case does not matter: SYNTH.kivpat finds synth.kivpat and makes it explicit. The
    // result is still -1, so that value does not mean that nothing happened.
    EXPECT_EQ(add("SYNTH.kivpat", "outside"), -1);
    EXPECT_EQ(item("synth.kivpat")->explicit_, 1);
    EXPECT_EQ(names(PROJECT_CAT_PATCHERS).size(), 1u);
}

// The clients hear where an item's file is: found, its folder; else the
// item's name and 0. A removed item is told as it was before it went.
TEST_F(ProjectItems, ClientsHearOfItemsAddedAndDeletedWithTheirFolders)
{
    tree_.file("outside/hat.aif", "FORM");
    std::vector<std::string> heard;
    t_object* client = hearer(&heard);
    // Attached before the first add, so that this notice is heard too.
    object_attach_byptr_register(client, x_, gensym("nobox"));
    ASSERT_EQ(add("hat.aif", "outside"), 0);
    // Creating an item does not list it; project_add_dataspec does. One that is never added has to
    // be released with project_free_dataspec, as later tests do.
    t_dataspec* lost = project_create_dataspec(x_, gensym("lost.aif"), nullptr, 1, 1, 0, 0);
    ASSERT_NE(lost, nullptr);
    ASSERT_EQ(project_add_dataspec(x_, lost), 0);
    // Index 0 is hat.aif, the first media item. Its notice still carries the folder, although the
    // item is going.
    deleteitem(PROJECT_CAT_MEDIA, 0);
    const std::string outside = std::to_string((long)id("outside"));
    EXPECT_EQ(heard, (std::vector<std::string>{"add hat.aif " + outside, "add lost.aif 0",
                                                "delete hat.aif " + outside}));
    // Comes off the project before it is freed, so the project has no dead client to notify when
    // TearDown frees it.
    object_detach_byptr(client, x_);
    object_free(client);
}

TEST_F(ProjectItems, WhereAFileIsFoundDecidesWhetherItsItemIsGlobalOrLocal)
{
    tree_.file("global/drum.aif", "FORM global");
    tree_.file("outside/snare.aif", "FORM outside");
    tree_.folder("Song/media");
    tree_.file("Song/media/kick.aif", "FORM kick");
    global_on_search_path();
    // Has to follow the writing of kick.aif, which the project's own index would not know
    // otherwise.
    reindex();
    // stored is null where the item should remember no folder, and its path is then expected to be
    // 0.
    struct Case { const char* name; const char* folder; long local; const char* stored; };
    const Case cases[] = {
        // The standard search finds it where it was added from: global.
        {"drum.aif", "global", 0, nullptr},
        // Found nowhere else: local, remembering its folder.
        {"snare.aif", "outside", 1, "outside"},
        // The project's own index finds it there: local, found by the index.
        {"kick.aif", "Song/media", 1, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(add(c.name, c.folder), 0) << c.name;
        t_dataspec* spec = item(c.name);
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_EQ(spec->local, c.local) << c.name;
        // A folder is remembered only when neither search finds the file. snare.aif keeps the id
        // of outside; drum.aif and kick.aif keep 0 and are looked up by name.
        EXPECT_EQ(spec->path, c.stored ? id(c.stored) : 0) << c.name;
        EXPECT_EQ(spec->missing, 0) << c.name;
        EXPECT_EQ(category_of(c.name), PROJECT_CAT_MEDIA) << c.name;
    }
}

TEST_F(ProjectItems, AutolocalizeCopiesAnOutsideFileIntoItsCategoryFolder)
{
    tree_.file("outside/kick.aif", "FORM kick from outside");
    // Switched on before the add, because the copy is made while the file is added.
    object_attr_setlong(x_, gensym("autolocalize"), 1);
    ASSERT_EQ(add("kick.aif", "outside"), 0);
    EXPECT_EQ(read_file(tree_.path("Song/media/kick.aif")), "FORM kick from outside");
    // The file outside is still there: it was copied and not moved.
    EXPECT_EQ(read_file(tree_.path("outside/kick.aif")), "FORM kick from outside");
    // Exactly one name also means that the copying left no temporary file behind.
    EXPECT_EQ(names_in(tree_.path("Song/media")), std::vector<std::string>{"kick.aif"});
    t_dataspec* spec = item("kick.aif");
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->local, 1);
    // The item came from outside but remembers no folder, because the copy is found through the
    // project's own index.
    EXPECT_EQ(spec->path, 0);
    char name[PATH_NAME_SIZE];
    short path = 0;
    // The test has not called reindex(), so the project has to know of its new copy by itself.
    EXPECT_EQ(project_locate_dataspec(x_, spec, name, &path, nullptr), 0);
    EXPECT_EQ(path, id("Song/media"));
}

TEST_F(ProjectItems, TheFirstPatcherAddedOpensWithTheProjectAndTheSecondDoesNot)
{
    tree_.file("outside/one.kivpat", patcher_text());
    tree_.file("outside/two.kivpat", patcher_text());
    tree_.file("outside/drum.aif", "FORM");
    // An audio file goes in first to show that it is the first patcher that counts and not the
    // first item: drum.aif stays at 0 and one.kivpat still gets 1.
    ASSERT_EQ(add("drum.aif", "outside"), 0);
    ASSERT_EQ(add("one.kivpat", "outside"), 0);
    ASSERT_EQ(add("two.kivpat", "outside"), 0);
    EXPECT_EQ(item("drum.aif")->toplevel, 0);
    EXPECT_EQ(item("one.kivpat")->toplevel, 1);
    EXPECT_EQ(item("two.kivpat")->toplevel, 0);
}

TEST_F(ProjectItems, RemovingADependedOnPatcherKeepsItImplicitAndRemovingItsParentFreesBoth)
{
    tree_.folder("Song/patchers");
    tree_.file("Song/patchers/child.kivpat", patcher_text());
    // parent.kivpat lists child.kivpat, which is an item by the time the parent is added. The
    // existing item gets the parent, and no second one is made.
    tree_.file("Song/patchers/parent.kivpat", patcher_text({{"child.kivpat", "JSON", ""}}));
    reindex();
    ASSERT_EQ(add("child.kivpat", "Song/patchers"), 0);
    ASSERT_EQ(add("parent.kivpat", "Song/patchers"), 0);
    t_dataspec* child = item("child.kivpat");
    t_dataspec* parent = item("parent.kivpat");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child->parents, nullptr);
    // The result is a position in the list, so 0 says that the parent is the first entry.
    EXPECT_EQ(linklist_objptr2index(child->parents, parent), 0);

    deleteitem(PROJECT_CAT_PATCHERS, 0);  // child, the first added
    // The same pointer as before: the item was kept for the sake of its parent and lost only its
    // explicit mark.
    ASSERT_EQ(item("child.kivpat"), child);
    EXPECT_EQ(child->explicit_, 0);
    // An implicit item is not removed through the tree.
    deleteitem(PROJECT_CAT_PATCHERS, 0);
    EXPECT_EQ(item("child.kivpat"), child);
    // The child is implicit, and this takes away its last parent, so one deletion removes both
    // items. The pointers child and parent must not be used after it.
    deleteitem(PROJECT_CAT_PATCHERS, 1);  // parent
    EXPECT_EQ(item("parent.kivpat"), nullptr);
    EXPECT_EQ(item("child.kivpat"), nullptr);
    EXPECT_TRUE(names(PROJECT_CAT_PATCHERS).empty());
}

TEST_F(ProjectItems, ShowDependenciesOffRemovesImplicitItemsAndOnBringsThemBack)
{
    tree_.folder("Song/patchers");
    tree_.folder("Song/media");
    tree_.file("Song/media/loop.aif", "FORM");
    tree_.file("Song/media/hum.aif", "FORM");
    // main uses voice, drone and gone; voice uses loop; drone uses hum. voice and hum are also
    // added by hand, so each of them is there for two reasons.
    tree_.file("Song/patchers/voice.kivpat", patcher_text({{"loop.aif", "AIFF", ""}}));
    tree_.file("Song/patchers/drone.kivpat", patcher_text({{"hum.aif", "AIFF", ""}}));
    tree_.file("Song/patchers/main.kivpat",
               patcher_text({{"voice.kivpat", "JSON", ""}, {"drone.kivpat", "JSON", ""},
                             {"gone.kivpat", "JSON", ""}}));
    reindex();
    // drone.kivpat is only a dependency, of which hum.aif, added by the user, is one.
    ASSERT_EQ(add("hum.aif", "Song/media"), 0);
    ASSERT_EQ(add("voice.kivpat", "Song/patchers"), 0);
    ASSERT_EQ(add("main.kivpat", "Song/patchers"), 0);
    // Dependencies of dependencies come in too; one that is nowhere stays, missing.
    ASSERT_NE(item("drone.kivpat"), nullptr);
    ASSERT_NE(item("loop.aif"), nullptr);
    EXPECT_EQ(category_of("loop.aif"), PROJECT_CAT_MEDIA);
    ASSERT_NE(item("gone.kivpat"), nullptr);
    EXPECT_EQ(item("gone.kivpat")->missing, 1);
    EXPECT_EQ(item("drone.kivpat")->explicit_, 0);
    ASSERT_NE(item("hum.aif")->parents, nullptr);

    // Switching off removes the items that are only dependencies: drone, loop and gone. voice,
    // main and hum were added by the user and stay, in their old order.
    object_attr_setlong(x_, gensym("showdependencies"), 0);
    EXPECT_EQ(names(PROJECT_CAT_PATCHERS),
              (std::vector<std::string>{"voice.kivpat", "main.kivpat"}));
    EXPECT_EQ(names(PROJECT_CAT_MEDIA), std::vector<std::string>{"hum.aif"});
    EXPECT_TRUE(names(PROJECT_CAT_OTHER).empty());
    // The item that stays does not keep the parent that went.
    EXPECT_EQ(item("hum.aif")->parents, nullptr);

    // The dependencies are read again from the items that stayed. drone comes back through main,
    // and loop through voice.
    object_attr_setlong(x_, gensym("showdependencies"), 1);
    ASSERT_NE(item("drone.kivpat"), nullptr);
    ASSERT_NE(item("loop.aif"), nullptr);
    ASSERT_NE(item("gone.kivpat"), nullptr);
    // A parent is listed once, however often its dependencies came back.
    ASSERT_NE(item("voice.kivpat")->parents, nullptr);
    // voice.kivpat was never removed, and main.kivpat has named it twice by now, so a second entry
    // would show up here as 2.
    EXPECT_EQ(linklist_getsize(item("voice.kivpat")->parents), 1);
    ASSERT_NE(item("hum.aif")->parents, nullptr);
    // The parent is looked up again by name, because the earlier drone.kivpat item went when
    // dependencies were switched off.
    EXPECT_EQ(linklist_objptr2index(item("hum.aif")->parents, item("drone.kivpat")), 0);
}

TEST_F(ProjectItems, ADependencyWhoseBootpathIsGoneIsListedWhereItIsFound)
{
    tree_.folder("Song/patchers");
    tree_.file("Song/patchers/tone.kivpat", patcher_text());
    tree_.file("Song/patchers/main.kivpat",
               patcher_text({{"tone.kivpat", "JSON", "/no/such/kiv/folder"}}));
    // The folder given as bootpath does not exist, which leaves only the name to look up in the
    // project's index.
    reindex();
    ASSERT_EQ(add("main.kivpat", "Song/patchers"), 0);
    t_dataspec* tone = item("tone.kivpat");
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->missing, 0);
    EXPECT_EQ(tone->explicit_, 0);
    char name[PATH_NAME_SIZE];
    short path = 0;
    // The place returned is the folder where the file lies and not the one the patcher named.
    ASSERT_EQ(project_locate_dataspec(x_, tone, name, &path, nullptr), 0);
    EXPECT_EQ(path, id("Song/patchers"));
}

TEST_F(ProjectItems, LocatingAgainMarksItemsMissingOrFoundInTheOtherPlace)
{
    tree_.folder("Song/media");
    tree_.file("Song/media/kick.aif", "FORM");
    tree_.file("Song/media/snare.aif", "FORM");
    global_on_search_path();
    reindex();
    ASSERT_EQ(add("kick.aif", "Song/media"), 0);
    ASSERT_EQ(add("snare.aif", "Song/media"), 0);
    // The item must start out as local, or the move below would leave nothing for mismatch to
    // report.
    ASSERT_EQ(item("kick.aif")->local, 1);
    // kick.aif moves out to the global search path, snare.aif goes.
    ASSERT_EQ(std::rename(tree_.path("Song/media/kick.aif").c_str(),
                          tree_.path("global/kick.aif").c_str()),
              0);
    ASSERT_EQ(std::remove(tree_.path("Song/media/snare.aif").c_str()), 0);
    // The index is rebuilt before the items are updated, because they are looked up in it and the
    // old one still lists both files in Song/media.
    reindex();
    project_update_dataspecs(x_);
    t_dataspec* kick = item("kick.aif");
    EXPECT_EQ(kick->missing, 0);
    EXPECT_EQ(kick->local, 0);
    // The file was found, but global instead of local as recorded, so local changes and mismatch
    // is set. snare.aif is found nowhere, so it is missing and has no other place to report.
    EXPECT_EQ(kick->mismatch, 1);
    t_dataspec* snare = item("snare.aif");
    EXPECT_EQ(snare->missing, 1);
    EXPECT_EQ(snare->mismatch, 0);
}

// An abstraction named "voice" is found as voice.kivpat, which is an item
// already: that item gets the parent, and no second voice.kivpat appears.
TEST_F(ProjectItems, ADependencyFoundUnderAFullerNameJoinsTheItemOfThatName)
{
    tree_.folder("Song/patchers");
    tree_.file("Song/patchers/voice.kivpat", patcher_text());
    tree_.file("Song/patchers/main.kivpat", patcher_text({{"voice", "JSON", ""}}));
    reindex();
    // Added before main.kivpat, so that the item already exists when the shorter name "voice"
    // comes in as a dependency.
    ASSERT_EQ(add("voice.kivpat", "Song/patchers"), 0);
    ASSERT_EQ(add("main.kivpat", "Song/patchers"), 0);
    EXPECT_EQ(names(PROJECT_CAT_PATCHERS),
              (std::vector<std::string>{"voice.kivpat", "main.kivpat"}));
    ASSERT_NE(item("voice.kivpat")->parents, nullptr);
    EXPECT_EQ(linklist_objptr2index(item("voice.kivpat")->parents, item("main.kivpat")), 0);
}

// A patcher written on a disk that decomposes accents names its
// dependencies so; the item is named in composed form, found or not.
TEST_F(ProjectItems, ADependencyNameIsReadInComposedForm)
{
    // One visible name in two UTF-8 spellings: the accented letter as a single character, and a
    // plain e followed by a combining accent. The bytes differ, so compared as they are they would
    // be two names.
    const std::string composed = "caf\xc3\xa9.aif", decomposed = "cafe\xcc\x81.aif";
    tree_.folder("Song/patchers");
    tree_.file("Song/patchers/main.kivpat", patcher_text({{decomposed, "AIFF", ""}}));
    reindex();
    ASSERT_EQ(add("main.kivpat", "Song/patchers"), 0);
    t_dataspec* spec = item(composed.c_str());
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(std::string(spec->name->name), composed);
    // No file of that name was written, so the composed spelling has to be applied even when the
    // search finds nothing.
    EXPECT_EQ(spec->missing, 1);
}

TEST_F(ProjectItems, ProtectedExternalsAreRefusedWithTheirWarnings)
{
    // A bundle here is nothing but folders and an Info.plist. The two differ only in name and in
    // the key under WbtObjectProperties, so that key decides which refusal follows.
    auto bundle = [&](const std::string& name, const std::string& key) {
        tree_.folder("outside/" + name);
        tree_.folder("outside/" + name + "/Contents");
        tree_.file("outside/" + name + "/Contents/Info.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                   "<key>CFBundleExecutable</key><string>x</string>\n"
                   "<key>WbtObjectProperties</key>\n<dict>\n<key>" + key +
                       "</key><string>yes</string>\n</dict>\n</dict>\n</plist>\n");
    };
    // Names of this test only: properties are read once per file name.
    bundle("projfactory.kvo", "wbtfactoryexternal");
    bundle("projexcluded.kvo", "wbtexcludefromcollectives");
    PostCapture posts;
    EXPECT_EQ(add("projfactory.kvo", "outside"), -1);
    EXPECT_EQ(add("projexcluded.kvo", "outside"), -1);
    EXPECT_TRUE(names(PROJECT_CAT_EXTERNALS).empty());
    // One line for each refused add, in the order of the two calls.
    ASSERT_EQ(posts.lines().size(), 2u);
    EXPECT_EQ(posts.lines()[0].kind, 2);
    EXPECT_EQ(posts.lines()[0].text,
              "projfactory.kvo: cannot add Wbt factory externals to projects");
    EXPECT_EQ(posts.lines()[1].text,
              "projexcluded.kvo: cannot add external to project since it has "
              "wbtexcludefromcollectives property");
}

// The project's copy of a name is never replaced: an identical file is the
// copy already, and a different one is kept with a warning naming both.
TEST_F(ProjectItems, ACopyIntoACategoryFolderNeverReplacesAFileOfThatName)
{
    // there is what the project's folder holds beforehand, null for no file at all; after is what
    // it must hold at the end.
    struct Case { const char* there; bool warns; const char* after; };
    const Case cases[] = {
        {nullptr, false, "FORM outside"},
        {"FORM outside", false, "FORM outside"},
        {"FORM the project's own", true, "FORM the project's own"},
    };
    long n = 0;
    for (const Case& c : cases) {
        // Every row has a file name of its own, drum0.aif to drum2.aif, so no row meets the copy
        // made by another.
        const std::string name = "drum" + std::to_string(n++) + ".aif";
        tree_.file("outside/" + name, "FORM outside");
        if (c.there) {
            // Not done for the first row, so the copy there has to make Song/media itself.
            tree_.folder("Song/media");
            tree_.file("Song/media/" + name, c.there);
        }
        void* list = binbuf_new();
        // The flag 0 lets the file be copied; the next test passes 1 to keep a file out.
        fileusage_addfiletype(list, 0, name.c_str(), id("outside"), kAiff);
        PostCapture posts;
        evaluate(list, &x_->ob);
        freeobject((t_object*)list);
        // In the third row the two files differ and the project's own text must remain. In the
        // first two the text is the same as outside, whether it was just copied or was there
        // already.
        EXPECT_EQ(read_file(tree_.path("Song/media/" + name)), c.after) << name;
        EXPECT_EQ(read_file(tree_.path("outside/" + name)), "FORM outside") << name;
        if (!c.warns) {
            EXPECT_TRUE(posts.texts().empty()) << name;
            continue;
        }
        ASSERT_EQ(posts.lines().size(), 1u) << name;
        EXPECT_EQ(posts.lines()[0].kind, 2);
        // The warning gives both full paths, first the file that was not copied and then the one
        // that was kept.
        EXPECT_EQ(posts.lines()[0].text, tree_.path("outside/" + name) +
                                             " was not copied into the project: it keeps its own " +
                                             tree_.path("Song/media/" + name) + ", which differs");
    }
    // Nothing is left of the copies' temporary names.
    EXPECT_EQ(names_in(tree_.path("Song/media")),
              (std::vector<std::string>{"drum0.aif", "drum1.aif", "drum2.aif"}));
}

TEST_F(ProjectItems, FileUsageFlaggedAsNotCopiedOrFoundNowhereCopiesNothing)
{
    tree_.file("outside/skip.aif", "FORM");
    void* list = binbuf_new();
    // The file exists and could be copied, so the flag 1 is the only thing that stops it.
    fileusage_addfiletype(list, 1, "skip.aif", id("outside"), kAiff);
    // Neither a folder nor a file of this name is there to copy from, and that is passed over
    // without a message.
    fileusage_addfile(list, 0, "nowhere.aif", 0);
    // A bare path name, a folder to copy and a folder to make are accepted as declarations, but
    // they put nothing into the project and post nothing.
    fileusage_addpathname(list, 0, tree_.path("outside/skip.aif").c_str());
    fileusage_copyfolder(list, "outside", 1);
    fileusage_makefolder(list, "made");
    PostCapture posts;
    evaluate(list, &x_->ob);
    freeobject((t_object*)list);
    EXPECT_EQ(read_file(tree_.path("Song/media/skip.aif")), "<missing>");
    EXPECT_EQ(read_file(tree_.path("Song/made")), "<missing>");
    EXPECT_TRUE(posts.texts().empty());
}

TEST_F(ProjectItems, NamesThatAreNoFileNamesAreRefusedWithAWarning)
{
    // Names with a slash, the two dot names and the empty name: none of them is the name of a file
    // inside a folder, and some would lead out of it.
    const char* cases[] = {"media/drum.aif", "..", ".", "../../etc/passwd", ""};
    for (const char* name : cases) {
        // A new capture for each name, so the count of one message belongs to that name alone.
        PostCapture posts;
        EXPECT_EQ(project_create_dataspec(x_, gensym(name), nullptr, 1, 1, 0, 0), nullptr) << name;
        ASSERT_EQ(posts.lines().size(), 1u) << name;
        EXPECT_EQ(posts.lines()[0].kind, 2) << name;
        EXPECT_EQ(posts.lines()[0].text,
                  "\"" + std::string(name) + "\" cannot be a project item: it is no file name");
    }
    // A name with dots inside is a file name like any other.
    t_dataspec* spec = project_create_dataspec(x_, gensym("a..b.aif"), nullptr, 1, 1, 0, 0);
    // Accepted although there is no such file: the refusal depends on the form of the name, and a
    // file that is absent only makes the item missing.
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->missing, 1);
    project_free_dataspec(x_, spec);
}

TEST_F(ProjectItems, AFileWantsGlobalWhenItsItemIsNotLocal)
{
    tree_.file("outside/a.aif", "FORM");
    ASSERT_EQ(add("a.aif", "outside"), 0);
    auto wants = [&](const char* name) {
        // The answer is the item's local mark turned round: a.aif, added from outside, is local
        // and gives 0.
        return (long)(t_ptr_int)object_method(x_, gensym("filewantsglobal"), name);
    };
    EXPECT_EQ(wants("a.aif"), 0);
    // Finds the item despite the capitals, as the next line asks for it in small letters and gets
    // 1.
    object_method(x_, gensym("setfilewantsglobal"), "A.AIF", (void*)1);
    EXPECT_EQ(wants("a.aif"), 1);
    object_method(x_, gensym("setfilewantsglobal"), "a.aif", (void*)0);
    EXPECT_EQ(wants("a.aif"), 0);
    // An unknown name gives 0 just as a local item does, so 0 does not prove that there is an
    // item.
    EXPECT_EQ(wants("nothing.aif"), 0);
}

TEST_F(ProjectItems, AddFolderAddsEverythingBelowIt)
{
    tree_.folder("outside/sub");
    // d.aif lies two levels down, which shows that the walk does not stop at the first level of
    // subfolders.
    tree_.folder("outside/sub/deeper");
    tree_.file("outside/a.aif", "FORM");
    tree_.file("outside/sub/deeper/d.aif", "FORM");
    tree_.file("outside/sub/b.aif", "FORM");
    tree_.file("outside/sub/c.kivpat", patcher_text());
    auto addfolder = [&](short folder) {
        return (long)(t_ptr_int)object_method(x_, gensym("addfolder"), (void*)(t_ptr_int)folder);
    };
    EXPECT_EQ(addfolder(id("outside")), 0);
    std::vector<std::string> media = names(PROJECT_CAT_MEDIA);
    // The order in which a folder's entries are read is not fixed, so the names are sorted before
    // they are compared.
    std::sort(media.begin(), media.end());
    EXPECT_EQ(media, (std::vector<std::string>{"a.aif", "b.aif", "d.aif"}));
    EXPECT_EQ(names(PROJECT_CAT_PATCHERS), std::vector<std::string>{"c.kivpat"});
    EXPECT_EQ(addfolder(0x7000), -1);  // a path ID that names no folder
}

TEST_F(ProjectItems, ObjectFileUsageReachesTheDependencyListThroughTheForwarder)
{
    tree_.file("outside/beat.aif", "FORM");
    tree_.file("outside/empty.kivpat", patcher_text());
    auto* patcher =
        (t_object*)fileload_type("empty.kivpat", id("outside"), KIV_FOURCC('J', 'S', 'O', 'N'));
    ASSERT_NE(patcher, nullptr);
    // The patcher names no dependencies, so the list starts empty and whatever is in it later came
    // from the declarations.
    t_dependencylist* deps = dependencylist_new(patcher);
    ASSERT_NE(deps, nullptr);
    ASSERT_EQ(dependencylist_getsize(deps), 0);
    void* list = binbuf_new();
    fileusage_addfiletype(list, 0, "beat.aif", id("outside"), kAiff);
    // A second declaration that must add nothing: the list is expected to hold one entry at the
    // end, beat.aif.
    fileusage_copyfolder(list, "outside", 1);
    // Whatever "#CX" named before the evaluation names it again after.
    t_symbol* cx = gensym("#CX");
    t_object* before = cx->thing;
    cx->thing = patcher;
    PostCapture posts;
    // Here the declarations reach a dependency list and not the project, so beat.aif becomes an
    // entry that can be counted.
    project_copyobjectfiles(x_, deps, list);
    EXPECT_EQ(cx->thing, patcher);
    cx->thing = before;
    freeobject((t_object*)list);
    EXPECT_TRUE(posts.texts().empty());
    ASSERT_EQ(dependencylist_getsize(deps), 1);
    EXPECT_STREQ(dependencylist_getindex(deps, 0)->d_name->name, "beat.aif");
    // The list goes before the patcher it was made from.
    object_free(deps);
    object_free(patcher);
}

TEST_F(ProjectItems, OpeningAPatcherItemGivesItTheProjectAndCountsItOnce)
{
    tree_.folder("Song/patchers");
    tree_.file("Song/patchers/main.kivpat", patcher_text());
    reindex();
    ASSERT_EQ(add("main.kivpat", "Song/patchers"), 0);
    t_dataspec* spec = item("main.kivpat");
    ASSERT_EQ(project_open_dataspec(x_, spec), 1);
    t_object* patcher = spec->openpatcher;
    ASSERT_NE(patcher, nullptr);
    // The link runs both ways: the item holds the patcher, and the patcher's project attribute
    // leads back.
    EXPECT_EQ(object_attr_getobj(patcher, gensym("project")), &x_->ob);
    EXPECT_EQ(x_->openpatchers, 1);
    // Opened again, the same patcher comes to the front.
    ASSERT_EQ(project_open_dataspec(x_, spec), 1);
    EXPECT_EQ(spec->openpatcher, patcher);
    EXPECT_EQ(x_->openpatchers, 1);
    // Closing it forgets it; the project goes after the event.
    object_free(patcher);
    // The patcher was freed directly and not through the project, and still the item's pointer and
    // the count are cleared at once.
    EXPECT_EQ(spec->openpatcher, nullptr);
    EXPECT_EQ(x_->openpatchers, 0);
    // With no patcher open any longer, the queued work frees the project and its items. The checks
    // on spec and x_ therefore come before this line.
    drain_queue();
    // Keeps TearDown from freeing the project a second time.
    x_ = nullptr;
}

TEST_F(ProjectItems, AnItemThatIsNoDocumentOrIsNowhereDoesNotOpen)
{
    tree_.folder("Song/media");
    tree_.file("Song/media/drum.aif", "FORM");
    reindex();
    ASSERT_EQ(add("drum.aif", "Song/media"), 0);
    // The file is found, but it is audio and no document to open, so the answer is 0. gone.kivpat
    // below has the right kind of name and fails because there is no file.
    EXPECT_EQ(project_open_dataspec(x_, item("drum.aif")), 0);
    t_dataspec* gone = project_create_dataspec(x_, gensym("gone.kivpat"), nullptr, 1, 1, 0, 0);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(project_open_dataspec(x_, gone), 0);
    // The item was created but not added, so the test has to free it.
    project_free_dataspec(x_, gone);
    EXPECT_EQ(x_->openpatchers, 0);
}

TEST_F(ProjectItems, AnItemStandingForAPatcherTakesThePatchersFileName)
{
    tree_.file("outside/renamed.kivpat", patcher_text());
    auto* patcher = (t_object*)fileload_type("renamed.kivpat", id("outside"),
                                             KIV_FOURCC('J', 'S', 'O', 'N'));
    ASSERT_NE(patcher, nullptr);
    t_dataspec* spec = project_init_dataspec(x_, gensym("untitled.kivpat"), gensym("patcher"), 1, 1,
                                             0, 0);
    ASSERT_NE(spec, nullptr);
    // Linked by hand, so the item stands for this patcher while its name still says
    // untitled.kivpat.
    spec->patcher = patcher;
    project_items_append(x_, PROJECT_CAT_PATCHERS, spec);
    // The function is called for the project's items with patcher as its argument, and the one
    // linked to that patcher takes its file name.
    project_iterate_specs(x_, project_itfn_fixpatcherspecname, patcher);
    EXPECT_EQ(item("untitled.kivpat"), nullptr);
    // The pointer is the same as before, so the item was renamed in place and not replaced by a
    // new one.
    EXPECT_EQ(item("renamed.kivpat"), spec);
    EXPECT_EQ(names(PROJECT_CAT_PATCHERS), std::vector<std::string>{"renamed.kivpat"});
    // Cut before the patcher is freed, so that the item holds no dead pointer when TearDown frees
    // the project.
    spec->patcher = nullptr;
    object_free(patcher);
}

// The Song project of the fixtures, dropped on the application.
TEST(ProjectSong, DroppingTheProjectFileOpensItsMainPatcherAfterTheEvent)
{
    register_audio_formats();
    TempTree tree;
    // The project is loaded from a copy, so nothing done here can change the fixtures. The single
    // quotes keep paths with spaces in one piece.
    const std::string copy = "cp -R '" + std::string(KIV_FIXTURES_DIR) + "/projects/Song' '" +
                             tree.root() + "/Song'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const short folder = posix_folder_id(tree.path("Song"));
    ASSERT_NE(folder, 0);
    // Empties the queue first, so that what runs in the later drain was put there by the drop.
    drain_queue();
    ASSERT_EQ(dropload("Song.kivproj", folder), 1);
    // Gives the project that the drop has already loaded: the patcher opened by the drop's queued
    // work appears in this project's own item below.
    t_object* loaded = project_load("Song.kivproj", folder);
    ASSERT_NE(loaded, nullptr);
    auto* x = (t_project*)loaded;
    t_dataspec* main = project_items_find(x, "main.kivpat", nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->toplevel, 1);
    EXPECT_EQ(main->local, 1);
    ASSERT_NE(project_items_find(x, "drum.aif", nullptr), nullptr);
    // Nothing opens inside the drop.
    EXPECT_EQ(main->openpatcher, nullptr);
    drain_queue();
    t_object* patcher = main->openpatcher;
    ASSERT_NE(patcher, nullptr);
    EXPECT_EQ(object_attr_getobj(patcher, gensym("project")), loaded);
    EXPECT_EQ(x->openpatchers, 1);
    // The subpatcher made while it loaded belongs to the project too.
    t_object* sub = nullptr;
    // Walks the boxes in order and stops at the first one that holds a patcher; sub stays null if
    // there is none.
    for (t_object* box = jpatcher_get_firstobject(patcher); box && !sub;
         box = jbox_get_nextobject(box))
        if (object_classname(jbox_get_object(box)) == gensym("jpatcher"))
            sub = jbox_get_object(box);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(object_attr_getobj(sub, gensym("project")), loaded);
    // There is no fixture here to clean up. Closing the only open patcher and draining the queue
    // lets the project go while its folder still exists.
    object_free(patcher);
    drain_queue();
}
