/* atomfile.h: the binary atom file ('kivb') and the byte stream beneath it. */
#ifndef KIV_ATOMFILE_H
#define KIV_ATOMFILE_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct _toolfile t_toolfile;

/* Loads a binary patcher image held in memory; the object its messages made. */
KIV_API void* bf_singlefast(t_handle h, long size, short argc, t_atom* argv);

/* Type 0 opens the file for reading; any other type creates it for writing. */
KIV_API t_toolfile* toolfile_new(const char* name, short path, uint32_t type);
/* The next byte, 0 to 255, or -1 at the end. */
KIV_API long toolfile_getc(t_toolfile* t);
KIV_API long toolfile_fread(t_toolfile* t, void* buf, long length);
KIV_API long toolfile_fwrite(t_toolfile* t, const void* buf, long length);

KIV_EXTERN_C_END

#endif
