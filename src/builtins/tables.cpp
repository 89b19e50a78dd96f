// tables.cpp: named integer tables. The table objects (class "tabledata")
// come from outside; a table is reached through the object bound to its
// name and asked for its data with the methods "gettabhandle" and "getsize".

#include "kiv/kernel.h"
#include "kiv/tables.h"

namespace {

t_object* table_bound(t_symbol* name)
{
    static t_symbol* const s_tabledata = gensym("tabledata");
    if (!name)
        return nullptr;
    t_object* x = name->thing;
    if (!x || x->magic != KIV_OBJECT_MAGIC || object_classname(x) != s_tabledata)
        return nullptr;
    return x;
}

}  // namespace

extern "C" KIV_API short table_get(t_symbol* name, t_atom_long*** handle, long* size)
{
    static t_symbol* const s_gettabhandle = gensym("gettabhandle");
    static t_symbol* const s_getsize = gensym("getsize");
    t_object* x = table_bound(name);
    if (!x)
        return -1;
    auto* h = (t_atom_long**)object_method(x, s_gettabhandle);
    auto n = (long)(t_ptr_int)object_method(x, s_getsize);
    if (handle)
        *handle = h;
    if (size)
        *size = n;
    return 0;
}

extern "C" KIV_API short table_dirty(t_symbol* name)
{
    static t_symbol* const s_modified = gensym("modified");
    t_object* x = table_bound(name);
    if (!x)
        return -1;
    object_notify(x, s_modified, nullptr);
    return 0;
}

extern "C" KIV_API void* tabfromhandle(t_handle, long) { return nullptr; }
