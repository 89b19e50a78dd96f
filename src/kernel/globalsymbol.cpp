// globalsymbol.cpp: one object bound per (name, class name), with counted
// references whose holders hear of bindings and unbindings; and the symbol
// object, a symbol wrapped as an object so that lists can hold it.

#include <cstdio>

#include "kiv/kernel.h"
#include "kiv/globalsymbol.h"

namespace {

struct t_globalsymbol {
    t_object ob;
    t_symbol* name;
    t_symbol* classname;
    long refcount;
    t_object* bound;
};

t_class* s_globalsymbol_class = nullptr;
t_hashtab* s_globalsymbol_table = nullptr;
t_symbol* ps_binding = nullptr;
t_symbol* ps_unbinding = nullptr;

t_class* s_symobject_class = nullptr;

t_symbol* globalsymbol_key(t_symbol* name, t_symbol* classname)
{
    // A pair longer than this is cut; the class check on the record still
    // keeps two pairs cut to the same key apart.
    char text[2048];
    snprintf(text, sizeof text, "%s_%s", name->name, classname->name);
    return gensym(text);
}

t_symbol* globalsymbol_getname(t_globalsymbol* x) { return x->name; }

void globalsymbol_free(t_globalsymbol* x)
{
    if (!s_globalsymbol_table || !x->name || !x->classname)
        return;
    t_symbol* key = globalsymbol_key(x->name, x->classname);
    t_object* held = nullptr;
    if (!hashtab_lookup(s_globalsymbol_table, key, &held) && held == (t_object*)x)
        hashtab_chuckkey(s_globalsymbol_table, key);
}

t_globalsymbol* globalsymbol_find(t_symbol* key)
{
    t_object* held = nullptr;
    if (!s_globalsymbol_table || hashtab_lookup(s_globalsymbol_table, key, &held))
        return nullptr;
    return (t_globalsymbol*)held;
}

t_globalsymbol* globalsymbol_make(t_symbol* key, t_symbol* name, t_symbol* classname)
{
    globalsymbol_initclass();
    auto* x = (t_globalsymbol*)object_alloc(s_globalsymbol_class);
    if (!x)
        return nullptr;
    x->name = name;
    x->classname = classname;
    x->refcount = 0;
    x->bound = nullptr;
    // Registered so that clients can attach to it and hear its notifications.
    // Any other answer means the registry has freed it (its name was taken);
    // a same-class holder of the name gave us a reference we do not keep.
    if (void* got = object_register(gensym("nobox"), symbol_unique(), x); got != x) {
        if (got)
            object_release((t_object*)got);
        return nullptr;
    }
    // The table only finds records; a record goes with its last user.
    hashtab_storeflags(s_globalsymbol_table, key, (t_object*)x, OBJ_FLAG_REF);
    return x;
}

bool name_is_empty(const char* name) { return !name || !*name; }

}  // namespace

extern "C" KIV_API void globalsymbol_initclass(void)
{
    if (s_globalsymbol_class)
        return;
    t_class* c = class_new("globalsymbol", nullptr, (method)globalsymbol_free,
                           sizeof(t_globalsymbol), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, (method)globalsymbol_getname, "getname", A_CANT, 0);
    s_globalsymbol_table = hashtab_new(0);
    hashtab_flags(s_globalsymbol_table, OBJ_FLAG_REF);
    ps_binding = gensym("globalsymbol_binding");
    ps_unbinding = gensym("globalsymbol_unbinding");
    s_globalsymbol_class = c;
}

extern "C" KIV_API long globalsymbol_bind(t_object* x, const char* name)
{
    if (!x || name_is_empty(name))
        return -1;
    globalsymbol_initclass();
    t_symbol* s = gensym(name);
    t_symbol* classname = object_classname(x);
    t_symbol* key = globalsymbol_key(s, classname);
    t_globalsymbol* record = globalsymbol_find(key);
    if (!record) {
        record = globalsymbol_make(key, s, classname);
        if (!record)
            return -1;
        record->bound = x;
        return 0;
    }
    if (record->classname != classname) {
        object_error(x, "%s: already bound to a %s", name, record->classname->name);
        return -1;
    }
    record->bound = x;
    object_notify(record, ps_binding, x);
    return 0;
}

extern "C" KIV_API void globalsymbol_unbind(t_object* x, const char* name)
{
    if (!x || name_is_empty(name))
        return;
    t_symbol* classname = object_classname(x);
    t_globalsymbol* record = globalsymbol_find(globalsymbol_key(gensym(name), classname));
    if (!record || record->classname != classname)
        return;
    object_notify(record, ps_unbinding, x);
    record->bound = nullptr;
    if (record->refcount <= 0)
        object_free(record);
}

extern "C" KIV_API void* globalsymbol_reference(t_object* x, const char* name,
                                                const char* classname)
{
    if (name_is_empty(name) || !classname)
        return nullptr;
    globalsymbol_initclass();
    t_symbol* s = gensym(name);
    t_symbol* cs = gensym(classname);
    t_symbol* key = globalsymbol_key(s, cs);
    t_globalsymbol* record = globalsymbol_find(key);
    if (!record && !(record = globalsymbol_make(key, s, cs)))
        return nullptr;
    // Another pair whose key reads the same: its object is not of the class
    // asked for, and dereferencing would never release this count.
    if (record->classname != cs)
        return nullptr;
    record->refcount++;
    if (x)
        object_attach_byptr(x, record);
    return record->bound;
}

extern "C" KIV_API void globalsymbol_dereference(t_object* x, const char* name,
                                                 const char* classname)
{
    if (name_is_empty(name) || !classname)
        return;
    t_symbol* cs = gensym(classname);
    t_globalsymbol* record = globalsymbol_find(globalsymbol_key(gensym(name), cs));
    // A count already at 0 holds nothing to release.
    if (!record || record->classname != cs || record->refcount <= 0)
        return;
    if (x)
        object_detach_byptr(x, record);
    record->refcount--;
    if (record->refcount == 0 && !record->bound)
        object_free(record);
}

extern "C" KIV_API void globalsymbol_notify(t_object* x, const char* name, t_symbol* mess,
                                            void* data)
{
    if (!x || name_is_empty(name))
        return;
    t_globalsymbol* record =
        globalsymbol_find(globalsymbol_key(gensym(name), object_classname(x)));
    if (record)
        object_notify(record, mess, data);
}

extern "C" KIV_API void* symobject_new(t_symbol* sym)
{
    symobject_initclass();
    auto* x = (t_symobject*)object_alloc(s_symobject_class);
    if (!x)
        return nullptr;
    x->sym = sym ? sym : gensym("");
    x->flags = 0;
    x->thing = nullptr;
    return x;
}

extern "C" KIV_API long symobject_linklist_match(void* a, void* b)
{
    return a && ((t_symobject*)a)->sym == (t_symbol*)b ? 1 : 0;
}

extern "C" KIV_API void symobject_initclass(void)
{
    if (s_symobject_class)
        return;
    t_class* c = class_new("symobject", (method)symobject_new, nullptr, sizeof(t_symobject),
                           nullptr, A_DEFSYM, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_symobject_class = c;
}
