// objectinfo.cpp: the item and category records of reference lists and the
// object browser.

#include "browser/objectinfo.h"

#include <cstring>

namespace {

t_class* s_objectinfo_class = nullptr;

void* objectinfo_make(t_symbol*, long, t_atom*)
{
    if (!s_objectinfo_class)
        return nullptr;
    auto* x = (t_objectinfo*)object_alloc(s_objectinfo_class);
    if (!x)
        return nullptr;
    // Past the header every field starts cleared.
    memset((char*)x + sizeof(t_object), 0, sizeof(t_objectinfo) - sizeof(t_object));
    return x;
}

void objectinfo_free(t_objectinfo*) {}

}  // namespace

extern "C" void objectinfo_initclass(void)
{
    if (s_objectinfo_class)
        return;
    t_class* c = class_new("obc_objectinfo", (method)objectinfo_make, (method)objectinfo_free,
                           (long)sizeof(t_objectinfo), nullptr, A_GIMME, 0);
    if (!c || class_register(gensym("nobox"), c))
        return;
    s_objectinfo_class = c;
}

extern "C" t_objectinfo* objectinfo_new(void)
{
    return (t_objectinfo*)object_new(gensym("nobox"), gensym("obc_objectinfo"));
}

extern "C" t_catinfo* catinfo_new(t_symbol* key, t_symbol* label)
{
    auto* c = (t_catinfo*)sysmem_newptrclear(sizeof(t_catinfo));
    if (!c)
        return nullptr;
    c->key = key;
    c->label = label;
    c->items = linklist_new();
    c->open = 1;
    return c;
}

extern "C" void catinfo_free(t_catinfo* c)
{
    if (!c)
        return;
    // The list frees its items as objects.
    if (c->items)
        object_free(c->items);
    sysmem_freeptr(c);
}
