/* glibc_probe.c: a library that knows nothing of libkiv. Its references to
   error(3) and clock_gettime(2) carry glibc's symbol versions, as those of
   JUCE and libstdc++ do. */
#define _GNU_SOURCE
#include <error.h>
#include <time.h>

/* Calls glibc's error() and returns glibc's count of the messages it printed. */
unsigned int glibcprobe_error(void)
{
    error(0, 0, "glibc probe message");
    return error_message_count;
}

/* Reads the monotonic clock in nanoseconds; -1 when the call fails. */
long long glibcprobe_monotonic_ns(void)
{
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return -1;
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}
