// pending.h: what the built modules need of kernel modules that land later
// (schedulers and queues, outlets). src/kernel/pending.cpp holds them until
// then.
#pragma once

#include "kiv/kernel.h"
// Callers of the senders that once stood in here find them through this.
#include "kernel/outlet_send_internal.h"
// The scheduler functions that once stood in here.
#include "kernel/scheduler_internal.h"
// The host clock that once stood in here.
#include "kiv/sched.h"

// ---- binbuf ----
extern "C" {
// Copies the atom at the cursor (type index, value offset; both start at 0)
// and advances it: 0, or 1 at the end.
short binbuf_getatom(void* b, long* typeoffset, long* valueoffset, t_atom* out);
// Appends the atoms and a semicolon as one message: 0, or -1 when it cannot.
long binbuf_insert(void* b, t_symbol* s, short ac, t_atom* av);
}  // extern "C"

// ---- message text: the text of one atom ----
extern "C" {
// The atom's text in a buffer that stays valid until the next call.
const char* atom_string(const t_atom* a);
// The text of a type code and a value word, as the message evaluator posts it.
const char* attostr(unsigned char type, const void* value);
}  // extern "C"

// ---- message text: atom arrays for callers ----
extern "C" {
// The caller's array when capacity and array are given (-1 when it holds
// fewer than count), else count new atoms (-4 when memory runs out); the
// flag, when given, says whether the array was allocated.
t_max_err atom_alloc_array(long count, long* capacity, t_atom** array, char* allocated);
}  // extern "C"


// Queue elements, deferred calls and the queue services that once stood in here.
#include "kernel/qelem_internal.h"


