// pending.h: what the kernel needs of the patcher model before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

// The patcher of a box, or null when the object is not a box in a patcher.
t_object* jbox_get_patcher(t_object* box);
// The object a box holds.
t_object* jbox_get_object(t_object* box);
// Shows an error in the patcher's window next to the object.
void jpatcher_error_obtrusive(t_object* patcher, t_object* obj, const char* text);

}  // extern "C"

// ---- creation table ----
extern "C" {
// The comment box of old patchers; null while there is none.
void* comlet_new(t_symbol* s, long ac, t_atom* av);
}  // extern "C"

// ---- watchpoints on patch cords (message-stack debugger) ----
extern "C" {
// The watchpoint's "id" attribute.
long wiretap_get_id(t_object* wiretap);
}  // extern "C"

// ---- patcher: top patcher, outlets-disabled flag, in-patcher errors with an owner (sending through outlets) ----
extern "C" {
// The outermost patcher of a patcher.
t_object* jpatcher_get_toppatcher(t_object* patcher);
// The patcher's outlets-disabled byte, 0 by default.
char jpatcher_get_outletsdisabled(t_object* patcher);
void jpatcher_set_outletsdisabled(t_object* patcher, char flag);
// Shows an in-patcher error owned by an object; without a view it posts the
// text as an error on the object.
void jpatcher_error_obtrusive_owner(t_object* patcher, t_object* obj, const char* text,
                                    t_object* owner, long param, const char* linktext,
                                    const char* hyperlink, t_symbol* dontshowid);
}  // extern "C"

// ---- the patcher's file formats (start-up) ----
extern "C" {
// Registers ".json" as 'JSON' (no description, no kind).
void jpatcher_registerfileformats(void);
}  // extern "C"
// ---- the patcher class made from a patcher dictionary (patcher file loading) ----
extern "C" {
// Registers the "nobox" class `jpatcher`, whose constructor takes one object
// atom, a patcher dictionary, and makes its boxes from their "text" entries
// through the object creator; idempotent.
void jpatcher_initclass(void);
// Binds `##nextobexprototype##` to the object, the prototype of the next patcher made.
void jpatcher_setobexprototype(t_object* prototype);
}  // extern "C"
