// eventcontext_internal.h: the start-up of event contexts and the gesture
// record, beyond the plug-in interface.
#pragma once

#include "kiv/eventcontext.h"
#include "kiv/kernel.h"

extern "C" {

struct _usergesture {
    long kind;
    // Made on the first subscription; its items are t_usergesture_subscriber
    // blocks the list frees (memory flag).
    t_linklist* subscribers;
};

typedef struct _usergesture_subscriber {
    t_usergesture_fn fn;
    void* arg;
} t_usergesture_subscriber;

static_assert(sizeof(struct _usergesture) == 16, "gesture record is 16 bytes");
static_assert(sizeof(t_usergesture_subscriber) == 16, "subscriber is 16 bytes");

// Clears the free records of the shared pool; records taken by open contexts
// stay theirs, so calling it again (or after a context began) is harmless.
void eventcontext_startup(void);
// Registers the box class "eventreporter"; a second call does nothing.
void eventreporter_init(void);

// The pool's size: contexts beyond it open from the heap.
enum { EVENTCONTEXT_POOLSIZE = 32 };
// Whether the record is one of the pool's (for tests of the overflow path).
long eventcontext_ispooled(const t_eventcontext* context);

}  // extern "C"
