// project_pending.cpp: stands in for the project's search path, file look-up,
// items and opening until they are built. Each block goes when its part lands.
// The search-path and item stand-ins do the least a project needs to read and
// write its file: entries and items are kept, nothing is located or indexed.

#include <cstring>
#include <strings.h>

#include "browser/project.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"

// ---- search path and locating ----

extern "C" void project_searchpath_classinit(t_class*) {}

extern "C" long project_searchpath_doadd(t_project* x, t_symbol* path, long recursive, long index,
                                         long enabled, t_symbol* label)
{
    if (!x || !x->searchpath)
        return -1;
    short vol = 0;
    if (path && path->name[0] && strcmp(path->name, "<none>") != 0) {
        char name[PATH_NAME_SIZE];
        if (path_frompathname(path->name, &vol, name) || name[0])
            return -1;
    } else {
        path = gensym("<none>");
    }
    t_project_searchentry* e = nullptr;
    for (long i = 0; vol && i < (long)linklist_getsize(x->searchpath); i++) {
        auto* old = (t_project_searchentry*)linklist_getindex(x->searchpath, i);
        if (old && old->vol == vol) {
            linklist_chuckindex(x->searchpath, i);
            e = old;
            break;
        }
    }
    if (!e)
        e = (t_project_searchentry*)sysmem_newptrclear(sizeof(t_project_searchentry));
    if (!e)
        return -1;
    e->owner = x;
    e->path = path;
    e->vol = vol;
    e->recursive = recursive != 0;
    e->enabled = enabled != 0;
    e->label = label ? label : gensym("");
    e->self = vol && vol == project_getprojectfolder(x);
    if (e->self) {
        e->recursive = e->enabled = 1;
        linklist_insertindex(x->searchpath, e, 0);
        return 0;
    }
    if (index < 0 || index >= (long)linklist_getsize(x->searchpath))
        return (long)linklist_append(x->searchpath, e);
    return (long)linklist_insertindex(x->searchpath, e, index);
}

extern "C" void project_searchpath_addself(t_project* x)
{
    if (!x || !x->searchpath || !project_has_path(x))
        return;
    for (long i = (long)linklist_getsize(x->searchpath) - 1; i >= 0; i--) {
        auto* e = (t_project_searchentry*)linklist_getindex(x->searchpath, i);
        if (e && e->self)
            linklist_deleteindex(x->searchpath, i);
    }
    char full[PATH_NAME_SIZE];
    short folder = project_getprojectfolder(x);
    if (folder && !path_topathname(folder, "", full))
        project_searchpath_doadd(x, gensym(full), 1, -1, 1, nullptr);
}

extern "C" void project_searchpath_rebuild(t_project*) {}

extern "C" void project_searchpath_dirty(t_project* x)
{
    if (x)
        x->searchpathdirty = 1;
}

extern "C" void project_searchpath_forceenable_nosave(t_project*, long, long) {}

extern "C" void project_searchpath_free(t_project*) {}

extern "C" long project_getsearchpath(t_project*, long* count, short** paths)
{
    if (count)
        *count = 0;
    if (paths)
        *paths = nullptr;
    return 0;
}

extern "C" long project_projectsearchpaths(t_project*) { return 0; }

extern "C" short project_locatefile_flags(t_project*, char*, short*, t_fourcc*, const t_fourcc*,
                                          short, long*, long)
{
    return -1;
}

extern "C" short project_locatefile_extended(char*, short*, t_fourcc*, const t_fourcc*, short, long)
{
    return -1;
}

extern "C" short project_locate_dataspec(t_project*, t_dataspec*, char*, short* outpath, long*)
{
    if (outpath)
        *outpath = 0;
    return -1;
}

extern "C" short project_locatefile(t_project*, char*, short*, t_fourcc*, const t_fourcc*, short)
{
    return -1;
}

extern "C" short project_resolvefile(t_project*, const char*, short* outpath)
{
    if (outpath)
        *outpath = 0;
    return -1;
}

extern "C" short project_resolvefile_nocollectives(t_project*, const char*, short* outpath)
{
    if (outpath)
        *outpath = 0;
    return -1;
}

extern "C" short project_containsfile(t_project*, char*, short*, const t_fourcc*, short,
                                      t_dataspec**)
{
    return -1;
}

extern "C" short project_containsfile_nocollectives(t_project*, char*, short*, const t_fourcc*,
                                                    short, t_dataspec**)
{
    return -1;
}

// ---- items and opening ----
