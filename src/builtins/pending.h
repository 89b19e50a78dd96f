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
void* stripnote_new(void);
}  // extern "C"


