// project_open.cpp: opening a project's item. A patcher opened from an item
// belongs to the project: it carries the project, the project follows it and
// counts it among its open patchers. Main thread only.

#include <cstring>

#include "browser/project_items.h"
#include "builtins/patcher_control.h"
#include "kiv/attr_access.h"
#include "kiv/eventcontext.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "loader/loader_internal.h"

namespace {

bool loads_as_patcher(t_fourcc type)
{
    return type == KIV_FOURCC('J', 'S', 'O', 'N') || type == KIV_FOURCC('T', 'E', 'X', 'T') ||
           type == KIV_FOURCC('k', 'i', 'v', 'b');
}

long open_item(t_project* x, t_dataspec* spec)
{
    if (spec->openpatcher) {
        object_method(spec->openpatcher, gensym("front"));
        return 1;
    }
    char name[PATH_NAME_SIZE];
    short path = 0;
    if (project_locate_dataspec(x, spec, name, &path, nullptr) != 0 || !path)
        return 0;
    t_object* patcher = nullptr;
    if (path == PROJECT_NOPATH) {
        if (!spec->patcher)
            return 0;
        patcher = spec->patcher;
    } else {
        t_fileinfo info;
        memset(&info, 0, sizeof info);
        if (path_fileinfo(name, path, &info))
            return 0;
        t_fourcc documents[64];
        short count = 0;
        typelist_make(documents, TYPELIST_DOCUMENTS, &count);
        if (!typelist_included(info.type, documents, count))
            return 0;
        if (!loads_as_patcher(info.type))
            return dropload(name, path);
        patcher = (t_object*)fileload_type(name, path, info.type);
        if (!patcher) {
            opened_load(name, path, info.type);
            return 1;
        }
    }
    object_attr_setobj(patcher, gensym("project"), &x->ob);
    object_method(patcher, gensym("vis"));
    // The project hears of the patcher's end through the registry.
    object_attach_byptr_register(x, patcher, gensym("nobox"));
    spec->openpatcher = patcher;
    x->openpatchers++;
    return 1;
}

}  // namespace

extern "C" long project_open_dataspec(t_project* x, t_dataspec* spec)
{
    if (!x || !spec)
        return 0;
    // Whatever the patcher loads while it opens looks its files up through
    // the project, and the patchers made meanwhile belong to it.
    eventcontext_begin(class_unknown, variant_none, nullptr, &x->ob);
    long opened = open_item(x, spec);
    eventcontext_end();
    return opened;
}
