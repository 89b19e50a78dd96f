// docsearch_bench.cpp: the documentation search's results page over a
// generated database of 5,000 documents, through the "sqlite" bundle as the
// window asks the file database, beside its four statements run with
// sqlite3's own calls on the same file (each value bound as text, every
// answer read out as text). One run: the two timed in turns.

#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kiv/db.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "same_run.h"
#include "tools/docsearch.h"

namespace {

// generate() numbers its ids 1 to 5000 from this, and the final check derives its 5000 / 50 = 100
// expected rows from it. The spacing of fifty is written out separately in content_of(), in the
// file creation in generate() and in that check, so those three must change together.
constexpr int kDocuments = 5000;

// remove() deletes a file or an empty folder alike. A nonzero return ends the nftw walk, leaving
// the rest of the folder behind.
int remove_one(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
// Position matters here: the loops below pick the statement by index, so the first three roles run
// kWithContent and the last runs kNamesOnly.
const char* const kRoles[] = {"vignette", "tutorial", "reffile", "helpfile"};

// Words documents are made of; one in fifty documents mentions "metronome".
std::string content_of(int i)
{
    static const char* const words[] = {"patcher", "message", "object", "signal", "number",
                                        "list",    "bang",    "inlet",  "outlet", "clock"};
    std::string s = "Document " + std::to_string(i) + " explains";
    // The step of 3 shares no factor with 10, so sixty steps use each word six times and i only
    // shifts where the cycle begins. Document 1 starts at word 7 and reads "inlet patcher signal".
    for (int w = 0; w < 60; w++)
        s += std::string(" ") + words[(i * 7 + w * 3) % 10];
    if (i % 50 == 0)
        s += " and how a metronome keeps time.";
    return s;
}

bool generate(const std::string& file, const std::string& folder)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return false;
    // In the fresh table the four roles get the ids 1 to 4, which the inserts below rely on when
    // they compute i % 4 + 1. The closing BEGIN leaves a transaction open, so the thousands of
    // inserts are committed once instead of one by one.
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE files (file_id INTEGER PRIMARY KEY NOT NULL, path_id_ext "
                           "INTEGER, type_id_ext INTEGER, filename VARCHAR(256), date_created "
                           "VARCHAR(256), date_modified VARCHAR(256), size INTEGER, validity "
                           "INTEGER);"
                           "CREATE TABLE objects (object_id INTEGER PRIMARY KEY NOT NULL, "
                           "file_id_ext INTEGER, name VARCHAR(256), role_id_ext INTEGER, "
                           "typed_usage_count INTEGER, flags INTEGER, tags TEXT, description "
                           "TEXT);"
                           "CREATE TABLE roles (role_id INTEGER PRIMARY KEY NOT NULL, rolename "
                           "VARCHAR(256), show_suffix INTEGER);"
                           "CREATE TABLE docs (doc_id INTEGER PRIMARY KEY NOT NULL, object_id_ext "
                           "INTEGER, doc_title VARCHAR(256), doc_type VARCHAR(256), doc_content "
                           "INTEGER);"
                           "INSERT INTO roles (rolename) VALUES ('vignette'), ('tutorial'), "
                           "('reffile'), ('helpfile');"
                           "BEGIN;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kDocuments; i++) {
        const std::string name = "doc" + std::to_string(i) + ".kivvig.xml";
        // The id i + 1 ties the three rows of a document together, and %Q quotes and escapes the
        // texts. For i = 50 that is file 51, object 51 and role 50 % 4 + 1 = 3, "reffile".
        // Multiples of 50 leave 0 or 2 when divided by 4, so the matching documents are fifty
        // vignettes and fifty reffiles; the other two roles find nothing.
        char* sql = sqlite3_mprintf(
            "INSERT INTO files (file_id, filename, validity) VALUES (%d, %Q, 1);"
            "INSERT INTO objects (object_id, file_id_ext, name, role_id_ext) VALUES (%d, %d, %Q, "
            "%d);"
            "INSERT INTO docs (object_id_ext, doc_content) VALUES (%d, %Q);",
            i + 1, name.c_str(), i + 1, i + 1, ("doc " + std::to_string(i)).c_str(), i % 4 + 1,
            i + 1, content_of(i).c_str());
        ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_free(sql);
        // Only documents that the search can match get a file, and an empty one will do, because
        // the locator tests nothing but its existence.
        if (i % 50 == 0) {
            FILE* f = fopen((folder + "/" + name).c_str(), "w");
            if (f)
                fclose(f);
        }
    }
    // After a failed insert the COMMIT is skipped, and closing the connection rolls the open
    // transaction back.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

const char* const kWithContent =
    "SELECT DISTINCT objects.name, files.filename, docs.doc_content FROM docs "
    "JOIN objects ON docs.object_id_ext = objects.object_id "
    "JOIN files ON objects.file_id_ext = files.file_id "
    "WHERE docs.doc_content LIKE ? ESCAPE '#' "
    "AND objects.role_id_ext = (SELECT role_id FROM roles WHERE rolename = ?) "
    "AND files.validity = 1";
// The placeholders keep the order of kWithContent, pattern first and role second, so the same
// binding code serves both statements.
const char* const kNamesOnly =
    "SELECT DISTINCT objects.name, files.filename FROM docs "
    "JOIN objects ON docs.object_id_ext = objects.object_id "
    "JOIN files ON objects.file_id_ext = files.file_id "
    "WHERE docs.doc_content LIKE ? ESCAPE '#' "
    "AND objects.role_id_ext = (SELECT role_id FROM roles WHERE rolename = ?) "
    "AND files.validity = 1";

// The four statements with sqlite3's calls: the rows they give.
long raw_search(sqlite3* db, const std::string& pattern, std::vector<std::string>* cells)
{
    long rows = 0;
    for (int i = 0; i < 4; i++) {
        sqlite3_stmt* st = nullptr;
        // Any result but SQLITE_OK is nonzero. The -1 can never equal the expected row count, so
        // the benchmark reports the failure.
        if (sqlite3_prepare_v2(db, i < 3 ? kWithContent : kNamesOnly, -1, &st, nullptr))
            return -1;
        sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, kRoles[i], -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); c++) {
                const unsigned char* t = sqlite3_column_text(st, c);
                // The text belongs to the statement and is valid only until the next step, hence
                // the copy. An SQL NULL arrives as a null pointer and is kept as an empty string.
                cells->emplace_back(t ? (const char*)t : "");
            }
            rows++;
        }
        sqlite3_finalize(st);
    }
    return rows;
}

void BM_DocSearchPageAgainstItsStatements(benchmark::State& state)
{
    char root[] = "/tmp/kivdocsearchXXXXXX";
    if (!mkdtemp(root)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = root, docs = folder + "/docs", results = folder + "/results";
    mkdir(docs.c_str(), 0700);
    mkdir(results.c_str(), 0700);
    const std::string file = folder + "/docs.sqlite";
    if (!generate(file, docs)) {
        state.SkipWithError("the database could not be made");
        return;
    }
    path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0);
    t_database* wrapped = nullptr;
    db_open(gensym("docsearch-bench"), file.c_str(), &wrapped);
    sqlite3* raw = nullptr;
    // The reference connection is read-only, so it cannot alter the file that the wrapped database
    // has open too.
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    if (!wrapped || !raw) {
        state.SkipWithError("the database could not be opened");
        return;
    }
    DocSearchRunner run = [wrapped](t_object** result, const char* sql, const char* pattern,
                                    const char* role) {
        // The values stand in the order of the statement's placeholders, with a null pointer
        // closing the list.
        const char* values[] = {pattern, role, nullptr};
        return (long)(intptr_t)object_method(wrapped, gensym("execstring_safe"), (void*)sql,
                                             (void*)result, (void*)values);
    };
    // The url is written only when the file exists. docs is captured by reference and must outlive
    // the locator.
    DocSearchLocator locate = [&docs](const char* name, std::string* url) {
        const std::string path = docs + "/" + name;
        if (access(path.c_str(), F_OK) != 0)
            return false;
        *url = "file://" + docsearch_percent(path);
        return true;
    };
    // Made once, outside the timers: the raw statements bind this finished pattern, while
    // docsearch_writepage is handed the plain word.
    const std::string pattern = docsearch_likepattern("metronome");
    for (auto _ : state) {
        long page = 0, rows = 0;
        same_run::Figures f = same_run::in_turns(
            9,
            [&] {
                return same_run::timed([&] {
                    std::string written;
                    page = docsearch_writepage(run, locate, "metronome", results, 1, &written);
                });
            },
            [&] {
                // Declared outside the timed part, so each turn starts with an empty vector and
                // freeing the cells is not counted, though growing it is.
                std::vector<std::string> cells;
                return same_run::timed([&] { rows = raw_search(raw, pattern, &cells); });
            });
        // Where the page's time goes: the four queries through the bundle alone.
        same_run::Figures q = same_run::in_turns(
            9,
            [&] {
                // Freeing each result is part of the measured time. The reference beside it is a
                // constant zero, so only q.ours means anything and q.ratio() must not be used.
                return same_run::timed([&] {
                    for (int i = 0; i < 4; i++) {
                        t_object* r = nullptr;
                        run(&r, i < 3 ? kWithContent : kNamesOnly, pattern.c_str(), kRoles[i]);
                        if (r)
                            object_free(r);
                    }
                });
            },
            [&] { return 0.0; });
        state.counters["queries_ms"] = q.ours * 1000;
        state.counters["page_ms"] = f.ours * 1000;
        state.counters["statements_ms"] = f.reference * 1000;
        state.counters["page_over_statements"] = f.ratio();
        state.counters["rows"] = (double)rows;
        // Both values come from the last turn. A page result of 0 counts as success, and 100 rows
        // are expected from the statements.
        if (page != 0 || rows != kDocuments / 50)
            state.SkipWithError("the page or the statements went wrong");
    }
    db_close(&wrapped);
    sqlite3_close(raw);
    // Both connections are closed first. FTW_DEPTH visits a folder's contents before the folder
    // itself, which remove() needs, and FTW_PHYS keeps the walk from following symbolic links.
    nftw(folder.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}
// No manual time is set, so the library's own figure covers all turns of both sides; the counters
// hold the comparison.
BENCHMARK(BM_DocSearchPageAgainstItsStatements)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
