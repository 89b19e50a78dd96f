// systhread_internal.h: kernel-internal thread functions: stack limits for
// the send guard, the main-thread record, start-up, the priority scale and
// the table entries of the two reader/writer lock kinds.
#pragma once

#include <pthread.h>

#include "kiv/systhread.h"

// The record behind a t_systhread_mutex, visible here so that the containers'
// slot locks, taken on every table lookup, can reach the mutex without three
// calls of wrapping.
struct _systhread_mutex {
    pthread_mutex_t mutex;
};

extern "C" {

void systhread_detach(t_systhread thread);

unsigned long systhread_getstacksize(void);
char* systhread_getstackbase(void);
void systhread_getstackinfo(char** top, char** limit);
void systhread_timerstacksetup(void);
void systhread_mainstacksetup(void);
long systhread_stackcheck(void);
void systhread_init(void);

// The -30..30 scale onto a policy's range [lo, hi] and back; both are linear
// and truncate, and a range with lo == hi maps everything to lo and back to 0.
int systhread_priority_toplatform(int priority, int lo, int hi);
int systhread_priority_fromplatform(int platform, int lo, int hi);

// The table entries of the platform kind of reader/writer lock...
long systhread_pthread_rwlock_rdlock(t_systhread_rwlock lock);
long systhread_pthread_rwlock_tryrdlock(t_systhread_rwlock lock);
long systhread_pthread_rwlock_rdunlock(t_systhread_rwlock lock);
long systhread_pthread_rwlock_wrlock(t_systhread_rwlock lock);
long systhread_pthread_rwlock_trywrlock(t_systhread_rwlock lock);
long systhread_pthread_rwlock_wrunlock(t_systhread_rwlock lock);
long systhread_pthread_rwlock_free(t_systhread_rwlock lock);

// ...and of the spinning "lite" kind. All return -1 for a null lock.
long systhread_lite_rwlock_rdlock(t_systhread_rwlock lock);
long systhread_lite_rwlock_tryrdlock(t_systhread_rwlock lock);
long systhread_lite_rwlock_rdunlock(t_systhread_rwlock lock);
long systhread_lite_rwlock_wrlock(t_systhread_rwlock lock);
long systhread_lite_rwlock_trywrlock(t_systhread_rwlock lock);
long systhread_lite_rwlock_wrunlock(t_systhread_rwlock lock);
long systhread_lite_rwlock_free(t_systhread_rwlock lock);
long systhread_lite_rwlock_setspintime(t_systhread_rwlock lock, double ms);
long systhread_lite_rwlock_getspintime(t_systhread_rwlock lock, double* ms);

// The thread-identity stack; nothing in the system uses it.
struct t_threadstack;
t_threadstack* threadstack_new(long capacity);
void threadstack_push(t_threadstack* stack);
void threadstack_pop(t_threadstack* stack);
long threadstack_top(t_threadstack* stack, t_systhread* out);
long threadstack_stack(t_threadstack* stack, t_systhread** out);
void threadstack_free(t_threadstack* stack);

}  // extern "C"

