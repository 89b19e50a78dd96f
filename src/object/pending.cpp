// pending.cpp: stands in for the registry, attributes, dictionaries and the
// string object until they are built. Nothing is registered, no object has
// attributes (only long values kept per thread) and no dictionary can be made.

#include "object/pending.h"

#include <map>
#include <utility>

#include "kernel/symbols_internal.h"
#include "object/object_internal.h"

extern "C" long object_release_canfree(t_object* x)
{
    // The count lives in the obex; objects without one hold a single reference.
    t_obex_fast* fast = object_obex_fast(x);
    if (!fast)
        return 1;
    return fast->refcount.fetch_sub(1) - 1 <= 0 ? 1 : 0;
}

extern "C" t_max_err object_notify(void*, t_symbol*, void*) { return 0; }

extern "C" t_max_err object_unregister(void*) { return 0; }

extern "C" t_max_err object_detach_byptr(void*, void*) { return 0; }

extern "C" method object_attr_method(t_object*, t_symbol*, void** attr, long* get)
{
    if (attr)
        *attr = nullptr;
    if (get)
        *get = 0;
    return nullptr;
}

extern "C" void object_attrhash_apply(t_hashtab*, t_object*) {}

extern "C" t_max_err object_addattr(void*, t_object*) { return -1; }

extern "C" t_max_err object_addattr_parse(t_object*, const char*, const char*, long,
                                          const char*)
{
    return -1;
}

extern "C" t_max_err object_addattr_format(t_object*, const char*, const char*, long,
                                           const char*, ...)
{
    return -1;
}

extern "C" t_max_err class_addattr(t_class*, t_object*) { return -1; }

extern "C" void class_attr_prototype_register(t_class*, t_object*) {}

extern "C" t_symbol* attr_style_get(t_object*) { return nullptr; }

namespace {

// Until attributes exist, long values set on objects are kept per thread, as
// the thread-specific "class_stack" of super calls needs. A value set back to
// 0 is forgotten, so a freed object leaves nothing behind once its calls end.
std::map<std::pair<void*, t_symbol*>, t_atom_long>& pending_long_values()
{
    thread_local std::map<std::pair<void*, t_symbol*>, t_atom_long> values;
    return values;
}

}  // namespace

extern "C" t_max_err object_attr_setlong(void* x, t_symbol* s, t_atom_long value)
{
    if (!x || !s)
        return -2;
    if (value)
        pending_long_values()[{x, s}] = value;
    else
        pending_long_values().erase({x, s});
    return 0;
}

extern "C" t_atom_long object_attr_getlong(void* x, t_symbol* s)
{
    auto& values = pending_long_values();
    auto found = values.find({x, s});
    return found == values.end() ? 0 : found->second;
}

extern "C" void* object_getvalueof_default(void*, long*, t_atom**) { return nullptr; }

extern "C" long attr_args_offset(short ac, t_atom* av)
{
    for (short i = 0; i < ac; i++)
        if (av[i].type == A_SYM && av[i].value.w_sym->name[0] == '@')
            return i;
    return ac;
}

extern "C" void attr_args_dictionary(struct _dictionary*, short, t_atom*) {}

extern "C" t_max_err object_attr_getdump(void*, t_symbol*, long, t_atom*) { return -1; }

extern "C" t_max_err object_attr_setvalueof(void*, t_symbol*, long, t_atom*) { return -1; }

extern "C" struct _dictionary* dictionary_clone(struct _dictionary*) { return nullptr; }

extern "C" struct _dictionary* dictionary_new(void) { return nullptr; }

extern "C" t_max_err dictionary_copyunique_defaults(struct _dictionary*, struct _dictionary*)
{
    return -1;
}

extern "C" t_max_err dictionary_appendobject_flags(struct _dictionary*, t_symbol*, t_object*,
                                                   long)
{
    return -1;
}

extern "C" const char* string_getptr(void*) { return ""; }
