// completion_test.cpp: the object box's name completion: caret modes, name
// replacement, file-database queries through the "ezquery" bundle on a
// fixture database (literal "%", "_", "?", quotes and ";", case, history
// order), a missing or damaged database, and domain patchers.

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/temp_tree.h"
#include "files/userhistory_internal.h"
#include "kiv/kernel.h"
#include "kiv/object_attributes.h"
#include "kiv/pathlists.h"
#include "patcher/objectbox_completion.h"
#include "patcher/test_patcher.h"
#include "support/bundle_host.h"
#include "support/post_capture.h"

namespace {

// Mode 0 means the caret is still in the name, 1 past it, and 2 past it in a text that has an "@"
// argument. The "@" need not lie before the caret: in "metro 100 @active 1" caret 6 stands at
// "100" and still gives 2. Caret 5 is the edge: 1 in "metro 100", where more text follows, but 0
// in "metro", where the text ends there.
TEST(Completion, TokenModeFollowsTheCaret)
{
    struct {
        const char* text;
        long caret;
        long mode;
    } cases[] = {
        {"metro 100", 2, 0},        {"metro 100", 5, 1},        {"metro 100", 9, 1},
        {"metro", 5, 0},            {"  metro 100", 4, 0},      {"metro 100 @active 1", 6, 2},
        {"metro @active 1", 9, 2},  {"metro 1 2 3", 7, 1},
    };
    for (auto& c : cases) {
        const char* start = nullptr;
        EXPECT_EQ(objectbox_tokenmode(c.text, c.caret, &start), c.mode) << c.text << " " << c.caret;
        // The start must point at the name itself, past leading blanks; for "  metro 100" an
        // unskipped start would read a space here.
        EXPECT_EQ(*start, 'm');
    }
}

// Just the first word is exchanged: "met 100 @a 1" keeps " 100 @a 1". Leading blanks go, and an
// empty text becomes the bare name.
TEST(Completion, ReplacingTheNameKeepsTheArguments)
{
    struct {
        const char* text;
        const char* expect;
    } cases[] = {{"met 100 @a 1", "metro 100 @a 1"}, {"  me", "metro"}, {"", "metro"}};
    for (auto& c : cases) {
        char* out = nullptr;
        // Both begin at -1, so a call that leaves them unset fails below. The expected 5 and 5 is
        // an empty selection right after "metro", which has five letters.
        long s = -1, e = -1;
        EXPECT_EQ(objectbox_replacenametext("metro", c.text, &out, &s, &e), 5);
        ASSERT_TRUE(out);
        EXPECT_STREQ(out, c.expect);
        EXPECT_EQ(s, 5);
        EXPECT_EQ(e, 5);
        // The returned text belongs to the caller, who frees it with the sysmem allocator.
        sysmem_freeptr(out);
    }
}

// A file database of the four tables the queries read.
void make_database(const std::string& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The names come in near pairs, so a wrong match shows: "metro" and "Metro" differ in case
    // alone, "aXb" fits "a%b" and "a_b" if those are read as patterns, and "qzr" does the same for
    // "q?r". Only "metro" (5) and "kmetronome" (9) have a usage count above 0.
    const char* sql =
        "CREATE TABLE files (file_id INTEGER PRIMARY KEY, validity INTEGER);"
        "CREATE TABLE roles (role_id INTEGER PRIMARY KEY, rolename TEXT);"
        "CREATE TABLE objects (object_id INTEGER PRIMARY KEY, file_id_ext INTEGER, name TEXT, "
        "role_id_ext INTEGER, typed_usage_count INTEGER, flags INTEGER);"
        "CREATE TABLE metadata (object_id_ext INTEGER, class TEXT, data TEXT);"
        "INSERT INTO files VALUES (1, 1);"
        "INSERT INTO roles VALUES (1, 'object'), (2, 'patcher');"
        "INSERT INTO objects VALUES (1, 1, 'metro', 1, 5, 0), (2, 1, 'metrobox', 1, 0, 0), "
        "(3, 1, 'Metro', 1, 0, 0), (4, 1, 'kmetronome', 1, 9, 0), (5, 1, 'a%b', 1, 0, 0), "
        "(6, 1, 'aXb', 1, 0, 0), (7, 1, 'a_b', 1, 0, 0), (8, 1, 'q?r', 1, 0, 0), "
        "(9, 1, 'qzr', 1, 0, 0), (10, 1, 'mypatch', 2, 0, 0), (11, 1, 'timer', 1, 0, 0);"
        "INSERT INTO metadata VALUES (1, 'description', 'output a bang at intervals'), "
        "(11, 'tag', 'timing'), (10, 'tag', 'abstraction'), (10, 'description', 'timing helper'), "
        "(2, 'tag', 'clock'), (3, 'tag', 'clock'), (4, 'tag', 'clock');";
    char* err = nullptr;
    // One call runs the whole script. The error text stays null on success, hence the check before
    // it is streamed.
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(db);
}

// Gives each test a fresh database file, the query object pointed at it and a "metro 100" box to
// ask through.
class CompletionDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown still runs after a skip, so it has to cope with a search path that was never
        // added.
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the ezquery bundle";
        // The bundle's folder joins the search path before the query object is asked for, so that
        // its class can be found.
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_EZQUERY_BUNDLE_DIR, 0, 0), 0);
        // The history changes the order of the names, so it is emptied here and again in TearDown;
        // an entry left over would reorder the results of another test.
        userhistory_forget();
        file = tree.path("files.db3");
        make_database(file);
        query = objectbox_completionquery();
        ASSERT_TRUE(query) << "the ezquery class was not found";
        object_attr_setsym(query, gensym("filename"), gensym(file.c_str()));
        box = p.box("obj-1", "metro 100", 10, 10);
    }
    void TearDown() override
    {
        userhistory_forget();
        path_removenamed(0, KIV_EZQUERY_BUNDLE_DIR);
    }
    // Asks the box as the completion does and copies the answer into strings. Names and roles
    // arrive as parallel arrays of n symbols; the arrays are freed here, the symbols are not. With
    // no result n stays 0 and the loop is passed over.
    std::vector<std::string> names(const char* text, long mode,
                                   std::vector<std::string>* roles = nullptr)
    {
        long n = 0;
        t_symbol** ns = nullptr;
        t_symbol** rs = nullptr;
        object_method(box, gensym("autocompletion_query"), (void*)text, (void*)(t_ptr_int)mode, &n,
                      &ns, &rs);
        std::vector<std::string> out;
        for (long i = 0; i < n; i++) {
            out.push_back(ns[i]->name);
            if (roles)
                roles->push_back(rs[i]->name);
        }
        if (ns)
            sysmem_freeptr(ns);
        if (rs)
            sysmem_freeptr(rs);
        return out;
    }
    TempTree tree;
    std::string file;
    t_object* query = nullptr;
    TestPatcher p;
    t_object* box = nullptr;
};

using Names = std::vector<std::string>;

// "met" also begins "Metro" when case is ignored, but that row differs from "metro" in case alone
// and is dropped. "kmetronome" merely contains it.
TEST_F(CompletionDatabase, PrefixMatchesDropCaseOnlyDifferences)
{
    std::vector<std::string> roles;
    EXPECT_EQ(names("met", 0, &roles), (Names{"metro", "metrobox"}));
    EXPECT_EQ(roles, (Names{"object", "object"}));
}

TEST_F(CompletionDatabase, ContainsMatchesOrderedByUse)
{
    // By usage count: 9, then 5, then the two at 0. Unlike the prefix mode, this one keeps "Metro"
    // beside "metro".
    EXPECT_EQ(names("etro", 1), (Names{"kmetronome", "metro", "Metro", "metrobox"}));
    EXPECT_EQ(names("metro", 1), (Names{"kmetronome"})) << "names that begin with it go";
}

TEST_F(CompletionDatabase, DescriptionsAndTags)
{
    // Patchers only when tagged as abstractions; every role reads "object".
    std::vector<std::string> roles;
    // "timer" is found by its tag, "mypatch" by its description. They are sorted because their
    // order is not part of this check.
    Names got = names("timing", 2, &roles);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Names{"mypatch", "timer"}));
    EXPECT_EQ(roles, (Names{"object", "object"}));
    EXPECT_EQ(names("interval", 2), (Names{"metro"}));
}

TEST_F(CompletionDatabase, TypedTextIsAValueNeverSQL)
{
    // Read as a LIKE pattern, "a%" would bring "aXb" and "a_b" as well.
    EXPECT_EQ(names("a%", 0), (Names{"a%b"}));
    EXPECT_EQ(names("a_", 0), (Names{"a_b"}));
    EXPECT_EQ(names("q?", 0), (Names{"q?r"}));
    for (const char* hostile : {"'", "\"", "m'; DROP TABLE objects; --", "x\" OR 1=1 --", ";"})
        EXPECT_TRUE(names(hostile, 0).empty()) << hostile;
    EXPECT_EQ(names("met", 0), (Names{"metro", "metrobox"})) << "the tables are still there";
}

TEST_F(CompletionDatabase, RecentlyEnteredNamesComeFirst)
{
    // History reorders but does not filter: "metro" is still given, now second.
    userhistory_add(gensym("newobj"), gensym("metrobox"), gensym("object"), nullptr);
    EXPECT_EQ(names("met", 0), (Names{"metrobox", "metro"}));
}

TEST_F(CompletionDatabase, MissingOrDamagedDatabaseGivesNoNamesAndOneError)
{
    for (const char* kind : {"missing", "damaged"}) {
        std::string bad = tree.path(std::string(kind) + ".db3");
        // The missing file is simply never created; the damaged one exists but holds plain text.
        if (std::string(kind) == "damaged") {
            std::ofstream out(bad);
            out << "this is not a database, only some text that goes on for a while.";
        }
        object_attr_setsym(query, gensym("filename"), gensym(bad.c_str()));
        // A new capture for each kind starts the count at zero. Two different queries follow, yet
        // one error is expected: a bad file is reported once, not once per query.
        PostCapture posts;
        EXPECT_TRUE(names("met", 0).empty()) << kind;
        EXPECT_TRUE(names("metr", 0).empty()) << kind;
        long errors = 0;
        for (const PostedLine& l : posts.lines())
            if (l.kind == 1)
                errors++;
        EXPECT_EQ(errors, 1) << kind;
    }
}

TEST_F(CompletionDatabase, DomainPatchersAskTheirNameSpace)
{
    // The name space is changed on the living patcher between queries, so it has to be read at
    // each query and not kept from when the box was made.
    p->classnamespace = gensym("nosuchdomain");
    EXPECT_TRUE(names("met", 0).empty());
    p->classnamespace = gensym("box");
    EXPECT_FALSE(names("met", 0).empty());
}

}  // namespace
