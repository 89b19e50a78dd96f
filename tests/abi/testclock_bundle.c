/* testclock_bundle.c: a bundle that reads the scheduler's time through the
   interface's clock_gettime, the name it shares with glibc. */
#include "kiv/bundle.h"
#include "kiv/clocks.h"

/* Were the call to reach a stand-in for glibc's clock_gettime instead, that
   would find no such clock and no place to write the time, and the float
   register would still hold the decoy. */
KIV_API double testclock_read(int clock_decoy, void* where_decoy, double decoy)
{
    return kiv_clock_gettime();
}

KIV_BUNDLE_MAIN(bundle)
{
    return 0;
}
