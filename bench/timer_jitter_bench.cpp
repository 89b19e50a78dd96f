// timer_jitter_bench.cpp: how late 1 ms clocks run on the timer thread with
// overdrive on, over 10 s in rounds of one second that start the task
// afresh: median, 99th percentile and worst lateness in ms against the host
// clock. Beside it, over the same seconds, its floor: a bare thread asking
// for the timer task's own scheduling policy and sleeping to absolute 1 ms
// deadlines with clock_nanosleep, half a period off the task's firings;
// "ratio_median" and "ratio_p99" are ours over it. "realtime" says whether
// the policy was granted to the timer task (1) or refused (0), in which case
// both run at normal priority and are compared so.
//
// Where the time went: here, as root in the container, the real-time policy
// is granted. The task counted its due times from the moment its thread got
// going, while the timer time it keeps was not reset (it was within one
// interval of the host time), so every clock ran late by the thread's
// start-up, 0.7 ms, for as long as the task ran. The due times now follow
// the host time at which the timer time stands. After waking the task adds
// only the host-time read, the poll's region and the clock itself; the
// measuring of the thread's stack that every poll repeated (a call into the
// thread library and the kernel) is now done once per thread.
//
// Under heavy load one round in a few can still run all its clocks late by
// a fraction of a millisecond: a wake more than one interval late resets the
// timer time to the host time, as the task must, which moves the firings by
// that fraction, while a clock chain keeps its logical times (the poll's slop
// sets the scheduler time to a slightly late clock's own time), so the chain
// then falls between firings. The bare loop has no such reset.
//
// Measured again (SCHED_FIFO granted, nine runs): the median stays within
// 1.03-1.30 of the bare loop's (about 0.010 ms against 0.009); the 99th
// percentile was 0.9-1.1 times the loop's on a quiet machine and 1.5 to 16
// times it while other builds ran, set by how busy the shared machine was
// rather than by the task: with the loop's own p99 at 0.02-0.27 ms, a
// handful of late wakes decides it.
//
// Measured again (SCHED_FIFO granted, three runs each of the binaries before
// and after this round, which left the timer task alone): median 1.02-1.08,
// p99 0.60-0.96 before; median 1.06-1.11, p99 0.62-0.98 after, with the
// loop's own p99 at 0.02-0.07 ms.
//
// The floor used to run in the second after each of ours, so a busy second
// fell on one side only, and the p99 ratio swung from 0.6 to 2 with nothing
// changed. It now runs over the same seconds as ours, its thread made before
// the task starts and its deadlines half a period off the task's, so that
// the two never wake together. Traced what the task adds after waking: the
// host-time read, the poll's try-lock of its region and the clock, no
// allocation and no wake of another thread; the median stays 1.03-1.12 of the
// floor's on a quiet machine. What the floor does not have is the reset: a
// wake more than one interval late (the shared machine stalls a thread for
// 1-90 ms at times, and the floor meets the same stalls) sets the timer time
// to the host time and counts the next period from then, so a clock chain
// runs late by the fraction of an interval that the stall left, up to 1 ms,
// until the round ends. One such round in ten sets the p99. Measured (three
// runs each, alternately, the old order against the new): quiet, p99 ratio
// 1.00-1.73 old and 1.11-42 new, as a reset fell in a round or not; loaded
// (load 15-20), 7.5-30 old and 2.0-22 new, the floor's own p99 rising to
// 0.5 ms now that it meets the stalls too.
//
// On an idle machine both 99th percentiles are some 0.013-0.04 ms, so their
// ratio swings from 0.4 to 3 from run to run. The late firings that set ours
// were counted by their place in their round: they fall all through it, not
// in the firings after the task's start, so the rounds' restarts do not
// weigh on the figure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

#include "app/kiv_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"

namespace {

struct jitter_run {
    void* clock = nullptr;
    std::vector<double> lateness;
    std::atomic<size_t> count{0};
    std::atomic<int> policy{-1};   // the timer thread's, seen at its first tick
    // The first tick of a round runs late by the task's start-up, and is not
    // counted.
    std::atomic<bool> primed{false};
    std::atomic<int64_t> first_due{0};   // host ns of the round's first counted firing
};

// Through steady_clock: the interface's own clock_gettime takes the C
// library's name in this binary.
int64_t monotonic_ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// The floor: the same policy the timer task asks for, the same absolute
// sleeps, and nothing done after waking but reading the clock. It runs over
// the same seconds as the timer task, so that both meet the same load, with
// its deadlines half a period off the task's firings, so that neither wakes
// while the other is being woken.
struct bare_run {
    std::vector<double> lateness;
    std::atomic<bool> stop{false};
    std::atomic<int64_t>* first_due = nullptr;   // ours' first counted firing, or 0
    int policy = -1;
};

void* bare_main(void* data)
{
    bare_run* run = (bare_run*)data;
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    if (param.sched_priority > 0)
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    int policy = -1;
    pthread_getschedparam(pthread_self(), &policy, &param);
    run->policy = policy;
    const int64_t period = 1000000;
    int64_t due = 0;
    while (!run->stop.load() && !(due = run->first_due->load()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Never a deadline already past when the floor starts: that would count
    // its own start-up as lateness.
    due += period / 2;
    for (int64_t now = monotonic_ns(); due <= now;)
        due += period;
    for (; !run->stop.load(); due += period) {
        timespec ts;
        ts.tv_sec = (time_t)(due / 1000000000);
        ts.tv_nsec = (long)(due % 1000000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
        run->lateness.push_back((double)(monotonic_ns() - due) * 1e-6);
    }
    return nullptr;
}

void jitter_tick(void* x)
{
    jitter_run* run = (jitter_run*)x;
    t_clock* c = (t_clock*)run->clock;
    size_t i = run->count.load(std::memory_order_relaxed);
    if (i == 0) {
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        run->policy.store(policy);
    }
    if (!run->primed.exchange(true)) {
        clock_fdelay(c, 1.0);
        return;
    }
    if (i < run->lateness.size()) {
        double late = systimer_gettime() - c->c_time;
        run->lateness[i] = late;
        run->count.store(i + 1, std::memory_order_release);
        // The host instant the round's first counted firing was due at, on
        // the floor's clock.
        if (!run->first_due.load(std::memory_order_relaxed))
            run->first_due.store(monotonic_ns() - (int64_t)(late * 1e6));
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

// Ten seconds of both at once, in rounds of one second that start the task
// afresh: the machine's load changes by the second, and both sides should
// meet the same.
void BM_TimerJitterOverdrive1ms(benchmark::State& state)
{
    defer_init();
    sched_init();
    constexpr int kRounds = 10;
    for (auto _ : state) {
        jitter_run run;
        run.lateness.resize(12000);
        bare_run floor;
        floor.first_due = &run.first_due;
        floor.lateness.reserve(12000);   // no allocation between its wakes
        bool bare_ran = true;
        for (int round = 0; round < kRounds; round++) {
            run.clock = clock_new(&run, (method)jitter_tick);
            run.primed.store(false);
            run.first_due.store(0);
            floor.stop.store(false);
            // The floor's thread is made first, so that making it does not
            // fall on the task's first firings.
            pthread_t bare_thread;
            const bool bare_started =
                pthread_create(&bare_thread, nullptr, bare_main, &floor) == 0;
            g_kiv_overdrive.store(1);
            systimer_setinterval(1.0);
            sched_start();
            clock_fdelay(run.clock, 1.0);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            floor.stop.store(true);
            if (bare_started)
                pthread_join(bare_thread, nullptr);
            bare_ran = bare_ran && bare_started;
            systimer_stop();
            g_kiv_overdrive.store(0);
            clock_free(run.clock);
        }
        std::vector<double>& bare = floor.lateness;
        const int bare_policy = bare_ran ? floor.policy : -1;

        std::vector<double> late(run.lateness.begin(),
                                 run.lateness.begin() + (long)run.count.load(std::memory_order_acquire));
        std::sort(late.begin(), late.end());
        std::sort(bare.begin(), bare.end());
        state.counters["clocks"] = (double)late.size();
        state.counters["median_ms"] = at_fraction(late, 0.5);
        state.counters["p99_ms"] = at_fraction(late, 0.99);
        state.counters["worst_ms"] = late.empty() ? 0.0 : late.back();
        state.counters["realtime"] = run.policy.load() == SCHED_FIFO ? 1.0 : 0.0;
        state.SetLabel(run.policy.load() == SCHED_FIFO
                           ? "SCHED_FIFO granted"
                           : "real-time policy refused: both at normal priority");
        if (bare_policy != run.policy.load())
            state.SkipWithError("the floor's policy differs from the timer task's");
        double bare_median = at_fraction(bare, 0.5);
        double bare_p99 = at_fraction(bare, 0.99);
        state.counters["floor_median_ms"] = bare_median;
        state.counters["floor_p99_ms"] = bare_p99;
        state.counters["ratio_median"] = bare_median > 0 ? at_fraction(late, 0.5) / bare_median : 0.0;
        state.counters["ratio_p99"] = bare_p99 > 0 ? at_fraction(late, 0.99) / bare_p99 : 0.0;
    }
}
BENCHMARK(BM_TimerJitterOverdrive1ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
