// pending.cpp: stands in for the patcher model until it is built. No object is
// in a patcher yet.

#include "patcher/pending.h"

#include "kiv/post.h"

extern "C" t_object* jbox_get_patcher(t_object* box) { return nullptr; }

extern "C" t_object* jbox_get_object(t_object* box) { return nullptr; }

extern "C" void jpatcher_error_obtrusive(t_object* patcher, t_object* obj, const char* text)
{
    object_error(obj, "%s", text);
}

// ---- creation table ----
extern "C" void* comlet_new(t_symbol*, long, t_atom*) { return nullptr; }
