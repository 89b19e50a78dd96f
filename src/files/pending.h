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
