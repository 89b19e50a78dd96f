/* runtime.h: the process entry the runtime executable calls, and the
   start-up alone for hosts without the toolkit loop. */
#ifndef KIV_RUNTIME_H
#define KIV_RUNTIME_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API int kiv_runtime_main(int argc, char** argv);
/* Brings the system up as the runtime does, without the toolkit's loop, for
   a host that drives the tick itself: 0 when start-up completed. */
KIV_API short kiv_runtime_startup(void);

KIV_EXTERN_C_END

#endif
