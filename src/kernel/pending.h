// pending.h: what the built kernel modules need of kernel modules that land
// later (the scheduler's timer clock, its thread test, the outlets' per-thread
// record). src/kernel/pending.cpp holds them until then.
#pragma once

extern "C" {

// The scheduler's timer clock in milliseconds (monotonic).
double systimer_gettime(void);
// Non-zero when threads other than the main one may run the scheduler.
long scheduler_any_threads_possible(void);
// Releases the calling thread's send record of the outlets.
void outlet_thread_destroy(void);

}  // extern "C"
