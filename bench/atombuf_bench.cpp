// atombuf_bench.cpp: a box's text read into its atom block, as a message box
// of a loaded patcher reads it: one-character atoms, and numbers separated
// by commas (each comma an atom of its own), at sizes a quarter apart, so
// that the time per atom shows whether the read stays linear.
//
// The block used to grow by one batch of 4,096 atoms at a time, copying all
// it held each time: 2.5 M atoms took 8.7 s in the runtime and four times as
// long for each doubling. Its room now doubles as it fills, and the spare
// room goes back once the text is read.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "kernel/atombuf_internal.h"
#include "kiv/memory.h"

namespace {

std::string ones(long n)
{
    std::string t;
    t.reserve((size_t)n * 2);
    for (long i = 0; i < n; i++)
        t += "1 ";
    return t;
}

std::string comma_numbers(long n)
{
    std::string t;
    for (long i = 0; i < n; i++)
        t += std::to_string(i) + ", ";
    return t;
}

void read_text(benchmark::State& state, const std::string& text, long atoms)
{
    t_handle h = sysmem_newhandle((long)text.size());
    std::memcpy(*h, text.data(), text.size());
    for (auto _ : state) {
        t_atombuf* x = nullptr;
        atombuf_text_flags(&x, h, (long)text.size(), 0);
        benchmark::DoNotOptimize(x->a_argc);
        atombuf_free(x);
    }
    sysmem_freehandle(h);
    state.SetItemsProcessed((int64_t)state.iterations() * atoms);
    state.SetComplexityN(atoms);
}

void BM_BoxTextOfOneCharacterAtoms(benchmark::State& state)
{
    read_text(state, ones(state.range(0)), state.range(0));
}
BENCHMARK(BM_BoxTextOfOneCharacterAtoms)
    ->RangeMultiplier(4)->Range(1 << 16, 1 << 22)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_BoxTextOfCommaSeparatedNumbers(benchmark::State& state)
{
    read_text(state, comma_numbers(state.range(0)), 2 * state.range(0));
}
BENCHMARK(BM_BoxTextOfCommaSeparatedNumbers)
    ->RangeMultiplier(4)->Range(1 << 16, 1 << 21)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
