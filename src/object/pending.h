// pending.h: what the kernel needs of the object system before it is built:
// class names, the extended header and the string object's text.
#pragma once

#include "kiv/base.h"

extern "C" {

t_symbol* object_classname(void* obj);
long object_classname_compare(void* obj, t_symbol* name);
long object_obex_lookup(void* obj, t_symbol* key, t_object** value);
const char* string_getptr(void* string);

}  // extern "C"
