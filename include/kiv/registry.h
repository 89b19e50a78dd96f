/* registry.h: objects registered under names, clients attached to them, and
   the notifications objects send to themselves, their clients and boxes. */
#ifndef KIV_REGISTRY_H
#define KIV_REGISTRY_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _hashtab;

/* registering and finding */
KIV_API void* object_register(t_symbol* name_space, t_symbol* s, void* x);
KIV_API t_kiv_err object_unregister(void* x);
KIV_API void* object_findregistered(t_symbol* name_space, t_symbol* s);
KIV_API t_kiv_err object_findregisteredbyptr(t_symbol** name_space, t_symbol** s, void* x);
KIV_API t_kiv_err object_register_getnames(t_symbol* name_space, long* namecount,
                                           t_symbol*** names);
KIV_API struct _hashtab* reg_object_namespace_lookup(t_symbol* name_space);

/* clients */
KIV_API void* object_attach(t_symbol* name_space, t_symbol* s, void* x);
KIV_API t_kiv_err object_detach(t_symbol* name_space, t_symbol* s, void* x);
KIV_API t_kiv_err object_attach_byptr(void* x, void* registered);
KIV_API t_kiv_err object_detach_byptr(void* x, void* registered);
KIV_API t_kiv_err object_attach_byptr_register(void* x, void* object_to_attach,
                                               t_symbol* reg_name_space);
KIV_API void* object_subscribe(t_symbol* name_space, t_symbol* s, t_symbol* classname, void* x);
KIV_API t_kiv_err object_unsubscribe(t_symbol* name_space, t_symbol* s, t_symbol* classname,
                                     void* x);

/* notification and reference counting */
KIV_API t_kiv_err object_notify(void* x, t_symbol* s, void* data);
KIV_API t_kiv_err object_retain(t_object* x);

/* names made by the system: u followed by nine digits */
KIV_API t_symbol* symbol_unique(void);

KIV_EXTERN_C_END

#endif
