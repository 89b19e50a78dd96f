// panel_paint_bench.cpp: painting a shown view of shadowed panels, whose
// bevel is the source of their frame's stroke, drawn through an image. By
// the panels' side (2,048 to 16,384, all past the screens, so unbuffered
// and painted at each paint) at one panel, and by their count (1 to 8) at
// the largest side, each paint of the whole canvas of 1,200 by 760. The
// bevel's image covers only what the paint reaches, so a paint costs what
// shows: flat across the sides and linear in the count. Needs a display
// (make bench runs it under Xvfb).
//
// Measured (3 paints each, a machine shared with other builds): with the
// image of the panel's whole size, 2,048: 9.3 ms, 4,096: 65 ms, 16,384:
// 1,154 ms, eight of 16,384: 8.6 s; with the image cut to what the paint
// reaches, 4.7 ms, 3.8 ms, 3.7 ms and 11.4 ms (1.4 ms a panel).

#include <benchmark/benchmark.h>

#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "same_run.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"
#include "view_patchers.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The bundle is found by class name, as a box finds it.
bool panelbench_setup()
{
    static bool ok = [] {
        return viewbench_setup() && path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0) == 0;
    }();
    return ok;
}

// `count` panels of that side, each a little below and right of the last,
// with the bevel of the generator's files: shadow 2, border 1, rounded 4.
t_object* make_panels(int count, double side)
{
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    t_rect r{0, 0, 1200, 760};
    jpatcher_set_defrect(p, &r);
    for (int i = 0; i < count; i++) {
        t_dictionary* d = viewbench_boxdict("panel", i, i * 3, i * 3, side, side);
        t_atom colour[4];
        atom_setfloat(colour, 0.8);
        atom_setfloat(colour + 1, 0.8);
        atom_setfloat(colour + 2, 0.9);
        atom_setfloat(colour + 3, 1.0);
        dictionary_appendatoms(d, S("bgcolor"), 4, colour);
        dictionary_appendlong(d, S("border"), 1);
        dictionary_appendlong(d, S("rounded"), 4);
        dictionary_appendlong(d, S("shadow"), 2);
        viewbench_makebox(p, d);
    }
    return p;
}

void BM_PaintShadowedPanels(benchmark::State& state)
{
    if (!panelbench_setup()) {
        state.SkipWithError("needs a display and the panel bundle");
        return;
    }
    const int count = (int)state.range(0);
    t_object* p = make_panels(count, (double)state.range(1));
    t_object* first = jpatcher_get_firstobject(p);
    if (!first || object_classname(jbox_get_object(first)) != S("panel")) {
        state.SkipWithError("no panel bundle");
        object_free(p);
        return;
    }
    t_object* v = viewbench_show(p);
    PatcherComponent* c = patcherview_record(v)->canvas;
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    double seconds = 0;
    for (auto _ : state)
        seconds += same_run::timed([&] {
            juce::Graphics g(image);
            c->paintEntireComponent(g, false);
        });
    state.counters["ms_per_panel"] = 1e3 * seconds / (double)state.iterations() / count;
    object_free(v);
    object_free(p);
}
BENCHMARK(BM_PaintShadowedPanels)
    ->ArgNames({"panels", "side"})
    ->Args({1, 2048})
    ->Args({1, 4096})
    ->Args({1, 16384})
    ->Args({8, 16384})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
