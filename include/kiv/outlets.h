/* outlets.h: sending messages through outlets. Each sender returns 1 when
   the send went ahead (even with no connections) and 0 when it was refused. */
#ifndef KIV_OUTLETS_H
#define KIV_OUTLETS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API void* outlet_bang(void* o);
KIV_API void* outlet_int(void* o, t_atom_long n);
KIV_API void* outlet_float(void* o, double f);
/* The selector is only recorded for the message-stack debugger: receivers
   get `list`. */
KIV_API void* outlet_list(void* o, t_symbol* s, short ac, t_atom* av);
KIV_API void* outlet_anything(void* o, t_symbol* s, short ac, t_atom* av);

/* Reports that a receiver lacks the method for a selector. */
KIV_API void nomess(t_object* x, t_symbol* s);

/* The outermost patcher that holds the object, or null. */
KIV_API t_object* object_top_patcher(t_object* x);

KIV_EXTERN_C_END

#endif
