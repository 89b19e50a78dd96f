// graphics_bench.cpp: a few thousand paths filled and stroked, with labels,
// drawn through the drawing API into a component's Graphics, beside the same
// juce::Graphics calls made directly.

#include <benchmark/benchmark.h>

#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"

namespace {

constexpr int kShapes = 2000;
constexpr int kSide = 512;

struct Shape {
    float x, y;
    double r, g, b;
};

// Everything comes from i, so both benchmarks draw identical shapes. For i = 20, x is 740 % 472 =
// 268, y is 1060 % 472 = 116, and the colour is 6/7, 0, 2/3. Coordinates stop at 471, which keeps
// the outline's reach of 30 and the label's baseline at y + 36 inside the 512 pixel image.
Shape shape(int i)
{
    return {(float)((i * 37) % (kSide - 40)), (float)((i * 53) % (kSide - 40)),
            (i % 7) / 7., (i % 5) / 5., (i % 3) / 3.};
}

void BM_DrawThroughTheApi(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, kSide, kSide, true);
    juce::Graphics gr(image);
    for (auto _ : state) {
        // Made and destroyed once an iteration, so its cost is part of the measured time, spread
        // over 2000 shapes; font and line width are set again for each new context.
        t_jgraphics* g = jgraphics_create_internal(gr, juce::AffineTransform(), kSide, kSide);
        jgraphics_select_font_face(g, "Arial", 0, 0);
        jgraphics_set_font_size(g, 11);
        jgraphics_set_line_width(g, 1.5);
        for (int i = 0; i < kShapes; i++) {
            const Shape s = shape(i);
            jgraphics_set_source_rgba(g, s.r, s.g, s.b, 1.);
            jgraphics_move_to(g, s.x, s.y);
            jgraphics_line_to(g, s.x + 24, s.y + 4);
            jgraphics_curve_to(g, s.x + 30, s.y + 12, s.x + 20, s.y + 30, s.x + 6, s.y + 22);
            jgraphics_close_path(g);
            // The path must outlive the fill, since the stroke below outlines the same shape.
            jgraphics_fill_preserve(g);
            jgraphics_set_source_rgba(g, 0., 0., 0., 1.);
            jgraphics_stroke(g);
            // Every fourth shape gets a label, 500 an iteration.
            if (i % 4 == 0) {
                jgraphics_move_to(g, s.x, s.y + 36);
                jgraphics_show_text(g, "label 12");
            }
        }
        jgraphics_destroy(g);
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_DrawThroughTheApi)->Unit(benchmark::kMillisecond);

void BM_DrawWithTheToolkitDirectly(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, kSide, kSide, true);
    juce::Graphics gr(image);
    // The same face the API resolves "Arial" to, so both draw the same glyphs.
    t_jfont* arial = jfont_create("Arial", 0, 0, 11);
    // Copied by value, so the loop does not depend on arial once it is destroyed.
    const juce::Font font = *jfont_get_juce_font(arial);
    jfont_destroy(arial);
    // Same width as the 1.5 set through the API.
    const juce::PathStrokeType stroke(1.5f);
    for (auto _ : state) {
        gr.saveState();
        gr.setFont(font);
        for (int i = 0; i < kShapes; i++) {
            const Shape s = shape(i);
            // One path serves both the fill and the stroke, and building it is timed.
            juce::Path p;
            p.startNewSubPath(s.x, s.y);
            p.lineTo(s.x + 24, s.y + 4);
            p.cubicTo(s.x + 30, s.y + 12, s.x + 20, s.y + 30, s.x + 6, s.y + 22);
            p.closeSubPath();
            gr.setColour(juce::Colour::fromFloatRGBA((float)s.r, (float)s.g, (float)s.b, 1.f));
            gr.fillPath(p);
            gr.setColour(juce::Colours::black);
            gr.strokePath(p, stroke);
            // Shape coordinates are whole numbers, so the casts to int move no label.
            if (i % 4 == 0)
                gr.drawSingleLineText("label 12", (int)s.x, (int)s.y + 36);
        }
        gr.restoreState();
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_DrawWithTheToolkitDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
