/* clock_shim.c: an unversioned clock_gettime(2) that hands every call to
   glibc's, as a preloaded time tool does. Loaded ahead of libkiv.so, it would
   take any call that reaches the name through the dynamic linker. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>

int clock_gettime(clockid_t id, struct timespec* ts)
{
    static int (*real)(clockid_t, struct timespec*);
    if (!real)
        real = (int (*)(clockid_t, struct timespec*))dlvsym(RTLD_NEXT, "clock_gettime", "GLIBC_2.17");
    return real ? real(id, ts) : -1;
}
