/* sysprocess.h: launching application bundles and watching processes,
   named counting semaphores and named shared-memory regions. Names of
   semaphores and regions are plain words without "/". */
#ifndef KIV_SYSPROCESS_H
#define KIV_SYSPROCESS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef void* t_syssem; /* the platform's named-semaphore handle */

typedef struct _sysshmem {
    long size;   /* the length the system gives the region */
    void* ptr;   /* where it is mapped */
    long handle; /* the open descriptor */
} t_sysshmem_block;
typedef t_sysshmem_block* t_sysshmem;

/* processes */
KIV_API long sysprocess_launch(const char* bundlepath, const char* args);
KIV_API long sysprocess_isrunning(long pid);
KIV_API long sysprocess_getid(const char* bundlepath);
KIV_API t_kiv_err sysprocess_getpath(long pid, char** path);
KIV_API long sysprocess_getcurrentid(void);
KIV_API t_kiv_err sysprocess_activate(long pid);
KIV_API long sysprocess_fitsarch(long pid);
/* Calls fn(data) on a thread of its own once the process has ended; freed
   with object_free, after which it never calls. */
KIV_API t_object* sysprocesswatcher_new(long pid, method fn, void* data);

/* semaphores */
KIV_API t_kiv_err syssem_create(t_syssem* sem, const char* name, long flags, long value);
KIV_API t_kiv_err syssem_open(t_syssem* sem, const char* name, long flags);
KIV_API t_kiv_err syssem_wait(t_syssem sem);
KIV_API t_kiv_err syssem_trywait(t_syssem sem);
KIV_API t_kiv_err syssem_post(t_syssem sem);
KIV_API t_kiv_err syssem_close(t_syssem sem);

/* shared memory; flag 1: read-only */
enum { SYSSHMEM_FLAGS_READONLY = 1 };
KIV_API t_kiv_err sysshmem_alloc(t_sysshmem* region, const char* name, long size, long flags);
KIV_API t_kiv_err sysshmem_open(t_sysshmem* region, const char* name, long flags);
KIV_API unsigned long sysshmem_getsize(t_sysshmem region);
KIV_API void* sysshmem_getptr(t_sysshmem region);
KIV_API t_kiv_err sysshmem_close(t_sysshmem region);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(sizeof(t_sysshmem_block) == 24, "size, address and descriptor");

#endif
