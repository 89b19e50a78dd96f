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

// The binbuf that once stood in here.
#include "kiv/binbuf.h"

// The message-text functions that once stood in here.
#include "kernel/message_text_internal.h"


// Queue elements, deferred calls and the queue services that once stood in here.
#include "kernel/qelem_internal.h"


// ---- the "dll" class (application object start-up) ----
extern "C" {
// Registers the nobox class "dll": the connection records make it on first
// use meanwhile, so there is nothing to do.
void dll_initclass(void);
}  // extern "C"
