// project_model_test.cpp: the project object, its categories, the projects
// opened from files, and which project the current event belongs to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/project.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/eventcontext.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "loader/loader_internal.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

// Returns null when the project refuses to be made, as for an empty name or an unsuitable folder.
// The path is a folder id, 0 for a project without a folder and PROJECT_NOPATH for one that lives
// in no file.
t_project* make_project(const char* name, short path, long noautoopen = 1)
{
    return (t_project*)object_new(gensym("nobox"), gensym("project"), gensym(name), (long)path,
                                  noautoopen);
}

// A client that counts the "free" notices of what it is attached to.
struct t_freewatch {
    // Must stay the first member, because the structure is handed around as a plain object
    // pointer.
    t_object ob;
    long freed;
};
// Made by the first call of watch and kept for later tests, so the class is registered once.
t_class* s_freewatch = nullptr;

void* freewatch_notify(t_freewatch* x, t_symbol*, t_symbol* msg, void*, void*)
{
    // Symbols are compared by address, which works because gensym gives the same symbol for the
    // same text.
    if (msg == gensym("free"))
        x->freed++;
    return nullptr;
}

// Returns a watcher that the caller must free. It is a separate object, so its count can still be
// read after the target is gone, which is how the tests learn that a project was freed.
t_freewatch* watch(t_object* target)
{
    if (!s_freewatch) {
        s_freewatch = class_new("project_test_freewatch", nullptr, nullptr,
                                (long)sizeof(t_freewatch), nullptr, 0, 0);
        class_addmethod(s_freewatch, (method)freewatch_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), s_freewatch);
    }
    auto* w = (t_freewatch*)object_alloc(s_freewatch);
    // The watcher is the client and comes first; the target whose notices it receives comes
    // second.
    object_attach_byptr_register(w, target, gensym("nobox"));
    return w;
}

t_object* new_patcher()
{
    return (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
}

// Opens a patcher for an item as opening an item does: the project attaches
// to it and counts it.
t_object* open_for(t_project* p, const char* name)
{
    t_dataspec* spec = project_init_dataspec(p, gensym(name), gensym("patcher"), 1, 1, 0, 0);
    // The item has to be in the project's list, since the project clears the item's openpatcher
    // when the patcher closes and the tests then look the item up by name.
    project_items_append(p, PROJECT_CAT_PATCHERS, spec);
    t_object* patcher = new_patcher();
    object_attr_setobj(patcher, gensym("project"), &p->ob);
    // Through this attachment the project hears that the patcher is freed. Without it the count
    // below would never go down.
    object_attach_byptr_register(p, patcher, gensym("nobox"));
    spec->openpatcher = patcher;
    // Has to match the attachment one for one: each close takes one off, and at zero the project
    // queues its own release.
    p->openpatchers++;
    return patcher;
}

// The projects of that name registered now.
std::vector<t_project*> projects_named(const char* name)
{
    std::vector<t_project*> out;
    long count = 0;
    t_symbol** names = nullptr;
    // A result other than zero means that no names were delivered, so the list is returned empty.
    if (object_register_getnames(gensym("nobox"), &count, &names))
        return out;
    for (long i = 0; i < count; i++) {
        auto* o = (t_object*)object_findregistered(gensym("nobox"), names[i]);
        // The class is checked before the cast, because other kinds of objects are registered in
        // the same name space and have no project name to read. The name field is compared, not
        // the name it is registered under.
        if (o && object_classname(o) == gensym("project") && ((t_project*)o)->name == gensym(name))
            out.push_back((t_project*)o);
    }
    // The array of names is the caller's to free; the symbols in it are not.
    sysmem_freeptr(names);
    return out;
}

std::vector<std::string> texts_of(const PostCapture& posts)
{
    // Puts the kind in front of the text, as in "2 project has invalid name", so that one
    // comparison covers kind, text, order and number of lines.
    std::vector<std::string> out;
    for (const auto& l : posts.lines())
        out.push_back(std::to_string(l.kind) + " " + l.text);
    return out;
}

}  // namespace

TEST(ProjectModel, FileKindsFallIntoTheFirstCategoryThatTakesThem)
{
    // A null category means that no category takes the kind. An empty kind is different: it falls
    // into "other".
    struct Case { const char* kind; const char* category; };
    const Case cases[] = {
        {"patcher", "patchers"}, {"helpfile", "patchers"}, {"clipping", "patchers"},
        {"audiofile", "media"}, {"vectorimagefile", "media"}, {"lua", "code"},
        {"vogdsp", "code"}, {"json", "data"}, {"model", "data"}, {"object", "externals"},
        {"file", "other"}, {"font", "other"}, {"", "other"}, {"collective", nullptr},
    };
    for (const auto& c : cases) {
        t_project_catref* ref = project_category_for_filekind(gensym(c.kind));
        if (!c.category) {
            // Handled before the assertion below, which would otherwise fail for "collective",
            // where null is the right answer.
            EXPECT_EQ(ref, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(ref, nullptr) << c.kind;
        EXPECT_STREQ(ref->name->name, c.category) << c.kind;
    }
    // A clipping is taken by "other" when dropped there; its own category is "patchers".
    EXPECT_TRUE(project_category_accepts(project_getcatref(PROJECT_CAT_OTHER), gensym("clipping")));
    EXPECT_FALSE(project_category_accepts(project_getcatref(PROJECT_CAT_OTHER), gensym("patcher")));
    // Category names are matched without regard to case, and an unknown name gives null.
    EXPECT_EQ(project_category_byname("PATCHERS"), project_getcatref(PROJECT_CAT_PATCHERS));
    EXPECT_EQ(project_category_byname("stuff"), nullptr);
    EXPECT_EQ(project_category_to_index(project_getcatref(PROJECT_CAT_EXTERNALS)), 4);
    // A null category turns into -1, so a caller has to check the index before using it to reach a
    // list.
    EXPECT_EQ(project_category_to_index(nullptr), -1);
}

TEST(ProjectModel, CaseConversionIntoABuffer)
{
    struct Case {
        void (*fn)(const char*, char*, long);
        const char* in;
        // The size counts the closing zero: "externals" with a size of 4 gives the three letters
        // "EXT".
        long size;
        const char* out;
    };
    const Case cases[] = {
        {string_firstupper, "patchers", 64, "Patchers"}, {string_firstupper, "mEDIA", 64, "Media"},
        {string_toupper, "code", 64, "CODE"},           {string_tolower, "DaTa", 64, "data"},
        {string_toupper, "externals", 4, "EXT"},         {string_firstupper, "", 64, ""},
    };
    for (const auto& c : cases) {
        // The filling shows that an empty input is written too: the buffer must become "" and not
        // stay "unchanged". "mEDIA" becoming "Media" shows that string_firstupper also lowers the
        // letters after the first.
        char out[64] = "unchanged";
        c.fn(c.in, out, c.size);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(ProjectModel, ANewProjectHasTheDefaultsAndIsRegistered)
{
    t_project* p = make_project("Song", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(p), gensym("project"));
    t_symbol* ns = nullptr;
    t_symbol* name = nullptr;
    // Looked up by pointer, which shows that creating the project registered it; the test does no
    // registering itself.
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, p), 0);
    EXPECT_EQ(ns, gensym("nobox"));
    EXPECT_EQ(p->name, gensym("Song"));
    EXPECT_EQ(object_attr_getsym(p, gensym("name")), gensym("Song"));
    EXPECT_EQ(p->preferlocal, 1);
    EXPECT_EQ(p->autoorganize, 1);
    EXPECT_EQ(p->hideprojectwindow, 0);
    EXPECT_EQ(p->showdependencies, 1);
    EXPECT_EQ(p->autolocalize, 0);
    EXPECT_EQ(p->detailsvisible, 0);
    EXPECT_EQ(p->noautoopen, 1);
    EXPECT_EQ(p->viewrect.x, 0);
    EXPECT_EQ(p->viewrect.width, 300);
    EXPECT_EQ(p->viewrect.height, 500);
    // Only a lower bound is tested, because the value depends on the clock when the test runs.
    EXPECT_GT(p->creationdate.year, 2000);
    for (auto* l : p->items)
        EXPECT_EQ(linklist_getsize(l), 0);
    object_free(p);
}

TEST(ProjectModel, FlagSettersNeedAnAtomAndStoreZeroOrOne)
{
    t_project* p = make_project("Flags", 0);
    ASSERT_NE(p, nullptr);
    // Any value but zero is stored as 1, here 7 and below 3, so other code can compare the flag
    // with 1.
    object_attr_setlong(p, gensym("autolocalize"), 7);
    EXPECT_EQ(p->autolocalize, 1);
    object_attr_setlong(p, gensym("hideprojectwindow"), 3);
    EXPECT_EQ(p->hideprojectwindow, 1);
    // A call without atoms must leave the flag as it was. The flag is 1 at this point, so treating
    // missing atoms as zero would show.
    object_attr_setvalueof(p, gensym("hideprojectwindow"), 0, nullptr);
    EXPECT_EQ(p->hideprojectwindow, 1);
    object_attr_setlong(p, gensym("hideprojectwindow"), 0);
    EXPECT_EQ(p->hideprojectwindow, 0);
    object_free(p);
}

TEST(ProjectModel, CommandsThatNeedAFolderAreOffWithoutOne)
{
    TempTree tree;
    tree.folder("Song");
    t_project* without = make_project("Loose", 0);
    t_project* with = make_project("Song", posix_folder_id(tree.path("Song")));
    ASSERT_NE(without, nullptr);
    ASSERT_NE(with, nullptr);
    struct Case { const char* command; bool needsfolder; };
    const Case cases[] = {
        {"showprojectfolder", true}, {"consolidate", true}, {"reloadproject", true},
        {"showopenactions", true},   {"snapshot", true},    {"deconsolidate", true},
        {"savecoll", false},         {"addnewfile", false}, {"projectsearchpaths", false},
        {"showitemdetails", false},
    };
    for (const auto& c : cases) {
        long handled = 0;
        // The method is fetched by name and called through a plain function pointer, so this type
        // has to match its real parameters and result.
        typedef long (*t_update)(t_project*, t_symbol*, long*);
        auto update = (t_update)(void*)object_getmethod(without, gensym("updatecommand"));
        ASSERT_NE(update, nullptr);
        // The result says whether the command is enabled: 0 for "consolidate" without a folder,
        // but 1 for "addnewfile", which needs none.
        EXPECT_EQ(update(without, gensym(c.command), &handled), c.needsfolder ? 0 : 1) << c.command;
        // Enabled and handled are separate answers. A command that is switched off is still
        // recognised by the project.
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(update(with, gensym(c.command), &handled), 1) << c.command;
    }
    object_free(without);
    object_free(with);
}

TEST(ProjectModel, ItemNamesAreFoundIgnoringCase)
{
    t_project* p = make_project("Names", 0);
    ASSERT_NE(p, nullptr);
    t_dataspec* synth =
        project_init_dataspec(p, gensym("Synth.kivpat"), gensym("patcher"), 1, 1, 0, 0);
    t_dataspec* drum =
        project_init_dataspec(p, gensym("drum.aif"), gensym("audiofile"), 1, 1, 0, 0);
    project_items_append(p, PROJECT_CAT_PATCHERS, synth);
    project_items_append(p, PROJECT_CAT_MEDIA, drum);
    long category = -1;
    EXPECT_EQ(project_items_find(p, "SYNTH.KIVPAT", &category), synth);
    EXPECT_EQ(category, PROJECT_CAT_PATCHERS);
    EXPECT_EQ(project_items_find(p, "Drum.AIF", nullptr), drum);
    // Apart from case the whole name must match. Leaving off the suffix, as the file look-ups
    // allow, does not work here.
    EXPECT_EQ(project_items_find(p, "drum", nullptr), nullptr);
    EXPECT_EQ(project_items_remove(p, drum), 0);
    EXPECT_EQ(project_items_find(p, "drum.aif", nullptr), nullptr);
    // Removing an item that is no longer in the list reports -1 and does no harm to the spec,
    // which is still allocated here.
    EXPECT_EQ(project_items_remove(p, drum), -1);
    // Removal only takes the spec off the list, so the test still owns it and has to free it.
    project_free_dataspec(p, drum);
    object_free(p);
}

TEST(ProjectModel, AWalkGoesCategoryByCategoryFromTheLastItemAndObeysItsAnswers)
{
    t_project* p = make_project("Walk", 0);
    ASSERT_NE(p, nullptr);
    const struct { const char* name; long category; } items[] = {
        {"a.kivpat", PROJECT_CAT_PATCHERS}, {"b.kivpat", PROJECT_CAT_PATCHERS},
        {"c.aif", PROJECT_CAT_MEDIA},       {"d.txt", PROJECT_CAT_DATA},
        {"e.txt", PROJECT_CAT_DATA},
    };
    for (const auto& i : items)
        project_items_append(p, i.category,
                             project_init_dataspec(p, gensym(i.name), nullptr, 1, 1, 0, 0));
    // What the callback records and which answers it gives. An empty freeone or stopat matches no
    // item, so a fresh Walk goes through the whole project.
    struct Walk {
        std::vector<std::string> seen;
        std::string freeone, stopat;
    } walk;
    // The lambda captures nothing, so it can be passed as a plain function pointer, and its state
    // travels in arg instead.
    auto fn = [](t_project*, t_dataspec* spec, void* arg) -> long {
        auto* w = (Walk*)arg;
        // The name is copied first, because the walk frees the spec once PROJECT_ITER_FREE is
        // returned.
        w->seen.push_back(spec->name->name);
        if (w->freeone == spec->name->name)
            return PROJECT_ITER_FREE;
        return w->stopat == spec->name->name ? PROJECT_ITER_STOP : PROJECT_ITER_CONTINUE;
    };
    // c.aif depends on b.kivpat and on a.kivpat: freeing b takes it out of c's parents.
    t_dataspec* c = project_items_find(p, "c.aif", nullptr);
    c->parents = linklist_new();
    // The list only refers to its specs, which belong to the project's item lists. Without the
    // flag, freeing this list would free them as well.
    linklist_flags(c->parents, OBJ_FLAG_REF);
    linklist_append(c->parents, project_items_find(p, "b.kivpat", nullptr));
    linklist_append(c->parents, project_items_find(p, "a.kivpat", nullptr));
    walk.freeone = "b.kivpat";
    walk.stopat = "e.txt";
    // Patchers come first and from the end, so b.kivpat is seen and freed, then a.kivpat, c.aif
    // and e.txt, where the walk stops. d.txt lies before e.txt in its category and is not reached.
    project_iterate_specs(p, fn, &walk);
    ASSERT_NE(c->parents, nullptr);
    EXPECT_EQ(linklist_getsize(c->parents), 1);
    EXPECT_EQ(linklist_getindex(c->parents, 0), project_items_find(p, "a.kivpat", nullptr));
    EXPECT_EQ(walk.seen, (std::vector<std::string>{"b.kivpat", "a.kivpat", "c.aif", "e.txt"}));
    EXPECT_EQ(project_items_find(p, "b.kivpat", nullptr), nullptr);
    EXPECT_EQ(linklist_getsize(p->items[PROJECT_CAT_PATCHERS]), 1);
    // With no name to free or stop at, the second walk also reaches d.txt, and b.kivpat is missing
    // because the first walk freed it.
    walk = Walk{};
    project_iterate_specs(p, fn, &walk);
    EXPECT_EQ(walk.seen, (std::vector<std::string>{"a.kivpat", "c.aif", "e.txt", "d.txt"}));
    // The last parent freed takes the list with it.
    walk = Walk{};
    walk.freeone = "a.kivpat";
    project_iterate_specs(p, fn, &walk);
    // a.kivpat was the one parent left. The pointer is cleared along with the list, so null means
    // that the item has no parents.
    EXPECT_EQ(c->parents, nullptr);
    object_free(p);
}

TEST(ProjectModel, AnItemChangeIsNotifiedWithTheFileAndItsFolder)
{
    t_project* p = make_project("Notes", 0);
    ASSERT_NE(p, nullptr);
    struct t_noted {
        t_object ob;
    };
    // Static, because the notify function below captures nothing and can reach no local variable
    // of the test.
    static std::vector<std::string> seen;
    seen.clear();
    t_class* c =
        class_new("project_test_noted", nullptr, nullptr, (long)sizeof(t_noted), nullptr, 0, 0);
    // The plus sign turns the lambda into a function pointer, which can then be cast to method.
    class_addmethod(c,
                    (method)+[](t_noted*, t_symbol*, t_symbol* msg, void*, void* data) -> void* {
                        // The data is read as an item note only after the messages about freeing
                        // are ruled out, since those need not carry one.
                        auto* note = (t_project_itemnote*)data;
                        if (msg != gensym("free") && msg != gensym("willfree") && note)
                            seen.push_back(std::string(msg->name) + " " + note->filename + " " +
                                           std::to_string((long)note->reserved) + " " +
                                           std::to_string((long)note->path));
                        return nullptr;
                    },
                    "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    auto* client = (t_object*)object_alloc(c);
    object_attach_byptr_register(client, p, gensym("nobox"));
    // The file name and the folder id are passed on as given: a full path is not split, and -7
    // arrives as -7.
    project_notify_item(p, gensym("add"), "/a/drum.aif", -7);
    project_notify_item(p, gensym("modified"), "drum.aif", 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"add /a/drum.aif 0 -7", "modified drum.aif 0 0"}));
    // Detached while both objects exist, so freeing the project afterwards sends nothing to a
    // client that is gone.
    object_detach_byptr(client, p);
    object_free(client);
    object_free(p);
}

TEST(ProjectModel, TheSameFileTwiceGivesOneProjectAndTheSameNameInTwoFoldersTwo)
{
    TempTree tree;
    tree.folder("one");
    tree.folder("one/Song");
    tree.folder("two");
    tree.folder("two/Song");
    tree.file("one/Song/Song.kivproj", "{}");
    tree.file("two/Song/Song.kivproj", "{}");
    // The two files share their name and content, so the folder id is what tells the projects
    // apart.
    short one = posix_folder_id(tree.path("one/Song"));
    short two = posix_folder_id(tree.path("two/Song"));
    t_object* first = project_load("Song.kivproj", one);
    t_object* again = project_load("Song.kivproj", one);
    t_object* other = project_load("Song.kivproj", two);
    ASSERT_NE(first, nullptr);
    // Loading the same file again hands back the open project. There is no second object to
    // release, so first and again are freed with one call.
    EXPECT_EQ(again, first);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(((t_project*)first)->name, gensym("Song"));
    object_free(first);
    // A freed project leaves the list: loading it again makes a new one.
    t_object* fresh = project_load("Song.kivproj", one);
    ASSERT_NE(fresh, nullptr);
    // Shows that the new project has taken its place in the list: it is found again instead of
    // being made once more.
    EXPECT_EQ(project_load("Song.kivproj", one), fresh);
    object_free(fresh);
    object_free(other);
}

TEST(ProjectModel, AProjectFileWithoutItsSuffixNamesTheProjectByTheWholeName)
{
    TempTree tree;
    tree.folder("Work");
    tree.file("Work/plain", "{}");
    struct Case { const char* file; const char* name; };
    // The name is cut where the suffix starts, even with more text behind it: "x.kivproj.bak"
    // gives "x", not "x.kivproj".
    const Case cases[] = {{"plain", "plain"}, {"Live.kivproj", "Live"}, {"x.kivproj.bak", "x"}};
    for (const auto& c : cases) {
        // Only "plain" exists in the folder. The other two names still give a project, so a file
        // that is not there does not keep project_load from making one.
        auto* p = (t_project*)project_load(c.file, posix_folder_id(tree.path("Work")));
        ASSERT_NE(p, nullptr) << c.file;
        EXPECT_STREQ(p->name->name, c.name);
        object_free(p);
    }
}

TEST(ProjectModel, AHomeDesktopOrRootFolderIsRefusedWithBothErrors)
{
    TempTree tree;
    std::string home = tree.folder("home");
    tree.folder("home/Desktop");
    tree.folder("home/Screen");
    tree.folder("elsewhere");
    tree.folder("elsewhere/Desktop");
    tree.folder("home/.config");
    // Names a desktop folder other than "Desktop", so the check has to read this setting to refuse
    // home/Screen.
    tree.file("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Screen\"\n");
    // Copied into strings, because the pointer that getenv returns may become invalid once setenv
    // changes the variable.
    std::string saved_home = getenv("HOME") ? getenv("HOME") : "";
    std::string saved_config = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    // The slash at the end is deliberate: the home folder has to be recognised although the
    // variable is not spelled like the folder's own path.
    setenv("HOME", (home + "/").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    struct Case { std::string folder; };
    // The home folder, the Desktop in it, a Desktop folder somewhere else, the desktop named in
    // the settings file, and the root. The third is refused for its name alone.
    const Case cases[] = {{home}, {home + "/Desktop"}, {tree.path("elsewhere/Desktop")},
                          {home + "/Screen"}, {"/"}};
    for (const auto& c : cases) {
        // Created anew for each folder, so the two expected messages are those of this case and
        // not a growing list.
        PostCapture posts;
        short folder = 0;
        char name[PATH_NAME_SIZE];
        ASSERT_EQ(path_frompathname(c.folder.c_str(), &folder, name), 0) << c.folder;
        char full[PATH_NAME_SIZE];
        // The folder is turned back into a path because the message prints it in that form, which
        // can differ from the text in the table.
        ASSERT_EQ(path_topathname(folder, "", full), 0);
        EXPECT_EQ(make_project("Song", folder), nullptr) << c.folder;
        EXPECT_EQ(texts_of(posts),
                  (std::vector<std::string>{
                      "1 The project 'Song' appears to have been moved to an inappropriate "
                      "location (" + std::string(full) + ").",
                      "1 Please put the Song.kivproj file back in its original enclosing folder "
                      "and try again."}))
            << c.folder;
    }
    // A folder below the home folder, and a folder that is not the desktop, are fine.
    t_project* fine = make_project("Song", posix_folder_id(tree.path("elsewhere")));
    EXPECT_NE(fine, nullptr);
    object_free(fine);
    setenv("HOME", saved_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
}

TEST(ProjectModel, AProjectWithoutANameIsNotMade)
{
    PostCapture posts;
    EXPECT_EQ(make_project("", 0), nullptr);
    // A null name symbol is refused like an empty one and gives the same message, so the text is
    // expected twice.
    EXPECT_EQ(object_new(gensym("nobox"), gensym("project"), nullptr, (long)0, (long)0), nullptr);
    EXPECT_EQ(texts_of(posts),
              (std::vector<std::string>{
                  "2 a project without a name is like a day without sunshine. fatal.",
                  "2 a project without a name is like a day without sunshine. fatal."}));
}

TEST(ProjectModel, AnEmptyNameHasNoPathAndWarns)
{
    TempTree tree;
    tree.folder("Song");
    t_project* p = make_project("Song", posix_folder_id(tree.path("Song")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(project_has_path(p), 1);
    PostCapture posts;
    // Set directly in the structure, since a project cannot be made with an empty name. The folder
    // is still valid, so the answer 0 comes from the name alone.
    p->name = gensym("");
    EXPECT_EQ(project_has_path(p), 0);
    EXPECT_EQ(texts_of(posts), (std::vector<std::string>{
                                   "2 project has invalid name (project_has_path()): what went "
                                   "wrong?"}));
    // Put back before the project is freed, so that freeing it works with a valid name.
    p->name = gensym("Song");
    object_free(p);
    t_project* device = make_project("Device", PROJECT_NOPATH);
    ASSERT_NE(device, nullptr);
    // PROJECT_NOPATH marks a project without a file: it has a good name, but still no path.
    EXPECT_EQ(project_has_path(device), 0);
    object_free(device);
}

TEST(ProjectModel, ClosingTheLastPatcherFreesTheProjectAfterTheEvent)
{
    // Runs whatever earlier tests left in the queue, so that the drains below execute only what
    // this test has caused.
    drain_queue();
    t_project* p = make_project("Two", 0);
    ASSERT_NE(p, nullptr);
    t_freewatch* w = watch(&p->ob);
    t_object* a = open_for(p, "a.kivpat");
    t_object* b = open_for(p, "b.kivpat");
    EXPECT_EQ(p->openpatchers, 2);

    object_free(a);
    drain_queue();
    EXPECT_EQ(w->freed, 0) << "one of two closed: the project stays";
    EXPECT_EQ(p->openpatchers, 1);
    // Closing a patcher clears the item's pointer to it but keeps the item in the project.
    EXPECT_EQ(project_items_find(p, "a.kivpat", nullptr)->openpatcher, nullptr);

    object_free(b);
    // The count is already zero here, but the release is only queued: freeing the project at once
    // would pull it away while the patcher's closing is still using it.
    EXPECT_EQ(w->freed, 0) << "not inside the closing patcher's own event";
    drain_queue();
    // The drain has freed the project, so p must not be used from here on; the watcher is a
    // separate object and can still be read.
    EXPECT_EQ(w->freed, 1);
    object_free(w);
}

TEST(ProjectModel, APatcherOpenedAgainBeforeTheDeferredFreeKeepsTheProject)
{
    drain_queue();
    t_project* p = make_project("Again", 0);
    ASSERT_NE(p, nullptr);
    t_freewatch* w = watch(&p->ob);
    t_object* a = open_for(p, "a.kivpat");
    object_free(a);
    // Opened while the release from the first close is still in the queue, which brings the count
    // from 0 back to 1.
    t_object* b = open_for(p, "b.kivpat");
    drain_queue();
    // The queued release has to look at the count again when it runs. Going by the zero seen when
    // it was queued, it would free a project with an open patcher.
    EXPECT_EQ(w->freed, 0);
    EXPECT_EQ(p->openpatchers, 1);
    // The release that was passed over does not use up the next one: the count reaches zero again
    // and the project goes.
    object_free(b);
    drain_queue();
    EXPECT_EQ(w->freed, 1);
    object_free(w);
}

TEST(ProjectModel, TheEventsProjectIsTheInnermostContextsOrItsPatchers)
{
    t_project* p = make_project("Event", 0);
    t_project* q = make_project("Other", 0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    // Both patchers are made before any context begins. Made inside the project's context, plain
    // would belong to that project and could not serve as a patcher without one.
    t_object* patcher = new_patcher();
    t_object* plain = new_patcher();
    object_attr_setobj(patcher, gensym("project"), &q->ob);

    EXPECT_EQ(event_getproject(), nullptr);
    // The contexts nest like a stack and are asked from the innermost outwards, so each begin
    // needs its end in reverse order.
    eventcontext_begin(class_queue, variant_none, nullptr, &p->ob);
    EXPECT_EQ(event_getproject(), &p->ob);
    // An inner context of a patcher with a project answers first.
    eventcontext_begin(class_ui, variant_mouse, nullptr, patcher);
    // The object here is a patcher and not a project, so the answer is read from its "project"
    // attribute and hides the outer context's project.
    EXPECT_EQ(event_getproject(), &q->ob);
    // A context without an object goes on outwards.
    eventcontext_begin(class_scheduler, variant_none, nullptr, nullptr);
    EXPECT_EQ(event_getproject(), &q->ob);
    eventcontext_end();
    eventcontext_end();
    // A patcher without a project leaves the answer to the outer context.
    eventcontext_begin(class_ui, variant_mouse, nullptr, plain);
    EXPECT_EQ(event_getproject(), &p->ob);
    eventcontext_end();
    eventcontext_end();
    // With each context ended there is no project again, which also shows that begins and ends
    // balance and nothing leaks into the next test.
    EXPECT_EQ(event_getproject(), nullptr);

    object_free(plain);
    object_free(patcher);
    object_free(q);
    object_free(p);
}

TEST(ProjectModel, APatcherMadeInAProjectsEventBelongsToIt)
{
    t_project* p = make_project("Owner", 0);
    ASSERT_NE(p, nullptr);
    eventcontext_begin(class_loading, variant_construction, nullptr, &p->ob);
    // Nothing sets the project by hand: the patcher takes it from the context in force while it is
    // made. The second patcher is made after the end and gets none.
    t_object* inside = new_patcher();
    eventcontext_end();
    t_object* outside = new_patcher();
    EXPECT_EQ(object_attr_getobj(inside, gensym("project")), &p->ob);
    EXPECT_EQ(object_attr_getobj(outside, gensym("project")), nullptr);
    object_free(inside);
    object_free(outside);
    object_free(p);
}

TEST(ProjectModel, ADroppedProjectFileReachesTheProjectByItsSuffix)
{
    TempTree tree;
    tree.folder("Live");
    // JSON inside, as a patcher is: the suffix alone says it is a project.
    tree.file("Live/Live.kivproj", "{\"version\": 1, \"showdependencies\": 0}");
    short folder = posix_folder_id(tree.path("Live"));
    // Makes sure that no project of this name is left from an earlier test, so the one found after
    // the drop must come from the drop.
    ASSERT_EQ(projects_named("Live").size(), 0u);
    // The drop reports only that it was taken, so the project itself is looked up among the
    // registered objects afterwards.
    EXPECT_EQ(dropload("Live.kivproj", folder), 1);
    std::vector<t_project*> dropped = projects_named("Live");
    ASSERT_EQ(dropped.size(), 1u);
    auto* p = (t_project*)project_load("Live.kivproj", folder);
    ASSERT_EQ(p, dropped[0]);
    EXPECT_EQ(p->name, gensym("Live"));
    // A new project starts with this flag at 1, so 0 can only come from the file's content.
    EXPECT_EQ(p->showdependencies, 0) << "the file was read";
    EXPECT_EQ(project_load("Live.kivproj", folder), &p->ob) << "the dropped one, not a second";
    object_free(p);
}

TEST(ProjectModel, TheSearchPathsWindowClosingRebuildsOnlyAfterChanges)
{
    t_project* p = make_project("Paths", 0);
    ASSERT_NE(p, nullptr);
    t_object* window = new_patcher();
    // Sets up by hand what an open search paths window leaves in the project: the pointer to it
    // and an attachment for its notices. An ordinary patcher serves as the window.
    p->searchpathwindow = window;
    object_attach_byptr_register(p, window, gensym("nobox"));
    t_object* other = new_patcher();
    typedef void* (*t_notify)(t_project*, t_symbol*, t_symbol*, void*, void*);
    // The notice is delivered by a direct call, so the test can choose the sender and send
    // "wclose" without closing anything.
    auto notify = (t_notify)(void*)object_getmethod(p, gensym("notify"));
    ASSERT_NE(notify, nullptr);
    p->searchpathdirty = 1;
    notify(p, gensym("nobox"), gensym("wclose"), other, nullptr);
    EXPECT_EQ(p->searchpathdirty, 1) << "another window closing changes nothing";
    // The sender is now the window the project remembers, so the pending change is dealt with and
    // the mark cleared.
    notify(p, gensym("nobox"), gensym("wclose"), window, nullptr);
    EXPECT_EQ(p->searchpathdirty, 0);
    // The window freed on its own is forgotten, so freeing the project leaves it be.
    object_free(window);
    EXPECT_EQ(p->searchpathwindow, nullptr);
    object_free(other);
    object_free(p);
}
