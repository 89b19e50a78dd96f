// view_lens_bench.cpp: painting the magnifier's lens over a 1,000-box canvas
// against painting the same canvas area, twice as large, straight from the
// magnified canvas, in the same run. Needs a display.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/atoms.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_layers.h"
#include "same_run.h"
#include "shell/jwind.h"
#include "view/magnifier.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"
#include "view_patchers.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

t_object* make_patcher(int boxes)
{
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    const int columns = 25;
    t_rect r{0, 0, 40 + columns * 80.0, 40 + (boxes / columns + 1) * 40.0};
    jpatcher_set_defrect(p, &r);
    for (int i = 0; i < boxes; i++)
        viewbench_addbox(p, i, "+ " + std::to_string(i), 20 + (i % columns) * 80.0,
                         20 + (i / columns) * 40.0, 60, 22);
    for (int i = 0; i + 1 < boxes; i++)
        viewbench_addcord(p, i, 0, i + 1, 0);
    return p;
}

void BM_LensPaintOverA1000BoxCanvas(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    t_object* p = make_patcher(1000);
    t_atom a;
    atom_setobj(&a, p);
    auto* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    object_attr_setsym(v, S("toolbarid"), S("patcher"));
    object_method(v, S("vis"));
    PatcherComponent* canvas = patcherview_record(v)->canvas;
    // The window maps on the message loop.
    for (int i = 0; i < 200 && !(canvas->isShowing() && canvas->getPeer()); i++)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    // The lens off the desktop: an always-on-top window needs a window
    // manager, which a bare display lacks, and painting needs no window.
    magnifier_initclass();
    auto* m = (t_magnifier*)object_new_typed(S("nobox"), S("magnifier"), 0, nullptr);
    PatcherMagnifierComponent* lens = m->component;
    // The middle of the canvas, where boxes and cords are dense.
    juce::Point<int> at = canvas->getScreenBounds().getCentre();
    double cx = 0, cy = 0;
    canvas->componentPositionToCanvas(canvas, canvas->getWidth() / 2, canvas->getHeight() / 2, &cx,
                                      &cy);
    lens->updateWithScreenPosition(at);
    if (!lens->lensView()) {
        state.SkipWithError("the lens found no canvas");
        object_free(m);
        return;
    }
    const int W = lens->getWidth(), H = lens->getHeight();
    juce::Image ours(juce::Image::ARGB, W, H, true), reference(juce::Image::ARGB, W, H, true);
    auto paint_lens = [&] {
        juce::Graphics g(ours);
        lens->paintEntireComponent(g, false);
    };
    // The same canvas area drawn twice as large, straight from the source.
    auto paint_area = [&] {
        juce::Graphics g(reference);
        auto area = juce::Rectangle<int>((int)cx - W / 4, (int)cy - H / 4, W / 2, H / 2);
        g.addTransform(juce::AffineTransform::translation((float)-area.getX(), (float)-area.getY())
                           .scaled(2.0f));
        g.reduceClipRegion(area);
        canvas->paintEntireComponent(g, false);
    };
    paint_lens();
    paint_area();
    same_run::Figures f;
    for (auto _ : state)
        f = same_run::in_turns(
            15, [&] { return same_run::timed(paint_lens); },
            [&] { return same_run::timed(paint_area); });
    state.counters["lens_ms"] = f.ours * 1e3;
    state.counters["area_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
    object_free(m);
    object_free(v);
    object_free(p);
    if (f.ratio() > 1.5)
        state.SkipWithError("the lens paints in more than 1.5 times its canvas area");
}
BENCHMARK(BM_LensPaintOverA1000BoxCanvas)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
