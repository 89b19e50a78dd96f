// audio_glue.h: the audio glue classes for outside objects ("jsoundfile",
// "jaudiowrapper", "jaw_typelist"): their class set-ups, run by the patcher
// library's start-up, and the callback types their callers hand in. Callers
// create them by name and call their methods directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/kernel.h"
#include "kiv/sysfile.h"

extern "C" {

// Called when playback of a sound file has ended, with the notify object.
typedef void (*t_jsoundfile_notify)(t_object* owner);

void jsoundfile_initclass(void);
// Opens bytes as the folder ids of collectives do, read whole into memory:
// formats are tried in order and the raw format takes what they refuse.
long jsoundfile_open_bytes(t_object* x, const void* bytes, size_t size, long channels,
                           long blocksize);
// Whether the toolkit's reader may be given the sound file open on fh, the
// handle then back at its start: not when it could not be opened to check
// (no handle), nor, after a console error naming the file, when it is an
// AIFF file whose chunks would have that reader build or allocate far past
// what the file holds.
bool jsoundfile_readable(t_filehandle fh, const char* name);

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

// The MIDI event buffer that perform takes and gives: a count, a capacity,
// then capacity events of 4 bytes (status, data 1, data 2, 0), and 8 spare
// bytes.
typedef struct _midieventbuf {
    int64_t count;
    int64_t capacity;
} t_midieventbuf;

inline unsigned char* midieventbuf_event(t_midieventbuf* b, long index)
{
    return (unsigned char*)b + sizeof(t_midieventbuf) + 4 * (size_t)index;
}

t_midieventbuf* midieventbuf_new(long capacity);
void midieventbuf_free(t_midieventbuf* b);
void midieventbuf_clear(t_midieventbuf* b);
long midieventbuf_isempty(t_midieventbuf* b);
// 0, or -1 when the buffer is full.
long midieventbuf_append(t_midieventbuf* b, unsigned char status, unsigned char d1,
                         unsigned char d2, unsigned char d3);
unsigned char* midieventbuf_nth(t_midieventbuf* b, long index);
long midieventbuf_getnext(t_midieventbuf* b, long* index, unsigned char** event);
void midieventbuf_copy(t_midieventbuf* src, t_midieventbuf* dst, long clearsource);

void jpluginwrapper_initclass(void);
// The wrapper of one plug-in of the file, or null after posting why. A
// unique id of 0 takes the file's first plug-in.
t_object* jpluginwrapper_new(t_symbol* formatname, const char* filename, short folder,
                             t_object* owner, const char* identifier, t_atom_long uniqueid);

}  // extern "C"
