// hashtab_bench.cpp: storing and looking up symbol keys in a hashtab of 59
// and of 1,999 slots against std::unordered_map with the same keys, in the
// same run.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"

namespace {

constexpr size_t kKeys = 1000;

const std::vector<t_symbol*>& bench_keys()
{
    static const std::vector<t_symbol*> keys = [] {
        std::vector<t_symbol*> out;
        for (size_t i = 0; i < kKeys; ++i)
            out.push_back(gensym(("bench_hashtab_key_" + std::to_string(i)).c_str()));
        return out;
    }();
    return keys;
}

t_hashtab* filled_table(long slots)
{
    t_hashtab* x = hashtab_new(slots);
    for (t_symbol* k : bench_keys())
        hashtab_storelong(x, k, 1);
    return x;
}

// Every store after the first pass replaces a value in place, as most stores
// into long-lived tables do.
void BM_HashtabStore(benchmark::State& state)
{
    const auto& keys = bench_keys();
    t_hashtab* x = filled_table(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hashtab_storelong(x, keys[i], (t_atom_long)i));
        i = (i + 1) % keys.size();
    }
    object_free(x);
}

void BM_MapStore(benchmark::State& state)
{
    const auto& keys = bench_keys();
    std::unordered_map<t_symbol*, t_atom_long> map;
    for (t_symbol* k : keys)
        map[k] = 1;
    size_t i = 0;
    for (auto _ : state) {
        map[keys[i]] = (t_atom_long)i;
        benchmark::ClobberMemory();
        i = (i + 1) % keys.size();
    }
}

void BM_HashtabLookup(benchmark::State& state)
{
    const auto& keys = bench_keys();
    t_hashtab* x = filled_table(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        t_atom_long v;
        benchmark::DoNotOptimize(hashtab_lookuplong(x, keys[i], &v));
        benchmark::DoNotOptimize(v);
        i = (i + 1) % keys.size();
    }
    object_free(x);
}

void BM_MapLookup(benchmark::State& state)
{
    const auto& keys = bench_keys();
    std::unordered_map<t_symbol*, t_atom_long> map;
    for (t_symbol* k : keys)
        map[k] = 1;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i]));
        i = (i + 1) % keys.size();
    }
}

}  // namespace

// The argument is the table's slot count; the map has the same keys.
BENCHMARK(BM_HashtabStore)->Arg(59)->Arg(1999);
BENCHMARK(BM_MapStore);
BENCHMARK(BM_HashtabLookup)->Arg(59)->Arg(1999);
BENCHMARK(BM_MapLookup);
