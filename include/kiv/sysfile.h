/* sysfile.h: file handles, the one way bytes are read and written, whatever
   lies behind them: an open file, a window of a file, or a block of memory
   treated as a file. Files are opened and created by name and path ID in
   fileops.h; everything after that goes through these functions. */
#ifndef KIV_SYSFILE_H
#define KIV_SYSFILE_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* The record belongs to the file layer; plug-ins hold it only by pointer. */
typedef struct filehandle* t_filehandle;

/* Permissions for opening a file. */
enum { READ_PERM = 1, WRITE_PERM = 2, READWRITE_PERM = 3 };

/* Position modes of sysfile_setpos. */
enum { SYSFILE_ATMARK = 0, SYSFILE_FROMSTART = 1, SYSFILE_FROMLEOF = 2, SYSFILE_FROMMARK = 3 };

/* Handle flags. The memory flags (0x080 and up) are the ones callers pass to
   sysfile_openhandle and sysfile_openptrsize. */
enum {
    SYSFILE_FLAG_WINDOW = 0x001,      /* sees only a window of its file or memory */
    SYSFILE_FLAG_RESOURCE = 0x004,    /* the memory is a loaded resource */
    SYSFILE_FLAG_RESFILE = 0x008,     /* closed as a resource file */
    SYSFILE_FLAG_KEEPREF = 0x010,     /* the reference is not closed on close */
    SYSFILE_FLAG_MEMHANDLE = 0x020,   /* memory: a relocatable handle */
    SYSFILE_FLAG_MEMPTR = 0x040,      /* memory: a plain pointer and size */
    SYSFILE_FLAG_WRITABLE = 0x080,    /* the memory may be written */
    SYSFILE_FLAG_GROWABLE = 0x100,    /* the memory grows when written past its end */
    SYSFILE_FLAG_FREEONCLOSE = 0x200, /* the memory is freed on close */
    SYSFILE_FLAG_LEAVE = 0x400        /* the memory is neither trimmed nor freed on close */
};

/* Text flags of sysfile_readtextfile and sysfile_writetextfile. Of the four
   line breaks the first set in this order wins. */
enum {
    SYSFILE_TEXT_NATIVE = 0x001,      /* LF */
    SYSFILE_TEXT_CR = 0x002,
    SYSFILE_TEXT_CRLF = 0x004,
    SYSFILE_TEXT_LF = 0x008,
    SYSFILE_TEXT_LINEBREAKS = 0x00F,
    SYSFILE_TEXT_KEEPCHARSET = 0x100, /* no conversion to UTF-8, byte-order mark kept */
    SYSFILE_TEXT_TERMINATE = 0x200    /* a zero byte after text read (counted in the size) */
};

/* Counts are passed by address: in, the number asked for; out, the number
   done. Results are 0, or a non-zero code (-39 at the end of a file). */
KIV_API t_kiv_err sysfile_openhandle(t_handle h, long flags, t_filehandle* fh);
KIV_API t_kiv_err sysfile_openptrsize(t_ptr p, long size, long flags, t_filehandle* fh);
KIV_API t_kiv_err sysfile_setobject(t_filehandle fh, t_object* owner);
KIV_API t_kiv_err sysfile_subfile(t_filehandle fh, long offset, long size);
KIV_API t_kiv_err sysfile_subfile_64(t_filehandle fh, long long offset, long long size);
KIV_API t_kiv_err sysfile_getpos(t_filehandle fh, long* pos);
KIV_API t_kiv_err sysfile_setpos(t_filehandle fh, long mode, long pos);
KIV_API t_kiv_err sysfile_geteof(t_filehandle fh, long* length);
KIV_API t_kiv_err sysfile_seteof(t_filehandle fh, long length);
KIV_API t_kiv_err sysfile_read(t_filehandle fh, long* count, void* buf);
KIV_API t_kiv_err sysfile_write(t_filehandle fh, long* count, const void* data);
/* Reads the whole text from the current position (maxlen 0: all). */
KIV_API t_kiv_err sysfile_readtextfile(t_filehandle fh, t_handle h, long maxlen, long flags);
/* Writes the text (a final zero byte left out), then ends the file there. */
KIV_API t_kiv_err sysfile_writetextfile(t_filehandle fh, t_handle h, long flags);
/* The whole data from its start into a new pointer / handle, the caller's. */
KIV_API t_kiv_err sysfile_readtoptr(t_filehandle fh, char** p);
KIV_API t_kiv_err sysfile_readtohandle(t_filehandle fh, char*** h);
/* Copies count bytes (0: the whole source) between the current positions. */
KIV_API t_kiv_err sysfile_spoolcopy(t_filehandle src, t_filehandle dst, long count);
KIV_API t_kiv_err sysfile_readnocache(t_filehandle fh, long* count, void* buf);
KIV_API t_kiv_err sysfile_writenocache(t_filehandle fh, long* count, const void* data);
/* Releases the memory or closes the file, tells the owner "fclose", frees fh. */
KIV_API t_kiv_err sysfile_close(t_filehandle fh);

KIV_EXTERN_C_END

#endif
