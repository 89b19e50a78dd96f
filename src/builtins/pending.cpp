// pending.cpp: stands in for the built-in objects until they are built.

#include "builtins/pending.h"

// ---- creation table ----
extern "C" void* midiseq_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* setclock_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* stripnote_new(void) { return nullptr; }
extern "C" void* opened_new(t_symbol*, t_symbol*) { return nullptr; }

// ---- load-bang queue ----
extern "C" void loadbang_queue_clear(void) {}

extern "C" void loadbang_queue_run(void) {}

// ---- load bangs of a loaded patcher and the `opened` objects (patcher file loading, opening documents) ----
extern "C" void loadbang_patcher(t_object*) {}

extern "C" short opened_load(const char*, short, t_fourcc) { return 0; }

// ---- the load-bang queue's patcher entries (patcher construction and teardown) ----
extern "C" void loadbang_queueobject(t_object*) {}
extern "C" void loadbang_dequeue(t_object*) {}
