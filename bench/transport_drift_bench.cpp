// transport_drift_bench.cpp: a "4n" time value that schedules itself again
// at every firing, on the global transport at 120 bpm and at 97 bpm from
// halfway, for 60 simulated minutes of 1 ms scheduler steps. It reports the
// worst distance of a firing from its exact multiple of 480 ticks, the final
// position against the exact count of a direct loop, and the cost per firing
// beside a plain clock_fdelay chain at the same intervals on the same
// scheduler, and the whole hour of each beside an hour that runs nothing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>

#include "kernel/scheduler_internal.h"
#include "kernel/transport_internal.h"
#include "kiv/kernel.h"

namespace {

constexpr long kSteps = 60L * 60L * 1000L;  // 1 ms steps
constexpr long kHalf = kSteps / 2;
// Ticks per ms in thousandths of a tick, so the direct count is exact:
// 480 × bpm / 60000 = 0.96 at 120 bpm and 0.776 at 97.
constexpr long kMilliticksBefore = 960;
constexpr long kMilliticksAfter = 776;

struct DriftOwner {
    t_object ob;
    void* obex;
    t_timeobject* interval;
    long firings;
    double worstgap;
};

void drift_task(DriftOwner* x, long)
{
    double ticks = itm_getticks(time_getitm(x->interval));
    x->firings++;
    double gap = std::fabs(ticks - 480.0 * (double)x->firings);
    if (gap > x->worstgap)
        x->worstgap = gap;
    time_schedule(x->interval, nullptr);
}

void drift_free(DriftOwner* x)
{
    if (x->interval)
        object_free(x->interval);
}

void* drift_construct(void) { return nullptr; }

t_class* drift_class()
{
    static t_class* c = [] {
        t_class* k = class_new("bench_transport_drift", (method)drift_construct,
                               (method)drift_free, sizeof(DriftOwner), 0L, 0);
        class_obexoffset_set(k, offsetof(DriftOwner, obex));
        class_time_addattr(k, "interval", nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Chain {
    void* clock;
    double interval;
    long firings;
};

void chain_fire(Chain* c)
{
    c->firings++;
    clock_fdelay(c->clock, c->interval);
}

// The global transport stopped at tick 0, 120 bpm, 4/4, scheduler time 0.
void reset(t_itm* x)
{
    scheduler_settime(nullptr, 0.0);
    itm_pause(x);
    object_attr_setfloat(x, gensym("tempo"), 120.0);
    itm_seek(x, itm_getticks(x), 0.0, 0);
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct HourTimes {
    double total = 0.0;   // seconds for the whole hour
    double firing = 0.0;  // seconds spent in the steps that ran a clock
};

// Steps the scheduler through the hour; halfway calls the hook. The steps in
// which a clock is due are timed on their own, so the cost of a firing is
// not lost among 3.6 million steps that run nothing.
template <class Halfway>
HourTimes run_hour(t_scheduler* sched, Halfway halfway)
{
    HourTimes times;
    Clock::time_point start = Clock::now();
    for (long step = 1; step <= kSteps; step++) {
        if (step == kHalf + 1)
            halfway();
        double until = (double)step;
        // Nothing else runs this scheduler meanwhile, so its head can be read.
        if (sched->s_clocks && sched->s_clocks->c_time <= until) {
            Clock::time_point at = Clock::now();
            scheduler_run((t_object*)sched, until);
            times.firing += seconds_since(at);
        } else {
            scheduler_run((t_object*)sched, until);
        }
    }
    times.total = seconds_since(start);
    return times;
}

void BM_TransportDrift(benchmark::State& state)
{
    t_itm* x = itm_getglobal();
    t_scheduler* sched = g_global_scheduler;
    if (!x || !sched) {
        state.SkipWithError("no global transport");
        return;
    }
    for (auto _ : state) {
        reset(x);
        HourTimes empty = run_hour(sched, [] {});

        reset(x);
        Chain chain = {nullptr, 500.0, 0};
        chain.clock = clock_new(&chain, (method)chain_fire);
        clock_fdelay(chain.clock, chain.interval);
        HourTimes plain = run_hour(sched, [&] { chain.interval = 60000.0 / 97.0; });
        clock_free(chain.clock);

        reset(x);
        DriftOwner* owner = (DriftOwner*)object_alloc(drift_class());
        owner->interval = time_new((t_object*)owner, gensym("interval"), (method)drift_task,
                                   TIME_FLAGS_USECLOCK | TIME_FLAGS_TICKFN);
        t_atom quarter;
        atom_setsym(&quarter, gensym("4n"));
        time_setvalue(owner->interval, nullptr, 1, &quarter);
        itm_resume(x);
        time_schedule(owner->interval, nullptr);
        HourTimes timed =
            run_hour(sched, [&] { object_attr_setfloat(x, gensym("tempo"), 97.0); });
        double final = itm_getticks(x);
        itm_pause(x);

        long milliticks = 0;
        for (long step = 1; step <= kSteps; step++)
            milliticks += step <= kHalf ? kMilliticksBefore : kMilliticksAfter;
        double exact = (double)milliticks / 1000.0;
        long expected = (long)std::floor(exact / 480.0);

        state.counters["firings"] = (double)owner->firings;
        state.counters["expected_firings"] = (double)expected;
        state.counters["worst_gap_ticks"] = owner->worstgap;
        state.counters["end_error_ticks"] = final - exact;
        state.counters["plain_firings"] = (double)chain.firings;
        double per = timed.firing / (double)owner->firings * 1e9;
        double plain_per = plain.firing / (double)chain.firings * 1e9;
        state.counters["transport_ns_per_firing"] = per;
        state.counters["plain_ns_per_firing"] = plain_per;
        state.counters["ratio"] = per / plain_per;
        // The whole hour, steps that run nothing included.
        state.counters["transport_hour_ms"] = timed.total * 1e3;
        state.counters["plain_hour_ms"] = plain.total * 1e3;
        state.counters["empty_hour_ms"] = empty.total * 1e3;
        if (owner->worstgap > 0.0 || std::fabs(final - exact) > 1.0 ||
            std::labs(owner->firings - expected) > 1)
            state.SkipWithError("the transport drifted");
        object_free(owner);
    }
}
BENCHMARK(BM_TransportDrift)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
