/* loadbang.h: the load-bang queue. Every completed patcher is queued, and at
   the end of the outermost load the queued patchers get `loadbang` in the
   order they were completed, subpatchers before the patchers holding them. */
#ifndef KIV_LOADBANG_H
#define KIV_LOADBANG_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Puts a completed patcher at the head of the queue. */
KIV_API void loadbang_queueobject(t_object* patcher);
/* Sends `loadbang` and then `clean` to every queued patcher, first queued
   first; patchers queued meanwhile start a fresh queue. */
KIV_API void loadbang_dequeue(void);

KIV_EXTERN_C_END

#endif
