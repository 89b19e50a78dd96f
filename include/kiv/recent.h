/* recent.h: the lists of recently used files and projects. */
#ifndef KIV_RECENT_H
#define KIV_RECENT_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Called after a document was opened or saved: the file becomes the newest
   recent item (a project of type 'mPrj' the newest recent project), and the
   list is written to the preferences folder. 0, or the error of writing it,
   which is also posted. flags: pass 0. */
KIV_API short recent_add(const char* filename, short path, t_fourcc type, long flags);

KIV_EXTERN_C_END

#endif
