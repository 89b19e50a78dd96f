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

// ---- separators in names (locating files) ----
extern "C" short path_namehasseparators(const char* name, char* sep)
{
    if (!name)
        return 0;
    for (const char* p = name; *p; p++)
        if (*p == '/' || *p == ':' || *p == '\\') {
            if (sep)
                *sep = *p;
            return 1;
        }
    return strncmp(name, "./", 2) == 0;
}

// ---- path lists, special folders and remote path sync (path table start-up) ----
#include <cstdlib>

#include "kiv/paths.h"

struct pathlink* g_pathlist_search = nullptr;
struct pathlink* g_pathlist_startup = nullptr;
struct pathlink* g_pathlist_help = nullptr;
struct pathlink* g_pathlist_default = nullptr;

extern "C" short path_defaultlist_head(void) { return 0; }

extern "C" void path_setdefault(short, short) {}

extern "C" void path_build(struct pathlink**, short, short) {}

extern "C" void path_enableskiplist(short) {}

extern "C" void path_addtoskiplist(t_symbol*) {}

extern "C" long path_getsearchpath_forcontext(long* count, short** paths)
{
    if (count)
        *count = 0;
    if (paths)
        *paths = nullptr;
    return 0;
}

extern "C" long locatefile_extended_flags(char*, short* outvol, t_fourcc*, const t_fourcc*, short, long)
{
    if (outvol)
        *outvol = 0;
    return 1;
}

extern "C" void remotekivpathsync_initclass(void) {}

extern "C" short path_userfolder(void)
{
    const char* home = getenv("HOME");
    short path = 0;
    char name[PATH_NAME_SIZE];
    if (!home || !*home || path_frompathname(home, &path, name) || name[0])
        return 0;
    return path;
}

extern "C" short path_desktopfolder(void) { return 0; }

extern "C" short path_tempfolder(void) { return 0; }

// ---- file types by suffix (file information and folder listing) ----
#include <strings.h>

namespace {

struct SuffixType { const char* suffix; t_fourcc type; };

// The first entry of each suffix of the start-up table, and ".json".
const SuffixType k_suffix_types[] = {
    {".txt", KIV_FOURCC('T', 'E', 'X', 'T')},     {".kvo", KIV_FOURCC('i', 'L', 'a', 'X')},
    {".app", KIV_FOURCC('A', 'P', 'P', 'L')},     {".pat", KIV_FOURCC('k', 'i', 'v', 'b')},
    {".kvb", KIV_FOURCC('k', 'i', 'v', 'b')},     {".kvf", KIV_FOURCC('k', 'v', '@', 'c')},
    {".help", KIV_FOURCC('k', 'i', 'v', 'b')},    {".kivpat", KIV_FOURCC('J', 'S', 'O', 'N')},
    {".kivhelp", KIV_FOURCC('J', 'S', 'O', 'N')}, {".strings", KIV_FOURCC('T', 'E', 'X', 'T')},
    {".json", KIV_FOURCC('J', 'S', 'O', 'N')},
};

// The suffix from the last dot; a leading dot does not count.
const char* name_suffix(const char* name)
{
    const char* dot = name ? strrchr(name, '.') : nullptr;
    return dot && dot != name ? dot : nullptr;
}

t_fourcc suffix_type(const char* suffix)
{
    for (const auto& e : k_suffix_types)
        if (strcasecmp(e.suffix, suffix) == 0)
            return e.type;
    return 0;
}

}  // namespace

extern "C" short fileformat_filetype_foldertest(const char* name, short, t_fourcc* type, const t_fourcc*,
                                                short, short, short)
{
    const char* suffix = name_suffix(name);
    t_fourcc t = suffix ? suffix_type(suffix) : 0;
    if (!t)
        return 0;
    if (type)
        *type = t;
    return 1;
}

extern "C" short fileformat_match(const char* name, const t_fourcc* typelist, short count, char* base,
                                  t_fourcc* type)
{
    const char* suffix = name_suffix(name);
    t_fourcc t = suffix ? suffix_type(suffix) : 0;
    for (short i = 0; t && i < count; i++)
        if (typelist[i] == t) {
            if (base) {
                memcpy(base, name, suffix - name);
                base[suffix - name] = 0;
            }
            if (type)
                *type = t;
            return 1;
        }
    return 0;
}

extern "C" short fileformat_type(const char* name, t_fourcc* type)
{
    const char* suffix = name_suffix(name);
    if (!suffix)
        return 0;
    if (type)
        *type = suffix_type(suffix);
    return 1;
}

// ---- the support list (standalone start-up) ----
struct pathlink* g_pathlist_support = nullptr;
