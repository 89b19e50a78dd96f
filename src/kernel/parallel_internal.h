// parallel_internal.h: start-up and shutdown of the parallel worker pools and
// the background-task service, and what their tests look at.
#pragma once

#include "kiv/parallel.h"

extern "C" {

// Registers the task and worker classes and readies the shared pools; later
// calls do nothing. sysparallel_task_new calls it.
void sysparallel_init(void);

// Makes the lock and lists and starts the background threads; later calls
// do nothing. backgroundtask_execute calls it.
void backgroundtask_init(void);
// Refuses new requests, drops those still queued and stops the threads after
// the request each is running. backgroundtask_init installs it as a quit task.
void backgroundtask_terminate(void);

}  // extern "C"
