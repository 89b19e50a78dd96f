/* filewatcher.h: watching a file or a folder for changes. The owner is sent
   "filechanged" (owner, name, path ID) on the main thread, once, one second
   after the last change notice, and for a file only when its modification
   date really changed. */
#ifndef KIV_FILEWATCHER_H
#define KIV_FILEWATCHER_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* A stopped watcher of the name in the folder path; a name that is a folder
   inside path watches that folder (empty name, the folder's own path ID).
   Null when memory runs out. Freed with object_free. */
KIV_API void* filewatcher_new(t_object* owner, short path, const char* filename);
KIV_API void filewatcher_start(void* x);
KIV_API void filewatcher_stop(void* x);

KIV_EXTERN_C_END

#endif
