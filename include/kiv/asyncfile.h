/* asyncfile.h: reads, writes and a few other requests on a file, queued for
   one worker thread that carries them out with uncached I/O and calls the
   caller back when each is done. */
#ifndef KIV_ASYNCFILE_H
#define KIV_ASYNCFILE_H

#include "kiv/base.h"
#include "kiv/sysfile.h"

KIV_EXTERN_C_BEGIN

typedef struct asyncfile {
    t_filehandle fh;        /* null once closed */
    uint32_t flags;         /* given at creation, kept for the caller */
    uint32_t permission;
} t_asyncfile;

typedef struct asyncfile_params t_asyncfile_params;
typedef void (*t_asyncfile_callback)(t_asyncfile_params* params);

/* Request kinds. */
enum {
    ASYNCFILE_READ = 1,
    ASYNCFILE_WRITE = 2,
    ASYNCFILE_CLOSE = 3,
    ASYNCFILE_GETEOF = 4,
    ASYNCFILE_SETEOF = 5,
    ASYNCFILE_TERMINATE = 116
};

/* Request flags. */
enum { ASYNCFILE_FLAG_WAIT = 1 };

/* The caller owns the record and keeps it valid until the request is done. */
struct asyncfile_params {
    t_asyncfile* file;
    int32_t kind;
    int32_t flags;
    uint64_t requested;
    uint64_t done;
    void* buffer;
    int64_t position;               /* read and write: from the start; size requests: the size */
    t_asyncfile_callback callback;  /* on the worker thread, or null */
    void* context;                  /* the caller's */
    int64_t result;
};

/* Permission 2 or 3 creates a missing file and opens it for reading and
   writing. The file is handed out even when opening failed (without a handle). */
KIV_API t_kiv_err asyncfile_create(const char* name, short path, long permission, t_fourcc type,
                                   t_asyncfile** out, long flags);
/* 0 when queued (done, with the wait flag), -1 when refused. */
KIV_API t_kiv_err asyncfile_read(t_asyncfile_params* params);
KIV_API t_kiv_err asyncfile_write(t_asyncfile_params* params);
KIV_API t_kiv_err asyncfile_geteof(t_asyncfile* file, long* size);
KIV_API t_kiv_err asyncfile_seteof(t_asyncfile* file, long size);
/* Closes (waiting) when the file still has a handle, then frees it. */
KIV_API t_kiv_err asyncfile_close(t_asyncfile* file);
KIV_API t_asyncfile_params* asyncfile_params_new(void);
KIV_API void asyncfile_params_default(t_asyncfile_params* params);
KIV_API void asyncfile_params_free(t_asyncfile_params* params);
KIV_API t_asyncfile_callback asyncfile_callback_new(t_asyncfile_callback fn);
KIV_API void asyncfile_callback_free(t_asyncfile_callback fn);
KIV_API void asyncfile_init(void);
KIV_API void asyncfile_terminate(void);

KIV_EXTERN_C_END

#endif
