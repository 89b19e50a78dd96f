// class_extras.cpp: a class's table of named extras and what lives in it:
// sticky attribute-attributes, typed wrappers and adornments.

#include <cstring>

#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "object/attr_internal.h"
#include "object/object_internal.h"

namespace {

constexpr long kStickySlots = 59;
constexpr long kTypeCodesMax = 7;
// The hashtab value flag of a sysmem block.
constexpr long kValueMemory = 0x4;

struct extra_symbols {
    t_symbol* typedwrapper = gensym("typedwrapper");
    t_symbol* adornments = gensym("adornments");
    t_symbol* all = gensym("all");
};

// A function-local static, so the symbols are interned at the first call and not during static
// initialization.
const extra_symbols& syms()
{
    static const extra_symbols s;
    return s;
}

// The table stored under key in the class's extras, made on first use and
// then owned by the extras.
t_hashtab* extra_subtable(t_class* c, t_symbol* key)
{
    if (auto* table = (t_hashtab*)class_extra_lookup(c, key))
        return table;
    t_hashtab* table = hashtab_new(kStickySlots);
    if (!table)
        return nullptr;
    // The store failed, so the extras did not take the table and it is still this function's to
    // free.
    if (class_extra_store(c, key, (t_object*)table)) {
        object_free(table);
        return nullptr;
    }
    return table;
}

}  // namespace

// Null stands for a missing class, key, extras table or entry alike, so one test of the result is
// enough before casting it to what was stored.
extern "C" KIV_API void* class_extra_lookup(t_class* c, t_symbol* key)
{
    t_object* value = nullptr;
    if (!c || !key || !c->c_extra || hashtab_lookup(c->c_extra, key, &value))
        return nullptr;
    return value;
}

extern "C" KIV_API t_kiv_err class_extra_store(t_class* c, t_symbol* key, t_object* value)
{
    return class_extra_storeflags(c, key, value, 0);
}

extern "C" KIV_API t_kiv_err class_extra_storeflags(t_class* c, t_symbol* key, t_object* value,
                                                    long flags)
{
    // A null value is refused because class_extra_lookup could not tell it from a missing key.
    if (!c || !key || !value)
        return -2;
    if (!c->c_extra && !(c->c_extra = hashtab_new(0)))
        return -1;
    return hashtab_storeflags(c->c_extra, key, value, flags) ? -1 : 0;
}

// Files o under name in the subtable for kind; class_addmethod keeps its method objects this way
// under "methods". After a nonzero return the object was not stored and remains the caller's to
// free.
extern "C" KIV_API t_kiv_err class_sticky(t_class* c, t_symbol* kind, t_symbol* name,
                                          t_object* o)
{
    if (!c || !kind || !name || !o)
        return -2;
    t_hashtab* table = extra_subtable(c, kind);
    if (!table)
        return -1;
    static t_symbol* const methods = gensym("methods");
    if (kind == methods)
        attr_class_method_changed(c, name);
    return hashtab_store(table, name, o) ? -1 : 0;
}

// A null name or "all" drops the whole subtable from the extras, and a later class_sticky of the
// same kind starts an empty one. A kind with no subtable gives -1.
extern "C" KIV_API t_kiv_err class_sticky_clear(t_class* c, t_symbol* kind, t_symbol* name)
{
    auto* table = (t_hashtab*)class_extra_lookup(c, kind);
    if (!table)
        return -1;
    if (!name || name == syms().all)
        return hashtab_delete(c->c_extra, kind);
    return hashtab_delete(table, name);
}

// Each failure here is -2, also running out of memory, unlike class_sticky, which tells bad
// arguments from a failed store.
extern "C" KIV_API t_kiv_err class_addtypedwrapper(t_class* c, method m, const char* name, ...)
{
    if (!c || !name)
        return -2;
    t_hashtab* table = extra_subtable(c, syms().typedwrapper);
    if (!table)
        return -2;
    auto* entry = (t_messlist*)sysmem_newptrclear(sizeof(t_messlist));
    if (!entry)
        return -2;
    entry->sel = gensym(name);
    entry->fn = m;
    va_list ap;
    va_start(ap, name);
    va_type_codes(ap, va_arg(ap, int), entry->argtypes, kTypeCodesMax);
    va_end(ap);
    // The table releases the entry as a memory block when it is replaced.
    if (hashtab_storeflags(table, entry->sel, (t_object*)entry, kValueMemory)) {
        sysmem_freeptr(entry);
        return -2;
    }
    return 0;
}

// The entry stays owned by the class's table: class_addtypedwrapper with the same name releases
// it, so the pointer must not be kept across that call.
extern "C" KIV_API t_messlist* class_typedwrapper_get(t_class* c, t_symbol* s)
{
    auto* table = (t_hashtab*)class_extra_lookup(c, syms().typedwrapper);
    t_object* entry = nullptr;
    if (!table || hashtab_lookup(table, s, &entry))
        return nullptr;
    return (t_messlist*)entry;
}

// Adornments are keyed by the class name of the object, so a class holds at most one of each kind
// and a second one replaces the first.
extern "C" KIV_API t_kiv_err class_addadornment(t_class* c, t_object* o)
{
    if (!c || !o)
        return -2;
    t_hashtab* table = extra_subtable(c, syms().adornments);
    if (!table)
        return -2;
    return hashtab_store(table, object_classname(o), o) ? -2 : 0;
}

extern "C" KIV_API void* class_adornment_get(t_class* c, t_symbol* classname)
{
    auto* table = (t_hashtab*)class_extra_lookup(c, syms().adornments);
    t_object* o = nullptr;
    if (!table || hashtab_lookup(table, classname, &o))
        return nullptr;
    return o;
}
