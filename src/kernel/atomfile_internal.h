// atomfile_internal.h: the binary atom reader and writer and the byte stream
// functions the kernel calls but plug-ins do not.
#pragma once

#include "kiv/atomfile.h"

extern "C" {

// ---- byte streams ----
void toolfile_initclass(void);
void toolfile_free(t_toolfile* t);
t_toolfile* toolfile_fromhandle(t_handle h, long size);
t_toolfile* toolfile_tohandle(t_handle h);
void toolfile_burp(t_toolfile* t);
long toolfile_putc(t_toolfile* t, int byte);
void toolfile_flush(t_toolfile* t);
void toolfile_seek(t_toolfile* t, long position);
long toolfile_tell(t_toolfile* t);
long toolfile_length(t_toolfile* t);
short toolfile_error(t_toolfile* t);
long toolfile_check(t_toolfile* t, long header);
void toolfile_freedata(t_toolfile* t);
long toolfile_shortfrombigendian(t_toolfile* t, int16_t* buf, long count);
long toolfile_longfrombigendian(t_toolfile* t, int32_t* buf, long count);
long toolfile_shortfromlittleendian(t_toolfile* t, int16_t* buf, long count);
long toolfile_longfromlittleendian(t_toolfile* t, int32_t* buf, long count);

// ---- reading binary atom files ----
t_toolfile* bf_chktype(const char* name, short path, short* current);
short bf_newformat(const char* name, short path, short* current);
short bf_openfromtoolfile(t_toolfile* t, int open);
short bf_opentoread(const char* name, short path, int open);
short bin_chktype(t_handle h, short* current);
short bf_getatom(t_atom* a);
long bf_getlong(long bytes);
t_symbol* bf_getsym(void);
void bf_closeread(void);
void* bf_fastload(const char* name, short path, long open, short argc, t_atom* argv);

// ---- writing binary atom files ----
short bf_opentowrite(const char* name, short path, short binary);
void bf_writetohandle(t_handle h);
void bf_putatom(const t_atom* a, long unused1, long unused2);
void bf_putint32(int bigkind, int smallkind, int32_t value);
short bs_start(void);
long bs_index(t_symbol* s);
short bf_closewrite(void);
short bs_quit(short err);

// The error of the last binary write's close.
extern short g_kiv_file_error;

}  // extern "C"
