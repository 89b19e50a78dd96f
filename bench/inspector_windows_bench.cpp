// inspector_windows_bench.cpp: the inspector controller asked to set up for
// the 100-box selection it already shows, against comparing the two arrays
// of objects in a plain loop, in the same run.
//
// Where the time goes: an unchanged selection returns at once after one
// pass over the atoms against the controller's objects, the comparison the
// plain loop makes; the class set-up check and the holder lookup are all
// that is added.

#include <benchmark/benchmark.h>

#include <vector>

#include "dataview/inspector_windows.h"
#include "kiv/jpatcher.h"
#include "same_run.h"

namespace {

const int kRounds = 9;
const int kBoxes = 100;
const int kCalls = 2000;

struct Selection {
    t_object* patcher = nullptr;
    std::vector<t_object*> boxes;
    std::vector<t_atom> atoms;

    Selection()
    {
        jinspector_initclass();
        t_atom none;
        atom_setobj(&none, nullptr);
        patcher = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, &none);
        for (int i = 0; i < kBoxes; i++)
            boxes.push_back(newobject_sprintf(patcher, "@kivclass comment @patching_rect "
                                                       "%d 10 40 20",
                                              10 * i));
        atoms.resize(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&atoms[i], boxes[i]);
        inspectorcontroller_setup(nullptr, (long)atoms.size(), atoms.data(), 0);
    }
    ~Selection()
    {
        if (t_inspectorcontroller* c = inspectorcontroller_global())
            if (c->patcher)
                object_free(c->patcher);
        object_free(patcher);
    }
};

double time_setup(Selection& s)
{
    t_inspectorcontroller* c = nullptr;
    const double t = same_run::timed([&] {
        for (int i = 0; i < kCalls; i++)
            c = inspectorcontroller_setup(nullptr, (long)s.atoms.size(), s.atoms.data(), 0);
    });
    benchmark::DoNotOptimize(c);
    return t;
}

double time_plain(Selection& s, const std::vector<t_object*>& held)
{
    long same = 0;
    const double t = same_run::timed([&] {
        for (int i = 0; i < kCalls; i++) {
            bool equal = held.size() == s.atoms.size();
            for (size_t j = 0; equal && j < held.size(); j++)
                equal = atom_gettype(&s.atoms[j]) == A_OBJ && atom_getobj(&s.atoms[j]) == held[j];
            same += equal ? 1 : 0;
            benchmark::DoNotOptimize(same);
        }
    });
    return t;
}

// Target: at most 2 times the plain loop.
void BM_UnchangedSelectionSetUpAgainstComparingTheArrays(benchmark::State& state)
{
    Selection s;
    std::vector<t_object*> held(s.boxes);
    same_run::Figures fig;
    for (auto _ : state)
        fig = same_run::in_turns(kRounds, [&] { return time_setup(s); },
                                 [&] { return time_plain(s, held); });
    state.counters["ours_us"] = fig.ours * 1e6;
    state.counters["plain_us"] = fig.reference * 1e6;
    state.counters["ratio"] = fig.ratio();
}

}  // namespace

BENCHMARK(BM_UnchangedSelectionSetUpAgainstComparingTheArrays)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
