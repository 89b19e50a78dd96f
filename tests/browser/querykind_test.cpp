// querykind_test.cpp: the query kinds over a file database of tagged
// patchers, and the files a box would accept by its drag roles.

#include <cstdint>
#include <string>
#include <vector>

#include "browser/browser_db_fixture.h"
#include "browser/querykind.h"
#include "kiv/classes.h"
#include "kiv/jdrag.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"

namespace {

using Names = std::vector<std::string>;

// The fixture writes the patchers, but each test calls start() itself. That leaves room to add
// folders and search paths before the database first reads the files, or to leave the store off.
class QueryKinds : public BrowserDb {
protected:
    void SetUp() override
    {
        BrowserDb::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before files are written into a fixture that was not set up.
        if (IsSkipped())
            return;
        patcher("search/a_midi.kivpat", "midi abstraction");
        patcher("search/b_midi.kivpat", "midi");
        patcher("search/c_abs.kivpat", "abstraction");
        patcher("search/d_abs.kivpat", "abstraction ruv");
        patcher("search/e_bp.kivpat", "bpatcher");
        patcher("search/f_vog.kivpat", "dsp vog");
        patcher("search/g_bp.kivpat", "bpatcher");
        patcher("search/h_plain.kivpat", "");
        tree_.folder("search/more");
        // A second file with the same name and tag as search/c_abs.kivpat. The pair "c_abs
        // patcher" must still be listed once, so the nine files give eight names.
        patcher("search/more/c_abs.kivpat", "abstraction");
    }

    // "name role" of each pair a kind of the table answers.
    static Names run(const std::string& kindname)
    {
        // Builds the table anew for each call and finds the kind by its position in kLabels, not
        // by asking the kind. A name that kLabels does not hold gives an empty list.
        t_linklist* kinds = nullptr;
        querykind_init(&kinds);
        Names out;
        for (size_t i = 0; i < kLabels.size(); i++) {
            if (kLabels[i].first != kindname)
                continue;
            auto* kind = static_cast<t_object*>(linklist_getindex(kinds, (long)i));
            // With -1 the loop below does not run if the kind leaves the count unwritten.
            long count = -1;
            t_symbol** names = nullptr;
            t_symbol** roles = nullptr;
            object_method(kind, gensym("execute"), &count, &names, &roles);
            for (long k = 0; k < count; k++)
                out.push_back(std::string(names[k]->name) + " " + roles[k]->name);
            // The two arrays belong to the caller. The symbols in them are shared and must not be
            // freed.
            sysmem_freeptr(names);
            sysmem_freeptr(roles);
        }
        object_free(kinds);
        return out;
    }

    // Asks by role name and reads the result's first two columns, name and role. With usekinds at
    // 0, a role that is also a kind's name is taken as a plain role.
    static Names generic(const std::string& role, long usekinds)
    {
        t_object* r = nullptr;
        Names out;
        // The failure message shows only the first 40 characters, since one case passes a role of
        // five thousand.
        EXPECT_EQ(querykind_dogeneric(&r, role.c_str(), usekinds), 0) << role.substr(0, 40);
        for (long i = 0; i < db_result_numrecords(r); i++)
            out.push_back(std::string(db_result_string(r, i, 0)) + " " + db_result_string(r, i, 1));
        // A query may leave the result null, so it is freed only when there is one.
        if (r)
            object_free(r);
        return out;
    }

    static const std::vector<std::pair<std::string, const char*>> kLabels;
};

// The order has to match the table's, because run() uses the position here as the index there. The
// first text is the name the tests use, and the second is the label the kind must answer.
const std::vector<std::pair<std::string, const char*>> QueryKinds::kLabels = {
    {"patcher", "Patchers"},
    {"bpatchers", "Bpatchers"},
    {"abstractions", "Abstractions"},
    {"pfft_abstractions", "pfft~ Abstractions"},
    {"poly_abstractions", "poly~ Abstractions"},
    {"midi_abstractions", "MIDI Abstractions"},
    {"ruv_abstractions", "Audio Abstractions"},
    {"brx_abstractions", "Brelix Abstractions"},
    {"dsp_vog", "vog~ Patchers"},
    {"brx_vog", "brx.vog Patchers"},
};

TEST_F(QueryKinds, TheTableHoldsTheTenKindsInOrderWithTheirLabels)
{
    start();
    t_linklist* kinds = nullptr;
    querykind_init(&kinds);
    // This has to stop the test if it fails: the loop below takes an entry of the table for each
    // label and would otherwise run past a shorter list.
    ASSERT_EQ(linklist_getsize(kinds), (long)kLabels.size());
    for (long i = 0; i < (long)kLabels.size(); i++) {
        t_symbol* label = nullptr;
        object_method(static_cast<t_object*>(linklist_getindex(kinds, i)), gensym("getlabel"),
                      &label);
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->name, kLabels[i].second) << i;
    }
    object_free(kinds);
}

// The pairs are listed in the order the kind must return them, since the comparison is of whole
// lists.
struct KindCase {
    const char* kind;
    Names pairs;
};

// Each pair once, ordered by name; the two-tag kinds keep only objects
// carrying both tags.
TEST_F(QueryKinds, EachKindListsTheDistinctPairsItsTagsSelect)
{
    start();
    const KindCase cases[] = {
        {"patcher",
         {"a_midi patcher", "b_midi patcher", "c_abs patcher", "d_abs patcher", "e_bp patcher",
          "f_vog patcher", "g_bp patcher", "h_plain patcher"}},
        {"bpatchers", {"e_bp patcher", "g_bp patcher"}},
        {"abstractions", {"a_midi patcher", "c_abs patcher", "d_abs patcher"}},
        {"midi_abstractions", {"a_midi patcher"}},
        {"ruv_abstractions", {"d_abs patcher"}},
        {"brx_abstractions", {}},
        {"dsp_vog", {"f_vog patcher"}},
        {"pfft_abstractions", {}},
    };
    // For the two-tag kinds, a_midi carries both midi and abstraction and is found. b_midi has
    // only the first tag and c_abs only the second, so midi_abstractions lists neither.
    for (const KindCase& c : cases)
        EXPECT_EQ(run(c.kind), c.pairs) << c.kind;
}

// One question for generic(): the role, whether names of kinds count, and the pairs it must
// return.
struct RoleCase {
    const char* what;
    std::string role;
    long usekinds;
    Names pairs;
};

// A role name goes to the statement as a bound value: quotes and wildcards
// match themselves, and a long one is neither refused nor cut.
TEST_F(QueryKinds, RoleNamesAreBoundAndNamesOfKindsRunTheirKinds)
{
    start();
    sql("INSERT INTO roles (rolename, show_suffix) VALUES (?, 0)", {"o'brien"});
    sql("INSERT INTO roles (rolename, show_suffix) VALUES (?, 0)", {"audiofile"});
    // This takes h_plain out of the patcher role, which is why the generic question for "patcher"
    // below finds seven names and not eight.
    sql("UPDATE objects SET role_id_ext = (SELECT role_id FROM roles WHERE rolename = ?) "
        "WHERE name = ?",
        {"o'brien", "h_plain"});
    // Adds an object to e_bp's file under the role audiofile and with no tags, so it can be found
    // by its role and by no tag.
    sql("INSERT INTO objects (file_id_ext, name, role_id_ext, flags) SELECT file_id_ext, ?, "
        "(SELECT role_id FROM roles WHERE rolename = ?), 0 FROM objects WHERE name = ?",
        {"loop.aif", "audiofile", "e_bp"});
    const RoleCase cases[] = {
        {"a role no kind carries", "audiofile", 1, {"loop.aif audiofile"}},
        {"a kind's name with the kinds", "bpatchers", 1, {"e_bp patcher", "g_bp patcher"}},
        {"a kind's name without them", "bpatchers", 0, {}},
        {"the first kind is the generic question", "patcher", 1,
         {"a_midi patcher", "b_midi patcher", "c_abs patcher", "d_abs patcher", "e_bp patcher",
          "f_vog patcher", "g_bp patcher"}},
        {"a quote", "o'brien", 1, {"h_plain o'brien"}},
        {"a quote that would close the text", "x' OR '1'='1", 1, {}},
        {"a wildcard", "%", 1, {}},
        {"five thousand characters", std::string(5000, 'r'), 1, {}},
    };
    // The quote case shows what binding does: pasted into the statement, x' OR '1'='1 would be
    // true for every row, but as a bound value it is one odd role name that nothing carries.
    for (const RoleCase& c : cases)
        EXPECT_EQ(generic(c.role, c.usekinds), c.pairs) << c.what;
}

// A file gone from disk keeps its rows until orphans are flushed; its
// objects are left out unless they carry the flag of value 2.
TEST_F(QueryKinds, ObjectsOfInvalidFilesAreLeftOutUnlessFlagged)
{
    start();
    // Only the file's row is changed and its objects stay in the store, so the shorter list comes
    // from the query and not from missing rows.
    sql("UPDATE files SET validity = -1 WHERE filename = ?", {"d_abs.kivpat"});
    EXPECT_EQ(run("abstractions"), (Names{"a_midi patcher", "c_abs patcher"}));
    sql("UPDATE objects SET flags = 2 WHERE name = ?", {"d_abs"});
    EXPECT_EQ(run("abstractions"), (Names{"a_midi patcher", "c_abs patcher", "d_abs patcher"}));
    // 8 is not zero but does not contain 2, so the object is left out again. Having some flag set
    // is not enough.
    sql("UPDATE objects SET flags = 8 WHERE name = ?", {"d_abs"});
    EXPECT_EQ(run("abstractions"), (Names{"a_midi patcher", "c_abs patcher"}));
}

// Kinds of any role list one object name once per role it is found with.
TEST_F(QueryKinds, OneNameWithTwoRolesIsListedTwice)
{
    start();
    // The new object shares f_vog's file and name and differs only by its role. It starts without
    // tags, so the kind would not find it yet.
    sql("INSERT INTO objects (file_id_ext, name, role_id_ext, flags) SELECT file_id_ext, name, "
        "(SELECT role_id FROM roles WHERE rolename = ?), 0 FROM objects WHERE name = ?",
        {"helpfile", "f_vog"});
    // dsp_vog wants both tags, so both are added. The role in the condition picks the new object
    // alone; by name alone, the patcher object would get its tags a second time.
    for (const char* tag : {"dsp", "vog"})
        sql("INSERT INTO metadata (object_id_ext, class, data, object_name) SELECT object_id, "
            "'tag', ?, name FROM objects WHERE name = ? AND role_id_ext = (SELECT role_id FROM "
            "roles WHERE rolename = ?)",
            {tag, "f_vog", "helpfile"});
    // The names are equal, so the role decides the order: helpfile before patcher.
    EXPECT_EQ(run("dsp_vog"), (Names{"f_vog helpfile", "f_vog patcher"}));
}

// What the user added and what a same-named file elsewhere gave are not
// the file's own to take back when it is harvested again.
TEST_F(QueryKinds, TagsTheFileDidNotGiveSurviveItsReharvest)
{
    tree_.folder("other");
    // The third c_abs file is the only one tagged poly, and the two under search have only
    // abstraction. It is written and its folder added before start(), so the first pass reads all
    // three.
    patcher("other/c_abs.kivpat", "poly");
    add_search(tree_.path("other"));
    start();
    // Stands for a tag added by the user. b_midi's file says only midi, so only this entry makes
    // it a MIDI abstraction.
    message(pathcache_addmetadata, {"b_midi", "patcher", "tag", "abstraction"});
    ASSERT_EQ(run("midi_abstractions"), (Names{"a_midi patcher", "b_midi patcher"}));
    // No single c_abs file has both tags. The name is found because tags from files of the same
    // name count together.
    EXPECT_EQ(run("poly_abstractions"), (Names{"c_abs patcher"}));
    // The tags are the same as before, but the extra "x" changes the text, so the file is
    // harvested again. The tags it gave are then replaced, and the added abstraction has to
    // remain.
    touch_and_pass("search/b_midi.kivpat",
                   "{\"patcher\": {\"tags\": \"midi\", \"boxes\": [], \"x\": 1}}");
    touch_and_pass("search/c_abs.kivpat",
                   "{\"patcher\": {\"tags\": \"abstraction\", \"boxes\": [], \"x\": 1}}");
    // Both answers must match those from before the two files were read again.
    EXPECT_EQ(run("midi_abstractions"), (Names{"a_midi patcher", "b_midi patcher"}));
    EXPECT_EQ(run("poly_abstractions"), (Names{"c_abs patcher"}));
}

// A kind made by a list's category name alone answers "get" with that
// category's question; other names, and a store that is off, answer
// non-zero and leave the arrays as they were.
TEST_F(QueryKinds, AKindMadeByACategoryNameAnswersGet)
{
    // A case says whether the store is running, whether the call must fail, and what it finds.
    // "ruv abstractions" with a space is a category's name, unlike "ruv_abstractions", which names
    // a kind.
    struct Case {
        const char* name;
        bool start;
        long err;  // 0, or non-zero
        Names found;
    };
    const Case cases[] = {
        {"midi", true, 0, {"a_midi patcher", "b_midi patcher"}},
        {"abstractions", true, 0, {"a_midi patcher", "c_abs patcher", "d_abs patcher"}},
        {"ruv abstractions", true, 0, {"d_abs patcher"}},
        {"dsp code generator", true, 0, {"f_vog patcher"}},
        {"patchers", true, 0,
         {"a_midi patcher", "b_midi patcher", "c_abs patcher", "d_abs patcher", "e_bp patcher",
          "f_vog patcher", "g_bp patcher", "h_plain patcher"}},
        {"navo", true, 0, {}},
        {"bpatchers", true, 1, {}},  // a kind's name, but no category's
        {"midi", false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.start ? "" : ", store off"));
        // The cases share one store. The first starts it, the later ones find the ready symbol
        // bound to an object and go on, and the last case closes it.
        if (c.start && !gensym("###KIV_DB_READY###")->thing)
            start();
        if (!c.start)
            pathcache_test_close();
        t_object* kind = querykind_new(gensym(c.name), nullptr, nullptr, nullptr);
        ASSERT_NE(kind, nullptr);
        long count = -1;
        // Both outputs first point at this local array, so the test can tell whether a call
        // without results replaced the pointers.
        t_symbol* kept[1] = {gensym("kept")};
        t_symbol** names = kept;
        t_symbol** roles = kept;
        long err = (long)(intptr_t)object_method(kind, gensym("get"), &count, &names, &roles);
        // Only zero or non-zero is compared, so the 1 in the table stands for any error.
        EXPECT_EQ(err != 0, c.err != 0);
        Names out;
        for (long k = 0; k < count; k++)
            out.push_back(std::string(names[k]->name) + " " + roles[k]->name);
        EXPECT_EQ(out, c.found);
        // Freed only when results came back. Otherwise the pointers still lead to the local array,
        // which must not be passed to sysmem_freeptr.
        if (count > 0) {
            sysmem_freeptr(names);
            sysmem_freeptr(roles);
        } else {
            EXPECT_EQ(names, kept);
            EXPECT_EQ(roles, kept);
        }
        object_free(kind);
    }
}

// start() is not called here, so the store is off from beginning to end. The table is still a real
// list that has to be freed; it only has no entries.
TEST_F(QueryKinds, WithTheStoreOffTheTableIsEmptyAndQueriesFail)
{
    t_linklist* kinds = nullptr;
    querykind_init(&kinds);
    EXPECT_EQ(linklist_getsize(kinds), 0);
    object_free(kinds);
    t_object* r = nullptr;
    // The failure is reported by -1, and the result pointer stays null, so there is nothing to
    // free.
    EXPECT_EQ(querykind_dogeneric(&r, "patcher", 1), -1);
    EXPECT_EQ(r, nullptr);
    t_object* kind = querykind_new(gensym("patcher"), gensym("Patchers"), querykind_generic, nullptr);
    long count = -1;
    t_symbol** names = nullptr;
    object_method(kind, gensym("execute"), &count, &names, nullptr);
    // execute writes 0 over the -1, so a caller that loops up to the count is right even without a
    // store. The roles output may be null in this call.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    object_free(kind);
}

// A box that accepts files of the roles it names when asked.
struct t_dropbox {
    t_object ob;
    long roles;  // 0 none, 1 the two below, 2 two roles that find nothing
};
t_class* s_dropbox = nullptr;

// Asks about two roles and adds a message for each one that matches. The two checks are
// independent, and their order is the order in which the files are listed: "read" before "open".
long dropbox_acceptsdrag(t_dropbox* x, t_object* drag, t_object*)
{
    const char* first = x->roles == 1 ? "abstractions" : "poly_abstractions";
    const char* second = x->roles == 1 ? "bpatchers" : "brx_vog";
    if (jdrag_matchdragrole(drag, gensym(first), 0))
        jdrag_add(drag, &x->ob, gensym("read"), "Read", nullptr);
    if (jdrag_matchdragrole(drag, gensym(second), 0))
        jdrag_add(drag, &x->ob, gensym("open"), "Open", nullptr);
    return 1;
}

t_object* dropbox(long roles)
{
    // The class is registered at the first call and reused by later ones, since the cases make a
    // new box each.
    if (!s_dropbox) {
        s_dropbox = class_new("querykind_test_dropbox", nullptr, nullptr, sizeof(t_dropbox),
                              nullptr, 0);
        class_addmethod(s_dropbox, (method)dropbox_acceptsdrag, "acceptsdrag_unlocked", A_CANT,
                        0);
        class_register(gensym("nobox"), s_dropbox);
    }
    auto* x = static_cast<t_dropbox*>(object_alloc(s_dropbox));
    x->roles = roles;
    return &x->ob;
}

struct DragCase {
    const char* what;
    long roles;
    long count;
    Names pairs;  // "name message"
    bool untouched;
};

// The first case finds three abstractions and two bpatchers, five pairs in all, with each role's
// files kept together instead of being sorted by name across both.
TEST_F(QueryKinds, DragFilesFollowTheRolesInOrderWithTheirMessages)
{
    start();
    const DragCase cases[] = {
        {"two roles finding 3 and 2", 1, 5,
         {"a_midi read", "c_abs read", "d_abs read", "e_bp open", "g_bp open"}, false},
        {"two roles finding nothing", 2, 0, {}, false},
    };
    for (const DragCase& c : cases) {
        t_object* box = dropbox(c.roles);
        long count = -1;
        t_symbol** names = nullptr;
        t_symbol** messages = nullptr;
        EXPECT_EQ(querykind_getdragfiles(box, 25, &count, &names, &messages), 0);
        EXPECT_EQ(count, c.count) << c.what;
        Names got;
        for (long i = 0; i < count; i++)
            got.push_back(std::string(names[i]->name) + " " + messages[i]->name);
        EXPECT_EQ(got, c.pairs) << c.what;
        // A box that asked but found nothing gets a count of 0 and null arrays. This differs from
        // a box that answers no inquiry, whose outputs are not touched.
        if (!count) {
            EXPECT_EQ(names, nullptr) << c.what;
            EXPECT_EQ(messages, nullptr) << c.what;
        }
        sysmem_freeptr(names);
        sysmem_freeptr(messages);
        object_free(box);
    }
}

TEST_F(QueryKinds, ABoxThatAnswersNoInquiryLeavesTheOutputsAsTheyWere)
{
    start();
    // A plain list object has no method for accepting drags, so it stands in for a box that cannot
    // be asked.
    auto* plain = static_cast<t_object*>(object_new(gensym("nobox"), gensym("linklist")));
    long count = 7;
    t_symbol* mine[1] = {gensym("mine")};
    t_symbol** names = mine;
    t_symbol** messages = mine;
    EXPECT_EQ(querykind_getdragfiles(plain, 25, &count, &names, &messages), 0);
    // The call succeeds with 0 and the count keeps its old 7, so a caller cannot learn from the
    // result alone whether the outputs were written. The pointers still lead to the local array
    // and are not freed here.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(names, mine);
    EXPECT_EQ(messages, mine);
    object_free(plain);
}

}  // namespace
