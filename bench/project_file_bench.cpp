// project_file_bench.cpp: reading a project file of many items into a new
// project, at sizes from 1,000 to 100,000 items, with the fitted complexity.
// Items are found by a case-folded name table and the dictionary's key table
// grows with it, so the fit is linear; before, a 59-slot key table made
// 100,000 items take some fourteen seconds.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/project.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"

namespace {

// A project folder of its own holding a project file of `count` items.
struct BenchProject {
    std::string root;
    short folder = 0;
    explicit BenchProject(long count)
    {
        char pattern[] = "/tmp/kivprojbenchXXXXXX";
        root = mkdtemp(pattern) ? pattern : "";
        std::string dir = root + "/Bench";
        mkdir(dir.c_str(), 0755);
        std::ofstream out(dir + "/Bench.kivproj");
        out << "{\"contents\": {\"data\": {";
        for (long i = 0; i < count; i++)
            out << (i ? "," : "") << "\"item" << i
                << ".txt\": {\"kind\": \"textfile\", \"local\": 1}";
        out << "}}}";
        out.close();
        char name[PATH_NAME_SIZE];
        path_frompathname(dir.c_str(), &folder, name);
    }
    ~BenchProject()
    {
        std::string dir = root + "/Bench";
        unlink((dir + "/Bench.kivproj").c_str());
        rmdir(dir.c_str());
        rmdir(root.c_str());
    }
};

void BM_project_read_items(benchmark::State& state)
{
    BenchProject files(state.range(0));
    for (auto _ : state) {
        auto* p = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Bench"),
                                         (long)files.folder, (long)1);
        benchmark::DoNotOptimize(p);
        state.PauseTiming();
        if (p)
            object_free(p);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_project_read_items)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

}  // namespace
