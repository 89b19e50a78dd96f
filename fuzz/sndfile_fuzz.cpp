// sndfile_fuzz.cpp: sound-file headers, as an audio object or a drop into a
// patcher hands them over. The same bytes go through the WAVE, AIFF and AU
// readers, each on a memory file handle of its own; chunk copies are freed.
// Then the sound file object of the audio glue opens them as a collective's
// file, reads frames and walks its markers.

#include <initializer_list>

#include "files/sndfile_internal.h"
#include "fuzz_startup.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "params/audio_glue.h"

namespace {

void fuzz_soundfile_object(const uint8_t* data, size_t size)
{
    static t_object* x = [] {
        jsoundfile_initclass();
        return (t_object*)object_new(gensym("nobox"), gensym("jsoundfile"));
    }();
    if (!x || jsoundfile_open_bytes(x, data, size, 2, 0))
        return;
    auto readfloats = (void (*)(t_object*, float*, long, long, long))(void (*)(void))
        object_getmethod(x, gensym("readfloats"));
    auto searchmarkers =
        (long (*)(t_object*, long))(void (*)(void))object_getmethod(x, gensym("searchmarkers"));
    float frames[64 * 2];
    for (long channels : {1L, 2L})
        readfloats(x, frames, 0, 64, channels);
    for (long id = -1; id < 4; id++)
        searchmarkers(x, id);
    ((void (*)(t_object*))(void (*)(void))object_getmethod(x, gensym("close")))(x);
}

}  // namespace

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
    fuzz_soundfile_object(data, size);
    return 0;
}
