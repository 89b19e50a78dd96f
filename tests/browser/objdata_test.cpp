// objdata_test.cpp: the object category database over fixture files: the
// application's "obj-qlookup.json" and two packages' files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/objdata.h"
#include "files/temp_tree.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/syslog_capture.h"

namespace {

using Names = std::vector<std::string>;
// Ends in a slash because load() and its package paths append folder names directly.
const std::string kDir = std::string(KIV_FIXTURES_DIR) + "/objdata/";

t_symbol* sym(const char* s) { return gensym(s); }

// The database is shared by the whole process, so each test loads its own and TearDown drops it
// again. The log is captured per test, which lets a test compare its full text.
class ObjData : public ::testing::Test {
protected:
    void TearDown() override { objdata_test_reset(); }

    // Loads the fixture folder with the given packages' interfaces folders.
    long load(const char* folder, std::vector<const char*> packages = {})
    {
        // The list carries folder ids cast to pointers, not objects, so it is flagged as data
        // before anything is appended. Packages go in as given, and that order decides which of
        // two records for one object is kept.
        t_linklist* list = linklist_new();
        linklist_flags(list, OBJ_FLAG_DATA);
        for (const char* p : packages)
            linklist_append(list, (void*)(t_ptr_int)posix_folder_id(kDir + "packages/" + p +
                                                                     "/interfaces"));
        long err = objdata_load(posix_folder_id(kDir + folder), list);
        object_free(list);
        return err;
    }

    // Gives the names in the order the category holds them. A category that does not exist and one
    // that is empty both give an empty list; a test that must tell them apart calls the lookup
    // itself.
    static Names listed(const char* category)
    {
        t_objcategory* c = nullptr;
        Names out;
        if (objdata_lookupcategory(sym(category), &c) != 0 || !c)
            return out;
        for (long i = 0; i < (long)linklist_getsize(c->objects); i++) {
            t_symbol* name = nullptr;
            dictionary_getsym(static_cast<t_dictionary*>(linklist_getindex(c->objects, i)),
                              sym("name"), &name);
            out.push_back(name->name);
        }
        return out;
    }

    // Null when the category holds no such object, as r is then left as it was. The record still
    // belongs to the database, so callers do not free it.
    static t_dictionary* record(const char* name, const char* category)
    {
        t_object* r = nullptr;
        objdata_getobjectbynameincategory(sym(category), sym(name), &r);
        return reinterpret_cast<t_dictionary*>(r);
    }

    // Answers "(none)" for a null record as well as for a key that cannot be read as a symbol, so
    // a table of cases can state that a field is absent.
    static std::string text(t_dictionary* d, const char* key)
    {
        t_symbol* s = nullptr;
        return d && dictionary_getsym(d, sym(key), &s) == 0 ? s->name : "(none)";
    }

    // Starts from -1 so that a missing record differs from one whose flags are 0.
    static long flags(t_dictionary* d)
    {
        t_atom_long f = -1;
        if (d)
            dictionary_getlong(d, sym("flags"), &f);
        return (long)f;
    }

    // "category: a b c" for each category of a filter, in walking order.
    static Names walk(t_hashtab* table)
    {
        Names out;
        // A hash table has no order to compare, so the walk goes through the sorted list of its
        // categories.
        for (t_objcategory* c : objdata_sortedcategories(table)) {
            std::string line = std::string(c->name->name) + ":";
            for (long i = 0; i < (long)linklist_getsize(c->objects); i++) {
                t_symbol* name = nullptr;
                dictionary_getsym(static_cast<t_dictionary*>(linklist_getindex(c->objects, i)),
                                  sym("name"), &name);
                line += std::string(" ") + name->name;
            }
            out.push_back(line);
        }
        return out;
    }

    static long keep_all(void*, t_symbol*, t_symbol*, long, t_symbol*) { return 1; }
    // Nonzero keeps an object. Objects from the database pass and those found by a query kind
    // fail, which empties a query's category without touching the others.
    static long keep_none_of_queries(void*, t_symbol*, t_symbol*, long flags, t_symbol*)
    {
        return !(flags & OBJDATA_FLAG_QUERY);
    }
    // Lets "trigger" through by name because it is no member of Math after a load; that shows
    // where a filter places an object beyond the loaded lists.
    static long keep_math(void*, t_symbol* name, t_symbol*, long, t_symbol*)
    {
        return objdata_ismemberofcategory(name, sym("Math")) || name == sym("trigger");
    }

    SyslogCapture log_;
};

// Empty names stand for a category with no objects, whether or not it exists.
struct Listing {
    const char* category;
    Names names;
};

// "Unlisted" stops the walk at load; the filter skips only that exact name.
// A palette entry is listed under the palette's categories, not its own.
TEST_F(ObjData, CategoriesAreEnteredInNameOrderUpToTheFirstUnlisted)
{
    ASSERT_EQ(load("app"), 0);
    // Within a category the order ignores case: "abs", "acos", "Add", where byte order would put
    // "Add" first. Categories themselves are sorted by bytes when a filter is walked.
    const Listing cases[] = {
        {"Basic", {"print", "toggle", "trigger"}},
        {"Math", {"abs", "acos", "Add"}},
        {"Zeta", {"zed"}},
        {"alpha", {"al"}},
        {"Audio", {"ezdac~"}},
        {"Brelix", {"ezdac~"}},
        {"RuvUnlisted", {}},
        {"Unlisted", {}},
    };
    for (const Listing& c : cases)
        EXPECT_EQ(listed(c.category), c.names) << c.category;
    EXPECT_EQ(objdata_ismemberofcategory(sym("trigger"), sym("Math")), 0);
    EXPECT_EQ(log_.text(), "");
}

// What a record should hold after loading; "(none)" marks a field that must be absent, matching
// what text() answers.
struct RecordCase {
    const char* name;
    const char* category;
    long flags;
    const char* action;
    const char* caption;
    const char* pic;
};

TEST_F(ObjData, RecordsGainTheirNameFlagsAndPaletteFields)
{
    ASSERT_EQ(load("app"), 0);
    // The rows go from a record with all palette fields to one with none. Flags are compared
    // whole, 1 | 8 | 16 being 25, so one bit too many fails the row.
    const RecordCase cases[] = {
        {"ezdac~", "Audio", 1 | 8 | 16, "ezdac~ 1", "Dac", "ezdac.svg"},
        {"toggle", "Basic", 1, "(none)", "toggle", "(none)"},
        {"abs", "Math", 0, "(none)", "(none)", "(none)"},
    };
    for (const RecordCase& c : cases) {
        t_dictionary* d = record(c.name, c.category);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(text(d, "name"), c.name);
        EXPECT_EQ(flags(d), c.flags) << c.name;
        EXPECT_EQ(text(d, "palette_action"), c.action) << c.name;
        EXPECT_EQ(text(d, "palette_caption"), c.caption) << c.name;
        EXPECT_EQ(text(d, "pic"), c.pic) << c.name;
    }
    // The category that held "Unlisted" still set its flag.
    objdata_test_reset();
    ASSERT_EQ(load("app"), 0);
    // The object "hidden" is not in Zeta's loaded list, which holds only "zed", so record() could
    // not find it. The filter does show it, and its record is reached through that table.
    t_hashtab* all = objdata_performfilter(keep_all, nullptr, 0, 0, nullptr);
    t_objcategory* zeta = nullptr;
    ASSERT_EQ(hashtab_lookup(all, sym("Zeta"), (t_object**)&zeta), 0);
    for (long i = 0; i < (long)linklist_getsize(zeta->objects); i++) {
        auto* d = static_cast<t_dictionary*>(linklist_getindex(zeta->objects, i));
        if (text(d, "name") == "hidden")
            EXPECT_EQ(flags(d), 8);
    }
    object_free(all);
}

// The application's file wins over packages, and earlier packages over
// later ones; only files whose names hold "obj-qlookup.json" are read.
TEST_F(ObjData, PackagesAddOnlyObjectsNotYetKnown)
{
    ASSERT_EQ(load("app", {"one", "two"}), 0);
    const Listing cases[] = {
        {"Math", {"abs", "acos", "Add"}},
        {"Zeta", {"later", "zed"}},
        {"Basic", {"pkgdial", "print", "toggle", "trigger"}},
    };
    for (const Listing& c : cases)
        EXPECT_EQ(listed(c.category), c.names) << c.category;
    // The digest tells which file a record came from: the name alone would be the same if a
    // package had replaced the application's record.
    EXPECT_EQ(text(record("abs", "Math"), "digest"), "Absolute value");
    t_dictionary* dial = record("pkgdial", "Basic");
    EXPECT_EQ(text(dial, "digest"), "A package's dial");
    EXPECT_EQ(text(dial, "palette_caption"), "Dial");
    EXPECT_EQ(text(dial, "pic"), "dial.svg");
    EXPECT_EQ(flags(dial), 1);
    EXPECT_EQ(record("txtobj", "Basic"), nullptr);
}

TEST_F(ObjData, AFilterWalksBasicFirstThenByteOrderAndSkipsOnlyUnlisted)
{
    ASSERT_EQ(load("app"), 0);
    t_hashtab* table = objdata_performfilter(keep_math, nullptr, 0, 0, nullptr);
    // Only "Basic" lists "trigger" after a load, yet the filter shows it under Math too: a filter
    // places an object by its record's categories, not by the lists made at load.
    EXPECT_EQ(walk(table), (Names{"Basic: trigger", "Math: abs acos Add trigger"}));
    // The caller frees the table. The database stays whole, as the next filter shows.
    object_free(table);
    table = objdata_performfilter(keep_all, nullptr, 0, 0, nullptr);
    Names names;
    for (t_objcategory* c : objdata_sortedcategories(table))
        names.push_back(c->name->name);
    // Basic is moved to the front and the rest follow by bytes, so capitals come before "alpha".
    // "RuvUnlisted" stays, since only the exact name "Unlisted" is left out.
    EXPECT_EQ(names, (Names{"Basic", "Audio", "Brelix", "Math", "RuvUnlisted", "Zeta", "alpha"}));
    object_free(table);
}

// A query kind of the test's own: fixed results, one label.
struct t_fakekind {
    // Comes first so that a pointer to the kind can be used as a pointer to an object.
    t_object ob;
};
// Made on the first call of fakekind() and kept, so that the class is registered once in the
// process.
t_class* s_fakekind = nullptr;

// Both arrays are allocated here and no pointer to them is kept, so they pass to the caller. The
// names are given in reverse order on purpose: "apatch" can come first in the category only if the
// results are sorted.
void fakekind_execute(t_fakekind*, long* count, t_symbol*** names, t_symbol*** roles)
{
    *count = 2;
    *names = reinterpret_cast<t_symbol**>(sysmem_newptr(2 * sizeof(t_symbol*)));
    *roles = reinterpret_cast<t_symbol**>(sysmem_newptr(2 * sizeof(t_symbol*)));
    (*names)[0] = sym("zpatch");
    (*names)[1] = sym("apatch");
    (*roles)[0] = (*roles)[1] = sym("patcher");
}

// The label becomes the name of the category that holds the results.
void fakekind_getlabel(t_fakekind*, t_symbol** label) { *label = sym("Patchers"); }

t_object* fakekind()
{
    if (!s_fakekind) {
        s_fakekind = class_new("objdata_test_kind", nullptr, nullptr, sizeof(t_fakekind), nullptr, 0);
        class_addmethod(s_fakekind, (method)fakekind_execute, "execute", A_CANT, 0);
        class_addmethod(s_fakekind, (method)fakekind_getlabel, "getlabel", A_CANT, 0);
        class_register(sym("nobox"), s_fakekind);
    }
    return static_cast<t_object*>(object_alloc(s_fakekind));
}

TEST_F(ObjData, QueryResultsBecomeOneCategoryOnlyWhenKept)
{
    ASSERT_EQ(load("app"), 0);
    t_object* kind = fakekind();
    // The first two cases both run the kind and differ only in the filter; the third would keep
    // everything but does not ask for kinds, so no category may appear.
    struct Case {
        const char* what;
        t_objdata_filterfn filter;
        long flags;
        bool listed;
    } cases[] = {
        {"kept", keep_all, OBJDATA_FILTER_KINDS, true},
        {"all rejected", keep_none_of_queries, OBJDATA_FILTER_KINDS, false},
        {"no second phase", keep_all, 0, false},
    };
    for (const Case& c : cases) {
        // The kinds are passed as an array with its length, here one. They remain the caller's:
        // the same object serves all three cases and is freed after the loop.
        t_hashtab* table = objdata_performfilter(c.filter, nullptr, c.flags, 1, &kind);
        t_object* found = nullptr;
        // A lookup that succeeds but gives null also counts as no category.
        bool has = hashtab_lookup(table, sym("Patchers"), &found) == 0 && found;
        EXPECT_EQ(has, c.listed) << c.what;
        if (has) {
            auto* patchers = reinterpret_cast<t_objcategory*>(found);
            ASSERT_EQ(linklist_getsize(patchers->objects), 2);
            auto* first = static_cast<t_dictionary*>(linklist_getindex(patchers->objects, 0));
            EXPECT_EQ(text(first, "name"), "apatch");
            EXPECT_EQ(text(first, "rolename"), "patcher");
            EXPECT_EQ(flags(first), 2);
        }
        object_free(table);
    }
    object_free(kind);
}

TEST_F(ObjData, AddingToACategoryNeverMakesOneAndReachesThePaletteEntry)
{
    ASSERT_EQ(load("app"), 0);
    // One call names an unknown category and the other an unknown object. Neither may change
    // anything, and the category must not come into being.
    objdata_addobjecttocategory(sym("abs"), sym("Nowhere"));
    objdata_addobjecttocategory(sym("nothing"), sym("Basic"));
    t_objcategory* none = nullptr;
    EXPECT_NE(objdata_lookupcategory(sym("Nowhere"), &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(listed("Basic"), (Names{"print", "toggle", "trigger"}));
    // Added twice on purpose: duplicates are not filtered out, and each copy goes to its place by
    // name, so "toggle" stands twice before "zed".
    objdata_addobjecttocategory(sym("toggle"), sym("Zeta"));
    objdata_addobjecttocategory(sym("toggle"), sym("Zeta"));
    EXPECT_EQ(listed("Zeta"), (Names{"toggle", "toggle", "zed"}));
    t_hashtab* table = objdata_performfilter(keep_all, nullptr, 0, 0, nullptr);
    Names walked = walk(table);
    // The filter's list also has "hidden", which the loaded list lacks, so the additions are
    // looked for in a full line of the walk.
    EXPECT_NE(std::find(walked.begin(), walked.end(), "Zeta: hidden toggle toggle zed"),
              walked.end());
    object_free(table);
}

TEST_F(ObjData, BadgesAreKeptByCategoryAndFoundByClass)
{
    EXPECT_EQ(objdata_getcategorybadge(sym("Math")), nullptr);
    objdata_setcategorybadge(sym("Math"), sym("one.svg"));
    EXPECT_EQ(objdata_getcategorybadge(sym("Math")), sym("one.svg"));
    // Without a database a badge is kept but lists no class.
    EXPECT_EQ(objdata_classcategorybadge(sym("abs")), nullptr);
    ASSERT_EQ(load("app"), 0);
    objdata_setcategorybadge(sym("Math"), sym("two.svg"));
    EXPECT_EQ(objdata_getcategorybadge(sym("Math")), sym("two.svg"));
    EXPECT_EQ(objdata_classcategorybadge(sym("abs")), sym("two.svg"));
    // "print" is in Basic, which has no badge, so Math's badge does not reach it.
    EXPECT_EQ(objdata_classcategorybadge(sym("print")), nullptr);
}

TEST_F(ObjData, TheHooksAreBoundOnceLoaded)
{
    // The functions are published through the "thing" field of a symbol, which is null until a
    // load succeeds. That field holds an object pointer, so it passes through void* before it is
    // cast to a function type.
    EXPECT_EQ(gensym("objdata_ismemberofcategory")->thing, nullptr);
    ASSERT_EQ(load("app"), 0);
    auto member = reinterpret_cast<long (*)(t_symbol*, t_symbol*)>(
        reinterpret_cast<void*>(gensym("objdata_ismemberofcategory")->thing));
    auto badge = reinterpret_cast<t_symbol* (*)(t_symbol*)>(
        reinterpret_cast<void*>(gensym("objdata_getcategorybadge")->thing));
    ASSERT_NE(member, nullptr);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(member(sym("abs"), sym("Math")), 1);
    objdata_setcategorybadge(sym("Math"), sym("m.svg"));
    EXPECT_EQ(badge(sym("Math")), sym("m.svg"));
}

// Values of the wrong type are logged and skipped; the rest loads.
TEST_F(ObjData, WrongTypesAreSkippedAndWhatIsSoundLoads)
{
    ASSERT_EQ(load("bad"), 0);
    EXPECT_EQ(listed("Basic"), (Names{"oddnames", "oddpalette", "sound"}));
    EXPECT_EQ(listed("Math"), (Names{"mixed"}));
    // One line for each bad value, not for each record: "mixed" is reported twice and still enters
    // Math through its sound value.
    EXPECT_EQ(log_.text(),
              "number has an empty category\n"
              "text has an empty category\n"
              "mixed has an empty category\n"
              "mixed has an empty category\n");
    t_dictionary* odd = record("oddnames", "Basic");
    // A caption that cannot be used gives way to the object's own name, while a bad action leaves
    // the field out.
    EXPECT_EQ(text(odd, "palette_caption"), "oddnames");
    EXPECT_EQ(text(odd, "palette_action"), "(none)");
    EXPECT_EQ(flags(record("oddpalette", "Basic")), 0);
    t_hashtab* table = objdata_performfilter(keep_all, nullptr, 0, 0, nullptr);
    EXPECT_EQ(walk(table), (Names{"Basic: oddnames oddpalette sound", "Math: mixed"}));
    object_free(table);
}

TEST_F(ObjData, AFileThatIsNoDictionaryLoadsNothing)
{
    EXPECT_EQ(load("notdict"), -1);
    EXPECT_EQ(log_.text(), "no obj-qlookup.json in your interfaces folder\n");
    // After a failed load each entry point has to work without a database: the filter gives null
    // instead of an empty table, the categories give an error, adding does nothing and the hooks
    // stay unbound.
    EXPECT_EQ(objdata_performfilter(keep_all, nullptr, 0, 0, nullptr), nullptr);
    t_linklist* list = nullptr;
    EXPECT_EQ(objdata_getcategories(&list), -1);
    objdata_addobjecttocategory(sym("abs"), sym("Math"));
    EXPECT_EQ(gensym("objdata_ismemberofcategory")->thing, nullptr);
}

}  // namespace

namespace {

// The file the application ships: every record sound, every picture there.
TEST_F(ObjData, TheShippedFileLoadsWithoutComplaintAndItsPicturesExist)
{
    std::string folder = std::string(KIV_TEST_APP_DIR) + "/interfaces";
    t_linklist* none = linklist_new();
    ASSERT_EQ(objdata_load(posix_folder_id(folder), none), 0);
    object_free(none);
    EXPECT_EQ(log_.text(), "");
    t_hashtab* table = objdata_performfilter(keep_all, nullptr, 0, 0, nullptr);
    ASSERT_NE(table, nullptr);
    long pictures = 0;
    // Goes through every category a filter shows, so an object in two categories has its picture
    // looked up twice and "pictures" counts entries, not files.
    for (t_objcategory* c : objdata_sortedcategories(table))
        for (long i = 0; i < (long)linklist_getsize(c->objects); i++) {
            std::string pic = text(static_cast<t_dictionary*>(linklist_getindex(c->objects, i)),
                                   "pic");
            // Records without a picture are passed over; the count below keeps the loop from
            // succeeding without having looked at one file.
            if (pic == "(none)")
                continue;
            pictures++;
            struct stat st {};
            // Picture names are relative to the interfaces folder, and stat gives 0 when the file
            // is there.
            EXPECT_EQ(stat((folder + "/" + pic).c_str(), &st), 0) << pic;
        }
    EXPECT_GT(pictures, 0);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the line begins with "Basic:".
    EXPECT_EQ(walk(table).front().rfind("Basic:", 0), 0u);
    object_free(table);
    EXPECT_NE(record("newobj", "Basic"), nullptr);
}

}  // namespace
