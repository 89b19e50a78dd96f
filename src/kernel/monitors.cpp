// monitors.cpp: monitors attached to single connections of an outlet. They
// sit in the connection record's extended header, one per key, held only by
// reference: whoever attached a monitor frees it.

#include "kernel/msg_stack_internal.h"
#include "kiv/proxy.h"

namespace {

t_dll* first_connection_to(t_outlet* o, t_object* receiver)
{
    if (!o)
        return nullptr;
    for (t_dll* d = o->o_connections; d; d = d->d_next)
        if (d->d_receiver == receiver && !(d->d_flags & DLL_FLAG_LENT))
            return d;
    return nullptr;
}

}  // namespace

extern "C" t_kiv_err dll_addentry(t_dll* x, long flags, t_symbol* key, t_object* monitor)
{
    if (!x)
        return -1;
    dll_setflags(x, flags);
    // A monitor already under the key belongs to its watchpoint: let it go
    // without freeing it.
    object_obex_chuck(x, key);
    return object_obex_storeflags(x, key, monitor, OBJ_FLAG_REF);
}

extern "C" void dll_removeentry(t_dll* x, long flags, t_symbol* key)
{
    if (!x)
        return;
    dll_setflags(x, dll_flags(x) & ~flags);
    object_obex_chuck(x, key);
}

extern "C" void dll_notify(t_dll* x, t_symbol* key, t_symbol* s, long ac, t_atom* av)
{
    t_object* monitor = nullptr;
    if (x && object_obex_lookup(x, key, &monitor) == 0 && monitor)
        object_method(monitor, key, s, (void*)(intptr_t)ac, av);
}

extern "C" KIV_API void* outlet_addmonitor(t_outlet* o, t_object* monitor, t_object* receiver,
                                           t_symbol* key, long flags)
{
    t_dll* d = first_connection_to(o, receiver);
    if (!d)
        return monitor;
    t_kiv_err err = dll_addentry(d, flags, key, monitor);
    // A flagged connection is no longer one the senders may call directly.
    outlet_keep_lonely(o);
    return (void*)(intptr_t)err;
}

extern "C" KIV_API void outlet_removemonitor(t_outlet* o, t_object* receiver, t_symbol* key,
                                             long flags)
{
    if (t_dll* d = first_connection_to(o, receiver)) {
        dll_removeentry(d, flags, key);
        outlet_keep_lonely(o);
    }
}
