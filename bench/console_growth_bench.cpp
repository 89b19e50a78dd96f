// console_growth_bench.cpp: an open console taking lines without end, as a
// metro posts them: 50,000, 200,000 and 400,000 lines of a few characters
// from one object, each 5,000 taken by a refresh run, into the console's
// table shown in a component of the console's size. The time grows with
// the lines, linearly; the heap the console holds afterwards grows with its
// rows up to the row limit of 100,000 and no further. Needs a display (make
// bench runs it under Xvfb).
//
// Where the bytes go, per row kept (heap in use over 100,000 rows, the
// table shown or not alike, within 2%): 303 bytes for a row of no object,
// 350 for one of an object. The row object with its text and its place in
// the row list some 120; the table's indexes of the row (its section's map
// entry and slot, the map's hash node, the data view's table of where the row
// stands, and their buckets) some 150; the table of rows by object, for a
// row of an object, 45; the rest the allocator's slack. The shown view adds
// nothing a row: it keeps rows only for the few it paints. So the console
// grew by its rows, kept without end.
//
// Measured (one run each, a machine shared with other builds): with every
// row kept, 50,000 lines: 1.00 us a line, 17 MB held; 200,000: 1.11 us,
// 65 MB; 400,000: 1.26 us, 133 MB. With the row limit: 1.04 us, 17 MB;
// 0.91 us, 32 MB; 0.91 us, 31 MB.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dataview_component.h"
#include "kiv/atomarray.h"
#include "kiv/jdataview.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "console_drain.h"
#include "same_run.h"
#include "tools/console.h"
#include "tools/console_internal.h"
#include "view_patchers.h"

extern "C" void jkivwindow_initclass(void);

namespace {

constexpr long kRound = 5000;

double heap_bytes()
{
    struct mallinfo2 m = mallinfo2();
    return (double)m.uordblks + (double)m.hblkhd;
}

void BM_OpenConsoleTakingLines(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    jkivwindow_initclass();
    auto* x = (t_jkivwindow*)jkivwindow_getinstance();
    if (!x || !x->client) {
        state.SkipWithError("no console");
        return;
    }
    t_jdataview* dv = x->client->dv;
    static std::unique_ptr<DataViewComponent> shown;
    if (!shown) {
        jdataview_patchervis(dv, nullptr, nullptr);
        shown.reset(dynamic_cast<DataViewComponent*>(jdataview_componentforview(dv, nullptr)));
        if (!shown) {
            state.SkipWithError("no component");
            return;
        }
        shown->setBounds(0, 0, 575, 480);
    }
    const long lines = state.range(0);
    // A plain object to post from, so that its rows name it.
    auto* poster = (t_object*)atomarray_new(0, nullptr);
    double seconds = 0, held = 0;
    long rows = 0;
    for (auto _ : state) {
        consolebench_drain(x);
        malloc_trim(0);
        const double before = heap_bytes();
        char text[16];
        seconds = same_run::timed([&] {
            for (long i = 0; i < lines; i++) {
                std::snprintf(text, sizeof text, "%ld", i % 500);
                object_poststring(poster, 0, 7, text);
                if (i % kRound == kRound - 1)
                    jkivwindow_qfn(x);
            }
            jkivwindow_qfn(x);
        });
        held = heap_bytes() - before;
        rows = jdataview_getnumrows(dv);
    }
    consolebench_drain(x);
    object_free(poster);
    state.counters["us_per_line"] = 1e6 * seconds / (double)lines;
    state.counters["held_MB"] = held / 1e6;
    state.counters["rows"] = (double)rows;
}
BENCHMARK(BM_OpenConsoleTakingLines)
    ->ArgName("lines")
    ->Arg(50000)
    ->Arg(200000)
    ->Arg(400000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
