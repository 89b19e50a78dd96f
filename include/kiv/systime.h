/* systime.h: wall-clock time as the file layer counts it. */
#ifndef KIV_SYSTIME_H
#define KIV_SYSTIME_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Now, in seconds since 1 January 1904: the count every stored date uses.
   It carries no time-zone offset, so dates written in one zone read the
   same in another; local time is applied only where a date is shown. */
KIV_API unsigned long systime_seconds(void);

KIV_EXTERN_C_END

#endif
