// locate_bench.cpp: a miss answered by the fast cache (one hash probe, no
// disk) against the same miss walked folder by folder over the search list,
// and a hit in the last folder, which costs one file-information read. Then
// names matched ignoring case in one folder of many files, as every box of
// an unknown class and every abstraction asks under each suffix it tries:
// a lookup read the whole folder, so 500 unknown boxes beside 8,000 files
// took 26 s to open. A folder's names are now read once and kept until the
// folder changes (folder_names.cpp), so a lookup costs the same beside 500
// files as beside 8,000.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_platform.h"
#include "files/fileformats_internal.h"
#include "files/locate_internal.h"
#include "files/path_cache_internal.h"
#include "files/pathlists_internal.h"
#include "kiv/objects.h"

namespace {

// That many folders, each with a few files, as a list and as a cache.
struct SearchFolders {
    std::string root;
    t_pathlink* list = nullptr;
    t_pathcache_fast* cache = nullptr;
    explicit SearchFolders(int count)
    {
        path_init();
        fileformat_init();
        char pattern[] = "/tmp/kivbenchXXXXXX";
        root = mkdtemp(pattern);
        cache = pathcache_fast_new();
        t_pathlink** tail = &list;
        for (int i = 0; i < count; i++) {
            std::string sub = root + "/" + std::to_string(i);
            mkdir(sub.c_str(), 0755);
            for (int k = 0; k < 8; k++)
                std::ofstream(sub + "/file" + std::to_string(k) + ".txt") << "x";
            std::ofstream(sub + "/only" + std::to_string(i) + ".txt") << "x";
            short id = 0;
            char name[PATH_NAME_SIZE];
            path_frompathname(sub.c_str(), &id, name);
            *tail = pathlink_new(id, id, 0, 0);
            tail = &(*tail)->l_next;
            pathcache_fast_addfolder(cache, id);
        }
    }
    ~SearchFolders()
    {
        object_free(cache);
        path_freelist(list);
        std::system(("rm -rf '" + root + "'").c_str());
    }
};

const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');

void BM_MissInTheFastCache(benchmark::State& state)
{
    SearchFolders folders((int)state.range(0));
    for (auto _ : state) {
        char name[PATH_NAME_SIZE] = "nosuchfile";
        short path = 0;
        t_fourcc type = 0;
        benchmark::DoNotOptimize(pathcache_fast_locatefile(folders.cache, name, &path, &type, &kText, 1));
    }
}
BENCHMARK(BM_MissInTheFastCache)->Arg(16)->Arg(256);

void BM_MissWalkingTheSearchList(benchmark::State& state)
{
    SearchFolders folders((int)state.range(0));
    for (auto _ : state) {
        char name[PATH_NAME_SIZE] = "nosuchfile.txt";
        short path = 0;
        t_fourcc type = 0;
        benchmark::DoNotOptimize(
            path_searchfilelist(folders.list, name, &path, &type, &kText, 0, 1, 1));
    }
}
BENCHMARK(BM_MissWalkingTheSearchList)->Arg(16)->Arg(256);

void BM_HitInTheFastCache(benchmark::State& state)
{
    SearchFolders folders((int)state.range(0));
    for (auto _ : state) {
        char name[PATH_NAME_SIZE];
        snprintf(name, sizeof name, "only%d", (int)state.range(0) - 1);
        short path = 0;
        t_fourcc type = 0;
        benchmark::DoNotOptimize(pathcache_fast_locatefile(folders.cache, name, &path, &type, &kText, 1));
    }
}
BENCHMARK(BM_HitInTheFastCache)->Arg(16)->Arg(256);

// One folder of that many files, "junkI.txt".
struct FullFolder {
    std::string root;
    explicit FullFolder(long count)
    {
        char pattern[] = "/tmp/kivbenchXXXXXX";
        root = mkdtemp(pattern);
        for (long i = 0; i < count; i++)
            std::ofstream(root + "/junk" + std::to_string(i) + ".txt") << "x";
    }
    ~FullFolder() { std::system(("rm -rf '" + root + "'").c_str()); }
};

// Distinct names none of which the folder holds, as unknown classes are.
void BM_NameMissInAFullFolder(benchmark::State& state)
{
    FullFolder folder(state.range(0));
    long i = 0;
    for (auto _ : state) {
        std::string name = "no" + std::to_string(i++ % 4096) + ".kivpat";
        char found[256];
        benchmark::DoNotOptimize(file_platform_findname(folder.root.c_str(), name.c_str(), found, sizeof found));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NameMissInAFullFolder)->Arg(500)->Arg(8000)->Complexity(benchmark::o1);

// A name the folder holds in another case.
void BM_NameHitIgnoringCaseInAFullFolder(benchmark::State& state)
{
    FullFolder folder(state.range(0));
    long i = 0;
    for (auto _ : state) {
        std::string name = "JUNK" + std::to_string(i++ % state.range(0)) + ".TXT";
        char found[256];
        benchmark::DoNotOptimize(file_platform_findname(folder.root.c_str(), name.c_str(), found, sizeof found));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NameHitIgnoringCaseInAFullFolder)->Arg(500)->Arg(8000)->Complexity(benchmark::o1);

}  // namespace
