// ui_paint_bench.cpp: a patcher of 1,000 user-interface boxes from their
// bundles (text buttons whose 40-character labels must be shortened to fit)
// painted warm through a shown view into an image, against drawing the same
// rounded shapes and the same final texts with the toolkit's Graphics in the
// same run: at most 4 times. Needs a display (make bench runs it under Xvfb).
//
// Warm, each box's component draws the picture it keeps, so the boxes' own
// painting does not run. The "redrawn" figures drop those pictures before
// each paint, so every text button makes its font and fits its label again
// (about 2 times the direct drawing when measured; not held to a bound).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kernel/creation_internal.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "same_run.h"
#include "view_patchers.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

constexpr int kBoxes = 1000;
constexpr int kColumns = 25;
constexpr double kStepX = 110, kStepY = 30, kWidth = 100, kHeight = 20;
constexpr double kBorder = 2, kRounded = 14, kSpacingX = 4;

struct Grid {
    double x, y;
};

Grid place(int i) { return {20 + (i % kColumns) * kStepX, 20 + (i / kColumns) * kStepY}; }

// Forty characters, each box its own.
std::string label_of(int i)
{
    char text[64];
    std::snprintf(text, sizeof text, "Text button %04d with a label to be cut", i);
    return text;
}

// The bundle is found by class name, as a box finds it.
bool uibench_setup()
{
    static bool ok = [] {
        if (!viewbench_setup())
            return false;
        if (path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0) != 0)
            return false;
        nametab_add(S("textbutton"), S("labrik"), nullptr);
        return true;
    }();
    return ok;
}

t_object* make_patcher()
{
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    int rows = (kBoxes + kColumns - 1) / kColumns;
    t_rect r{0, 0, 40 + kColumns * kStepX, 40 + rows * kStepY};
    jpatcher_set_defrect(p, &r);
    for (int i = 0; i < kBoxes; i++) {
        Grid g = place(i);
        t_dictionary* d = viewbench_boxdict("textbutton", i, g.x, g.y, kWidth, kHeight);
        dictionary_appendsym(d, S("text"), S(label_of(i).c_str()));
        viewbench_makebox(p, d);
    }
    return p;
}

// Every box painting itself again, as after a change to each: their
// components' cached pictures are dropped first (not timed).
void invalidate_boxes(t_object* v, t_object* p)
{
    PatcherComponent* c = patcherview_record(v)->canvas;
    for (t_object* b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (BoxComponent* bc = c->boxComponentFromBox(b))
            bc->repaint();
}

void paint_whole(t_object* v)
{
    PatcherComponent* c = patcherview_record(v)->canvas;
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    juce::Graphics g(image);
    c->paintEntireComponent(g, false);
}

// What the reference draws for a box: its label as it ends up shortened
// (from the right: the first characters and "..."), found once beforehand.
std::vector<juce::String> final_texts(const juce::Font& font)
{
    std::vector<juce::String> out;
    const double room = kWidth - kBorder - kSpacingX;
    for (int i = 0; i < kBoxes; i++) {
        juce::String label(label_of(i));
        juce::String shown = label;
        for (int n = label.length(); n > 1; n--) {
            shown = n == label.length() || n < 4 ? label.substring(0, n)
                                                 : label.substring(0, n - 1) + "...";
            if (room > font.getStringWidthFloat(shown))
                break;
        }
        out.push_back(shown);
    }
    return out;
}

void paint_direct(const std::vector<juce::String>& texts, const juce::Font& font, int width,
                  int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    g.setFont(font);
    const juce::Colour bg = juce::Colour::fromFloatRGBA(.75f, .75f, .75f, 1.f);
    const juce::Colour frame = juce::Colour::fromFloatRGBA(.6f, .6f, .6f, 1.f);
    const juce::Colour text = juce::Colour::fromFloatRGBA(.15f, .15f, .15f, 1.f);
    for (int i = 0; i < kBoxes; i++) {
        Grid p = place(i);
        juce::Rectangle<float> r((float)(p.x + kBorder / 2), (float)(p.y + kBorder / 2),
                                 (float)(kWidth - kBorder), (float)(kHeight - kBorder));
        juce::Path shape;
        shape.addRoundedRectangle(r, (float)kRounded);
        g.setColour(bg);
        g.fillPath(shape);
        g.setColour(frame);
        g.strokePath(shape, juce::PathStrokeType((float)kBorder));
        g.setColour(text);
        g.drawText(texts[(size_t)i],
                   juce::Rectangle<float>((float)p.x + 4, (float)p.y + 4, (float)kWidth - 8,
                                          (float)kHeight - 8),
                   juce::Justification::centred, false);
    }
}

void BM_PaintA1000TextButtonPatcherWarm(benchmark::State& state)
{
    if (!uibench_setup()) {
        state.SkipWithError("needs a display and the plug-in bundles");
        return;
    }
    t_object* p = make_patcher();
    t_object* first = jpatcher_get_firstobject(p);
    if (!first || object_classname(jbox_get_object(first)) != S("textbutton")) {
        state.SkipWithError("no textbutton bundle");
        object_free(p);
        return;
    }
    t_jfont* jf = jbox_createfont(first);
    const juce::Font font = *jfont_get_juce_font(jf);
    jfont_destroy(jf);
    const std::vector<juce::String> texts = final_texts(font);
    int rows = (kBoxes + kColumns - 1) / kColumns;
    int width = (int)(40 + kColumns * kStepX), height = (int)(40 + rows * kStepY);
    same_run::Figures warm, redrawn;
    auto direct = [&] { return same_run::timed([&] { paint_direct(texts, font, width, height); }); };
    for (auto _ : state) {
        t_object* v = viewbench_show(p);
        paint_whole(v);
        warm = same_run::in_turns(7, [&] { return same_run::timed([&] { paint_whole(v); }); },
                                  direct);
        redrawn = same_run::in_turns(
            7,
            [&] {
                invalidate_boxes(v, p);
                return same_run::timed([&] { paint_whole(v); });
            },
            direct);
        object_free(v);
    }
    state.counters["warm_paint_ms"] = warm.ours * 1e3;
    state.counters["direct_ms"] = warm.reference * 1e3;
    state.counters["ratio"] = warm.ratio();
    state.counters["redrawn_ms"] = redrawn.ours * 1e3;
    state.counters["redrawn_ratio"] = redrawn.ratio();
    object_free(p);
    if (warm.ratio() > 4.0)
        state.SkipWithError("painting again takes more than 4 times drawing directly");
}
BENCHMARK(BM_PaintA1000TextButtonPatcherWarm)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
