// project_file_test.cpp: a project written as its dictionary, read back from
// its file, cloned, and read from damaged or hostile files.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/project.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

using Lines = std::vector<std::string>;

// Creating the object is what reads the project file, so a test that needs one must write it
// first. The default noautoopen of 1 keeps top-level patchers from being queued for opening. The
// path is widened to long to match the argument after it, and the caller releases the result with
// object_free.
t_project* make_project(const std::string& name, short path, long noautoopen = 1)
{
    return (t_project*)object_new(gensym("nobox"), gensym("project"), gensym(name.c_str()),
                                  (long)path, noautoopen);
}

// Gives the key names in the dictionary's own order. A failed lookup also yields an empty list, so
// an empty result alone doesn't tell an empty dictionary from an error.
Lines keys_of(t_dictionary* d)
{
    long n = 0;
    t_symbol** keys = nullptr;
    Lines out;
    if (dictionary_getkeys_ordered(d, &n, &keys))
        return out;
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    // The names were copied into strings above, so the key array can go before the result is used.
    dictionary_freekeys(d, n, keys);
    return out;
}

// A nonzero return from the lookup means failure and becomes nullptr here. The result still
// belongs to d: the tests free the outermost dictionary and not what this returns.
t_dictionary* sub(t_dictionary* d, const char* key)
{
    t_object* o = nullptr;
    return dictionary_getdictionary(d, gensym(key), &o) ? nullptr : (t_dictionary*)o;
}

std::string text_of(t_dictionary* d, const char* key)
{
    const char* s = nullptr;
    return d && !dictionary_getstring(d, gensym(key), &s) && s ? s : "<none>";
}

// Puts the kind in front of the text so that one string comparison checks both. In the
// expectations below, 1 goes with a refusal or an error that stops reading, and 2 with a warning
// after which reading goes on.
Lines posted(const PostCapture& posts)
{
    Lines out;
    for (const auto& l : posts.lines())
        out.push_back(std::to_string(l.kind) + " " + l.text);
    return out;
}

// "name local toplevel explicit" of every item, categories in order.
Lines items_of(t_project* p)
{
    Lines out;
    // Categories come in index order, not in the order a file names them, so patchers are listed
    // before media and media before data.
    for (long c = 0; c < PROJECT_NUMCATEGORIES; c++)
        for (long i = 0; i < (long)linklist_getsize(p->items[c]); i++) {
            auto* s = (t_dataspec*)linklist_getindex(p->items[c], i);
            std::string flags = std::to_string(s->local) + std::to_string(s->toplevel) +
                                std::to_string(s->explicit_);
            out.push_back(std::string(project_getcatref(c)->name->name) + "/" + s->name->name +
                          " " + flags);
        }
    return out;
}

// "path r e label self" of every search-path entry, in order.
Lines searchpath_of(t_project* p)
{
    Lines out;
    for (long i = 0; i < (long)linklist_getsize(p->searchpath); i++) {
        auto* e = (t_project_searchentry*)linklist_getindex(p->searchpath, i);
        // Starts out empty so that the line stays well defined if no path gets written into it.
        char full[PATH_NAME_SIZE] = "";
        path_topathname(e->vol, "", full);
        // The label stands between two spaces even when it is empty. A project's own entry
        // therefore reads "<path> 11  self" with a double space, and an unlabelled entry ends in a
        // space, as in "<path> 01 ".
        out.push_back(std::string(full) + " " + std::to_string(e->recursive) +
                      std::to_string(e->enabled) + " " + e->label->name + (e->self ? " self" : ""));
    }
    return out;
}

// Takes the same route through a folder id and path_topathname as searchpath_of, so expected and
// actual paths have the same form and can be compared as text.
std::string pathname(const std::string& posix)
{
    short id = posix_folder_id(posix);
    char full[PATH_NAME_SIZE] = "";
    path_topathname(id, "", full);
    return full;
}

// A project folder with its project file, read by a new project.
struct ProjectFolder {
    TempTree tree;
    std::string name;
    // The body reads the member name, since n has been moved from by then. The folder has to exist
    // before id() is asked for it.
    explicit ProjectFolder(std::string n = "Song") : name(std::move(n)) { tree.folder(name); }
    std::string folder() const { return tree.path(name); }
    short id() const { return posix_folder_id(folder()); }
    // Folder, file and project share one name, because the project looks for its file under its
    // own name. Call this before open(); without it, open() gives a project with the defaults.
    void write(const std::string& json) const { tree.file(name + "/" + name + ".kivproj", json); }
    t_project* open(long noautoopen = 1) const { return make_project(name, id(), noautoopen); }
};

// The category is worked out from the kind stored in the new item, so callers name only the kind:
// "audiofile" ends up in media and "textfile" in data.
void add_item(t_project* p, const char* name, const char* kind, long local, long toplevel,
              long explicit_ = 1, short path = 0)
{
    t_dataspec* s = project_init_dataspec(p, gensym(name), gensym(kind), explicit_, local, toplevel,
                                          path);
    project_items_append(p, project_category_to_index(project_category_for_filekind(s->kind)), s);
}

}  // namespace

TEST(ProjectFile, AFreshProjectWritesItsKeysInOrderReturnedAndThroughThePointer)
{
    ProjectFolder f;
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    t_dictionary* out = nullptr;
    t_dictionary* d = project_serialize(p, &out);
    ASSERT_NE(d, nullptr);
    // Both ways of getting the result lead to the same dictionary, so it is freed once.
    EXPECT_EQ(out, d);
    EXPECT_EQ(keys_of(d), (Lines{"name", "version", "creationdate", "modificationdate", "viewrect",
                                 "autoorganize", "hideprojectwindow", "showdependencies",
                                 "autolocalize", "contents", "layout", "searchpath",
                                 "detailsvisible"}));
    t_symbol* name = nullptr;
    dictionary_getsym(d, gensym("name"), &name);
    EXPECT_EQ(name, gensym("Song"));
    t_atom_long v = 0;
    dictionary_getlong(d, gensym("version"), &v);
    EXPECT_EQ(v, 1);
    dictionary_getlong(d, gensym("creationdate"), &v);
    EXPECT_EQ((unsigned long)v, systime_datetoseconds(&p->creationdate));
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("viewrect"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    // The rectangle is stored as x, y, width, height, which makes the fourth atom the height.
    EXPECT_EQ(atom_getfloat(av + 3), 500);
    const struct { const char* key; t_atom_long value; } flags[] = {
        {"autoorganize", 1}, {"hideprojectwindow", 0}, {"showdependencies", 1},
        {"autolocalize", 0}, {"detailsvisible", 0},
    };
    for (const auto& fl : flags) {
        // The return value is checked as well as v, because v keeps the previous flag's value when
        // a key is missing. A lost "showdependencies" would otherwise be reported with the 0 left
        // by "hideprojectwindow".
        EXPECT_EQ(dictionary_getlong(d, gensym(fl.key), &v), 0) << fl.key;
        EXPECT_EQ(v, fl.value) << fl.key;
    }
    EXPECT_EQ(dictionary_getentrycount(sub(d, "contents")), 0);
    EXPECT_EQ(dictionary_getentrycount(sub(d, "layout")), 0);
    // The project folder's own entry is never written.
    EXPECT_EQ(dictionary_getentrycount(sub(d, "searchpath")), 0);
    object_free(d);

    // The message as the patcher writer sends it.
    t_dictionary* pj = nullptr;
    // Starting pj at null shows that the method itself filled it in. This call builds a second
    // dictionary, separate from the one freed above, and it needs its own free.
    void* r = object_method(p, gensym("serialize"), &pj);
    ASSERT_NE(pj, nullptr);
    EXPECT_EQ(r, (void*)pj);
    object_free(pj);
    object_free(p);
}

// Five items go in and three come back. The file leaves out dep.kivpat, which isn't explicit, and
// Device, which has no path.
TEST(ProjectFile, WritingThenReadingKeepsExplicitItemsTheirFlagsAndTheSearchPath)
{
    ProjectFolder f;
    f.tree.folder("Song/patchers");
    f.tree.file("Song/patchers/main.kivpat", "{}");
    f.tree.folder("lib");
    f.tree.folder("more");
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    short lib = posix_folder_id(f.tree.path("lib"));
    add_item(p, "main.kivpat", "patcher", 1, 1);
    add_item(p, "dep.kivpat", "patcher", 1, 0, 0);
    // No such file exists on disk. The item is still written and read back, so an entry doesn't
    // depend on its file being there.
    add_item(p, "gone.aif", "audiofile", 0, 0);
    // This item is local but lies in a folder outside the project, which is why it is written with
    // a "singleton" dictionary that says where to find it.
    add_item(p, "kept.txt", "textfile", 1, 0, 1, lib);
    add_item(p, "Device", "patcher", 1, 1, 1, PROJECT_NOPATH);
    // Here recursive is 1 and enabled is 0, and the second entry has them the other way round, so
    // a mix-up of the two flags would show.
    ASSERT_GE(project_searchpath_doadd(p, gensym(pathname(f.tree.path("lib")).c_str()), 1, -1, 0,
                                       gensym("Library")),
              0);
    ASSERT_GE(project_searchpath_doadd(p, gensym(pathname(f.tree.path("more")).c_str()), 0, -1, 1,
                                       nullptr),
              0);
    t_dictionary* d = project_serialize(p, nullptr);
    t_dictionary* contents = sub(d, "contents");
    EXPECT_EQ(keys_of(contents), (Lines{"patchers", "media", "data"}));
    EXPECT_EQ(keys_of(sub(contents, "patchers")), Lines{"main.kivpat"});
    t_dictionary* kept = sub(sub(contents, "data"), "kept.txt");
    // A flag that is 0 is left out: "toplevel" is missing here, and gone.aif below keeps only its
    // kind. Reading takes a missing flag as 0, so nothing is lost.
    EXPECT_EQ(keys_of(kept), (Lines{"kind", "local", "singleton"}));
    EXPECT_EQ(text_of(sub(kept, "singleton"), "bootpath"), f.tree.path("lib"));
    EXPECT_EQ(text_of(sub(kept, "singleton"), "projectrelativepath"), "../lib");
    EXPECT_EQ(keys_of(sub(sub(contents, "media"), "gone.aif")), Lines{"kind"});
    t_dictionary* entry = sub(sub(d, "searchpath"), "0");
    EXPECT_EQ(keys_of(entry), (Lines{"bootpath", "projectrelativepath", "label", "recursive",
                                     "enabled"}));
    // Numbering starts at the first entry that is written. The project folder's own entry is
    // skipped and takes no number.
    EXPECT_EQ(keys_of(sub(d, "searchpath")), (Lines{"0", "1"}));
    // The file name must be the one a project called Song looks for, and the file must be in place
    // before the second open below.
    ASSERT_EQ(dictionary_write(d, "Song.kivproj", f.id()), 0);
    object_free(d);
    // Both lists are copied out as strings, since p is freed before they are compared.
    Lines items = items_of(p);
    Lines written = searchpath_of(p);
    object_free(p);

    t_project* back = f.open();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(items_of(back), (Lines{"patchers/main.kivpat 111", "media/gone.aif 001",
                                     "data/kept.txt 101"}));
    EXPECT_EQ(searchpath_of(back), written);
    // The comparison above shows only that both sides agree. This one pins the actual values, so a
    // flag that was wrong before writing and after reading would still fail.
    EXPECT_EQ(searchpath_of(back),
              (Lines{pathname(f.folder()) + " 11  self",
                     pathname(f.tree.path("lib")) + " 10 Library",
                     pathname(f.tree.path("more")) + " 01 "}));
    EXPECT_EQ(items.size(), 5u);
    object_free(back);
}

TEST(ProjectFile, FlagsAndDatesAreReadAndWrittenBackButPreferlocalIsNeverWritten)
{
    ProjectFolder f;
    // The dates lie above 2147483647, the largest signed 32-bit value, so a reader that cut them
    // to that size would fail here. The 7 checks that any nonzero flag is stored as 1.
    f.write("{\"creationdate\": 3786912000, \"modificationdate\": 3786998400, "
            "\"viewrect\": [10, 20, 640.5, 480], \"autoorganize\": 0, "
            "\"hideprojectwindow\": 7, \"showdependencies\": 0, \"autolocalize\": 1, "
            "\"detailsvisible\": 1, \"preferlocal\": 0, \"layout\": {\"ignored\": 1}}");
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    struct Case { const char* name; char value; char expected; };
    const Case cases[] = {
        {"autoorganize", p->autoorganize, 0},   {"hideprojectwindow", p->hideprojectwindow, 1},
        {"showdependencies", p->showdependencies, 0}, {"autolocalize", p->autolocalize, 1},
        {"detailsvisible", p->detailsvisible, 1}, {"preferlocal", p->preferlocal, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_EQ(p->viewrect.width, 640.5);
    EXPECT_EQ(systime_datetoseconds(&p->creationdate), 3786912000ul);
    t_dictionary* d = project_serialize(p, nullptr);
    // Starts at -1, which none of the values expected below equals, so a value that was not filled
    // in can't pass.
    t_atom_long v = -1;
    EXPECT_EQ(dictionary_getlong(d, gensym("modificationdate"), &v), 0);
    EXPECT_EQ(v, 3786998400);
    EXPECT_EQ(dictionary_getlong(d, gensym("hideprojectwindow"), &v), 0);
    EXPECT_EQ(v, 1) << "written as 0 or 1";
    EXPECT_FALSE(dictionary_hasentry(d, gensym("preferlocal")));
    // The "layout" in the file held one entry. It is dropped on reading and written back empty.
    EXPECT_EQ(dictionary_getentrycount(sub(d, "layout")), 0);
    object_free(d);
    object_free(p);
}

// Projects are written as version 1, so 2 counts as newer. An equal version and a missing one both
// stay silent.
TEST(ProjectFile, TheVersionWarnsOnlyWhenNewer)
{
    struct Case { const char* version; Lines posts; };
    const Case cases[] = {
        {"\"version\": 2,", {"2 project Song created with a newer version of Kiv"}},
        {"\"version\": 1,", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        ProjectFolder f;
        f.write(std::string("{") + c.version +
                "\"showdependencies\": 0, \"contents\": {\"data\": {\"a.txt\": {\"kind\": "
                "\"textfile\"}}}}");
        // The capture has to exist before open(), because the messages are posted while the
        // project is being created.
        PostCapture posts;
        t_project* p = f.open();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(posted(posts), c.posts) << c.version;
        // Read completely, past the warning.
        EXPECT_EQ(p->showdependencies, 0) << c.version;
        EXPECT_EQ(items_of(p), Lines{"data/a.txt 001"}) << c.version;
        object_free(p);
    }
}

// Five entries, two survivors. "0" uses the "path" key. "1" has a dead bootpath and is found
// through "./sounds" inside the project folder. "2" fails both ways, "3" has no relative path to
// fall back on and "4" has no path at all, so these three are dropped.
TEST(ProjectFile, ASearchPathIsReadFromPathOrBootpathAndRelativeWhenMoved)
{
    ProjectFolder f;
    f.tree.folder("Song/sounds");
    f.tree.folder("lib");
    f.tree.folder("old");
    const std::string lib = f.tree.path("lib");
    const std::string sounds = f.tree.path("Song/sounds");
    f.write("{\"searchpath\": {"
            "\"0\": {\"path\": \"" + lib + "\", \"recursive\": 1, \"enabled\": 1},"
            "\"1\": {\"bootpath\": \"/nowhere/old/sounds\", \"projectrelativepath\": \"./sounds\","
            " \"label\": \"moved\", \"enabled\": 1},"
            "\"2\": {\"bootpath\": \"/nowhere/gone\", \"projectrelativepath\": \"./gone\"},"
            "\"3\": {\"bootpath\": \"/nowhere/either\"},"
            "\"4\": {\"label\": \"no path\"}}}");
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(searchpath_of(p), (Lines{pathname(f.folder()) + " 11  self", pathname(lib) + " 11 ",
                                       pathname(sounds) + " 01 moved"}));
    object_free(p);
}

// The second path differs by a trailing slash, so duplicates are matched by folder and not by
// text. The later entry overwrites flags and label: "10 first" becomes "01 second".
TEST(ProjectFile, TwoEntriesForOneFolderLeaveOneWithTheLatersFlags)
{
    ProjectFolder f;
    f.tree.folder("lib");
    const std::string lib = f.tree.path("lib");
    f.write("{\"searchpath\": {\"0\": {\"bootpath\": \"" + lib + "\", \"recursive\": 1, "
            "\"enabled\": 0, \"label\": \"first\"}, \"1\": {\"bootpath\": \"" + lib + "/\", "
            "\"recursive\": 0, \"enabled\": 1, \"label\": \"second\"}}}");
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(searchpath_of(p),
              (Lines{pathname(f.folder()) + " 11  self", pathname(lib) + " 01 second"}));
    object_free(p);
}

// "Patchers" is accepted despite its capital. "stuff" draws a warning, yet b.aif is kept and goes
// to media by its kind. c.kivpat moves from media to patchers without a message.
TEST(ProjectFile, ItemsGoToTheCategoryOfTheirKindWhateverTheKeySays)
{
    ProjectFolder f;
    f.write("{\"contents\": {"
            "\"Patchers\": {\"a.kivpat\": {\"kind\": \"patcher\", \"toplevel\": 1, \"local\": 1}},"
            "\"stuff\": {\"b.aif\": {\"kind\": \"audiofile\"}},"
            "\"media\": {\"c.kivpat\": {\"kind\": \"patcher\"}}}}");
    PostCapture posts;
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(posted(posts), Lines{"2 invalid category stuff in project Song"});
    EXPECT_EQ(items_of(p), (Lines{"patchers/a.kivpat 111", "patchers/c.kivpat 001",
                                  "media/b.aif 001"}));
    object_free(p);
}

// Names match without regard to case. The first entry alone would read 001; the second adds no
// item but passes its local and toplevel flags on, while the first spelling of the name stays.
TEST(ProjectFile, ASecondItemOfTheSameNameInOtherCaseMakesTheFirstExplicit)
{
    ProjectFolder f;
    f.tree.file("Song/synth.kivpat", "{}");
    f.write("{\"contents\": {\"patchers\": {\"synth.kivpat\": {\"kind\": \"patcher\"},"
            "\"SYNTH.kivpat\": {\"kind\": \"patcher\", \"local\": 1, \"toplevel\": 1}}}}");
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(items_of(p), Lines{"patchers/synth.kivpat 111"});
    object_free(p);
}

// The name is checked before anything else is taken from the file. The project is still created,
// with showdependencies at its default of 1 although the file says 0.
TEST(ProjectFile, AWrongNameStopsReadingAndKeepsTheDefaults)
{
    ProjectFolder f;
    f.tree.folder("lib");
    f.write("{\"name\": \"Other\", \"showdependencies\": 0, "
            "\"searchpath\": {\"0\": {\"bootpath\": \"" + f.tree.path("lib") + "\"}}, "
            "\"contents\": {\"data\": {\"a.txt\": {}}}}");
    PostCapture posts;
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(posted(posts), Lines{"1 wrong name"});
    EXPECT_EQ(p->showdependencies, 1);
    EXPECT_EQ(items_of(p), Lines{});
    EXPECT_EQ(searchpath_of(p), Lines{pathname(f.folder()) + " 11  self"});
    object_free(p);
}

TEST(ProjectFile, ACloneKeepsEveryWrittenSearchPathUnderItsNewName)
{
    ProjectFolder f;
    f.tree.folder("lib");
    f.tree.folder("more");
    f.tree.folder("copies");
    f.tree.folder("Song/patchers");
    f.tree.file("Song/patchers/main.kivpat", "{}");
    const std::string lib = f.tree.path("lib");
    const std::string more = f.tree.path("more");
    f.write("{\"name\": \"Song\", \"searchpath\": {\"0\": {\"bootpath\": \"" + lib +
            "\", \"enabled\": 1}, \"1\": {\"bootpath\": \"" + more + "\", \"recursive\": 1}},"
            "\"contents\": {\"patchers\": {\"main.kivpat\": "
            "{\"kind\": \"patcher\", \"local\": 1}}}}");
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    t_project* clone = project_clone(p, gensym("Remix"), posix_folder_id(f.tree.path("copies")));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->name, gensym("Remix"));
    EXPECT_EQ(clone->noautoopen, 1);
    EXPECT_EQ(clone->path, posix_folder_id(f.tree.path("copies/Remix")));
    std::ifstream old(f.tree.path("copies/Remix/Song.kivproj"));
    EXPECT_FALSE(old.good()) << "the project file takes the new name";
    // Reads the clone's file from disk, so the new name and the two search paths are checked as
    // written and not just as held in memory.
    t_dictionary* d = nullptr;
    ASSERT_EQ(dictionary_read("Remix.kivproj", clone->path, &d), 0);
    t_symbol* name = nullptr;
    dictionary_getsym(d, gensym("name"), &name);
    EXPECT_EQ(name, gensym("Remix"));
    EXPECT_EQ(keys_of(sub(d, "searchpath")), (Lines{"0", "1"}));
    object_free(d);
    // The own entry now points at the clone's folder, while the entries for lib and more still
    // point at the original folders.
    EXPECT_EQ(searchpath_of(clone),
              (Lines{pathname(f.tree.path("copies/Remix")) + " 11  self", pathname(lib) + " 01 ",
                     pathname(more) + " 10 "}));
    EXPECT_EQ(items_of(clone), Lines{"patchers/main.kivpat 101"});
    // A name that would reach out of the destination is refused.
    PostCapture posts;
    short copies = posix_folder_id(f.tree.path("copies"));
    EXPECT_EQ(project_clone(p, gensym("../Escape"), copies), nullptr);
    EXPECT_EQ(posted(posts), Lines{"1 can't clone project Song as ../Escape: not a plain name"});
    // Nor may the copy land on the project folder or inside it.
    posts.clear();
    // With the names chosen below, the copies would land on Song itself, on Song/Inner and on
    // Song/patchers/Song.
    const short places[] = {posix_folder_id(f.tree.root()), f.id(),
                            posix_folder_id(f.tree.path("Song/patchers"))};
    for (short place : places)
        EXPECT_EQ(project_clone(p, gensym(place == f.id() ? "Inner" : "Song"), place), nullptr);
    // The parentheses matter: this builds a list of three equal lines, one for each refused place.
    EXPECT_EQ(posted(posts), Lines(3, "1 can't clone project Song into its own folder"));
    // The source file must still be there after the refusals.
    std::ifstream still(f.tree.path("Song/patchers/main.kivpat"));
    EXPECT_TRUE(still.good());
    object_free(clone);
    object_free(p);
}

// ---- damaged and hostile files ----

struct BadFile {
    const char* fixture;
    Lines posts;  // after "project Bad: " where the line names the project
    Lines items;
    // Tells whether the rest of the file was read. 120 comes from the fixture's own rectangle; 300
    // is the width that stays when no rectangle is taken from the file.
    double viewwidth;
};

TEST(ProjectFile, EachFaultOfAFileIsSkippedWithOneMessageAndTheRestRead)
{
    const BadFile cases[] = {
        {"contents_array.kivproj",
         {"2 project Bad: \"contents\" is not a dictionary, skipped"},
         {},
         120},
        {"item_number.kivproj",
         {"2 project Bad: item a.kivpat is not a dictionary, skipped",
          "2 project Bad: category media is not a dictionary, skipped"},
         {"patchers/b.kivpat 101"},
         120},
        {"viewrect_three.kivproj",
         {"2 project Bad: \"viewrect\" needs four numbers, ignored"},
         {"data/notes.txt 001"},
         300},
        {"version_text.kivproj",
         {"2 project Bad: \"version\" is not a number, ignored",
          "2 project Bad: \"autolocalize\" is not a number, ignored"},
         {"data/notes.txt 001"},
         120},
        {"names_escape.kivproj",
         {"2 project Bad: item name ../up.kivpat names a folder, skipped",
          "2 project Bad: item name sub/inner.kivpat names a folder, skipped",
          "2 project Bad: item name .. names a folder, skipped",
          "2 project Bad: item name  is empty, skipped"},
         {"patchers/fine.kivpat 101"},
         300},
        {"truncated.kivproj", {}, {}, 300},
    };
    for (const auto& c : cases) {
        ProjectFolder f("Bad");
        std::string fixture = std::string(KIV_FIXTURES_DIR) + "/projects/" + c.fixture;
        // Binary mode copies the bytes unchanged, so the damage in the fixture reaches the project
        // exactly as stored.
        std::ifstream in(fixture, std::ios::binary);
        // Without this check a missing fixture would turn into an empty project file and fail
        // further on for a misleading reason.
        ASSERT_TRUE(in.good()) << c.fixture;
        std::stringstream text;
        text << in.rdbuf();
        f.write(text.str());
        PostCapture posts;
        t_project* p = f.open();
        ASSERT_NE(p, nullptr) << c.fixture;
        Lines got = posted(posts);
        if (std::string(c.fixture) == "truncated.kivproj") {
            // The dictionary reader reports its own error, once.
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].rfind("1 dictionary_read: error in Bad.kivproj", 0), 0u) << got[0];
        } else {
            EXPECT_EQ(got, c.posts) << c.fixture;
        }
        EXPECT_EQ(items_of(p), c.items) << c.fixture;
        EXPECT_EQ(p->viewrect.width, c.viewwidth) << c.fixture;
        object_free(p);
    }
}

TEST(ProjectFile, TenMegabytesOfContentsLoadEverySoundItem)
{
    ProjectFolder f;
    // Keys a reader does not know are ignored: they pad each item out.
    std::string json = "{\"contents\": {\"data\": {";
    const long count = 20000;
    // 20000 items with 480 bytes of padding make 9.6 MB, and the roughly 60 bytes around each
    // padding carry the text past the 10 MB asserted below.
    const std::string padding(480, 'x');
    for (long i = 0; i < count; i++)
        json += (i ? "," : "") + std::string("\"item") + std::to_string(i) +
                ".txt\": {\"kind\": \"textfile\", \"local\": 1, \"note\": \"" + padding + "\"}";
    // One more item, with a name of 304 characters. It must be skipped without disturbing the
    // others, so the count stays at 20000, and the message shows just the first 64 characters of
    // the name.
    json += ",\"" + std::string(300, 'n') + ".txt\": {\"kind\": \"textfile\"}";
    json += "}}}";
    ASSERT_GT(json.size(), 10u * 1000 * 1000);
    f.write(json);
    PostCapture posts;
    t_project* p = f.open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(linklist_getsize(p->items[PROJECT_CAT_DATA]), count);
    EXPECT_EQ(posted(posts), Lines{"2 project Song: item name " + std::string(64, 'n') +
                                   "... is too long, skipped"});
    // Looks up the last regular item in capitals, which checks both that reading reached the end
    // and that the search ignores case.
    EXPECT_NE(project_items_find(p, "ITEM19999.TXT", nullptr), nullptr);
    object_free(p);
}

TEST(ProjectFile, ATopLevelPatcherOpensAfterTheEventUnlessAskedNotTo)
{
    // Work left over from earlier tests would distort the counts below.
    drain_queue();
    ProjectFolder f;
    f.write("{\"contents\": {\"patchers\": {\"main.kivpat\": {\"kind\": \"patcher\", "
            "\"toplevel\": 1, \"local\": 1}, \"other.kivpat\": {\"kind\": \"patcher\", "
            "\"local\": 1}}}}");
    t_project* quiet = f.open(1);
    ASSERT_NE(quiet, nullptr);
    // Baseline: whatever a project queues when auto-opening is off. Comparing against it avoids
    // assuming that this number is 0.
    long without = qelem_queue_count();
    object_free(quiet);
    // Empties the queue again so that the second count contains only the work of the project
    // opened next.
    drain_queue();
    t_project* p = f.open(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(qelem_queue_count(), without + 1) << "the top-level patcher, not the other";
    // A project freed first takes its queued work with it.
    object_free(p);
    // The queue was empty before p was opened and has not been run since, so 0 means that freeing
    // p removed its pending work, including the patcher still waiting to open.
    EXPECT_EQ(qelem_queue_count(), 0);
}
