// obex.cpp: the extended object header. Any object can carry a small table of
// named entries; the hot ones are mirrored in a fast record hung on the table
// so that patcher, box and scheduler reads never hash.

#include <climits>
#include <cstdarg>
#include <new>

#include "kernel/app_hooks.h"
#include "kernel/inlets_internal.h"
#include "kernel/post_internal.h"
#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "object/registry_internal.h"

namespace {

struct obex_keys {
    t_symbol* attributes;
    t_symbol* patcher;
    t_symbol* box;
    t_symbol* time;
    t_symbol* scheduler;
    t_symbol* dumpout;
    t_symbol* methods;
    t_symbol* sticky_method;
    t_symbol* all;
};

// Interned on first use rather than at start-up, so the store works for
// callers that run before obex_init.
const obex_keys& keys()
{
    static const obex_keys k = {gensym("attributes"), gensym("#P"),       gensym("#B"),
                                gensym("time"),       gensym("#S"),       gensym("dumpout"),
                                gensym("methods"),    gensym("sticky_method"), gensym("all")};
    return k;
}

t_class* class_of(void* x) { return object_class_of(x); }

bool is_fast_only(t_symbol* key)
{
    const obex_keys& k = keys();
    return key == k.patcher || key == k.box || key == k.scheduler;
}

// The fast field for a key, or null for keys that live only in the table.
t_object** fast_field(t_obex_fast* fast, t_symbol* key)
{
    const obex_keys& k = keys();
    if (key == k.attributes)
        return &fast->attributes;
    if (key == k.patcher)
        return &fast->patcher;
    if (key == k.box)
        return &fast->box;
    if (key == k.time)
        return &fast->time;
    if (key == k.scheduler)
        return &fast->scheduler;
    return nullptr;
}

bool is_fast_key(t_symbol* key)
{
    const obex_keys& k = keys();
    return key == k.attributes || key == k.patcher || key == k.box || key == k.time ||
           key == k.scheduler;
}

void flags_change(t_obex_fast* fast, t_atom_long bit, long on)
{
    if (on)
        __atomic_fetch_or(&fast->flags, bit, __ATOMIC_ACQ_REL);
    else
        __atomic_fetch_and(&fast->flags, ~bit, __ATOMIC_ACQ_REL);
}

t_kiv_err flag_set_enforced(void* x, t_atom_long bit, long on)
{
    if (!object_obex_enforce(x))
        return -1;
    t_obex_fast* fast = object_obex_fast(x);
    if (!fast)
        return -1;
    flags_change(fast, bit, on);
    return 0;
}

// A per-object table of 59 slots kept under key in the obex (stickies,
// methods); made on first use.
t_hashtab* obex_subtable(void* x, t_symbol* key, bool make)
{
    t_object* found = nullptr;
    if (object_obex_lookup(x, key, &found) == 0 && found)
        return (t_hashtab*)found;
    if (!make)
        return nullptr;
    t_hashtab* table = hashtab_new(59);
    if (!table)
        return nullptr;
    if (object_obex_store(x, key, (t_object*)table) != 0) {
        object_free(table);
        return nullptr;
    }
    return table;
}

}  // namespace

extern "C" t_hashtab* obex_new(void)
{
    t_hashtab* obex = hashtab_new(3);
    if (!obex)
        return nullptr;
    void* block = sysmem_newptrclear(sizeof(t_obex_fast));
    if (!block) {
        object_free(obex);
        return nullptr;
    }
    t_obex_fast* fast = new (block) t_obex_fast();
    fast->notify = OBEX_NOTIFY_UNKNOWN;
    fast->refcount.store(1);
    obex->reserved = fast;
    return obex;
}

extern "C" t_class* obex_container_initclass(void)
{
    // Shaped like an inlet so that inlet code can walk past it; it has no
    // header of its own, so it never carries an obex itself.
    static t_class* s_class = [] {
        t_class* c = class_new("obex_container", nullptr, (method)inlet_free,
                               (long)sizeof(t_inlet), nullptr, A_CANT, 0);
        if (c) {
            c->c_noheader = 1;
            class_register(gensym("nobox"), c);
        }
        return c;
    }();
    return s_class;
}

extern "C" KIV_API t_hashtab* object_obex_get(void* x) { return object_obex_of(x); }

extern "C" KIV_API t_kiv_err object_obex_set(void* x, t_hashtab* obex)
{
    t_class* c = class_of(x);
    switch (obex_place_of(c)) {
    case obex_place::none:
        return -1;
    case obex_place::offset:
        // Released: another thread may read it as soon as it is stored.
        __atomic_store_n(obex_offset_word(x, c), obex, __ATOMIC_RELEASE);
        return 0;
    case obex_place::inlets:
        break;
    }
    t_object* owner = (t_object*)x;
    t_inlet* head = (t_inlet*)owner->inlets;
    if (!head) {
        if (!obex)
            return 0;
        t_class* cc = obex_container_initclass();
        head = cc ? (t_inlet*)object_alloc(cc) : nullptr;
        if (!head)
            return -1;
        head->i_owner = owner;
        head->i_next = nullptr;
        __atomic_store_n(&owner->inlets, (struct inlet*)head, __ATOMIC_RELEASE);
    }
    if (!head->i_obex || !obex) {
        __atomic_store_n(&head->i_obex, obex, __ATOMIC_RELEASE);
        return 0;
    }
    error("object_obex_set_sneaky: already existing outlet object %s for %s",
          object_classname(head->i_obex)->name, object_classname(x)->name);
    return -1;
}

extern "C" KIV_API t_hashtab* object_obex_enforce(void* x)
{
    if (t_hashtab* obex = object_obex_get(x))
        return obex;
    if (obex_place_of(class_of(x)) == obex_place::none)
        return nullptr;
    t_hashtab* obex = obex_new();
    if (!obex)
        return nullptr;
    if (object_obex_set(x, obex) != 0) {
        obex_free(obex);
        return nullptr;
    }
    return obex;
}

extern "C" KIV_API t_kiv_err object_obex_lookup(void* x, t_symbol* key, t_object** value)
{
    if (value)
        *value = nullptr;
    t_hashtab* obex = x ? object_obex_get(x) : nullptr;
    if (!obex || !value)
        return -1;
    if (is_fast_key(key)) {
        t_obex_fast* fast = (t_obex_fast*)obex->reserved;
        if (!fast)
            return -1;
        *value = *fast_field(fast, key);
        return 0;
    }
    return hashtab_lookup(obex, key, value);
}

extern "C" KIV_API t_kiv_err object_obex_lookupsym(void* x, t_symbol* key, t_symbol** value)
{
    return object_obex_lookup(x, key, (t_object**)value);
}

extern "C" KIV_API t_kiv_err object_obex_lookuplong(void* x, t_symbol* key, t_atom_long* value)
{
    t_object* word = nullptr;
    t_kiv_err err = object_obex_lookup(x, key, &word);
    if (value)
        *value = (t_atom_long)(t_ptr_int)word;
    return err;
}

extern "C" KIV_API t_kiv_err object_obex_storeflags(void* x, t_symbol* key, t_object* value,
                                                    long flags)
{
    if (!x)
        return -1;
    t_hashtab* obex = object_obex_enforce(x);
    if (!obex)
        return -1;
    t_kiv_err err = 0;
    if (!is_fast_only(key))
        err = hashtab_storeflags(obex, key, value, flags);
    if (err == 0)
        if (t_obex_fast* fast = (t_obex_fast*)obex->reserved)
            if (t_object** field = fast_field(fast, key))
                *field = value;
    return err;
}

extern "C" KIV_API t_kiv_err object_obex_store(void* x, t_symbol* key, t_object* value)
{
    return object_obex_storeflags(x, key, value, 0);
}

extern "C" KIV_API t_kiv_err object_obex_storesym(void* x, t_symbol* key, t_symbol* value)
{
    return object_obex_storeflags(x, key, (t_object*)value, OBJ_FLAG_DATA);
}

extern "C" KIV_API t_kiv_err object_obex_storelong(void* x, t_symbol* key, t_atom_long value)
{
    return object_obex_storeflags(x, key, (t_object*)(t_ptr_int)value, OBJ_FLAG_DATA);
}

extern "C" KIV_API t_kiv_err object_obex_chuck(void* x, t_symbol* key)
{
    t_hashtab* obex = x ? object_obex_get(x) : nullptr;
    if (!obex)
        return -1;
    t_kiv_err err = hashtab_chuckkey(obex, key);
    // The table no longer holds the value, so the cache must not hand it out.
    if (err == 0 && !is_fast_only(key))
        if (t_obex_fast* fast = (t_obex_fast*)obex->reserved)
            if (t_object** field = fast_field(fast, key))
                *field = nullptr;
    return err;
}

extern "C" KIV_API t_kiv_err object_obex_dumpout(void* x, t_symbol* s, long argc, t_atom* argv)
{
    // The outlet takes a 16-bit count; a larger one would wrap.
    if (argc < 0 || argc > SHRT_MAX)
        return -2;
    t_object* outlet = nullptr;
    t_kiv_err err = object_obex_lookup(x, keys().dumpout, &outlet);
    if (err)
        return err;
    if (!outlet)
        return -1;
    return (t_kiv_err)(t_ptr_int)outlet_anything(outlet, s, (short)argc, argv);
}

// Kept for plug-ins: object_free releases the obex.
extern "C" KIV_API void object_obex_free(void*) {}

extern "C" KIV_API void object_obex_quickref(void*, long*, t_symbol**)
{
    warn("object_obex_quickref obsolete");
}

extern "C" KIV_API t_kiv_err object_sticky(void* x, t_symbol* kind, t_symbol* name, t_object* o)
{
    if (!x || !kind || !name || !o)
        return -2;
    t_hashtab* table = obex_subtable(x, kind, true);
    if (!table)
        return -1;
    return hashtab_store(table, name, o) == 0 ? 0 : -1;
}

extern "C" KIV_API t_kiv_err object_sticky_clear(void* x, t_symbol* kind, t_symbol* name)
{
    if (!x || !kind)
        return -2;
    t_hashtab* obex = object_obex_get(x);
    t_hashtab* table = obex_subtable(x, kind, false);
    if (!obex || !table)
        return -1;
    if (!name || name == keys().all)
        return hashtab_delete(obex, kind);
    return hashtab_delete(table, name);
}

extern "C" KIV_API t_kiv_err object_addmethod(void* x, method m, const char* name, ...)
{
    if (!x || !name)
        return -2;
    if (!object_obex_enforce(x))
        return -1;
    t_messlist entry = {};
    entry.sel = gensym(name);
    entry.fn = m;
    // Seven codes and the terminator fill the entry; further codes are dropped.
    va_list ap;
    va_start(ap, name);
    va_type_codes(ap, va_arg(ap, int), entry.argtypes, 7);
    va_end(ap);
    t_method_object* mo = method_object_new_messlist(&entry);
    if (!mo)
        return -1;
    if (t_hashtab* sticky = obex_subtable(x, keys().sticky_method, false))
        object_attrhash_apply((t_object*)mo, sticky);
    if (object_sticky(x, keys().methods, entry.sel, (t_object*)mo) != 0) {
        object_free(mo);
        return -1;
    }
    return 0;
}

extern "C" KIV_API t_kiv_err object_deletemethod(void* x, t_symbol* s)
{
    if (!x || !s)
        return -2;
    t_hashtab* methods = obex_subtable(x, keys().methods, false);
    return methods ? hashtab_delete(methods, s) : -1;
}

extern "C" KIV_API t_kiv_err object_chuckmethod(void* x, t_symbol* s)
{
    if (!x || !s)
        return -2;
    t_hashtab* methods = obex_subtable(x, keys().methods, false);
    return methods ? hashtab_chuckkey(methods, s) : -1;
}

extern "C" KIV_API t_method_object* object_getmethod_object(void* x, t_symbol* s)
{
    if (!x || !s)
        return nullptr;
    if (t_hashtab* methods = obex_subtable(x, keys().methods, false)) {
        t_object* mo = nullptr;
        if (hashtab_lookup(methods, s, &mo) == 0 && mo)
            return (t_method_object*)mo;
    }
    return class_getmethod_object(class_of(x), s);
}

extern "C" t_atom_long object_obex_flags_get(void* x)
{
    t_obex_fast* fast = object_obex_fast(x);
    return fast ? __atomic_load_n(&fast->flags, __ATOMIC_ACQUIRE) : 0;
}

extern "C" long object_obex_registered_get(void* x)
{
    return (object_obex_flags_get(x) & OBEX_FLAG_REGISTERED) ? 1 : 0;
}

extern "C" void object_obex_registered_set(void* x, long on)
{
    if (t_obex_fast* fast = object_obex_fast(x))
        flags_change(fast, OBEX_FLAG_REGISTERED, on);
}

extern "C" void object_obex_has_clients_set(void* x, long on)
{
    if (t_obex_fast* fast = object_obex_fast(x))
        flags_change(fast, OBEX_FLAG_HASCLIENTS, on);
}

extern "C" t_kiv_err object_obex_autostimulate_set(void* x, long on)
{
    return flag_set_enforced(x, OBEX_FLAG_AUTOSTIMULATE, on);
}

extern "C" t_kiv_err object_obex_needsschedpurge_set(void* x, long on)
{
    return flag_set_enforced(x, OBEX_FLAG_NEEDSCHEDPURGE, on);
}

extern "C" t_kiv_err object_obex_needsqueuepurge_set(void* x, long on)
{
    return flag_set_enforced(x, OBEX_FLAG_NEEDQUEUEPURGE, on);
}

extern "C" void obex_free(t_hashtab* obex)
{
    if (!obex)
        return;
    // Patcher, box and dumpout outlet belong to others.
    const obex_keys& k = keys();
    hashtab_chuckkey(obex, k.dumpout);
    hashtab_chuckkey(obex, k.patcher);
    hashtab_chuckkey(obex, k.box);
    void* fast = obex->reserved;
    obex->reserved = nullptr;
    if (fast)
        sysmem_freeptr(fast);
    object_free(obex);
}

extern "C" void object_obex_free_internal(void* x)
{
    t_hashtab* obex = object_obex_get(x);
    if (!obex)
        return;
    if (obex->ob.magic != KIV_OBJECT_MAGIC) {
        cpost("object_obex_free: %lx: bad obex object", (unsigned long)(t_ptr_uint)obex);
        return;
    }
    if (t_obex_fast* fast = (t_obex_fast*)obex->reserved) {
        // Before the attachments: a subscription left behind would attach
        // this object again when its name is next registered.
        object_subscriptions_remove(x);
        if (fast->servercount > 0 && app_hooks::kiv_debugsetting())
            post("warning: object %p was freed but was still attached to %d registered "
                 "object(s)",
                 x, (int)fast->servercount);
        // Each detach lowers the count; one that does not would loop forever,
        // so the walk stops there.
        while (fast->servercount > 1) {
            t_atom_long before = fast->servercount;
            object_detach_byptr(x, linklist_getindex((t_linklist*)fast->servers, 0));
            if (fast->servercount >= before)
                break;
        }
        if (fast->servercount == 1)
            object_detach_byptr(x, fast->servers);
    }
    obex_free(obex);
    object_obex_set(x, nullptr);
}
