// queue_drain.h: empties the low-priority queue, so each test sees only the
// elements it queues itself.
#pragma once

#include "kernel/qelem_internal.h"
#include "kiv/kernel.h"

inline void drain_queue()
{
    t_atom_long old = 0;
    sched_setqueuethrottle(1000000, &old);
    while (qelem_queue_count() > 0)
        sched_dequeue();
    sched_setqueuethrottle(old, nullptr);
}
