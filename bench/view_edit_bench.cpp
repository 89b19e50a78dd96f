// view_edit_bench.cpp: one step of a mouse move of 200 selected boxes in a
// patcher of 1,000 boxes and 2,000 cords, snapping on, against setting the
// same 200 rectangles through the model's box setter in one bulk update, in
// the same run. The step is what a drag does per mouse event: the boxes are
// placed from their start, the snapping listener looks for edges, centres
// and cords, and the bend points of the cords among them follow.
// Needs a display (make bench runs it under Xvfb).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "same_run.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"
#include "view_patchers.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

constexpr int kColumns = 25;
constexpr double kStepX = 80, kStepY = 40, kWidth = 60, kHeight = 22;
constexpr int kBoxes = 1000;
constexpr int kMoved = 200;
constexpr int kSteps = 20;

t_object* make_patcher()
{
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    t_rect r{0, 0, 400, 300};
    jpatcher_set_defrect(p, &r);
    for (int i = 0; i < kBoxes; i++)
        viewbench_addbox(p, i, "+ " + std::to_string(i), 20 + (i % kColumns) * kStepX,
                         20 + (i / kColumns) * kStepY, kWidth, kHeight);
    for (int i = 0; i < kBoxes; i++) {
        viewbench_addcord(p, i, 0, (i + 1) % kBoxes, 0);
        viewbench_addcord(p, i, 0, (i + 2) % kBoxes, 0);
    }
    return p;
}

// The distance of step k from the start: never the same twice running, and
// off the other boxes' edges, so that every step moves every box.
double step_x(int k) { return k % 2 ? 13.3 : 27.7; }
double step_y(int k) { return k % 2 ? 7.1 : 3.9; }

void BM_MoveStepOfSelectedBoxes(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    t_object* p = make_patcher();
    // Editing by hand runs only in views this test switch unlocks.
    patcherview_test_startunlocked(1);
    t_atom a[2];
    atom_setobj(a, p);
    atom_setsym(a + 1, S(""));
    auto* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    patcherview_test_startunlocked(0);
    t_patcherview* x = patcherview_record(v);
    PatcherComponent* c = x ? x->canvas : nullptr;
    if (!c || c->getLocked()) {
        state.SkipWithError("no unlocked canvas");
        if (v)
            object_free(v);
        object_free(p);
        return;
    }
    x->snaptoobjects = 1;
    x->gridsnap = 1;
    c->setSize(400, 300);
    std::vector<t_object*> moved;
    std::vector<t_rect> starts;
    for (t_object* b = jpatcher_get_firstobject(p); b && (int)moved.size() < kMoved;
         b = jbox_get_nextobject(b)) {
        moved.push_back(b);
        t_rect r;
        jbox_get_rect_for_sym(b, S("patching_rect"), &r);
        starts.push_back(r);
        c->boxSelection.addToSelection(c->boxComponentFromBox(b));
    }
    // The pointer is over the first box, as in a drag.
    c->updateMouseNearParameters(1, c->boxComponentFromBox(moved.front()), 0);
    c->beginMoveSelectedBoxes(true);
    int k = 0;
    auto ours = [&] {
        return same_run::timed([&] {
                   for (int i = 0; i < kSteps; i++, k++)
                       c->moveBoxes(step_x(k), step_y(k));
               }) /
               kSteps;
    };
    int j = 0;
    auto reference = [&] {
        return same_run::timed([&] {
                   for (int i = 0; i < kSteps; i++, j++) {
                       jpatcher_beginbulkupdate(p);
                       for (size_t n = 0; n < moved.size(); n++) {
                           t_rect r = starts[n];
                           r.x += step_x(j);
                           r.y += step_y(j);
                           jbox_set_rect_for_sym(moved[n], S("patching_rect"), &r);
                       }
                       jpatcher_finishbulkupdate(p);
                   }
               }) /
               kSteps;
    };
    same_run::Figures f;
    for (auto _ : state)
        f = same_run::in_turns(9, ours, reference);
    c->endMoveBoxes();
    state.counters["step_us"] = f.ours * 1e6;
    state.counters["setter_us"] = f.reference * 1e6;
    state.counters["ratio"] = f.ratio();
    object_free(v);
    object_free(p);
}
BENCHMARK(BM_MoveStepOfSelectedBoxes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
