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

// ---- items and opening ----

extern "C" void project_items_classinit(t_class*) {}

extern "C" t_dataspec* project_init_dataspec(t_project*, t_symbol* name, t_symbol* kind,
                                             long explicit_, long local, long toplevel,
                                             short folder)
{
    auto* spec = (t_dataspec*)sysmem_newptrclear(sizeof(t_dataspec));
    if (!spec)
        return nullptr;
    spec->name = name;
    spec->kind = kind ? kind : gensym("file");
    spec->explicit_ = explicit_ != 0;
    spec->local = local != 0;
    spec->toplevel = toplevel != 0;
    spec->path = folder;
    return spec;
}

extern "C" t_dataspec* project_create_dataspec(t_project* x, t_symbol* name, t_symbol* kind,
                                               long explicit_, long local, long toplevel,
                                               short folder)
{
    return project_init_dataspec(x, name, kind, explicit_, local, toplevel, folder);
}

extern "C" t_dataspec* project_create_dataspec_forfile(t_project*, t_symbol*, short, long, long,
                                                       long, short)
{
    return nullptr;
}

extern "C" t_dataspec* project_create_dataspec_forjpatcher(t_project*, t_object*) { return nullptr; }

extern "C" long project_add_dataspec(t_project* x, t_dataspec* spec)
{
    t_project_catref* cat = spec ? project_category_for_filekind(spec->kind) : nullptr;
    if (!x || !cat)
        return -1;
    project_items_append(x, project_category_to_index(cat), spec);
    project_notify_item(x, gensym("add"), spec->name->name, spec->path);
    return 0;
}

extern "C" long project_add_file(t_project*, t_symbol*, short, long, t_dataspec** item)
{
    if (item)
        *item = nullptr;
    return 0;
}

extern "C" long project_filewantsglobal(t_project*, const char*) { return 0; }

extern "C" void project_setfilewantsglobal(t_project*, const char*, long) {}

extern "C" short project_getpathforcategory(t_project*, t_project_catref*) { return 0; }

extern "C" long project_copylocalfile(t_project*, t_project_catref*, const char*, short,
                                      short* outfolder)
{
    if (outfolder)
        *outfolder = 0;
    return -1;
}

extern "C" long project_movelocalfile(t_project*, t_project_catref*, const char*, short,
                                      short* outfolder)
{
    if (outfolder)
        *outfolder = 0;
    return -1;
}

extern "C" void project_update_dataspecs(t_project*) {}

extern "C" void project_delete_dataspec(t_project* x, t_dataspec* spec, long)
{
    if (x && spec && !project_items_remove(x, spec))
        project_free_dataspec(x, spec);
}

extern "C" void project_free_dataspec(t_project* x, t_dataspec* spec)
{
    if (!spec)
        return;
    t_symbol* name = spec->name;
    if (spec->parents)
        object_free(spec->parents);
    sysmem_freeptr(spec);
    if (x && name)
        project_notify_item(x, gensym("delete"), name->name, 0);
}

extern "C" void project_add_dependencies_forspec(t_project*, t_dataspec*) {}

extern "C" void project_update_dependencies_forspec(t_project*, t_dataspec*) {}

extern "C" void project_setshowdependencies(t_project* x, long flag)
{
    if (x)
        x->showdependencies = flag != 0;
}

extern "C" long project_spec_ispatcher(t_dataspec* spec)
{
    return spec && (spec->kind == gensym("patcher") || spec->kind == gensym("helpfile"));
}

extern "C" long project_itemname_is_unique(t_project* x, const char* name)
{
    return !project_items_find(x, name, nullptr);
}

extern "C" long project_compareitemname(const char* a, const char* b)
{
    return strcasecmp(a ? a : "", b ? b : "");
}

extern "C" long project_open_dataspec(t_project*, t_dataspec*) { return 0; }
