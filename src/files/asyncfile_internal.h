// asyncfile_internal.h: what tests need of the asynchronous file worker
// beyond its interface.
#pragma once

#include "kiv/asyncfile.h"

extern "C" {

// Once a terminate has finished, forgets it, so that the next request starts
// a new worker. Only tests call it: the product terminates once, at quit.
void asyncfile_reset(void);
// Whether a terminate has begun, and how many requests were ever queued:
// what a test waits on and counts.
long asyncfile_isterminating(void);
unsigned long long asyncfile_requestcount(void);

}  // extern "C"
