// timer_jitter_bench.cpp: how late 1 ms clocks run on the timer thread with
// overdrive on, over 10 s: median, 99th percentile and worst lateness in ms
// against the host clock.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/pending.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"

namespace {

struct jitter_run {
    void* clock = nullptr;
    std::vector<double> lateness;
    std::atomic<size_t> count{0};
};

void jitter_tick(void* x)
{
    jitter_run* run = (jitter_run*)x;
    t_clock* c = (t_clock*)run->clock;
    size_t i = run->count.load(std::memory_order_relaxed);
    if (i < run->lateness.size()) {
        run->lateness[i] = systimer_gettime() - c->c_time;
        run->count.store(i + 1, std::memory_order_release);
    }
    clock_fdelay(c, 1.0);
}

double at_fraction(const std::vector<double>& sorted, double f)
{
    if (sorted.empty())
        return 0.0;
    size_t i = (size_t)(f * (double)(sorted.size() - 1));
    return sorted[i];
}

void BM_TimerJitterOverdrive1ms(benchmark::State& state)
{
    defer_init();
    sched_init();
    for (auto _ : state) {
        jitter_run run;
        run.lateness.resize(12000);
        run.clock = clock_new(&run, (method)jitter_tick);
        g_kiv_overdrive.store(1);
        systimer_setinterval(1.0);
        sched_start();
        clock_fdelay(run.clock, 1.0);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        systimer_stop();
        g_kiv_overdrive.store(0);
        clock_free(run.clock);

        std::vector<double> late(run.lateness.begin(),
                                 run.lateness.begin() + (long)run.count.load(std::memory_order_acquire));
        std::sort(late.begin(), late.end());
        state.counters["clocks"] = (double)late.size();
        state.counters["median_ms"] = at_fraction(late, 0.5);
        state.counters["p99_ms"] = at_fraction(late, 0.99);
        state.counters["worst_ms"] = late.empty() ? 0.0 : late.back();
    }
}
BENCHMARK(BM_TimerJitterOverdrive1ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
