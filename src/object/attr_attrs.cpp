// attr_attrs.cpp: attributes made from value sources and added to classes,
// objects and attributes; attributes of attributes; the frozen, disabled and
// invisible states of an object's attributes built on them.

#include <cstdarg>

#include "kiv/kernel.h"
#include "kiv/atom_format.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "object/atom_format_internal.h"
#include "object/attr_attrs_internal.h"
#include "object/attr_sets_internal.h"

namespace {

// Names of the messages, attributes of attributes, object tables and notifications used below.
// "symbol" is also compared by pointer with the type passed to attribute_new_atoms.
struct AttrAttrSymbols {
    t_symbol* set = gensym("set");
    t_symbol* attributes = gensym("attributes");
    t_symbol* symbol = gensym("symbol");
    t_symbol* empty = gensym("");
    t_symbol* style = gensym("style");
    t_symbol* frozen = gensym("frozen");
    t_symbol* freezevalue = gensym("freezevalue");
    t_symbol* disabled = gensym("disabled");
    t_symbol* invisible = gensym("invisible");
    t_symbol* disabledattrs = gensym("disabledattrs");
    t_symbol* attr_freeze = gensym("attr_freeze");
    t_symbol* attr_setdisabled = gensym("attr_setdisabled");
    t_symbol* attr_setinvisible = gensym("attr_setinvisible");
};

const AttrAttrSymbols& syms()
{
    static const AttrAttrSymbols s;
    return s;
}

// Every constructor ends here: a value-holding attribute, then "set" with no
// owner, as a value-holding attribute keeps its value itself.
t_object* attribute_with_value(const char* name, t_symbol* type, long flags, long ac,
                               t_atom* av)
{
    // The two null arguments leave the attribute without a getter or setter of its own, which is
    // what makes it hold its value.
    t_object* attr = attribute_new(name, type, flags, nullptr, nullptr);
    if (!attr)
        return nullptr;
    // The send is untyped, so the count is widened to a pointer-sized word. The attribute has to
    // copy the atoms: attribute_from_allocated frees them right after this, and
    // attribute_new_atoms may pass one from its stack.
    object_method(attr, syms().set, nullptr, (void*)(t_ptr_int)ac, av);
    return attr;
}

// Takes over atoms a value source allocated.
t_object* attribute_from_allocated(const char* name, t_symbol* type, long flags,
                                   t_kiv_err err, long ac, t_atom* av)
{
    // After a failed source no attribute is made, but any atoms it left are still freed below. An
    // empty result without an error does make an attribute, with no values.
    t_object* attr = err ? nullptr : attribute_with_value(name, type, flags, ac, av);
    if (av)
        sysmem_freeptr(av);
    return attr;
}

// The variadic functions share this, because a "..." list can only be passed on as a va_list. The
// list is used up here, so each caller ends it straight afterwards and does not read it again.
t_object* attribute_new_format_va(const char* name, t_symbol* type, long flags,
                                  const char* fmt, va_list args)
{
    long ac = 0;
    t_atom* av = nullptr;
    t_kiv_err err = atom_setformat_va(&ac, &av, fmt, args);
    return attribute_from_allocated(name, type, flags, err, ac, av);
}

// A null type name becomes the empty symbol, so gensym is never handed null.
t_symbol* type_symbol(const char* type) { return gensym(type ? type : ""); }

// Takes charge of attr in every case: on success it belongs to the object, on failure it is freed
// here. Callers can therefore pass a constructor's result straight in, and a null from a failed
// constructor comes back as -1.
t_kiv_err add_to_object(t_object* x, t_object* attr)
{
    if (!attr)
        return -1;
    t_kiv_err err = object_addattr(x, attr);
    if (err)
        object_free(attr);
    return err;
}

// Same ownership rule as add_to_object, with the class as the new owner. What is added here is
// seen by the instances of the class, not by one object.
t_kiv_err add_to_class(t_class* c, t_object* attr)
{
    if (!attr)
        return -1;
    t_kiv_err err = class_addattr(c, attr);
    if (err)
        object_free(attr);
    return err;
}

// object_attr_addattr leaves the attr-attr with its caller when it fails, so the failure path here
// has to free it. A null attrname is looked up as the empty symbol.
t_kiv_err add_attrattr_to_object(t_object* x, const char* attrname, t_object* attrattr)
{
    if (!attrattr)
        return -1;
    t_kiv_err err = object_attr_addattr(x, gensym(attrname ? attrname : ""), attrattr);
    if (err)
        object_free(attrattr);
    return err;
}

// The class form of the same rule: class_attr_addattr does not free what it could not add, so it
// is freed here.
t_kiv_err add_attrattr_to_class(t_class* c, const char* attrname, t_object* attrattr)
{
    if (!attrattr)
        return -1;
    t_kiv_err err = class_attr_addattr(c, gensym(attrname ? attrname : ""), attrattr);
    if (err)
        object_free(attrattr);
    return err;
}

// Looks only in the object's own "attributes" table. object_attr_get would not do, since it also
// finds attributes that belong to the class.
bool has_local_attr(t_object* x, t_symbol* name)
{
    t_object* table = nullptr;
    // A nonzero result from the lookup means nothing is stored under that name, which is the usual
    // state of an object that has only its class's attributes.
    if (object_obex_lookup(x, syms().attributes, &table) || !table)
        return false;
    t_object* attr = nullptr;
    return hashtab_lookup((t_hashtab*)table, name, &attr) == 0 && attr;
}

// Null when this object has never had an attribute disabled or enabled through
// object_attr_setdisabled. Readers must then fall back on the attribute itself.
t_hashtab* disabled_table(t_object* x)
{
    t_object* table = nullptr;
    if (object_obex_lookup(x, syms().disabledattrs, &table))
        return nullptr;
    return (t_hashtab*)table;
}

}  // namespace

// ---- constructors ----

extern "C" KIV_API t_object* attribute_new_atoms(const char* attrname, t_symbol* type,
                                                 long flags, long ac, t_atom* av)
{
    // Both tests are needed: a positive count with a null pointer is treated as no value, so the
    // count never promises atoms that are not there.
    if (ac > 0 && av)
        return attribute_with_value(attrname, type, flags, ac, av);
    // A symbol attribute without a value still reads as one (empty) symbol.
    if (type == syms().symbol) {
        // Without this, object_attr_getsym would find a count of 0 and return null. With it, the
        // result is the empty symbol, whose name can be read.
        t_atom empty;
        atom_setsym(&empty, syms().empty);
        return attribute_with_value(attrname, type, flags, 1, &empty);
    }
    return attribute_with_value(attrname, type, flags, 0, nullptr);
}

extern "C" KIV_API t_object* attribute_new_format(const char* attrname, t_symbol* type,
                                                  long flags, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_object* attr = attribute_new_format_va(attrname, type, flags, fmt, args);
    va_end(args);
    return attr;
}

extern "C" KIV_API t_object* attribute_new_parse(const char* attrname, t_symbol* type,
                                                 long flags, const char* parsestr)
{
    long ac = 0;
    t_atom* av = nullptr;
    // The atoms are allocated by the parser, so they go through attribute_from_allocated, which
    // frees them whether or not the text could be parsed. The other constructors built on a value
    // source follow the same pattern.
    t_kiv_err err = atom_setparse(&ac, &av, parsestr);
    return attribute_from_allocated(attrname, type, flags, err, ac, av);
}

extern "C" KIV_API t_object* attribute_new_binbuf(const char* attrname, t_symbol* type,
                                                  long flags, void* buf)
{
    long ac = 0;
    t_atom* av = nullptr;
    t_kiv_err err = atom_setbinbuf(&ac, &av, buf);
    return attribute_from_allocated(attrname, type, flags, err, ac, av);
}

extern "C" KIV_API t_object* attribute_new_objval(const char* attrname, t_symbol* type,
                                                  long flags, t_object* obj)
{
    long ac = 0;
    t_atom* av = nullptr;
    t_kiv_err err = atom_setobjval(&ac, &av, obj);
    return attribute_from_allocated(attrname, type, flags, err, ac, av);
}

extern "C" KIV_API t_object* attribute_new_attrval(const char* attrname, t_symbol* type,
                                                   long flags, t_symbol* attrname2,
                                                   t_object* obj)
{
    long ac = 0;
    t_atom* av = nullptr;
    // The new attribute starts with the value attrname2 has on obj at this moment. It is a copy,
    // so later changes to obj do not reach it.
    t_kiv_err err = atom_setattrval(&ac, &av, attrname2, obj);
    return attribute_from_allocated(attrname, type, flags, err, ac, av);
}

// ---- adding to objects and classes ----

extern "C" KIV_API t_kiv_err object_addattr_atoms(t_object* x, const char* attrname,
                                                  const char* type, long flags, long ac,
                                                  t_atom* av)
{
    // The atoms stay with the caller, unlike those the parse and format forms make for themselves.
    return add_to_object(x, attribute_new_atoms(attrname, type_symbol(type), flags, ac, av));
}

extern "C" KIV_API t_kiv_err object_addattr_parse(t_object* x, const char* attrname,
                                                  const char* type, long flags,
                                                  const char* parsestr)
{
    return add_to_object(x, attribute_new_parse(attrname, type_symbol(type), flags, parsestr));
}

extern "C" KIV_API t_kiv_err object_addattr_format(t_object* x, const char* attrname,
                                                   const char* type, long flags,
                                                   const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_object* attr = attribute_new_format_va(attrname, type_symbol(type), flags, fmt, args);
    // The list can be ended before the attribute is added, because its values were already turned
    // into atoms when the attribute was made.
    va_end(args);
    return add_to_object(x, attr);
}

extern "C" KIV_API t_kiv_err class_addattr_atoms(t_class* c, const char* attrname,
                                                 const char* type, long flags, long ac,
                                                 t_atom* av)
{
    return add_to_class(c, attribute_new_atoms(attrname, type_symbol(type), flags, ac, av));
}

extern "C" KIV_API t_kiv_err class_addattr_parse(t_class* c, const char* attrname,
                                                 const char* type, long flags,
                                                 const char* parsestr)
{
    return add_to_class(c, attribute_new_parse(attrname, type_symbol(type), flags, parsestr));
}

extern "C" KIV_API t_kiv_err class_addattr_format(t_class* c, const char* attrname,
                                                  const char* type, long flags,
                                                  const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_object* attr = attribute_new_format_va(attrname, type_symbol(type), flags, fmt, args);
    va_end(args);
    return add_to_class(c, attr);
}

// ---- adding attributes to attributes ----

extern "C" KIV_API t_kiv_err object_attr_addattr(t_object* x, t_symbol* attrname,
                                                 t_object* attr)
{
    // On any failure in this function attr still belongs to the caller. Only a result of 0 means
    // it has been taken over.
    if (!x || !attrname || !attr)
        return -1;
    // An attribute of a shared set: the object moves to the set with it.
    if (attrset_addattrattr(x, attrname, attr) == attrset_move::done)
        return 0;
    // The class's attribute is shared by every instance: the attr-attr goes
    // on this object's own copy.
    if (object_attr_enforcelocal(x, attrname))
        return -1;
    // This lookup has to follow the enforce step. A pointer fetched earlier could be the class's
    // attribute, and adding to that would change every instance.
    t_object* local = object_attr_get(x, attrname);
    if (!local)
        return -1;
    return object_addattr(local, attr);
}

extern "C" KIV_API t_kiv_err object_attr_addattr_atoms(t_object* x, const char* attrname,
                                                       const char* attrattrname,
                                                       const char* type, long flags, long ac,
                                                       t_atom* av)
{
    return add_attrattr_to_object(
        x, attrname, attribute_new_atoms(attrattrname, type_symbol(type), flags, ac, av));
}

extern "C" KIV_API t_kiv_err object_attr_addattr_parse(t_object* x, const char* attrname,
                                                       const char* attrattrname,
                                                       const char* type, long flags,
                                                       const char* parsestr)
{
    return add_attrattr_to_object(
        x, attrname, attribute_new_parse(attrattrname, type_symbol(type), flags, parsestr));
}

extern "C" KIV_API t_kiv_err object_attr_addattr_format(t_object* x, const char* attrname,
                                                        const char* attrattrname,
                                                        const char* type, long flags,
                                                        const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_object* aa = attribute_new_format_va(attrattrname, type_symbol(type), flags, fmt, args);
    va_end(args);
    // Two owners are involved: attrname picks the attribute of x to extend, and aa is the
    // attribute that gets hung on it.
    return add_attrattr_to_object(x, attrname, aa);
}

extern "C" KIV_API t_kiv_err class_attr_addattr(t_class* c, t_symbol* attrname, t_object* attr)
{
    // No copy is made here. The attr-attr goes on the class's own attribute, so it shows on each
    // instance that has not taken a local copy.
    t_object* target = c && attrname ? class_attr_get(c, attrname) : nullptr;
    if (!target || !attr)
        return -1;
    return object_addattr(target, attr);
}

extern "C" KIV_API t_kiv_err class_attr_addattr_atoms(t_class* c, const char* attrname,
                                                      const char* attrattrname,
                                                      const char* type, long flags, long ac,
                                                      t_atom* av)
{
    return add_attrattr_to_class(
        c, attrname, attribute_new_atoms(attrattrname, type_symbol(type), flags, ac, av));
}

extern "C" KIV_API t_kiv_err class_attr_addattr_parse(t_class* c, const char* attrname,
                                                      const char* attrattrname,
                                                      const char* type, long flags,
                                                      const char* parsestr)
{
    return add_attrattr_to_class(
        c, attrname, attribute_new_parse(attrattrname, type_symbol(type), flags, parsestr));
}

extern "C" KIV_API t_kiv_err class_attr_addattr_format(t_class* c, const char* attrname,
                                                       const char* attrattrname,
                                                       const char* type, long flags,
                                                       const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_object* aa = attribute_new_format_va(attrattrname, type_symbol(type), flags, fmt, args);
    va_end(args);
    return add_attrattr_to_class(c, attrname, aa);
}

// ---- reading and writing attributes of attributes ----

extern "C" KIV_API t_object* object_attr_attr_get(t_object* x, t_symbol* attrname,
                                                  t_symbol* attrattrname)
{
    // The second lookup works because an attribute is itself an object with attributes. Null means
    // that either the attribute or the attr-attr is missing.
    t_object* attr = object_attr_get(x, attrname);
    return attr ? object_attr_get(attr, attrattrname) : nullptr;
}

extern "C" KIV_API t_kiv_err object_attr_attr_getvalueof(t_object* x, t_symbol* attrname,
                                                         t_symbol* attrattrname, long* argc,
                                                         t_atom** argv)
{
    t_object* attr = object_attr_get(x, attrname);
    // As with object_attr_getvalueof, a getter may allocate the atoms, so a caller that starts
    // with a null *argv has to free what it gets back.
    return attr ? object_attr_getvalueof(attr, attrattrname, argc, argv) : -1;
}

extern "C" KIV_API t_kiv_err object_attr_attr_setvalueof(t_object* x, t_symbol* attrname,
                                                         t_symbol* attrattrname, long argc,
                                                         t_atom* argv)
{
    // An attribute of a shared set is never changed in place: the object
    // moves to the set with the change, or takes its own copy first.
    t_kiv_err err = 0;
    // The three answers decide who does the write. With done, the set has already made the change
    // and err is its result; with own, the object needs a local copy first; with absent, no shared
    // set is involved and the write goes ahead below.
    switch (attrset_setattrattr(x, attrname, attrattrname, argc, argv, &err)) {
    case attrset_move::done:
        return err;
    case attrset_move::own:
        if (object_attr_enforcelocal(x, attrname))
            return -1;
        break;
    case attrset_move::absent:
        break;
    }
    // Looked up only now, so that after the own case the pointer is the object's copy and not the
    // shared attribute.
    t_object* attr = object_attr_get(x, attrname);
    return attr ? object_attr_setvalueof(attr, attrattrname, argc, argv) : -1;
}

extern "C" KIV_API t_object* class_attr_attr_get(t_class* c, t_symbol* attrname,
                                                 t_symbol* attrattrname)
{
    t_object* attr = c ? class_attr_get(c, attrname) : nullptr;
    return attr ? object_attr_get(attr, attrattrname) : nullptr;
}

extern "C" KIV_API t_kiv_err class_attr_attr_getvalueof(t_class* c, t_symbol* attrname,
                                                        t_symbol* attrattrname, long* argc,
                                                        t_atom** argv)
{
    t_object* attr = c ? class_attr_get(c, attrname) : nullptr;
    return attr ? object_attr_getvalueof(attr, attrattrname, argc, argv) : -1;
}

extern "C" KIV_API t_kiv_err class_attr_attr_setvalueof(t_class* c, t_symbol* attrname,
                                                        t_symbol* attrattrname, long argc,
                                                        t_atom* argv)
{
    t_object* attr = c ? class_attr_get(c, attrname) : nullptr;
    // Writes to the class's attribute in place, so the change reaches the instances that share it.
    // Use object_attr_attr_setvalueof to change one object.
    return attr ? object_attr_setvalueof(attr, attrattrname, argc, argv) : -1;
}

extern "C" t_atom_long object_attr_attr_getlong(t_object* x, t_symbol* attrname,
                                                t_symbol* attrattrname)
{
    t_object* attr = object_attr_get(x, attrname);
    // A missing attribute and a missing attr-attr both read as 0, which lets flags such as
    // "frozen" and "disabled" be tested without checking that they exist.
    return attr ? object_attr_getlong(attr, attrattrname) : 0;
}

extern "C" t_symbol* attr_style_get(t_object* attr)
{
    return attr ? object_attr_getsym(attr, syms().style) : nullptr;
}

// Makes sure x has its own copy of the attribute, so that a change to it does not reach other
// instances. Calling it again is harmless: once a local copy exists it returns 0 and makes no
// second one.
extern "C" KIV_API t_kiv_err object_attr_enforcelocal(t_object* x, t_symbol* attrname)
{
    if (x && attrname && has_local_attr(x, attrname))
        return 0;
    t_object* attr = x && attrname ? object_attr_get(x, attrname) : nullptr;
    t_object* clone = attr ? object_clone(attr) : nullptr;
    // A null object, a null name, an unknown attribute and a failed clone all end here, which is
    // why each part of the message has a fallback.
    if (!clone) {
        t_symbol* cls = x ? object_classname(x) : nullptr;
        object_error(x, "object_attr_enforcelocal: could not enforce %s in %s",
                     attrname ? attrname->name : "", cls ? cls->name : "");
        return -1;
    }
    t_kiv_err err = object_addattr(x, clone);
    // The clone belongs to this function until the object has accepted it.
    if (err)
        object_free(clone);
    return err;
}

// ---- frozen values ----

extern "C" KIV_API t_kiv_err object_attr_freeze(t_object* x, t_symbol* attrname, long freeze)
{
    // Rules out a null or unknown attribute before attrname->name is used further down.
    if (!object_attr_get(x, attrname))
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    // The live value is read before any state changes, as this is what gets stored as the frozen
    // value. If it cannot be read, the freeze goes on with an empty value.
    if (object_attr_getvalueof(x, attrname, &ac, &av)) {
        // Whatever a failed getter left is not a value.
        if (av)
            sysmem_freeptr(av);
        ac = 0;
        av = nullptr;
    }
    t_atom flag;
    atom_setlong(&flag, freeze);
    t_kiv_err err = 0;
    if (object_attr_attr_get(x, attrname, syms().frozen)) {
        object_attr_attr_setvalueof(x, attrname, syms().frozen, 1, &flag);
        // Freezing again replaces the stored value with the current one. Thawing leaves the old
        // one in place, and nothing reads it while the flag is 0.
        if (freeze)
            object_attr_attr_setvalueof(x, attrname, syms().freezevalue, ac, av);
    } else if (!freeze) {
        // The attribute was never frozen on this object, so there is nothing to thaw.
        err = -1;
    } else {
        // The value goes on before the flag, so a failure between the two steps cannot leave an
        // attribute marked frozen with no value to return.
        err = object_attr_addattr_atoms(x, attrname->name, "freezevalue", "atom", 0, ac, av);
        if (!err)
            err = object_attr_addattr_atoms(x, attrname->name, "frozen", "char", 0, 1, &flag);
    }
    if (av)
        sysmem_freeptr(av);
    if (err)
        return err;
    // The attribute is looked up again because the steps above may have given the object its own
    // copy. Listeners must get that one, not the one found at the start.
    object_notify(x, syms().attr_freeze, object_attr_get(x, attrname));
    return 0;
}

extern "C" KIV_API t_kiv_err object_attr_getvalueof_frozen(t_object* x, t_symbol* attrname,
                                                           long frozenonly, long* argc,
                                                           t_atom** argv)
{
    // While the flag is set, readers get the stored value even if the live one has changed since.
    // With frozenonly an attribute that is not frozen gives -1, so the caller can tell the two
    // cases apart; otherwise the live value is returned.
    if (object_attr_attr_getlong(x, attrname, syms().frozen))
        return object_attr_attr_getvalueof(x, attrname, syms().freezevalue, argc, argv);
    if (frozenonly)
        return -1;
    return object_attr_getvalueof(x, attrname, argc, argv);
}

extern "C" KIV_API t_kiv_err object_attr_copyfrozenvalue(t_object* x, t_symbol* attrname)
{
    long ac = 0;
    t_atom* av = nullptr;
    // Asks for the frozen value only, so an attribute that is not frozen returns an error and is
    // left alone.
    t_kiv_err err = object_attr_getvalueof_frozen(x, attrname, 1, &ac, &av);
    if (err) {
        if (av)
            sysmem_freeptr(av);
        return err;
    }
    // Puts the attribute back to its frozen value. An empty frozen value is not written, and the
    // result is still 0.
    if (ac && av)
        object_attr_setvalueof(x, attrname, ac, av);
    if (av)
        sysmem_freeptr(av);
    return 0;
}

// ---- disabled and invisible ----

extern "C" KIV_API t_kiv_err object_attr_setdisabled(t_object* x, t_symbol* attrname,
                                                     long disable)
{
    t_object* attr = object_attr_get(x, attrname);
    if (!attr)
        return -1;
    // The state lives in a table on the object and not in an attr-attr, so disabling does not need
    // a local copy of a class attribute.
    t_hashtab* table = disabled_table(x);
    if (!table) {
        // Few objects ever disable an attribute; the values are plain numbers.
        table = hashtab_new(3);
        if (!table)
            return -4;
        hashtab_flags(table, OBJ_FLAG_DATA);
        // The object owns the table once it is stored; until then a failure has to free it here.
        if (object_obex_store(x, syms().disabledattrs, (t_object*)table)) {
            object_free(table);
            return -1;
        }
    }
    // Enabling stores a 0 and does not remove the entry. object_attr_getdisabled reads that as not
    // disabled.
    if (t_kiv_err err = hashtab_storelong(table, attrname, disable ? 1 : 0))
        return err;
    object_notify(x, syms().attr_setdisabled, attr);
    return 0;
}

extern "C" KIV_API long object_attr_getdisabled(t_object* x, t_symbol* attrname)
{
    if (!x || !attrname)
        return 0;
    // Once an object has a table, the table alone decides, and a name it does not hold reads as 0.
    // The attribute's own "disabled" value counts only for objects without a table.
    if (t_hashtab* table = disabled_table(x)) {
        t_atom_long value = 0;
        return hashtab_lookuplong(table, attrname, &value) == 0 && value ? 1 : 0;
    }
    return object_attr_attr_getlong(x, attrname, syms().disabled) ? 1 : 0;
}

extern "C" KIV_API t_kiv_err object_attr_setinvisible(t_object* x, t_symbol* attrname,
                                                      long invisible)
{
    if (!object_attr_get(x, attrname))
        return -1;
    t_atom value;
    atom_setlong(&value, invisible);
    t_kiv_err err = 0;
    // The flag is added the first time and only rewritten afterwards. Both calls keep the change
    // to this object, as they go through the shared-set and local-copy steps.
    if (object_attr_attr_get(x, attrname, syms().invisible))
        err = object_attr_attr_setvalueof(x, attrname, syms().invisible, 1, &value);
    else
        err = object_attr_addattr_atoms(x, attrname->name, "invisible", "char", 0, 1, &value);
    if (err)
        return err;
    // A fresh lookup, for the same reason as in object_attr_freeze: the write may have replaced
    // the attribute this object uses. A failed write returns earlier and sends no notification.
    object_notify(x, syms().attr_setinvisible, object_attr_get(x, attrname));
    return 0;
}
