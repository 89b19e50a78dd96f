// critical_internal.h: the default critical region and the diagnostic
// counters of the regions, for the kernel only.
#pragma once

#include "kiv/critical.h"

// The global scheduler's timer region, which a null region or -1 stands for.
// Made on first use when a call asks for it while it is still null.
//
// The order of the kernel's regions and locks. A thread holding one may take
// only those below it, never one above, or two threads taking them in
// opposite orders wait on each other for ever:
//   0. the timer region of a scheduler of its own (not chained to the
//      global one): held for its whole run, in which its clocks take the
//      global timer region; it is also its boxes' outlet region;
//   1. the global timer region: the scheduler holds it for a whole poll and
//      runs clocks under it, the registry's changes share it, and it is the
//      outlet region of the global scheduler's boxes; a box's free takes it
//      (and 0 first) before its clock region (objects.cpp);
//   2. a scheduler's clock region (a clock's own scheduler's before the one
//      it resolves to, clock_lock), held for a box's whole free and taken by
//      every clock set and unset: a clock is made or freed only outside
//      the locks below;
//   3. a list's lock (linklist.cpp releases items only after letting it go);
//   4. the channel slots (through.cpp's slot mutex and a channel's peers);
//   5. a parameter hub's lock (after its clock region, ParamHubLock);
//   6. a parameter box's lock, and the locks of other objects;
//   7. a hash table's slot locks, taken last: nothing is called under them.
// A notification is sent with none of 3-7 held.
extern t_critical g_timer_critical;

extern "C" {

// Count an entry or an exit, under "i" on the timer thread and "e" elsewhere;
// return 1 on the timer thread.
long critical_debug_enter(void);
long critical_debug_exit(void);
// Posts the four counters.
void critical_print(void);

}  // extern "C"
