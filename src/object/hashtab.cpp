// hashtab.cpp: the map from a word to a value. The key modulo an odd slot
// count picks a slot, each slot a linklist of entry objects; the table has no
// lock of its own, only its slots' locks.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <utility>
#include <vector>

#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "object/containers_internal.h"
#include "kiv/kernel.h"

extern "C" {
t_class* g_hashtab_class = nullptr;
t_class* g_hashtab_entry_class = nullptr;
}

namespace {

constexpr long kDefaultSlots = 59;

// An entry as the table makes it: the exported record, then the place its
// key took when it was first stored, so the keys can be given in the order
// they came (hashtab_getkeys_ordered) whatever the symbols' addresses. One
// count serves the process; only the order within one table is ever read.
struct t_ordered_entry {
    t_hashtab_entry entry;
    uint64_t order;
};
std::atomic<uint64_t> s_entry_order{0};

t_symbol* ps_hashtab_entry_new = nullptr;
t_symbol* ps_hashtab_entry_free = nullptr;
t_symbol* ps_hashtab_free = nullptr;

// Small words stored without the data flag are not addresses; reading their
// magic would fault.
bool is_valid_object(const void* p)
{
    return (uintptr_t)p >= 4096 && static_cast<const t_object*>(p)->magic == KIV_OBJECT_MAGIC;
}

bool usable(const t_hashtab* x) { return x && x->slots; }

// Nearly every table has the default count. Its remainder is taken with the
// count as a constant, which the compiler turns into a multiplication: the
// processor's 64-bit division costs tens of cycles on every lookup. The slot
// is the same either way, so walks keep their order.
long slot_of(const t_hashtab* x, t_symbol* key)
{
    const t_atom_ulong k = (t_atom_ulong)(uintptr_t)key;
    if (x->slotcount == kDefaultSlots)
        return (long)(k % (t_atom_ulong)kDefaultSlots);
    return (long)(k % (t_atom_ulong)x->slotcount);
}

// Slot lists appear on first store and go at clear; two threads may store
// into one empty slot at once, so a slot is read and set atomically.
t_linklist* slot_get(const t_hashtab* x, long i)
{
    return __atomic_load_n(&x->slots[i], __ATOMIC_ACQUIRE);
}

t_linklist* slot_take(t_hashtab* x, long i)
{
    return __atomic_exchange_n(&x->slots[i], (t_linklist*)nullptr, __ATOMIC_ACQ_REL);
}

t_linklist* slot_get_or_make(t_hashtab* x, long i)
{
    t_linklist* list = slot_get(x, i);
    if (list)
        return list;
    // Made read-only before anyone can see it, so it never needs a mutex.
    list = x->readonly ? linklist_new_readonly() : linklist_new();
    if (!list)
        return nullptr;
    t_linklist* expected = nullptr;
    if (__atomic_compare_exchange_n(&x->slots[i], &expected, list, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        return list;
    object_free(list);
    return expected;
}

t_hashtab_entry* entry_of(const t_llelem* e) { return static_cast<t_hashtab_entry*>(e->thing); }

// Caller holds the slot's lock.
t_llelem* find_elem(t_linklist* list, t_symbol* key)
{
    for (t_llelem* e = list->head; e; e = e->next)
        if (entry_of(e) && entry_of(e)->key == key)
            return e;
    return nullptr;
}

t_hashtab_entry* entry_make(t_hashtab* x, t_symbol* key, t_object* value, long flags)
{
    t_hashtab_entry* e = hashtab_entry_new(key, value);
    if (e) {
        e->flags = flags;
        e->parent = x;
    }
    return e;
}

// The lookup shared by the lookup functions: the entry's value and flags,
// read under the slot's lock. Inlined into each: hashtab_lookup alone runs a
// hundred times for every box a patcher loads.
inline __attribute__((always_inline)) bool find_value(t_hashtab* x, t_symbol* key, t_object** value, long* flags,
                t_hashtab_entry** entry)
{
    t_linklist* list = slot_get(x, slot_of(x, key));
    if (!list)
        return false;
    long locked = linklist_lock_enter(list);
    t_llelem* el = find_elem(list, key);
    if (el) {
        t_hashtab_entry* e = entry_of(el);
        if (value)
            *value = e->value;
        if (flags)
            *flags = (long)e->flags;
        if (entry)
            *entry = e;
    }
    linklist_lock_exit(list, locked);
    return el != nullptr;
}

void notify(t_hashtab* x, t_symbol* msg, void* data) { object_notify(x, msg, data); }

// Store, as the plain and the safe form share it.
t_kiv_err store(t_hashtab* x, t_symbol* key, t_object* value, long flags, bool safe)
{
    if (!usable(x))
        return -1;
    t_linklist* list = slot_get_or_make(x, slot_of(x, key));
    if (!list)
        return -1;
    t_object* old = nullptr;
    t_atom_long release_flags = 0;
    t_atom_long entry_flags;
    long locked = linklist_lock_enter(list);
    if (t_llelem* el = find_elem(list, key)) {
        t_hashtab_entry* e = entry_of(el);
        t_atom_long governing = x->flags | e->flags;
        if (!safe && e->value != value && !(governing & (OBJ_FLAG_REF | OBJ_FLAG_DATA))) {
            old = e->value;
            release_flags = governing;
        }
        __atomic_store_n(&e->value, value, __ATOMIC_RELEASE);
        if (!safe)
            e->flags = flags;
        entry_flags = e->flags;
    } else {
        t_hashtab_entry* e = entry_make(x, key, value, safe ? 0 : flags);
        t_llelem* node = e ? reinterpret_cast<t_llelem*>(sysmem_newptr(sizeof(t_llelem))) : nullptr;
        if (!node) {
            linklist_lock_exit(list, locked);
            if (e) {
                e->value = nullptr;
                object_free(e);
            }
            return -1;
        }
        node->thing = e;
        node->flags = 0;
        linklist_link_tail(list, node);
        entry_flags = e->flags;
    }
    linklist_lock_exit(list, locked);
    // The old value goes after the slot is unlocked: its free method may use
    // this table.
    if (old) {
        if (release_flags & OBJ_FLAG_MEMORY)
            sysmem_freeptr(old);
        else if (is_valid_object(old))
            object_free(old);
    }
    if (!((x->flags | entry_flags) & OBJ_FLAG_SILENT))
        notify(x, ps_hashtab_entry_new, key);
    return 0;
}

// Removes the entry of a key; the value is released by the entry's free
// method unless `keep` or the flags say otherwise.
t_kiv_err remove_key(t_hashtab* x, t_symbol* key, bool keep)
{
    if (!usable(x))
        return -1;
    t_linklist* list = slot_get(x, slot_of(x, key));
    if (!list)
        return -1;
    long locked = linklist_lock_enter(list);
    t_llelem* el = find_elem(list, key);
    bool silent = el && ((x->flags | entry_of(el)->flags) & OBJ_FLAG_SILENT);
    linklist_lock_exit(list, locked);
    if (!el)
        return -1;
    // Clients hear of it while the entry is still there to be looked up; the
    // slot is unlocked so they can.
    if (!silent)
        notify(x, ps_hashtab_entry_free, key);
    locked = linklist_lock_enter(list);
    el = find_elem(list, key);
    t_hashtab_entry* e = el ? entry_of(el) : nullptr;
    if (el) {
        linklist_unlink(list, el);
        if (keep || ((x->flags | e->flags) & (OBJ_FLAG_REF | OBJ_FLAG_DATA)))
            e->value = nullptr;
    }
    linklist_lock_exit(list, locked);
    if (!el)
        return -1;
    sysmem_freeptr(el);
    freeobject(&e->ob);
    return 0;
}

// Calls f on every entry, slot by slot, each slot read under its lock; f
// answers false to end the walk there.
template <class F>
void each_entry(t_hashtab* x, F f)
{
    for (long i = 0; i < x->slotcount; ++i) {
        t_linklist* list = slot_get(x, i);
        if (!list)
            continue;
        long locked = linklist_lock_enter(list);
        bool go_on = true;
        for (t_llelem* el = list->head; el && go_on; el = el->next)
            if (t_hashtab_entry* e = entry_of(el))
                go_on = f(e);
        linklist_lock_exit(list, locked);
        if (!go_on)
            return;
    }
}

// Detaches every value, so freeing the entries releases nothing.
void detach_all(t_hashtab* x)
{
    each_entry(x, [](t_hashtab_entry* e) {
        e->value = nullptr;
        return true;
    });
}

// Frees every slot list with its entries. Each slot is emptied before its
// list goes, so an entry's value that uses the table on its way out finds
// no half-freed list.
void free_slots(t_hashtab* x)
{
    for (long i = 0; i < x->slotcount; ++i)
        if (t_linklist* list = slot_take(x, i))
            object_free(list);
}

// The walk over all slots: each slot's list walked with its lock released
// around the calls.
template <typename Visit>
void walk_entries(t_hashtab* x, Visit visit)
{
    struct Ctx {
        Visit* visit;
    } ctx{&visit};
    for (long i = 0; i < x->slotcount; ++i) {
        t_linklist* list = slot_get(x, i);
        if (!list)
            continue;
        linklist_funall(
            list,
            [](void* item, void* arg) {
                if (item)
                    (*static_cast<Ctx*>(arg)->visit)(static_cast<t_hashtab_entry*>(item));
            },
            &ctx);
    }
}

// Data and memory values are not objects, whatever their first words hold.
bool entry_declares_nonobject(const t_hashtab_entry* x)
{
    t_atom_long flags = x->flags | (x->parent ? x->parent->flags : 0);
    return flags & (OBJ_FLAG_DATA | OBJ_FLAG_MEMORY);
}

void hashtab_entry_forward(t_hashtab_entry* x, t_symbol* s, void* p1, void* p2, void* p3,
                           void* p4, void* p5, void* p6, void* p7)
{
    if (!x)
        return;
    // Flags first: a data value is any word, and its magic is not to be read.
    if (entry_declares_nonobject(x))
        return;
    t_object* value = __atomic_load_n(&x->value, __ATOMIC_ACQUIRE);
    if (is_valid_object(value))
        object_method(value, s, p1, p2, p3, p4, p5, p6, p7);
}

void hashtab_entry_objfun(t_hashtab_entry* x, t_objfn fn, void* arg)
{
    if (!x || !fn || entry_declares_nonobject(x))
        return;
    t_object* value = __atomic_load_n(&x->value, __ATOMIC_ACQUIRE);
    if (is_valid_object(value))
        fn(value, arg);
}

void* hashtab_class_hashtab(t_hashtab*) { return (void*)1; }

// The sorted walks hand the entry compare to linklist_sort, which takes no
// argument; the sort finishes before any callback runs, so nested sorted
// walks on one thread cannot see each other's compare.
thread_local t_entrycmpfn s_sort_cmp = nullptr;

long sort_trampoline(void* a, void* b)
{
    return s_sort_cmp(static_cast<t_hashtab_entry*>(a), static_cast<t_hashtab_entry*>(b));
}

void run_sorted(t_linklist* entries, t_entryfn fn, void* arg, t_entrycmpfn cmp)
{
    if (!entries)
        return;
    if (cmp) {
        t_entrycmpfn outer = s_sort_cmp;
        s_sort_cmp = cmp;
        linklist_sort(entries, sort_trampoline);
        s_sort_cmp = outer;
    }
    struct Call {
        t_entryfn fn;
        void* arg;
    } call{fn, arg};
    linklist_funall(
        entries,
        [](void* item, void* a) {
            auto* c = static_cast<Call*>(a);
            c->fn(static_cast<t_hashtab_entry*>(item), c->arg);
        },
        &call);
}

// Appends to list (made when null) the entries, or their values, of every
// slot, each slot read under its lock.
t_linklist* collect(t_hashtab* x, t_linklist* list, bool values)
{
    if (!usable(x))
        return list;
    if (!list && !(list = linklist_new()))
        return nullptr;
    each_entry(x, [&](t_hashtab_entry* e) {
        linklist_append(list, values ? (void*)e->value : (void*)e);
        return true;
    });
    return list;
}

}  // namespace

// ---- the classes ----

extern "C" void hashtab_initclass(void)
{
    if (!ps_hashtab_entry_new) {
        ps_hashtab_entry_new = gensym("hashtab_entry_new");
        ps_hashtab_entry_free = gensym("hashtab_entry_free");
        ps_hashtab_free = gensym("hashtab_free");
    }
    if (!g_hashtab_class) {
        t_class* c = class_new("hashtab", (method)hashtab_new, (method)hashtab_free,
                               sizeof(t_hashtab), 0L, A_CANT, 0);
        if (c) {
            c->c_flags |= CLASS_FLAG_NOZERO;
            class_addmethod(c, (method)hashtab_class_hashtab, "class_hashtab", A_CANT, 0);
            class_addmethod(c, (method)hashtab_store, "store", A_CANT, 0);
            class_addmethod(c, (method)hashtab_lookup, "lookup", A_CANT, 0);
            class_addmethod(c, (method)hashtab_delete, "delete", A_CANT, 0);
            class_addmethod(c, (method)hashtab_clear, "clear", A_CANT, 0);
            class_addmethod(c, (method)hashtab_chuckkey, "chuckkey", A_CANT, 0);
            class_addmethod(c, (method)hashtab_chuck, "chuck", A_CANT, 0);
            class_addmethod(c, (method)hashtab_getsize, "getsize", A_CANT, 0);
            class_addmethod(c, (method)hashtab_print, "print", A_CANT, 0);
            class_addmethod(c, (method)hashtab_findfirst, "findfirst", A_CANT, 0);
            class_addmethod(c, (method)hashtab_methodall_imp, "methodall", A_CANT, 0);
            class_addmethod(c, (method)hashtab_funall, "funall", A_CANT, 0);
            class_addmethod(c, (method)hashtab_funall_sorted, "funall_sorted", A_CANT, 0);
            class_addmethod(c, (method)hashtab_objfunall, "objfunall", A_CANT, 0);
            class_addmethod(c, (method)hashtab_getkeys, "getkeys", A_CANT, 0);
            class_addmethod(c, (method)hashtab_readonly, "readonly", A_CANT, 0);
            class_addmethod(c, (method)hashtab_flags, "flags", A_CANT, 0);
            class_addmethod(c, (method)hashtab_getflags, "getflags", A_CANT, 0);
            class_addmethod(c, (method)hashtab_storeflags, "storeflags", A_CANT, 0);
            class_addmethod(c, (method)hashtab_lookupflags, "lookupflags", A_CANT, 0);
            class_addmethod(c, (method)hashtab_lookupentry, "lookupentry", A_CANT, 0);
            class_addmethod(c, (method)hashtab_keyflags, "keyflags", A_CANT, 0);
            class_addmethod(c, (method)hashtab_getkeyflags, "getkeyflags", A_CANT, 0);
            class_addmethod(c, (method)hashtab_tolinklist, "tolinklist", A_CANT, 0);
            g_hashtab_class = c;
        }
    }
    if (!g_hashtab_entry_class) {
        t_class* c = class_new("hashtab_entry", (method)hashtab_entry_new,
                               (method)hashtab_entry_free, sizeof(t_ordered_entry), 0L, A_CANT,
                               0);
        if (c) {
            c->c_flags |= CLASS_FLAG_NOZERO;
            class_addmethod(c, (method)hashtab_entry_forward, "forward", A_CANT, 0);
            class_addmethod(c, (method)hashtab_entry_objfun, "objfun", A_CANT, 0);
            g_hashtab_entry_class = c;
        }
    }
}

extern "C" KIV_API t_hashtab* hashtab_new(long slotcount)
{
    if (!g_hashtab_class)
        return nullptr;
    if (slotcount <= 0)
        slotcount = kDefaultSlots;
    else if (!(slotcount & 1) && slotcount < LONG_MAX)
        slotcount++;
    t_hashtab* x = static_cast<t_hashtab*>(object_alloc(g_hashtab_class));
    if (!x)
        return nullptr;
    // The class skips zero-filling.
    x->slotcount = slotcount;
    x->slots = nullptr;
    x->readonly = 0;
    x->flags = 0;
    x->reserved = nullptr;
    if ((unsigned long)slotcount <= ULONG_MAX / sizeof(t_linklist*))
        x->slots = reinterpret_cast<t_linklist**>(
            sysmem_newptrclear((unsigned long)slotcount * sizeof(t_linklist*)));
    if (!x->slots) {
        object_free(x);
        return nullptr;
    }
    return x;
}

extern "C" void hashtab_free(t_hashtab* x)
{
    if (!x)
        return;
    if (x->slots) {
        free_slots(x);
        sysmem_freeptr(x->slots);
        x->slots = nullptr;
    }
    if (!(x->flags & OBJ_FLAG_SILENT))
        notify(x, ps_hashtab_free, nullptr);
}

extern "C" t_hashtab_entry* hashtab_entry_new(t_symbol* key, t_object* value)
{
    if (!g_hashtab_entry_class)
        return nullptr;
    t_hashtab_entry* x = static_cast<t_hashtab_entry*>(object_alloc(g_hashtab_entry_class));
    if (!x)
        return nullptr;
    x->key = key;
    x->value = value;
    x->flags = 0;
    x->parent = nullptr;
    reinterpret_cast<t_ordered_entry*>(x)->order =
        s_entry_order.fetch_add(1, std::memory_order_relaxed);
    return x;
}

extern "C" void hashtab_entry_free(t_hashtab_entry* x)
{
    if (!x)
        return;
    t_object* value = x->value;
    t_atom_long owner = x->parent ? x->parent->flags : 0;
    t_atom_long flags = x->flags | owner;
    if (value) {
        // Memory wins over reference and data here; nothing sets both.
        if (flags & OBJ_FLAG_MEMORY)
            sysmem_freeptr(value);
        else if (!(flags & (OBJ_FLAG_REF | OBJ_FLAG_DATA)) && is_valid_object(value))
            freeobject(value);
    }
    x->key = nullptr;
    x->value = nullptr;
    x->parent = nullptr;
}

// ---- storing ----

extern "C" KIV_API t_kiv_err hashtab_storeflags(t_hashtab* x, t_symbol* key, t_object* val,
                                                long flags)
{
    return store(x, key, val, flags, false);
}

extern "C" KIV_API t_kiv_err hashtab_store(t_hashtab* x, t_symbol* key, t_object* val)
{
    return store(x, key, val, 0, false);
}

extern "C" KIV_API t_kiv_err hashtab_storesym(t_hashtab* x, t_symbol* key, t_symbol* val)
{
    return store(x, key, (t_object*)val, OBJ_FLAG_DATA, false);
}

extern "C" KIV_API t_kiv_err hashtab_storelong(t_hashtab* x, t_symbol* key, t_atom_long val)
{
    return store(x, key, (t_object*)(intptr_t)val, OBJ_FLAG_DATA, false);
}

extern "C" KIV_API t_kiv_err hashtab_store_safe(t_hashtab* x, t_symbol* key, t_object* val)
{
    return store(x, key, val, 0, true);
}

// ---- looking up ----

extern "C" KIV_API t_kiv_err hashtab_lookup(t_hashtab* x, t_symbol* key, t_object** val)
{
    if (!val)
        return -1;
    *val = nullptr;
    if (!usable(x))
        return -1;
    return find_value(x, key, val, nullptr, nullptr) ? 0 : -1;
}

extern "C" KIV_API t_kiv_err hashtab_lookupsym(t_hashtab* x, t_symbol* key, t_symbol** val)
{
    if (!val)
        return -1;
    t_object* v = nullptr;
    t_kiv_err err = hashtab_lookup(x, key, &v);
    *val = (t_symbol*)v;
    return err;
}

extern "C" KIV_API t_kiv_err hashtab_lookuplong(t_hashtab* x, t_symbol* key, t_atom_long* val)
{
    if (!val)
        return -1;
    t_object* v = nullptr;
    t_kiv_err err = hashtab_lookup(x, key, &v);
    *val = (t_atom_long)(intptr_t)v;
    return err;
}

extern "C" KIV_API t_kiv_err hashtab_lookupentry(t_hashtab* x, t_symbol* key,
                                                 t_hashtab_entry** e)
{
    if (!e)
        return -1;
    *e = nullptr;
    if (!usable(x))
        return -1;
    return find_value(x, key, nullptr, nullptr, e) ? 0 : -1;
}

extern "C" KIV_API t_kiv_err hashtab_lookupflags(t_hashtab* x, t_symbol* key, t_object** val,
                                                 long* flags)
{
    if (flags)
        *flags = 0;
    if (!val)
        return -1;
    *val = nullptr;
    if (!usable(x))
        return -1;
    return find_value(x, key, val, flags, nullptr) ? 0 : -1;
}

extern "C" KIV_API long hashtab_getkeyflags(t_hashtab* x, t_symbol* key)
{
    long flags = 0;
    if (usable(x))
        find_value(x, key, nullptr, &flags, nullptr);
    return flags;
}

extern "C" KIV_API t_kiv_err hashtab_keyflags(t_hashtab* x, t_symbol* key, long flags)
{
    if (!usable(x))
        return -1;
    t_linklist* list = slot_get(x, slot_of(x, key));
    if (!list)
        return -1;
    long locked = linklist_lock_enter(list);
    t_llelem* el = find_elem(list, key);
    if (el)
        entry_of(el)->flags = flags;
    linklist_lock_exit(list, locked);
    return el ? 0 : -1;
}

// ---- removing ----

extern "C" KIV_API t_kiv_err hashtab_delete(t_hashtab* x, t_symbol* key)
{
    return remove_key(x, key, false);
}

extern "C" KIV_API t_kiv_err hashtab_chuckkey(t_hashtab* x, t_symbol* key)
{
    return remove_key(x, key, true);
}

extern "C" KIV_API t_kiv_err hashtab_clear(t_hashtab* x)
{
    if (!usable(x))
        return -1;
    free_slots(x);
    if (!(x->flags & OBJ_FLAG_SILENT))
        notify(x, ps_hashtab_free, nullptr);
    return -1;
}

extern "C" KIV_API t_kiv_err hashtab_chuck(t_hashtab* x)
{
    if (!usable(x))
        return -1;
    detach_all(x);
    if (!(x->flags & OBJ_FLAG_SILENT))
        notify(x, ps_hashtab_free, nullptr);
    object_free(x);
    return -1;
}

// ---- size and keys ----

extern "C" KIV_API t_atom_long hashtab_getsize(t_hashtab* x)
{
    if (!usable(x))
        return 0;
    t_atom_long n = 0;
    for (long i = 0; i < x->slotcount; ++i)
        if (t_linklist* list = slot_get(x, i))
            n += linklist_getsize(list);
    return n;
}

extern "C" KIV_API t_kiv_err hashtab_getkeys(t_hashtab* x, long* count, t_symbol*** keys)
{
    if (!count || !keys)
        return 0;
    t_atom_long n = hashtab_getsize(x);
    if (n == 0) {
        *count = 0;
        *keys = nullptr;
        return 0;
    }
    long capacity;
    t_symbol** out;
    if (*count > 0 && *keys) {
        capacity = *count;
        out = *keys;
    } else {
        capacity = (long)n;
        out = reinterpret_cast<t_symbol**>(sysmem_newptr((unsigned long)n * sizeof(t_symbol*)));
        if (!out) {
            *count = 0;
            *keys = nullptr;
            return 0;
        }
    }
    // The table may change while it is read, so the capacity, not the size
    // taken above, bounds the writing.
    long written = 0;
    if (capacity > 0)
        each_entry(x, [&](t_hashtab_entry* e) {
            out[written++] = e->key;
            return written < capacity;
        });
    *count = written;
    *keys = out;
    return 0;
}

extern "C" t_kiv_err hashtab_getkeys_ordered(t_hashtab* x, long* count, t_symbol*** keys)
{
    if (!count || !keys)
        return -1;
    *count = 0;
    *keys = nullptr;
    if (!usable(x))
        return 0;
    std::vector<std::pair<uint64_t, t_symbol*>> found;
    found.reserve((size_t)hashtab_getsize(x));
    each_entry(x, [&](t_hashtab_entry* e) {
        found.emplace_back(reinterpret_cast<t_ordered_entry*>(e)->order, e->key);
        return true;
    });
    if (found.empty())
        return 0;
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    auto* out = reinterpret_cast<t_symbol**>(
        sysmem_newptr((unsigned long)found.size() * sizeof(t_symbol*)));
    if (!out)
        return -1;
    for (size_t i = 0; i < found.size(); i++)
        out[i] = found[i].second;
    *count = (long)found.size();
    *keys = out;
    return 0;
}

// ---- walks ----

extern "C" KIV_API t_kiv_err hashtab_funall(t_hashtab* x, t_entryfn fn, void* arg)
{
    if (!usable(x) || !fn)
        return 0;
    walk_entries(x, [&](t_hashtab_entry* e) { fn(e, arg); });
    return 0;
}

extern "C" KIV_API t_kiv_err hashtab_objfunall(t_hashtab* x, t_objfn fn, void* arg)
{
    if (!usable(x) || !fn)
        return 0;
    walk_entries(x, [&](t_hashtab_entry* e) { hashtab_entry_objfun(e, fn, arg); });
    return 0;
}

extern "C" KIV_API t_kiv_err hashtab_methodall(t_hashtab* x, t_symbol* s, ...)
{
    void* p[7];
    va_list ap;
    va_start(ap, s);
    va_words(ap, p, sizeof p / sizeof *p);
    va_end(ap);
    return hashtab_methodall_imp(x, s, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
}

extern "C" KIV_API t_kiv_err hashtab_methodall_imp(void* xv, void* sym, void* p1, void* p2,
                                                   void* p3, void* p4, void* p5, void* p6,
                                                   void* p7)
{
    t_hashtab* x = static_cast<t_hashtab*>(xv);
    if (!usable(x))
        return 0;
    t_symbol* s = static_cast<t_symbol*>(sym);
    walk_entries(x, [&](t_hashtab_entry* e) {
        hashtab_entry_forward(e, s, p1, p2, p3, p4, p5, p6, p7);
    });
    return 0;
}

extern "C" KIV_API t_kiv_err hashtab_findfirst(t_hashtab* x, void** found, t_valuematchfn fn,
                                               void* arg)
{
    if (!found)
        return -1;
    *found = nullptr;
    if (!usable(x) || !fn)
        return -1;
    bool matched = false;
    each_entry(x, [&](t_hashtab_entry* e) {
        matched = fn(e->value, arg) != 0;
        if (matched)
            *found = e->value;
        return !matched;
    });
    return matched ? 0 : -1;
}

extern "C" void hashtab_funall_sorted(t_hashtab* x, t_entryfn fn, void* arg, t_entrycmpfn cmp)
{
    if (!usable(x) || !fn)
        return;
    t_linklist* entries = collect(x, nullptr, false);
    run_sorted(entries, fn, arg, cmp);
    linklist_chuck(entries);
}

extern "C" void hashtab_merge_funall_sorted(t_hashtab* x, t_hashtab* y, t_entryfn fn, void* arg,
                                            t_entrycmpfn cmp)
{
    if (!fn || (!usable(x) && !usable(y)))
        return;
    t_linklist* entries = collect(x, nullptr, false);
    entries = collect(y, entries, false);
    run_sorted(entries, fn, arg, cmp);
    linklist_chuck(entries);
}

extern "C" t_linklist* hashtab_tolinklist(t_hashtab* x, t_linklist* list)
{
    return collect(x, list, true);
}

extern "C" t_linklist* hashtab_entriestolinklist(t_hashtab* x, t_linklist* list)
{
    return collect(x, list, false);
}

// ---- statistics and flags ----

extern "C" KIV_API void hashtab_print(t_hashtab* x)
{
    if (!usable(x))
        return;
    long entries = 0;
    long used = 0;
    long most = 0;
    for (long i = 0; i < x->slotcount; ++i) {
        t_linklist* list = slot_get(x, i);
        long n = list ? (long)linklist_getsize(list) : 0;
        if (!n)
            continue;
        post("slot[%ld] contains %ld entries", i, n);
        entries += n;
        used++;
        if (n > most)
            most = n;
    }
    post("total size is %ld entries", entries);
    post("using %ld out of %lld slots", used, (long long)x->slotcount);
    // An empty table has no average; 0 reads better than a NaN.
    post("average entries per non-empty slot is %f", used ? (double)entries / (double)used : 0.0);
    post("maximum entries in a slot is %ld", most);
}

extern "C" KIV_API void hashtab_readonly(t_hashtab* x, long readonly)
{
    if (!usable(x))
        return;
    x->readonly = readonly;
    for (long i = 0; i < x->slotcount; ++i)
        if (t_linklist* list = slot_get(x, i))
            linklist_readonly(list, readonly);
}

extern "C" KIV_API void hashtab_flags(t_hashtab* x, long flags)
{
    if (usable(x))
        x->flags = flags;
}

extern "C" KIV_API t_atom_long hashtab_getflags(t_hashtab* x) { return x ? x->flags : 0; }
