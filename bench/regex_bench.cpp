// regex_bench.cpp: every match of a pattern in a 1 MB text through the
// regular-expression class (matches, groups and their atoms), beside direct
// pcre_exec calls that find the same matches and copy out the texts of each
// match and its groups.

#include <benchmark/benchmark.h>

#include <pcre.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "object/kivpcre_internal.h"

namespace {

// Runs one pattern over one generated text in two benchmarks, so that their times and match counts
// can be set side by side. Both take the text from text_1mb(), which builds it on the first call,
// outside the timed loops, and hands out the same string afterwards. The class does its searching
// in one kivpcre_execute call, while the direct side loops over pcre_exec and collects offsets and
// strings itself.
const char kPattern[] = "([A-Z][a-z]+) ([0-9]+)";

// About 1 MB of words, with a name and a number every few dozen bytes.
const std::string& text_1mb()
{
    static const std::string text = [] {
        std::string t;
        const char* words[] = {"the", "patch", "cord", "runs", "from", "an", "outlet", "to", "inlet"};
        unsigned n = 0;
        while (t.size() < (1u << 20)) {
            // The first word moves on by one per entry: entry 0 reads "the patch cord runs from an
            // Box 0, " and entry 1 begins at "patch". Only the Box part can match, as the words
            // have no capitals.
            for (int i = 0; i < 6; i++) {
                t += words[(n + (unsigned)i) % 9];
                t += ' ';
            }
            t += "Box " + std::to_string(n % 10007) + ", ";
            if (++n % 8 == 0)
                t += '\n';
        }
        return t;
    }();
    return text;
}

void BM_Regex_Kivpcre(benchmark::State& state)
{
    auto* x = (t_kivpcre*)object_new(gensym("nobox"), gensym("kivpcre"), kPattern, nullptr);
    const std::string& text = text_1mb();
    long found = 0;
    for (auto _ : state) {
        t_atomarray* matches = nullptr;
        if (kivpcre_execute(x, text.c_str(), &matches, nullptr) == 0) {
            found = (long)atomarray_getsize(matches);
            object_free(matches);
        }
        benchmark::DoNotOptimize(found);
    }
    // Halved because the array is read as two entries to a match.
    state.counters["matches"] = (double)found / 2;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    object_free(x);
}
BENCHMARK(BM_Regex_Kivpcre)->Unit(benchmark::kMillisecond);

void BM_Regex_PcreExec(benchmark::State& state)
{
    const char* err = nullptr;
    int erroffset = 0;
    const unsigned char* tables = pcre_maketables();
    pcre* p = pcre_compile(kPattern, PCRE_UTF8, &err, &erroffset, tables);
    pcre_extra* study = pcre_study(p, 0, &err);
    const std::string& text = text_1mb();
    const int length = (int)text.size();
    std::vector<int> offsets;
    std::vector<std::string> texts;
    for (auto _ : state) {
        offsets.clear();
        texts.clear();
        // Room for ten pairs, since PCRE keeps the last third as workspace. For "Box 42" n is 3:
        // the whole match, "Box" and "42".
        int ov[30];
        int start = 0;
        int options = 0;
        int n = 0;
        while ((n = pcre_exec(p, study, text.data(), length, start, options, ov, 30)) > 0) {
            offsets.push_back(ov[0]);
            offsets.push_back(ov[1]);
            for (int g = 0; g < n; g++)
                texts.emplace_back(text.data() + ov[2 * g], (size_t)(ov[2 * g + 1] - ov[2 * g]));
            // An empty match would be found again at the same place for ever, so it moves one byte
            // on.
            start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
            // The first call has checked the whole text as UTF-8; later calls need not read it all
            // again.
            options = PCRE_NO_UTF8_CHECK;
            if (start > length)
                break;
        }
        benchmark::DoNotOptimize(offsets.data());
        benchmark::DoNotOptimize(texts.data());
    }
    state.counters["matches"] = (double)offsets.size() / 2;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    pcre_free_study(study);
    pcre_free(p);
    // The compiled pattern points at these tables, so they are freed after it.
    pcre_free((void*)tables);
}
BENCHMARK(BM_Regex_PcreExec)->Unit(benchmark::kMillisecond);

}  // namespace
