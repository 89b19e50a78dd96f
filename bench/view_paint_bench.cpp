// view_paint_bench.cpp: opening a window on a large patcher and painting its
// canvas whole into an image, cold and warm, against drawing the same
// rectangles, texts and lines with the toolkit's Graphics directly; and how
// opening grows from 1,000 to 5,000 boxes. Needs a display (make bench runs
// it under Xvfb).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_layers.h"
#include "same_run.h"
#include "view_patchers.h"
#include "shell/jwind.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"

namespace {

// Measures how long a patcher view takes to open and to paint, judged against a hand-drawn picture
// of the same grid. Both sides take box positions and captions from the same helpers, so the two
// pictures share one layout. One benchmark opens fresh views and then repaints an open one; the
// other times opening alone on two patcher sizes. Views are freed before the patcher they show,
// and a ratio over its limit turns the run into an error.
t_symbol* S(const char* s) { return gensym(s); }

constexpr int kColumns = 25;
constexpr double kStepX = 80, kStepY = 40, kWidth = 60, kHeight = 22;

struct Grid {
    double x, y;
};

// Fills rows of 25 from the left: box 27 is column 2 of row 1, at x = 20 + 2 * 80 = 180 and y = 20
// + 40 = 60.
Grid place(int i) { return {20 + (i % kColumns) * kStepX, 20 + (i / kColumns) * kStepY}; }

std::string text_of(int i) { return "+ " + std::to_string(i); }

// A patcher of `boxes` object boxes on a grid and as many cords, each from a
// box to the next one (the last cords join boxes two apart).
t_object* make_patcher(int boxes)
{
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    // Rounds up so that a part-filled row counts: 1,000 boxes give 40 rows, 1,001 give 41. For
    // 1,000 the rectangle is 2,040 by 1,640.
    int rows = (boxes + kColumns - 1) / kColumns;
    t_rect r{0, 0, 40 + kColumns * kStepX, 40 + rows * kStepY};
    jpatcher_set_defrect(p, &r);
    for (int i = 0; i < boxes; i++) {
        Grid g = place(i);
        viewbench_addbox(p, i, text_of(i), g.x, g.y, kWidth, kHeight);
    }
    for (int i = 0; i < boxes; i++) {
        // Cords name their boxes by id, so the boxes are made first. The final pass has no next
        // box and joins box 0 to inlet 1 of box 2 instead, which takes at least three boxes.
        bool last = i == boxes - 1;
        viewbench_addcord(p, last ? 0 : i, 0, last ? 2 : i + 1, last ? 1 : 0);
    }
    return p;
}

t_object* open_view(t_object* p)
{
    t_atom a;
    atom_setobj(&a, p);
    auto* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    object_method(v, S("vis"));
    return v;
}

// Makes its image inside the call, as paint_direct does, so both timings include allocating and
// clearing one. The view must already be open, since its canvas gives the size.
void paint_whole(t_object* v)
{
    PatcherComponent* c = patcherview_record(v)->canvas;
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    juce::Graphics g(image);
    c->paintEntireComponent(g, false);
}

// The same picture drawn directly: each box's body, frame and text, and a
// line per cord.
void paint_direct(int boxes, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    juce::Font font(12.0f);
    g.setFont(font);
    for (int i = 0; i < boxes; i++) {
        Grid p = place(i);
        juce::Rectangle<float> r((float)p.x, (float)p.y, (float)kWidth, (float)kHeight);
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(r, 4.0f);
        g.setColour(juce::Colours::grey);
        // The 2-unit stroke is centred on its path, so insetting by 1 keeps the frame's outer edge
        // on the box's rectangle.
        g.drawRoundedRectangle(r.reduced(1.0f), 4.0f, 2.0f);
        g.setColour(juce::Colours::black);
        g.drawText(text_of(i), r.reduced(4.0f, 2.0f), juce::Justification::centredLeft, true);
    }
    g.setColour(juce::Colours::darkgrey);
    for (int i = 0; i < boxes; i++) {
        // Follows the cords of make_patcher, with the last one going from box 0 to box 2.
        Grid a = place(i < boxes - 1 ? i : 0), b = place(i < boxes - 1 ? i + 1 : 2);
        juce::Path path;
        path.startNewSubPath((float)a.x + 3, (float)(a.y + kHeight));
        path.cubicTo((float)a.x + 3, (float)(a.y + kHeight + 20), (float)b.x + 3,
                     (float)(b.y - 20), (float)b.x + 3, (float)b.y);
        g.strokePath(path, juce::PathStrokeType(1.5f));
    }
}

void BM_OpenAndPaintA1000BoxPatcher(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    const int boxes = 1000;
    t_object* p = make_patcher(boxes);
    int rows = (boxes + kColumns - 1) / kColumns;
    int width = (int)(40 + kColumns * kStepX), height = (int)(40 + rows * kStepY);
    same_run::Figures cold, warm;
    for (auto _ : state) {
        // Every turn opens a new view on the same patcher, so the cold figure leaves out building
        // the boxes.
        cold = same_run::in_turns(
            5,
            [&] {
                double t = 0;
                t_object* v = nullptr;
                t = same_run::timed([&] {
                    v = open_view(p);
                    paint_whole(v);
                });
                // Freed after the inner timer has stopped, so closing the view is not counted.
                object_free(v);
                return t;
            },
            [&] { return same_run::timed([&] { paint_direct(boxes, width, height); }); });
        t_object* v = open_view(p);
        // An untimed first paint, so that work done only once per view stays out of the warm
        // figure.
        paint_whole(v);
        warm = same_run::in_turns(
            7, [&] { return same_run::timed([&] { paint_whole(v); }); },
            [&] { return same_run::timed([&] { paint_direct(boxes, width, height); }); });
        object_free(v);
    }
    state.counters["open_paint_ms"] = cold.ours * 1e3;
    state.counters["warm_paint_ms"] = warm.ours * 1e3;
    // Taken from the warm turns; open_ratio uses the cold turns' own reference, so it need not
    // equal open_paint_ms over direct_ms.
    state.counters["direct_ms"] = warm.reference * 1e3;
    state.counters["open_ratio"] = cold.ratio();
    state.counters["warm_ratio"] = warm.ratio();
    object_free(p);
    if (cold.ratio() > 10.0)
        state.SkipWithError("opening and painting takes more than 10 times drawing directly");
    else if (warm.ratio() > 4.0)
        state.SkipWithError("painting again takes more than 4 times drawing directly");
}
// One iteration is enough because in_turns repeats the work itself; the figures are overwritten,
// not summed, on each pass of the loop.
BENCHMARK(BM_OpenAndPaintA1000BoxPatcher)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpeningGrowsWithTheBoxes(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    t_object* small = make_patcher(1000);
    t_object* large = make_patcher(5000);
    // Times construction and showing without a paint, and frees the view outside the timer.
    auto open_only = [](t_object* p) {
        t_object* v = nullptr;
        double t = same_run::timed([&] { v = open_view(p); });
        object_free(v);
        return t;
    };
    same_run::Figures f;
    for (auto _ : state)
        f = same_run::in_turns(
            3, [&] { return open_only(large); }, [&] { return open_only(small); });
    state.counters["open_5000_ms"] = f.ours * 1e3;
    state.counters["open_1000_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
    object_free(large);
    object_free(small);
    // Five times the boxes would give a ratio of 5 if opening grew linearly and 25 if it grew with
    // the square, so 6 allows little beyond linear.
    if (f.ratio() > 6.0)
        state.SkipWithError("5,000 boxes open in more than 6 times the time of 1,000");
}
BENCHMARK(BM_OpeningGrowsWithTheBoxes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
