// attr_dispatch.cpp: an object's attributes by name. Finds them in the
// object-local table, the class table or through the class's hooks, reads and
// sets their values with the notifications that follow, turns selectors into
// attribute gets and sets for dispatch, and answers get<name> through dumpout.

#include <cstring>

#include "kernel/patcher_hooks.h"
#include "kernel/symbols_internal.h"
#include "kiv/atom_format.h"
#include "kiv/kernel.h"
#include "object/attr_internal.h"
#include "object/attr_sets_internal.h"
#include "object/attributes_internal.h"
#include "object/containers_internal.h"
#include "object/dictionary_internal.h"
#include "object/object_hooks.h"
#include "object/object_internal.h"

namespace {

struct AttrSymbols {
    t_symbol* attributes = gensym("attributes");
    t_symbol* getname = gensym("getname");
    t_symbol* getmethod = gensym("getmethod");
    t_symbol* get = gensym("get");
    t_symbol* set = gensym("set");
    t_symbol* usercanget = gensym("usercanget");
    t_symbol* usercanset = gensym("usercanset");
    t_symbol* attr_get = gensym("attr_get");
    t_symbol* attr_gettarget = gensym("attr_gettarget");
    t_symbol* attr_getnames = gensym("attr_getnames");
    t_symbol* attr_modified = gensym("attr_modified");
    t_symbol* attr_added = gensym("attr_added");
    t_symbol* attr_deleted = gensym("attr_deleted");
    t_symbol* sticky_attr = gensym("sticky_attr");
    t_symbol* dumpout = gensym("dumpout");
    t_symbol* typedfun = gensym("typedfun");
    t_symbol* default_ = gensym("default");
    t_symbol* defaultname = gensym("defaultname");
    t_symbol* method_object = gensym("method_object");
};

// Interned on first use, so callers that run before start-up still compare
// pointers.
const AttrSymbols& syms()
{
    static const AttrSymbols s;
    return s;
}

typedef t_kiv_err (*t_getter)(void* target, t_object* attr, long* ac, t_atom** av);
typedef t_kiv_err (*t_setter)(void* target, t_object* attr, long ac, t_atom* av);
typedef t_object* (*t_attr_get_hook)(void* x, t_symbol* name);
typedef void* (*t_attr_gettarget_hook)(void* x, t_symbol* name);
typedef t_kiv_err (*t_attr_getnames_hook)(void* x, long* count, t_symbol*** names);
typedef void (*t_dumpout)(void* x, t_symbol* name, long ac, t_atom* av);

const method kHookAbsent = (method)(intptr_t)-1;

t_class* class_of(void* x)
{
    t_object* o = (t_object*)x;
    return o && o->messlist ? messlist_class(o->messlist) : nullptr;
}

// The name an attribute answers; null for a nameless one (the empty symbol)
// and for objects that are not attributes.
t_symbol* attr_name(t_object* attr)
{
    t_symbol* name = attr ? (t_symbol*)object_method(attr, syms().getname) : nullptr;
    return name && name->name && name->name[0] ? name : nullptr;
}

// The attribute classes' own "getmethod" is called directly: every get and
// set asks it, and the untyped send would gather eight words for one. Any
// other answerer is sent the message as before.
method attr_accessor(t_object* attr, t_symbol* kind)
{
    if (!attr)
        return nullptr;
    if (attr_answers_directly(attr) || zgetfn(attr, syms().getmethod) == (method)attr_getmethod)
        return attr_getmethod((t_attr*)attr, kind);
    return (method)object_method(attr, syms().getmethod, kind);
}

// The object's own attributes, kept in its extended header's fast record:
// every attribute lookup asks for them first, so the record is read
// directly rather than through the general lookup by key.
t_hashtab* local_table(void* x)
{
    t_obex_fast* fast = x ? object_obex_fast(x) : nullptr;
    return fast ? (t_hashtab*)fast->attributes : nullptr;
}

t_object* table_get(t_hashtab* table, t_symbol* name)
{
    t_object* attr = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &attr))
        return nullptr;
    return attr;
}

// One hook of a class, looked up on first need and kept for good: classes
// without hooks must not pay a method lookup per attribute access. Racing
// threads store the same answer.
method class_hook(t_class* c, method t_class::*field, void* x, t_symbol* selector)
{
    method cached = __atomic_load_n(&(c->*field), __ATOMIC_ACQUIRE);
    if (!cached) {
        method found = zgetfn((t_object*)x, selector);
        cached = found ? found : kHookAbsent;
        __atomic_store_n(&(c->*field), cached, __ATOMIC_RELEASE);
    }
    return cached == kHookAbsent ? nullptr : cached;
}

// A selector get<name> reads the attribute <name>; any other selector sets
// the attribute it names.
struct AttrSelector {
    t_symbol* name;
    t_symbol* kind;
    long get;
};

AttrSelector attr_selector(t_symbol* s)
{
    if (std::strncmp(s->name, "get", 3) == 0)
        return {gensym(s->name + 3), syms().get, 1};
    return {s, syms().set, 0};
}

method found_accessor(t_object* attr, const AttrSelector& sel, void** attr_out, long* get_out)
{
    method m = attr_accessor(attr, sel.kind);
    if (m) {
        if (attr_out)
            *attr_out = attr;
        if (get_out)
            *get_out = sel.get;
    }
    return m;
}

void clear_accessor_outputs(void** attr, long* get)
{
    if (attr)
        *attr = nullptr;
    if (get)
        *get = 0;
}

// The attribute on the object, or on the object a box holds when the box has
// none of that name; obj is set to the object that has it.
t_object* attr_find_through_box(void* x, t_symbol* name, void** obj)
{
    *obj = x;
    if (t_object* attr = object_attr_get(x, name))
        return attr;
    if (!patcher_hooks::isnewex(x))
        return nullptr;
    t_object* held = patcher_hooks::jbox_get_object((t_object*)x);
    if (!held || held == x)
        return nullptr;
    t_object* attr = object_attr_get(held, name);
    if (attr)
        *obj = held;
    return attr;
}

// Symbol for a prefix followed by a name of any length.
// Reads an attribute's value into new atoms for a one-off use; the caller
// frees *av.
t_kiv_err attr_read(void* x, t_symbol* name, long* ac, t_atom** av)
{
    *ac = 0;
    *av = nullptr;
    t_kiv_err err = object_attr_getvalueof(x, name, ac, av);
    if (err && *av) {
        sysmem_freeptr(*av);
        *av = nullptr;
        *ac = 0;
    }
    return err;
}

// The setter object_attr_method hands out for a shared attribute that keeps
// its value: the object moves to the set with the new value, or takes its
// own copy first when the sets are full.
t_kiv_err shared_value_set(void* x, t_attr* a, long argc, t_atom* argv)
{
    t_symbol* name = attr_name((t_object*)a);
    if (!x || !name)
        return -1;
    t_kiv_err err = 0;
    switch (attrset_setvalue(x, name, argc, argv, &err, nullptr)) {
    case attrset_move::done:
        return err;
    case attrset_move::own:
        if (object_attr_enforcelocal((t_object*)x, name))
            return -1;
        a = (t_attr*)object_attr_get(x, name);
        break;
    case attrset_move::absent:
        break;
    }
    method setter = a ? attr_accessor((t_object*)a, syms().set) : nullptr;
    return setter ? ((t_setter)setter)(x, (t_object*)a, argc, argv) : -1;
}

}  // namespace

extern "C" void class_prototype_register_all(t_class* c)
{
    long count = 0;
    t_symbol** names = nullptr;
    if (!c->c_attributes || hashtab_getkeys_ordered(c->c_attributes, &count, &names))
        return;
    for (long i = 0; i < count; i++)
        if (t_object* attr = table_get(c->c_attributes, names[i]))
            class_attr_prototype_register(c, attr);
    if (names)
        sysmem_freeptr(names);
}

// ---- class attributes ----

extern "C" KIV_API t_kiv_err class_addattr(t_class* c, t_object* attr)
{
    if (!c || !attr)
        return -2;
    t_symbol* name = attr_name(attr);
    if (!name)
        return -2;
    if (!c->c_attributes && !(c->c_attributes = hashtab_new(59)))
        return -1;
    if (auto* sticky = (t_hashtab*)class_extra_lookup(c, syms().sticky_attr))
        object_attrhash_apply(attr, sticky);
    return hashtab_store(c->c_attributes, name, attr) ? -1 : 0;
}

extern "C" KIV_API t_object* class_attr_get(t_class* c, t_symbol* attrname)
{
    return c ? table_get(c->c_attributes, attrname) : nullptr;
}

extern "C" KIV_API method class_attr_method(t_class* c, t_symbol* methodname, void** attr,
                                            long* get)
{
    clear_accessor_outputs(attr, get);
    if (!c || !methodname)
        return nullptr;
    AttrSelector sel = attr_selector(methodname);
    t_object* found = table_get(c->c_attributes, sel.name);
    return found ? found_accessor(found, sel, attr, get) : nullptr;
}

extern "C" KIV_API t_kiv_err class_buildprototype(t_class* c)
{
    if (!c)
        return -2;
    class_prototype_register_all(c);
    return 0;
}

extern "C" void class_attr_prototype_register(t_class* c, t_object* attr)
{
    t_symbol* name = attr_name(attr);
    if (!c || !name)
        return;
    t_symbol* kind = nullptr;
    if (object_attr_get(attr, syms().default_))
        kind = syms().default_;
    else if (object_attr_get(attr, syms().defaultname))
        kind = syms().defaultname;
    if (!kind)
        return;
    if (struct _dictionary* prototype = dictionary_prototypefromclass(c))
        dictionary_appendattribute(prototype, name, kind, attr);
    if (kind == syms().defaultname)
        object_hooks::defaults_register(c, attr);
}

extern "C" KIV_API t_kiv_err class_dumpout_wrap(t_class* c)
{
    if (!c)
        return -2;
    if (!c->c_attributes)
        return -1;
    long count = 0;
    t_symbol** names = nullptr;
    hashtab_getkeys(c->c_attributes, &count, &names);
    for (long i = 0; i < count; i++) {
        t_object* attr = table_get(c->c_attributes, names[i]);
        if (!attr || !object_method(attr, syms().usercanget))
            continue;
        if (t_symbol* selector = gensym_join("get", names[i]->name))
            class_addmethod(c, (method)object_attr_dumpout, selector->name, A_GIMME, 0);
    }
    if (names)
        sysmem_freeptr(names);
    return 0;
}

// ---- finding an object's attributes ----

extern "C" KIV_API t_object* object_attr_get(void* x, t_symbol* attrname)
{
    t_class* c = class_of(x);
    if (!c || !attrname)
        return nullptr;
    if (t_object* attr = table_get(local_table(x), attrname))
        return attr;
    if (t_object* attr = attrset_lookup(object_attrset_get(x), attrname))
        return attr;
    if (t_object* attr = table_get(c->c_attributes, attrname))
        return attr;
    if (method hook = class_hook(c, &t_class::c_attr_get, x, syms().attr_get))
        return ((t_attr_get_hook)hook)(x, attrname);
    return nullptr;
}

extern "C" void* object_attr_gettarget(void* x, t_symbol* attrname)
{
    t_class* c = class_of(x);
    if (!c)
        return x;
    if (method hook = class_hook(c, &t_class::c_attr_gettarget, x, syms().attr_gettarget))
        return ((t_attr_gettarget_hook)hook)(x, attrname);
    return x;
}

namespace {

// The names of object_attr_getnames, its tables' keys taken by `keys`.
t_kiv_err attr_names(void* x, long* argc, t_symbol*** argv,
                     t_kiv_err (*keys)(t_hashtab*, long*, t_symbol***))
{
    if (!argc || !argv)
        return 0;
    // The outputs are always written, so a caller never frees what it did
    // not get.
    *argc = 0;
    *argv = nullptr;
    t_class* c = class_of(x);
    if (!c || (c->c_flags & CLASS_FLAG_NOATTRIBUTES))
        return 0;
    if (method hook = class_hook(c, &t_class::c_attr_getnames, x, syms().attr_getnames)) {
        ((t_attr_getnames_hook)hook)(x, argc, argv);
        return 0;
    }
    long class_count = 0;
    t_symbol** class_names = nullptr;
    if (c->c_attributes)
        keys(c->c_attributes, &class_count, &class_names);
    t_hashtab* local = local_table(x);
    t_attrset* set = object_attrset_get(x);
    if (!local && !set) {
        *argc = class_count;
        *argv = class_names;
        return 0;
    }
    // The class's names, then those of the shared set, then the object's
    // own, each once.
    long shared_count = 0;
    t_symbol** shared_names = nullptr;
    attrset_names(set, &shared_count, &shared_names);
    long local_count = 0;
    t_symbol** local_names = nullptr;
    if (local)
        keys(local, &local_count, &local_names);

    auto in_class = [&](t_symbol* name) { return table_get(c->c_attributes, name) != nullptr; };
    auto in_set = [&](t_symbol* name) { return attrset_lookup(set, name) != nullptr; };
    long total = class_count + shared_count + local_count;
    t_symbol** names =
        total ? (t_symbol**)sysmem_newptr((unsigned long)total * sizeof(t_symbol*)) : nullptr;
    if (names) {
        long n = 0;
        for (long i = 0; i < class_count; i++)
            names[n++] = class_names[i];
        for (long i = 0; i < shared_count; i++)
            if (!in_class(shared_names[i]))
                names[n++] = shared_names[i];
        for (long i = 0; i < local_count; i++)
            if (!in_class(local_names[i]) && !in_set(local_names[i]))
                names[n++] = local_names[i];
        *argc = n;
        *argv = names;
    }
    if (class_names)
        sysmem_freeptr(class_names);
    if (shared_names)
        sysmem_freeptr(shared_names);
    if (local_names)
        sysmem_freeptr(local_names);
    return 0;
}

}  // namespace

extern "C" KIV_API t_kiv_err object_attr_getnames(void* x, long* argc, t_symbol*** argv)
{
    return attr_names(x, argc, argv, hashtab_getkeys);
}

extern "C" t_kiv_err object_attr_getnames_ordered(void* x, long* argc, t_symbol*** argv)
{
    return attr_names(x, argc, argv, hashtab_getkeys_ordered);
}

extern "C" KIV_API method object_attr_method(t_object* x, t_symbol* methodname, void** attr,
                                             long* get)
{
    clear_accessor_outputs(attr, get);
    t_class* c = class_of(x);
    if (!c || !methodname || (c->c_flags & CLASS_FLAG_NOATTRIBUTES))
        return nullptr;
    AttrSelector sel = attr_selector(methodname);
    // A local attribute hides the class's one of the same name for messages
    // too, or a message would set another attribute than the one read by name.
    t_object* found = table_get(local_table(x), sel.name);
    bool shared = false;
    if (!found && (found = attrset_lookup(object_attrset_get(x), sel.name)))
        shared = true;
    if (!found)
        found = table_get(c->c_attributes, sel.name);
    if (!found)
        return nullptr;
    method m = found_accessor(found, sel, attr, get);
    // A shared attribute that keeps its value is set by moving the object to
    // the set with the new value, never in place.
    if (m && shared && !sel.get && attr_holds_value(found))
        return (method)shared_value_set;
    return m;
}

extern "C" KIV_API long object_attr_usercanget(void* x, t_symbol* attrname)
{
    t_object* attr = object_attr_get(x, attrname);
    return attr ? (long)(t_ptr_int)object_method(attr, syms().usercanget) : 0;
}

extern "C" KIV_API long object_attr_usercanset(void* x, t_symbol* attrname)
{
    t_object* attr = object_attr_get(x, attrname);
    return attr ? (long)(t_ptr_int)object_method(attr, syms().usercanset) : 0;
}

// ---- values ----

extern "C" KIV_API t_kiv_err object_attr_getvalueof(void* x, t_symbol* attrname, long* argc,
                                                    t_atom** argv)
{
    if (!x)
        return -1;
    // The getter writes through both pointers.
    if (!argc || !argv)
        return -2;
    void* obj = x;
    t_object* attr = attrname ? attr_find_through_box(x, attrname, &obj) : nullptr;
    if (!attr)
        return -1;
    void* target = object_attr_gettarget(obj, attrname);
    method getter = attr_accessor(attr, syms().get);
    if (!getter)
        return -1;
    return ((t_getter)getter)(target, attr, argc, argv);
}

namespace {

// The setting once the attribute is found on obj; box is the box that was
// asked when obj is the object it holds.
t_kiv_err attr_set_found(void* obj, void* box, t_object* attr, t_symbol* attrname, long argc,
                         t_atom* argv)
{
    if (object_attrset_get(obj) && object_attr_isshared(obj, attr) && attr_holds_value(attr)) {
        t_kiv_err err = 0;
        t_object* now = nullptr;
        switch (attrset_setvalue(obj, attrname, argc, argv, &err, &now)) {
        case attrset_move::done:
            object_notify(box ? box : obj, syms().attr_modified, now);
            return err;
        case attrset_move::own:
            if (object_attr_enforcelocal((t_object*)obj, attrname))
                return -1;
            attr = object_attr_get(obj, attrname);
            break;
        case attrset_move::absent:
            break;
        }
    }
    void* target = object_attr_gettarget(obj, attrname);
    method setter = attr_accessor(attr, syms().set);
    if (!setter)
        return -1;
    t_kiv_err result = ((t_setter)setter)(target, attr, argc, argv);
    object_notify(box ? box : obj, syms().attr_modified, attr);
    if (!box && target && target != obj)
        object_notify(target, syms().attr_modified, attr);
    return result;
}

}  // namespace

extern "C" KIV_API t_kiv_err object_attr_setvalueof(void* x, t_symbol* attrname, long argc,
                                                    t_atom* argv)
{
    if (!x || !attrname)
        return -1;
    void* obj = x;
    t_object* attr = attr_find_through_box(x, attrname, &obj);
    if (!attr)
        return -1;
    return attr_set_found(obj, obj != x ? x : nullptr, attr, attrname, argc, argv);
}

// The caller has just had attr from object_attr_get (x, attrname), which is
// where the lookup above would find it again.
extern "C" t_kiv_err object_attr_setvalueof_found(void* x, t_object* attr, t_symbol* attrname,
                                                  long argc, t_atom* argv)
{
    if (!x || !attr || !attrname)
        return -1;
    return attr_set_found(x, nullptr, attr, attrname, argc, argv);
}

extern "C" KIV_API t_kiv_err object_attr_touch(void* x, t_symbol* attrname)
{
    t_object* attr = object_attr_get(x, attrname);
    if (!attr)
        return -1;
    // As if it had been set: the target hears of it too.
    void* target = object_attr_gettarget(x, attrname);
    object_notify(x, syms().attr_modified, attr);
    if (target && target != x)
        object_notify(target, syms().attr_modified, attr);
    return 0;
}

extern "C" KIV_API t_kiv_err object_attr_touch_parse(void* x, const char* attrnames)
{
    if (!x || !attrnames)
        return -2;
    t_atom names[256];
    long count = 256;
    t_atom* av = names;
    atom_setparse(&count, &av, attrnames);
    t_kiv_err result = 0;
    for (long i = 0; i < count; i++) {
        t_symbol* name = atom_gettype(names + i) == A_SYM ? atom_getsym(names + i) : nullptr;
        if (!name || object_attr_touch(x, name))
            result = -1;
    }
    return result;
}

extern "C" KIV_API void object_attr_getdump(void* x, t_symbol* s, long, t_atom*)
{
    if (!x || !s || std::strlen(s->name) < 3)
        return;
    method dumpout = zgetfn((t_object*)x, syms().dumpout);
    if (!dumpout)
        return;
    t_symbol* name = gensym(s->name + 3);
    long ac = 0;
    t_atom* av = nullptr;
    if (attr_read(x, name, &ac, &av) == 0)
        ((t_dumpout)dumpout)(x, name, ac, av);
    if (av)
        sysmem_freeptr(av);
}

extern "C" t_kiv_err object_attr_dumpout(t_object* x, t_symbol* s, long, t_atom*)
{
    if (!s || std::strlen(s->name) <= 3 || std::strncmp(s->name, "get", 3) != 0)
        return -1;
    t_symbol* name = gensym(s->name + 3);
    long ac = 0;
    t_atom* av = nullptr;
    if (attr_read(x, name, &ac, &av))
        return -1;
    object_method(x, syms().dumpout, name, (void*)(t_ptr_int)ac, av);
    if (av)
        sysmem_freeptr(av);
    return 0;
}

extern "C" KIV_API t_kiv_err attr_typedfun_set(void* x, t_object* attr, long argc, t_atom* argv)
{
    if (!attr)
        return -2;
    t_atom held;
    long count = 1;
    t_atom* pheld = &held;
    t_object* mo = nullptr;
    if (object_attr_getvalueof(attr, syms().typedfun, &count, &pheld) == 0 && count > 0 &&
        atom_gettype(&held) == A_OBJ)
        mo = (t_object*)atom_getobj(&held);
    // Anything but a method object has no entry to call.
    if (!mo || object_classname(mo) != syms().method_object) {
        error("attr_typedfun_set: no method object");
        return 0;
    }
    t_symbol* name = attr_name(attr);
    t_messlist* entry = &((t_method_object*)mo)->messlist;
    object_method_typedfun(x, entry, name ? name : entry->sel, argc, argv, nullptr);
    return 0;
}

// ---- object-local attributes ----

extern "C" KIV_API t_kiv_err object_addattr(void* x, t_object* attr)
{
    if (!x || !attr)
        return -2;
    t_symbol* name = attr_name(attr);
    if (!name)
        return -2;
    t_hashtab* table = local_table(x);
    if (!table) {
        // Most objects never get one, so it is small and made on first use.
        table = hashtab_new(3);
        if (!table)
            return -1;
        if (object_obex_store(x, syms().attributes, (t_object*)table)) {
            object_free(table);
            return -1;
        }
    }
    if (hashtab_store(table, name, attr))
        return -1;
    object_notify(x, syms().attr_added, attr);
    return 0;
}

extern "C" KIV_API t_kiv_err object_deleteattr(void* x, t_symbol* attrname)
{
    if (!x || !attrname)
        return -2;
    t_hashtab* table = local_table(x);
    t_object* own = table_get(table, attrname);
    t_object* shared = attrset_lookup(object_attrset_get(x), attrname);
    if (!table && !shared)
        return -1;
    // Clients hear of it while the attribute still exists.
    if (own || shared)
        object_notify(x, syms().attr_deleted, own ? own : shared);
    t_kiv_err err = table ? hashtab_delete(table, attrname) : -1;
    // A shared one behind the object's own would show once that went.
    if (shared && attrset_delete(x, attrname) == attrset_move::done)
        err = 0;
    return err;
}

extern "C" KIV_API t_kiv_err object_chuckattr(void* x, t_symbol* attrname)
{
    if (!x || !attrname)
        return -2;
    t_hashtab* table = local_table(x);
    t_object* shared = attrset_lookup(object_attrset_get(x), attrname);
    if (!table && !shared)
        return -1;
    t_kiv_err err = table ? hashtab_chuckkey(table, attrname) : -1;
    if (shared && attrset_delete(x, attrname) == attrset_move::done)
        err = 0;
    return err;
}

extern "C" KIV_API t_kiv_err object_attrhash_apply(t_object* x, t_hashtab* attrs)
{
    if (!x)
        return -2;
    if (!attrs)
        return 0;
    // Keys first: adding while walking the table would hold its slot locks
    // through the clone and the notification, and the table may be x's own.
    long count = 0;
    t_symbol** names = nullptr;
    hashtab_getkeys_ordered(attrs, &count, &names);
    for (long i = 0; i < count; i++) {
        t_object* clone = object_clone(table_get(attrs, names[i]));
        if (clone && object_addattr(x, clone))
            object_free(clone);
    }
    if (names)
        sysmem_freeptr(names);
    return 0;
}
