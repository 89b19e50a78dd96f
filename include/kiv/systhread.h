/* systhread.h: threads, mutexes, conditions, reader/writer locks and
   thread-local keys. */
#ifndef KIV_SYSTHREAD_H
#define KIV_SYSTHREAD_H

#include <pthread.h>
#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef pthread_t t_systhread;
typedef struct _systhread_mutex* t_systhread_mutex;
typedef struct _systhread_cond* t_systhread_cond;
typedef struct _systhread_rwlock* t_systhread_rwlock;
typedef pthread_key_t t_systhread_key;
typedef void* (*t_systhread_fn)(void* data);

enum { SYSTHREAD_MUTEX_NORMAL = 0, SYSTHREAD_MUTEX_ERRORCHECK = 1, SYSTHREAD_MUTEX_RECURSIVE = 2 };
enum { SYSTHREAD_RWLOCK_NORMAL = 0, SYSTHREAD_RWLOCK_LITE = 1 };

/* Priorities run from -30 to 30; 0 is the default. */
KIV_API long systhread_create(t_systhread_fn fn, void* data, unsigned long stacksize, int priority,
                              unsigned long flags, t_systhread* out);
KIV_API long systhread_join(t_systhread thread, unsigned int* result);
KIV_API void systhread_exit(long result);
KIV_API t_systhread systhread_self(void);
KIV_API long systhread_terminate(t_systhread thread);
/* Positive: milliseconds; zero or negative: minus that many microseconds. */
KIV_API void systhread_sleep(long time);
KIV_API long systhread_setpriority(t_systhread thread, int priority);
KIV_API int systhread_getpriority(t_systhread thread);
KIV_API short systhread_ismainthread(void);
KIV_API short systhread_istimerthread(void);
KIV_API void systhread_eliminatedenormals(void);

KIV_API long systhread_mutex_new(t_systhread_mutex* pmutex, long flags);
KIV_API long systhread_mutex_lock(t_systhread_mutex mutex);
KIV_API long systhread_mutex_unlock(t_systhread_mutex mutex);
KIV_API long systhread_mutex_trylock(t_systhread_mutex mutex);
KIV_API long systhread_mutex_free(t_systhread_mutex mutex);
/* Creates the mutex on first use, exactly once across threads, then locks it. */
KIV_API long systhread_mutex_newlock(t_systhread_mutex* pmutex, long flags);

KIV_API long systhread_cond_new(t_systhread_cond* pcond, long flags);
KIV_API long systhread_cond_wait(t_systhread_cond cond, t_systhread_mutex mutex);
KIV_API long systhread_cond_signal(t_systhread_cond cond);
KIV_API long systhread_cond_broadcast(t_systhread_cond cond);
KIV_API long systhread_cond_free(t_systhread_cond cond);

KIV_API long systhread_rwlock_new(t_systhread_rwlock* plock, long kind);
KIV_API long systhread_rwlock_rdlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_tryrdlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_rdunlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_wrlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_trywrlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_wrunlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_setspintime(t_systhread_rwlock lock, double ms);
KIV_API long systhread_rwlock_getspintime(t_systhread_rwlock lock, double* ms);
KIV_API long systhread_rwlock_free(t_systhread_rwlock lock);

KIV_API long systhread_key_create(t_systhread_key* key, void (*destructor)(void*));
KIV_API long systhread_key_delete(t_systhread_key key);
KIV_API long systhread_setspecific(t_systhread_key key, const void* value);
KIV_API void* systhread_getspecific(t_systhread_key key);

KIV_EXTERN_C_END

#endif
