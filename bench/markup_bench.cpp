// markup_bench.cpp: 20 KB of mark-up (2,000 runs and links) parsed and laid
// out at 400 pixels, against expat parsing the same bytes with empty
// handlers plus one glyph arrangement of its plain text, in the same run;
// "ratio" is ours over the reference.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "docs/hypertext.h"
#include "docs/markup.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "same_run.h"

namespace {

// Builds one mark-up string together with its plain text, then times a layout object working on
// the first in turns with expat and a glyph arrangement on the same content. Both strings grow in
// one loop, so they stay in step: i = 0 adds a bold "word0" and then "text", i = 1 a link reading
// "link1". The size is tested before each piece, so the text ends on a whole piece, at or just
// past 20,000 bytes. Each timed pass makes and frees its own layout object or expat parser, while
// the component is shared by the passes.
std::string bench_text(std::string* plain)
{
    std::string s;
    for (int i = 0; s.size() < 20000; ++i) {
        if (i % 2) {
            s += "<a href=\"go " + std::to_string(i) + "\">link" + std::to_string(i) + "</a> ";
            *plain += "link" + std::to_string(i) + " ";
        } else {
            s += "<b>word" + std::to_string(i) + "</b> text ";
            *plain += "word" + std::to_string(i) + " text ";
        }
    }
    return s;
}

void XMLCALL start_nothing(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL end_nothing(void*, const XML_Char*) {}
void XMLCALL chars_nothing(void*, const XML_Char*, int) {}

void BM_MarkupParseAgainstExpat(benchmark::State& state)
{
    // Declared before the component so that it is destroyed after it: toolkit components need the
    // toolkit running for their whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    layout_initclass();
    std::string plain;
    const std::string text = bench_text(&plain);
    // XML allows one root element and the text has many at its top level, so expat gets it inside
    // a single enclosing one.
    const std::string wrapped = "<foo>" + text + "</foo>";
    MarkupComponent component(nullptr, true);
    component.setSize(400, 200);
    const juce::Font font(11.0f);
    t_jrgba black = {0, 0, 0, 1}, blue = {0, 0, 1, 1};
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            9,
            [&] {
                return same_run::timed([&] {
                    auto* x = (t_layout*)object_new(gensym("nobox"), gensym("layout"));
                    object_method(x, gensym("setcomponent"), &component);
                    // Size 11 here and the component's width of 400 match the reference's font and
                    // line width. Numbers are cast to pointer size because they travel as untyped
                    // arguments.
                    object_method(x, gensym("setinitialfont"), gensym("Arial"),
                                  (void*)(t_atom_long)11, &black);
                    object_method(x, gensym("setlinkstyle"), (void*)(t_atom_long)0,
                                  (void*)(t_atom_long)1, &blue);
                    object_method(x, gensym("initparsing"), (void*)text.c_str(), nullptr);
                    object_method(x, gensym("parse"));
                    object_free(x);
                });
            },
            [&] {
                return same_run::timed([&] {
                    XML_Parser p = XML_ParserCreate(nullptr);
                    XML_SetElementHandler(p, start_nothing, end_nothing);
                    XML_SetCharacterDataHandler(p, chars_nothing);
                    XML_Parse(p, wrapped.data(), (int)wrapped.size(), 1);
                    XML_ParserFree(p);
                    juce::GlyphArrangement glyphs;
                    glyphs.addJustifiedText(font, juce::String(plain), 0.0f, 0.0f, 400.0f,
                                            juce::Justification::left);
                    benchmark::DoNotOptimize(glyphs.getNumGlyphs());
                });
            });
    }
    // Read through the component, since the layout object of the last pass has been freed by now.
    state.counters["runs"] = (double)component.getLayout()->getTextLayout().getNumTokens();
    state.counters["markup_ms"] = f.ours * 1000;
    state.counters["reference_ms"] = f.reference * 1000;
    state.counters["ratio"] = f.ratio();
}
BENCHMARK(BM_MarkupParseAgainstExpat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
