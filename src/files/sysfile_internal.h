// sysfile_internal.h: the file-handle record, and how the open and create
// functions of the file layer wrap a descriptor they opened.
#pragma once

#include <cstdint>

#include "kiv/sysfile.h"

extern "C" {

// Field order as plug-in era code laid it out; only the file layer reads it.
struct filehandle {
    int32_t fh_refnum;          // the open descriptor; 0 for memory
    uint32_t fh_flags;          // SYSFILE_FLAG_*
    uint64_t fh_windowoffset;   // start of the window (0 without one)
    int64_t fh_size;            // the window's size, or the memory's data size
    int64_t fh_position;        // memory only, relative to the window start
    t_handle fh_mem;            // the data's handle, a pointer handle's holder, or null
    t_object* fh_owner;         // told "fclose" on close
};

// Wraps an open descriptor, which the handle then owns (closed by
// sysfile_close unless SYSFILE_FLAG_KEEPREF is set). 0, or -108 with the
// descriptor left open for the caller to close.
short sysfile_openfd(int fd, t_filehandle* fh);

}  // extern "C"
