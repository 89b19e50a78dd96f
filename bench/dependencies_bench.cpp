// dependencies_bench.cpp: the dependency list of a patcher that lists 50
// patcher files. A refresh with none of them changed carries their entries
// over from the last scan instead of loading them; BM_DependencyRefreshAgainstFirstScan
// times that refresh and a first scan in turns and reports "ratio", one over
// the other.
//
// BM_DependenciesWindowAgainstPlainTable opens the Dependencies window of a
// patcher listing 2,000 files, whose rows are added one by one and each
// scrolled into view, against filling the toolkit's plain table list box
// with the same texts and scrolling to its end once; at most ten times as
// long (needs a display: make bench runs it under Xvfb).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "kiv/kernel.h"
#include "kiv/jpatcher.h"
#include "kiv/jdataview.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "loader/dependencies_internal.h"
#include "loader/loader_internal.h"
#include "loader/tool_windows.h"
#include "toolkit/utf8_text.h"
#include "same_run.h"
#include "view_patchers.h"

extern "C" {
KIV_API long jpatcher_adddependency(t_object* p, t_symbol* name, t_fourcc type);
KIV_API t_object* jpatcher_getdependencylist(t_object* p);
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

namespace {

constexpr int kEntries = 2000;

// The window's texts, in a table of the toolkit's own.
struct PlainDependencies : juce::TableListBoxModel {
    std::vector<std::string> texts;  // rows × 3
    int getNumRows() override { return (int)texts.size() / 3; }
    void paintRowBackground(juce::Graphics& g, int row, int, int, bool) override
    {
        g.fillAll(row % 2 ? juce::Colour::greyLevel(0.95f) : juce::Colours::white);
    }
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool) override
    {
        g.setColour(juce::Colours::black);
        g.drawText(utf8_string(texts[(size_t)row * 3 + (size_t)column - 1].c_str()), 4, 0,
                   width - 4, height, juce::Justification::centredLeft, true);
    }
};

void BM_DependenciesWindowAgainstPlainTable(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    std::string text = patcher_text(0);
    t_object* p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
    if (!p) {
        state.SkipWithError("no patcher");
        return;
    }
    for (int i = 0; i < kEntries; i++)
        jpatcher_adddependency(p, gensym(("entry" + std::to_string(i) + ".txt").c_str()), 0);
    // The patcher has its list already: the window shows it.
    auto* list = (t_dependencylist*)jpatcher_getdependencylist(p);
    if (dependencylist_getsize(list) != kEntries) {
        object_free(p);
        state.SkipWithError("the entries are not in the list");
        return;
    }
    PlainDependencies model;
    juce::TableListBox plain("plain", &model);
    plain.getHeader().addColumn("Name", 1, 250);
    plain.getHeader().addColumn("Type", 2, 120);
    plain.getHeader().addColumn("Sources", 3, 120);
    plain.setRowHeight(22);
    plain.setBounds(0, 0, 585, 380);
    long shown = 0;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            7,
            [&] {
                t_tooleditor* x = nullptr;
                const double t = same_run::timed([&] {
                    dependencies_show(p);
                    t_object* found = nullptr;
                    object_obex_lookup(p, gensym("dependencies_editor"), &found);
                    x = (t_tooleditor*)found;
                });
                shown = x ? jdataview_getnumrows(tooleditor_dataview(x)) : 0;
                // Closed as its window closes, which frees the editor.
                if (x && x->window)
                    object_free(x->window);
                return t;
            },
            [&] {
                return same_run::timed([&] {
                    model.texts.clear();
                    for (long i = 0; i < dependencylist_getsize(list); i++) {
                        t_dependency* d = dependencylist_getindex(list, i);
                        model.texts.push_back(d->d_name->name);
                        model.texts.push_back("missing");
                        model.texts.push_back("");
                    }
                    plain.updateContent();
                    plain.scrollToEnsureRowIsOnscreen(model.getNumRows() - 1);
                });
            });
        state.SetIterationTime(f.ours);
    }
    state.counters["rows"] = (double)shown;
    state.counters["window_ms"] = f.ours * 1e3;
    state.counters["plain_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
    object_free(p);
    if (shown != kEntries)
        state.SkipWithError("the window did not show every row");
    else if (f.ratio() > 10.0)
        state.SkipWithError("the window opens more than ten times as slowly as a plain table fills");
}
BENCHMARK(BM_DependenciesWindowAgainstPlainTable)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);

}  // namespace
