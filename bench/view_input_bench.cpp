// view_input_bench.cpp: one mouse move through the window's peer over a
// locked canvas of 1,000 boxes and 2,000 cords, over a box and over empty
// canvas (where the canvas looks for a cord under the pointer), against the
// same move over a plain toolkit component of that size in the same run.
// Needs a display (make bench runs it under Xvfb).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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

t_symbol* S(const char* s) { return gensym(s); }

constexpr int kColumns = 25;
constexpr double kStepX = 80, kStepY = 40, kWidth = 60, kHeight = 22;
constexpr int kBoxes = 1000;
constexpr int kMoves = 200;

juce::Point<double> place(int i) { return {20 + (i % kColumns) * kStepX, 20 + (i / kColumns) * kStepY}; }

// Boxes on a grid, each joined to the next one and to the one after that.
t_object* make_patcher()
{
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    t_rect r{0, 0, 400, 300};
    jpatcher_set_defrect(p, &r);
    for (int i = 0; i < kBoxes; i++) {
        auto g = place(i);
        viewbench_addbox(p, i, "+ " + std::to_string(i), g.x, g.y, kWidth, kHeight);
    }
    for (int i = 0; i < kBoxes; i++) {
        viewbench_addcord(p, i, 0, (i + 1) % kBoxes, 0);
        viewbench_addcord(p, i, 0, (i + 2) % kBoxes, 0);
    }
    return p;
}

// Counts what reaches the canvas's components, so a figure of moves that
// went elsewhere is not taken for one.
struct MoveCounter : juce::MouseListener {
    void mouseMove(const juce::MouseEvent& e) override
    {
        moves++;
        if (dynamic_cast<BoxComponent*>(e.eventComponent))
            overBox++;
    }
    long moves = 0, overBox = 0;
};

struct PlainComponent : juce::Component {
    void mouseMove(const juce::MouseEvent&) override { moves++; }
    long moves = 0;
};

// Moves back and forth between two points, so that every move is one.
double moves_through(juce::ComponentPeer* peer, juce::Point<float> a, juce::Point<float> b,
                     juce::int64* time)
{
    return same_run::timed([&] {
        for (int i = 0; i < kMoves; i++)
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                                   i % 2 ? b : a, juce::ModifierKeys(),
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, ++*time);
    }) / kMoves;
}

void BM_MouseMoveOverALargeLockedCanvas(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    t_object* p = make_patcher();
    t_atom a;
    atom_setobj(&a, p);
    auto* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    object_method(v, S("vis"));
    PatcherComponent* c = patcherview_record(v)->canvas;
    // The window maps on the message loop.
    for (int i = 0; i < 200 && !(c->isShowing() && c->getPeer()); i++)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    juce::ComponentPeer* peer = c->getPeer();
    PlainComponent plain;
    // Beside the view's window, not over it: a window over the canvas would
    // take its moves.
    plain.setBounds(450, 0, c->getWidth(), c->getHeight());
    plain.addToDesktop(0);
    plain.setVisible(true);
    juce::ComponentPeer* plainPeer = plain.getPeer();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    if (!peer || !plainPeer) {
        state.SkipWithError("no window");
        object_free(v);
        object_free(p);
        return;
    }
    auto in_peer = [&](double cx, double cy) {
        int x = 0, y = 0;
        c->canvasToComponentPosition(c, cx, cy, &x, &y);
        return peer->getComponent().getLocalPoint(c, juce::Point<int>(x, y)).toFloat();
    };
    // Box 52 sits in the visible part; above it, between two rows, lies empty canvas.
    auto box = place(52);
    juce::Point<float> overBox1 = in_peer(box.x + 10, box.y + 8);
    juce::Point<float> overBox2 = in_peer(box.x + 12, box.y + 10);
    juce::Point<float> empty1 = in_peer(box.x + kWidth + 4, box.y - 10);
    juce::Point<float> empty2 = in_peer(box.x + kWidth + 6, box.y - 12);
    juce::int64 time = 1000000;
    MoveCounter counter;
    c->addMouseListener(&counter, true);
    same_run::Figures overBox, overCanvas;
    for (auto _ : state) {
        overBox = same_run::in_turns(
            9, [&] { return moves_through(peer, overBox1, overBox2, &time); },
            [&] { return moves_through(plainPeer, {50, 50}, {52, 52}, &time); });
        overCanvas = same_run::in_turns(
            9, [&] { return moves_through(peer, empty1, empty2, &time); },
            [&] { return moves_through(plainPeer, {50, 50}, {52, 52}, &time); });
    }
    c->removeMouseListener(&counter);
    state.counters["box_move_us"] = overBox.ours * 1e6;
    state.counters["canvas_move_us"] = overCanvas.ours * 1e6;
    state.counters["plain_move_us"] = overCanvas.reference * 1e6;
    state.counters["box_ratio"] = overBox.ratio();
    state.counters["canvas_ratio"] = overCanvas.ratio();
    plain.removeFromDesktop();
    object_free(v);
    object_free(p);
    // Both sides ran 18 rounds of moves; half of the canvas's were over the box.
    if (counter.moves < 18 * kMoves || counter.overBox < 9 * kMoves ||
        plain.moves < 18 * kMoves)
        state.SkipWithError("the moves did not reach the canvas, the box and the component");
    else if (overBox.ratio() > 50.0 || overCanvas.ratio() > 50.0)
        state.SkipWithError("a mouse move takes more than 50 times a plain component's");
}
BENCHMARK(BM_MouseMoveOverALargeLockedCanvas)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
