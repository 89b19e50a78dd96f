// systime.cpp: wall-clock time in seconds since 1904. The count comes from
// the file layer's one date conversion, so a date the clock gives and a
// file's modification date always compare on the same scale.

#include "kiv/systime.h"

#include <chrono>

#include "files/file_platform.h"

extern "C" KIV_API unsigned long systime_seconds(void)
{
    // Not clock_gettime: the interface exports a function of that name, and
    // the library never calls glibc by a name it shares.
    using namespace std::chrono;
    auto unixseconds = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return (unsigned long)file_platform_datefromunix((int64_t)unixseconds);
}
