// attr_sets.cpp: attribute sets that many objects share. An object may fall
// back on a set after its own attributes and before its class's. A change it
// makes to an attribute of its set moves it to the set that holds the
// change instead, so a thousand objects built alike hold one set of
// attribute objects between them and each only a pointer, as long as they
// stay alike.
//
// Sets and the attributes in them are made once and never changed or freed:
// an object reading its set while another thread moves it on needs no lock,
// and a pointer to an attribute handed out stays good. Attributes and sets
// are kept once each by what they hold (an attribute by its record, value
// and attr-attrs, a set by its attributes), so toggling a setting back and
// forth comes back to the sets already made. Past a bound of sets an object
// takes its own copy of what it changes, as it would of a class attribute.

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kiv/kernel.h"
#include "object/attr_internal.h"
#include "object/attr_sets_internal.h"
#include "object/containers_internal.h"
#include "object/object_internal.h"

struct t_attrset {
    std::vector<std::pair<t_symbol*, t_object*>> items;
    std::unordered_map<t_symbol*, t_object*> byname;
    // The set each change made from this one led to, by the change's key;
    // guarded by the registry's lock.
    std::unordered_map<std::string, t_attrset*> next;
};

namespace {

// Enough for every kind of parameter and the states its settings take, far
// from what a program changing attributes at random would reach.
constexpr long kMaxSets = 4096;
std::atomic<long> s_limit{kMaxSets};
// Changes remembered from one set: the rest are worked out each time.
constexpr size_t kMaxMoves = 256;
constexpr int kMaxDepth = 8;

struct Registry {
    // Recursive: an attribute being copied for a move may itself be set
    // through the dispatch, which asks for sets again.
    std::recursive_mutex lock;
    std::unordered_map<std::string, t_object*> attrs;
    std::unordered_map<std::string, t_attrset*> sets;
    t_attrset* empty = nullptr;
};

// Made once and never freed: the sets outlive every object that uses one.
Registry& reg()
{
    static Registry* r = new Registry;
    return *r;
}

template <typename T>
void append_word(std::string& out, T v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

t_obex_fast* fast_of(void* x) { return x ? object_obex_fast(x) : nullptr; }

t_hashtab* own_table(void* x)
{
    t_obex_fast* fast = fast_of(x);
    return fast ? (t_hashtab*)fast->attributes : nullptr;
}

t_object* own_attr(void* x, t_symbol* name)
{
    t_hashtab* table = own_table(x);
    t_object* attr = nullptr;
    if (!table || hashtab_lookup(table, name, &attr))
        return nullptr;
    return attr;
}

t_attrset* set_of(t_obex_fast* fast)
{
    return fast ? (t_attrset*)__atomic_load_n(&fast->attrset, __ATOMIC_ACQUIRE) : nullptr;
}

bool put_set(void* x, t_attrset* set)
{
    if (!object_obex_enforce(x))
        return false;
    t_obex_fast* fast = fast_of(x);
    if (!fast)
        return false;
    __atomic_store_n(&fast->attrset, (void*)set, __ATOMIC_RELEASE);
    return true;
}

t_symbol* name_of(t_object* attr)
{
    if (attr_answers_directly(attr))
        return attr_getname((t_attr*)attr);
    auto* name = (t_symbol*)object_method(attr, gensym("getname"));
    return name && name->name && name->name[0] ? name : nullptr;
}

// What tells an attribute apart: its record, then its attr-attrs by name in
// their order, each told the same way. False for one that is one of a kind:
// anything else in its extended header (a registration, clients, disabled
// states), or a record whose value its bytes do not tell.
bool describe(t_object* attr, std::string& out, int depth = 0)
{
    if (depth > kMaxDepth || !attr_describe_record(attr, out))
        return false;
    t_hashtab* obex = object_obex_get(attr);
    t_obex_fast* fast = obex ? (t_obex_fast*)obex->reserved : nullptr;
    if (fast) {
        if (fast->reg_name || fast->servercount > 0 ||
            (__atomic_load_n(&fast->flags, __ATOMIC_ACQUIRE) & OBEX_FLAG_HASCLIENTS))
            return false;
        auto* local = (t_hashtab*)fast->attributes;
        if (hashtab_getsize(obex) != (local ? 1 : 0))
            return false;
        append_word(out, set_of(fast));
        if (local) {
            long n = 0;
            t_symbol** keys = nullptr;
            if (hashtab_getkeys_ordered(local, &n, &keys))
                return false;
            append_word(out, n);
            bool ok = true;
            for (long i = 0; i < n && ok; i++) {
                t_object* child = nullptr;
                append_word(out, keys[i]);
                ok = !hashtab_lookup(local, keys[i], &child) && child &&
                     describe(child, out, depth + 1);
            }
            if (keys)
                sysmem_freeptr(keys);
            if (!ok)
                return false;
        }
    }
    out.push_back(';');
    return true;
}

// The attribute kept once: attr itself, or an equal one kept before, attr
// being freed. Caller holds the lock.
t_object* keep_attr(t_object* attr)
{
    std::string d;
    if (!describe(attr, d))
        return attr;
    Registry& r = reg();
    auto found = r.attrs.find(d);
    if (found != r.attrs.end()) {
        if (found->second != attr)
            object_free(attr);
        return found->second;
    }
    r.attrs.emplace(std::move(d), attr);
    return attr;
}

bool full() { return (long)reg().sets.size() >= s_limit.load(std::memory_order_relaxed); }

// The set of these attributes, kept once. Caller holds the lock and has
// checked that the sets are not full.
t_attrset* keep_set(std::vector<std::pair<t_symbol*, t_object*>>&& items)
{
    std::string key;
    for (const auto& item : items) {
        append_word(key, item.first);
        append_word(key, item.second);
    }
    Registry& r = reg();
    auto found = r.sets.find(key);
    if (found != r.sets.end())
        return found->second;
    auto* set = new t_attrset;
    set->items = std::move(items);
    for (const auto& item : set->items)
        set->byname[item.first] = item.second;
    r.sets.emplace(std::move(key), set);
    return set;
}

t_attrset* empty_set()
{
    Registry& r = reg();
    if (!r.empty)
        r.empty = keep_set({});
    return r.empty;
}

// The set's items with name's attribute replaced by attr (added last when
// it has none), or taken out when attr is null.
std::vector<std::pair<t_symbol*, t_object*>> with(const t_attrset* set, t_symbol* name,
                                                  t_object* attr)
{
    std::vector<std::pair<t_symbol*, t_object*>> items;
    items.reserve(set->items.size() + 1);
    bool placed = false;
    for (const auto& item : set->items) {
        if (item.first != name) {
            items.push_back(item);
        } else if (attr) {
            items.emplace_back(name, attr);
            placed = true;
        }
    }
    if (attr && !placed)
        items.emplace_back(name, attr);
    return items;
}

// A change's key: its kind, the names, then its atoms by type and word.
std::string move_key(char kind, t_symbol* name, t_symbol* attrattr, long ac, const t_atom* av)
{
    std::string key(1, kind);
    append_word(key, name);
    append_word(key, attrattr);
    append_word(key, ac);
    for (long i = 0; av && i < ac; i++) {
        append_word(key, av[i].type);
        append_word(key, av[i].value.w_long);
    }
    return key;
}

t_attrset* remembered(t_attrset* set, const std::string& key)
{
    auto found = set->next.find(key);
    return found == set->next.end() ? nullptr : found->second;
}

void remember(t_attrset* set, std::string&& key, t_attrset* next)
{
    if (set->next.size() < kMaxMoves)
        set->next.emplace(std::move(key), next);
}

// x's own table, made on first use as object_addattr makes it.
t_hashtab* own_table_make(void* x)
{
    if (t_hashtab* table = own_table(x))
        return table;
    t_hashtab* table = hashtab_new(3);
    if (!table)
        return nullptr;
    if (object_obex_store(x, gensym("attributes"), (t_object*)table)) {
        object_free(table);
        return nullptr;
    }
    return table;
}

// A copy of the attribute to change, or null when no more sets may be made
// (or memory ran out): the object then takes its own copy instead.
t_object* copy_if_room(t_object* attr) { return full() ? nullptr : object_clone(attr); }

// x in the set with name's attribute replaced by the changed copy (or an
// equal one kept before). The change is remembered from set when key is
// given: the next object making it moves there at once. Caller holds the
// lock.
t_object* move_with(void* x, t_attrset* set, t_symbol* name, t_object* copy, std::string* key)
{
    t_object* kept = keep_attr(copy);
    t_attrset* next = keep_set(with(set, name, kept));
    if (key)
        remember(set, std::move(*key), next);
    put_set(x, next);
    return kept;
}

}  // namespace

// ---- building ----

t_attrset* attrset_take(t_object* model)
{
    Registry& r = reg();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    if (!model || full())
        return nullptr;
    std::vector<std::pair<t_symbol*, t_object*>> items;
    if (t_hashtab* table = own_table(model)) {
        long n = 0;
        t_symbol** keys = nullptr;
        if (hashtab_getkeys_ordered(table, &n, &keys))
            return nullptr;
        for (long i = 0; i < n; i++) {
            t_object* attr = nullptr;
            if (hashtab_lookup(table, keys[i], &attr) || !attr)
                continue;
            hashtab_chuckkey(table, keys[i]);
            items.emplace_back(keys[i], keep_attr(attr));
        }
        if (keys)
            sysmem_freeptr(keys);
    }
    object_free(model);
    return keep_set(std::move(items));
}

t_kiv_err object_attrset_use(void* x, t_attrset* set)
{
    if (!x)
        return -1;
    std::lock_guard<std::recursive_mutex> hold(reg().lock);
    return put_set(x, set) ? 0 : -1;
}

t_attrset* object_attrset_get(void* x) { return set_of(fast_of(x)); }

t_object* attrset_lookup(const t_attrset* set, t_symbol* name)
{
    if (!set)
        return nullptr;
    auto found = set->byname.find(name);
    return found == set->byname.end() ? nullptr : found->second;
}

t_kiv_err attrset_names(const t_attrset* set, long* count, t_symbol*** names)
{
    *count = 0;
    *names = nullptr;
    if (!set || set->items.empty())
        return 0;
    auto* out = (t_symbol**)sysmem_newptr((unsigned long)(set->items.size() * sizeof(t_symbol*)));
    if (!out)
        return -1;
    for (size_t i = 0; i < set->items.size(); i++)
        out[i] = set->items[i].first;
    *count = (long)set->items.size();
    *names = out;
    return 0;
}

bool object_attr_isshared(void* x, t_object* attr)
{
    t_attrset* set = object_attrset_get(x);
    if (!set || !attr)
        return false;
    t_symbol* name = name_of(attr);
    return name && attrset_lookup(set, name) == attr;
}

long attrset_limit(long most)
{
    return s_limit.exchange(most < 0 ? kMaxSets : most);
}

long attrset_count(void)
{
    Registry& r = reg();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    return (long)r.sets.size();
}

// ---- changes ----

attrset_move attrset_setvalue(void* x, t_symbol* name, long ac, t_atom* av, t_kiv_err* err,
                              t_object** now)
{
    Registry& r = reg();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    t_attrset* set = object_attrset_get(x);
    t_object* attr = attrset_lookup(set, name);
    if (!attr || own_attr(x, name) || !attr_holds_value(attr))
        return attrset_move::absent;
    // Only the plain setter is known to do nothing but keep the value.
    bool plain = attr_is_plain_value(attr);
    std::string key = move_key('v', name, nullptr, ac, av);
    if (t_attrset* next = plain ? remembered(set, key) : nullptr) {
        put_set(x, next);
        *err = 0;
        if (now)
            *now = attrset_lookup(next, name);
        return attrset_move::done;
    }
    t_object* copy = copy_if_room(attr);
    if (!copy)
        return attrset_move::own;
    method setter = attr_answers_directly(copy)
                        ? attr_getmethod((t_attr*)copy, gensym("set"))
                        : (method)object_method(copy, gensym("getmethod"), gensym("set"));
    *err = setter ? ((t_kiv_err(*)(void*, t_object*, long, t_atom*))setter)(x, copy, ac, av) : -1;
    t_object* kept = move_with(x, set, name, copy, plain && !*err ? &key : nullptr);
    if (now)
        *now = kept;
    return attrset_move::done;
}

attrset_move attrset_setattrattr(void* x, t_symbol* name, t_symbol* attrattr, long ac,
                                 t_atom* av, t_kiv_err* err)
{
    Registry& r = reg();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    t_attrset* set = object_attrset_get(x);
    t_object* attr = attrset_lookup(set, name);
    if (!attr || own_attr(x, name))
        return attrset_move::absent;
    t_object* current = object_attr_get(attr, attrattr);
    if (!current) {
        *err = -1;
        return attrset_move::done;
    }
    bool plain = attr_is_plain_value(current);
    std::string key = move_key('a', name, attrattr, ac, av);
    if (t_attrset* next = plain ? remembered(set, key) : nullptr) {
        put_set(x, next);
        *err = 0;
        return attrset_move::done;
    }
    t_object* copy = copy_if_room(attr);
    if (!copy)
        return attrset_move::own;
    *err = object_attr_setvalueof(copy, attrattr, ac, av);
    move_with(x, set, name, copy, plain && !*err ? &key : nullptr);
    return attrset_move::done;
}

attrset_move attrset_addattrattr(void* x, t_symbol* name, t_object* attrattr)
{
    Registry& r = reg();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    t_attrset* set = object_attrset_get(x);
    t_object* attr = attrset_lookup(set, name);
    if (!attr || own_attr(x, name) || !attrattr)
        return attrset_move::absent;
    std::string told;
    bool known = describe(attrattr, told);
    std::string key = move_key('+', name, name_of(attrattr), 0, nullptr) + told;
    if (t_attrset* next = known ? remembered(set, key) : nullptr) {
        object_free(attrattr);
        put_set(x, next);
        return attrset_move::done;
    }
    t_object* copy = copy_if_room(attr);
    if (!copy)
        return attrset_move::own;
    if (object_addattr(copy, attrattr)) {
        object_free(copy);
        return attrset_move::own;
    }
    move_with(x, set, name, copy, known ? &key : nullptr);
    return attrset_move::done;
}

attrset_move attrset_delete(void* x, t_symbol* name)
{
    Registry& r = reg();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    t_attrset* set = object_attrset_get(x);
    if (!attrset_lookup(set, name))
        return attrset_move::absent;
    std::string key = move_key('-', name, nullptr, 0, nullptr);
    if (t_attrset* next = remembered(set, key)) {
        put_set(x, next);
        return attrset_move::done;
    }
    if (!full()) {
        t_attrset* next = keep_set(with(set, name, nullptr));
        remember(set, std::move(key), next);
        put_set(x, next);
        return attrset_move::done;
    }
    // No room for another set: x takes its own copies of the rest.
    t_hashtab* table = own_table_make(x);
    if (!table)
        return attrset_move::absent;
    for (const auto& item : set->items) {
        if (item.first == name || own_attr(x, item.first))
            continue;
        t_object* copy = object_clone(item.second);
        if (copy && hashtab_store(table, item.first, copy))
            object_free(copy);
    }
    put_set(x, nullptr);
    return attrset_move::done;
}

t_kiv_err object_addattr_shared(void* x, t_object* attr)
{
    t_symbol* name = attr ? name_of(attr) : nullptr;
    if (!x || !name)
        return -2;
    if (own_attr(x, name))
        return object_addattr(x, attr);
    t_object* added = nullptr;
    {
        Registry& r = reg();
        std::lock_guard<std::recursive_mutex> hold(r.lock);
        t_attrset* set = object_attrset_get(x);
        if (!set)
            set = empty_set();
        std::string told;
        bool known = describe(attr, told);
        std::string key = move_key('n', name, nullptr, 0, nullptr) + told;
        if (t_attrset* next = known ? remembered(set, key) : nullptr) {
            if (!put_set(x, next))
                return -1;
            object_free(attr);
            added = attrset_lookup(next, name);
        } else if (!full() && object_obex_enforce(x)) {
            added = keep_attr(attr);
            t_attrset* next = keep_set(with(set, name, added));
            if (known)
                remember(set, std::move(key), next);
            put_set(x, next);
        }
    }
    if (!added)
        return object_addattr(x, attr);
    object_notify(x, gensym("attr_added"), added);
    return 0;
}
