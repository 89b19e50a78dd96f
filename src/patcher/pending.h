// pending.h: what the kernel needs of the patcher model before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

// Shows an error in the patcher's window next to the object.
void jpatcher_error_obtrusive(t_object* patcher, t_object* obj, const char* text);

}  // extern "C"

// ---- patcher: top patcher, outlets-disabled flag, in-patcher errors with an owner (sending through outlets) ----
extern "C" {
// Shows an in-patcher error owned by an object; without a view it posts the
// text as an error on the object.
void jpatcher_error_obtrusive_owner(t_object* patcher, t_object* obj, const char* text,
                                    t_object* owner, long param, const char* linktext,
                                    const char* hyperlink, t_symbol* dontshowid);
}  // extern "C"
