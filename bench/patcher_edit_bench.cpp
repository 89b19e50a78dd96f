// patcher_edit_bench.cpp: copy and paste of a patcher's boxes with their
// cords through the editing controller and the clipboard, and the undo of
// that paste, each beside reading the same boxes from their patcher file in
// the same run. The ratios to the read are the counters to watch; two sizes
// show whether they hold as patchers grow.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kiv/jpatchercontroller.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/memory.h"
#include "patcher/patcher_internal.h"
#include "toolkit/systemclip.h"

namespace {

// Object boxes on a grid, each fed by the one before it: as many cords as
// boxes less one.
std::string patcher_json(long boxes)
{
    std::string s = "{\n\t\"patcher\" : {\n\t\t\"fileversion\" : 1,\n\t\t\"boxes\" : [\n";
    char line[256];
    for (long i = 0; i < boxes; i++) {
        snprintf(line, sizeof line,
                 "%s\t\t\t{ \"box\" : { \"id\" : \"obj-%ld\", \"kivclass\" : \"newobj\", "
                 "\"numinlets\" : 2, \"numoutlets\" : 1, \"patching_rect\" : [ %ld.0, %ld.0, "
                 "40.0, 22.0 ], \"text\" : \"+ %ld\" } }",
                 i ? ",\n" : "", i + 1, 20 + (i % 100) * 60, 20 + (i / 100) * 40, i % 7);
        s += line;
    }
    s += "\n\t\t],\n\t\t\"lines\" : [\n";
    for (long i = 1; i < boxes; i++) {
        snprintf(line, sizeof line,
                 "%s\t\t\t{ \"patchline\" : { \"destination\" : [ \"obj-%ld\", 0 ], "
                 "\"source\" : [ \"obj-%ld\", 0 ] } }",
                 i > 1 ? ",\n" : "", i + 1, i);
        s += line;
    }
    s += "\n\t\t]\n\t}\n}\n";
    return s;
}

double ms_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

long count_of(t_linklist* list) { return list ? (long)linklist_getsize(list) : 0; }

void BM_PatcherEditAgainstRead(benchmark::State& state)
{
    const long boxes = (long)state.range(0);
    const std::string text = patcher_json(boxes);
    long was = systemclip_usememory(1);
    double read = 0, paste = 0, undo = 0;
    long turns = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        t_object* source =
            jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0, nullptr);
        read += ms_since(t);
        t_object* target = static_cast<t_object*>(
            object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        auto* x = reinterpret_cast<t_jpatcher*>(target);
        if (!source || !target || count_of(reinterpret_cast<t_jpatcher*>(source)->boxlist) != boxes) {
            state.SkipWithError("the patcher was not read");
            break;
        }
        long n = 0;
        t_atom* all = nullptr;
        jpatcher_getboxes(source, &n, &all);

        t = std::chrono::steady_clock::now();
        jpatchercontroller_copyboxes(reinterpret_cast<t_jpatcher*>(source)->controller, n, all, 0);
        jpatchercontroller_paste(x->controller);
        paste += ms_since(t);
        if (count_of(x->boxlist) != boxes || count_of(x->linelist) != boxes - 1) {
            state.SkipWithError("the paste lacks boxes or cords");
            break;
        }

        t = std::chrono::steady_clock::now();
        jpatchercontroller_undo(x->controller);
        undo += ms_since(t);
        if (count_of(x->boxlist) != 0) {
            state.SkipWithError("the undo left boxes");
            break;
        }
        sysmem_freeptr(all);
        object_free(target);
        object_free(source);
        turns++;
    }
    systemclip_usememory(was);
    if (!turns)
        return;
    state.counters["boxes"] = (double)boxes;
    state.counters["read_ms"] = read / (double)turns;
    state.counters["copypaste_ms"] = paste / (double)turns;
    state.counters["undo_ms"] = undo / (double)turns;
    state.counters["paste_ratio"] = paste / read;
    state.counters["undo_ratio"] = undo / read;
}
BENCHMARK(BM_PatcherEditAgainstRead)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
