// outlet_send_internal.h: the kernel's own senders and the overflow
// handling, beyond the plug-in interface.
#pragma once

#include "kernel/inlets_internal.h"
#include "kiv/outlets.h"

extern "C" {

// As outlet_anything, but a receiver's `anything` method is not a fallback.
void* outlet_anything_exact(void* o, t_symbol* s, short ac, t_atom* av);
// Sends the message to each receiver while the receiver's outlets carry the
// donor outlet's connections (grab).
void* outlet_substmess(void* o, void* donor, t_symbol* s, short ac, t_atom* av);
// outlet_substmess for each receiver; the receivers are outlets.
void* outlet_fanmess(void* o, void* donor, t_symbol* s, short ac, t_atom* av);
// Sends the message to the object with typedmess while its outlets, up to
// the stop outlet (or null), send through the donor outlet and the ones
// after it; the typedmess result.
void* substmess(t_object* to, t_outlet* stop, t_outlet* donor, t_symbol* s, short ac,
                t_atom* av);

// object_top_patcher, else that of the receiver of the first connection of
// the object's first outlet.
t_object* object_top_patcher_with_fallback(t_object* x);
// Disables the outlets of the object's top patcher and queues the in-patcher
// error for the main thread.
void object_patcher_disableoutlets(t_object* x);

// Resets the calling thread's send record, so that a send after it measures
// the stack again; a timer thread calls it as it ends.
void outlet_thread_destroy(void);

// Threads unwinding from an overflow plus top patchers whose outlets are
// disabled; 0 in normal running.
long outlet_inside_overflow_count(void);

}  // extern "C"
