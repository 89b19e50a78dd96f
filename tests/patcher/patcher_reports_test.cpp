// patcher_reports_test.cpp: arrow-key navigation between boxes, the boxes
// nearest below one, box dictionaries of a patcher file, descriptions of
// subpatchers and the list of files a patcher uses.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "files/prefs_home.h"
#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/paths.h"
#include "object/json_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/services_support.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Sets the whole rectangle after making the box, because the tests measure gaps between edges and
// so need a known size. With the default height a box at y = 0 ends at 22.
t_object* placed(ServicePatcher& p, const char* id, double x, double y, double w = 60,
                 double h = 22)
{
    t_object* b = p.box(id, "t b", x, y);
    t_rect r = {x, y, w, h};
    jbox_set_patching_rect(b, &r);
    return b;
}

// The result starts as a null object, so text that yields nothing gives null back. The reader is
// freed here, while the dictionary passes to the caller, who must free it.
t_dictionary* parse(const char* text)
{
    t_jsonreader* r = jsonreader_new();
    t_atom result;
    atom_setobj(&result, nullptr);
    jsonreader_parse(r, text, &result);
    object_free(r);
    return static_cast<t_dictionary*>(atom_getobj(&result));
}

// ---- a recording text editor in place of "jed" ----

struct t_recorded_editor {
    t_object ob;
    t_symbol* title;
    long dirty;
};

std::string g_inserted;
// The patcher creates the editor, so the constructor leaves the newest one here for the test to
// inspect and free.
t_object* g_editor = nullptr;

void* editor_new()
{
    auto* x = static_cast<t_recorded_editor*>(object_alloc(class_findbyname(S("nobox"), S("jed"))));
    x->title = S("");
    // Starts dirty, so finding 0 afterwards proves that the listing cleared it.
    x->dirty = 1;
    g_editor = &x->ob;
    return x;
}

// Text is appended, so the list may arrive in one call or in many. Any encoding other than utf-8
// leaves a mark in the text, which makes the comparison in the test fail.
void editor_inserttext(t_recorded_editor*, const char* text, t_symbol* encoding)
{
    g_inserted += text;
    if (encoding != S("utf-8"))
        g_inserted += "<not utf-8>";
}

void editor_class()
{
    if (class_findbyname(S("nobox"), S("jed")))
        return;
    t_class* c = class_new("jed", (method)editor_new, nullptr, sizeof(t_recorded_editor), nullptr,
                           0);
    class_addmethod(c, (method)editor_inserttext, "inserttext", A_CANT, 0);
    class_addattr(c, attr_offset_new("title", S("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_recorded_editor, title)));
    class_addattr(c, attr_offset_new("dirty", S("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_recorded_editor, dirty)));
    class_register(S("nobox"), c);
}

struct t_ext {
    t_object ob;
};

// Does nothing: having a "dsp64" method at all is what makes the list call the class a "Ruv64
// Object" and not a "Kiv Object".
void ext_dsp64(t_ext*) {}

// One constructor serves both classes; the name typed in the box arrives as s and selects the
// class.
void* ext_new(t_symbol* s, long, t_atom*)
{
    return object_alloc(class_findbyname(S("box"), s));
}

// Classes that say they were loaded from a file in the folder.
void ext_classes(short folder)
{
    for (const char* name : {"tdspext", "tplainext"}) {
        t_class* c = class_findbyname(S("box"), S(name));
        if (!c) {
            c = class_new(name, (method)ext_new, nullptr, sizeof(t_ext), nullptr, A_GIMME, 0);
            if (!std::strcmp(name, "tdspext"))
                class_addmethod(c, (method)ext_dsp64, "dsp64", A_CANT, 0);
            class_register(S("box"), c);
        }
        // Set on every call, also for a class that already exists, because the file list test puts
        // the path back to 0 when it ends.
        class_setpath(c, folder);
    }
}

}  // namespace

TEST(Navigation, UpwardsABoxStraightAboveBeatsANearerOneBeside)
{
    ServicePatcher p;
    t_object* ref = placed(p, "obj-1", 100, 200);
    t_object* above = placed(p, "obj-2", 110, 20);   // 158 above, overlapping
    t_object* beside = placed(p, "obj-3", 400, 150);  // 28 above, to the side
    t_object* below = placed(p, "obj-4", 100, 300);
    t_object* left = placed(p, "obj-5", 10, 190);
    // A junk pointer that must be overwritten, either by the box found or, for a direction that
    // does not exist, by null.
    t_object* found = (t_object*)1;
    // The number after the reference box is the direction: 1 up, 2 down, 3 left, 4 right. The
    // count of 0 with a null list searches all boxes. The reference spans x 100 to 160 and the
    // upper box 110 to 170, so they overlap and 158 beats the 28 of the box at x = 400.
    EXPECT_EQ(jpatcher_findnextbox(p.obj, nullptr, ref, 1, 0, nullptr, &found), above);
    EXPECT_EQ(found, above);
    EXPECT_EQ(jpatcher_findnextbox(p.obj, nullptr, ref, 2, 0, nullptr, nullptr), below);
    EXPECT_EQ(jpatcher_findnextbox(p.obj, nullptr, ref, 3, 0, nullptr, nullptr), left);
    // To the right nothing overlaps: the nearest along wins ("above" ends 10
    // to the right of the reference, "beside" starts 240 to the right).
    EXPECT_EQ(jpatcher_findnextbox(p.obj, nullptr, ref, 4, 0, nullptr, nullptr), above);
    EXPECT_EQ(jpatcher_findnextbox(p.obj, nullptr, ref, 5, 0, nullptr, &found), nullptr);
    EXPECT_EQ(found, nullptr);

    // Within a given set only: without the box above, the one beside is next.
    t_atom set[3];
    atom_setobj(set, beside);
    // An atom without an object sits between the two boxes, and the reference itself is in the
    // set: the first must be skipped and the second must not be returned.
    atom_setsym(set + 1, S(""));
    atom_setobj(set + 2, ref);
    EXPECT_EQ(jpatcher_findnextbox(p.obj, nullptr, ref, 1, 3, set, nullptr), beside);
}

TEST(Neighbours, TheNearestBelowFillTheSlots)
{
    ServicePatcher p;
    t_object* ref = placed(p, "obj-1", 100, 0);  // bottom middle at (130, 22)
    // New boxes go to the head of the list: these are met at 10, 30, 20.
    t_object* at20 = placed(p, "obj-2", 100, 42);
    placed(p, "obj-3", 100, 52);
    t_object* at10 = placed(p, "obj-4", 100, 32);
    t_object* got[2] = {nullptr, nullptr};
    long n = -1;
    // The tops lie at 32, 42 and 52, measured from 22. The box at 30 is met second and takes the
    // free slot, then has to give it up to the one at 20, so the result is nearest first whatever
    // the list order.
    jpatcher_getneighbors(p.obj, ref, 0, 2, nullptr, &n, got);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(got[0], at10);
    EXPECT_EQ(got[1], at20);

    // Names are compared with the class of the object inside the box, not of the box. All three
    // candidates hold the same kind of object, so the count drops from 2 to 0. The name that
    // matches nothing comes first, so the search must go past it.
    t_symbol* exclude[] = {S("unlisted"), object_classname(held(at10)), S(""), S("t")};
    jpatcher_getneighbors(p.obj, ref, 0, 2, exclude, &n, got);
    EXPECT_EQ(n, 0);

    // A box without inlets counts only with bit 0x1.
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("comment"));
    dictionary_appendstring(d, S("text"), "note");
    // At distance 27 - 22 = 5 this box is nearer than the one at 10, so only its lack of inlets
    // can keep it out.
    const double rect[4] = {100, 27, 60, 22};  // 5 below the reference point
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, rect[i]);
    dictionary_appendatoms(d, S("patching_rect"), 4, r);
    // Stored as a reference, so freeing the dictionary below does not free the patcher.
    dictionary_appendobject_flags(d, S("#P"), p.obj, OBJ_FLAG_REF);
    t_atom a;
    atom_setobj(&a, d);
    auto* note = static_cast<t_object*>(object_new_typed(S("box"), S("comment"), 1, &a));
    object_free(d);
    ASSERT_NE(note, nullptr);
    // Checks the premise: if this box had an inlet, the two calls below would not tell the flag's
    // effect.
    ASSERT_EQ(jbox_getinlet(reinterpret_cast<t_jbox*>(note), 0), nullptr);
    jpatcher_getneighbors(p.obj, ref, 0, 1, nullptr, &n, got);
    EXPECT_EQ(got[0], at10);
    jpatcher_getneighbors(p.obj, ref, 1, 1, nullptr, &n, got);
    EXPECT_EQ(got[0], note);
}

TEST(DictionaryQuery, BoxesHoldingTheRequiredKeys)
{
    // Four entries for four cases: keys directly in the box, keys inside "instance_attributes", a
    // box without the required key, and an element that is no dictionary. Only the first two
    // count.
    t_dictionary* file = parse(R"({"patcher": {"boxes": [
        {"box": {"kivclass": "newobj", "text": "metro 5", "id": "obj-1"}},
        {"box": {"id": "obj-2", "instance_attributes": {"kivclass": "toggle", "text": "t"}}},
        {"box": {"id": "obj-3"}},
        5
    ]}})");
    ASSERT_NE(file, nullptr);
    // Both key lists end with a null pointer. A box must have the required keys to be found; an
    // optional one is copied when present and left out otherwise.
    t_symbol* required[] = {S("kivclass"), nullptr};
    t_symbol* optional[] = {S("text"), S("missing"), nullptr};
    long n = -1;
    t_atom* found = nullptr;
    ASSERT_EQ(jpatcher_dictionary_query(file, nullptr, required, optional, &n, &found), 0);
    ASSERT_EQ(n, 2);
    const char* expected[][2] = {{"newobj", "metro 5"}, {"toggle", "t"}};
    for (long i = 0; i < n; i++) {
        auto* d = static_cast<t_dictionary*>(atom_getobj(found + i));
        t_symbol* cls = nullptr;
        const char* text = nullptr;
        EXPECT_EQ(dictionary_getsym(d, S("kivclass"), &cls), 0);
        EXPECT_EQ(dictionary_getstring(d, S("text"), &text), 0);
        EXPECT_STREQ(cls ? cls->name : "", expected[i][0]);
        EXPECT_STREQ(text ? text : "", expected[i][1]);
        EXPECT_FALSE(dictionary_hasentry(d, S("missing")));
        // The first box does have an "id", but nobody asked for it: a result holds only the
        // requested keys.
        EXPECT_FALSE(dictionary_hasentry(d, S("id")));
        // Each result is a dictionary of its own that the caller frees, followed by the atom array
        // that held them.
        object_free(d);
    }
    sysmem_freeptr(found);
    object_free(file);

    // An empty result and a failure differ: a file without "patcher", or a patcher without
    // "boxes", gives -1.
    for (const char* bad : {R"({"boxes": []})", R"({"patcher": {"lines": []}})"}) {
        t_dictionary* d = parse(bad);
        EXPECT_EQ(jpatcher_dictionary_query(d, nullptr, required, nullptr, &n, &found), -1) << bad;
        object_free(d);
    }
    EXPECT_EQ(jpatcher_dictionary_query(nullptr, nullptr, required, nullptr, &n, &found), -1);
}

TEST(Description, ASubpatcherIsNamedByItsBoxText)
{
    ServicePatcher p;
    t_object* sub = jpatcher_subpatcherfrombox(p.box("obj-1", "p mixer two"));
    t_object* bare = jpatcher_subpatcherfrombox(p.box("obj-2", "p"));
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(bare, nullptr);
    char text[64];
    jpatcher_getdescription(sub, text, sizeof(text));
    EXPECT_STREQ(text, "subpatcher mixer two");
    // With no text after the "p" the trailing space stays.
    jpatcher_getdescription(bare, text, sizeof(text));
    EXPECT_STREQ(text, "subpatcher ");
    jpatcher_getdescription(p.obj, text, sizeof(text));
    EXPECT_STREQ(text, "");
    // A file name is enough to turn the description from subpatcher to abstraction, and it then
    // replaces the box text.
    reinterpret_cast<t_jpatcher*>(sub)->filename = S("mixer.kivpat");
    jpatcher_getdescription(sub, text, sizeof(text));
    EXPECT_STREQ(text, "abstraction mixer.kivpat");
    // Eight bytes hold seven characters and the terminator, so the text is cut and still ends
    // properly.
    char small[8];
    jpatcher_getdescription(sub, small, sizeof(small));
    EXPECT_STREQ(small, "abstrac");
}

TEST(FileList, OneHeadingAndOnePaddedLinePerFile)
{
    editor_class();
    char root[PATH_NAME_SIZE] = "/tmp";
    short folder = 0;
    char name[PATH_NAME_SIZE];
    ASSERT_EQ(path_frompathname(root, &folder, name), 0);
    ext_classes(folder);

    ServicePatcher p;
    reinterpret_cast<t_jpatcher*>(p.obj)->name = S("song");
    t_object* abs = jpatcher_subpatcherfrombox(p.box("obj-1", "p abs"));
    ASSERT_NE(abs, nullptr);
    auto* a = reinterpret_cast<t_jpatcher*>(abs);
    a->name = S("abs");
    // Name, file name and folder are set by hand, so the subpatcher looks loaded from a file
    // without one on disk.
    a->filename = S("abs.kivpat");
    a->path = folder;
    p.box("obj-2", "tplainext");
    p.box("obj-3", "tdspext");
    make_box(abs, "obj-4", "tdspext");  // listed once
    p.box("obj-5", "t b");              // built in: not from a file

    g_inserted.clear();
    g_editor = nullptr;
    typedmess(p.obj, S("listfiles"), 0, nullptr);
    ASSERT_NE(g_editor, nullptr);
    EXPECT_EQ(object_attr_getsym(g_editor, S("title")), S("File List (song)"));
    EXPECT_EQ(object_attr_getlong(g_editor, S("dirty")), 0);

    char abspath[PATH_NAME_SIZE], folderpath[PATH_NAME_SIZE];
    // The expected paths come from the same path functions, so the test does not depend on how the
    // system spells the folder. Externals are listed with their folder only.
    path_toabsolutesystempath(folder, "abs.kivpat", abspath);
    path_toabsolutesystempath(folder, "", folderpath);
    // The longest display name is "tplainext.kvo" (13): the paths start at 32.
    const std::string expected = std::string("Externals and subpatcher files for song:\n") +
                                 "Abstraction    abs.kivpat       " + abspath + "\n" +
                                 "Ruv64 Object   tdspext.kvo      " + folderpath + "\n" +
                                 "Kiv Object     tplainext.kvo    " + folderpath + "\n";
    // The first column is 15 wide, and the second is the longest name plus 4: 15 + 13 + 4 = 32.
    // "abs.kivpat" has 10 characters and so gets 7 spaces.
    EXPECT_EQ(g_inserted, expected);
    object_free(g_editor);
    // The classes stay registered for the whole run; without a path they no longer count as loaded
    // from a file in later tests.
    for (const char* n : {"tdspext", "tplainext"})
        class_setpath(class_findbyname(S("box"), S(n)), 0);
}

// A translation is a format only when it converts what the English one
// does: forty %s for one read forty arguments that were never passed, and
// listing the files crashed. The English headings are used instead.
TEST(FileList, TranslatedHeadingsWithOtherConversionsStayEnglish)
{
    editor_class();
    translation_initpreferences();
    PrefsHome home;
    std::string translations = home.tree.folder("translations");
    home.tree.folder("translations/xx");
    std::string forty;
    for (int i = 0; i < 40; i++)
        forty += "%s";
    home.tree.file("translations/xx/t.csv", "File List (%s)," + forty + "\n");
    // The second heading is translated in the other file format, with %d and %n where the English
    // has one %s. %n would even write through an argument that was not passed.
    home.tree.file("translations/xx/u.txt", "\"Externals and subpatcher files for %s:\n\" "
                                            "\"%d %n Dateien\"\n");
    // The stream is a temporary that closes at the end of this statement, so the language choice
    // is on disk before translation_initfrom runs.
    std::ofstream(home.folder() + "/translation.kivpref")
        << R"j({"current_translation":"xx (xx)"})j";
    translation_initfrom(posix_folder_id(translations));
    // Checks that both translations were really loaded; otherwise the English headings below would
    // prove nothing.
    ASSERT_STREQ(str_tr("File List (%s)"), forty.c_str());
    ASSERT_STRNE(str_tr("Externals and subpatcher files for %s:\n"),
                 "Externals and subpatcher files for %s:\n");

    ServicePatcher p;
    reinterpret_cast<t_jpatcher*>(p.obj)->name = S("song");
    g_inserted.clear();
    g_editor = nullptr;
    typedmess(p.obj, S("listfiles"), 0, nullptr);
    ASSERT_NE(g_editor, nullptr);
    EXPECT_EQ(object_attr_getsym(g_editor, S("title")), S("File List (song)"));
    // The patcher has no boxes, so the heading is the whole text.
    EXPECT_EQ(g_inserted, "Externals and subpatcher files for song:\n");
    object_free(g_editor);
    // The translations are global and would otherwise change the texts that later tests see.
    translation_reset();
}
