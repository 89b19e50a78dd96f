/* bundle_clock.c: linked into every bundle. The interface's clock_gettime
   shares its name with glibc's, and a call the dynamic linker resolves by
   that name goes to the first unversioned definition in the process (the
   sanitizer runtime's stand-in for glibc's, a preloaded time tool), which
   takes other arguments. Defined here, hidden, the bundle's calls bind to
   this function when it is linked, and it reaches the library through
   clock_getftime, a name no one else defines. */
#include "kiv/clocks.h"

__attribute__((visibility("hidden"))) double bundle_clock_gettime(void) __asm__("clock_gettime");

double bundle_clock_gettime(void)
{
    double time = 0.0;
    clock_getftime(&time);
    return time;
}
