// editor_bench.cpp: opening a large text file in a text editor window
// against reading it and filling a document directly, and colouring a
// megabyte of JavaScript against the toolkit's C++ tokeniser on the same
// text. Both are judged in one run (same_run.h).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <juce_gui_extra/juce_gui_extra.h>

#include "kiv/objects.h"
#include "kiv/paths.h"
#include "same_run.h"
#include "shell/jwind.h"
#include "tools/jed.h"
#include "tools/syntax_tokenisers.h"

namespace {

// Whole pieces are appended, so the result reaches the requested size and may exceed it by less
// than one piece. The text is plain ASCII, so bytes and characters agree.
std::string javascript(size_t bytes)
{
    const std::string piece =
        "// a function and its loop\nfunction sum(list, start) {\n\tvar total = start || 0.5e3;\n"
        "\tfor (var i = 0; i < list.length; i++) { total += list[i] * 0x1F; }\n"
        "\treturn \"total: \" + total; /* done */\n}\n";
    std::string s;
    while (s.size() < bytes)
        s += piece;
    return s;
}

// Searches from the end of the window list and returns the first editor met, or null when no
// window has one. Windows without an associated object are passed over.
t_object* newest_editor()
{
    for (long i = jwind_getcount() - 1; i >= 0; --i) {
        auto* w = (t_jwind*)jwind_getat(i);
        if (w && w->assoc && object_classname_compare(w->assoc, gensym("jed")))
            return w->assoc;
    }
    return nullptr;
}

int tokens(juce::CodeTokeniser& t, const juce::CodeDocument& doc)
{
    // As the editor reads a document: token after token until the end,
    // where a token consumes nothing.
    juce::CodeDocument::Iterator it(doc);
    // Counts only tokens that moved the iterator. Without the position check, a tokeniser that
    // stalled before the end would keep this loop running forever.
    int n = 0;
    while (!it.isEOF()) {
        const int before = it.getPosition();
        t.readNextToken(it);
        if (it.getPosition() == before)
            break;
        ++n;
    }
    return n;
}

}  // namespace

static void BM_OpeningATenMegabyteFileAgainstFillingADocument(benchmark::State& state)
{
    if (!getenv("DISPLAY")) {
        state.SkipWithError("needs a display");
        return;
    }
    jed_initclass();
    char folder[] = "/tmp/kivbenchXXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string file = std::string(folder) + "/big.txt";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before a turn opens it.
    std::ofstream(file, std::ios::binary) << javascript(10 * 1000 * 1000);
    short path = 0;
    char name[PATH_NAME_SIZE];
    // jed_openfile takes a folder as a short path id, which this call supplies; name is only
    // filled because the call needs it.
    path_frompathname(folder, &path, name);
    same_run::Figures fig;
    for (auto _ : state) {
        fig = same_run::in_turns(
            5,
            [&] {
                // Only the opening is timed. The editor is found and freed afterwards, so windows
                // do not pile up from turn to turn.
                double t = same_run::timed([&] { jed_openfile("big.txt", path); });
                if (t_object* ed = newest_editor())
                    object_free(ed);
                return t;
            },
            [&] {
                // A new document for each turn, built and destroyed outside the timer, so only
                // reading, converting and filling count.
                juce::CodeDocument doc;
                return same_run::timed([&] {
                    std::ifstream in(file, std::ios::binary);
                    std::stringstream s;
                    s << in.rdbuf();
                    doc.replaceAllContent(juce::String::fromUTF8(s.str().c_str()));
                });
            });
    }
    state.counters["open_ms"] = fig.ours * 1e3;
    state.counters["direct_ms"] = fig.reference * 1e3;
    state.counters["ratio"] = fig.ratio();
    // The file has to go first, since rmdir removes only an empty folder.
    unlink(file.c_str());
    rmdir(folder);
}
BENCHMARK(BM_OpeningATenMegabyteFileAgainstFillingADocument)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

static void BM_TokenisingAMegabyteOfJavaScriptAgainstTheCppTokeniser(benchmark::State& state)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(javascript(1000 * 1000));
    JSCodeTokeniser js;
    juce::CPlusPlusCodeTokeniser cpp;
    same_run::Figures fig;
    for (auto _ : state) {
        // Both sides read the same unchanged document, each pass through an iterator of its own.
        // DoNotOptimize keeps the compiler from dropping a count nobody reads; the counts are not
        // compared, as the two tokenisers may divide the text differently.
        fig = same_run::in_turns(
            9, [&] { return same_run::timed([&] { benchmark::DoNotOptimize(tokens(js, doc)); }); },
            [&] { return same_run::timed([&] { benchmark::DoNotOptimize(tokens(cpp, doc)); }); });
    }
    state.counters["js_ms"] = fig.ours * 1e3;
    state.counters["cpp_ms"] = fig.reference * 1e3;
    state.counters["ratio"] = fig.ratio();
}
BENCHMARK(BM_TokenisingAMegabyteOfJavaScriptAgainstTheCppTokeniser)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
