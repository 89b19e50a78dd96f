// audio_glue.h: the audio glue classes for outside objects ("jsoundfile",
// "jaudiowrapper", "jaw_typelist"): their class set-ups, run by the patcher
// library's start-up, and the callback types their callers hand in. Callers
// create them by name and call their methods directly.
#pragma once

#include <cstddef>

#include "kiv/kernel.h"

extern "C" {

// Called when playback of a sound file has ended, with the notify object.
typedef void (*t_jsoundfile_notify)(t_object* owner);

void jsoundfile_initclass(void);
// Opens bytes as the folder ids of collectives do, read whole into memory:
// formats are tried in order and the raw format takes what they refuse.
long jsoundfile_open_bytes(t_object* x, const void* bytes, size_t size, long channels,
                           long blocksize);

// The audio callback of "jaudiowrapper": (owner, inputs, input count,
// outputs, output count, frames), on the device's thread; and the one told
// that the type's device list changed.
typedef void (*t_jaudiowrapper_io)(t_object* owner, const float* const* in, int nin,
                                   float* const* out, int nout, int frames);
typedef void (*t_jaudiowrapper_hardware)(t_object* owner);

void jaudiowrapper_initclass(void);
// The wrapper for the owner over the device type of that name (the empty
// symbol: the first type), as the class's creation makes it.
t_object* jaudiowrapper_make(t_object* owner, t_symbol* type_name);
// How often a "Dummy" device was opened in this process, and at what rate
// last: what a caller of the wrapper cannot see.
int audio_dummy_opens(void);
double audio_dummy_rate(void);

}  // extern "C"
