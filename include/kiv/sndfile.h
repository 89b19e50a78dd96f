/* sndfile.h: sound-file headers (WAVE, AIFF and AIFC, AU) read into one
   record and written for a given data length. No samples are read or
   converted here. */
#ifndef KIV_SNDFILE_H
#define KIV_SNDFILE_H

#include "kiv/base.h"
#include "kiv/sysfile.h"

KIV_EXTERN_C_BEGIN

/* The caller provides and owns the record; the chunk copies are blocks of
   sysmem_newptr that then belong to the caller. */
typedef struct sndfileinfo {
    int32_t samplerate;     /* whole hertz */
    int64_t datasize;       /* bytes of sample data */
    int64_t samplesize;     /* bytes per sample of one channel */
    t_fourcc filetype;      /* 'WAVE', '.WAV', 'AIFF', 'AIFC', 'ULAW' or 'NxTS' */
    t_fourcc comptype;      /* 'NONE', 'UNSN', 'ULAW', 'ALAW', 'FL32', 'FL64' or '????' */
    uint32_t reserved;
    char filename[128];
    int32_t bigendian;
    int32_t channels;
    uint64_t frames;
    void* instrument;       /* AIFF: copy of the 'INST' chunk, or null */
    void* markers;          /* AIFF: copy of the 'MARK' chunk, or null */
    uint64_t framesize;
    uint64_t dataoffset;
} t_sndfileinfo;

/* 0, -1 for a type that is no sound file or a header that is refused, or the
   error of the type lookup or the open. A filetype of 0 is looked up. */
KIV_API long sndfile_info(const char* name, short path, t_fourcc filetype, t_sndfileinfo* info);
/* Writes the header of filetype 'AIFF', 'WAVE' or 'ULAW' (AU) at the handle's
   position: 0, -1 for a refused header, or the first write error. */
KIV_API long sndfile_writeheader(t_filehandle fh, t_fourcc filetype, long datasize, long channels,
                                 long samplesize, long samplerate, t_fourcc comptype);

KIV_EXTERN_C_END

#endif
