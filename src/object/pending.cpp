// pending.cpp: stands in for the object system until it is built. No class
// machinery exists yet, so no object has a class name, an extended header or
// string text.

#include "object/pending.h"

#include "kernel/symbols_internal.h"

extern "C" t_symbol* object_classname(void* obj) { return ps_; }

extern "C" long object_classname_compare(void* obj, t_symbol* name) { return 0; }

extern "C" long object_obex_lookup(void* obj, t_symbol* key, t_object** value)
{
    if (value)
        *value = nullptr;
    return -1;
}

extern "C" const char* string_getptr(void* string) { return ""; }
