// console_bench.cpp: the console's costs, each against its plain counterpart
// in the same run (same_run.h), reported as "ratio":
// - BM_PostAgainstLockedVector/1 and /8: object_poststring of 8,000 lines
//   from 1 and from 8 threads into the console's ring, against appending the
//   same texts to a std::vector<std::string> under a std::mutex; within 3x.
// - BM_RefreshAgainstBuildingStrings: one refresh run turning 10,000 waiting
//   lines into rows, against building 10,000 strings; within 20x.
// - BM_PaintAndAddAtManyRowsAgainstFew: painting the console's table, and
//   adding 128 rows to it, at 100,000 rows against at 100; within 1.5x
//   (needs a display: make bench runs it under Xvfb).
//
// Where the time goes: a post copies its text, asks the object's post name
// and takes the ring's lock once; a refresh takes each line under the lock,
// makes a row object with its own copy and hands the rows to the table 128
// at a time, each batch scrolled to its last row.
//
// Measured (one run each, a quiet machine): posting 0.4x from one thread
// and 1.0x from eight; the refresh 7.3x; painting at 100,000 rows 1.0-1.1x;
// adding at 100,000 rows 1.5-1.9x, past the aim. By profile, handing a batch
// to the table is nearly all inserts into two hash tables keyed by the row
// (the section's index map and the view's table of where each row stands,
// about 70%) and the row records' allocation (20%): at 100,000 rows those
// tables' buckets no longer stay in the cache, which the 100-row table's do.
// Nothing in the add walks the rows. Merging the two tables into one would
// leave one insert a row; the figure stopped there.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dataview_component.h"
#include "dataview/jdataview_internal.h"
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

constexpr int kLines = 8000;
constexpr int kRefreshLines = 10000;

t_jkivwindow* console()
{
    jkivwindow_initclass();
    return (t_jkivwindow*)jkivwindow_getinstance();
}

template <class F>
double on_threads(int threads, F&& post)
{
    return same_run::timed([&] {
        std::vector<std::thread> running;
        for (int t = 0; t < threads; t++)
            running.emplace_back([&, t] {
                char text[32];
                for (int i = t; i < kLines; i += threads) {
                    std::snprintf(text, sizeof text, "line %d", i);
                    post(text);
                }
            });
        for (std::thread& t : running)
            t.join();
    });
}

void BM_PostAgainstLockedVector(benchmark::State& state)
{
    t_jkivwindow* x = console();
    if (!x) {
        state.SkipWithError("no console");
        return;
    }
    const int threads = (int)state.range(0);
    std::mutex lock;
    std::vector<std::string> kept;
    same_run::Figures f;
    for (auto _ : state)
        f = same_run::in_turns(
            9,
            [&] {
                consolebench_drain(x);
                return on_threads(threads,
                                  [](const char* text) { object_poststring(nullptr, 0, 7, text); });
            },
            [&] {
                kept.clear();
                kept.reserve(kLines);
                return on_threads(threads, [&](const char* text) {
                    std::lock_guard<std::mutex> hold(lock);
                    kept.emplace_back(text);
                });
            });
    consolebench_drain(x);
    state.counters["post_ms"] = f.ours * 1e3;
    state.counters["vector_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
    if (f.ratio() > 3.0)
        state.SkipWithError("posting takes more than three times a locked vector's append");
}
BENCHMARK(BM_PostAgainstLockedVector)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RefreshAgainstBuildingStrings(benchmark::State& state)
{
    t_jkivwindow* x = console();
    if (!x) {
        state.SkipWithError("no console");
        return;
    }
    same_run::Figures f;
    std::vector<std::string> built;
    for (auto _ : state)
        f = same_run::in_turns(
            9,
            [&] {
                consolebench_drain(x);
                char text[32];
                for (int i = 0; i < kRefreshLines; i++) {
                    std::snprintf(text, sizeof text, "line %d", i);
                    object_poststring(nullptr, 0, 7, text);
                }
                return same_run::timed([&] { jkivwindow_qfn(x); });
            },
            [&] {
                built.clear();
                return same_run::timed([&] {
                    char text[32];
                    for (int i = 0; i < kRefreshLines; i++) {
                        std::snprintf(text, sizeof text, "line %d", i);
                        built.emplace_back(text);
                    }
                });
            });
    consolebench_drain(x);
    state.counters["refresh_ms"] = f.ours * 1e3;
    state.counters["strings_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
    if (f.ratio() > 20.0)
        state.SkipWithError("a refresh takes more than twenty times building its strings");
}
BENCHMARK(BM_RefreshAgainstBuildingStrings)->Iterations(1)->Unit(benchmark::kMillisecond);

// A table of the console's own kind with that many rows, shown in a
// component of the console's size.
struct Table {
    explicit Table(long rows)
    {
        viewer = (t_kivviewer*)object_new_typed(gensym("nobox"), gensym("kivviewer"), 0, nullptr);
        for (long i = 0; i < rows; i++)
            kivviewer_addrow(viewer, nullptr, gensym(""), ("row " + std::to_string(i)).c_str(),
                             i % 4);
        kivviewer_flushrows(viewer, true);
        jdataview_patchervis(viewer->dv, nullptr, nullptr);
        component.reset(
            dynamic_cast<DataViewComponent*>(jdataview_componentforview(viewer->dv, nullptr)));
        if (component)
            component->setBounds(0, 0, 575, 480);
        jdataview_showrow(viewer->dv, viewer->rows->back());
    }
    ~Table()
    {
        component.reset();
        object_free(viewer);
    }
    double paint(juce::Image& image)
    {
        return same_run::timed([&] {
            juce::Graphics g(image);
            component->paintEntireComponent(g, false);
        });
    }
    double add()
    {
        return same_run::timed([&] {
            for (int i = 0; i < kConsoleBatch; i++)
                kivviewer_addrow(viewer, nullptr, gensym(""), "added", 0);
            kivviewer_flushrows(viewer, true);
        });
    }
    t_kivviewer* viewer = nullptr;
    std::unique_ptr<DataViewComponent> component;
};

void BM_PaintAndAddAtManyRowsAgainstFew(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    console();
    Table many(100000), few(100);
    if (!many.component || !few.component) {
        state.SkipWithError("no component");
        return;
    }
    juce::Image image(juce::Image::ARGB, 575, 480, true);
    same_run::Figures paint, add;
    for (auto _ : state) {
        paint = same_run::in_turns(
            9, [&] { return many.paint(image); }, [&] { return few.paint(image); });
        add = same_run::in_turns(9, [&] { return many.add(); }, [&] { return few.add(); });
    }
    state.counters["paint_ratio"] = paint.ratio();
    state.counters["add_ratio"] = add.ratio();
    state.counters["ratio"] = std::max(paint.ratio(), add.ratio());
    if (paint.ratio() > 1.5 || add.ratio() > 1.5) {
        static std::string why;
        why = "a table of 100,000 rows paints or grows more than 1.5 times as slowly: paint " +
              std::to_string(paint.ratio()) + ", add " + std::to_string(add.ratio());
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_PaintAndAddAtManyRowsAgainstFew)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
