// memory_bench.cpp: what the guard footer costs. Plain blocks against the
// system allocator they sit on, and the 16-byte heap, at a few sizes.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "kernel/memory_internal.h"

namespace {

void BM_SysmemNewptrFreeptr(benchmark::State& state)
{
    const auto size = static_cast<unsigned long>(state.range(0));
    for (auto _ : state) {
        char* p = sysmem_newptr(size);
        benchmark::DoNotOptimize(p);
        sysmem_freeptr(p);
    }
}
BENCHMARK(BM_SysmemNewptrFreeptr)->Arg(16)->Arg(256)->Arg(4096);

void BM_MallocFree(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_Getbytes16Freebytes16(benchmark::State& state)
{
    const long size = static_cast<long>(state.range(0));
    for (auto _ : state) {
        char* p = getbytes16(size);
        benchmark::DoNotOptimize(p);
        freebytes16(p, size);
    }
}
BENCHMARK(BM_Getbytes16Freebytes16)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
