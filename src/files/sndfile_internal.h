// sndfile_internal.h: the per-format readers and writers behind
// sndfile_info and sndfile_writeheader, the 80-bit float conversions and the
// subformat GUIDs of the extensible WAVE header.
#pragma once

#include <cstdint>

#include "kiv/sndfile.h"

extern "C" {

// What the drop handling calls: 16-bit result of sndfile_info.
short soundfile_info(const char* name, short path, t_fourcc filetype, t_sndfileinfo* info);

// Per format, on an open handle from its current position. name is only for
// the console error a damaged header posts (null: "sound file").
short wave_getinfo(t_filehandle fh, t_sndfileinfo* info, const char* name);
short aiff_getinfo(t_filehandle fh, t_sndfileinfo* info, const char* name);
short au_getinfo(t_filehandle fh, t_sndfileinfo* info, const char* name);
// Before another reader reads an AIFF file (from the handle's position):
// -1, with the console error, when a 'COMT', 'MARK', 'INST' or 'cate' chunk
// (those such a reader takes into memory whole, or builds an entry for each
// item counted) runs past the end, or a 'COMT' or 'MARK' chunk counts more
// than it holds; else 0, also for what is no AIFF file.
short aiff_checkmetadata(t_filehandle fh, const char* name);
// The same before another reader reads a WAVE (or RF64) file: -1, with the
// console error, when a 'bext', 'smpl', 'inst' or 'cue ' chunk, which such a
// reader allocates at the size it claims, runs past the end; else 0.
short wave_checkmetadata(t_filehandle fh, const char* name);

short sf_aiff_writeheader(t_filehandle fh, long datasize, long channels, long samplesize, long samplerate,
                          t_fourcc comptype);
short sf_wave_writeheader(t_filehandle fh, long datasize, long channels, long samplesize, long samplerate,
                          t_fourcc comptype);
short sf_au_writeheader(t_filehandle fh, long datasize, long channels, long samplesize, long samplerate,
                        t_fourcc comptype);
t_fourcc sf_aiff_samp2comptype(t_fourcc comptype);
long sf_au_encoding(t_fourcc comptype, long samplesize);

void double_to_ieee_80(unsigned char* out, double value);
double ieee_80_to_double(const unsigned char* bytes);
// The AIFF reader's own conversion: exponent 0x7FFF reads 1 (an infinity
// pattern) but NaN for a NaN pattern, so the rate check refuses it.
double aiff_extended80ToDouble(const unsigned char* bytes);
uint32_t myDoubleToUlong(double value);

typedef struct sf_guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    unsigned char data4[8];
} t_sf_guid;

extern const t_sf_guid s_subtype_pcm;
extern const t_sf_guid s_subtype_float;
extern const t_sf_guid s_subtype_alaw;
extern const t_sf_guid s_subtype_mulaw;

long sf_guid_equal(const t_sf_guid* a, const t_sf_guid* b);
void sf_guid_swapbyteorder(t_sf_guid* g);
void sf_guid_assign(t_sf_guid* dst, const t_sf_guid* src);
void sf_guid_fixbyteorder(t_sf_guid* g);

}  // extern "C"
