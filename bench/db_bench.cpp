// db_bench.cpp: 10,000 inserts in one transaction and 10,000 keyed queries
// through the database wrapper and its "sqlite" bundle, beside raw sqlite3
// calls doing the same work on the same kind of file: one prepared
// statement, each value bound as text, each answer copied out as text.

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/db.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"

namespace {

// The inserts and the keyed queries are each timed twice, once through the wrapper and once
// through raw sqlite3, over the same rows and the same SQL texts, so that a pair differs only in
// the layer under test. Each benchmark function opens a database under a temporary name of its
// own, makes the table, runs its timed loop, then closes the database and unlinks the file. The
// query benchmarks fill the table before their loop; the insert benchmarks empty it after each
// pass with the timer paused.
constexpr int kRows = 10000;

// UNIQUE on name gives SQLite an index on it, so the keyed select need not scan the table, and a
// name finds one row at most.
const char kCreate[] =
    "CREATE TABLE IF NOT EXISTS items ( item_id INTEGER PRIMARY KEY NOT NULL, name TEXT UNIQUE, "
    "value TEXT )";
const char kInsert[] = "INSERT INTO items (name, value) VALUES (?, ?)";
const char kSelect[] = "SELECT value FROM items WHERE name = ?";

struct Rows {
    std::vector<std::string> names, values;
    Rows()
    {
        for (int i = 0; i < kRows; i++) {
            names.push_back("item" + std::to_string(i));
            // The multiplier scatters the values: i = 2 gives 15838 % 10007, hence "value of item
            // 5831". The largest product, 9999 * 7919, still fits an int.
            values.push_back("value of item " + std::to_string(i * 7919 % 10007));
        }
    }
};
// Built on the first call, which each benchmark makes before its loop, so that making the strings
// is not timed.
const Rows& rows()
{
    static Rows r;
    return r;
}

std::string temp_file(const char* tag)
{
    char name[] = "/tmp/kivdbbenchXXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
        close(fd);
    // Only the unique name is wanted: the database goes to that name with the tag and ".db" added.
    unlink(name);
    return std::string(name) + tag + ".db";
}

t_database* open_wrapper(const std::string& file)
{
    // Stays false while adding the folder fails, so the next call tries again; once added, the
    // folder is not added twice.
    static bool on_path = false;
    if (!on_path)
        on_path = path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0) == 0;
    t_database* db = nullptr;
    db_open(gensym("bench"), file.c_str(), &db);
    if (db)
        db_query(db, nullptr, kCreate, nullptr);
    return db;
}

sqlite3* open_raw(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)) {
        // sqlite3 can hand back a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    return db;
}

void BM_Db_WrapperInserts(benchmark::State& state)
{
    const std::string file = temp_file("w");
    t_database* db = open_wrapper(file);
    if (!db) {
        state.SkipWithError("no sqlite bundle");
        return;
    }
    const Rows& r = rows();
    for (auto _ : state) {
        db_transaction_start(db);
        for (int i = 0; i < kRows; i++)
            db_query(db, nullptr, kInsert, r.names[(size_t)i].c_str(), r.values[(size_t)i].c_str(), nullptr);
        db_transaction_end(db);
        state.PauseTiming();
        // Names are unique, so the next pass could not insert the same rows again if these stayed.
        db_query(db, nullptr, "DELETE FROM items", nullptr);
        state.ResumeTiming();
    }
    db_close(&db);
    unlink(file.c_str());
}
BENCHMARK(BM_Db_WrapperInserts)->Unit(benchmark::kMillisecond);

void BM_Db_RawInserts(benchmark::State& state)
{
    const std::string file = temp_file("r");
    sqlite3* db = open_raw(file);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr);
    const Rows& r = rows();
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; i++) {
            // Parameters count from 1, and -1 has sqlite3 measure the text itself.
            // SQLITE_TRANSIENT makes it take its own copy of each value.
            sqlite3_bind_text(insert, 1, r.names[(size_t)i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, r.values[(size_t)i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement must be reset before it takes new bindings.
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM items", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    // Statements go before the connection, since sqlite3_close refuses to close while one is left.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    unlink(file.c_str());
}
BENCHMARK(BM_Db_RawInserts)->Unit(benchmark::kMillisecond);

void BM_Db_WrapperQueries(benchmark::State& state)
{
    const std::string file = temp_file("wq");
    t_database* db = open_wrapper(file);
    if (!db) {
        state.SkipWithError("no sqlite bundle");
        return;
    }
    const Rows& r = rows();
    db_transaction_start(db);
    for (int i = 0; i < kRows; i++)
        db_query(db, nullptr, kInsert, r.names[(size_t)i].c_str(), r.values[(size_t)i].c_str(), nullptr);
    db_transaction_end(db);
    std::string last;
    for (auto _ : state) {
        for (int i = 0; i < kRows; i++) {
            t_db_result* result = nullptr;
            db_query(db, &result, kSelect, r.names[(size_t)i].c_str(), nullptr);
            // The text is copied into last before the result that gave it is freed.
            if (const char* v = db_result_string(result, 0, 0))
                last = v;
            object_free(result);
        }
        benchmark::DoNotOptimize(last.data());
    }
    db_close(&db);
    unlink(file.c_str());
}
BENCHMARK(BM_Db_WrapperQueries)->Unit(benchmark::kMillisecond);

void BM_Db_RawQueries(benchmark::State& state)
{
    const std::string file = temp_file("rq");
    sqlite3* db = open_raw(file);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr);
    sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr);
    const Rows& r = rows();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; i++) {
        sqlite3_bind_text(insert, 1, r.names[(size_t)i].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, r.values[(size_t)i].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::string last;
    for (auto _ : state) {
        for (int i = 0; i < kRows; i++) {
            sqlite3_bind_text(select, 1, r.names[(size_t)i].c_str(), -1, SQLITE_TRANSIENT);
            std::vector<std::string> record;
            // Steps until no row is left, as a general reader would, though a unique name gives
            // one row at most.
            while (sqlite3_step(select) == SQLITE_ROW) {
                const unsigned char* v = sqlite3_column_text(select, 0);
                // The column's text lasts only until the next step or reset, so it is copied here;
                // an SQL NULL comes as a null pointer and is kept as an empty string.
                record.emplace_back(v ? (const char*)v : "");
            }
            if (!record.empty())
                last = record[0];
            sqlite3_reset(select);
            sqlite3_clear_bindings(select);
        }
        benchmark::DoNotOptimize(last.data());
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    unlink(file.c_str());
}
BENCHMARK(BM_Db_RawQueries)->Unit(benchmark::kMillisecond);

}  // namespace
