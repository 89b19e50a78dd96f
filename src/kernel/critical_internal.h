// critical_internal.h: the default critical region and the diagnostic
// counters of the regions, for the kernel only.
#pragma once

#include "kiv/critical.h"

// The global scheduler's timer region, which a null region or -1 stands for.
// Made on first use when a call asks for it while it is still null.
extern t_critical g_timer_critical;

extern "C" {

// Count an entry or an exit, under "i" on the timer thread and "e" elsewhere;
// return 1 on the timer thread.
long critical_debug_enter(void);
long critical_debug_exit(void);
// Posts the four counters.
void critical_print(void);

}  // extern "C"
