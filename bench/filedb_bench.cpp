// filedb_bench.cpp: the file database over a generated tree of 10,000 files
// in 100 folders. The first pass and the unchanged re-pass are set against
// a plain readdir/fstatat walk of the same tree, and db.simpledocsearch
// against its four SELECTs run straight through the SQLite C API on the
// same file. One run; the ratios are the counters. Targets: first pass
// within 20x the walk, re-pass under 1x, search within 2x.
//
// Where the time went (perf, and each statement timed in the engine):
// - First pass, 31-34x: 38 ms in "SELECT object_id FROM objects WHERE name
//   = ? AND role_id_ext = ?", a full scan per metadata push (the tree's
//   patchers all share one name, so every push walks every earlier one);
//   about 52 ms in INSERT ... RETURNING, for which SQLite opens a table of
//   its own per row; 21 ms in the first CREATE TABLE, run with a journal and
//   a sync because the pragmas came after it; 5,050 pushes of 5 to 6
//   statements each; a second name lookup in the folder per file for its
//   dates; a calendar conversion per date.
// - Re-pass, 1.3-1.5x: 8.5 ms writing validity 1 -> 0 into every row and
//   0 -> 1 back per unchanged folder; 2.6 ms the fast cache's folder
//   signatures (left as they are); small scans for "Kiv.app" and paths.
// What changed: an index on objects(name, role_id_ext); plain inserts with
// getlastinsertid under the store's statement lock; pragmas before the
// first write; a push's summary read and written in one statement each, and
// its row moved from object to object while no other thread comes between;
// dates read through the listing's reference and formatted once per value;
// validity marks kept per folder in a temporary table while nobody reads,
// settled into the rows the moment anyone does (see docs/ARCHITECTURE.md).
// After: first pass about 18-19x, re-pass about 0.6x, search about 1.1-1.4x.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/filedb_internal.h"
#include "files/path_cache_internal.h"
#include "files/pathlists_internal.h"
#include "kiv/db.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The process's processor time, all threads, user and system: the pass runs
// at a low priority, so on a loaded machine its wall time says more about
// the machine than about the work.
double cpu_ms()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

int remove_one(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }

struct Tree {
    std::string root, prefs;
    std::vector<std::string> folders;
    Tree()
    {
        char pattern[] = "/tmp/kivfiledbbenchXXXXXX";
        root = mkdtemp(pattern);
        prefs = root + "-prefs";
        mkdir(prefs.c_str(), 0700);
        const char patcher[] =
            "{\"patcher\": {\"digest\": \"a reverb\", \"boxes\": [{\"box\": {\"kivclass\": "
            "\"newobj\", \"text\": \"freeverb~ 0.5\"}}]}}";
        for (int f = 0; f < kFolders; f++) {
            std::string folder = root + "/folder" + std::to_string(f);
            mkdir(folder.c_str(), 0755);
            folders.push_back(folder);
            for (int i = 0; i < kFilesPerFolder; i++) {
                // One patcher in a hundred, as a search folder holds.
                bool pat = i == 0;
                std::string name = folder + "/file" + std::to_string(i) + (pat ? ".kivpat" : ".txt");
                std::ofstream(name) << (pat ? patcher : "some text");
            }
        }
    }
    ~Tree()
    {
        nftw(root.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
        nftw(prefs.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
    }
};

long walk(const Tree& t)
{
    long seen = 0;
    for (const std::string& folder : t.folders) {
        DIR* d = opendir(folder.c_str());
        if (!d)
            continue;
        int fd = dirfd(d);
        while (struct dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            struct stat st;
            if (fstatat(fd, e->d_name, &st, 0) == 0)
                seen += st.st_size > 0;
        }
        closedir(d);
    }
    return seen;
}

// The four SELECTs of the simple search, prepared and stepped directly.
long raw_search(sqlite3* db, const char* text)
{
    static const char* const kinds[] = {"reffile", "tutorial", "vignette", "helpfile"};
    std::string pattern = std::string("%") + text + "%";
    long rows = 0;
    for (const char* kind : kinds) {
        bool help = !strcmp(kind, "helpfile");
        std::string sql = std::string("SELECT DISTINCT objects.name, files.filename") +
                          (help ? "" : ", docs.doc_content") +
                          " FROM docs JOIN objects ON docs.object_id_ext = objects.object_id JOIN "
                          "files ON objects.file_id_ext = files.file_id WHERE "
                          "objects.role_id_ext = (SELECT role_id FROM roles WHERE rolename = ?) "
                          "AND files.validity = 1 AND (docs.doc_content LIKE ? ESCAPE '#' OR "
                          "docs.doc_title LIKE ? ESCAPE '#')";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            continue;
        sqlite3_bind_text(st, 1, kind, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, pattern.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, pattern.c_str(), -1, SQLITE_TRANSIENT);
        std::string copy;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); i++) {
                const unsigned char* v = sqlite3_column_text(st, i);
                copy.assign(v ? (const char*)v : "");
                rows++;
            }
        sqlite3_finalize(st);
    }
    return rows;
}

void BM_FileDbPassesAndSearch(benchmark::State& state)
{
    Tree tree;
    const char* old_prefs = getenv("XDG_CONFIG_HOME");
    std::string saved = old_prefs ? old_prefs : "";
    setenv("XDG_CONFIG_HOME", tree.prefs.c_str(), 1);
    path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0);
    t_database* probe = nullptr;
    db_open(gensym("probe"), nullptr, &probe);
    db_close(&probe);
    path_removenamed(0, KIV_SQLITE_BUNDLE_DIR);
    if (!path_getcache())
        path_buildcache();
    pathcache_role_define(gensym("reffile"), 1);
    pathcache_role_define(gensym("helpfile"), 1);
    pathcache_role_define(gensym("patcher"), 0);

    double walk_ms = 0, first_ms = 0, repass_ms = 0, search_us = 0, raw_us = 0;
    double walk_cpu = 0, first_cpu = 0, repass_cpu = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        double c = cpu_ms();
        benchmark::DoNotOptimize(walk(tree));
        walk_ms = ms_since(t);
        walk_cpu = cpu_ms() - c;

        t_pathlink* saved_list = g_pathlist_search;
        g_pathlist_search = nullptr;
        path_addnamed(PATHLIST_SEARCH, tree.root.c_str(), 1, 0);
        // The rest between folders is time given away, not work: it is left
        // out here and reported on its own.
        pathcache_test_setpause(0);
        g_kiv_enabledatabase = true;
        t = Clock::now();
        c = cpu_ms();
        pathcache_new();
        pathcache_test_wait();
        first_ms = ms_since(t);
        first_cpu = cpu_ms() - c;

        t = Clock::now();
        c = cpu_ms();
        pathcache_update();
        pathcache_test_wait();
        repass_ms = ms_since(t);
        repass_cpu = cpu_ms() - c;

        std::string result = tree.root + "-result.json";
        t_atom av[2];
        atom_setsym(&av[0], gensym(result.c_str()));
        atom_setsym(&av[1], gensym("reverb"));
        constexpr int kSearches = 200;
        t = Clock::now();
        for (int i = 0; i < kSearches; i++)
            pathcache_db_simpledocsearch(nullptr, gensym("db.simpledocsearch"), 2, av);
        search_us = ms_since(t) * 1000 / kSearches;

        char full[PATH_NAME_SIZE] = "";
        pathcache_getfilepath(nullptr, nullptr, full);
        sqlite3* raw = nullptr;
        sqlite3_open_v2(full, &raw, SQLITE_OPEN_READONLY, nullptr);
        t = Clock::now();
        for (int i = 0; i < kSearches; i++)
            benchmark::DoNotOptimize(raw_search(raw, "reverb"));
        raw_us = ms_since(t) * 1000 / kSearches;
        sqlite3_close(raw);
        remove(result.c_str());

        pathcache_test_close();
        pathcache_test_setpause(10);
        path_removenamed(0, tree.root.c_str());
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved_list;
        g_kiv_enabledatabase = false;
    }
    if (old_prefs)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    state.counters["walk_ms"] = walk_ms;
    state.counters["first_pass_ms"] = first_ms;
    state.counters["repass_ms"] = repass_ms;
    state.counters["first_over_walk"] = first_ms / walk_ms;
    state.counters["repass_over_walk"] = repass_ms / walk_ms;
    state.counters["first_over_walk_cpu"] = first_cpu / walk_cpu;
    state.counters["repass_over_walk_cpu"] = repass_cpu / walk_cpu;
    state.counters["rest_ms_per_first_pass"] = (kFolders / 3) * 10.0;
    state.counters["search_us"] = search_us;
    state.counters["raw_search_us"] = raw_us;
    state.counters["search_over_raw"] = search_us / raw_us;
}
BENCHMARK(BM_FileDbPassesAndSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
