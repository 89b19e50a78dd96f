/* recent.h: the lists of recently used files and projects. */
#ifndef KIV_RECENT_H
#define KIV_RECENT_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Called after a document was opened or saved. This edition keeps no recent
   items, so nothing is stored; the answer is always 0. flags: pass 0. */
KIV_API short recent_add(const char* filename, short path, t_fourcc type, long flags);

KIV_EXTERN_C_END

#endif
