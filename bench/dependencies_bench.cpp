// dependencies_bench.cpp: the dependency list of a patcher that lists 50
// patcher files. A refresh with none of them changed carries their entries
// over from the last scan instead of loading them; BM_DependencyRefreshAgainstFirstScan
// times that refresh and a first scan in turns and reports "ratio", one over
// the other.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "kiv/kernel.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "loader/dependencies_internal.h"
#include "same_run.h"

extern "C" {
KIV_API long jpatcher_adddependency(t_object* p, t_symbol* name, t_fourcc type);
}

namespace {

constexpr int kFiles = 50;
constexpr int kBoxesPerFile = 40;
constexpr t_fourcc kJSON = KIV_FOURCC('J', 'S', 'O', 'N');

std::string patcher_text(int boxes)
{
    std::ostringstream out;
    out << "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", "
           "\"rect\" : [ 40.0, 80.0, 640.0, 480.0 ], \"boxes\" : [ ";
    for (int i = 0; i < boxes; i++)
        out << (i ? ", " : "") << "{ \"box\" : { \"id\" : \"obj-" << i + 1
            << "\", \"kivclass\" : \"newobj\", \"text\" : \"+ " << i << "\" } }";
    out << " ], \"lines\" : [ ] } }\n";
    return out.str();
}

// The listed files in a folder of their own on the search path.
struct Listed {
    std::string root;
    t_object* top = nullptr;
    Listed()
    {
        char pattern[] = "/tmp/kivdepbenchXXXXXX";
        root = mkdtemp(pattern);
        for (int i = 0; i < kFiles; i++)
            std::ofstream(root + "/listed" + std::to_string(i) + ".kivpat") << patcher_text(kBoxesPerFile);
        path_addnamed(PATHLIST_SEARCH, root.c_str(), 0, 0);
        std::string text = patcher_text(0);
        top = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
        for (int i = 0; top && i < kFiles; i++)
            jpatcher_adddependency(top, gensym(("listed" + std::to_string(i) + ".kivpat").c_str()),
                                   kJSON);
    }
    ~Listed()
    {
        if (top)
            object_free(top);
        path_removenamed(0, root.c_str());
        for (int i = 0; i < kFiles; i++)
            unlink((root + "/listed" + std::to_string(i) + ".kivpat").c_str());
        rmdir(root.c_str());
    }
};

void BM_DependencyRefreshAgainstFirstScan(benchmark::State& state)
{
    Listed listed;
    if (!listed.top) {
        state.SkipWithError("no patcher");
        return;
    }
    t_dependencylist* kept = dependencylist_new(listed.top);
    if (!kept || dependencylist_getsize(kept) != kFiles) {
        state.SkipWithError("the listed files were not found");
        return;
    }
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            9, [&] { return same_run::timed([&] { dependencylist_refresh(kept); }); },
            [&] {
                t_dependencylist* fresh = nullptr;
                double t = same_run::timed([&] { fresh = dependencylist_new(listed.top); });
                object_free(fresh);
                return t;
            });
        state.SetIterationTime(f.ours);
    }
    state.counters["files"] = kFiles;
    state.counters["first_scan_ms"] = f.reference * 1000;
    state.counters["refresh_ms"] = f.ours * 1000;
    state.counters["ratio"] = f.ratio();
    object_free(kept);
}
BENCHMARK(BM_DependencyRefreshAgainstFirstScan)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(3);

}  // namespace
