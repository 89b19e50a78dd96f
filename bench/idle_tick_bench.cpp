// idle_tick_bench.cpp: what the main thread's tick costs when nothing is due,
// the work the application timer repeats every 2 ms while a patcher sits
// open; beside it, what one ask of the key state costs the X server (a round
// trip), which the tick makes for Command-period while a window of ours is in
// front.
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
// It stops moving there: what stays is not the tick's own work (BM_IdleTick:
// 0.2 us a tick, 0.01% of a core at 500 ticks a second) but the wakes
// themselves: the message loop's poll over its files 500 times a second
// (poll, the file lookups and the task switch are two thirds of the main
// thread's 2% of a core on this loaded machine) and the 1 ms timer task
// (1.3-1.5%), both as designed. About 1% of a core would need the timer
// task to sleep while no clock is due and the application timer to wake
// only for work, which the design rules out.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/startup.h"
#include "platform/input_state.h"

namespace {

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
