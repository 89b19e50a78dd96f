/* filekinds.h: file kinds, the names under which files are shown and sorted
   ("patcher", "helpfile", "object", ...), found from a file's suffix and type
   and refined by the names of the folders it lies in. */
#ifndef KIV_FILEKINDS_H
#define KIV_FILEKINDS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _jsurface;

/* 0 with the kind's name; -1 with "folder" or "file" when it has none. */
KIV_API long filekind_getname(const char* name, short path, t_symbol** kind);
/* A new array of the kind's types (sysmem_freeptr it when *allocated is 1);
   -1 for an unknown kind. */
KIV_API long filekind_getfiletypes(t_symbol* kind, long* count, t_fourcc** types, char* allocated);
/* The kind's icon, or null when there is none to be had. */
KIV_API struct _jsurface* filekind_nametoicon(t_symbol* kind);

KIV_EXTERN_C_END

#endif
