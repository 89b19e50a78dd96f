// registry.cpp: objects registered under names in name spaces, the clients
// attached to them, subscriptions to names nobody has registered yet, object
// reference counts, and notification. Registration state lives in the tables
// here and is mirrored in each object's fast record, which is what lookups by
// pointer read.

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "kernel/app_hooks.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "object/registry_internal.h"

t_hashtab* _reg_object_subscription = nullptr;

// Registrations of objects without an obex (see registry_bare_count).
std::atomic<long> g_registry_bare_registrations{0};

// A client table a registration replaced as it grew.
struct reg_retired {
    t_hashtab* table;
    reg_retired* next;
};

namespace {

// Interned on first use so the registry works for callers that run before
// obex_init has looked anything up.
struct RegistrySymbols {
    t_symbol* empty = gensym("");
    t_symbol* nobox = gensym("nobox");
    t_symbol* box = gensym("box");
    t_symbol* brelix = gensym("brelix");
    t_symbol* notify = gensym("notify");
    t_symbol* free_ = gensym("free");
    t_symbol* newcopy = gensym("newcopy");
    t_symbol* subscribe_attach = gensym("subscribe_attach");
    t_symbol* long_ = gensym("long");
};

const RegistrySymbols& syms()
{
    static const RegistrySymbols s;
    return s;
}

t_class* s_reg_object_class = nullptr;
t_class* s_reg_object_pmap_class = nullptr;
t_class* s_reg_object_subscription_entry_class = nullptr;
t_class* s_reg_object_subscriber_class = nullptr;

// Unique names: the serial, and the names released for reuse.
std::atomic<t_atom_long> _object_uid{0};
t_linklist* _unique_symbol_pool = nullptr;
t_systhread_mutex _unique_symbol_lock = nullptr;

// The pool only hands names out again once this many wait, so that a name
// just released is not at once given to someone else.
const t_atom_long kUniquePoolReuseAbove = 10000;

// A handful of clients is the common case; the snapshot of them taken for a
// notification stays on the stack up to this many.
const long kClientSnapshot = 16;

// Registry changes share the global timer region with the scheduler; it is
// recursive, so notify and free methods called from inside may register too.
struct GlobalRegion {
    GlobalRegion() { critical_enter(0); }
    ~GlobalRegion() { critical_exit(0); }
    GlobalRegion(const GlobalRegion&) = delete;
    GlobalRegion& operator=(const GlobalRegion&) = delete;
};

bool object_isvalid(const void* x)
{
    return x && ((const t_object*)x)->magic == KIV_OBJECT_MAGIC;
}

t_atom_long fast_flags(const t_obex_fast* fast)
{
    return __atomic_load_n(&fast->flags, __ATOMIC_ACQUIRE);
}

bool fast_registered(const t_obex_fast* fast)
{
    return fast && (fast_flags(fast) & OBEX_FLAG_REGISTERED) && fast->reg_namespace &&
           fast->reg_name;
}

const char* classname_text(void* x) { return x ? object_classname(x)->name : ""; }

long namespace_slots(t_symbol* name_space)
{
    const RegistrySymbols& s = syms();
    return name_space == s.box || name_space == s.nobox || name_space == s.brelix ? 1999 : 59;
}

// The table of a name space; with make, one is made on first use.
t_hashtab* namespace_table(t_symbol* name_space, bool make)
{
    if (!name_space || name_space == syms().empty || !_reg_object_namespace)
        return nullptr;
    t_object* found = nullptr;
    if (hashtab_lookup(_reg_object_namespace, name_space, &found) == 0 && found)
        return (t_hashtab*)found;
    if (!make)
        return nullptr;
    // Two threads making the same name space at once would have the second
    // table replace, and so free, the first one while it is in use.
    GlobalRegion region;
    if (hashtab_lookup(_reg_object_namespace, name_space, &found) == 0 && found)
        return (t_hashtab*)found;
    t_hashtab* table = hashtab_new(namespace_slots(name_space));
    if (!table)
        return nullptr;
    if (hashtab_store(_reg_object_namespace, name_space, (t_object*)table) != 0) {
        object_free(table);
        return nullptr;
    }
    return table;
}

t_reg_object* registration_in(t_hashtab* table, t_symbol* name)
{
    t_object* found = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &found) != 0)
        return nullptr;
    return (t_reg_object*)found;
}

t_reg_object* registration_of(t_symbol* name_space, t_symbol* name)
{
    return registration_in(namespace_table(name_space, false), name);
}

// The registration an object's fast record names, when it is really that
// object's.
t_reg_object* registration_by_fast(void* x, const t_obex_fast* fast)
{
    if (!fast_registered(fast))
        return nullptr;
    t_reg_object* r = registration_of(fast->reg_namespace, fast->reg_name);
    return r && r->object == (t_object*)x ? r : nullptr;
}

// The name space and name an object is registered under. An object without
// an obex has no fast record to hold them; the pointer map, which knows every
// registered object by pointer, answers for it instead.
bool registered_names(void* x, const t_obex_fast* fast, t_symbol** name_space, t_symbol** name)
{
    if (fast) {
        if (!fast_registered(fast))
            return false;
        *name_space = fast->reg_namespace;
        *name = fast->reg_name;
        return true;
    }
    if (!x || g_registry_bare_registrations.load(std::memory_order_acquire) <= 0 ||
        !_reg_object_pointermap)
        return false;
    t_object* found = nullptr;
    if (hashtab_lookup(_reg_object_pointermap, (t_symbol*)x, &found) != 0 || !found)
        return false;
    auto* pmap = (t_reg_object_pmap*)found;
    t_reg_object* r = registration_of(pmap->name_space, pmap->name);
    if (pmap->object != (t_object*)x || !r || r->object != (t_object*)x)
        return false;
    *name_space = pmap->name_space;
    *name = pmap->name;
    return true;
}

// The client's notify method, looked up once and then kept in its fast
// record. Clients without an obex are looked up every time.
method notify_method_of(t_object* client)
{
    t_obex_fast* fast = object_obex_fast(client);
    if (fast) {
        method cached = __atomic_load_n(&fast->notify, __ATOMIC_ACQUIRE);
        if (cached != OBEX_NOTIFY_UNKNOWN)
            return cached;
    }
    method m = object_getmethod(client, syms().notify);
    if (m == (method)method_false)
        m = nullptr;
    if (fast)
        __atomic_store_n(&fast->notify, m, __ATOMIC_RELEASE);
    return m;
}

void notify_client(void* client, t_symbol* sender_name, t_symbol* msg, void* sender, void* data)
{
    t_object* c = (t_object*)client;
    if (!object_isvalid(c))
        return;
    method m = notify_method_of(c);
    if (!m)
        return;
    void* const words[8] = {sender_name, msg, sender, data, nullptr, nullptr, nullptr, nullptr};
    object_call_words(m, c, words);
}

// The keys of a table, on the stack while they fit, for walks whose callees
// may change the table.
struct KeySnapshot {
    explicit KeySnapshot(t_hashtab* table)
    {
        if (!table)
            return;
        keys = local;
        count = kClientSnapshot;
        if (hashtab_getsize(table) > kClientSnapshot) {
            keys = nullptr;
            count = 0;
        }
        if (hashtab_getkeys(table, &count, &keys) != 0) {
            count = 0;
            if (keys == local)
                keys = nullptr;
        }
    }
    ~KeySnapshot()
    {
        if (keys && keys != local)
            sysmem_freeptr(keys);
    }
    KeySnapshot(const KeySnapshot&) = delete;
    KeySnapshot& operator=(const KeySnapshot&) = delete;

    t_symbol* local[kClientSnapshot] = {};
    t_symbol** keys = nullptr;
    long count = 0;
};

bool table_has(t_hashtab* table, void* key)
{
    t_object* found = nullptr;
    return table && hashtab_lookup(table, (t_symbol*)key, &found) == 0;
}

// A table of clients starts at 13 slots, as most objects have a handful;
// one that a patcher's thousands of parameters attach to is walked for
// every attach and every notification, so it is made again four times as
// large whenever it holds four clients a slot. The table it replaces is
// kept until the registration goes: a notification on another thread may
// still be walking it.
const long kClientSlots = 13;

// Inside the global region; size is the entries the table holds.
t_hashtab* table_grown(t_hashtab* table, t_atom_long size, reg_retired** retired)
{
    if (size <= 4 * table->slotcount)
        return table;
    t_hashtab* bigger = hashtab_new(4 * table->slotcount + 1);
    auto* keep = (reg_retired*)sysmem_newptr(sizeof(reg_retired));
    long count = 0;
    t_symbol** keys = nullptr;
    if (!bigger || !keep || hashtab_getkeys(table, &count, &keys) != 0) {
        if (bigger)
            object_free(bigger);
        if (keep)
            sysmem_freeptr(keep);
        return table;
    }
    hashtab_flags(bigger, hashtab_getflags(table));
    bool whole = true;
    for (long i = 0; i < count && whole; i++) {
        t_object* value = nullptr;
        long flags = 0;
        whole = hashtab_lookupflags(table, keys[i], &value, &flags) == 0 &&
                hashtab_storeflags(bigger, keys[i], value, flags) == 0;
    }
    if (keys)
        sysmem_freeptr(keys);
    if (!whole) {
        hashtab_chuck(bigger);
        sysmem_freeptr(keep);
        return table;
    }
    keep->table = table;
    keep->next = *retired;
    *retired = keep;
    return bigger;
}

// The old tables go with their registration; their values are the current
// table's to release.
void retired_free(reg_retired** retired)
{
    while (reg_retired* r = *retired) {
        *retired = r->next;
        hashtab_chuck(r->table);
        sysmem_freeptr(r);
    }
}

// A client lists each server once, so the one to take out is looked for
// from both ends at once: clients let go of their servers in the order they
// took them or the reverse, and either way the look stops at once, where a
// walk from the head crossed a hub's thousands of members for each.
t_llelem* server_elem(t_linklist* list, void* server)
{
    for (t_llelem *a = list->head, *b = list->tail; a && b; a = a->next, b = b->prev) {
        if (a->thing == server)
            return a;
        if (b->thing == server)
            return b;
        if (a == b || a->next == b)
            break;
    }
    return nullptr;
}

// The server list of a client: none, the server itself, or from two on a
// linklist that does not own them.
bool server_add(void* client, void* server)
{
    if (!object_obex_enforce(client))
        return false;
    t_obex_fast* fast = object_obex_fast(client);
    if (!fast)
        return false;
    if (fast->servercount <= 0) {
        fast->servers = server;
        fast->servercount = 1;
        return true;
    }
    if (fast->servercount == 1) {
        t_linklist* list = linklist_new();
        if (!list)
            return false;
        linklist_flags(list, OBJ_FLAG_REF);
        if (linklist_append(list, fast->servers) < 0 || linklist_append(list, server) < 0) {
            object_free(list);
            return false;
        }
        fast->servers = list;
        fast->servercount = 2;
        return true;
    }
    if (linklist_append((t_linklist*)fast->servers, server) < 0)
        return false;
    fast->servercount++;
    return true;
}

t_hashtab* subscription_names(t_symbol* name_space, bool make)
{
    if (!_reg_object_subscription) {
        if (!make)
            return nullptr;
        _reg_object_subscription = hashtab_new(59);
        if (!_reg_object_subscription)
            return nullptr;
    }
    t_object* found = nullptr;
    if (hashtab_lookup(_reg_object_subscription, name_space, &found) == 0 && found)
        return (t_hashtab*)found;
    if (!make)
        return nullptr;
    t_hashtab* names = hashtab_new(59);
    if (!names)
        return nullptr;
    if (hashtab_store(_reg_object_subscription, name_space, (t_object*)names) != 0) {
        object_free(names);
        return nullptr;
    }
    return names;
}

t_reg_object_subscription_entry* subscription_entry(t_symbol* name_space, t_symbol* name,
                                                    bool make)
{
    t_hashtab* names = subscription_names(name_space, make);
    if (!names)
        return nullptr;
    t_object* found = nullptr;
    if (hashtab_lookup(names, name, &found) == 0 && found)
        return (t_reg_object_subscription_entry*)found;
    if (!make || !s_reg_object_subscription_entry_class)
        return nullptr;
    auto* entry =
        (t_reg_object_subscription_entry*)object_alloc(s_reg_object_subscription_entry_class);
    if (!entry)
        return nullptr;
    entry->name_space = name_space;
    entry->name = name;
    entry->retired = nullptr;
    entry->subscribercount = 0;
    entry->subscribers = hashtab_new(kClientSlots);
    if (!entry->subscribers || hashtab_store(names, name, (t_object*)entry) != 0) {
        object_free(entry);
        return nullptr;
    }
    return entry;
}

// Attaches the subscribers waiting for a newly registered name whose class
// filter lets the new object through.
void subscriptions_attach(t_symbol* name_space, t_symbol* name, t_object* x)
{
    t_reg_object_subscription_entry* entry = subscription_entry(name_space, name, false);
    if (!entry || !entry->subscribers || entry->subscribercount <= 0)
        return;
    t_symbol* classname = object_classname(x);
    KeySnapshot clients(entry->subscribers);
    for (long i = 0; i < clients.count; i++) {
        t_object* found = nullptr;
        if (hashtab_lookup(entry->subscribers, clients.keys[i], &found) != 0 || !found)
            continue;
        auto* sub = (t_reg_object_subscriber*)found;
        if (!sub->classname || sub->classname == syms().empty || sub->classname == classname)
            object_attach(sub->name_space, sub->name, sub->client);
    }
    object_notify(x, syms().subscribe_attach, x);
}

void unique_symbol_release(t_symbol* name)
{
    // Makes the mutex on the first release, exactly once, and locks it.
    systhread_mutex_newlock(&_unique_symbol_lock, 0);
    if (!_unique_symbol_pool) {
        _unique_symbol_pool = linklist_new();
        if (_unique_symbol_pool)
            linklist_flags(_unique_symbol_pool, OBJ_FLAG_DATA);
    }
    if (_unique_symbol_pool)
        linklist_append(_unique_symbol_pool, name);
    systhread_mutex_unlock(_unique_symbol_lock);
    if (app_hooks::kiv_debugsetting())
        post("object_unregister: slating unique sym %s for reuse", name->name);
}

// ---- the registry's classes ----

void reg_object_free(t_reg_object* x)
{
    GlobalRegion region;
    if (x->clients)
        object_free(x->clients);
    x->clients = nullptr;
    retired_free(&x->retired);
}

void reg_object_subscription_entry_free(t_reg_object_subscription_entry* x)
{
    if (x->subscribers)
        object_free(x->subscribers);
    x->subscribers = nullptr;
    retired_free(&x->retired);
}

t_class* registry_class(const char* name, method mfree, long size)
{
    t_class* c = class_new(name, nullptr, mfree, size, nullptr, 0);
    if (c)
        class_register(syms().nobox, c);
    return c;
}

}  // namespace

// ---- registering ----

// What a caller may do with its pointer afterwards: a result other than the
// object given means that object is gone, unless it was registered before
// and still is (under its old name, or in another name space). So a null
// result never leaves the caller an object of its own to free, whichever
// way the registration failed.
extern "C" KIV_API void* object_register(t_symbol* name_space, t_symbol* s, void* x)
{
    if (!x)
        return nullptr;
    const RegistrySymbols& sym = syms();
    if (!object_obex_enforce(x))
        cpost("trying to register object, but no obex pointer\n");
    if (s == sym.empty) {
        object_unregister(x);
        return x;
    }
    if (!s)
        s = symbol_unique();
    if (!name_space)
        name_space = sym.nobox;
    if (app_hooks::kiv_debugsetting())
        post("registering: %s in %p", s->name, (void*)name_space);

    t_object* object = (t_object*)x;
    t_hashtab* table = namespace_table(name_space, true);
    if (!table) {
        t_symbol* held_space = nullptr;
        t_symbol* held_name = nullptr;
        if (!registered_names(object, object_obex_fast(object), &held_space, &held_name))
            object_free(object);
        return nullptr;
    }

    {
        GlobalRegion region;
        bool still_registered = false;
        t_obex_fast* fast = object_obex_fast(object);
        t_symbol* old_space = nullptr;
        t_symbol* old_name = nullptr;
        if (registered_names(object, fast, &old_space, &old_name)) {
            if (old_space != name_space) {
                error("object_register: object already registered in %s, cannot reregister in %s",
                      old_space->name, name_space->name);
                return nullptr;
            }
            if (old_name == s) {
                t_reg_object* mine = registration_in(table, s);
                if (mine && mine->object == object) {
                    object_retain(object);
                    mine->refcount++;
                    return object;
                }
            } else {
                still_registered = object_unregister(object) != 0;
            }
        }

        if (t_reg_object* taken = registration_in(table, s)) {
            if (object_classname(object) != object_classname(taken->object)) {
                // Still registered under its old name, it is someone's yet.
                if (!still_registered)
                    object_free(object);
                return nullptr;
            }
            t_object* result = taken->object;
            if (object != result && !still_registered)
                object_free(object);
            object_retain(result);
            taken->refcount++;
            return result;
        }

        if (still_registered) {
            // The old name still holds references to this object, so the new
            // name gets a copy of its own.
            object = (t_object*)object_method(object, sym.newcopy);
            if (!object)
                return nullptr;
            if (!object_obex_enforce(object))
                cpost("trying to register object, but no obex pointer\n");
        }

        auto* r = s_reg_object_class ? (t_reg_object*)object_alloc(s_reg_object_class) : nullptr;
        if (!r)
            return object;
        r->name = s;
        r->object = object;
        r->refcount = 1;
        r->clients = nullptr;
        r->clientcount = 0;
        r->retired = nullptr;
        if (hashtab_store(table, s, (t_object*)r) != 0) {
            object_free(r);
            return object;
        }

        // The names go in before the flag, so that a reader without the lock
        // that sees the flag also sees them.
        if ((fast = object_obex_fast(object)) != nullptr) {
            fast->reg_namespace = name_space;
            fast->reg_name = s;
            object_obex_registered_set(object, 1);
        }

        auto* pmap = s_reg_object_pmap_class
                         ? (t_reg_object_pmap*)object_alloc(s_reg_object_pmap_class)
                         : nullptr;
        if (pmap) {
            pmap->object = object;
            pmap->name = s;
            pmap->name_space = name_space;
            if (hashtab_store(_reg_object_pointermap, (t_symbol*)object, (t_object*)pmap) != 0) {
                object_free(pmap);
                pmap = nullptr;
            }
        }
        if (!pmap)
            error("object_register: could not create pointer map object for %s", s->name);
        if (!fast) {
            // The pointer map is all that can find this object again when it
            // is freed; without an entry there its name would outlive it.
            if (!pmap) {
                hashtab_delete(table, s);
                if (!still_registered)
                    object_free(object);
                return nullptr;
            }
            g_registry_bare_registrations.fetch_add(1, std::memory_order_acq_rel);
        }
    }

    subscriptions_attach(name_space, s, object);
    return object;
}

extern "C" KIV_API t_kiv_err object_unregister(void* x)
{
    t_object* object = (t_object*)x;
    long canfree = object_canfree(object);
    t_obex_fast* fast = object_obex_fast(object);
    bool was_registered = false;
    t_kiv_err result = 0;
    t_symbol* name_space = nullptr;
    t_symbol* name = nullptr;

    if (registered_names(object, fast, &name_space, &name)) {
        GlobalRegion region;
        t_hashtab* table = nullptr;
        t_reg_object* r = nullptr;
        // Read again under the lock: another thread may have moved it since.
        if (registered_names(object, fast, &name_space, &name)) {
            table = namespace_table(name_space, false);
            r = registration_in(table, name);
        }
        if (r && r->object == object) {
            was_registered = true;
            if (r->refcount < 2) {
                r->refcount = 0;
                canfree = 1;
            } else if (fast) {
                canfree = object_release_canfree(object);
            } else {
                // Without an obex there are no references to drop, only the
                // registrations to count down.
                r->refcount--;
                canfree = 0;
            }
            if (app_hooks::kiv_debugsetting())
                post("unregistering: %s in %p. ref count now %d", name->name, (void*)name_space,
                     (int)r->refcount);
            if (r->refcount <= 0) {
                object_notify(object, syms().free_, nullptr);
                // The clients may have detached while they heard "free".
                if (r->clients) {
                    KeySnapshot clients(r->clients);
                    for (long i = 0; i < clients.count; i++)
                        object_detach_removeserver(clients.keys[i], object);
                }
                object_obex_has_clients_set(object, 0);
                object_obex_registered_set(object, 0);
                if (fast) {
                    fast->reg_namespace = nullptr;
                    fast->reg_name = nullptr;
                } else {
                    g_registry_bare_registrations.fetch_sub(1, std::memory_order_acq_rel);
                }
                hashtab_delete(_reg_object_pointermap, (t_symbol*)object);
                hashtab_delete(table, name);
                if (symbol_is_unique(name))
                    unique_symbol_release(name);
            } else {
                result = -1;
            }
        }
    }

    if (!was_registered && canfree && fast &&
        (fast_flags(fast) & OBEX_FLAG_AUTOSTIMULATE))
        object_notify(object, syms().free_, nullptr);
    return result;
}

extern "C" KIV_API void* object_findregistered(t_symbol* name_space, t_symbol* s)
{
    if (!s || s == syms().empty)
        return nullptr;
    t_reg_object* r = registration_of(name_space, s);
    return r ? r->object : nullptr;
}

extern "C" KIV_API t_kiv_err object_findregisteredbyptr(t_symbol** name_space, t_symbol** s,
                                                        void* x)
{
    if (!s || !x)
        return -1;
    t_symbol* space = nullptr;
    t_symbol* name = nullptr;
    if (!registered_names(x, object_obex_fast(x), &space, &name))
        return -1;
    if (name_space)
        *name_space = space;
    *s = name;
    return 0;
}

extern "C" KIV_API t_kiv_err object_register_getnames(t_symbol* name_space, long* namecount,
                                                      t_symbol*** names)
{
    t_hashtab* table = namespace_table(name_space, true);
    if (!table)
        return -1;
    return hashtab_getkeys(table, namecount, names);
}

extern "C" KIV_API t_hashtab* reg_object_namespace_lookup(t_symbol* name_space)
{
    return namespace_table(name_space, false);
}

// ---- clients ----

extern "C" KIV_API void* object_attach(t_symbol* name_space, t_symbol* s, void* x)
{
    if (!x)
        return nullptr;
    t_reg_object* r = registration_of(name_space, s);
    if (!r)
        return nullptr;
    t_object* object = r->object;
    if (x == object) {
        object_obex_autostimulate_set(object, 1);
        return object;
    }
    object_obex_has_clients_set(object, 1);
    GlobalRegion region;
    if (!r->clients) {
        r->clients = hashtab_new(kClientSlots);
        if (!r->clients)
            return nullptr;
        hashtab_flags(r->clients, OBJ_FLAG_REF);
    }
    if (table_has(r->clients, x)) {
        if (app_hooks::kiv_debugsetting())
            post("object_attach: object %p is already attached to object %p", x, (void*)object);
        return object;
    }
    if (hashtab_storeflags(r->clients, (t_symbol*)x, (t_object*)x, OBJ_FLAG_REF) != 0)
        return nullptr;
    // A client the object cannot find again when it is freed must not stay
    // in the table, where it would be notified after it is gone.
    if (!server_add(x, object)) {
        hashtab_chuckkey(r->clients, (t_symbol*)x);
        return nullptr;
    }
    r->clientcount++;
    __atomic_store_n(&r->clients, table_grown(r->clients, r->clientcount, &r->retired),
                     __ATOMIC_RELEASE);
    return object;
}

extern "C" KIV_API t_kiv_err object_detach(t_symbol* name_space, t_symbol* s, void* x)
{
    if (!x)
        return -1;
    t_reg_object* r = registration_of(name_space, s);
    if (!r)
        return -1;
    t_object* object = r->object;
    if (x == object) {
        object_obex_autostimulate_set(object, 0);
        return 0;
    }
    if (!r->clients) {
        object_obex_has_clients_set(object, 0);
        return -1;
    }
    GlobalRegion region;
    bool attached = table_has(r->clients, x);
    hashtab_chuckkey(r->clients, (t_symbol*)x);
    if (attached && r->clientcount > 0)
        r->clientcount--;
    if (r->clientcount <= 0)
        object_obex_has_clients_set(object, 0);
    if (attached)
        object_detach_removeserver(x, object);
    else if (app_hooks::kiv_debugsetting())
        post("object_detach: object %p wasn't attached to object %p", x, (void*)object);
    return 0;
}

extern "C" long object_detach_removeserver(void* client, void* server)
{
    t_obex_fast* fast = object_obex_fast(client);
    if (!fast || fast->servercount <= 0)
        return -1;
    if (fast->servercount == 1) {
        if (fast->servers != server)
            return -1;
        fast->servers = nullptr;
        fast->servercount = 0;
        return 0;
    }
    auto* list = (t_linklist*)fast->servers;
    t_llelem* e = server_elem(list, server);
    if (!e || linklist_chuckptr(list, e) < 0)
        return -1;
    if (fast->servercount == 2) {
        fast->servers = linklist_getindex(list, 0);
        object_free(list);
    }
    fast->servercount--;
    return 0;
}

extern "C" KIV_API t_kiv_err object_attach_byptr(void* x, void* registered)
{
    t_symbol* name_space = nullptr;
    t_symbol* name = nullptr;
    if (!registered || !registered_names(registered, object_obex_fast(registered), &name_space,
                                         &name)) {
        error("object_attach_byptr: %s is not registered. trying to attach %s",
              classname_text(registered), classname_text(x));
        return -1;
    }
    return object_attach(name_space, name, x) ? 0 : -1;
}

extern "C" KIV_API t_kiv_err object_detach_byptr(void* x, void* registered)
{
    t_symbol* name_space = nullptr;
    t_symbol* name = nullptr;
    if (!registered ||
        !registered_names(registered, object_obex_fast(registered), &name_space, &name))
        return -1;
    object_detach(name_space, name, x);
    return 0;
}

extern "C" KIV_API t_kiv_err object_attach_byptr_register(void* x, void* object_to_attach,
                                                          t_symbol* reg_name_space)
{
    if (!x || !object_to_attach)
        return -1;
    void* registered = object_to_attach;
    t_symbol* name_space = nullptr;
    t_symbol* name = nullptr;
    if (!registered_names(object_to_attach, object_obex_fast(object_to_attach), &name_space,
                          &name))
        registered = object_register(reg_name_space, nullptr, object_to_attach);
    if (!registered)
        return -1;
    return object_attach_byptr(x, registered);
}

extern "C" KIV_API void* object_subscribe(t_symbol* name_space, t_symbol* s,
                                          t_symbol* classname, void* x)
{
    if (!x)
        return nullptr;
    // The client's obex counts its subscriptions so that freeing it ends
    // them; a client that cannot have one could never be attached anyway,
    // and would be called after it is gone.
    if (!object_obex_enforce(x))
        return nullptr;
    t_reg_object_subscription_entry* entry = subscription_entry(name_space, s, true);
    if (!entry || !entry->subscribers || table_has(entry->subscribers, x))
        return nullptr;
    auto* sub = s_reg_object_subscriber_class
                    ? (t_reg_object_subscriber*)object_alloc(s_reg_object_subscriber_class)
                    : nullptr;
    if (!sub)
        return nullptr;
    sub->name_space = name_space;
    sub->name = s;
    sub->classname = classname;
    sub->client = (t_object*)x;
    if (hashtab_store(entry->subscribers, (t_symbol*)x, (t_object*)sub) != 0) {
        object_free(sub);
        return nullptr;
    }
    {
        GlobalRegion region;
        entry->subscribercount++;
        __atomic_store_n(&entry->subscribers,
                         table_grown(entry->subscribers, entry->subscribercount, &entry->retired),
                         __ATOMIC_RELEASE);
    }
    if (t_obex_fast* fast = object_obex_fast(x))
        fast->subscriptions++;
    void* found = object_attach(name_space, s, x);
    if (found)
        object_notify_specific(found, syms().subscribe_attach, found, x);
    return found;
}

extern "C" KIV_API t_kiv_err object_unsubscribe(t_symbol* name_space, t_symbol* s, t_symbol*,
                                                void* x)
{
    if (!x)
        return -1;
    // Only an entry that exists can hold the client; one made here would
    // stay behind empty.
    t_reg_object_subscription_entry* entry = subscription_entry(name_space, s, false);
    if (!entry || !table_has(entry->subscribers, x))
        return -1;
    hashtab_delete(entry->subscribers, (t_symbol*)x);
    if (entry->subscribercount > 0)
        entry->subscribercount--;
    if (t_obex_fast* fast = object_obex_fast(x))
        if (fast->subscriptions > 0)
            fast->subscriptions--;
    object_detach(name_space, s, x);
    if (entry->subscribercount <= 0)
        if (t_hashtab* names = subscription_names(name_space, false))
            hashtab_delete(names, s);
    return 0;
}

extern "C" void object_subscriptions_remove(void* client)
{
    t_obex_fast* fast = object_obex_fast(client);
    if (!fast || fast->subscriptions <= 0 || !_reg_object_subscription)
        return;
    KeySnapshot spaces(_reg_object_subscription);
    for (long i = 0; i < spaces.count && fast->subscriptions > 0; i++) {
        t_hashtab* names = subscription_names(spaces.keys[i], false);
        if (!names)
            continue;
        KeySnapshot waited(names);
        for (long j = 0; j < waited.count && fast->subscriptions > 0; j++) {
            t_reg_object_subscription_entry* entry =
                subscription_entry(spaces.keys[i], waited.keys[j], false);
            if (entry && table_has(entry->subscribers, client))
                object_unsubscribe(spaces.keys[i], waited.keys[j], nullptr, client);
        }
    }
    fast->subscriptions = 0;
}

// ---- notification ----

extern "C" KIV_API t_kiv_err object_notify(void* x, t_symbol* s, void* data)
{
    if (!object_isvalid(x))
        return -1;
    t_obex_fast* fast = object_obex_fast(x);
    if (!fast)
        return 0;
    t_atom_long flags = fast_flags(fast);
    if (flags & OBEX_FLAG_AUTOSTIMULATE)
        notify_client(x, fast->reg_name, s, x, data);

    if (flags & OBEX_FLAG_HASCLIENTS) {
        t_reg_object* r = registration_by_fast(x, fast);
        if (r && r->clients) {
            // A client's notify may detach clients, free them or unregister
            // the sender, so each one is checked again before it is called.
            KeySnapshot clients(r->clients);
            for (long i = 0; i < clients.count; i++) {
                t_reg_object* now = registration_by_fast(x, object_obex_fast(x));
                if (!now || !table_has(now->clients, clients.keys[i]))
                    continue;
                notify_client(clients.keys[i], now->name, s, x, data);
            }
        }
    }

    t_class* c = object_class_of(x);
    if (class_is_box(c) && !class_is_ui(c)) {
        t_obex_fast* now = object_obex_fast(x);
        t_object* box = now ? now->box : nullptr;
        if (box && box != (t_object*)x)
            object_notify(box, s, data);
    }
    return 0;
}

extern "C" long object_notify_specific(void* x, t_symbol* s, void* data, void* client)
{
    if (!object_isvalid(x))
        return -1;
    t_obex_fast* fast = object_obex_fast(x);
    if (!fast)
        return 0;
    notify_client(client, fast_registered(fast) ? fast->reg_name : nullptr, s, x, data);
    return 0;
}

// ---- reference counts ----

extern "C" KIV_API t_kiv_err object_retain(t_object* x)
{
    if (!x || !object_obex_enforce(x))
        return -1;
    t_obex_fast* fast = object_obex_fast(x);
    if (!fast)
        return -1;
    fast->refcount.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

extern "C" long object_release_canfree(t_object* x)
{
    t_obex_fast* fast = object_obex_fast(x);
    if (!fast)
        return 1;
    int32_t now = fast->refcount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (now > 0) {
        object_decrement_registered(x);
        return 0;
    }
    return 1;
}

extern "C" long object_canfree(t_object* x)
{
    t_obex_fast* fast = object_obex_fast(x);
    return !fast || fast->refcount.load(std::memory_order_acquire) <= 0 ? 1 : 0;
}

extern "C" long object_decrement_registered(t_object* x)
{
    t_obex_fast* fast = object_obex_fast(x);
    if (!fast_registered(fast))
        return 0;
    GlobalRegion region;
    t_reg_object* r = registration_by_fast(x, fast);
    if (r && r->refcount > 1) {
        r->refcount--;
        if (app_hooks::kiv_debugsetting())
            post("decrementing: %s in %p. ref count now %d", r->name->name,
                 (void*)fast->reg_namespace, (int)r->refcount);
    }
    return 0;
}

// ---- unique names ----

extern "C" KIV_API t_symbol* symbol_unique(void)
{
    // The lock is made with the pool, so without it there is nothing to reuse.
    if (t_systhread_mutex lock = __atomic_load_n(&_unique_symbol_lock, __ATOMIC_ACQUIRE)) {
        t_symbol* reused = nullptr;
        systhread_mutex_lock(lock);
        if (_unique_symbol_pool && linklist_getsize(_unique_symbol_pool) > kUniquePoolReuseAbove) {
            reused = (t_symbol*)linklist_getindex(_unique_symbol_pool, 0);
            linklist_chuckindex(_unique_symbol_pool, 0);
        }
        systhread_mutex_unlock(lock);
        if (reused) {
            if (app_hooks::kiv_debugsetting())
                post("symbol_unique: reusing %s", reused->name);
            return reused;
        }
    }
    t_atom_long serial = _object_uid.fetch_add(1, std::memory_order_relaxed) + 1;
    // A negative draw would print a sign and break the nine digits.
    long random = rerand() % 1000;
    if (random < 0)
        random += 1000;
    char text[48];
    snprintf(text, sizeof text, "u%03ld%06lld", random, (long long)serial);
    return gensym(text);
}

extern "C" long symbol_is_unique(t_symbol* s)
{
    if (!s || !s->name || s->name[0] != 'u')
        return 0;
    const char* digits = s->name + 1;
    for (int i = 0; i < 9; i++)
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
    return digits[9] == 0 ? 1 : 0;
}

// ---- start-up ----

extern "C" void reg_object_init(void)
{
    if (!s_reg_object_class) {
        t_class* c = class_new("reg_object", nullptr, (method)reg_object_free,
                               (long)sizeof(t_reg_object), nullptr, 0);
        if (c) {
            // Readable for diagnostics, hidden from users.
            if (t_object* attr = attr_offset_new(
                    "refcount", syms().long_, ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr,
                    nullptr, (long)offsetof(t_reg_object, refcount)))
                class_addattr(c, attr);
            class_register(syms().nobox, c);
        }
        s_reg_object_class = c;
    }
    if (!s_reg_object_pmap_class)
        s_reg_object_pmap_class =
            registry_class("reg_object_pmap", nullptr, (long)sizeof(t_reg_object_pmap));
    if (!s_reg_object_subscription_entry_class)
        s_reg_object_subscription_entry_class =
            registry_class("reg_object_subscription_entry",
                           (method)reg_object_subscription_entry_free,
                           (long)sizeof(t_reg_object_subscription_entry));
    if (!s_reg_object_subscriber_class)
        s_reg_object_subscriber_class = registry_class(
            "reg_object_subscriber", nullptr, (long)sizeof(t_reg_object_subscriber));
}
