// mgraphics_bench.cpp: drawing by message against the same drawing calls
// made directly, and the bitmap resampler against the toolkit's
// high-quality rescale. Each iteration runs both sides on the same input;
// the counters give each side's time and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "graphics/graphics_init.h"
#include "graphics/mgraphics.h"
#include "kiv/bitwrap.h"
#include "kiv/juce_interop.h"
#include "kiv/kernel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fractional seconds since start. The steady clock never runs backwards, so a span cannot come out
// negative.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes totals in seconds over the whole run and divides by the iteration count, so it belongs
// after the loop: 0.5 s over 100 iterations shows as 5 ms. The ratio uses the totals, since the
// count cancels out; above 1 means our side is slower, and a zero reference gives 0 instead of a
// division by zero.
void report(benchmark::State& state, double ours, double reference, const char* ours_name,
            const char* reference_name)
{
    const double n = (double)state.iterations();
    state.counters[ours_name] = ours / n * 1e3;
    state.counters[reference_name] = reference / n * 1e3;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}

// ---- painting by message ----

constexpr int kShapes = 3000;
// Side of the square surface, and the bound that shape() wraps its positions against.
constexpr int kSide = 512;

struct Shape {
    double x, y, r, g, b;
};

// Depends on the index alone, so both painters get identical input. For i = 20, x is 740 % 472 =
// 268, y is 1060 % 472 = 116 and the colour is 6/7, 0, 2/3. Positions end at 471 and the drawing
// reaches at most 36 further, so every point stays inside the 512 surface.
Shape shape(int i)
{
    return {(double)((i * 37) % (kSide - 40)), (double)((i * 53) % (kSide - 40)), (i % 7) / 7.,
            (i % 5) / 5., (i % 3) / 3.};
}

// Must stay call for call in step with draw_by_message, or the ratio compares different work.
void draw_direct(t_jgraphics* g)
{
    jgraphics_set_line_width(g, 1.5);
    for (int i = 0; i < kShapes; i++) {
        const Shape s = shape(i);
        jgraphics_set_source_rgba(g, s.r, s.g, s.b, 1.);
        jgraphics_move_to(g, s.x, s.y);
        jgraphics_line_to(g, s.x + 24, s.y + 4);
        jgraphics_curve_to(g, s.x + 30, s.y + 12, s.x + 20, s.y + 30, s.x + 6, s.y + 22);
        jgraphics_close_path(g);
        // Keeps the path after filling, so the black stroke below outlines the same shape; a plain
        // fill would leave it nothing to draw.
        jgraphics_fill_preserve(g);
        jgraphics_set_source_rgba(g, 0., 0., 0., 1.);
        jgraphics_stroke(g);
        jgraphics_rectangle(g, s.x + 2, s.y + 30, 10, 6);
        jgraphics_fill(g);
    }
}

// Packs the numbers as float atoms and sends them under the selector. The array holds six, the
// count curve_to needs, so no call may pass more; an empty list sends the bare selector with a
// count of 0.
void send(t_object* x, t_symbol* s, std::initializer_list<double> numbers)
{
    t_atom av[6];
    long ac = 0;
    for (double d : numbers)
        atom_setfloat(av + ac++, d);
    object_method_typed(x, s, ac, av, nullptr);
}

void draw_by_message(t_object* x)
{
    // Static, so the symbols are looked up on the first call only and later passes time the
    // messages without the lookups.
    static t_symbol *set_line_width = gensym("set_line_width"),
                    *set_source_rgba = gensym("set_source_rgba"), *move_to = gensym("move_to"),
                    *line_to = gensym("line_to"), *curve_to = gensym("curve_to"),
                    *close_path = gensym("close_path"), *fill_preserve = gensym("fill_preserve"),
                    *stroke = gensym("stroke"), *rectangle = gensym("rectangle"),
                    *fill = gensym("fill");
    send(x, set_line_width, {1.5});
    for (int i = 0; i < kShapes; i++) {
        const Shape s = shape(i);
        send(x, set_source_rgba, {s.r, s.g, s.b, 1.});
        send(x, move_to, {s.x, s.y});
        send(x, line_to, {s.x + 24, s.y + 4});
        send(x, curve_to, {s.x + 30, s.y + 12, s.x + 20, s.y + 30, s.x + 6, s.y + 22});
        send(x, close_path, {});
        send(x, fill_preserve, {});
        send(x, set_source_rgba, {0., 0., 0., 1.});
        send(x, stroke, {});
        send(x, rectangle, {s.x + 2, s.y + 30, 10, 6});
        send(x, fill, {});
    }
}

void BM_MgraphicsMessagesAgainstDirectCalls(benchmark::State& state)
{
    // The class has to exist before the painter is created from it by name below.
    mgraphics_initclass();
    t_atom size[2];
    atom_setlong(size, kSide);
    atom_setlong(size + 1, kSide);
    auto* painter = (t_object*)object_new_typed(gensym("nobox"), gensym("mgraphics"), 2, size);
    t_jsurface* surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kSide, kSide);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        // Creating and destroying the context is part of the direct side's time; the surface is
        // made once, outside it.
        t_jgraphics* g = jgraphics_create(surface);
        draw_direct(g);
        jgraphics_destroy(g);
        reference += seconds_since(start);
        start = Clock::now();
        draw_by_message(painter);
        ours += seconds_since(start);
    }
    report(state, ours, reference, "messages_ms", "direct_ms");
    // Counts each shape once per iteration although both sides draw it, so compare the sides by
    // the counters.
    state.SetItemsProcessed(state.iterations() * kShapes);
    jgraphics_surface_destroy(surface);
    object_free(painter);
}
BENCHMARK(BM_MgraphicsMessagesAgainstDirectCalls)->Unit(benchmark::kMillisecond);

// ---- resampling ----

juce::Image test_image(int side)
{
    // The false skips clearing the pixels, since the loops below write every one.
    juce::Image image(juce::Image::ARGB, side, side, false);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            juce::uint8* p = data.getPixelPointer(x, y);
            // The casts wrap modulo 256: x = 40, y = 10 gives 290, stored as 34.
            p[0] = (juce::uint8)(x * 7 + y);
            p[1] = (juce::uint8)(x ^ y);
            p[2] = (juce::uint8)(y * 3);
            // Full alpha. JUCE keeps ARGB premultiplied, so any colour bytes are valid beside it.
            p[3] = 255;
        }
    return image;
}

// Points into the bitmap's own memory without copying, so d must outlive the result. Rows are
// stepped by the image's line stride, which need not equal the width times the pixel size.
t_bitwrap describe(juce::Image::BitmapData& d, int w, int h)
{
    return t_bitwrap{d.data, w, h, d.lineStride, 4, 8, {0, 0}};
}

void BM_BitwrapAgainstToolkitRescale(benchmark::State& state)
{
    bitwrap_init();
    const int from = (int)state.range(0), to = (int)state.range(1);
    juce::Image source = test_image(from);
    juce::Image destination(juce::Image::ARGB, to, to, false);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        juce::Image scaled = source.rescaled(to, to, juce::Graphics::highResamplingQuality);
        // Uses a pixel of the result so that the rescale cannot be dropped as unused.
        benchmark::DoNotOptimize(scaled.getPixelAt(0, 0));
        reference += seconds_since(start);
        start = Clock::now();
        {
            // The inner scope releases both bitmaps before the clock is read, so access to the
            // pixels is timed along with the resampling.
            juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData out(destination, juce::Image::BitmapData::writeOnly);
            t_bitwrap src = describe(in, from, from), dst = describe(out, to, to);
            if (bitwrap_interp(&src, &dst, bitwrap_filter_default(&src, &dst), 0))
                state.SkipWithError("bitwrap_interp refused the bitmaps");
        }
        ours += seconds_since(start);
    }
    report(state, ours, reference, "bitwrap_ms", "toolkit_ms");
}
// One case halves the side, the other enlarges it four times.
BENCHMARK(BM_BitwrapAgainstToolkitRescale)
    ->Args({1024, 512})
    ->Args({256, 1024})
    ->Unit(benchmark::kMillisecond);

}  // namespace
