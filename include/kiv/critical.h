/* critical.h: the kernel's recursive regions. A null region, or -1, is the
   global scheduler's timer region. */
#ifndef KIV_CRITICAL_H
#define KIV_CRITICAL_H

#include "kiv/systhread.h"

KIV_EXTERN_C_BEGIN

typedef t_systhread_mutex t_critical;

#define KIV_CRITICAL_DEFAULT ((t_critical)(intptr_t)-1)

KIV_API void critical_new(t_critical* pregion);
KIV_API void critical_free(t_critical region);
KIV_API long critical_enter(t_critical region);
KIV_API long critical_exit(t_critical region);
KIV_API short critical_tryenter(t_critical region);

KIV_EXTERN_C_END

#endif
