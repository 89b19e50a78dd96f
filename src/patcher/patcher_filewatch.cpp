// patcher_filewatch.cpp: telling every patcher loaded from a file that the
// file changed on disk. Each file is watched once, by a manager shared by
// the patchers of that file (every instance of an abstraction); each patcher
// holds a light client of it.

#include <cstdio>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/classes.h"
#include "kiv/eventcontext.h"
#include "kiv/filewatcher.h"
#include "kiv/hashtab.h"
#include "patcher/patcher_services.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"

namespace {

struct t_filewatchermanager {
    t_object ob;
    void* watcher;
    long running;
    t_linklist* clients;
    t_linklist* pending;  // only while notifying: the clients made meanwhile
    t_symbol* key;
};

struct t_filewatcherclient {
    t_object ob;
    t_filewatchermanager* manager;
    t_object* owner;
    long quiet;
};

t_class* s_manager_class = nullptr;
t_class* s_client_class = nullptr;
t_hashtab* s_managers = nullptr;  // file key to manager

t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

t_filewatcherclient* as_client(t_object* c)
{
    return c && s_client_class && object_class(c) == s_client_class
               ? reinterpret_cast<t_filewatcherclient*>(c)
               : nullptr;
}

t_linklist* reference_list()
{
    t_linklist* l = linklist_new();
    if (l)
        linklist_flags(l, OBJ_FLAG_REF);
    return l;
}

void manager_free(t_filewatchermanager* m)
{
    if (m->watcher) {
        if (m->running)
            filewatcher_stop(m->watcher);
        object_free(m->watcher);
        m->watcher = nullptr;
    }
    t_object* found = nullptr;
    if (s_managers && m->key && !hashtab_lookup(s_managers, m->key, &found) &&
        found == &m->ob)
        hashtab_chuckkey(s_managers, m->key);
    if (m->clients)
        object_free(m->clients);
    if (m->pending)
        object_free(m->pending);
}

void manager_filechanged_method(t_filewatchermanager* m, const char*, t_atom_long)
{
    filewatchermanager_filechanged(&m->ob);
}

t_filewatchermanager* manager_new(short path, const char* name, t_symbol* key)
{
    filewatchermanager_initclass();
    auto* m = static_cast<t_filewatchermanager*>(object_alloc(s_manager_class));
    if (!m)
        return nullptr;
    m->running = 0;
    m->pending = nullptr;
    m->key = key;
    m->clients = reference_list();
    m->watcher = filewatcher_new(&m->ob, path, name);
    hashtab_storeflags(s_managers, key, &m->ob, OBJ_FLAG_REF);
    return m;
}

void manager_notify(t_filewatchermanager* m)
{
    if (m->pending)
        return;  // a notice inside a notice: the walk in progress covers it
    m->pending = reference_list();
    // A client may go (its patcher reloads) while others are told: each is
    // told only while it is still listed.
    std::vector<t_object*> told;
    for (t_object* c : ListWalk(m->clients))
        told.push_back(c);
    for (t_object* c : told)
        if (linklist_objptr2index(m->clients, c) >= 0)
            filewatcherclient_filechanged(c);
    t_linklist* made = m->pending;
    m->pending = nullptr;
    if (made) {
        for (t_object* c : ListWalk(made))
            linklist_append(m->clients, c);
        object_free(made);
    }
    if (!linklist_getsize(m->clients))
        object_free(m);
}

void client_free(t_filewatcherclient* c)
{
    t_filewatchermanager* m = c->manager;
    c->manager = nullptr;
    if (!m)
        return;
    linklist_chuckobject(m->clients, c);
    if (m->pending)
        linklist_chuckobject(m->pending, c);
    else if (!linklist_getsize(m->clients))
        object_free(m);
}

}  // namespace

extern "C" void filewatchermanager_initclass(void)
{
    if (s_manager_class)
        return;
    t_class* c = class_new("filewatchermanager", nullptr, (method)manager_free,
                           (long)sizeof(t_filewatchermanager), nullptr, 0, 0);
    class_addmethod(c, (method)manager_filechanged_method, "filechanged", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_managers = hashtab_new(0);
    if (s_managers)
        hashtab_flags(s_managers, OBJ_FLAG_REF);
    s_manager_class = c;
}

extern "C" void filewatcherclient_initclass(void)
{
    if (s_client_class)
        return;
    t_class* c = class_new("filewatcherclient", nullptr, (method)client_free,
                           (long)sizeof(t_filewatcherclient), nullptr, 0, 0);
    class_addmethod(c, (method)filewatcherclient_filechanged, "filechanged", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_client_class = c;
}

extern "C" t_symbol* filewatchermanager_key(short path, const char* name)
{
    char key[768];
    snprintf(key, sizeof(key), "%ld-%s", (long)path, name ? name : "");
    return gensym(key);
}

extern "C" t_object* filewatcherclient_new(t_object* owner, short path, const char* name)
{
    filewatchermanager_initclass();
    filewatcherclient_initclass();
    t_symbol* key = filewatchermanager_key(path, name);
    t_object* found = nullptr;
    auto* m = s_managers && !hashtab_lookup(s_managers, key, &found)
                  ? reinterpret_cast<t_filewatchermanager*>(found)
                  : manager_new(path, name, key);
    if (!m)
        return nullptr;
    auto* c = static_cast<t_filewatcherclient*>(object_alloc(s_client_class));
    if (!c) {
        if (!linklist_getsize(m->clients) && !m->pending)
            object_free(m);
        return nullptr;
    }
    c->manager = m;
    c->owner = owner;
    c->quiet = 0;
    linklist_append(m->pending ? m->pending : m->clients, c);
    return &c->ob;
}

extern "C" void filewatcherclient_free(t_object* client)
{
    if (as_client(client))
        object_free(client);
}

extern "C" void filewatcherclient_start(t_object* client)
{
    t_filewatcherclient* c = as_client(client);
    if (c && c->manager && c->manager->watcher && !c->manager->running) {
        filewatcher_start(c->manager->watcher);
        c->manager->running = 1;
    }
}

extern "C" void filewatcherclient_stop(t_object* client)
{
    t_filewatcherclient* c = as_client(client);
    if (c && c->manager && c->manager->watcher && c->manager->running) {
        filewatcher_stop(c->manager->watcher);
        c->manager->running = 0;
    }
}

extern "C" void filewatcherclient_notifyotherclients(t_object* client)
{
    t_filewatcherclient* c = as_client(client);
    if (!c || !c->manager)
        return;
    c->quiet = 1;
    t_filewatchermanager* m = c->manager;
    // The walk may free the manager (every client went): the client is
    // touched afterwards only, never the manager.
    manager_notify(m);
    c->quiet = 0;
}

extern "C" void filewatchermanager_filechanged(t_object* manager)
{
    if (manager && s_manager_class && object_class(manager) == s_manager_class)
        manager_notify(reinterpret_cast<t_filewatchermanager*>(manager));
}

extern "C" void filewatcherclient_filechanged(t_object* client)
{
    t_filewatcherclient* c = as_client(client);
    if (c && !c->quiet && c->owner)
        object_method(c->owner, gensym("filechanged"));
}

// ---- the patcher's side ----

extern "C" void jpatcher_pupdate(t_object* p, t_object* owner, t_object* patcher)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !owner)
        return;
    short saved = path_getdefault();
    path_setdefault((short)x->path, 0);
    eventcontext_begin(class_loading, variant_construction, nullptr, jpatcher_get_toppatcher(p));
    object_method(owner, gensym("pupdate"), owner, patcher);
    eventcontext_end();
    path_setdefault(saved, 0);
}

extern "C" void jpatcher_filechanged(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    t_object* owner = x->box ? x->box : x->assoc;
    if (!owner)
        return;
    t_jpatcher* top = as_patcher(jpatcher_get_toppatcher(p));
    if (!top)
        top = x;
    // The owner may free this patcher when it reloads, the top-level one too
    // when it owns that without a box: the patcher-id table tells whether the
    // top-level patcher is still there (ids are never used twice).
    t_symbol* topid = jpatcher_getpatcherid(&top->ob);
    jpatcher_pupdate(p, owner, p);
    if (!topid || jpatcher_frompatcherid(topid) != &top->ob)
        return;
    if (top->dependencylist) {
        object_free(top->dependencylist);
        top->dependencylist = nullptr;
    }
    object_notify(top, gensym("pupdate"), nullptr);
}

// Bit 15 of a path ID marks a folder of the search path; positive IDs are
// inside collectives, which never change on disk.
extern "C" void jpatcher_watchfile(t_object* p, const char* name, short path)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !name)
        return;
    if (x->filewatcher) {
        t_filewatcherclient* c = as_client(x->filewatcher);
        if (!c || !c->manager || c->manager->key != filewatchermanager_key(path, name)) {
            object_free(x->filewatcher);
            x->filewatcher = nullptr;
        }
    }
    if (!x->filewatcher && (path & 0x8000))
        x->filewatcher = filewatcherclient_new(p, path, name);
    if (x->filewatcher)
        filewatcherclient_start(x->filewatcher);
}

// For tests: the manager a client shares, and how many managers exist.
extern "C" t_object* filewatcherclient_getmanager(t_object* client)
{
    t_filewatcherclient* c = as_client(client);
    return c && c->manager ? &c->manager->ob : nullptr;
}

extern "C" long filewatchermanager_count(void)
{
    return s_managers ? (long)hashtab_getsize(s_managers) : 0;
}

extern "C" void* filewatchermanager_getwatcher(t_object* manager)
{
    return manager ? reinterpret_cast<t_filewatchermanager*>(manager)->watcher : nullptr;
}
