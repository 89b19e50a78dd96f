// project_searchpath.cpp: a project's own search path. The project folder
// comes first; the folders the user adds follow. The enabled entries, with
// their subfolders for recursive ones, fill the project's file index, which
// is rebuilt whole and never patched: every edit leaves it as it was until
// the next rebuild.

#include "browser/project_searchpath.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "browser/relative_path.h"
#include "files/path_cache_internal.h"
#include "files/pathlists_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "tools/file_preferences.h"

namespace {

t_symbol* none() { return gensym("<none>"); }
t_symbol* empty() { return gensym(""); }

bool names_nothing(t_symbol* path) { return !path || path == empty() || path == none(); }

long entry_count(t_project* x) { return x->searchpath ? (long)linklist_getsize(x->searchpath) : 0; }

// The walk's visitor: a subfolder a project walk keeps joins the list, and
// is walked into unless it was listed already.
long add_kept(t_pathlink** list, t_pathobject* sub, short value, short parent)
{
    char name[PATH_NAME_SIZE];
    if (pathobject_getname(sub, name) == 0 && path_project_excludedfolder(name))
        return 0;
    return pathlink_add(list, sub, value, parent);
}

// The entry of a slot: slot 1 is the first entry.
t_project_searchentry* slot_entry(t_project* x, long slot)
{
    return slot >= 1 ? project_searchpath_entry(x, slot - 1) : nullptr;
}

// Takes an entry out of the list and frees it.
void entry_delete(t_project* x, t_project_searchentry* e)
{
    linklist_chuckobject(x->searchpath, e);
    sysmem_freeptr(e);
}

// Where a new entry goes: the project folder's entry stays first.
long insert_index(t_project* x, long index)
{
    t_project_searchentry* first = project_searchpath_entry(x, 0);
    if (index == 0 && first && first->self)
        return 1;
    return index;
}

}  // namespace

// ---- entries ----

extern "C" t_project_searchentry* project_searchpath_entry(t_project* x, long index)
{
    if (!x || !x->searchpath || index < 0 || index >= entry_count(x))
        return nullptr;
    return (t_project_searchentry*)linklist_getindex(x->searchpath, index);
}

extern "C" void project_searchpath_entryfolders(const t_project_searchentry* e, t_pathlink** list)
{
    if (!e || !e->vol || !list)
        return;
    t_pathlink* node = pathlink_new(e->vol, e->vol, 0, e->recursive);
    t_pathlink* present = nullptr;
    if (node && !pathlink_append(list, node, &present))
        pathlink_free(node);
    if (e->recursive)
        path_eachdo(e->vol, add_kept, list, e->vol);
}

extern "C" long project_searchpath_doadd(t_project* x, t_symbol* path, long recursive, long index,
                                         long enabled, t_symbol* label)
{
    if (!x || !x->searchpath)
        return -1;
    short vol = 0;
    if (names_nothing(path)) {
        path = none();
    } else {
        char name[PATH_NAME_SIZE];
        strncpy_zero(name, path->name, sizeof name);
        short parent = 0;
        t_fourcc type = 0;
        if (project_locatefile_extended(name, &parent, &type, nullptr, 0, 0) == 0) {
            if (type != FILEFORMAT_FOLDER || path_getpath(parent, name, &vol) != 0)
                return -1;
        } else if (path_namehasseparators(path->name, nullptr)) {
            // The standard search takes a path name for a file only: a
            // folder's own path name resolves to the folder itself.
            if (path_frompathname(path->name, &vol, name) != 0 || name[0])
                return -1;
        }
        if (!vol)
            return -1;
        // As the application's search path does: a walk of the whole disk
        // would hold the application for as long as it takes.
        if (recursive && path_isroot(vol)) {
            object_error((t_object*)x, "cannot build search path from root directory");
            return -1;
        }
    }
    t_project_searchentry* e = nullptr;
    if (vol) {
        for (long i = 0; i < entry_count(x) && !e; i++) {
            t_project_searchentry* other = project_searchpath_entry(x, i);
            if (other->vol == vol)
                e = other;
        }
    }
    if (e)
        linklist_chuckobject(x->searchpath, e);
    else
        e = (t_project_searchentry*)sysmem_newptrclear(sizeof(t_project_searchentry));
    if (!e)
        return -1;
    e->owner = x;
    e->path = path;
    e->vol = vol;
    e->recursive = recursive ? 1 : 0;
    e->enabled = enabled ? 1 : 0;
    e->label = label ? label : empty();
    e->self = 0;
    long at = 0;
    if (vol && vol == project_getprojectfolder(x)) {
        e->self = 1;
        e->recursive = 1;
        e->enabled = 1;
        linklist_insertindex(x->searchpath, e, 0);
        at = 0;
    } else if (index < 0 || index >= entry_count(x)) {
        linklist_append(x->searchpath, e);
        at = entry_count(x) - 1;
    } else {
        at = insert_index(x, index);
        linklist_insertindex(x->searchpath, e, at);
    }
    return at;
}

extern "C" void project_searchpath_addself(t_project* x)
{
    if (!x || !x->searchpath || !project_has_path(x))
        return;
    for (long i = entry_count(x) - 1; i >= 0; i--) {
        t_project_searchentry* e = project_searchpath_entry(x, i);
        if (e->self)
            entry_delete(x, e);
    }
    char pathname[PATH_NAME_SIZE];
    if (path_topathname(project_getprojectfolder(x), "", pathname) == 0)
        project_searchpath_doadd(x, gensym(pathname), 1, -1, 1, nullptr);
}

// ---- the index ----

extern "C" void project_searchpath_free(t_project* x)
{
    if (!x || !x->searchindex)
        return;
    object_free((t_object*)x->searchindex);
    x->searchindex = nullptr;
}

extern "C" void project_searchpath_rebuild(t_project* x)
{
    if (!x)
        return;
    project_searchpath_free(x);
    x->searchindex = pathcache_fast_new();
    if (!x->searchindex)
        return;
    t_pathlink* folders = nullptr;
    for (long i = 0; i < entry_count(x); i++) {
        t_project_searchentry* e = project_searchpath_entry(x, i);
        if (e->enabled && e->vol)
            project_searchpath_entryfolders(e, &folders);
    }
    for (t_pathlink* n = folders; n; n = n->l_next)
        pathcache_fast_addfolder(x->searchindex, n->l_path);
    path_freelist(folders);
}

extern "C" void project_searchpath_dirty(t_project* x)
{
    if (x)
        x->searchpathdirty = 1;
}

extern "C" void project_searchpath_forceenable_nosave(t_project* x, long index, long enabled)
{
    if (t_project_searchentry* e = project_searchpath_entry(x, index))
        e->enabled = enabled ? 1 : 0;
}

// ---- the search context ----

namespace {

struct ContextFolders {
    std::vector<short> ids;
    std::unordered_set<short> listed;
    ContextFolders() { ids.reserve(128); }
    void add(short id)
    {
        if (id && listed.insert(id).second)
            ids.push_back(id);
    }
};

long locate_into(t_project* x, t_dataspec* spec, void* arg)
{
    if (spec->missing || spec->path == PROJECT_NOPATH)
        return PROJECT_ITER_CONTINUE;
    char name[PATH_NAME_SIZE];
    short folder = 0;
    if (project_locate_dataspec(x, spec, name, &folder, nullptr) == 0)
        ((ContextFolders*)arg)->add(folder);
    return PROJECT_ITER_CONTINUE;
}

}  // namespace

extern "C" long project_getsearchpath(t_project* x, long* count, short** paths)
{
    if (!x || !count || !paths)
        return 0;
    ContextFolders folders;
    project_iterate_specs(x, locate_into, &folders);
    for (long i = 0; i < entry_count(x); i++) {
        t_project_searchentry* e = project_searchpath_entry(x, i);
        if (!e->enabled || !e->vol)
            continue;
        t_pathlink* list = nullptr;
        project_searchpath_entryfolders(e, &list);
        for (t_pathlink* n = list; n; n = n->l_next)
            folders.add(n->l_path);
        path_freelist(list);
    }
    *paths = nullptr;
    *count = 0;
    if (folders.ids.empty())
        return 0;
    auto* out = (short*)sysmem_newptr((long)(folders.ids.size() * sizeof(short)));
    if (!out)
        return 0;
    memcpy(out, folders.ids.data(), folders.ids.size() * sizeof(short));
    *paths = out;
    *count = (long)folders.ids.size();
    return *count;
}

// ---- messages ----

extern "C" long project_addsearchpath(t_project* x, t_symbol*, long ac, t_atom* av)
{
    if (!x || ac < 1 || !av || atom_gettype(av) != A_SYM)
        return -1;
    long recursive = ac > 1 ? (long)atom_getlong(av + 1) : 0;
    long index = ac > 2 ? (long)atom_getlong(av + 2) : -1;
    long enabled = ac > 3 ? (long)atom_getlong(av + 3) : 1;
    t_symbol* label = ac > 4 && atom_gettype(av + 4) == A_SYM ? atom_getsym(av + 4) : nullptr;
    long at = project_searchpath_doadd(x, atom_getsym(av), recursive, index, enabled, label);
    if (at >= 0)
        project_update_dataspecs(x);
    return at;
}

extern "C" void project_removesearchpath(t_project* x, long index)
{
    if (index <= 0)
        return;
    t_project_searchentry* e = project_searchpath_entry(x, index);
    if (!e || e->self)
        return;
    entry_delete(x, e);
    project_update_dataspecs(x);
}

extern "C" void project_listsearchpath(t_project* x)
{
    for (long i = 0; i < entry_count(x); i++) {
        t_project_searchentry* e = project_searchpath_entry(x, i);
        object_post((t_object*)x, "%ld: %s (e: %d, r: %d)", i, e->path ? e->path->name : "",
                    (int)e->enabled, (int)e->recursive);
    }
}

extern "C" void project_reordersearchpath(t_project* x, long from, long to)
{
    if (from <= 0)
        return;
    t_project_searchentry* e = project_searchpath_entry(x, from);
    if (!e || e->self)
        return;
    linklist_chuckobject(x->searchpath, e);
    if (to <= 0)
        linklist_append(x->searchpath, e);
    else
        linklist_insertindex(x->searchpath, e, to);
    project_searchpath_dirty(x);
}

extern "C" void project_recursivesearchpath(t_project* x, long index, long flag)
{
    t_project_searchentry* e = index >= 0 ? project_searchpath_entry(x, index) : nullptr;
    if (e && !e->self)
        e->recursive = flag ? 1 : 0;
}

extern "C" void project_enablesearchpath(t_project* x, long index, long flag)
{
    t_project_searchentry* e = index >= 0 ? project_searchpath_entry(x, index) : nullptr;
    if (e && !e->self)
        e->enabled = flag ? 1 : 0;
}

// ---- the window ----

extern "C" long project_projectsearchpaths(t_project* x)
{
    if (!x)
        return 0;
    if (!x->searchpathwindow) {
        t_object* w = filepreferences_new((t_object*)x);
        if (!w)
            return 0;
        x->searchpathwindow = w;
        object_attach_byptr_register(x, w, gensym("nobox"));
        object_attr_setsym(w, gensym("title"), gensym(str_tr("Project Search Paths")));
    }
    filepreferences_doshow(x->searchpathwindow);
    return 1;
}

// ---- slots ----

extern "C" long project_pathslot_getprefsize(t_project* x) { return x ? entry_count(x) : 0; }

extern "C" void project_pathslot_getname(t_project* x, long slot, t_symbol** name)
{
    if (!name)
        return;
    if (slot == 1) {
        *name = gensym("project default");
        return;
    }
    t_project_searchentry* e = slot_entry(x, slot);
    if (e && e->label && e->label->name[0]) {
        *name = e->label;
        return;
    }
    char made[64];
    snprintf_zero(made, sizeof made, "project_searchpath_%d", (int)(slot - 1));
    *name = gensym(made);
}

extern "C" void project_pathslot_setname(t_project* x, long slot, t_symbol* name)
{
    if (t_project_searchentry* e = slot_entry(x, slot))
        e->label = name ? name : empty();
}

extern "C" void project_pathslot_getpath(t_project* x, long slot, t_symbol** path)
{
    if (!path)
        return;
    t_project_searchentry* e = slot_entry(x, slot);
    *path = e && e->path ? e->path : empty();
}

extern "C" void project_pathslot_setpath(t_project* x, long slot, t_symbol* path)
{
    if (!x || !x->searchpath || slot < 1)
        return;
    t_project_searchentry* e = slot_entry(x, slot);
    // The project folder's own entry is never replaced.
    if (e && e->self)
        return;
    if (!e) {
        if (project_searchpath_doadd(x, path, 0, slot - 1, 1, nullptr) < 0)
            object_error((t_object*)x, "%s: no such folder", path ? path->name : "");
        project_searchpath_dirty(x);
        return;
    }
    // Out of the list while the new path is added, and put back when the
    // path names no folder, so a mistyped path loses no entry.
    linklist_chuckobject(x->searchpath, e);
    if (project_searchpath_doadd(x, path, e->recursive, slot - 1, e->enabled, e->label) < 0) {
        linklist_insertindex(x->searchpath, e, slot - 1);
        object_error((t_object*)x, "%s: no such folder", path ? path->name : "");
    } else {
        sysmem_freeptr(e);
    }
    project_searchpath_dirty(x);
}

extern "C" void project_pathslot_getflags(t_project* x, long slot, long* flags)
{
    t_project_searchentry* e = slot_entry(x, slot);
    if (e && flags)
        *flags = e->recursive ? 1 : 0;
}

extern "C" void project_pathslot_setflags(t_project* x, long slot, long flags)
{
    t_project_searchentry* e = slot_entry(x, slot);
    if (!e)
        return;
    e->recursive = (flags & 1) ? 1 : 0;
    project_searchpath_dirty(x);
}

extern "C" long project_pathslot_isreadonly(t_project*, long slot) { return slot == 1 ? 1 : 0; }

extern "C" void project_pathslot_addslot(t_project* x, long slot, t_symbol* path, long flags,
                                         t_symbol* label)
{
    if (!x)
        return;
    project_searchpath_doadd(x, path, flags & 1, slot - 1, 1, label);
    project_searchpath_dirty(x);
}

extern "C" void project_pathslot_removeslot(t_project* x, long slot)
{
    t_project_searchentry* e = slot_entry(x, slot);
    if (!e || e->self)
        return;
    entry_delete(x, e);
    project_searchpath_dirty(x);
}

extern "C" t_handle project_pathslot_listpaths(t_project* x)
{
    if (!entry_count(x))
        return nullptr;
    // One list per entry, joined end to end: an entry's folders are listed
    // under it even when another entry lists them too.
    t_pathlink* all = nullptr;
    t_pathlink** tail = &all;
    for (long i = 0; i < entry_count(x); i++) {
        t_project_searchentry* e = project_searchpath_entry(x, i);
        if (!e->vol)
            continue;
        project_searchpath_entryfolders(e, tail);
        while (*tail)
            tail = &(*tail)->l_next;
    }
    t_handle text = path_tobuffer(all);
    path_freelist(all);
    return text;
}

// ---- the class ----

extern "C" void project_searchpath_classinit(t_class* c)
{
    class_addmethod(c, (method)project_addsearchpath, "addsearchpath", A_GIMME, 0);
    class_addmethod(c, (method)project_removesearchpath, "removesearchpath", A_LONG, 0);
    class_addmethod(c, (method)project_listsearchpath, "listsearchpath", 0);
    class_addmethod(c, (method)project_reordersearchpath, "reordersearchpath", A_LONG, A_LONG, 0);
    class_addmethod(c, (method)project_recursivesearchpath, "recursivesearchpath", A_LONG, A_LONG,
                    0);
    class_addmethod(c, (method)project_enablesearchpath, "enablesearchpath", A_LONG, A_LONG, 0);
    class_addmethod(c, (method)project_getsearchpath, "getsearchpath", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_getprefsize, "pathslot_getprefsize", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_getname, "pathslot_getname", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_setname, "pathslot_setname", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_getpath, "pathslot_getpath", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_setpath, "pathslot_setpath", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_getflags, "pathslot_getflags", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_setflags, "pathslot_setflags", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_isreadonly, "pathslot_isreadonly", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_addslot, "pathslot_addslot", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_removeslot, "pathslot_removeslot", A_CANT, 0);
    class_addmethod(c, (method)project_pathslot_listpaths, "pathslot_listpaths", A_CANT, 0);
    class_addmethod(c, (method)project_locatefile_message, "locatefile", A_SYM, A_DEFLONG, 0);
}
