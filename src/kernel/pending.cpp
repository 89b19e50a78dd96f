// pending.cpp: stands in for the scheduler and the outlets until they are
// built, doing the least the built modules rely on.

#include "kernel/pending.h"

#include <chrono>

extern "C" double systimer_gettime(void)
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

extern "C" long scheduler_any_threads_possible(void) { return 0; }

extern "C" void outlet_thread_destroy(void) {}
