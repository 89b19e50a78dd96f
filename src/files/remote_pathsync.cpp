// remote_pathsync.cpp: keeps a peer process's search path in step with ours.
// Roots added to or removed from the search list are announced to the peer's
// object; the peer adds, removes and lists our roots through messages. The
// peer is reached through the remote-object calls, at the address our
// server gives for it; without a server nothing is sent. Main thread only.

#include "files/remote_pathsync_internal.h"

#include "files/lookup_hooks.h"
#include "files/pathlists_internal.h"
#include "kiv/atomarray.h"
#include "kiv/attributes.h"
#include "kiv/memory.h"
#include "kiv/registry.h"
#include "kiv/remote.h"

namespace {

// Mirrors the roots of the search list between this process and a peer. Outgoing changes enter
// through the extern "C" notify functions, go to the newest instance, and reach the peer as
// "addpath" or "removepath" with a full path name, since a path ID is turned into a name before
// sending. Incoming changes arrive as the same messages on the instance and are applied to the
// local list with r_busy set, which makes the outgoing route return early. The class must be
// registered before an instance can be made.
t_class* s_pathsync_class = nullptr;
// Freeing the newest instance leaves this null: an older instance that is still alive does not
// take over.
t_remotekivpathsync* s_singleton = nullptr;

void* remotekivpathsync_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_remotekivpathsync*)object_alloc(s_pathsync_class);
    if (!x)
        return nullptr;
    // A missing, non-symbol or empty first argument leaves the remote id null, so no handle is
    // looked up and nothing is announced until "remoteobjid" is set.
    t_symbol* remote = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    x->r_remoteobjid = remote && remote->name[0] ? remote : nullptr;
    x->r_localobjid = symbol_unique();
    x->r_localobjid->thing = &x->r_ob;
    x->r_remoteobject = nullptr;
    x->r_busy = 0;
    s_singleton = x;
    return x;
}

void remotekivpathsync_free(t_remotekivpathsync* x)
{
    if (s_singleton == x)
        s_singleton = nullptr;
    // The peer must not reach a freed object through the id.
    if (x->r_localobjid && x->r_localobjid->thing == &x->r_ob)
        x->r_localobjid->thing = nullptr;
    // The handle's free lets the peer drop its binding too.
    if (x->r_remoteobject)
        object_free(x->r_remoteobject);
    x->r_remoteobject = nullptr;
}

// Binds on first need and keeps the handle. A failed lookup is not remembered, so a server or peer
// that appears later is found by the next notification.
void* remotekivpathsync_getremoteobject(t_remotekivpathsync* x)
{
    if (!x->r_remoteobject && x->r_remoteobjid) {
        t_symbol* url = lookup_hooks::kivserver_getremoteurl();
        x->r_remoteobject =
            url ? lookup_hooks::remote_object_get(url->name, x->r_remoteobjid, 0, nullptr) : nullptr;
    }
    return x->r_remoteobject;
}

void remotekivpathsync_handlenotify(t_remotekivpathsync* x, short path, t_symbol* selector, long value)
{
    // The busy test comes before the lookup, so applying a peer's change neither binds a handle
    // nor echoes the change.
    if (!x || x->r_busy)
        return;
    void* peer = remotekivpathsync_getremoteobject(x);
    if (!peer)
        return;
    char name[PATH_NAME_SIZE];
    // A nonzero result means the path has no usable name, and the change is dropped without a
    // report.
    if (path_topathname(path, "", name))
        return;
    t_atom av[2];
    atom_setsym(&av[0], gensym(name));
    atom_setlong(&av[1], value);
    // The call needs somewhere to put a reply; its content is not looked at.
    t_atom rv;
    atom_setlong(&rv, 0);
    lookup_hooks::remote_object_method_typed(peer, selector, 2, av, &rv, 0, nullptr);
}

void pathsync_addone(t_remotekivpathsync* x, t_atom* name, t_atom* recursive)
{
    // A null recursive atom, from "addpath" with a name alone, means without subfolders.
    short deep = recursive && atom_getlong(recursive) ? 1 : 0;
    x->r_busy = 1;
    path_addnamed(PATHLIST_SEARCH, atom_getsym(name)->name, deep, 0);
    x->r_busy = 0;
}

t_kiv_err remotekivpathsync_addpath(t_remotekivpathsync* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (ac < 1 || !av)
        return -1;
    pathsync_addone(x, av, ac > 1 ? av + 1 : nullptr);
    return 0;
}

t_kiv_err remotekivpathsync_removepath(t_remotekivpathsync* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (ac < 1 || !av)
        return -1;
    x->r_busy = 1;
    path_removenamed(0, atom_getsym(av)->name);
    x->r_busy = 0;
    return 0;
}

t_kiv_err remotekivpathsync_addpaths(t_remotekivpathsync* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    // Atoms are read in name and recursive pairs, as getallpaths returns them. A trailing odd atom
    // is ignored: with ac 5, i takes 0 and 2, and the fifth atom is left.
    for (long i = 0; av && i + 1 < ac; i += 2)
        pathsync_addone(x, av + i, av + i + 1);
    return 0;
}

t_kiv_err remotekivpathsync_getallpaths(t_remotekivpathsync*, t_symbol*, long, t_atom*, t_atom* rv)
{
    long roots = 0;
    // A link is a root when its path is its own root; other links are left out, as the recursive
    // flag stands for them.
    for (t_pathlink* n = g_pathlist_search; n; n = n->l_next)
        if (n->l_path == n->l_root)
            roots++;
    // With no roots rv stays untouched and the result is still 0, so the caller has to check rv
    // itself.
    if (!roots || !rv)
        return 0;
    // Sized for the most that can be needed. With 3 roots there is room for 6 atoms; if one root
    // has no name, count ends at 4.
    auto* atoms = (t_atom*)sysmem_newptr((unsigned long)(2 * roots) * sizeof(t_atom));
    if (!atoms)
        return 0;
    long count = 0;
    char name[PATH_NAME_SIZE];
    for (t_pathlink* n = g_pathlist_search; n; n = n->l_next) {
        // A root without a name is skipped before either atom is written, which keeps the pairs
        // aligned.
        if (n->l_path != n->l_root || path_topathname(n->l_path, "", name))
            continue;
        atom_setsym(&atoms[count++], gensym(name));
        atom_setlong(&atoms[count++], n->l_recursive);
    }
    if (count)
        if (t_atomarray* array = atomarray_new(count, atoms))
            atom_setobj(rv, array);
    sysmem_freeptr(atoms);
    return 0;
}

void remotekivpathsync_notifypathadded_method(t_remotekivpathsync* x, short path, long recursive)
{
    remotekivpathsync_handlenotify(x, path, gensym("addpath"), recursive);
}

void remotekivpathsync_notifypathwillberemoved_method(t_remotekivpathsync* x, short path)
{
    remotekivpathsync_handlenotify(x, path, gensym("removepath"), 0);
}

}  // namespace

extern "C" void remotekivpathsync_initclass(void)
{
    if (s_pathsync_class)
        return;
    t_class* c = class_new("remotekivpathsync", (method)remotekivpathsync_new, (method)remotekivpathsync_free,
                           (long)sizeof(t_remotekivpathsync), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, (method)remotekivpathsync_addpath, "addpath", A_GIMMEBACK, 0);
    class_addmethod(c, (method)remotekivpathsync_removepath, "removepath", A_GIMMEBACK, 0);
    class_addmethod(c, (method)remotekivpathsync_addpaths, "addpaths", A_GIMMEBACK, 0);
    class_addmethod(c, (method)remotekivpathsync_getallpaths, "getallpaths", A_GIMMEBACK, 0);
    class_addmethod(c, (method)remotekivpathsync_notifypathadded_method, "notifypathadded", A_CANT, 0);
    class_addmethod(c, (method)remotekivpathsync_notifypathwillberemoved_method, "notifypathwillberemoved",
                    A_CANT, 0);
    // The peer addresses the instance by its local id: the id is not the
    // peer's to change.
    class_addattr(c, attr_offset_new("localobjid", gensym("symbol"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, (long)offsetof(t_remotekivpathsync, r_localobjid)));
    class_addattr(c, attr_offset_new("remoteobjid", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_remotekivpathsync, r_remoteobjid)));
    class_register(gensym("nobox"), c);
    // Set last, so a failed class_new leaves it null and a later call tries again.
    s_pathsync_class = c;
}

extern "C" void remotekivpathsync_notifypathadded(short path, long recursive)
{
    remotekivpathsync_handlenotify(s_singleton, path, gensym("addpath"), recursive);
}

// Call this while the path ID still converts to a name, thus before the root is removed;
// afterwards the peer might not be told.
extern "C" void remotekivpathsync_notifypathwillberemoved(short path)
{
    remotekivpathsync_handlenotify(s_singleton, path, gensym("removepath"), 0);
}

extern "C" t_remotekivpathsync* remotekivpathsync_getsingleton(void) { return s_singleton; }
