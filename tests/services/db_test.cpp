// db_test.cpp: the database wrapper over the "sqlite" bundle, loaded by
// name from the search path, on a real file.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/db.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "support/bundle_host.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"
#include "support/replaced_file.h"
#include "support/syslog_capture.h"

namespace {

// The fixture opens a real database file in a temporary tree for each test, and the tests drive it
// through the db_ functions. SetUp has to add the bundle's folder to the search path before
// db_open, because the sqlite bundle is found there by name. Most checks run a statement and read
// the outcome back with column, while refusals are counted through captured posts. Results handed
// out by a query belong to the caller and are released with object_free. The last test needs no
// database and covers the conversion of dates only.
class Db : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp here, but TearDown still runs, with db still null.
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the sqlite bundle";
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0), 0);
        file = tree.path("test.db");
        ASSERT_EQ(db_open(gensym("test"), file.c_str(), &db), 0);
        ASSERT_NE(db, nullptr);
    }
    void TearDown() override
    {
        // The database is closed while its folder still exists: tree is a member and is removed
        // only after TearDown.
        db_close(&db);
        path_removenamed(0, KIV_SQLITE_BUNDLE_DIR);
    }

    // Every value of one column of a query's result.
    std::vector<std::string> column(const char* sql, const char* value = nullptr)
    {
        // A failed query and one without rows both give an empty vector, so comparing with
        // expected values catches either.
        t_db_result* r = nullptr;
        std::vector<std::string> out;
        if (db_query(db, &r, sql, value, nullptr) == 0 && r) {
            for (long i = 0; i < db_result_numrecords(r); i++) {
                const char* v = db_result_string(r, i, 0);
                out.push_back(v ? v : "(null)");
            }
        }
        if (r)
            object_free(r);
        return out;
    }

    TempTree tree;
    std::string file;
    t_database* db = nullptr;
};

TEST_F(Db, ANewTableHasItsSingularIdColumn)
{
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    ASSERT_EQ(db_query_table_new(db, "data"), 0);
    // The id column takes the table's name without its final s: files gives file_id, while data
    // has none to lose and gives data_id.
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('files')"), std::vector<std::string>{"file_id"});
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('data')"), std::vector<std::string>{"data_id"});
    // The database is the file named.
    struct stat st;
    EXPECT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(std::string(object_attr_getsym(db, gensym("filename"))->name), file);
    EXPECT_EQ(object_attr_getlong(db, gensym("rambased")), 0);
}

TEST_F(Db, ValuesAreBoundNeverSpliced)
{
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    ASSERT_EQ(db_query_table_addcolumn(db, "files", "name", "VARCHAR(256)", nullptr), 0);
    // Each value would break or alter a statement if pasted into it: a quote, a complete second
    // statement, double quotes and printf directives.
    const char* const values[] = {"it's", "'); DROP TABLE files; --", "\"quoted\"", "%s %d"};
    for (const char* v : values)
        ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (name) VALUES (?)", v, nullptr), 0) << v;
    // The value is bound in the search as well, so a row comes back only if the stored text equals
    // the original byte for byte.
    for (const char* v : values)
        EXPECT_EQ(column("SELECT name FROM files WHERE name = ?", v), std::vector<std::string>{v});
    // A count of 4 also shows that the table outlived the value containing DROP TABLE.
    EXPECT_EQ(column("SELECT COUNT(*) FROM files"), std::vector<std::string>{"4"});
}

TEST_F(Db, OneStatementATimeAndTheRightNumberOfValues)
{
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    PostCapture posts;
    // Five kinds of refusal follow: a second statement, a value too few, a value too many, blank
    // text and a syntax error. Each posts exactly one line, which the count of 5 relies on.
    EXPECT_EQ(db_query(db, nullptr, "INSERT INTO files DEFAULT VALUES; DROP TABLE files", nullptr), -1);
    EXPECT_EQ(db_query(db, nullptr, "SELECT * FROM files WHERE file_id = ?", nullptr), -1);
    EXPECT_EQ(db_query(db, nullptr, "SELECT * FROM files", "1", nullptr), -1);
    EXPECT_EQ(db_query(db, nullptr, "   ", nullptr), -1);
    EXPECT_EQ(db_query(db, nullptr, "SELEKT 1", nullptr), -1);
    EXPECT_EQ(posts.lines().size(), 5u);
    // Nothing of the refused text ran.
    EXPECT_EQ(column("SELECT COUNT(*) FROM files"), std::vector<std::string>{"0"});
    // Only blanks follow the semicolon, so this is still a single statement and is accepted.
    EXPECT_EQ(db_query(db, nullptr, "INSERT INTO files DEFAULT VALUES;  ", nullptr), 0);
}

TEST_F(Db, NamesTypesAndConstraintsAreChecked)
{
    PostCapture posts;
    // A semicolon and spaces, no name at all, a leading digit, a quote and a letter outside ASCII
    // each make a name unusable.
    const char* const bad_tables[] = {"files; DROP TABLE x", "", "1files", "fi\"les", "f\xc3\xa9s"};
    for (const char* t : bad_tables)
        EXPECT_EQ(db_query_table_new(db, t), -1) << t;
    EXPECT_EQ(db_query_table_new(db, nullptr), -1);
    // 256 characters is too long for a name.
    EXPECT_EQ(db_query_table_new(db, std::string(256, 'a').c_str()), -1);
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    EXPECT_EQ(db_query_table_addcolumn(db, "files", "a b", "TEXT", nullptr), -1);
    EXPECT_EQ(db_query_table_addcolumn(db, "files", "size", "TEXT; DROP TABLE files", nullptr), -1);
    EXPECT_EQ(db_query_table_addcolumn(db, "files", "size", "INTEGER", "DEFAULT (x)"), -1);
    // Five bad names, the null, the overlong name and three bad columns make 5 + 1 + 1 + 3 = 10
    // posts.
    EXPECT_EQ(posts.lines().size(), 10u);
    EXPECT_EQ(posts.lines()[0].kind, 1);
    // Types are accepted in lower case, and below with a length in brackets; the constraint
    // differs from the refused one in having a plain number as its default.
    EXPECT_EQ(db_query_table_addcolumn(db, "files", "size", "integer", "NOT NULL DEFAULT 0"), 0);
    EXPECT_EQ(db_query_table_addcolumn(db, "files", "kind", "CHAR(4)", nullptr), 0);
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('files')"),
              (std::vector<std::string>{"file_id", "size", "kind"}));
}

TEST_F(Db, LoggingShowsStatementsNeverValues)
{
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    ASSERT_EQ(db_query_table_addcolumn(db, "files", "name", "TEXT", nullptr), 0);
    // Logging is switched on after the tables are made, so their statements stay out of the
    // capture.
    object_attr_setlong(db, gensym("log"), 1);
    PostCapture posts;
    ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (name) VALUES (?)", "secret", nullptr), 0);
    // The silent query must add no line although log is 1, and the attribute must still read 1
    // afterwards.
    ASSERT_EQ(db_query_silent(db, nullptr, "INSERT INTO files (name) VALUES (?)", "quiet", nullptr), 0);
    // The logged text keeps its question mark; the bound word appears nowhere.
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"INSERT INTO files (name) VALUES (?)"});
    EXPECT_EQ(object_attr_getlong(db, gensym("log")), 1);
}

TEST_F(Db, ResultsWalkRecordsAndReadNumbers)
{
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    ASSERT_EQ(db_query_table_addcolumn(db, "files", "size", "REAL", nullptr), 0);
    ASSERT_EQ(db_query_table_addcolumn(db, "files", "modified", "TEXT", nullptr), 0);
    // Both inserts run inside one transaction, which is ended before the results are read.
    ASSERT_EQ(db_transaction_start(db), 0);
    ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (size, modified) VALUES (?, ?)", "2.5",
                       "2011-03-02 14:05:09", nullptr), 0);
    ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (size) VALUES (?)", "7", nullptr), 0);
    ASSERT_EQ(db_transaction_end(db), 0);
    long id = 0;
    db_query_getlastinsertid(db, &id);
    // The table was empty, so the second insert received id 2.
    EXPECT_EQ(id, 2);
    t_db_result* r = nullptr;
    ASSERT_EQ(db_query(db, &r, "SELECT file_id, size, modified FROM files ORDER BY file_id", nullptr), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(db_result_numrecords(r), 2);
    EXPECT_EQ(db_result_numfields(r), 3);
    EXPECT_STREQ(db_result_fieldname(r, 2), "modified");
    // Fields count from 0, so with three of them index 3 is the first outside and gives null.
    EXPECT_EQ(db_result_fieldname(r, 3), nullptr);
    EXPECT_EQ(db_result_long(r, 1, 0), 2);
    EXPECT_FLOAT_EQ(db_result_float(r, 0, 1), 2.5f);
    // The second insert named only size, so its modified column is missing and reads as null.
    EXPECT_EQ(db_result_string(r, 1, 2), nullptr);
    EXPECT_EQ(db_result_long(r, 1, 2), 0);  // missing values read as 0
    // Record 9 does not exist; a number read outside the result is 0, the same as for a missing
    // value.
    EXPECT_EQ(db_result_long(r, 9, 0), 0);
    unsigned long seconds = 0;
    db_util_stringtodate("2011-03-02 14:05:09", &seconds);
    // The expected seconds come from the same conversion, so no time zone has to be assumed here.
    EXPECT_EQ(db_result_datetimeinseconds(r, 0, 2), seconds);
    // The result keeps a position of its own: two calls return the two records, the third gives
    // null, and a reset starts over at the first. The reads by index above do not move it.
    char** record = db_result_nextrecord(r);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record[0], "1");
    EXPECT_NE(db_result_nextrecord(r), nullptr);
    EXPECT_EQ(db_result_nextrecord(r), nullptr);
    db_result_reset(r);
    EXPECT_NE(db_result_nextrecord(r), nullptr);
    // Clearing empties the result but leaves the object alive, so it still has to be freed.
    db_result_clear(r);
    EXPECT_EQ(db_result_numrecords(r), 0);
    object_free(r);
    // A null result acts as an empty one.
    EXPECT_EQ(db_result_numrecords(nullptr), 0);
    EXPECT_EQ(db_result_nextrecord(nullptr), nullptr);
}

TEST_F(Db, ViewsKeepTheirQuery)
{
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files DEFAULT VALUES", nullptr), 0);
    t_db_view* view = nullptr;
    ASSERT_EQ(db_view_create(db, "SELECT COUNT(*) FROM files", &view), 0);
    EXPECT_STREQ(object_attr_getsym(view, gensym("query"))->name, "SELECT COUNT(*) FROM files");
    t_db_result* r = nullptr;
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(db_result_string(r, 0, 0), "1");
    object_free(r);
    // The view stays the same object and takes a new query. The only row has id 1, so the next
    // result is 1 + 10 = 11.
    ASSERT_EQ(db_view_setquery(view, "SELECT file_id + 10 FROM files"), 0);
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    EXPECT_STREQ(db_result_string(r, 0, 0), "11");
    object_free(r);
    // Removal takes the address of the pointer, so the caller's copy becomes null with it.
    EXPECT_EQ(db_view_remove(db, &view), 0);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(db_view_getresult(nullptr, nullptr), -1);
    EXPECT_EQ(db_view_setquery(nullptr, "x"), -1);
    // A view left to the database goes with it.
    ASSERT_EQ(db_view_create(db, nullptr, &view), 0);
}

TEST_F(Db, OverlongStatementsAreRefusedAndLogged)
{
    SyslogCapture log;
    // The literal makes the statement 8 + 4090 + 1 = 4099 characters long; it is valid SQL, so its
    // length is the only ground for refusal.
    std::string sql = "SELECT '" + std::string(4090, 'x') + "'";
    EXPECT_EQ(db_query(db, nullptr, sql.c_str(), nullptr), -1);
    EXPECT_NE(log.text().find("DB: Query Overrun!"), std::string::npos);
    // Without a database the query does nothing and reports success, unlike the refusals, which
    // give -1.
    EXPECT_EQ(db_query(nullptr, nullptr, "SELECT 1", nullptr), 0);
}

TEST_F(Db, OpeningAgainFreesTheOldDatabaseAndPathNamesMeanTheirFiles)
{
    std::string other = tree.path("other.db");
    // db still points to the database opened by SetUp, and db_open replaces it through the same
    // variable. The filename attribute then shows the path without its root: prefix.
    ASSERT_EQ(db_open(gensym("other"), ("root:" + other).c_str(), &db), 0);
    EXPECT_EQ(std::string(object_attr_getsym(db, gensym("filename"))->name), other);
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    struct stat st;
    EXPECT_EQ(stat(other.c_str(), &st), 0);
    // Without a path: a database in memory, named only.
    ASSERT_EQ(db_open(gensym("mem"), nullptr, &db), 0);
    EXPECT_STREQ(object_attr_getsym(db, gensym("db"))->name, "mem");
    EXPECT_EQ(object_attr_getlong(db, gensym("rambased")), 1);
    EXPECT_EQ(db_query_table_new(db, "files"), 0);
}

std::string slurp(const std::string& path)
{
    // Binary mode keeps the bytes as they are, since one of the files read here is a database.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An exported result and the database's backup are written as every file of
// the user's: a link planted beside the target, where a temporary of a fixed
// name would go, is never written through; the old file is replaced whole
// and keeps its mode; a write that fails half way leaves it as it was.
TEST_F(Db, TheExportAndTheBackupReplaceTheirFileWholeOrLeaveIt)
{
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    ASSERT_EQ(db_query(db, nullptr, "INSERT INTO files (file_id) VALUES (?)", "7", nullptr), 0);
    t_db_result* r = nullptr;
    ASSERT_EQ(db_query(db, &r, "SELECT file_id FROM files", nullptr), 0);
    ASSERT_NE(r, nullptr);
    // Each entry pairs a way of writing with the file it must produce, so both writers go through
    // the same checks.
    struct Writer {
        const char* what;
        std::string name;      // of the target, in the tree
        const char* begins;    // what the written file begins with
        std::function<long(const std::string&)> write;
    };
    const Writer writers[] = {
        {"export", "out.json", "{\n\t\"fields\" : [ \"file_id\" ],\n\t\"records\" : [\n\t\t[ \"7\" ]",
         [&](const std::string& target) {
             return (long)(intptr_t)object_method(r, gensym("export"), gensym(target.c_str()));
         }},
        {"backup", "test.db.backup", "SQLite format 3",
         [&](const std::string&) { return (long)(intptr_t)object_method(db, gensym("create_backup")); }},
    };
    struct Case {
        const char* what;
        rlim_t limit;  // bytes a write may reach; 0 for no limit
        bool written;
    } cases[] = {
        {"written", 0, true},
        {"cut short by a full disk", 16, false},
    };
    const std::string victim = tree.file("victim.txt", "not to be touched");
    for (const Writer& w : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            // Every case starts from a fresh old file with mode 0640, a mode the checks below can
            // tell apart from a usual default.
            const std::string target = tree.file(w.name, "old");
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            tree.link(w.name + ".tmp", victim);
            // The old file is held open across the write. If its bytes are still old afterwards,
            // the new content went into another file that took over the name, and not into this
            // one.
            HeldFile reader(target);
            ASSERT_TRUE(reader.held());
            PostCapture posts;
            long err = 0;
            {
                // The limit covers the write alone and is lifted at the end of the block, before
                // the checks run.
                std::unique_ptr<FileSizeLimit> limit = file_size_limit_unless_zero(c.limit);
                err = w.write(target);
            }
            EXPECT_EQ(slurp(victim), "not to be touched");
            EXPECT_EQ(reader.bytes(), "old");
            EXPECT_EQ(permissions_of(target), 0640u);
            if (c.written) {
                EXPECT_EQ(err, 0);
                // rfind with position 0 can match only at the start, so this asks whether the file
                // begins with the expected text.
                EXPECT_EQ(slurp(target).rfind(w.begins, 0), 0u) << slurp(target);
                EXPECT_TRUE(posts.lines().empty());
            } else {
                EXPECT_NE(err, 0);
                EXPECT_EQ(slurp(target), "old");
                // A failed write is reported once, besides the error it returns.
                EXPECT_EQ(posts.lines().size(), 1u);
            }
            // The link has to go, or the next case could not plant it again under the same name.
            std::remove(tree.path(w.name + ".tmp").c_str());
            std::remove(target.c_str());
        }
    }
    object_free(r);
}

TEST(DbDates, DateTextRoundTrips)
{
    t_datetime d{};
    d.year = 2011;
    d.month = 3;
    d.day = 2;
    d.hour = 14;
    d.minute = 5;
    d.second = 9;
    unsigned long seconds = systime_datetoseconds(&d);
    // The text has 19 characters, and the twentieth place holds the terminating null.
    char text[20];
    EXPECT_EQ(db_util_datetostring(seconds, text), 19);
    EXPECT_STREQ(text, "2011-03-02 14:05:09");
    unsigned long back = 0;
    // The seconds are both returned and stored, and both must equal the starting value. Text that
    // is no date gives 0.
    EXPECT_EQ(db_util_stringtodate(text, &back), seconds);
    EXPECT_EQ(back, seconds);
    EXPECT_EQ(db_util_stringtodate("not a date", &back), 0u);
}

}  // namespace
