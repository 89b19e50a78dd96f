// processes_internal.h: the parts of the process and semaphore services
// that plug-ins do not see.
#pragma once

#include "kiv/kernel.h"
#include "kiv/paths.h"
#include "kiv/sysprocess.h"

extern "C" {

// Registers the nobox class "sysprocesswatcher"; done on first use.
void sysprocesswatcher_initclass(void);
// The watcher's free method: stops its thread and waits for it.
void sysprocesswatcher_free(t_object* watcher);
// The file reference of a process's application bundle (the process given
// by its ID): 0, or -1 when there is no such process.
short getpsnfsref(long psn, t_fsref* ref);
// Opens (create 0) or makes afresh (create 1, with the initial value) the
// semaphore of a name: 0, or -1.
t_kiv_err syssem_new(t_syssem* sem, const char* name, long create, long unused, long value);

}  // extern "C"
