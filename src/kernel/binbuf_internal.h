// binbuf_internal.h: the binbuf record and the kernel's internal binbuf calls.
#pragma once
#include "kiv/binbuf.h"
#include "kiv/objects.h"

extern "C" {

// One handle holds the type area (a type byte per atom, then 0) followed by
// 8-byte values; semicolons and commas have no value.
typedef struct _binbuf {
    t_object b_ob;
    t_handle b_storage;
    long b_typesize;  // bytes before the first value; a multiple of 8
    long b_count;     // atoms
    long b_used;      // type area plus values in use
} t_binbuf;

extern long g_binbuf_error;   // 1 when storage could not grow
extern long g_binbuf_format;  // last file read: 0 text, 1 old binary, 2 binary

void binbuf_free(t_binbuf* b);
void binbuf_clear(t_binbuf* b);
short binbuf_insq(t_binbuf* b, int argc, const t_atom* argv, int growextra, int growonly);
long binbuf_countatoms(t_binbuf* b);
short binbuf_getint32(t_binbuf* b, long* typeoffset, long* valueoffset, int32_t* out);
short binbuf_getsemi(t_binbuf* b, long* typeoffset, long* valueoffset);
short binbuf_chkload(t_binbuf* b);
short binbuf_dotext(t_binbuf* b, t_handle src, long length, int fresh);
short binbuf_writefiletype(void* b, const char* name, short path, short binary, long filetype);
short binbuf_oldread(t_binbuf* b, void* toolfile, const char* name);
void* binbuf_eval_dynamic(void* b, short argc, t_atom* argv, void* receiver, long stacksize);
// Evaluates patcher or table text; the object it made, or null.
void* binbuf_loadeval(void* b, short argc, t_atom* argv, void* receiver);
// Reads a binary atom file held in a handle.
short binbuf_newread(t_binbuf* b, const char* name, t_handle h, long length);
short binbuf_firstatom(t_binbuf* b, t_atom* out);
short binbuf_issym(t_binbuf* b, t_symbol* s);
long binbuf_misc(t_binbuf* b);
void binbuf_addsym(t_binbuf* b, t_symbol* s);
void binbuf_version(t_binbuf* b);
short binbuf_binread(t_binbuf* b, const char* name);
short binbuf_subset(t_binbuf* b, t_binbuf* other);
t_binbuf* binbuf_copyfrom(t_binbuf* src, long start, long count);
void* binbuf_binload(t_binbuf* b, const char* filename, short argc, t_atom* argv);

}  // extern "C"
