// seq_bench.cpp: appending events to `seq`'s store, against appending the
// same six-byte events to a std::vector in the same run, with the heap bytes
// each event takes.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <vector>

#include "builtins/midiseq.h"
#include "same_run.h"

namespace {

// Times a million appends to an msstore and to a plain vector in alternate rounds, and reads the
// heap before and after each fill. Both sides get the same values, and each starts empty in every
// round. The times reported are medians, while the byte figures are those of the last round.
constexpr long kEvents = 1000000;

struct SixBytes {
    uint16_t delta;
    unsigned char bytes[4];
};
static_assert(sizeof(SixBytes) == 6, "the reference's event is the store's size");

size_t heap_in_use() { return mallinfo2().uordblks; }

void BM_seq_append_against_vector(benchmark::State& state)
{
    same_run::Figures f;
    double store_bytes = 0, vector_bytes = 0;
    bool ok = true;
    for (auto _ : state) {
        f = same_run::in_turns(
            11,
            [&] {
                t_msstore s;
                msstore_init(&s);
                size_t before = heap_in_use();
                double t = same_run::timed([&] {
                    // The cast wraps the delta after 65535, so event 65536 carries 0, and the mask
                    // keeps the third value within 0 to 127: event 130 gives 2.
                    for (long i = 0; i < kEvents; i++)
                        ok &= msstore_append(&s, (uint16_t)i, 144, (unsigned char)(i & 127), 100, 0);
                });
                // Read while the store still holds its events; after the clear below the
                // difference would no longer show them.
                store_bytes = (double)(heap_in_use() - before) / kEvents;
                msstore_clear(&s);
                return t;
            },
            [&] {
                // No reserve, so the vector's reallocations are part of its time and its spare
                // capacity part of its bytes.
                std::vector<SixBytes> v;
                size_t before = heap_in_use();
                double t = same_run::timed([&] {
                    for (long i = 0; i < kEvents; i++)
                        v.push_back(SixBytes{(uint16_t)i, {144, (unsigned char)(i & 127), 100, 0}});
                });
                vector_bytes = (double)(heap_in_use() - before) / kEvents;
                benchmark::DoNotOptimize(v.data());
                return t;
            });
    }
    if (!ok)
        state.SkipWithError("append failed");
    state.counters["seq_ns_per_event"] = f.ours * 1e9 / kEvents;
    state.counters["vector_ns_per_event"] = f.reference * 1e9 / kEvents;
    state.counters["ratio"] = f.ratio();
    state.counters["seq_bytes_per_event"] = store_bytes;
    state.counters["vector_bytes_per_event"] = vector_bytes;
}
BENCHMARK(BM_seq_append_against_vector)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
