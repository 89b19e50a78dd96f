// sndfile_fuzz.cpp: sound-file headers, as an audio object or a drop into a
// patcher hands them over. The same bytes go through the WAVE, AIFF and AU
// readers, each on a memory file handle of its own; chunk copies are freed.

#include "files/sndfile_internal.h"
#include "fuzz_startup.h"
#include "kiv/memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    short (*readers[])(t_filehandle, t_sndfileinfo*, const char*) = {wave_getinfo, aiff_getinfo, au_getinfo};
    for (auto reader : readers) {
        t_handle h = fuzz_handle(data, size);
        t_filehandle fh = nullptr;
        if (sysfile_openhandle(h, 0, &fh)) {
            sysmem_freehandle(h);
            return 0;
        }
        t_sndfileinfo info = {};
        reader(fh, &info, "fuzz");
        sysmem_freeptr(info.markers);
        sysmem_freeptr(info.instrument);
        sysfile_close(fh);
        sysmem_freehandle(h);
    }
    return 0;
}
