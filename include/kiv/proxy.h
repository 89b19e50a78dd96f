/* proxy.h: proxy inlets, through which an owner learns which inlet a message
   came in by, and monitors attached to single connections of an outlet. */
#ifndef KIV_PROXY_H
#define KIV_PROXY_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct inlet;
struct outlet;

/* proxies */
KIV_API void* proxy_new(void* owner, long id, long* stuffloc);
KIV_API void* proxy_append(void* owner, long id, long* stuffloc);
KIV_API void* proxy_new_forinlet(void* owner, long id, long* stuffloc, struct inlet* inlet);
KIV_API void proxy_setinletptr(void* proxy, struct inlet* inlet);
KIV_API struct inlet* proxy_getinletptr(void* proxy);
KIV_API void proxy_delete(void* proxy);
KIV_API long proxy_getinlet(t_object* owner);

/* monitors */
KIV_API void* outlet_addmonitor(struct outlet* o, t_object* monitor, t_object* receiver,
                                t_symbol* key, long flags);
KIV_API void outlet_removemonitor(struct outlet* o, t_object* receiver, t_symbol* key,
                                  long flags);

KIV_EXTERN_C_END

#endif
