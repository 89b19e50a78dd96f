// cord_route_bench.cpp: "route" of cords that must go round a wall of boxes,
// beside "lineup" of the same cords in the same run, in patchers of 100 and
// 1,000 boxes. The ratio to "lineup" is the figure to watch: with the step
// cost finding obstacles through its grid index it should hardly grow with
// the patcher, and no route may reach the search's 1,500 ms limit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_internal.h"
#include "same_run.h"

namespace {

constexpr long kCords = 6;
constexpr long kWall = 8;

// kCords sources above a wall of kWall boxes, their destinations below it,
// and the rest of the boxes well away to the right.
std::string patcher_json(long boxes)
{
    std::string s = "{\n\t\"patcher\" : {\n\t\t\"fileversion\" : 1,\n\t\t\"boxes\" : [\n";
    char line[320];
    long id = 0;
    auto add = [&](double x, double y, double w) {
        snprintf(line, sizeof line,
                 "%s\t\t\t{ \"box\" : { \"id\" : \"obj-%ld\", \"kivclass\" : \"newobj\", "
                 "\"numinlets\" : 2, \"numoutlets\" : 1, \"patching_rect\" : [ %g, %g, "
                 "%g, 22.0 ], \"text\" : \"+ 1\" } }",
                 id ? ",\n" : "", id + 1, x, y, w);
        s += line;
        id++;
    };
    for (long i = 0; i < kCords; i++)
        add(100 + 50.0 * i, 100, 40);  // sources obj-1 ...
    for (long i = 0; i < kCords; i++)
        add(100 + 50.0 * i, 400, 40);  // destinations
    for (long i = 0; i < kWall; i++)
        add(20 + 60.0 * i, 250, 60);  // the wall, no gaps
    while (id < boxes)
        add(2000 + 70.0 * (id % 40), 100 + 40.0 * (id / 40), 60);
    s += "\n\t\t],\n\t\t\"lines\" : [\n";
    for (long i = 0; i < kCords; i++) {
        snprintf(line, sizeof line,
                 "%s\t\t\t{ \"patchline\" : { \"destination\" : [ \"obj-%ld\", 0 ], "
                 "\"source\" : [ \"obj-%ld\", 0 ] } }",
                 i ? ",\n" : "", kCords + i + 1, i + 1);
        s += line;
    }
    s += "\n\t\t]\n\t}\n}\n";
    return s;
}

std::vector<t_jpatchline*> cords_of(t_object* p)
{
    std::vector<t_jpatchline*> v;
    auto* x = reinterpret_cast<t_jpatcher*>(p);
    for (long i = 0, n = x->linelist ? (long)linklist_getsize(x->linelist) : 0; i < n; i++)
        v.push_back(static_cast<t_jpatchline*>(linklist_getindex(x->linelist, i)));
    return v;
}

void BM_CordRouteAgainstLineup(benchmark::State& state)
{
    const long boxes = (long)state.range(0);
    const std::string text = patcher_json(boxes);
    t_object* p = jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0, nullptr);
    std::vector<t_jpatchline*> cords = p ? cords_of(p) : std::vector<t_jpatchline*>();
    if (!p || (long)cords.size() != kCords ||
        (long)linklist_getsize(reinterpret_cast<t_jpatcher*>(p)->boxlist) != boxes) {
        state.SkipWithError("the patcher was not read");
        if (p)
            object_free(p);
        return;
    }
    double slowest = 0;
    long failed = 0;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            5,
            [&] {
                double total = 0;
                for (t_jpatchline* l : cords) {
                    double t = same_run::timed([&] {
                        if (jpatchline_route(l))
                            failed++;
                    });
                    slowest = std::max(slowest, t);
                    total += t;
                }
                return total;
            },
            [&] {
                return same_run::timed([&] {
                    for (t_jpatchline* l : cords)
                        jpatchline_lineup(l);
                });
            });
    }
    object_free(p);
    state.counters["boxes"] = (double)boxes;
    state.counters["route_ms"] = f.ours * 1000;
    state.counters["lineup_ms"] = f.reference * 1000;
    state.counters["route_to_lineup"] = f.ratio();
    state.counters["slowest_route_ms"] = slowest * 1000;
    state.counters["routes_without_path"] = (double)failed;
}
BENCHMARK(BM_CordRouteAgainstLineup)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
