// pending.cpp: stands in for the built-in objects until they are built.

#include "builtins/pending.h"

// ---- creation table ----
extern "C" void* stripnote_new(void) { return nullptr; }




