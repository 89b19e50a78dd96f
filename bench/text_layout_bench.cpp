// text_layout_bench.cpp: 100 KB of comment text, 200 comments of 500
// characters, laid out as a comment box measures its text (its font made,
// the text wrapped at the box's width, its size and lines measured), beside
// the toolkit's own glyph layout of the same texts in the same font
// (juce::GlyphArrangement::addJustifiedText). "ratio" is the one over the
// other, taken in turns in the same run.
//
// Before: ratio 1.8-2.1 (ours 6.9-11.7 ms, the toolkit's 3.8-6.1, four runs
// on a machine at a load of 60). The measure asked every glyph's font for
// its ascent, under the font's lock, to form the bounding box, and put every
// glyph's baseline into a std::set to count the lines; and every layout made
// its toolkit font anew, which then looked its typeface and ascent up
// again. Now the box is formed with the ascent read once, to the same bits,
// the lines are counted as the baselines step down, and a font made once is
// copied. After: ratio 1.15-1.19 (ours 4.0-5.5 ms). Where ours goes now
// (perf): the toolkit's own layout 69%, the measure's one walk over the
// glyphs 9%, freeing the glyphs 6%, the text's conversion to a toolkit
// string 5%, the font 4%. What is left over the toolkit is the measure and
// the conversion, which a layout cannot do without.
//
// That was not what made 2,000 such comments take 39 s to open in a window
// that shows them all: a box fits its width to the line count saved with it
// (one when the file says none) in steps of 2 up to 1,200, and a 500-character
// comment never fits one line, so each laid its text out some 500 times at
// its first paint. The steps are now searched by halving, after a first
// look at the last one (jbox_reline, box_geometry.cpp): four layouts a box
// at its first paint, and the window opens in 2 s.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"
#include "same_run.h"

namespace {

constexpr int kComments = 200;
constexpr size_t kLength = 500;
constexpr double kWrap = 182.;  // a 190-wide comment less its margins

const std::vector<std::string>& comments()
{
    static const std::vector<std::string> texts = [] {
        const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy",
                               "dog", "while", "music", "plays", "softly", "in"};
        std::vector<std::string> v;
        unsigned seed = 1;
        for (int i = 0; i < kComments; i++) {
            std::string s;
            while (s.size() < kLength) {
                seed = seed * 1103515245u + 12345u;
                s += words[(seed >> 16) % 14];
                s += ' ';
            }
            s.resize(kLength);
            v.push_back(s);
        }
        return v;
    }();
    return texts;
}

double ours_once()
{
    double lines = 0;
    for (const std::string& text : comments()) {
        t_jfont* f = jfont_create("Arial", 0, 0, 12.);
        double w = 0., h = 0.;
        long n = 0;
        jfont_text_measuretext_wrapped(f, text.c_str(), kWrap, 1, &w, &h, &n);
        jfont_destroy(f);
        lines += (double)n;
    }
    return lines;
}

double toolkit_once(const juce::Font& font)
{
    double glyphs = 0;
    for (const std::string& text : comments()) {
        juce::GlyphArrangement g;
        g.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), 0.f, font.getAscent(),
                           (float)kWrap, juce::Justification::left);
        glyphs += g.getNumGlyphs();
    }
    return glyphs;
}

juce::Font arial()
{
    t_jfont* f = jfont_create("Arial", 0, 0, 12.);
    juce::Font font = *jfont_get_juce_font(f);
    jfont_destroy(f);
    return font;
}

void BM_CommentTextLayout(benchmark::State& state)
{
    double lines = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lines = ours_once());
    state.counters["lines"] = lines;
    state.SetBytesProcessed(state.iterations() * kComments * (int64_t)kLength);
}
BENCHMARK(BM_CommentTextLayout)->Unit(benchmark::kMillisecond);

void BM_CommentTextToolkitLayout(benchmark::State& state)
{
    const juce::Font font = arial();
    double glyphs = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(glyphs = toolkit_once(font));
    state.counters["glyphs"] = glyphs;
    state.SetBytesProcessed(state.iterations() * kComments * (int64_t)kLength);
}
BENCHMARK(BM_CommentTextToolkitLayout)->Unit(benchmark::kMillisecond);

void BM_CommentTextLayoutAgainstToolkit(benchmark::State& state)
{
    const juce::Font font = arial();
    same_run::Figures f;
    for (auto _ : state)
        f = same_run::in_turns(
            41, [] { return same_run::timed([] { benchmark::DoNotOptimize(ours_once()); }); },
            [&] { return same_run::timed([&] { benchmark::DoNotOptimize(toolkit_once(font)); }); });
    state.counters["ours_ms"] = f.ours * 1e3;
    state.counters["toolkit_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
}
BENCHMARK(BM_CommentTextLayoutAgainstToolkit)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
