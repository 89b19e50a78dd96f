// dictionary.cpp: the dictionary and its entries: an ordered map from symbols
// to atoms. The entries table finds an entry by key; the order list keeps the
// entries in the order their keys were first set and is the only owner of
// them, so each entry is freed exactly once.

#include "object/dictionary_internal.h"

#include <pthread.h>

#include <atomic>
#include <cstring>

#include "kernel/message_text_internal.h"
#include "kiv/atomarray.h"
#include "kiv/binbuf.h"
#include "kiv/string_object.h"
#include "object/containers_internal.h"
#include "object/object_hooks.h"

t_class* g_dictionary_class = nullptr;
t_class* g_dictionary_entry_class = nullptr;

// A key table replaced while another thread may have been looking in it.
struct dictionary_retired {
    t_hashtab* table;
    dictionary_retired* next;
};

namespace {

constexpr long kEntrySlots = 59;
// A dictionary the JSON reader builds finds its keys by walking its order
// list until it holds this many entries; only then is its key table made.
// Most such dictionaries (boxes, lines) hold fewer, and the table with its
// entry objects and slot lists would be most of what reading them costs. A
// box's read dictionary grows past sixteen once its class's defaults are
// added to it, so the limit leaves room for those.
constexpr t_atom_long kDeferredIndexLimit = 32;
// Any other dictionary makes its table at its first key: an empty one holds
// its header and its order list alone (a JSON file of empty objects, copied
// into a dict, makes 320,000 of them from 960 KB).

std::atomic<long> g_dictionary_instances{0};

t_symbol* ps_dictionary_instances = nullptr;
t_symbol* ps_nobox = nullptr;
t_symbol* ps_string = nullptr;
t_symbol* ps_atomarray = nullptr;
t_symbol* ps_dictionary = nullptr;
t_symbol* ps_prototype = nullptr;

void report_instances(long count)
{
    object_hooks::kivdebug_setcount(ps_dictionary_instances, count);
}

bool owns_object(const t_dictionary_entry* e)
{
    return e->de_value.type == A_OBJ && !(e->de_flags & (OBJ_FLAG_REF | OBJ_FLAG_DATA));
}

// ---- the key table and the threads that use it ----

constexpr uintptr_t kSharedUse = 1;

uintptr_t this_thread() { return (uintptr_t)pthread_self(); }

// The first use from a thread other than the maker marks the dictionary
// shared before that thread looks at the table, and a table made again
// reads the mark after it has published the new one: either the grower sees
// the mark and keeps the old table, or the newcomer only ever sees the new.
void mark_use(const t_dictionary* d)
{
    auto* word = const_cast<uintptr_t*>(&d->d_user);
    uintptr_t user = __atomic_load_n(word, __ATOMIC_RELAXED);
    if (user != kSharedUse && user != this_thread())
        __atomic_store_n(word, kSharedUse, __ATOMIC_SEQ_CST);
}

bool used_by_others(const t_dictionary* d)
{
    return __atomic_load_n(&d->d_user, __ATOMIC_SEQ_CST) == kSharedUse;
}

// The key table, made once and made again as it grows while others may
// look: read atomically, after the use is marked.
t_hashtab* table_of(const t_dictionary* d)
{
    mark_use(d);
    return __atomic_load_n(&d->d_entries, __ATOMIC_SEQ_CST);
}

void table_publish(t_dictionary* d, t_hashtab* table)
{
    __atomic_store_n(&d->d_entries, table, __ATOMIC_SEQ_CST);
}

void retired_free(t_dictionary* d)
{
    for (dictionary_retired* r = d->d_retired; r;) {
        dictionary_retired* next = r->next;
        hashtab_chuck(r->table);
        sysmem_freeptr(r);
        r = next;
    }
    d->d_retired = nullptr;
}

// Without a key table the dictionary is either a read-only one of the
// reader, used by one thread at a time, whose order list is walked without
// its lock, or an empty one.
t_dictionary_entry* find_entry(const t_dictionary* d, t_symbol* key)
{
    if (!d || !key || !d->d_order)
        return nullptr;
    t_hashtab* table = table_of(d);
    if (!table) {
        if (!d->d_order->readonly)
            return nullptr;
        for (t_llelem* el = d->d_order->head; el; el = el->next) {
            auto* e = (t_dictionary_entry*)el->thing;
            if (e && e->de_key == key)
                return e;
        }
        return nullptr;
    }
    t_object* found = nullptr;
    if (hashtab_lookup(table, key, &found))
        return nullptr;
    return (t_dictionary_entry*)found;
}

// A table of the entries in their order, so that each slot lists its
// entries exactly as a table kept from the start would: walks and key lists
// come out the same. The caller holds the order list's lock.
t_hashtab* table_from_order(t_dictionary* d, long slots, long flags, t_atom_long readonly)
{
    t_hashtab* table = hashtab_new(slots);
    if (!table)
        return nullptr;
    hashtab_flags(table, flags);
    // Still unseen by anyone, so the word is set directly.
    table->readonly = readonly;
    for (t_llelem* el = d->d_order->head; el; el = el->next) {
        auto* e = (t_dictionary_entry*)el->thing;
        if (e && hashtab_store(table, e->de_key, (t_object*)e)) {
            hashtab_chuck(table);
            return nullptr;
        }
    }
    return table;
}

// Makes the key table of a dictionary that has none yet. Two first keys
// stored at once on two threads make it once: under the order list's lock,
// which also keeps the list still while it is read.
t_hashtab* entries_table(t_dictionary* d)
{
    if (t_hashtab* made = table_of(d))
        return made;
    if (!d->d_order)
        return nullptr;
    long locked = linklist_lock_enter(d->d_order);
    t_hashtab* table = table_of(d);
    if (!table) {
        table = table_from_order(d, kEntrySlots, OBJ_FLAG_SILENT, d->d_order->readonly);
        if (table)
            table_publish(d, table);
    }
    linklist_lock_exit(d->d_order, locked);
    return table;
}

// A large dictionary (a project's contents, a table read from JSON) would
// search ever longer slot lists for every key it adds or finds: its key table
// is made again with more slots each time it holds eight entries a slot. The
// new table is read from the order list under its lock, so every key that
// joined the list before is in it; a key stored meanwhile in the old table
// is stored again by its writer (dictionary_appendatom_absent).
void entries_grow(t_dictionary* d, t_atom_long count)
{
    t_hashtab* old = table_of(d);
    if (!old || count <= old->slotcount * 8)
        return;
    // Taken first: a table made again must never leave the old one unheld.
    auto* note = (dictionary_retired*)sysmem_newptr(sizeof(dictionary_retired));
    if (!note)
        return;
    long locked = linklist_lock_enter(d->d_order);
    old = table_of(d);
    t_hashtab* table = nullptr;
    if (old && d->d_order->count > old->slotcount * 8) {
        table = table_from_order(d, (long)(d->d_order->count * 2 + 1),
                                 (long)hashtab_getflags(old), old->readonly);
        if (table)
            table_publish(d, table);
    }
    if (table && used_by_others(d)) {
        note->table = old;
        note->next = d->d_retired;
        d->d_retired = note;
        note = nullptr;
        old = nullptr;
    }
    linklist_lock_exit(d->d_order, locked);
    sysmem_freeptr(note);
    if (table && old)
        hashtab_chuck(old);
}

// The getters read string values as symbols, converting the stored value.
t_dictionary_entry* find_converted(const t_dictionary* d, t_symbol* key)
{
    t_dictionary_entry* e = find_entry(d, key);
    if (e && atomisstring(&e->de_value))
        string_toatom(&e->de_value);
    return e;
}

void convert_strings(long ac, t_atom* av)
{
    for (long i = 0; i < ac; i++)
        if (atomisstring(av + i))
            string_toatom(av + i);
}

// An atom list value and its atoms, or the entry's own single value.
void entry_atoms(t_dictionary_entry* e, long* ac, t_atom** av)
{
    if (atomisatomarray(&e->de_value)) {
        *ac = 0;
        *av = nullptr;
        atomarray_getatoms((t_atomarray*)e->de_value.value.w_obj, ac, av);
    } else {
        *ac = 1;
        *av = &e->de_value;
    }
}

// A dictionary starts without its key table (see kDeferredIndexLimit).
bool containers_ready(t_dictionary* d, bool readonly = false)
{
    d->d_entries = nullptr;
    d->d_order = readonly ? linklist_new_readonly() : linklist_new();
    return d->d_order != nullptr;
}

void containers_free(t_dictionary* d)
{
    // The list frees the entries (and their owned values); the tables only
    // let go of them.
    if (d->d_order)
        container_free_child((t_object*)d->d_order);
    if (d->d_entries)
        hashtab_chuck(d->d_entries);
    retired_free(d);
    d->d_entries = nullptr;
    d->d_order = nullptr;
}

t_kiv_err append_new_atomarray(t_dictionary* d, t_symbol* key, long ac, t_atom* av,
                               long arrayflags)
{
    t_atomarray* aa = atomarray_new(ac, av);
    if (!aa)
        return -1;
    atomarray_flags(aa, arrayflags);
    t_atom a;
    atom_setobj(&a, aa);
    t_kiv_err err = dictionary_appendatom_flags(d, key, &a, 0);
    if (err)
        object_free(aa);
    return err;
}

// ---- copying entries (clone, copyunique, copyentries) ----

struct CopyWalk {
    t_dictionary* dst;
    const char* caller;    // names the walk in the non-clonable line
    t_symbol** keys;       // copyentries: only these keys
    bool unique;           // copyunique: only keys the destination lacks
};

void copy_entry_into(t_dictionary* dst, t_dictionary_entry* e, const char* caller)
{
    t_atom value = e->de_value;
    long flags = 0;
    if (value.type == A_OBJ) {
        if (e->de_flags & (OBJ_FLAG_REF | OBJ_FLAG_DATA)) {
            flags = (long)e->de_flags;
        } else {
            t_object* source = value.value.w_obj;
            t_object* copy = source ? object_clone(source) : nullptr;
            if (!copy) {
                t_symbol* cls = source ? object_classname(source) : nullptr;
                cpost("%s: non-clonable entity for key %s; class is %s", caller,
                      e->de_key->name, cls ? cls->name : "<NULL>");
            }
            atom_setobj(&value, copy);
        }
    }
    if (dictionary_appendatom_flags(dst, e->de_key, &value, flags) && !flags &&
        value.type == A_OBJ && value.value.w_obj && value.value.w_obj != e->de_value.value.w_obj)
        object_free(value.value.w_obj);
}

void copy_walk_entry(void* item, void* arg)
{
    auto* e = (t_dictionary_entry*)item;
    auto* walk = (CopyWalk*)arg;
    if (walk->unique && find_entry(walk->dst, e->de_key))
        return;
    if (walk->keys) {
        bool listed = false;
        for (t_symbol** k = walk->keys; *k && !listed; k++)
            listed = *k == e->de_key;
        if (!listed)
            return;
    }
    copy_entry_into(walk->dst, e, walk->caller);
}

t_kiv_err copy_walk(const t_dictionary* src, CopyWalk* walk)
{
    linklist_funall(src->d_order, copy_walk_entry, walk);
    return 0;
}

// ---- methods ----

void* dictionary_newcopy(t_dictionary* d) { return dictionary_clone(d); }

void* dictionary_entry_getkey_method(t_dictionary_entry* x) { return dictionary_entry_getkey(x); }

t_dictionary* dictionary_alloc(void)
{
    if (!g_dictionary_class)
        dictionary_initclass();
    return g_dictionary_class ? (t_dictionary*)object_alloc(g_dictionary_class) : nullptr;
}

}  // namespace

// ---- classes ----

extern "C" void dictionary_initclass(void)
{
    if (!ps_dictionary_instances) {
        ps_dictionary_instances = gensym("dictionary_instances");
        ps_nobox = gensym("nobox");
        ps_string = gensym("string");
        ps_atomarray = gensym("atomarray");
        ps_dictionary = gensym("dictionary");
        ps_prototype = gensym("prototype");
    }
    if (!g_dictionary_class) {
        t_class* c = class_new("dictionary", (method)dictionary_new, (method)dictionary_free,
                               sizeof(t_dictionary), 0L, A_CANT, 0);
        if (!c)
            return;
        struct Method {
            method fn;
            const char* name;
        };
        const Method methods[] = {
            {(method)dictionary_appendlong, "appendlong"},
            {(method)dictionary_appendfloat, "appendfloat"},
            {(method)dictionary_appendsym, "appendsym"},
            {(method)dictionary_appendatom, "appendatom"},
            {(method)dictionary_appendattribute, "appendattribute"},
            {(method)dictionary_appendatoms, "appendatoms"},
            {(method)dictionary_appendatomarray, "appendatomarray"},
            {(method)dictionary_appenddictionary, "appenddictionary"},
            {(method)dictionary_getlong, "getlong"},
            {(method)dictionary_getfloat, "getfloat"},
            {(method)dictionary_getsym, "getsym"},
            {(method)dictionary_getatom, "getatom"},
            {(method)dictionary_getattribute, "getattribute"},
            {(method)dictionary_getatoms, "getatoms"},
            {(method)dictionary_copyatoms, "copyatoms"},
            {(method)dictionary_getatomarray, "getatomarray"},
            {(method)dictionary_getdictionary, "getdictionary"},
            {(method)dictionary_get_ex, "get_ex"},
            {(method)dictionary_getentrycount, "getentrycount"},
            {(method)dictionary_getkeys, "getkeys"},
            {(method)dictionary_getkeys_ordered, "getorderedkeys"},
            {(method)dictionary_freekeys, "freekeys"},
            {(method)dictionary_deleteentry, "deleteentry"},
            {(method)dictionary_clear, "clear"},
            {(method)dictionary_funall, "funall"},
            {(method)dictionary_clone, "object_clone"},
            {(method)dictionary_newcopy, "newcopy"},
            {(method)dictionary_copyunique, "copyunique"},
            {(method)dictionary_readonly, "readonly"},
            {(method)dictionary_serializeblob, "serializeblob"},
            {(method)dictionary_deserializeblob, "deserializeblob"},
        };
        for (const Method& m : methods)
            class_addmethod(c, m.fn, m.name, A_CANT, 0);
        class_register(ps_nobox, c);
        g_dictionary_class = c;
    }
    if (!g_dictionary_entry_class) {
        t_class* c = class_new("dictionary_entry", (method)dictionary_entry_new,
                               (method)dictionary_entry_free, sizeof(t_dictionary_entry), 0L,
                               A_CANT, 0);
        if (!c)
            return;
        class_addmethod(c, (method)dictionary_entry_getkey_method, "getkey", A_CANT, 0);
        class_addmethod(c, (method)dictionary_entry_getvalue, "getvalue", A_CANT, 0);
        class_addmethod(c, (method)dictionary_entry_getvalues, "getvalues", A_CANT, 0);
        class_register(ps_nobox, c);
        g_dictionary_entry_class = c;
    }
}

// ---- entries ----

extern "C" t_dictionary_entry* dictionary_entry_new(t_symbol* key, const t_atom* value)
{
    if (!g_dictionary_entry_class)
        dictionary_initclass();
    if (!g_dictionary_entry_class)
        return nullptr;
    auto* x = (t_dictionary_entry*)object_alloc(g_dictionary_entry_class);
    if (!x)
        return nullptr;
    x->de_key = key;
    if (value) {
        x->de_value = *value;
    } else {
        x->de_value.type = A_NOTHING;
        x->de_value.value.w_long = 0;
    }
    x->de_flags = 0;
    x->de_elem.thing = x;
    x->de_elem.next = nullptr;
    x->de_elem.prev = nullptr;
    x->de_elem.flags = LLELEM_FLAG_INITEM;
    return x;
}

extern "C" void dictionary_entry_freevalue(t_dictionary_entry* x)
{
    if (!x)
        return;
    if (owns_object(x) && x->de_value.value.w_obj)
        container_free_child(x->de_value.value.w_obj);
    x->de_value.type = A_NOTHING;
    x->de_value.value.w_long = 0;
}

extern "C" void dictionary_entry_free(t_dictionary_entry* x) { dictionary_entry_freevalue(x); }

extern "C" KIV_API t_symbol* dictionary_entry_getkey(t_dictionary_entry* x)
{
    return x ? x->de_key : nullptr;
}

extern "C" KIV_API void dictionary_entry_getvalue(t_dictionary_entry* x, t_atom* value)
{
    if (x && value)
        *value = x->de_value;
}

extern "C" KIV_API t_kiv_err dictionary_entry_getvalues(t_dictionary_entry* x, long* argc,
                                                        t_atom** argv)
{
    if (!x || !argc || !argv)
        return -1;
    entry_atoms(x, argc, argv);
    convert_strings(*argc, *argv);
    return 0;
}

// ---- creating and freeing ----

namespace {

t_dictionary* dictionary_make(bool readonly)
{
    t_dictionary* d = dictionary_alloc();
    if (!d)
        return nullptr;
    d->d_user = this_thread();
    d->d_retired = nullptr;
    if (!containers_ready(d, readonly)) {
        containers_free(d);
        object_free(d);  // counted down by the free method
        return nullptr;
    }
    report_instances(++g_dictionary_instances);
    return d;
}

}  // namespace

extern "C" KIV_API t_dictionary* dictionary_new(void) { return dictionary_make(false); }

extern "C" t_dictionary* dictionary_new_readonly(void) { return dictionary_make(true); }

extern "C" void dictionary_free(t_dictionary* d)
{
    if (!d)
        return;
    bool counted = d->d_order != nullptr;
    containers_free(d);
    if (counted)
        report_instances(--g_dictionary_instances);
}

extern "C" KIV_API t_kiv_err dictionary_clear(t_dictionary* d)
{
    if (!d)
        return -1;
    containers_free(d);
    // Fresh containers lock again, even when the old ones were read-only;
    // a dictionary emptied to be filled again has its table at once.
    if (!containers_ready(d) || !entries_table(d))
        return -4;
    return 0;
}

extern "C" void dictionary_readonly(t_dictionary* d, long readonly)
{
    if (!d)
        return;
    // A dictionary that may be shared between threads needs its key table:
    // the walk of the order list in find_entry takes no lock.
    if (!readonly)
        entries_table(d);
    hashtab_readonly(table_of(d), readonly);
    linklist_readonly(d->d_order, readonly);
}

extern "C" t_dictionary* dictionary_clone(t_dictionary* d)
{
    if (!d)
        return nullptr;
    // A new dictionary has nothing to clear.
    t_dictionary* copy = dictionary_new();
    CopyWalk walk = {copy, "dictionary_clone_cb", nullptr, false};
    if (copy)
        copy_walk(d, &walk);
    return copy;
}

extern "C" KIV_API t_kiv_err dictionary_clone_to_existing(const t_dictionary* d,
                                                          t_dictionary* dc)
{
    if (!d || !dc || d == dc)
        return -1;
    if (t_kiv_err err = dictionary_clear(dc))
        return err;
    CopyWalk walk = {dc, "dictionary_clone_cb", nullptr, false};
    return copy_walk(d, &walk);
}

extern "C" KIV_API t_kiv_err dictionary_copyunique(t_dictionary* d, t_dictionary* copyfrom)
{
    if (!d || !copyfrom || d == copyfrom)
        return -1;
    CopyWalk walk = {d, "dictionary_copyunique_cb", nullptr, true};
    return copy_walk(copyfrom, &walk);
}

extern "C" KIV_API t_kiv_err dictionary_copyentries(t_dictionary* src, t_dictionary* dst,
                                                   t_symbol** keys)
{
    if (!src || !dst || !keys || src == dst)
        return -1;
    CopyWalk walk = {dst, "dictionary_clone_cb", keys, false};
    return copy_walk(src, &walk);
}

extern "C" KIV_API t_dictionary* dictionary_prototypefromclass(t_class* c)
{
    if (!c)
        return nullptr;
    if (!ps_prototype)
        dictionary_initclass();
    if (auto* found = (t_dictionary*)class_extra_lookup(c, ps_prototype))
        return found;
    t_dictionary* d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    if (class_extra_store(c, ps_prototype, (t_object*)d)) {
        object_free(d);
        return nullptr;
    }
    return d;
}

// ---- setting ----

extern "C" t_kiv_err dictionary_appendatom_flags(t_dictionary* d, t_symbol* key,
                                                 const t_atom* value, long flags)
{
    if (!d || !key || !value || !d->d_order)
        return -1;
    if (t_dictionary_entry* e = find_entry(d, key)) {
        bool same = value->type == A_OBJ && e->de_value.type == A_OBJ &&
                    value->value.w_obj == e->de_value.value.w_obj;
        if (!same)
            dictionary_entry_freevalue(e);
        e->de_value = *value;
        e->de_flags = flags;
        return 0;
    }
    return dictionary_appendatom_absent(d, key, value, flags);
}

extern "C" t_kiv_err dictionary_appendatom_absent(t_dictionary* d, t_symbol* key,
                                                  const t_atom* value, long flags)
{
    if (!d || !key || !value || !d->d_order)
        return -1;
    t_dictionary_entry* e = dictionary_entry_new(key, value);
    if (!e)
        return -1;
    e->de_flags = flags;
    const bool locking = !d->d_order->readonly;
    t_hashtab* table = table_of(d);
    if (!table && (locking || d->d_order->count >= kDeferredIndexLimit)) {
        table = entries_table(d);
        if (!table && locking) {
            // A locking dictionary is never walked: without its table it stays empty.
            e->de_value.type = A_NOTHING;  // the caller keeps its object
            object_free(e);
            return -1;
        }
    }
    if (table) {
        if (t_kiv_err err = hashtab_store(table, key, (t_object*)e)) {
            e->de_value.type = A_NOTHING;  // the caller keeps its object
            object_free(e);
            return err;
        }
    }
    long locked = linklist_lock_enter(d->d_order);
    linklist_link_tail(d->d_order, &e->de_elem);
    const t_atom_long count = d->d_order->count;
    linklist_lock_exit(d->d_order, locked);
    // A table made again on another thread before the entry joined the list
    // lacks it; one made after has it.
    for (t_hashtab* now = table_of(d); table && now != table; now = table_of(d)) {
        hashtab_store(now, key, (t_object*)e);
        table = now;
    }
    entries_grow(d, count);
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_appendatom(t_dictionary* d, t_symbol* key,
                                                   const t_atom* value)
{
    return dictionary_appendatom_flags(d, key, value, 0);
}

extern "C" KIV_API t_kiv_err dictionary_appendlong(t_dictionary* d, t_symbol* key,
                                                   t_atom_long value)
{
    t_atom a;
    atom_setlong(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_API t_kiv_err dictionary_appendfloat(t_dictionary* d, t_symbol* key,
                                                    double value)
{
    t_atom a;
    atom_setfloat(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_API t_kiv_err dictionary_appendsym(t_dictionary* d, t_symbol* key,
                                                  t_symbol* value)
{
    t_atom a;
    atom_setsym(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_API t_kiv_err dictionary_appendobject(t_dictionary* d, t_symbol* key,
                                                     t_object* value)
{
    return dictionary_appendobject_flags(d, key, value, 0);
}

extern "C" KIV_API t_kiv_err dictionary_appendobject_flags(t_dictionary* d, t_symbol* key,
                                                           t_object* value, long flags)
{
    t_atom a;
    atom_setobj(&a, value);
    return dictionary_appendatom_flags(d, key, &a, flags);
}

extern "C" KIV_API t_kiv_err dictionary_appendstring(t_dictionary* d, t_symbol* key,
                                                     const char* value)
{
    if (!d || !key)
        return -1;
    if (!ps_nobox)
        dictionary_initclass();
    auto* s = (t_object*)object_new(ps_nobox, ps_string, value);
    if (!s)
        return -1;
    t_kiv_err err = dictionary_appendobject_flags(d, key, s, 0);
    if (err)
        object_free(s);
    return err;
}

extern "C" KIV_API t_kiv_err dictionary_appendatoms(t_dictionary* d, t_symbol* key, long argc,
                                                    t_atom* argv)
{
    if (!d || !key)
        return -1;
    return append_new_atomarray(d, key, argc, argv, 1);
}

extern "C" KIV_API t_kiv_err dictionary_appendatoms_flags(t_dictionary* d, t_symbol* key,
                                                          long argc, t_atom* argv, long flags)
{
    if (!d || !key)
        return -1;
    // The entry always owns the new array (nobody else holds it); the flags
    // only decide whether the array owns the objects in its atoms.
    return append_new_atomarray(d, key, argc, argv,
                                (flags & (OBJ_FLAG_REF | OBJ_FLAG_DATA)) ? 0 : 1);
}

extern "C" KIV_API t_kiv_err dictionary_appendatomarray(t_dictionary* d, t_symbol* key,
                                                        t_object* value)
{
    if (!ps_atomarray)
        dictionary_initclass();
    if (!value || !object_classname_compare(value, ps_atomarray))
        return -1;
    return dictionary_appendobject_flags(d, key, value, 0);
}

extern "C" KIV_API t_kiv_err dictionary_appenddictionary(t_dictionary* d, t_symbol* key,
                                                         t_object* value)
{
    if (!ps_dictionary)
        dictionary_initclass();
    if (!value || !object_classname_compare(value, ps_dictionary))
        return -1;
    return dictionary_appendobject_flags(d, key, value, 0);
}

extern "C" KIV_API t_kiv_err dictionary_appendbinbuf(t_dictionary* d, t_symbol* key,
                                                     void* value)
{
    if (!d || !key || !value)
        return -1;
    t_atomarray* aa = atomarray_new(0, nullptr);
    if (!aa)
        return -1;
    long typeoffset = 0;
    long valueoffset = 0;
    t_atom a;
    while (binbuf_getatom(value, &typeoffset, &valueoffset, &a) == 0)
        atomarray_appendatom(aa, &a);
    if (!atomarray_getsize(aa)) {
        object_free(aa);
        return -1;
    }
    atomarray_flags(aa, 1);
    t_kiv_err err = dictionary_appendobject_flags(d, key, (t_object*)aa, 0);
    if (err) {
        atomarray_flags(aa, 0);  // the binbuf still holds its objects
        object_free(aa);
    }
    return err;
}

// ---- getting ----

extern "C" KIV_API t_kiv_err dictionary_getatom(const t_dictionary* d, t_symbol* key,
                                                t_atom* value)
{
    t_dictionary_entry* e = find_converted(d, key);
    if (!e || !value)
        return -1;
    *value = e->de_value;
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getlong(const t_dictionary* d, t_symbol* key,
                                                t_atom_long* value)
{
    t_atom a;
    if (!value || dictionary_getatom(d, key, &a))
        return -1;
    *value = atom_getlong(&a);
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getfloat(const t_dictionary* d, t_symbol* key,
                                                 double* value)
{
    t_atom a;
    if (!value || dictionary_getatom(d, key, &a))
        return -1;
    *value = atom_getfloat(&a);
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getsym(const t_dictionary* d, t_symbol* key,
                                               t_symbol** value)
{
    t_atom a;
    if (!value || dictionary_getatom(d, key, &a))
        return -1;
    if (a.type != A_SYM) {
        *value = gensym("");
        return -1;
    }
    *value = a.value.w_sym;
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getobject(const t_dictionary* d, t_symbol* key,
                                                  t_object** value)
{
    t_dictionary_entry* e = find_entry(d, key);
    if (!e || !value || e->de_value.type != A_OBJ)
        return -1;
    *value = e->de_value.value.w_obj;
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getdictionary(const t_dictionary* d, t_symbol* key,
                                                      t_object** value)
{
    t_dictionary_entry* e = find_entry(d, key);
    if (!e || !value || !atomisdictionary(&e->de_value))
        return -1;
    *value = e->de_value.value.w_obj;
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getatomarray(const t_dictionary* d, t_symbol* key,
                                                     t_object** value)
{
    t_dictionary_entry* e = find_entry(d, key);
    if (!e || !value || !atomisatomarray(&e->de_value))
        return -1;
    *value = e->de_value.value.w_obj;
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getstring(const t_dictionary* d, t_symbol* key,
                                                  const char** value)
{
    static const char* const dollars[] = {"$0", "$1", "$2", "$3", "$4",
                                          "$5", "$6", "$7", "$8", "$9"};
    t_dictionary_entry* e = find_entry(d, key);
    if (!e || !value)
        return -1;
    const t_atom* a = &e->de_value;
    if (atomisstring(a)) {
        const char* text = string_getptr((t_string*)a->value.w_obj);
        *value = text ? text : "";
        return 0;
    }
    switch (a->type) {
    case A_SYM:
        *value = a->value.w_sym ? a->value.w_sym->name : "";
        break;
    case A_SEMI:
        *value = ";";
        break;
    case A_COMMA:
        *value = ",";
        break;
    case A_DOLLAR: {
        t_atom_long n = a->value.w_long;
        *value = dollars[(n >= 1 && n <= 9) ? n : 0];
        break;
    }
    case A_DOLLSYM: {
        // Symbols live for ever, which gives the text a home.
        char text[2048];
        snprintf(text, sizeof text, "$%s", a->value.w_sym ? a->value.w_sym->name : "");
        *value = gensym(text)->name;
        break;
    }
    default:
        *value = "";
        break;
    }
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getatoms_ext(const t_dictionary* d, t_symbol* key,
                                                     long stringstosymbols, long* argc,
                                                     t_atom** argv)
{
    if (!argc || !argv)
        return -1;
    t_dictionary_entry* e = find_entry(d, key);
    if (!e)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    entry_atoms(e, &ac, &av);
    if (stringstosymbols)
        convert_strings(ac, av);
    *argc = ac;
    *argv = av;
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_getatoms(const t_dictionary* d, t_symbol* key,
                                                 long* argc, t_atom** argv)
{
    return dictionary_getatoms_ext(d, key, 1, argc, argv);
}

extern "C" KIV_API t_kiv_err dictionary_copyatoms(const t_dictionary* d, t_symbol* key,
                                                  long* argc, t_atom** argv)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (!argc || !argv || dictionary_getatoms(d, key, &ac, &av))
        return -1;
    return copyatoms(ac, av, argc, argv) ? -1 : 0;
}

extern "C" KIV_API t_kiv_err dictionary_getdeflong(const t_dictionary* d, t_symbol* key,
                                                   t_atom_long* value, t_atom_long def)
{
    t_kiv_err err = dictionary_getlong(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

extern "C" KIV_API t_kiv_err dictionary_getdeffloat(const t_dictionary* d, t_symbol* key,
                                                    double* value, double def)
{
    t_kiv_err err = dictionary_getfloat(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

extern "C" KIV_API t_kiv_err dictionary_getdefsym(const t_dictionary* d, t_symbol* key,
                                                  t_symbol** value, t_symbol* def)
{
    t_kiv_err err = dictionary_getsym(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

extern "C" KIV_API t_kiv_err dictionary_getdefatom(const t_dictionary* d, t_symbol* key,
                                                   t_atom* value, t_atom* def)
{
    t_kiv_err err = dictionary_getatom(d, key, value);
    if (err && value && def)
        *value = *def;
    return err;
}

extern "C" KIV_API t_kiv_err dictionary_getdefstring(const t_dictionary* d, t_symbol* key,
                                                     const char** value, char* def)
{
    t_kiv_err err = dictionary_getstring(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

extern "C" KIV_API t_kiv_err dictionary_getdefatoms(t_dictionary* d, t_symbol* key, long* argc,
                                                    t_atom** argv, t_atom* def)
{
    t_kiv_err err = dictionary_getatoms(d, key, argc, argv);
    if (err && argv)
        *argv = def;
    return err;
}

extern "C" KIV_API t_kiv_err dictionary_copydefatoms(t_dictionary* d, t_symbol* key,
                                                     long* argc, t_atom** argv, t_atom* def)
{
    return dictionary_getdefatoms(d, key, argc, argv, def);
}

extern "C" KIV_API long dictionary_hasentry(const t_dictionary* d, t_symbol* key)
{
    return find_converted(d, key) ? 1 : 0;
}

extern "C" KIV_API long dictionary_entryisdictionary(const t_dictionary* d, t_symbol* key)
{
    t_dictionary_entry* e = find_converted(d, key);
    return e && atomisdictionary(&e->de_value) ? 1 : 0;
}

extern "C" KIV_API long dictionary_entryisatomarray(const t_dictionary* d, t_symbol* key)
{
    t_dictionary_entry* e = find_converted(d, key);
    return e && atomisatomarray(&e->de_value) ? 1 : 0;
}

extern "C" KIV_API long dictionary_entryisstring(const t_dictionary* d, t_symbol* key)
{
    t_dictionary_entry* e = find_entry(d, key);
    return e && atomisstring(&e->de_value) ? 1 : 0;
}

extern "C" KIV_API t_atom_long dictionary_getentrycount(const t_dictionary* d)
{
    return d && d->d_order ? linklist_getsize(d->d_order) : 0;
}

// ---- keys, removal and walking ----

extern "C" KIV_API t_kiv_err dictionary_getkeys(const t_dictionary* d, long* numkeys,
                                                t_symbol*** keys)
{
    if (!d || !numkeys || !keys)
        return -1;
    *numkeys = 0;
    *keys = nullptr;
    if (!d->d_order || !linklist_getsize(d->d_order))
        return 0;
    // The keys come in the table's walk order, so the table must exist.
    t_hashtab* table = entries_table((t_dictionary*)d);
    if (!table)
        return -1;
    if (!hashtab_getsize(table))
        return 0;
    if (hashtab_getkeys(table, numkeys, keys) || (*numkeys && !*keys)) {
        *numkeys = 0;
        *keys = nullptr;
        return -1;
    }
    return 0;
}

namespace {

struct KeyWalk {
    t_symbol** keys;
    long count;
};

void collect_key(void* item, void* arg)
{
    auto* walk = (KeyWalk*)arg;
    walk->keys[walk->count++] = ((t_dictionary_entry*)item)->de_key;
}

}  // namespace

extern "C" KIV_API t_kiv_err dictionary_getkeys_ordered(const t_dictionary* d, long* numkeys,
                                                        t_symbol*** keys)
{
    if (!d || !numkeys || !keys)
        return -1;
    *numkeys = 0;
    *keys = nullptr;
    t_atom_long n = linklist_getsize(d->d_order);
    if (n <= 0)
        return 0;
    auto* out = (t_symbol**)sysmem_newptr((unsigned long)n * sizeof(t_symbol*));
    if (!out)
        return -1;
    KeyWalk walk = {out, 0};
    linklist_funall(d->d_order, collect_key, &walk);
    *numkeys = walk.count;
    *keys = out;
    return 0;
}

extern "C" KIV_API void dictionary_freekeys(t_dictionary*, long, t_symbol** keys)
{
    if (keys)
        sysmem_freeptr(keys);
}

namespace {

// Takes the entry out of the key table and the order list. A table made
// again on another thread before the entry left the list still holds it,
// so that one loses the key too before the caller frees the entry.
bool entry_remove(t_dictionary* d, t_dictionary_entry* e)
{
    t_hashtab* table = table_of(d);
    if (table)
        hashtab_chuckkey(table, e->de_key);
    bool listed = linklist_chuckobject(d->d_order, e) == 0;
    for (t_hashtab* now = table_of(d); table && now != table; now = table_of(d)) {
        hashtab_chuckkey(now, e->de_key);
        table = now;
    }
    return listed;
}

}  // namespace

extern "C" KIV_API t_kiv_err dictionary_deleteentry(t_dictionary* d, t_symbol* key)
{
    t_dictionary_entry* e = find_entry(d, key);
    if (!e)
        return -1;
    if (entry_remove(d, e))
        container_free_child((t_object*)e);
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_chuckentry(t_dictionary* d, t_symbol* key)
{
    t_dictionary_entry* e = find_entry(d, key);
    if (!e)
        return -1;
    entry_remove(d, e);
    atom_setlong(&e->de_value, 0);
    object_free(e);
    return 0;
}

extern "C" KIV_API void dictionary_funall(t_dictionary* d, method fun, void* arg)
{
    if (d && fun)
        linklist_funall(d->d_order, (t_itemfn)fun, arg);
}

// ---- strings as symbols ----

extern "C" void string_toatom(t_atom* a)
{
    if (!a || !atomisstring(a))
        return;
    t_object* s = a->value.w_obj;
    const char* text = string_getptr((t_string*)s);
    t_symbol* sym = gensym(text ? text : "");
    object_free(s);
    atom_setsym(a, sym);
}

// ---- path lookups ----

extern "C" KIV_API t_kiv_err dictionary_get_ex(t_dictionary* d, t_symbol* key, long* ac,
                                               t_atom** av, char* errstr)
{
    if (!d || !key || !ac || !av)
        return -1;
    char path[2048];
    snprintf(path, sizeof path, "%s", key->name);

    // Every part before the last "::" names a sub-dictionary.
    t_dictionary* where = d;
    char* part = path;
    for (char* sep = strstr(part, "::"); sep; sep = strstr(part, "::")) {
        *sep = 0;
        t_object* sub = nullptr;
        if (dictionary_getdictionary(where, gensym(part), &sub)) {
            if (errstr)
                snprintf(errstr, 2048, "no dictionary named %.2000s, cannot get value", part);
            return -1;
        }
        where = (t_dictionary*)sub;
        part = sep + 2;
    }

    bool indexed = false;
    long index = -1;
    size_t len = strlen(part);
    char* open = strchr(part, '[');
    if (len && part[len - 1] == ']' && open) {
        indexed = true;
        part[len - 1] = 0;
        if (sscanf(open + 1, "%ld", &index) != 1)
            index = -1;
        *open = 0;
    }

    long count = 0;
    t_atom* atoms = nullptr;
    if (dictionary_getatoms(where, gensym(part), &count, &atoms))
        return 0;  // absent: the caller's count and pointer stand
    if (!indexed) {
        *ac = count;
        *av = atoms;
    } else if (index >= 0 && index < count) {
        *ac = 1;
        *av = atoms + index;
    } else {
        *ac = 0;
        *av = nullptr;
    }
    return 0;
}
