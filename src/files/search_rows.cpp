// search_rows.cpp: the search-path preference rows that the File
// Preferences window shows (path, label, subfolders switch), the help path
// name, and the `kiv` messages that set them. Writing the rows into the
// preferences is their owners' business. Main thread only.

#include <cstring>

#include "files/pathlists_internal.h"
#include "files/prefs_hooks.h"
#include "kiv/atoms.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "platform/fsref.h"

namespace {

struct t_prefrow {
    t_symbol* r_path;    // a normalised path name, or "<none>"
    t_symbol* r_label;   // or "<none>"
    long r_flags;        // 1: with its subfolders
};

constexpr long kFirstRows = 16;
constexpr long kGrowRows = 10;
// No more folders than path IDs can be told apart: a row number from a
// message or a stored preference above this asks for memory, not a row.
constexpr long kMostRows = 32767;

t_prefrow* s_rows = nullptr;
long s_rowcount = 0;
t_symbol* s_helppath = nullptr;

t_symbol* none() { return gensym("<none>"); }

bool rows_resize(long count)
{
    auto* grown = (t_prefrow*)(s_rows ? sysmem_resizeptr(s_rows, (unsigned long)count * sizeof(t_prefrow))
                                      : sysmem_newptr((unsigned long)count * sizeof(t_prefrow)));
    if (!grown)
        return false;
    for (long i = s_rowcount; i < count; i++)
        grown[i] = {none(), none(), 0};
    s_rows = grown;
    s_rowcount = count;
    return true;
}

// The row of an index for reading: clamped to 1..count; null without a table.
const t_prefrow* row_at(long index)
{
    if (!s_rows || s_rowcount < 1)
        return nullptr;
    if (index < 1)
        index = 1;
    if (index > s_rowcount)
        index = s_rowcount;
    return &s_rows[index - 1];
}

// The path name in the style and kind rows keep; "<none>" and names that
// do not convert stay as they are.
t_symbol* normalised(t_symbol* path)
{
    if (!path || !path->name)
        return none();
    if (path == none())
        return path;
    char out[PATH_NAME_SIZE];
    if (path_nameconform(path->name, out, 0, 0))
        return path;
    return gensym(out);
}

bool too_many(long rows)
{
    if (rows <= kMostRows)
        return false;
    error("search path row %ld is beyond the last row (%ld)", rows, kMostRows);
    return true;
}

}  // namespace

// ---- the rows ----

extern "C" KIV_API long path_expandsearchnames(long index)
{
    if (!s_rows) {
        long rows = index > kFirstRows ? index : kFirstRows;
        if (too_many(rows) || !rows_resize(rows))
            return 0;
        return index <= 0 ? 1 : index;
    }
    if (index >= 1 && index <= s_rowcount)
        return index;
    if (index > s_rowcount) {
        if (too_many(index) || !rows_resize(index))
            return 0;
        return index;
    }
    if (index < 0) {
        for (long i = 0; i < s_rowcount; i++)
            if (s_rows[i].r_path == none())
                return i + 1;
        long rows = s_rowcount + kGrowRows;
        if (too_many(rows) || !rows_resize(rows))
            return 0;
        return rows;
    }
    return 0;
}

extern "C" KIV_API void path_fillsearchnames(long first)
{
    for (long i = first > 0 ? first : 0; i < s_rowcount; i++)
        s_rows[i] = {none(), none(), 0};
}

extern "C" KIV_API void path_setprefstring(long kind, long index, t_symbol* path, long flags, t_symbol* label,
                                           long)
{
    t_symbol* stored = normalised(path);
    switch (kind) {
    case PATHLIST_SEARCH: {
        long row = path_expandsearchnames(index);
        if (!row)
            return;
        s_rows[row - 1] = {stored, label ? label : none(), flags};
        // The first row is stored while the window's list is being made.
        if (row >= 2)
            prefs_hooks::filepreferences_update();
        break;
    }
    case PATHLIST_HELP: s_helppath = stored; break;
    default: break;
    }
}

extern "C" KIV_API short path_getprefstring(long kind, long index, t_symbol** out)
{
    t_symbol* name = none();
    switch (kind) {
    case PATHLIST_STARTUP: name = gensym("kiv-startup"); break;
    case PATHLIST_SEARCH:
        if (const t_prefrow* r = row_at(index))
            name = r->r_path;
        break;
    case PATHLIST_HELP:
        if (s_helppath)
            name = s_helppath;
        break;
    default: break;
    }
    if (out)
        *out = name;
    char conformed[PATH_NAME_SIZE];
    if (path_nameconform(name->name, conformed, 0, 0)) {
        error("path_getprefstring: path_nameconform");
        return 0;
    }
    return strcmp(conformed, "<none>") == 0 ? 1 : 0;
}

extern "C" KIV_API long path_getpreflabel(long, long index, t_symbol** out)
{
    const t_prefrow* r = row_at(index);
    if (out)
        *out = r ? r->r_label : none();
    return 0;
}

extern "C" KIV_API long path_getprefflags(long, long index, long* out)
{
    const t_prefrow* r = row_at(index);
    if (out)
        *out = r ? r->r_flags : 0;
    return 0;
}

extern "C" KIV_API long path_getprefsize(long kind)
{
    if (kind != PATHLIST_SEARCH)
        return 1;
    for (long i = s_rowcount; i > 0; i--)
        if (s_rows[i - 1].r_path != none() || s_rows[i - 1].r_label != none())
            return i;
    return 1;
}

// ---- building rows into the lists ----

extern "C" void path_makefromsymbol(long kind, t_symbol* path, short recursive)
{
    t_pathobject p;
    if (!path || !path->name || !*path->name || pathobject_fromstring(&p, path->name) ||
        !fsref_isfolder(&p.p_ref))
        return;
    short id = pathobject_genpath(&p);
    if (!id)
        return;
    switch (kind) {
    case 0:
    case 2: path_build(&g_pathlist_startup, id, recursive); break;
    case PATHLIST_SEARCH: path_build(&g_pathlist_search, id, recursive); break;
    case PATHLIST_HELP: path_build(&g_pathlist_help, id, recursive); break;
    default: break;
    }
}

// ---- the `kiv` messages ----

extern "C" KIV_API void path_setsearchpath(void*, t_symbol* s, long argc, t_atom* argv)
{
    short recursive = s != gensym("setsearchpath_nonrecursive");
    long at = 0;
    long index = -1;
    if (!argv)
        argc = 0;
    if (at < argc && atom_gettype(&argv[at]) == A_LONG)
        index = (long)atom_getlong(&argv[at++]);
    t_symbol* path = none();
    t_symbol* label = none();
    if (at < argc && atom_gettype(&argv[at]) == A_SYM) {
        path = atom_getsym(&argv[at++]);
        if (at < argc && atom_gettype(&argv[at]) == A_SYM)
            label = atom_getsym(&argv[at]);
    }
    if (path != none())
        path_makefromsymbol(PATHLIST_SEARCH, path, recursive);
    path_setprefstring(PATHLIST_SEARCH, index, path, recursive, label, 0);
}

extern "C" KIV_API void path_sethelppath(void*, t_symbol* path)
{
    if (!path)
        path = none();
    if (path != none())
        path_makefromsymbol(PATHLIST_HELP, path, 1);
    path_setprefstring(PATHLIST_HELP, 0, path, 0, none(), 0);
}

extern "C" KIV_API long path_setactionpath(void*, t_symbol*) { return 0; }

// The rows are written with the preferences by their owners.
extern "C" KIV_API void path_saveprefpaths(void) {}

extern "C" KIV_API void path_setpermanent(void) {}

// ---- test hooks ----

extern "C" void path_clearprefrows(void)
{
    if (s_rows)
        sysmem_freeptr(s_rows);
    s_rows = nullptr;
    s_rowcount = 0;
    s_helppath = nullptr;
}
