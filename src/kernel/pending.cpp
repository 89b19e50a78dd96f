// pending.cpp: stands in for the scheduler, queues, inlets and outlets until
// they are built, doing the least the built modules rely on.

#include "kernel/pending.h"

#include <chrono>

#include "kernel/inlets_internal.h"




// ---- the "dll" class (application object start-up) ----
extern "C" void dll_initclass(void) {}
