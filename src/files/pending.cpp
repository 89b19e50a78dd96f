// pending.cpp: stands in for the file-type registry and the search path until
// they are built. Only the bundle suffix is known, and nothing is ever found.

#include "files/pending.h"

#include <cstring>

namespace {

const t_fourcc k_external_types[] = {KIV_FOURCC('i', 'L', 'a', 'X'), KIV_FOURCC('k', 'v', '6', '4')};

bool types_include_externals(const t_fourcc* types, short count)
{
    for (short i = 0; i < count; i++)
        for (t_fourcc t : k_external_types)
            if (types[i] == t)
                return true;
    return false;
}

}  // namespace

extern "C" void typelist_make(t_fourcc* types, long kind, short* count)
{
    short n = 0;
    if (kind & 2)
        for (t_fourcc t : k_external_types)
            types[n++] = t;
    if (count)
        *count = n;
}

extern "C" void fileformat_stripsuffix(char* name, const t_fourcc* types, short count)
{
    if (!name || !types_include_externals(types, count))
        return;
    size_t len = strlen(name);
    if (len > 4 && strcmp(name + len - 4, ".kvo") == 0)
        name[len - 4] = 0;
}

extern "C" short locatefile_extended(char*, short* outvol, t_fourcc*, const t_fourcc*, short)
{
    if (outvol)
        *outvol = 0;
    return 1;
}

// ---- default path and temporary resource file (compatibility entry points) ----
extern "C" short path_getdefault(void) { return 0; }

extern "C" short path_tempresfile(void) { return 0; }
