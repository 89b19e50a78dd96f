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

}  // extern "C"
