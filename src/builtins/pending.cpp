// pending.cpp: stands in for the built-in objects until they are built. There
// is no error object yet, so nobody is subscribed to errors.

#include "builtins/pending.h"

extern "C" void error_dispatch(t_object* obj, const char* text) {}

// ---- creation table ----
extern "C" void* real_new(double) { return nullptr; }
extern "C" void* unpack_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* swap_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* fswap_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* select_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* midiseq_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* setclock_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* qpicture_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* stripnote_new(void) { return nullptr; }
extern "C" void* opened_new(t_symbol*, t_symbol*) { return nullptr; }
// ---- table object (for binbuf loading) ----
// No table object yet: the handle stays the caller's to free.
extern "C" void* tabfromhandle(t_handle, long) { return nullptr; }

// ---- load-bang queue ----
extern "C" void loadbang_queue_clear(void) {}

extern "C" void loadbang_queue_run(void) {}

// ---- load bangs of a loaded patcher and the `opened` objects (patcher file loading, opening documents) ----
extern "C" void loadbang_patcher(t_object*) {}

extern "C" short opened_load(const char*, short, t_fourcc) { return 0; }
