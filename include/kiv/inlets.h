/* inlets.h: inlets, outlets and the connections between them, and the older
   interface's short makers of inlets and outlets. */
#ifndef KIV_INLETS_H
#define KIV_INLETS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct inlet;
struct outlet;

/* Making. The append forms put the new one after the owner's last, so
   objects that use them make their inlets and outlets left to right. */
KIV_API struct outlet* outlet_append(t_object* owner, t_symbol* name, t_symbol* type);
KIV_API struct inlet* inlet_append(t_object* owner, t_object* dest, t_symbol* accepted,
                                   t_symbol* mapped);

/* Connecting: outlet_add answers 0 when connected, 1 when refused;
   outlet_canadd answers 1 when outlet_add would connect the pair. */
KIV_API long outlet_add(struct outlet* x, void* receiver);
KIV_API long outlet_canadd(struct outlet* x, void* receiver);
KIV_API void outlet_rm(struct outlet* x, void* receiver);
KIV_API void outlet_notify(struct outlet* x);
KIV_API void outlet_delete(struct outlet* x);
KIV_API void inlet_delete(struct inlet* x);
KIV_API void inlet_to(struct inlet* x, t_object* dest);

/* Queries. */
KIV_API long outlet_count(t_object* x);
KIV_API struct outlet* outlet_nth(t_object* x, long index);
KIV_API long inlet_count(t_object* x);
KIV_API void* inlet_nth(t_object* x, long index);
KIV_API void outlet_msg(struct outlet* x, t_symbol* classname, t_symbol* s, void* a1, void* a2);
KIV_API void stdlist(t_object* x, t_symbol* s, long ac, t_atom* av);

/* The older interface: outlets made one after another end up right to left,
   and so do inlets. */
KIV_API struct outlet* outlet_new(void* owner, const char* type);
KIV_API struct outlet* bangout(void* owner);
KIV_API struct outlet* intout(void* owner);
KIV_API struct outlet* floatout(void* owner);
KIV_API struct outlet* listout(void* owner);
KIV_API struct inlet* inlet_new(void* owner, const char* message);
KIV_API struct inlet* inlet4(void* owner, void* dest, const char* message, const char* newname);
KIV_API struct inlet* intin(void* owner, short n);
KIV_API struct inlet* floatin(void* owner, short n);

KIV_EXTERN_C_END

#endif
