// project_consolidate_bench.cpp: consolidating a project of 1,000 items kept
// outside its folder (each file copied into its category folder, the
// folder's index rebuilt) against std::filesystem::copy of the same files,
// timed in turns. The aim is within 3 times.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/project_organize.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "same_run.h"

namespace {

const int kItems = 1000;

short folder_id(const std::string& folder)
{
    short id = 0;
    char name[PATH_NAME_SIZE];
    if (path_frompathname(folder.c_str(), &id, name))
        return 0;
    return id;
}

// The files the project's items stand for, outside any project folder.
struct Outside {
    std::string root;
    Outside()
    {
        char pattern[] = "/tmp/kivconsolidatebenchXXXXXX";
        root = mkdtemp(pattern);
        mkdir((root + "/outside").c_str(), 0755);
        for (int i = 0; i < kItems; i++)
            std::ofstream(root + "/outside/item" + std::to_string(i) + ".txt")
                << "some data of item " << i << "\n";
    }
    ~Outside() { std::filesystem::remove_all(root); }
};

// One consolidation of a fresh project: the seconds of the call alone.
double consolidate_once(const Outside& files, short outside, long run)
{
    std::string song = files.root + "/Song" + std::to_string(run);
    mkdir(song.c_str(), 0755);
    auto* x = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                     (long)folder_id(song), 1L);
    for (int i = 0; i < kItems; i++) {
        std::string name = "item" + std::to_string(i) + ".txt";
        object_method(x, gensym("add"), gensym(name.c_str()), (void*)(t_ptr_int)outside);
    }
    double seconds = same_run::timed([&] { project_consolidate(x, 1, 0); });
    object_free(x);
    std::filesystem::remove_all(song);
    return seconds;
}

// The same files copied by the standard library into one folder.
double copy_once(const Outside& files, long run)
{
    std::string song = files.root + "/Copy" + std::to_string(run);
    std::filesystem::create_directories(song + "/data");
    double seconds = same_run::timed([&] {
        for (int i = 0; i < kItems; i++) {
            std::string name = "/item" + std::to_string(i) + ".txt";
            std::filesystem::copy(files.root + "/outside" + name, song + "/data" + name);
        }
    });
    std::filesystem::remove_all(song);
    return seconds;
}

// Where a consolidation of these 1,000 items goes (perf, after the cuts):
// the copies themselves about half (the unnamed file's creation, its data
// and its link into the folder, the link being the folder's own insert,
// which the standard copy pays in its create); building the project's
// index twice, as the operation asks (before gathering and after the
// temporary folder is cleared), about a fifth; watching every item in its
// new folder about a tenth; updating each item's dependencies (a walk of
// all items per item) about a tenth; locating the items the rest. Before
// the cuts it was 13 times the copy: every copy looked up two names that
// did not exist yet in a folder growing to 1,000 entries (a folder walk
// each, to match names ignoring case), walked the empty temporary folder
// once per item, and built the index a third time.
void BM_ConsolidateAgainstFilesystemCopy(benchmark::State& state)
{
    Outside files;
    short outside = folder_id(files.root + "/outside");
    long run = 0;
    for (auto _ : state) {
        same_run::Figures f = same_run::in_turns(
            5, [&] { return consolidate_once(files, outside, run++); },
            [&] { return copy_once(files, run++); });
        state.counters["consolidate_ms"] = f.ours * 1000;
        state.counters["copy_ms"] = f.reference * 1000;
        state.counters["consolidate_over_copy"] = f.ratio();
    }
}
BENCHMARK(BM_ConsolidateAgainstFilesystemCopy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
