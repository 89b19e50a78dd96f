// pending.h: what the kernel needs of the built-in objects before they are
// built.
#pragma once

#include "kiv/base.h"

extern "C" {

// Sends an error text to every subscribed error object.
void error_dispatch(t_object* obj, const char* text);

}  // extern "C"

// ---- creation table ----
// The constructors of the built-in objects that old patcher text creates
// through the creator object; each answers null while its object is unbuilt.
extern "C" {
void* midiseq_new(t_symbol* s, long ac, t_atom* av);
void* setclock_new(t_symbol* s, long ac, t_atom* av);
void* stripnote_new(void);
void* opened_new(t_symbol* a, t_symbol* b);
}  // extern "C"

// ---- load-bang queue ----
extern "C" {
// Forgets the objects waiting for their load bang; none are kept yet.
void loadbang_queue_clear(void);
// Sends each waiting object its load bang.
void loadbang_queue_run(void);
}  // extern "C"
// ---- load bangs of a loaded patcher and the `opened` objects (patcher file loading, opening documents) ----
extern "C" {
// Sends load bangs through the patcher and its subpatchers; no objects answer yet.
void loadbang_patcher(t_object* patcher);
// Offers the file to the `opened` objects: 1 when one took it; there are none yet.
short opened_load(const char* filename, short path, t_fourcc type);
}  // extern "C"
// ---- the load-bang queue's patcher entries (patcher construction and teardown) ----
extern "C" {
// Puts a patcher on the load-bang queue; the loader sends a loaded patcher its
// load bangs itself meanwhile, so nothing is kept.
void loadbang_queueobject(t_object* patcher);
// Takes a patcher off the queue; nothing is kept.
void loadbang_dequeue(t_object* patcher);
}  // extern "C"
