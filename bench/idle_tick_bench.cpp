// idle_tick_bench.cpp: what the main thread's tick costs when nothing is due;
// what one ask of the key state costs the X server (a round trip), which the
// tick makes for Command-period while a window of ours is in front; and the
// ticks and wakes of the application's message loop left idle, or with one
// clock due now and then.
//
// Where an idle runtime's time went (examples/hello.kivpat open and in front
// under Xvfb and openbox, nothing happening; perf with DWARF call graphs of
// the main thread, and /proc/PID/task/*/stat over 10 s; the machine was
// shared with other builds, load 10-25, which makes every wake dearer):
//   before: 0.64 s of CPU in 10 s at load 10 (1.46 s on the quieter machine
//     the problem was first seen on). Main thread 2.4-2.7% of a core, of
//     which 38% was the tick's Command-period ask (XQueryKeymap, a round
//     trip to the X server, 500 times a second; the server spends as much
//     again answering), about 45% the toolkit's timer message (its write to
//     the loop's socket, the poll that wakes, the read, the signal back to
//     its timer thread), 6% the rest of the tick (queues, heaps, clocks, the
//     scheduler's poll), 6% the toolkit's own timers (tooltip, vblank) and
//     the X event check; the timer task's thread 1.4-1.7% (a wake every
//     1 ms); the toolkit's timer thread 0.7-1.0%.
//   after: the keys are asked every 20 ms, 50 times a second. Three runs
//     each, alternately, same load: main thread 24-27 hundredths of a second
//     in 10 s before, 16-20 after; the Command-period ask is 7% of the main
//     thread's time now. BM_KeyStateAsk: one ask costs 12.9 us of CPU here
//     (25.5 us of wall time), 0.65% of a core at 500 a second, 0.07% at 50.
//   then: the application timer is a timer file that the message loop
//     polls beside its other files, not a toolkit timer, so a firing no
//     longer wakes the toolkit's timer thread to post a message through the
//     loop's socket. Three runs each, alternately, at load 8: the whole
//     process 57-60 hundredths of a second in 10 s before, 37-40 after; the
//     toolkit's timer thread 14 before, 3 after (its own timers only).
// That stopped moving: what stayed was not the tick's own work (BM_IdleTick:
// 0.2 us a tick, 0.01% of a core at 500 ticks a second) but the wakes
// themselves: the message loop's poll over its files 500 times a second
// (poll, the file lookups and the task switch were two thirds of the main
// thread's 2% of a core on this loaded machine) and the 1 ms timer task
// (1.3-1.5%).
//   now: both sleep while nothing is due. The timer task, with overdrive
//     off, has nothing to poll and sleeps until overdrive goes on (its time
//     is counted by whoever reads it); with overdrive on it sleeps until the
//     firing that reaches its head clock. The application timer is set to
//     the time the tick next has work, or to nothing, and set back to its
//     period by whatever brings work. BM_IdleLoop, the application's loop in
//     this process (three runs each, load 2-6): idle, 500 ticks, 501 wakes
//     of the message thread and 1,000 of the others (the timer task) a
//     second, 5.4-7.3 ms of CPU in 500 ms before; no tick, 2 wakes (the
//     benchmark's own loop ending its slices) and none, 0.8 ms after. With a
//     clock every 20 ms: 500 ticks a second before, 50 after, one a clock;
//     the clock ran within a millisecond of its time in both, its median
//     -0.66 to +0.33 ms before (where the tick's period fell against the
//     timer task's), -0.11 to -0.04 after, its worst 1.4 ms before and
//     0.06 ms after. The runtime on examples/hello.kivpat under Xvfb and
//     openbox, 10 s of /proc/PID/task/*/status and stat, three runs each at
//     load 3: the whole process 48-53 hundredths of a second of CPU before,
//     18 after; the message thread 674-676 wakes a second before, 118-135
//     after (the toolkit's timer messages, some 120 a second); the timer
//     task 1,003-1,005 before, 0 after; the toolkit's timer thread 346-350
//     before, 347-535 after, as busy as the machine was. BM_TimerJitterOverdrive1ms, whose clock is due at every
//     firing so the task never sleeps, the same before and after (median
//     1.14 and 1.16 of its floor's, p99 1.47 and 0.85).
// It stops there. perf over 10 s idle: half the samples on the message
// thread, half on the toolkit's timer thread, 0.4% of them in libkiv; the
// rest is the toolkit's own timers, the task switches, polls and futex
// waits they cost. Those timers: each window's vblank timer, 10 ms here (Xvfb
// reports no refresh rate, so the toolkit takes 100 Hz; a real screen's rate
// elsewhere), which is how the toolkit paints at all; its tooltip window's
// 123 ms; the desktop's 100 ms look at the pointer, kept running by our
// global mouse listener (the last component under the mouse,
// src/shell/toolkit_events.cpp), an X round trip each; its top-level window
// manager's 1.7 s focus check. Each firing wakes the toolkit's timer thread
// three or four times (its waits and its wait for the message thread's
// answer) and the message thread once. None of it is ours without editing
// the toolkit, but for the mouse listener, whose 10 wakes and 10 round trips
// a second could go if the tap on the X events noted the component instead.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/startup.h"
#include "kernel/sched_internal.h"
#include "kiv/clocks.h"
#include "platform/input_state.h"
#include "shell/kiv_application.h"
#include "toolkit/event_loop.h"

namespace {

// A thread's voluntary context switches so far: each is a wake after a sleep.
long long thread_wakes(const std::string& tid)
{
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atoll(line.c_str() + 24);
    return 0;
}

// The wakes of this thread and of all the others of the process.
void process_wakes(long long* mine, long long* others)
{
    const std::string self = std::to_string(gettid());
    *mine = *others = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        if (self == e->d_name)
            *mine += thread_wakes(e->d_name);
        else
            *others += thread_wakes(e->d_name);
    }
    closedir(dir);
}

struct Beat {
    void* clock = nullptr;
    double every = 0;
    std::vector<double> late;  // ms after its logical time each firing ran
};

void beat(Beat* b)
{
    double logical = 0;
    clock_getftime(&logical);
    b->late.push_back(systimer_gettime() - logical);
    clock_fdelay(b->clock, b->every);
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[(size_t)(q * (double)(v.size() - 1))];
}

// The message loop of the application with nothing to do, half a second an
// iteration, with the application timer and the timer task running as in
// the runtime: the ticks it made, the wakes of the message thread and those
// of the process's other threads (the timer task's among them), each per
// second. With an argument, a clock of the global scheduler sets itself
// again every that many milliseconds, as a metro would, and how late it ran
// against the host clock (median, 99th percentile, worst, in ms) is told.
void BM_IdleLoop(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    sched_start();
    kivapplication_init(nullptr);
    t_kivapplication* app = kivapplication_get();
    Beat b;
    b.every = (double)state.range(0);
    if (b.every > 0) {
        b.clock = clock_new(&b, (method)beat);
        clock_fdelay(b.clock, b.every);
    }
    toolkit_dispatch_until(200);
    b.late.clear();
    long long ticks = 0, main_wakes = 0, other_wakes = 0;
    double seconds = 0;
    for (auto _ : state) {
        long long m0, o0, m1, o1;
        // The ticks that ran, not the serial number's count of those slept through.
        const long s0 = g_kiv_serialno.load();
        process_wakes(&m0, &o0);
        toolkit_dispatch_until(500);
        process_wakes(&m1, &o1);
        ticks += g_kiv_serialno.load() - s0;
        main_wakes += m1 - m0;
        other_wakes += o1 - o0;
        seconds += 0.5;
    }
    if (b.clock)
        clock_free(b.clock);
    if (app)
        object_free(app);
    systimer_stop();
    state.counters["ticks_per_s"] = (double)ticks / seconds;
    state.counters["main_wakes_per_s"] = (double)main_wakes / seconds;
    state.counters["other_wakes_per_s"] = (double)other_wakes / seconds;
    if (b.every > 0) {
        state.counters["late_median_ms"] = quantile(b.late, 0.5);
        state.counters["late_p99_ms"] = quantile(b.late, 0.99);
        state.counters["late_worst_ms"] = quantile(b.late, 1.0);
    }
}
BENCHMARK(BM_IdleLoop)->Arg(0)->Arg(20)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state)
{
    kiv_tick();
    for (auto _ : state)
        kiv_tick();
}
BENCHMARK(BM_IdleTick);

// The ask the tick made every time; without a display there is no server to ask.
void BM_KeyStateAsk(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display to ask");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(cocoa_utils_cmddown());
}
BENCHMARK(BM_KeyStateAsk);

}  // namespace
