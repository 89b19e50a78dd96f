// path_table_bench.cpp: resolving a path ID (one slot read under the table
// mutex, whatever the table holds) against registering a known folder by
// reference (a scan over every registered folder), and converting a name.

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/paths_internal.h"

namespace {

// A folder of the benchmark's own with that many subfolders registered.
struct Folders {
    std::string root;
    short last = 0;
    explicit Folders(int count)
    {
        char pattern[] = "/tmp/kivbenchXXXXXX";
        root = mkdtemp(pattern);
        for (int i = 0; i < count; i++) {
            std::string sub = root + "/" + std::to_string(i);
            mkdir(sub.c_str(), 0755);
            char name[PATH_NAME_SIZE];
            path_frompathname(sub.c_str(), &last, name);
        }
    }
    ~Folders() { std::system(("rm -rf '" + root + "'").c_str()); }
};

void BM_PathIdLookup(benchmark::State& state)
{
    Folders folders((int)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(path_indexlookup(folders.last));
}
BENCHMARK(BM_PathIdLookup)->Arg(16)->Arg(512);

void BM_RegisterKnownFolderByReference(benchmark::State& state)
{
    Folders folders((int)state.range(0));
    t_pathobject known;
    pathobject_frompath(folders.last, &known);
    for (auto _ : state) {
        t_pathobject p = known;
        p.p_id = 0;
        benchmark::DoNotOptimize(pathobject_genpath(&p));
    }
    // The scan covers every folder registered so far in the run, not only these.
    state.counters["registered"] = (double)path_tablehighest();
}
BENCHMARK(BM_RegisterKnownFolderByReference)->Arg(16)->Arg(512);

void BM_NameToNativePath(benchmark::State& state)
{
    char out[PATH_NAME_SIZE];
    for (auto _ : state)
        benchmark::DoNotOptimize(path_nameconform("root:/Users/me/patches/synth/lead.kvp", out, 1, 5));
}
BENCHMARK(BM_NameToNativePath);

}  // namespace
