/* tasks.h: repeating work on the main thread, and the text-editor entry
   points of a retired interface. */
#ifndef KIV_TASKS_H
#define KIV_TASKS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct _spawn_task t_spawn_task;

/* One run of a task: negative ends it, 0 runs it again at the next pass of
   the queue, a positive number again after that many milliseconds. */
typedef t_atom_long (*t_spawn_workfn)(t_object* target, void* arg, long argc, t_atom* argv);
/* Called once when the task ends, however it ends. */
typedef void (*t_spawn_donefn)(t_spawn_task* task, void* arg, long argc, t_atom* argv);

/* Starts a task on the main thread. The atoms are copied. A target, when
   given, is watched: once it is freed the task ends at its next run. urgent
   puts each run at the front of the queue. Null when out of memory.
   These two reach plug-ins through the API framework's function table, not
   as library exports. */
t_spawn_task* spawn_new(t_object* target, t_spawn_workfn work, t_spawn_donefn done, void* arg,
                        long argc, t_atom* argv, long urgent);
/* Ends the task at its next run; null is ignored. */
void spawn_kill(t_spawn_task* task);

/* Retired: each posts that it is no longer supported and does nothing. */
KIV_API void* ed_new(t_object* owner);
KIV_API void ed_vis(void* editor);
KIV_API void ed_settext(void* editor, t_handle text, long length);

KIV_EXTERN_C_END

#endif
