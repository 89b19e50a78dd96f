// explorer_bench.cpp: each query kind on a file database of 50,000 objects
// against the same statement stepped straight through the SQLite C API on
// the same file. One run; the ratios are the counters. Target: every kind
// within 1.5x its statement. Measured: 1.0-1.2x for the tagged kinds, about
// 1.4x for "patcher", whose 50,000 rows each become two symbols (the role's
// looked up once per run of equal roles).
//
// The rows are written straight into the store's file (5,000 files, ten
// objects each, one in five tagged, a tenth of those with a second tag),
// as a pass over that many patchers would leave them.

#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/kiv_internal.h"
#include "browser/querykind.h"
#include "files/filedb_internal.h"
#include "files/pathlists_internal.h"
#include "kiv/db.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "same_run.h"

namespace {

constexpr int kFiles = 5000;
constexpr int kObjectsPerFile = 10;

int remove_one(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }

void fill(sqlite3* db)
{
    const char* tags[] = {"abstraction", "bpatcher", "midi", "poly", "pfft", "ruv", "dsp",
                          "vog", "brelix"};
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *file = nullptr, *object = nullptr, *meta = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO files (path_id_ext, type_id_ext, filename, validity) "
                       "VALUES (1, 1, ?, 1)",
                       -1, &file, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO objects (file_id_ext, name, role_id_ext, flags) VALUES "
                       "(?, ?, (SELECT role_id FROM roles WHERE rolename = 'patcher'), 0)",
                       -1, &object, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO metadata (object_id_ext, class, data, object_name) VALUES "
                       "(?, 'tag', ?, ?)",
                       -1, &meta, nullptr);
    long n = 0;
    for (int f = 0; f < kFiles; f++) {
        std::string fname = "file" + std::to_string(f) + ".kivpat";
        sqlite3_bind_text(file, 1, fname.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(file);
        sqlite3_reset(file);
        sqlite3_int64 fid = sqlite3_last_insert_rowid(db);
        for (int o = 0; o < kObjectsPerFile; o++, n++) {
            std::string name = "p" + std::to_string(n);
            sqlite3_bind_int64(object, 1, fid);
            sqlite3_bind_text(object, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(object);
            sqlite3_reset(object);
            sqlite3_int64 oid = sqlite3_last_insert_rowid(db);
            if (n % 5)
                continue;
            // Every tenth object also carries the second tag of a two-tag kind.
            const char* second = (n / 10) % 2 ? "abstraction" : "vog";
            for (int k = 0; k < (n % 10 ? 1 : 2); k++) {
                sqlite3_bind_int64(meta, 1, oid);
                sqlite3_bind_text(meta, 2, k ? second : tags[(n / 5) % 9], -1, SQLITE_STATIC);
                sqlite3_bind_text(meta, 3, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(meta);
                sqlite3_reset(meta);
            }
        }
    }
    sqlite3_finalize(file);
    sqlite3_finalize(object);
    sqlite3_finalize(meta);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

long raw(sqlite3* db, const std::string& sql, const char* role)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return -1;
    if (role)
        sqlite3_bind_text(st, 1, role, -1, SQLITE_TRANSIENT);
    long rows = 0;
    std::string copy;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < 2; i++) {
            const unsigned char* v = sqlite3_column_text(st, i);
            copy.assign(v ? (const char*)v : "");
        }
        rows++;
    }
    sqlite3_finalize(st);
    return rows;
}

long ours(t_object* kind)
{
    long count = 0;
    t_symbol** names = nullptr;
    t_symbol** roles = nullptr;
    object_method(kind, gensym("execute"), &count, &names, &roles);
    sysmem_freeptr(names);
    sysmem_freeptr(roles);
    return count;
}

void BM_QueryKindsAgainstTheirStatements(benchmark::State& state)
{
    char pattern[] = "/tmp/kivexplorerbenchXXXXXX";
    std::string root = mkdtemp(pattern);
    std::string prefs = root + "/prefs";
    mkdir(prefs.c_str(), 0700);
    mkdir((root + "/search").c_str(), 0755);
    const char* old_prefs = getenv("XDG_CONFIG_HOME");
    std::string saved = old_prefs ? old_prefs : "";
    setenv("XDG_CONFIG_HOME", prefs.c_str(), 1);
    path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0);
    t_database* probe = nullptr;
    db_open(gensym("probe"), nullptr, &probe);
    db_close(&probe);
    path_removenamed(0, KIV_SQLITE_BUNDLE_DIR);
    pathcache_role_define(gensym("patcher"), 0);
    t_pathlink* saved_list = g_pathlist_search;
    g_pathlist_search = nullptr;
    path_addnamed(PATHLIST_SEARCH, (root + "/search").c_str(), 1, 0);
    g_kiv_enabledatabase = true;
    pathcache_new();
    pathcache_test_wait();
    char full[PATH_NAME_SIZE] = "";
    pathcache_getfilepath(nullptr, nullptr, full);
    sqlite3* db = nullptr;
    sqlite3_open(full, &db);
    fill(db);

    t_linklist* kinds = nullptr;
    querykind_init(&kinds);
    const char* names[] = {"patcher", "bpatchers", "abstractions", "pfft_abstractions",
                           "poly_abstractions", "midi_abstractions", "ruv_abstractions",
                           "brx_abstractions", "dsp_vog", "brx_vog"};
    for (auto _ : state) {
        for (long i = 0; i < (long)linklist_getsize(kinds) && i < 10; i++) {
            auto* kind = static_cast<t_object*>(linklist_getindex(kinds, i));
            std::string sql = querykind_statement(names[i]);
            const char* role = i == 0 ? "patcher" : nullptr;
            long a = 0, b = 0;
            same_run::Figures f = same_run::in_turns(
                7, [&] { return same_run::timed([&] { a = ours(kind); }); },
                [&] { return same_run::timed([&] { b = raw(db, sql, role); }); });
            state.counters[std::string(names[i]) + "_over_raw"] = f.ratio();
            state.counters[std::string(names[i]) + "_rows"] = (double)a;
            if (a != b)
                state.SkipWithError("a kind and its statement disagree");
        }
    }
    object_free(kinds);
    sqlite3_close(db);
    pathcache_test_close();
    path_freelist(g_pathlist_search);
    g_pathlist_search = saved_list;
    g_kiv_enabledatabase = false;
    if (old_prefs)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    nftw(root.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}
BENCHMARK(BM_QueryKindsAgainstTheirStatements)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- the Explorer's refilter ----
//
// An Explorer over 1,500 classes in 20 categories, its filter text changed
// back and forth, against a plain loop doing the same text test over the
// same names and digests and grouping what it keeps by category. Needs a
// display (make bench runs it under Xvfb). Target: within 10x.
// Where the time went, at first about 42x: a sorted insert that looked both
// names up in their records for every comparison; every record's values
// looked up again at every filter; a caption font resolved per picture;
// and, for pictures whose file is not found, a search of the search path
// per picture per filter. After sorting each category once, reading what a
// filter needs once at load, one font per tree and each picture name
// loaded once per tree: about 7x (1.1-1.5 ms against 0.15-0.21 ms).

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "browser/explorer.h"
#include "browser/iconpalette.h"
#include "browser/objdata.h"
#include "kiv/paths.h"
#include "kiv/registry.h"
#include "view_patchers.h"

namespace {

constexpr int kClasses = 1500;
constexpr int kCategories = 20;

struct Plain {
    std::string name, digest, category;
};

bool plain_contains(const std::string& text, const std::string& part)
{
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                          [](char a, char b) { return std::tolower((unsigned char)a) ==
                                                      std::tolower((unsigned char)b); });
    return it != text.end();
}

size_t plain_filter(const std::vector<Plain>& all, const std::string& text)
{
    std::map<std::string, std::vector<const Plain*>> groups;
    for (const Plain& p : all)
        if (text.empty() || plain_contains(p.name, text) || plain_contains(p.digest, text))
            groups[p.category].push_back(&p);
    size_t n = 0;
    for (auto& g : groups) {
        std::sort(g.second.begin(), g.second.end(), [](const Plain* a, const Plain* b) {
            return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
        });
        n += g.second.size();
    }
    return n;
}

void BM_ExplorerRefilterAgainstAPlainLoop(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("no display");
        return;
    }
    char pattern[] = "/tmp/kivexplorerfilterXXXXXX";
    std::string root = mkdtemp(pattern);
    std::vector<Plain> all;
    std::string json = "{";
    for (int i = 0; i < kClasses; i++) {
        Plain p{"cls" + std::to_string(i) + (i % 7 ? "" : "ab"),
                "does thing " + std::to_string(i % 97), "Cat" + std::to_string(i % kCategories)};
        json += std::string(i ? "," : "") + "\"" + p.name + "\": {\"digest\": \"" + p.digest +
                "\", \"category\": [\"" + p.category + "\"]}";
        all.push_back(p);
    }
    FILE* f = fopen((root + "/obj-qlookup.json").c_str(), "w");
    fputs((json + "}").c_str(), f);
    fclose(f);
    iconpalette_initclass();
    t_linklist* none = linklist_new();
    short folder = 0;
    char name[PATH_NAME_SIZE] = "";
    path_frompathname(root.c_str(), &folder, name);
    objdata_load(folder, none);
    object_free(none);
    t_object* explorer = explorer_get();
    object_method(explorer, gensym("show"), (void*)0);
    ExplorerParts parts = explorer_test_parts(explorer);
    const char* texts[] = {"ab", ""};
    for (auto _ : state) {
        int turn = 0;
        same_run::Figures figures = same_run::in_turns(
            7,
            [&] {
                const char* text = texts[turn++ % 2];
                return same_run::timed(
                    [&] { object_notify(parts.searchbox, gensym("searchtext"), gensym(text)); });
            },
            [&] {
                const char* text = texts[turn % 2];
                return same_run::timed(
                    [&] { benchmark::DoNotOptimize(plain_filter(all, text)); });
            });
        state.counters["refilter_ms"] = figures.ours * 1000;
        state.counters["plain_ms"] = figures.reference * 1000;
        state.counters["refilter_over_plain"] = figures.ratio();
    }
    if (parts.windowpatcher)
        object_free(parts.windowpatcher);
    objdata_test_reset();
    nftw(root.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}
BENCHMARK(BM_ExplorerRefilterAgainstAPlainLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
