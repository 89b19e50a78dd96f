// binbuf_bench.cpp: reading a 1 MB message file into a binbuf, against a
// plain strtod/strtoll tokeniser over the same text, in the same run (MB/s).

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/binbuf_internal.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"

namespace {

// Builds one text, on first use, and feeds it to both benchmarks, so that their bytes per second
// can be compared. One hands it to binbuf_text as a handle with a length; the other walks it as a
// C string. Whole lines are added until 1,048,576 bytes are reached, so the text ends just past
// that, always after a complete line.
const std::string& message_file()
{
    static const std::string text = [] {
        std::string t;
        long i = 0;
        while (t.size() < (1u << 20)) {
            t += "osc" + std::to_string(i % 97) + " freq " + std::to_string(i % 1000) + " " +
                 std::to_string((double)(i % 500) * 0.25) + " gain -12.5, ramp 10;\n";
            i++;
        }
        return t;
    }();
    return text;
}

void BM_BinbufText(benchmark::State& state)
{
    const std::string& text = message_file();
    t_handle h = sysmem_newhandle((long)text.size());
    // The terminating zero is not copied; the length passed to binbuf_text marks the end.
    memcpy(*h, text.data(), text.size());
    void* b = binbuf_new();
    for (auto _ : state) {
        binbuf_text(b, h, (long)text.size());
        benchmark::DoNotOptimize(((t_binbuf*)b)->b_count);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    freeobject((t_object*)b);
    sysmem_freehandle(h);
}
BENCHMARK(BM_BinbufText)->Unit(benchmark::kMillisecond);

// The floor: split on blanks, read numbers with strtoll/strtod, no symbols made.
void BM_StrtodTokenise(benchmark::State& state)
{
    const std::string& text = message_file();
    for (auto _ : state) {
        const char* p = text.c_str();
        long count = 0;
        double sum = 0;
        while (*p) {
            while (*p && isspace((unsigned char)*p))
                p++;
            if (!*p)
                break;
            char* end = nullptr;
            long long v = strtoll(p, &end, 10);
            // An integer counts only if a blank or the end follows. "0.750000" stops strtoll at
            // the point and goes to strtod, which starts again from p.
            if (end != p && (isspace((unsigned char)*end) || *end == 0)) {
                sum += (double)v;
            } else {
                double d = strtod(p, &end);
                if (end != p && (isspace((unsigned char)*end) || *end == 0))
                    sum += d;
                else
                    while (*p && !isspace((unsigned char)*p) && *p != ',' && *p != ';')
                        p++, end = (char*)p;
                // A token touching a separator is skipped as text and takes the separator with it:
                // "-12.5," ends up as one count and adds nothing to sum.
                if (end == p && (*p == ',' || *p == ';'))
                    end = (char*)p + 1;
            }
            p = end > p ? end : p + 1;
            count++;
        }
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_StrtodTokenise)->Unit(benchmark::kMillisecond);

}  // namespace
