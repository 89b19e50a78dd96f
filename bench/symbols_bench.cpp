// symbols_bench.cpp: interning against a hash map of the same names, in the
// same run: a static name, a run-time name already interned, and a new name.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/symbols.h"

namespace {

const char* const kStaticNames[] = {"int", "float", "list", "bang", "message", "newobj",
                                    "patcher", "anything", "symbol", "set", "prepend", "route"};
const char* const kRuntimeNames[] = {"bench_volume", "bench_cutoff_frequency", "bench_speed",
                                     "bench_reverb_mix", "bench_x", "bench_tempo_sync_enable",
                                     "bench_gain_left", "bench_gain_right"};
constexpr int kNewNames = 1 << 18;

template <size_t N>
std::unordered_map<std::string, void*> map_of(const char* const (&names)[N])
{
    std::unordered_map<std::string, void*> map;
    for (const char* n : names)
        map.emplace(n, const_cast<char*>(n));
    return map;
}

// The number leads: the table hashes only the first eight characters, so
// names that share a long prefix share one bucket by design.
std::vector<std::string> numbered_names(const char* suffix)
{
    std::vector<std::string> names;
    names.reserve(kNewNames);
    for (int i = 0; i < kNewNames; ++i)
        names.push_back(std::to_string(i) + suffix);
    return names;
}

template <size_t N>
void intern_loop(benchmark::State& state, const char* const (&names)[N])
{
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(names[i]));
        i = (i + 1) % N;
    }
}

// The map is given the text as gensym is: a C string, so the key is built
// for each lookup.
template <size_t N>
void map_loop(benchmark::State& state, const char* const (&names)[N])
{
    auto map = map_of(names);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(names[i]));
        i = (i + 1) % N;
    }
}

void BM_GensymStatic(benchmark::State& state) { intern_loop(state, kStaticNames); }
void BM_MapStatic(benchmark::State& state) { map_loop(state, kStaticNames); }

void BM_GensymRuntimeHit(benchmark::State& state)
{
    for (const char* n : kRuntimeNames)
        gensym(n);
    intern_loop(state, kRuntimeNames);
}
void BM_MapRuntimeHit(benchmark::State& state) { map_loop(state, kRuntimeNames); }

// The same lookups with the keys prepared beforehand: the map's best case.
void BM_MapRuntimeHitPreparedKeys(benchmark::State& state)
{
    auto map = map_of(kRuntimeNames);
    std::vector<std::string> keys(std::begin(kRuntimeNames), std::end(kRuntimeNames));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i]));
        i = (i + 1) % keys.size();
    }
}

void BM_GensymNew(benchmark::State& state)
{
    static auto names = numbered_names("_bench_new_symbol");
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gensym(names[i++ % names.size()].c_str()));
}

void BM_MapNew(benchmark::State& state)
{
    static auto names = numbered_names("_bench_new_map");
    std::unordered_map<std::string, void*> map;
    size_t i = 0;
    for (auto _ : state) {
        const std::string& n = names[i++ % names.size()];
        benchmark::DoNotOptimize(map.emplace(n.c_str(), nullptr));
    }
}

}  // namespace

BENCHMARK(BM_GensymStatic);
BENCHMARK(BM_MapStatic);
BENCHMARK(BM_GensymRuntimeHit);
BENCHMARK(BM_MapRuntimeHit);
BENCHMARK(BM_MapRuntimeHitPreparedKeys);
// Each iteration is a name not seen before, up to the prepared count.
BENCHMARK(BM_GensymNew)->Iterations(kNewNames);
BENCHMARK(BM_MapNew)->Iterations(kNewNames);
