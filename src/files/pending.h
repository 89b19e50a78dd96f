// pending.h: what the built modules need of files and the search path before
// they are built: file types by kind, suffix removal and locating a file.
#pragma once

#include <cstdint>

extern "C" {

typedef uint32_t t_fourcc;

#define KIV_FOURCC(a, b, c, d) \
    ((t_fourcc)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))

// Fills types by kind: bit 2 the external-object types, bit 1 the document
// types, bit 4 the collective type.
void typelist_make(t_fourcc* types, long kind, short* count);
// Removes a trailing suffix of one of the listed types, in place.
void fileformat_stripsuffix(char* name, const t_fourcc* types, short count);
// Finds a file along the search path: 0 when found.
short locatefile_extended(char* name, short* outvol, t_fourcc* outtype,
                          const t_fourcc* filetypelist, short numtypes);

}  // extern "C"

// ---- default path and temporary resource file (compatibility entry points) ----
extern "C" {
// The default path ID.
short path_getdefault(void);
// The 16-bit reference of the temporary resource file; 0 while there is none.
short path_tempresfile(void);
}  // extern "C"

// ---- file handles (path ID 0: plain POSIX paths) ----
#include "kiv/base.h"
extern "C" {
typedef struct _filestruct* t_filehandle;
enum { READ_PERM = 1, WRITE_PERM = 2, READWRITE_PERM = 3 };
enum { SYSFILE_ATMARK = 0, SYSFILE_FROMSTART = 1, SYSFILE_FROMLEOF = 2, SYSFILE_FROMMARK = 3 };
// Opens the named file of the folder: 0, or a non-zero error with *fh unset.
short path_opensysfile(const char* name, short path, t_filehandle* fh, short perm);
// Creates (replacing) and opens for writing: 0, or an error (-5000 read-only).
short path_createsysfile(const char* name, short path, t_fourcc type, t_filehandle* fh);
short path_deletefile(const char* name, short path);
// 1 when the name holds a folder separator.
short path_namehasseparators(const char* name, char* sep);
// Notes the file that the next creation overwrites; null or "" clears it.
void path_setexistingfile(const char* name, short path);
// The full POSIX path of a name in a folder: 0, or -43 when it has none.
short path_topathname(short path, const char* name, char* out);
t_max_err sysfile_read(t_filehandle fh, long* count, void* buf);
t_max_err sysfile_write(t_filehandle fh, long* count, const void* data);
t_max_err sysfile_close(t_filehandle fh);
t_max_err sysfile_geteof(t_filehandle fh, long* length);
t_max_err sysfile_seteof(t_filehandle fh, long length);
t_max_err sysfile_getpos(t_filehandle fh, long* pos);
t_max_err sysfile_setpos(t_filehandle fh, long mode, long pos);
// Reads the whole file from its start into a new handle.
t_max_err sysfile_readtohandle(t_filehandle fh, char*** h);
// Reads the text into the handle (maxlen 0: all), dropping a UTF-8 byte-order mark.
t_max_err sysfile_readtextfile(t_filehandle fh, t_handle h, long maxlen, long flags);
// Writes the text with every line break turned into a line feed, then sets the end.
t_max_err sysfile_writetextfile(t_filehandle fh, t_handle h, long flags);
}  // extern "C"
