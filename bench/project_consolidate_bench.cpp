// project_consolidate_bench.cpp: consolidating a project of 1,000 items kept
// outside its folder (each file copied into its category folder, the
// folder's index rebuilt) against std::filesystem::copy of the same files.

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

void BM_ConsolidateAThousandItems(benchmark::State& state)
{
    Outside files;
    short outside = folder_id(files.root + "/outside");
    long run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string song = files.root + "/Song" + std::to_string(run++);
        mkdir(song.c_str(), 0755);
        auto* x = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                         (long)folder_id(song), 1L);
        for (int i = 0; i < kItems; i++) {
            std::string name = "item" + std::to_string(i) + ".txt";
            object_method(x, gensym("add"), gensym(name.c_str()), (void*)(t_ptr_int)outside);
        }
        state.ResumeTiming();
        project_consolidate(x, 1, 0);
        state.PauseTiming();
        object_free(x);
        std::filesystem::remove_all(song);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConsolidateAThousandItems)->Unit(benchmark::kMillisecond);

void BM_FilesystemCopyOfAThousandFiles(benchmark::State& state)
{
    Outside files;
    long run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string song = files.root + "/Copy" + std::to_string(run++);
        std::filesystem::create_directories(song + "/data");
        state.ResumeTiming();
        for (int i = 0; i < kItems; i++) {
            std::string name = "/item" + std::to_string(i) + ".txt";
            std::filesystem::copy(files.root + "/outside" + name, song + "/data" + name);
        }
        state.PauseTiming();
        std::filesystem::remove_all(song);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilesystemCopyOfAThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
