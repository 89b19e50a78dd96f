// console_drain.h: what the console benchmarks share: the console emptied
// between rounds, outside the timing.
#pragma once

#include <mutex>

#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "tools/console_internal.h"

// Takes the lines that wait, then empties the table.
inline void consolebench_drain(t_jkivwindow* x)
{
    while (true) {
        {
            std::lock_guard<std::mutex> hold(*x->lock);
            if (x->count == 0)
                break;
        }
        jkivwindow_qfn(x);
    }
    t_atom rv;
    object_method_typed(x, gensym("kivclearall"), 0, nullptr, &rv);
}
