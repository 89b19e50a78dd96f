// memory_bench.cpp: what the guard footer costs. Plain blocks against the
// system allocator they sit on, and the 16-byte heap, at a few sizes.
//
// A patcher load spent some 12% of its time in the system allocator (malloc,
// free and the two usable-size queries each block's footer needs), and a
// heap left in pieces by earlier work scattered one structure's blocks over
// hundreds of pages. Blocks up to 496 bytes now come from per-thread lists
// of free blocks, cut from 32 KB slabs of one size class each, with the
// arena's one-word mark and footer. Three runs each, one after the other:
// a 16- or 256-byte block made and freed 18-20 ns before, 11.2 after (the
// system allocator's 9.6); loading the 10,000-box patcher 246-254 ms before,
// 216-223 after, and its C-interface reference 7.6-7.7 ms before, 6.3-6.5
// after, since it makes the same objects (the load's ratio to it rose from
// 32-33 to 34-35 for that reason); the JSON read, whose blocks come from its
// own arena, unchanged (55-56 ms). The load's peak resident memory went from
// 216 MB to 183, the read's from 252 to 239. Tried and not kept: lists of
// 2 KB a class instead of 8 (the hop no better, the load 2% slower), and
// counting the frees in progress per thread instead of with one locked add
// on a shared word (the read 1-4% slower, not faster).
//
// Tried and not kept: each thread making a class's blocks from one slab of
// its own at a time, blocks freed on other threads pushed back to their
// slab's owner, so that blocks made together lie together. Three runs each,
// one after the other: a 16-byte block made and freed 11.3-11.4 ns before,
// 11.7-12.0 after; the JSON read 44.7-45.1 ms before, 46.4-48.0 after; the
// load unchanged (221-229 ms and 224-225); the hop no better
// (message_chain_bench.cpp), its chain already lying in a few pages.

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
