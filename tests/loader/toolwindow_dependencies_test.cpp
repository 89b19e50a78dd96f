// toolwindow_dependencies_test.cpp: the Dependencies window of a patcher:
// the rows its filters show, the cells the table asks for, the edits its
// name cells and commands make and undo, double-clicks, and its life beside
// the patcher it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "loader/dependencies_internal.h"
#include "loader/loader_bundles.h"
#include "loader/loader_internal.h"
#include "loader/toolwindow_fixture.h"
#include "shell/jwind.h"
#include "support/bundle_host.h"
#include "support/kept_classes.h"
#include "support/post_capture.h"
#include "shell/jdialog.h"
#include "view/view_fixture.h"
#include "windows/modal_answer.h"
#include "windows/window_fixture.h"

extern "C" {
// The calls the tests use on a patcher's own dependency list. Adding gives 0 on success, and a
// type of 0 stands for an ordinary file.
KIV_API long jpatcher_adddependency(t_object* p, t_symbol* name, t_fourcc type);
KIV_API long jpatcher_getnumdependencies(t_object* p);
// The index here counts from 0, while the window's table counts its rows from 1: entry 0 is the
// table's row 1 when nothing else is listed before it.
KIV_API long jpatcher_getdependencyat(t_object* p, long index, t_symbol** name, t_fourcc* type);
KIV_API t_object* jpatcher_windowalreadyopen(const char* filename, short path);
}

namespace {

t_symbol* S(const char* s) { return gensym(s); }

using Texts = std::vector<std::string>;

// The type of a folder entry. It is compared as a number, and listed() turns it into the ":fold"
// ending.
constexpr t_fourcc kFold = KIV_FOURCC('f', 'o', 'l', 'd');

// What the application object was asked to browse for, as "first|second".
struct FileBrowserRequests {
    // The class is made and registered once for the whole run, in a static initialiser, because
    // more than one test builds this struct. Each instance then makes its own object and puts it
    // behind the "kiv" symbol, so messages sent there reach newfilebrowser for as long as the
    // instance lives.
    FileBrowserRequests()
    {
        static t_class* c = [] {
            t_class* k = test_keepclass(class_new("deptestapp", nullptr, nullptr,
                                                  (long)sizeof(t_object), nullptr, 0, 0));
            class_addmethod(k, (method)newfilebrowser, "newfilebrowser", A_GIMME, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        app = (t_object*)object_alloc(c);
        previous = gensym("kiv")->thing;
        gensym("kiv")->thing = app;
        current() = this;
    }
    ~FileBrowserRequests()
    {
        gensym("kiv")->thing = previous;
        object_free(app);
        current() = nullptr;
    }
    // The message method receives a plain object and no pointer to this struct, so it finds the
    // recorder here. The newest instance takes the place, and its destructor leaves null, after
    // which a request is dropped.
    static FileBrowserRequests*& current()
    {
        static FileBrowserRequests* now = nullptr;
        return now;
    }
    // The arguments are joined with "|" and kept as one line for each request: the symbols
    // "@default_query" and "ezquery name is notes.txt" become "@default_query|ezquery name is
    // notes.txt".
    static void newfilebrowser(t_object*, t_symbol*, long ac, t_atom* av)
    {
        std::string line;
        for (long i = 0; i < ac; i++)
            line += (i ? "|" : "") + std::string(atom_getsym(av + i)->name);
        if (current())
            current()->heard.push_back(line);
    }
    t_object* app = nullptr;
    t_object* previous = nullptr;
    // One text for each request, in the order they arrived.
    Texts heard;
};

// Adds to the shared tool window fixture what these tests need: opening the window on a prepared
// list, reading that list back without going through the window, and writing cells as the user
// would.
class DependenciesWindow : public ToolWindowTest {
protected:
    t_tooleditor* open(t_object* p)
    {
        // The window's editor is kept on the patcher under a key, so it is looked up there after
        // the call. The result is null when no editor was stored.
        dependencies_show(p);
        return editor(p, "dependencies_editor");
    }
    // A patcher whose own list holds these entries, its table open.
    t_tooleditor* open_listing(t_object* p, std::initializer_list<std::pair<const char*, t_fourcc>>
                                                entries)
    {
        // The entries go in before the window opens, so its first build of the table has them
        // already. A failed add is reported by name and the window is opened all the same.
        for (const auto& e : entries)
            EXPECT_EQ(jpatcher_adddependency(p, S(e.first), e.second), 0) << e.first;
        return open(p);
    }
    // Samples/ with two sound files, on the search path by itself so its
    // name is known there.
    void samples()
    {
        // The files are on disk before the folder goes on the search path. The path entry lasts
        // until samples_ is reset in TearDown.
        tree_.folder("Samples");
        tree_.file("Samples/kick.wav", "RIFF");
        tree_.file("Samples/snare.aif", "FORM");
        research();
        samples_ = std::make_unique<OnSearchPath>(tree_.path("Samples"));
    }
    void TearDown() override
    {
        // The path entry is dropped first, while the rest of the fixture still stands; the base
        // class then frees the patchers and ends the folder fixture. For a test that never called
        // samples() the reset does nothing.
        samples_.reset();
        ToolWindowTest::TearDown();
    }
    std::unique_ptr<OnSearchPath> samples_;
    // The patcher's own list as "name:type" texts.
    static Texts listed(t_object* p)
    {
        // Reads the patcher and not the table, so a test can tell what was stored from what is
        // shown. A folder entry "Samples" reads "Samples:fold"; other types add nothing, and an
        // entry without a name reads "?".
        Texts out;
        for (long i = 0, n = jpatcher_getnumdependencies(p); i < n; i++) {
            t_symbol* name = nullptr;
            t_fourcc type = 0;
            jpatcher_getdependencyat(p, i, &name, &type);
            out.push_back(std::string(name ? name->name : "?") + (type == kFold ? ":fold" : ""));
        }
        return out;
    }
    // A text written into a cell's value, as a label cell writes it.
    static void write(t_tooleditor* x, const char* column, long row, const char* text)
    {
        // The row counts from 1, as in the table. The value is a single symbol atom whatever the
        // text holds, spaces and quotes included.
        t_atom a;
        atom_setsym(&a, S(text));
        jdataview_setcellvalue(table(x), S(column), row_ref(row), 1, &a);
    }
    // A patcher file in the test's folder with these boxes.
    void write_patcher(const std::string& name, const std::vector<std::string>& boxes)
    {
        // The two-argument write belongs to the base fixture. The four-argument write above would
        // hide it from callers, so the using-declaration below brings it back.
        write(name, patcher_text(boxes));
    }
    using ToolWindowTest::write;
    // The window's jwind, to close it as its close button does.
    static t_jwind* wind_of(t_tooleditor* x)
    {
        // Null when the window has no view, as for a null editor.
        t_object* view = window_view(x);
        return view ? (t_jwind*)rec(view)->holder : nullptr;
    }
};

// ---- rows and filters ----

struct FilterCase {
    // The state both filters should be in, and the Name column expected then, with the folder's
    // files sorted.
    bool objects;
    bool folders;
    Texts names;
};

TEST_F(DependenciesWindow, TheFlagsHideExternalsAndFolderContentsButNeverTheOwnList)
{
    // The copied bundle can load only where this binary answers for the library, so elsewhere the
    // test is skipped and not failed.
    if (!binary_serves_as_libkiv())
        GTEST_SKIP() << "this test binary does not answer for libkiv.so";
    ASSERT_FALSE(copy_test_bundle(tree_, "foo").empty());
    samples();
    // Two boxes of the same external, to show that it takes one row and not two.
    t_object* p = patcher({"foo", "foo"});
    ASSERT_NE(p, nullptr);
    t_tooleditor* x = open(p);
    ASSERT_NE(x, nullptr);
    // Externals alone: nothing until objects show.
    EXPECT_EQ(rows(x), 0);
    // The command flips the flag: sent once it shows the external, sent again it hides it. The
    // flag is therefore off again when the table of cases starts.
    command(x, "showobjects");
    EXPECT_EQ(column(x, "name"), (Texts{"foo.kvo"}));
    command(x, "showobjects");
    EXPECT_EQ(rows(x), 0);

    // Added straight to the patcher while the window is open. Now that foo.kvo is an entry of the
    // patcher's own it must show even with objects hidden, and still take one row when they are
    // shown.
    ASSERT_EQ(jpatcher_adddependency(p, S("Samples"), kFold), 0);
    ASSERT_EQ(jpatcher_adddependency(p, S("foo.kvo"), 0), 0);
    const FilterCase cases[] = {
        {false, false, {"Samples", "foo.kvo"}},
        {true, false, {"Samples", "foo.kvo"}},
        {false, true, {"Samples", "kick.wav", "snare.aif", "foo.kvo"}},
        {true, true, {"Samples", "kick.wav", "snare.aif", "foo.kvo"}},
    };
    // Follows the flags as the window has them, so that a command is sent only where the next case
    // differs. From {true, false} to {false, true} both are sent; from {false, true} to {true,
    // true} only "showobjects".
    bool objects = false, folders = false;
    for (const FilterCase& c : cases) {
        if (c.objects != objects)
            command(x, "showobjects");
        if (c.folders != folders)
            command(x, "showfoldercontents");
        objects = c.objects;
        folders = c.folders;
        // A folder's files come in the order the disk gives them.
        Texts names = column(x, "name");
        // The first and last rows, Samples and foo.kvo, keep their places and are checked for
        // order; just the files between them are sorted. With two rows there is nothing between.
        if (names.size() > 2)
            std::sort(names.begin() + 1, names.end() - 1);
        EXPECT_EQ(names, c.names) << c.objects << c.folders;
        EXPECT_EQ(enabled(x, "showobjects"), 1);
    }
}

TEST_F(DependenciesWindow, NewEntriesAreNumberedAfterTheListAndReadMissingOrFolder)
{
    t_object* p = patcher();
    t_tooleditor* x = open(p);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(enabled(x, "addfiledependency"), 1);
    command(x, "addfiledependency");
    command(x, "addfolderdependency");
    // Files and folders share one numbering, which is the list's size plus one: the empty list
    // gives 1, and the folder added next gives 2.
    EXPECT_EQ(column(x, "name"), (Texts{"Dependency_1", "Folder_2"}));
    // Neither name exists on disk, yet the folder entry reads "folder" while the file entry reads
    // "missing".
    EXPECT_EQ(column(x, "type"), (Texts{"missing", "folder"}));
    EXPECT_EQ(listed(p), (Texts{"Dependency_1", "Folder_2:fold"}));

    // Both are the patcher's own: label cells with a "choose" button that
    // asks for a folder for the folder entry alone.
    struct Cell {
        long row;
        t_fourcc types;  // 0: any file
    };
    for (Cell c : {Cell{1, 0}, Cell{2, kFold}}) {
        long options = 0;
        EXPECT_EQ(jdataview_getcellcomponent(table(x), S("name"), row_ref(c.row), &options), 2);
        EXPECT_EQ(options, 0x19);
        long count = 0;
        t_fourcc* types = nullptr;
        char allocated = 0;
        // The callee reports through "allocated" whether the array of types is the caller's to
        // free. For a file entry the count is 0, which the cases write as type 0.
        jdataview_getcellfiletypes(table(x), S("name"), row_ref(c.row), &count, &types,
                                   &allocated);
        EXPECT_EQ(count, c.types ? 1 : 0) << c.row;
        if (count == 1) {
            EXPECT_EQ(types[0], kFold);
            EXPECT_EQ(allocated, 1);
        }
        // Freed here because the call handed the array over; a null or unallocated one is left
        // alone.
        if (types && allocated)
            sysmem_freeptr(types);
    }
}

// The number follows the list's size, and a name the list holds already is
// passed over: an add always adds.
TEST_F(DependenciesWindow, AnAddPassesOverANameTheListHoldsAlready)
{
    t_object* p = patcher();
    t_tooleditor* x = open_listing(p, {{"Dependency_1", 0}, {"Dependency_2", 0}});
    ASSERT_NE(x, nullptr);
    // Removing the first of two entries leaves one, so the size plus one gives 2. Dependency_2 is
    // taken, and the next free number makes Dependency_3.
    select(x, 1);
    command(x, "removedependency");
    ASSERT_EQ(listed(p), (Texts{"Dependency_2"}));
    command(x, "addfiledependency");
    EXPECT_EQ(listed(p), (Texts{"Dependency_2", "Dependency_3"}));
    EXPECT_EQ(column(x, "name"), (Texts{"Dependency_2", "Dependency_3"}));
}

// A text typed into the Name cell, the entry the patcher should hold afterwards, and the reason
// shown when they differ.
struct NameCase {
    std::string typed;
    std::string stored;
    std::string why;
};

TEST_F(DependenciesWindow, AFullPathIsStoredAsItsNameOnlyWhenTheSearchPathFindsThatName)
{
    // The one file of these cases that the search path can find. The folders in front of it in the
    // typed paths need not exist, since the lookup goes by the last part of the path.
    tree_.file("found.txt", "text");
    samples();
    t_object* p = patcher();
    t_tooleditor* x = open_listing(p, {{"Dependency_1", 0}, {"Folder_2", kFold}});
    ASSERT_NE(x, nullptr);
    const NameCase files[] = {
        {"/elsewhere/found.txt", "found.txt", "found on the search path"},
        {"/elsewhere/lost.txt", "/elsewhere/lost.txt", "found nowhere"},
        {"plain.txt", "plain.txt", "no separator"},
        {"C:\\old\\found.txt", "found.txt", "backslashes"},
    };
    for (const NameCase& c : files) {
        // The same row is written again for each case, so a case starts from what the one before
        // stored. The size check shows that an edit replaces the entry and does not add another,
        // and guards the index below.
        write(x, "name", 1, c.typed.c_str());
        ASSERT_EQ(listed(p).size(), 2u) << c.why;
        EXPECT_EQ(listed(p)[0], c.stored) << c.why;
    }
    const NameCase folders[] = {
        {"/somewhere/Samples", "Samples:fold", "a folder of the search path"},
        {"/somewhere/Nowhere", "/somewhere/Nowhere:fold", "no such folder"},
    };
    // The folder entry keeps its type through each rename, whether its name is shortened or stored
    // whole.
    for (const NameCase& c : folders) {
        write(x, "name", 2, c.typed.c_str());
        EXPECT_EQ(listed(p)[1], c.stored) << c.why;
    }
}

TEST_F(DependenciesWindow, EveryEditUndoesAndRedoesThroughThePatchersFirstView)
{
    t_object* p = patcher();
    // The patcher needs a view before the edits, since undo is kept through its first view.
    // view_of records the view so that it is freed before the patcher.
    ASSERT_NE(view_of(p), nullptr);
    t_tooleditor* x = open(p);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(enabled(x, "undo"), 0);
    command(x, "addfiledependency");
    write(x, "name", 1, "renamed.txt");
    select(x, 1);
    command(x, "addfolderdependency");
    ASSERT_EQ(listed(p), (Texts{"renamed.txt", "Folder_2:fold"}));
    // The list after each undo, newest edit first: the folder's add goes, then the rename, then
    // the first add, which leaves the list empty.
    const Texts steps[] = {
        {"renamed.txt"},
        {"Dependency_1"},
        {},
    };
    for (const Texts& want : steps) {
        EXPECT_EQ(enabled(x, "undo"), 1);
        command(x, "undo");
        EXPECT_EQ(listed(p), want);
        EXPECT_EQ(rows(x), (long)want.size());
    }
    // With all three edits undone there is nothing left to undo, and redo becomes available.
    EXPECT_EQ(enabled(x, "undo"), 0);
    EXPECT_EQ(enabled(x, "redo"), 1);
    // Two of the three edits come back, the add and the rename; the folder's add stays undone, so
    // one row is left.
    command(x, "redo");
    command(x, "redo");
    EXPECT_EQ(column(x, "name"), (Texts{"renamed.txt"}));
}

TEST_F(DependenciesWindow, RemoveActsOnTheExplicitRowShownAfterHiddenRows)
{
    samples();
    t_object* p = patcher();
    // With folder contents hidden, Dependency_2 is the second row shown although kick.wav and
    // snare.aif lie before it. Taking the row number as a place among all the entries would hit
    // one of those files.
    t_tooleditor* x = open_listing(p, {{"Samples", kFold}, {"Dependency_2", 0}});
    ASSERT_NE(x, nullptr);
    // The folder's files stand between the two in the list, hidden.
    ASSERT_EQ(column(x, "name"), (Texts{"Samples", "Dependency_2"}));
    // Nothing is selected yet, so there is nothing to remove.
    EXPECT_EQ(enabled(x, "removedependency"), 0);
    select(x, 2);
    EXPECT_EQ(enabled(x, "removedependency"), 1);
    command(x, "removedependency");
    EXPECT_EQ(listed(p), (Texts{"Samples:fold"}));
    EXPECT_EQ(column(x, "name"), (Texts{"Samples"}));

    // A file met only in the folder is no entry of the patcher's own.
    command(x, "showfoldercontents");
    ASSERT_EQ(rows(x), 3);
    // Row 2 is now one of the folder's files, whichever the disk gave first.
    select(x, 2);
    EXPECT_EQ(enabled(x, "removedependency"), 0);
    long options = -1;
    // A component of 0 means a plain cell without an editor, unlike the label cells of the
    // patcher's own entries.
    EXPECT_EQ(jdataview_getcellcomponent(table(x), S("name"), row_ref(2), &options), 0);
    // Written past the cell's missing editor, straight to the value. The list must stay as it is
    // even so.
    write(x, "name", 2, "other.wav");
    EXPECT_EQ(listed(p), (Texts{"Samples:fold"}));
}

TEST_F(DependenciesWindow, RevealHandsTheSelectedFilesFolderAndNameToTheWorkspace)
{
    samples();
    t_object* p = patcher();
    t_tooleditor* x = open_listing(p, {{"Samples", kFold}, {"ghost.txt", 0}});
    ASSERT_NE(x, nullptr);
    command(x, "showfoldercontents");
    // Without a selection the command is disabled, and sending it anyway must do nothing.
    EXPECT_EQ(enabled(x, "revealinfinder"), 0);
    command(x, "revealinfinder");
    EXPECT_TRUE(revealed().empty());
    // The rows are Samples, its two files and ghost.txt, so row 2 is a file that exists.
    select(x, 2);
    EXPECT_EQ(enabled(x, "revealinfinder"), 1);
    command(x, "revealinfinder");
    short samples_folder = 0;
    // The folder is looked up on its own, to have a path number to compare with the one handed
    // over.
    ASSERT_EQ(nameinpath("Samples", &samples_folder), 0);
    ASSERT_EQ(revealed().size(), 1u);
    EXPECT_EQ(revealed()[0].first, samples_folder);
    // Compared with the cell and not with a fixed name, because either of the two files may come
    // first.
    EXPECT_EQ(revealed()[0].second, cell(x, "name", 2));
    // A missing file has nothing to show.
    select(x, 4);
    ASSERT_EQ(cell(x, "name", 4), "ghost.txt");
    command(x, "revealinfinder");
    // Still the one call from before: the missing file added none.
    EXPECT_EQ(revealed().size(), 1u);
}

// ---- cells ----

struct RowText {
    const char* name;
    const char* type;
    const char* sources;
};

TEST_F(DependenciesWindow, TheTypeColumnNamesKindsAndTellsShippedObjectsFromOthers)
{
    if (!binary_serves_as_libkiv())
        GTEST_SKIP() << "this test binary does not answer for libkiv.so";
    ASSERT_FALSE(copy_test_bundle(tree_, "foo").empty());
    // Both abstractions hold the same external, so its one row must name two sources.
    write_patcher("alpha.kivpat", {"foo"});
    write_patcher("beta.kivpat", {"foo"});
    research();
    OnSearchPath shipped(KIV_PLUGINS_DIR);
    // Set up before the patcher is made, so that it catches what loading the objects posts.
    PostCapture posts;
    t_object* p = patcher({"metro 100", "alpha", "beta"});
    ASSERT_NE(p, nullptr);
    // The shipped bundle is of the application's version: no report.
    for (const std::string& line : posts.texts())
        EXPECT_EQ(line.find("version of"), std::string::npos) << line;
    t_tooleditor* x = open_listing(p, {{"nothere.txt", 0}});
    ASSERT_NE(x, nullptr);
    command(x, "showobjects");
    Texts names = column(x, "name");
    // The abstractions in the order the walk met them, which their sources
    // keep too.
    const bool alphafirst = std::find(names.begin(), names.end(), "alpha.kivpat") <
                            std::find(names.begin(), names.end(), "beta.kivpat");
    // What the patcher holds directly has no source to name. Only foo.kvo, met inside the
    // abstractions, lists any.
    const RowText want[] = {
        {"nothere.txt", "missing", ""},
        {"metro.kvo", "object", ""},
        {"alpha.kivpat", "patcher", ""},
        {"beta.kivpat", "patcher", ""},
        {"foo.kvo", "object (third-party)", alphafirst ? "alpha, beta" : "beta, alpha"},
    };
    // The count matters as much as the texts: an extra row, such as a second foo.kvo, would pass
    // the lookups below.
    ASSERT_EQ(rows(x), (long)(sizeof want / sizeof want[0])) << testing::PrintToString(names);
    for (const RowText& w : want) {
        // Turns the place found into a row that counts from 1. A name that is absent gives one
        // more than the number of names, which the next check catches.
        const long r = (long)(std::find(names.begin(), names.end(), w.name) - names.begin()) + 1;
        ASSERT_LE(r, rows(x)) << w.name;
        EXPECT_EQ(cell(x, "type", r), w.type) << w.name;
        EXPECT_EQ(cell(x, "sources", r), w.sources) << w.name;
    }
}

TEST_F(DependenciesWindow, DoubleClicksOpenPatcherFilesAndAskTheBrowserAboutOtherFiles)
{
    write_patcher("a.kivpat", {});
    tree_.file("notes.txt", "text");
    research();
    // Declared before the patcher and the clicks, so it is in place for the requests they cause.
    FileBrowserRequests requests;
    t_object* p = patcher({"a"});
    t_tooleditor* x = open_listing(p, {{"notes.txt", 0}, {"gone.kivpat", 0}});
    ASSERT_NE(x, nullptr);
    // The patcher's own entries come first, in their order, and the abstraction met in its box
    // follows. The row numbers below rest on this.
    ASSERT_EQ(column(x, "name"), (Texts{"notes.txt", "gone.kivpat", "a.kivpat"}));
    jdataview_doubleclick(table(x), S("name"), row_ref(3));
    t_object* opened = jpatcher_windowalreadyopen("a.kivpat", 0);
    ASSERT_NE(opened, nullptr);
    // The double-click made this patcher, not the fixture, so it is handed to the fixture's list
    // for TearDown to free.
    made_.push_back(opened);
    // A patcher file that is not there is no patcher the list knows of.
    jdataview_doubleclick(table(x), S("type"), row_ref(2));
    jdataview_doubleclick(table(x), S("name"), row_ref(1));
    // In the order of the clicks, row 2 before row 1. Opening a.kivpat asked the browser nothing.
    EXPECT_EQ(requests.heard, (Texts{"@default_query|ezquery name is gone.kivpat",
                                     "@default_query|ezquery name is notes.txt"}));
}

// ---- bad input ----

struct ChooseCase {
    // One click on a "choose" button: the row, the tree and name the dialog is answered with, and
    // the patcher's whole list afterwards. The tree is borrowed and must outlive the case.
    const char* what;
    long row;
    const TempTree* tree;
    const char* name;
    Texts listed;
};

// The Name cell's own "choose" button, clicked, its dialog answered from
// inside its loop.
TEST_F(DependenciesWindow, TheChooseButtonStoresTheChosenFileOrFolderAsAnEditThatUndoes)
{
    tree_.file("found.txt", "text");
    samples();
    // A second tree that is never put on the search path, so a choice from it has to be stored
    // with its whole path.
    TempTree elsewhere;
    elsewhere.file("lost.txt", "text");
    elsewhere.folder("Away");
    t_object* p = patcher();
    ASSERT_NE(view_of(p), nullptr);
    t_tooleditor* x = open_listing(p, {{"Dependency_1", 0}, {"Folder_2", kFold}});
    ASSERT_NE(x, nullptr);
    DataViewComponent* c = shown_table(x);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(window_of(x), nullptr);
    // Choices the search path cannot find are stored in this form, the path after "root:".
    const std::string lost = "root:" + elsewhere.path("lost.txt");
    const std::string away = "root:" + elsewhere.path("Away") + ":fold";
    // The cases build on each other, as each ends with its edit redone: the second leaves the
    // whole path of lost.txt in row 1, and the third still expects it there while it changes row
    // 2.
    const ChooseCase cases[] = {
        {"a file on the search path", 1, &tree_, "found.txt", {"found.txt", "Folder_2:fold"}},
        {"a file elsewhere", 1, &elsewhere, "lost.txt", {lost, "Folder_2:fold"}},
        {"a folder of the search path", 2, &tree_, "Samples", {lost, "Samples:fold"}},
        {"a folder elsewhere", 2, &elsewhere, "Away", {lost, away}},
        // The rows of entries stored whole take a choice again.
        {"a file for a whole path", 1, &tree_, "found.txt", {"found.txt", away}},
        {"a folder for a whole path", 2, &tree_, "Samples", {"found.txt", "Samples:fold"}},
    };
    for (const ChooseCase& k : cases) {
        SCOPED_TRACE(k.what);
        const Texts before = listed(p);
        const std::string root = k.tree->root();
        const char* name = k.name;
        // The click below does not return until the dialog is done, so the helper learns from this
        // flag whether the click has ended. It is shared because the callback keeps its own copy,
        // which stays valid after this pass of the loop.
        auto returned = std::make_shared<bool>(false);
        on_modal([root, name](juce::Component* m) { choose_in_dialog(m, root, name); },
                 [returned] { return *returned; });
        // Measured again in each pass, since the edit before may have changed the table.
        const juce::Rectangle<int> cell = cell_bounds(x, c, "name", k.row);
        // The button is at the cell's left.
        click(x, c, {cell.getX() + 10, cell.getCentreY()});
        *returned = true;
        // Waits for the dialog to be gone before the list is read.
        ASSERT_TRUE(pump_until(no_modal));
        EXPECT_EQ(listed(p), k.listed);
        // A file found is shown by its name, which the row's record holds.
        Texts names;
        for (std::string n : k.listed) {
            // A folder only loses its ending: "Samples:fold" shows as "Samples", and one stored
            // whole shows its whole path. A file shows what follows its last "/"; without one,
            // rfind gives npos, and adding 1 wraps to 0, which keeps all of "found.txt".
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ":fold") == 0)
                n.resize(n.size() - 5);
            else
                n = n.substr(n.rfind('/') + 1);
            names.push_back(n);
        }
        EXPECT_EQ(column(x, "name"), names);
        ASSERT_EQ(enabled(x, "undo"), 1);
        command(x, "undo");
        // One undo takes back the whole choice, and the redo sets the list up for the next case.
        EXPECT_EQ(listed(p), before);
        command(x, "redo");
        EXPECT_EQ(listed(p), k.listed);
    }
    // A cancelled dialog stores nothing.
    const Texts before = listed(p);
    // The flag is global, so it is set for this one click and cleared straight after; left on, it
    // would also affect the dialog that follows.
    g_kiv_testing_dialogsuppress = 1;
    const juce::Rectangle<int> cell = cell_bounds(x, c, "name", 1);
    click(x, c, {cell.getX() + 10, cell.getCentreY()});
    g_kiv_testing_dialogsuppress = 0;
    EXPECT_EQ(listed(p), before);
    // An entry stored whole is removed from its row.
    auto returned = std::make_shared<bool>(false);
    const std::string root = elsewhere.root();
    // Puts a whole path into row 1 again, since the last case left found.txt there.
    on_modal([root](juce::Component* m) { choose_in_dialog(m, root, "lost.txt"); },
             [returned] { return *returned; });
    click(x, c, {cell.getX() + 10, cell.getCentreY()});
    *returned = true;
    ASSERT_TRUE(pump_until(no_modal));
    ASSERT_EQ(listed(p), (Texts{lost, "Samples:fold"}));
    select(x, 1);
    EXPECT_EQ(enabled(x, "removedependency"), 1);
    command(x, "removedependency");
    EXPECT_EQ(listed(p), (Texts{"Samples:fold"}));
}

TEST_F(DependenciesWindow, ARowBeyondTheRowsShowsNothingAndTakesNoEditOrDoubleClick)
{
    // No view is made for this patcher, so the check at the end can tell whether a double-click
    // opened one.
    t_object* p = patcher();
    t_tooleditor* x = open_listing(p, {{"one.txt", 0}});
    ASSERT_EQ(rows(x), 1);
    FileBrowserRequests requests;
    // With one entry, 2 is the first row past the end. The far and the negative row check that the
    // number is tested at both ends.
    for (long row : {2L, 3L, 1000000L, -1L}) {
        for (const char* c : {"name", "type", "sources"})
            EXPECT_EQ(cell(x, c, row), "") << c << " " << row;
        write(x, "name", row, "changed.txt");
        // The two columns act differently on a valid row, the name opening or looking up the file
        // and the source bringing a patcher forward, so both are tried.
        jdataview_doubleclick(table(x), S("name"), row_ref(row));
        jdataview_doubleclick(table(x), S("sources"), row_ref(row));
        long options = -1;
        EXPECT_EQ(jdataview_getcellcomponent(table(x), S("name"), row_ref(row), &options), 0);
    }
    EXPECT_EQ(listed(p), (Texts{"one.txt"}));
    EXPECT_TRUE(requests.heard.empty());
    // A double-click on the sources of a real row would have given the patcher a view.
    EXPECT_EQ(jpatcher_get_firstview(p), nullptr);
}

// A patcher's name, used as an entry's name as well, and the window title expected for it.
struct OddName {
    std::string name;
    std::string title;
};

TEST_F(DependenciesWindow, OddPatcherAndEntryNamesAreTakenAsTheyAre)
{
    // In these cases a name with a space stands in quotes in the title, as in "my patch". Names
    // without one stand bare, even with quotes, ";" or "@" inside.
    const OddName names[] = {
        {"my patch", "\"my patch\" Dependencies"},
        {"say\"hi\"", "say\"hi\" Dependencies"},
        {"@title x;", "\"@title x;\" Dependencies"},
        {"a;b@c", "a;b@c Dependencies"},
        {"dir/sub", "dir/sub Dependencies"},
        {std::string(300, 'n'), std::string(300, 'n') + " Dependencies"},
    };
    for (const OddName& n : names) {
        t_object* p = patcher({}, n.name.c_str());
        t_tooleditor* x = open_listing(p, {{"one.txt", 0}});
        ASSERT_NE(x, nullptr) << n.name;
        EXPECT_STREQ(object_attr_getsym(x->window, S("title"))->name, n.title.c_str());
        // The window holds its table and nothing else.
        EXPECT_EQ(object_attr_getlong(x->window, S("count")), 1) << n.name;
        // An entry named so is stored so; the name after a last "/" that
        // the search path does not know leaves the whole.
        write(x, "name", 1, n.name.c_str());
        // For "dir/sub" the last part "sub" is found nowhere, so the entry keeps the whole text.
        EXPECT_EQ(listed(p), (Texts{n.name})) << n.name;
        EXPECT_EQ(cell(x, "name", 1), n.name);
        // Freed within the loop, so each name starts with no earlier patcher or window around.
        release(p);
    }
}

// ---- the list going under the window ----

TEST_F(DependenciesWindow, TheRowsFollowTheListWhenAnotherCallerClearsOrWalksItAgain)
{
    samples();
    for (const char* word : {"dumpall", "cleardependencylist"}) {
        t_object* p = patcher();
        t_tooleditor* x = open_listing(p, {{"Samples", kFold}});
        command(x, "showfoldercontents");
        command(x, "addfiledependency");
        // Counted afresh for each word, because the file written in the first round is still in
        // Samples in the second.
        const long before = rows(x);
        DataViewComponent* shown = shown_table(x);
        ASSERT_NE(shown, nullptr);
        // The file appears after the window has read the folder, so its row can come only from a
        // new walk of the list.
        tree_.file(std::string("Samples/") + word + ".wav", "RIFF");
        {
            // Takes in whatever the message posts; its texts are not checked.
            PostCapture quiet;
            t_atom a;
            atom_setsym(&a, S(word));
            typedmess(p, S("dependency"), 1, &a);
        }
        // Painted and read right after, as a window does.
        picture(shown);
        Texts names = column(x, "name");
        EXPECT_NE(std::find(names.begin(), names.end(), std::string(word) + ".wav"), names.end())
            << word;
        // One more row and no fewer: the patcher's own entries outlast both messages.
        EXPECT_EQ(rows(x), before + 1) << word;
        release(p);
    }
}

// Files come and go on disk while the patcher stays as it was: looking again
// walks the patcher again.
TEST_F(DependenciesWindow, RefreshFindsFilesThatCameToAListedFolder)
{
    samples();
    t_object* p = patcher();
    t_tooleditor* x = open_listing(p, {{"Samples", kFold}});
    command(x, "showfoldercontents");
    // Counted before the new file is written; the refresh must add exactly that one row.
    const long before = rows(x);
    tree_.file("Samples/hat.wav", "RIFF");
    EXPECT_EQ(enabled(x, "updatedependencies"), 1);
    command(x, "updatedependencies");
    Texts names = column(x, "name");
    EXPECT_EQ(rows(x), before + 1);
    EXPECT_NE(std::find(names.begin(), names.end(), "hat.wav"), names.end());
}

// ---- double-clicks ----

TEST_F(DependenciesWindow, ASourcesDoubleClickOnAnUnsavedPatchersOwnEntryBringsItForward)
{
    t_object* p = patcher();
    t_tooleditor* x = open_listing(p, {{"notes.txt", 0}});
    ASSERT_NE(x, nullptr);
    // Shows that the view found below was made by the double-click and was not there before.
    ASSERT_EQ(jpatcher_get_firstview(p), nullptr);
    // An entry of the patcher's own has the patcher itself as its source. Never saved, it has no
    // file to open, so its own window must come up.
    jdataview_doubleclick(table(x), S("sources"), row_ref(1));
    t_object* view = jpatcher_get_firstview(p);
    ASSERT_NE(view, nullptr);
    PatcherComponent* canvas = rec(view)->canvas;
    // The window appears some time after the call, so the event loop is run until it shows.
    EXPECT_TRUE(pump_until([&] { return canvas && canvas->isShowing(); }));
}

// ---- the window's life ----

TEST_F(DependenciesWindow, OpensAtItsDefaultPlaceTitledWithThePatchersName)
{
    // The name is set on the patcher without a file, and the title is built from it.
    t_object* p = patcher({}, "song");
    t_tooleditor* x = open_listing(p, {{"loop.aif", 0}, {"Samples", kFold}});
    ASSERT_NE(x, nullptr);
    juce::Component* window = window_of(x);
    ASSERT_NE(window, nullptr);
    t_rect r{};
    ASSERT_EQ(jpatcher_get_rect(x->window, &r), 0);
    // Put in a vector so that a failure prints all four numbers together.
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
              (std::vector<double>{200, 100, 585, 380}));
    // The rectangle is the window's content, the frame around it.
    EXPECT_EQ(rec(window_view(x))->canvas->getScreenPosition(), juce::Point<int>(200, 100));
    // Asks the window manager and not the toolkit, whose title may reach it later; hence the wait.
    EXPECT_TRUE(pump_until([&] { return window_manager_title(window) == "song Dependencies"; }))
        << window_manager_title(window);
    ASSERT_NE(shown_table(x), nullptr);
    settle();
    viewtest_save_picture(screen_image(), "dependencies-window.png");
}

// Each row added is scrolled into view: a new window shows its last row.
TEST_F(DependenciesWindow, ANewWindowShowsItsLastRow)
{
    t_object* p = patcher();
    // Sixty rows are more than the window's height can hold, and they are all there before it
    // opens.
    for (int i = 1; i <= 60; i++)
        ASSERT_EQ(jpatcher_adddependency(p, S(("entry" + std::to_string(i) + ".txt").c_str()), 0),
                  0);
    t_tooleditor* x = open(p);
    ASSERT_EQ(rows(x), 60);
    DataViewComponent* c = shown_table(x);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(window_of(x), nullptr);
    settle();
    t_jdataview* v = table(x);
    t_jsection* section = nullptr;
    // A row reference is turned into a section and an index within it, which is what the table
    // needs to give a cell's position.
    const long index = jdataview_row2id(v, row_ref(60), &section);
    const juce::Rectangle<int> last = c->getTable()->getSectionCellPosition(
        section, (int)jdataview_colname2id(v, S("name")), (int)index, true);
    viewtest_save_picture(picture(c), "dependencies-last-row.png");
    // The view has moved down from its top, and the last cell lies wholly inside the table; the
    // first alone would not show how far it went.
    EXPECT_GT(c->getTable()->getViewport()->getViewPositionY(), 0);
    EXPECT_TRUE(c->getTable()->getLocalBounds().contains(last)) << last.toString();
}

TEST_F(DependenciesWindow, TheViewsCommandOpensTheWindowAndASecondTimeBringsItForward)
{
    t_object* p = patcher();
    t_object* view = view_of(p);
    ASSERT_NE(view, nullptr);
    t_atom rv;
    // Sent to the patcher's own view, as the menu does, and not through dependencies_show.
    object_method_typed(view, S("dependencies"), 0, nullptr, &rv);
    t_tooleditor* x = editor(p, "dependencies_editor");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(window_of(x), nullptr);
    // Another window in front, then the command again.
    t_object* other = patcher({}, "other");
    object_method(other, S("vis"));
    t_object* otherview = jpatcher_get_firstview(other);
    ASSERT_NE(otherview, nullptr);
    t_jwind* otherwind = (t_jwind*)rec(otherview)->holder;
    // The other window must really be in front first, or the last check would pass without the
    // command doing anything.
    ASSERT_TRUE(pump_until([&] { return jwind_gettopwindow() == otherwind; }));
    object_method_typed(view, S("dependencies"), 0, nullptr, &rv);
    // The same pointer, so the second command reused the open window and made no other.
    EXPECT_EQ(editor(p, "dependencies_editor"), x);
    EXPECT_TRUE(pump_until([&] { return jwind_gettopwindow() == wind_of(x); }));
}

TEST_F(DependenciesWindow, ClosingKeepsTheRectangleForTheNextOpening)
{
    t_object* p = patcher();
    t_tooleditor* x = open(p);
    ASSERT_NE(window_of(x), nullptr);
    t_rect moved{240, 130, 500, 300};
    // Moves the window through its patcher; both place and size differ from the defaults, so a
    // window reopened at those would be noticed.
    ASSERT_EQ(jpatcher_set_rect(x->window, &moved), 0);
    ASSERT_EQ(jwind_close(wind_of(x)), 0);
    // The editor goes some time after the close call returns. Its pointer is not to be used after
    // this, and the next opening gives a new one.
    ASSERT_TRUE(pump_until([&] { return editor(p, "dependencies_editor") == nullptr; }));
    x = open(p);
    ASSERT_NE(x, nullptr);
    t_rect r{};
    ASSERT_EQ(jpatcher_get_rect(x->window, &r), 0);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
              (std::vector<double>{240, 130, 500, 300}));
}

TEST_F(DependenciesWindow, FreeingThePatcherClosesItsWindow)
{
    t_object* p = patcher();
    t_tooleditor* x = open(p);
    // A SafePointer becomes null by itself when its component is deleted, so the end of the window
    // can be watched without touching freed memory.
    juce::Component::SafePointer<juce::Component> window = window_of(x);
    ASSERT_NE(window.getComponent(), nullptr);
    release(p);
    EXPECT_TRUE(pump_until([&] { return window.getComponent() == nullptr; }));
}

struct EndCase {
    const char* first;  // "close" or "free"
    bool both;
};

TEST_F(DependenciesWindow, EachWindowEditorAndRecordGoesOnceWhicheverEndsFirst)
{
    // The patcher may end after its window or take the window with it. A case that leaves the
    // patcher alive leaves it to TearDown to free.
    const EndCase cases[] = {{"close", false}, {"free", false}, {"close", true}, {"free", true}};
    for (const EndCase& c : cases) {
        t_object* p = patcher();
        t_tooleditor* x = open(p);
        juce::Component::SafePointer<juce::Component> window = window_of(x);
        ASSERT_NE(window.getComponent(), nullptr);
        if (!strcmp(c.first, "close")) {
            ASSERT_EQ(jwind_close(wind_of(x)), 0);
            ASSERT_TRUE(pump_until([&] { return window.getComponent() == nullptr; }));
            EXPECT_EQ(editor(p, "dependencies_editor"), nullptr);
            t_object* prefs = nullptr;
            // The editor's key is gone from the patcher, but a record of its settings stays there
            // for the next opening.
            EXPECT_EQ(object_obex_lookup(p, S("dependencies_editor_prefs"), &prefs), 0);
            EXPECT_NE(prefs, nullptr);
            if (c.both)
                release(p);
        } else {
            release(p);
            EXPECT_TRUE(pump_until([&] { return window.getComponent() == nullptr; }));
        }
    }
}

TEST_F(DependenciesWindow, AReopenedWindowShowsTheStoredFlagsAndReplacesTheRecord)
{
    if (!binary_serves_as_libkiv())
        GTEST_SKIP() << "this test binary does not answer for libkiv.so";
    ASSERT_FALSE(copy_test_bundle(tree_, "foo").empty());
    research();
    t_object* p = patcher({"foo"});
    t_tooleditor* x = open(p);
    // The flag starts off; turning it on gives the single row of foo.kvo.
    command(x, "showobjects");
    ASSERT_EQ(rows(x), 1);
    ASSERT_EQ(jwind_close(wind_of(x)), 0);
    ASSERT_TRUE(pump_until([&] { return editor(p, "dependencies_editor") == nullptr; }));
    x = open(p);
    // The new window shows the row without another command, so the flag came from the record kept
    // at closing.
    EXPECT_EQ(rows(x), 1);
    command(x, "showobjects");
    EXPECT_EQ(rows(x), 0);
    ASSERT_EQ(jwind_close(wind_of(x)), 0);
    ASSERT_TRUE(pump_until([&] { return editor(p, "dependencies_editor") == nullptr; }));
    x = open(p);
    // The flag turned off in the second window must win over the first one's record, which would
    // have shown the row.
    EXPECT_EQ(rows(x), 0);
}

}  // namespace
