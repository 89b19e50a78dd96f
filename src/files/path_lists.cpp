// path_lists.cpp: the path lists (search, start-up, help, default, support),
// building folder trees into them, the skip list, and keeping the fast cache
// and the file database in step with the search list. Main thread only,
// except the default head's ID, which path-table lookups read from anywhere.

#include <atomic>
#include <cstring>
#include <sys/stat.h>

#include "files/filedb_internal.h"
#include "files/fileref_internal.h"
#include "files/lookup_hooks.h"
#include "files/packages_internal.h"
#include "files/path_cache_internal.h"
#include "files/pathlists_internal.h"
#include "files/prefs_hooks.h"
#include "files/remote_pathsync_internal.h"
#include "kiv/attr_access.h"
#include "kiv/eventcontext.h"
#include "kiv/fileops.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "platform/fsref.h"

t_pathlink* g_pathlist_search = nullptr;
t_pathlink* g_pathlist_startup = nullptr;
t_pathlink* g_pathlist_help = nullptr;
t_pathlink* g_pathlist_default = nullptr;
t_pathlink* g_pathlist_support = nullptr;

namespace {

// A copy of the default head's ID, kept atomic because path ID 0 is resolved
// by path-table lookups on any thread while the main thread swaps the list.
std::atomic<short> s_default_head{0};

t_symbol** s_skiplist;
long s_skipcount;
bool s_skipenabled;

t_pathcache_fast* s_pathcache_fast;

// The context kind of loading from a collective.
constexpr long kCollectiveContext = 10;

void path_default_changed() { s_default_head = g_pathlist_default ? g_pathlist_default->l_path : 0; }

bool is_search(t_pathlink** list) { return list == &g_pathlist_search; }

// The fast cache and the file database mirror every search-list folder.
void path_mirror_add(short path)
{
    if (!s_pathcache_fast)
        return;
    pathcache_fast_addfolder(s_pathcache_fast, path);
    pathcache_addfolder(path);
}

void path_mirror_remove(short path)
{
    if (!s_pathcache_fast)
        return;
    pathcache_fast_removefolder(s_pathcache_fast, path);
    pathcache_removefolder(path, 0);
}

// Unlinks and frees the node; the caller has done the mirroring.
void path_unlink(t_pathlink** list, t_pathlink* node)
{
    for (t_pathlink** at = list; *at; at = &(*at)->l_next)
        if (*at == node) {
            *at = node->l_next;
            pathlink_free(node);
            return;
        }
}

t_pathlink* path_findnode(t_pathlink* list, short path)
{
    for (t_pathlink* n = list; n; n = n->l_next)
        if (n->l_path == path)
            return n;
    return nullptr;
}

// Marks every node below parent by parent links (clearing the other marks).
// Passes over the list until nothing changes, with a bitmap of marked IDs,
// instead of recursion: parent links made by path_addsearchpath may form a
// cycle, and a cycle must end the walk, not the stack.
void path_markbelow(t_pathlink* list, short parent, unsigned short mark)
{
    for (t_pathlink* n = list; n; n = n->l_next)
        n->l_mark = 0;
    // Indexed by the magnitude of negative IDs; positive IDs have no subfolders.
    unsigned char* below = (unsigned char*)sysmem_newptrclear(32769);
    if (!below || parent >= 0) {
        if (below)
            sysmem_freeptr(below);
        return;
    }
    below[-(long)parent] = 1;
    bool grew = true;
    while (grew) {
        grew = false;
        for (t_pathlink* n = list; n; n = n->l_next) {
            if (n->l_mark || n->l_parent >= 0 || !below[-(long)n->l_parent])
                continue;
            n->l_mark = mark;
            if (n->l_path < 0)
                below[-(long)n->l_path] = 1;
            grew = true;
        }
    }
    sysmem_freeptr(below);
}

// Removes every marked node, taking each out of the mirrors for the search list.
void path_removemarked(t_pathlink** list)
{
    t_pathlink** at = list;
    while (*at) {
        t_pathlink* n = *at;
        if (!n->l_mark) {
            at = &n->l_next;
            continue;
        }
        if (is_search(list))
            path_mirror_remove(n->l_path);
        *at = n->l_next;
        pathlink_free(n);
    }
    if (list == &g_pathlist_default)
        path_default_changed();
}

// The walk of a changed folder: new subfolders join the list; listed ones
// lose their mark (they still exist). Besides new folders, only folders whose
// mark was still set are entered: that visits each once and ends cycles
// through links, which entering every subfolder unconditionally would not.
short s_update_root;

long path_watch_updatefolder(t_pathlink** list, t_pathobject* sub, short, short parent)
{
    short id = pathobject_genpath(sub);
    if (!id)
        return 0;
    t_pathlink* present = path_findnode(*list, id);
    if (present) {
        bool unvisited = present->l_mark != 0;
        present->l_mark = 0;
        return unvisited;
    }
    t_pathlink* node = pathlink_new(id, s_update_root, parent, 1);
    if (!node)
        return 0;
    if (!pathlink_append(list, node, &present)) {
        pathlink_free(node);
        return 0;
    }
    return 1;
}

bool path_folder_exists(short path)
{
    t_pathobject* p = path_indexlookup(path);
    struct stat st;
    return p && fsref_stat(&p->p_ref, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ---- nodes ----

extern "C" KIV_API t_pathlink* pathlink_new(short path, short root, short parent, short recursive)
{
    t_pathlink* n = (t_pathlink*)sysmem_newptrclear(sizeof(t_pathlink));
    if (!n)
        return nullptr;
    n->l_path = path;
    n->l_root = root;
    n->l_parent = parent;
    n->l_recursive = (unsigned short)recursive;
    return n;
}

extern "C" KIV_API void pathlink_free(t_pathlink* node)
{
    if (node)
        sysmem_freeptr(node);
}

extern "C" long pathlink_append(t_pathlink** list, t_pathlink* node, t_pathlink** present)
{
    if (present)
        *present = nullptr;
    if (!list || !node)
        return 0;
    t_pathlink** at = list;
    for (; *at; at = &(*at)->l_next)
        if ((*at)->l_path == node->l_path) {
            if (present)
                *present = *at;
            return 0;
        }
    if (is_search(list)) {
        path_mirror_add(node->l_path);
        if (node->l_path == node->l_root)
            remotekivpathsync_notifypathadded(node->l_path, node->l_recursive);
    }
    node->l_next = nullptr;
    *at = node;
    if (list == &g_pathlist_default)
        path_default_changed();
    return 1;
}

extern "C" long pathlink_add(t_pathlink** list, t_pathobject* sub, short value, short parent)
{
    short id = pathobject_genpath(sub);
    if (!id)
        return 0;
    t_pathlink* node = pathlink_new(id, value, parent, 1);
    if (!node)
        return 0;
    t_pathlink* present;
    if (pathlink_append(list, node, &present))
        return 1;
    pathlink_free(node);
    return 0;
}

// ---- walking folders ----

namespace {

// The folders from the walk's start down to the one being read, by device
// and inode: a link that leads back into one of them would walk it again
// below itself, without end (and two such links twice at every level).
struct walk_chain {
    uint64_t dev;
    uint64_t ino;
    const walk_chain* up;
    bool holds(const t_fsref& f) const
    {
        for (const walk_chain* c = this; c; c = c->up)
            if (c->dev == f.r_dev && c->ino == f.r_ino)
                return true;
        return false;
    }
};

void subdirectories_walk(const t_pathobject* folder, t_path_walkfn fn, t_pathlink** list,
                         short value, const walk_chain* up)
{
    short id = folder ? folder->p_id : 0;
    t_folderstate* state = id ? path_openfolder(id) : nullptr;
    if (!state)
        return;
    // On the heap: the walk recurses once per level, and a deep tree with a
    // path-name buffer in every frame would run the main stack out.
    char* name = (char*)sysmem_newptr(PATH_NAME_SIZE);
    if (!name) {
        path_closefolder(state);
        return;
    }
    const walk_chain here{folder->p_ref.r_dev, folder->p_ref.r_ino, up};
    t_fourcc type = 0;
    // Only folders are wanted: plain files are passed over unread.
    while (path_foldernextfile_imp(state, &type, name, PATH_LIST_FOLDERSONLY)) {
        if (type != KIV_FOURCC('f', 'o', 'l', 'd') || name[0] == '.')
            continue;
        // Interned only while skipping, so plain walks do not grow the symbol table.
        if (s_skipenabled && path_checkskiplist(gensym(name)))
            continue;
        t_pathobject sub;
        if (pathobject_subfolder(folder, name, &sub) || here.holds(sub.p_ref) ||
            !pathobject_genpath(&sub))
            continue;
        if (fn(list, &sub, value, id))
            subdirectories_walk(&sub, fn, list, value, &here);
    }
    sysmem_freeptr(name);
    path_closefolder(state);
}

}  // namespace

extern "C" void path_getsubdirectories(const t_pathobject* folder, t_path_walkfn fn, t_pathlink** list,
                                       short value)
{
    subdirectories_walk(folder, fn, list, value, nullptr);
}

extern "C" void path_eachdo(short path, t_path_walkfn fn, t_pathlink** list, short value)
{
    t_pathobject folder;
    if (!fn || pathobject_frompath(path, &folder) || !pathobject_genpath(&folder))
        return;
    path_getsubdirectories(&folder, fn, list, value);
}

extern "C" KIV_API void path_build(t_pathlink** list, short path, short recursive)
{
    if (!list || !path)
        return;
    if (recursive && path_isroot(path)) {
        error("cannot build search path from root directory");
        return;
    }
    t_pathlink* node = pathlink_new(path, path, 0, recursive);
    if (node) {
        t_pathlink* present;
        if (!pathlink_append(list, node, &present))
            pathlink_free(node);
    }
    // An already listed root is walked again, so subfolders made since join.
    if (recursive)
        path_eachdo(path, pathlink_add, list, path);
}

// ---- adding and removing ----

extern "C" KIV_API long path_addnamed(long kind, const char* pathname, short recursive, long)
{
    short path = 0;
    char name[PATH_NAME_SIZE];
    if (short err = path_frompathname(pathname, &path, name))
        return err;
    // A file's name resolves to its folder; only a folder itself is listed.
    if (name[0])
        return -1;
    switch (kind) {
    case PATHLIST_STARTUP: path_build(&g_pathlist_startup, path, recursive); break;
    case PATHLIST_SEARCH: path_build(&g_pathlist_search, path, recursive); break;
    case PATHLIST_HELP: path_build(&g_pathlist_help, path, recursive); break;
    default: break;
    }
    return 0;
}

extern "C" KIV_API void path_addpath(short path, long recursive, long row)
{
    path_build(&g_pathlist_search, path, (short)recursive);
    if (!row)
        return;
    char pathname[PATH_NAME_SIZE];
    if (path_topathname(path, "", pathname) == 0)
        path_setprefstring(PATHLIST_SEARCH, row, gensym(pathname), recursive, gensym("<none>"), 0);
}

extern "C" KIV_API short path_addsearchpath(short path, short parent)
{
    if (!path)
        return 0;
    // With an empty search list the node stands as its own root rather than
    // naming a root that does not exist.
    short root = g_pathlist_search ? g_pathlist_search->l_path : path;
    t_pathlink* node = pathlink_new(path, root, parent, 0);
    if (!node)
        return 0;
    t_pathlink* present;
    if (pathlink_append(&g_pathlist_search, node, &present))
        return 1;
    pathlink_free(node);
    return 0;
}

extern "C" KIV_API void path_removefromlist(t_pathlink** list, short root)
{
    if (!list)
        return;
    for (;;) {
        t_pathlink* n = *list;
        while (n && n->l_root != root)
            n = n->l_next;
        if (!n)
            return;
        if (is_search(list)) {
            path_mirror_remove(n->l_path);
            if (n->l_path == root)
                remotekivpathsync_notifypathwillberemoved(n->l_path);
        }
        path_unlink(list, n);
        if (list == &g_pathlist_default)
            path_default_changed();
    }
}

extern "C" KIV_API void path_removepath(short root) { path_removefromlist(&g_pathlist_search, root); }

extern "C" KIV_API void path_removenamed(long, const char* pathname)
{
    short path = 0;
    char name[PATH_NAME_SIZE];
    if (path_frompathname(pathname, &path, name) || name[0])
        return;
    path_removefromlist(&g_pathlist_search, path);
}

extern "C" void path_removechildren(t_pathlink** list, short parent)
{
    if (!list)
        return;
    path_markbelow(*list, parent, 1);
    path_removemarked(list);
}

extern "C" KIV_API void path_remove(t_pathlink** list, short path, short recursive)
{
    if (!list)
        return;
    if (recursive)
        path_removechildren(list, path);
    t_pathlink* n = path_findnode(*list, path);
    if (!n)
        return;
    if (is_search(list))
        path_mirror_remove(path);
    path_unlink(list, n);
    if (list == &g_pathlist_default)
        path_default_changed();
}

// ---- the default list ----

extern "C" short path_defaultlist_head(void) { return s_default_head.load(); }

extern "C" KIV_API short path_getdefault(void) { return path_defaultlist_head(); }

extern "C" KIV_API void path_setdefault(short path, short recursive)
{
    // 0 and collective volumes name no folder to list.
    if (path >= 0)
        return;
    path_freelist(g_pathlist_default);
    g_pathlist_default = nullptr;
    path_build(&g_pathlist_default, path, recursive);
    path_default_changed();
}

extern "C" KIV_API void path_restoredefault(short path) { path_setdefault(path, 0); }

extern "C" KIV_API void path_setdefaultlist(t_pathlink* list)
{
    // Copied before the old list goes: the caller may pass the default list itself.
    t_pathlink* copy = nullptr;
    path_copylist(list, &copy);
    path_freelist(g_pathlist_default);
    g_pathlist_default = copy;
    path_default_changed();
}

// ---- whole lists ----

extern "C" KIV_API void path_copylist(t_pathlink* list, t_pathlink** out)
{
    if (!out)
        return;
    *out = nullptr;
    t_pathlink** at = out;
    for (t_pathlink* n = list; n; n = n->l_next) {
        t_pathlink* copy = pathlink_new(n->l_path, n->l_root, n->l_parent, n->l_recursive);
        if (!copy)
            return;
        *at = copy;
        at = &copy->l_next;
    }
}

extern "C" KIV_API void path_freelist(t_pathlink* list)
{
    while (list) {
        t_pathlink* next = list->l_next;
        pathlink_free(list);
        list = next;
    }
}

extern "C" KIV_API short path_getnext(t_pathlink* list, short* path)
{
    if (!path)
        return -1;
    t_pathlink* cur = nullptr;
    if (*path) {
        cur = path_findnode(list, *path);
        if (!cur)
            return -1;
    }
    if (path_getnextlink(list, &cur))
        return -1;
    *path = cur->l_path;
    return 0;
}

extern "C" KIV_API short path_getnextlink(t_pathlink* list, t_pathlink** cur)
{
    if (!cur)
        return -1;
    t_pathlink* next = list;
    if (*cur) {
        t_pathlink* n = list;
        while (n && n != *cur)
            n = n->l_next;
        if (!n)
            return -1;
        next = n->l_next;
    }
    if (!next)
        return -1;
    *cur = next;
    return 0;
}

extern "C" KIV_API long path_listcount(t_pathlink* list)
{
    long count = 0;
    for (t_pathlink* n = list; n; n = n->l_next)
        count++;
    return count;
}

extern "C" KIV_API t_pathlink* path_topathlink(short path) { return path_findnode(g_pathlist_search, path); }

extern "C" void path_settemp_children(t_pathlink* list, short parent, long mark)
{
    // path_markbelow clears the other marks first; keep them.
    long count = path_listcount(list);
    unsigned short* saved = count ? (unsigned short*)sysmem_newptr((unsigned long)count * sizeof(unsigned short)) : nullptr;
    if (count && !saved)
        return;
    long i = 0;
    for (t_pathlink* n = list; n; n = n->l_next)
        saved[i++] = n->l_mark;
    path_markbelow(list, parent, 1);
    i = 0;
    for (t_pathlink* n = list; n; n = n->l_next, i++)
        n->l_mark = n->l_mark ? (unsigned short)mark : saved[i];
    sysmem_freeptr(saved);
}

extern "C" KIV_API void path_settemp(t_pathlink* list, short path, short recursive, long mark)
{
    t_pathlink* n = path_findnode(list, path);
    if (!n)
        return;
    if (recursive)
        path_settemp_children(list, path, mark);
    n->l_mark = (unsigned short)mark;
}

extern "C" KIV_API void path_printlist(t_pathlink* list)
{
    char pathname[PATH_NAME_SIZE];
    for (t_pathlink* n = list; n; n = n->l_next)
        if (path_topathname(n->l_path, "", pathname) == 0)
            post(" %s", pathname);
}

extern "C" KIV_API t_handle path_tobuffer(t_pathlink* list)
{
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return nullptr;
    char pathname[PATH_NAME_SIZE];
    for (t_pathlink* n = list; n; n = n->l_next)
        if (path_topathname(n->l_path, "", pathname) == 0) {
            sysmem_ptrandhand(pathname, h, (long)strlen(pathname));
            sysmem_ptrandhand("\n", h, 1);
        }
    sysmem_ptrandhand("", h, 1);
    return h;
}

// ---- folders by name ----

extern "C" KIV_API short path_nameinpath(const char* name, short key, short* path)
{
    if (!name || !*name)
        return -1;
    char own[PATH_NAME_SIZE];
    for (t_pathlink* n = g_pathlist_search; n; n = n->l_next) {
        if (key && n->l_path != key && n->l_parent != key)
            continue;
        t_pathobject* p = path_indexlookup(n->l_path);
        if (p && pathobject_getname(p, own) == 0 && strcmp(own, name) == 0) {
            if (path)
                *path = n->l_path;
            return 0;
        }
    }
    return -1;
}

extern "C" KIV_API short nameinpath(const char* name, short* path) { return path_nameinpath(name, 0, path); }

// ---- the skip list ----

extern "C" KIV_API void path_enableskiplist(short flag) { s_skipenabled = flag != 0; }

extern "C" KIV_API void path_addtoskiplist(t_symbol* name)
{
    if (!name)
        return;
    for (long i = 0; i < s_skipcount; i++)
        if (s_skiplist[i] == name)
            return;
    t_symbol** grown = (t_symbol**)(s_skiplist ? sysmem_resizeptr(s_skiplist, (unsigned long)(s_skipcount + 1) * sizeof(t_symbol*))
                                               : sysmem_newptr(sizeof(t_symbol*)));
    if (!grown)
        return;
    s_skiplist = grown;
    s_skiplist[s_skipcount++] = name;
}

extern "C" KIV_API long path_checkskiplist(t_symbol* name)
{
    if (!s_skipenabled || !name)
        return 0;
    for (long i = 0; i < s_skipcount; i++)
        if (s_skiplist[i] == name)
            return 1;
    return 0;
}

// ---- keeping the search list in step with the disk ----

extern "C" void path_pathcache_notifyfolderchanged(void*, short path)
{
    if (!path_folder_exists(path)) {
        path_remove(&g_pathlist_search, path, 1);
        return;
    }
    t_pathlink* node = path_findnode(g_pathlist_search, path);
    if (node && node->l_recursive) {
        path_markbelow(g_pathlist_search, path, 1);
        node->l_mark = 1;
        short saved_root = s_update_root;
        s_update_root = node->l_root;
        path_eachdo(path, path_watch_updatefolder, &g_pathlist_search, 0);
        s_update_root = saved_root;
        node->l_mark = 0;
        path_removemarked(&g_pathlist_search);
    }
    if (s_pathcache_fast) {
        pathcache_fast_removefolder(s_pathcache_fast, path);
        pathcache_fast_addfolder(s_pathcache_fast, path);
        pathcache_removefolder(path, 0);
        pathcache_addfolder(path);
    }
}

// ---- the search path of the event context ----

extern "C" KIV_API long path_getsearchpath_forcontext(long* count, short** paths)
{
    if (!count || !paths)
        return 0;
    *count = 0;
    *paths = nullptr;
    for (t_eventcontext* c = eventcontext_get(); c; c = c->previous) {
        if (c->kind == kCollectiveContext) {
            short volume = c->object ? (short)object_attr_getlong(c->object, gensym("vol")) : 0;
            short folder = 0;
            if (volume > 0 && lookup_hooks::xpcoll_instancetempfolder(volume, &folder) && folder) {
                short* one = (short*)sysmem_newptr(sizeof(short));
                if (one) {
                    one[0] = folder;
                    *paths = one;
                    *count = 1;
                }
            }
            break;
        }
        if (t_object* project = lookup_hooks::event_getproject()) {
            typedef long (*t_getsearchpath)(t_object*, long*, short**);
            if (method m = object_getmethod(project, gensym("getsearchpath")))
                ((t_getsearchpath)(void*)m)(project, count, paths);
            break;
        }
    }
    return *count;
}

// ---- the fast cache ----

extern "C" KIV_API void path_buildcache(void)
{
    if (!prefs_hooks::kiv_getenablepathcache())
        return;
    if (s_pathcache_fast) {
        cpost("error: s_pathcache_fast is already allocated!");
        object_free((t_object*)s_pathcache_fast);
        s_pathcache_fast = nullptr;
    }
    t_pathcache_fast* cache = pathcache_fast_new();
    if (!cache)
        return;
    pathacache_fast_setfolderchangedcallback(cache, path_pathcache_notifyfolderchanged, nullptr);
    s_pathcache_fast = cache;
    for (t_pathlink* n = g_pathlist_search; n; n = n->l_next)
        pathcache_fast_addfolder(cache, n->l_path);
}

extern "C" KIV_API t_object* path_getcache(void) { return (t_object*)s_pathcache_fast; }

extern "C" KIV_API void path_dumppathcache(void)
{
    if (s_pathcache_fast)
        pathcache_fast_dump(s_pathcache_fast);
}

// ---- package folders ----

extern "C" KIV_API void path_initprefs(void) { packages_path_build(); }

extern "C" KIV_API void path_getprefpaths(void) { packages_path_build(); }

// ---- test hooks ----

extern "C" void path_dropcache(void)
{
    if (s_pathcache_fast)
        object_free((t_object*)s_pathcache_fast);
    s_pathcache_fast = nullptr;
}
