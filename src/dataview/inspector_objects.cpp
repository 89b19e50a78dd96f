// inspector_objects.cpp: the inspector's object lists and the attribute
// queries its rows are chosen, marked and shown by: of one object's
// attribute, of every object of a list, and of a list's first object.

#include "dataview/inspector.h"

#include <cstring>

#include "kiv/attr_attrs.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/preferences.h"
#include "kiv/translation.h"

namespace {

// Stays null until the class is registered, so it doubles as the "already set up" flag for
// objectlist_initclass.
t_class* s_objectlist_class = nullptr;

// Releases the pointer array alone. The objects it points to are borrowed and outlive the list, so
// nobody may hand a list the job of freeing them.
void objectlist_free(t_objectlist* x)
{
    if (x->objects)
        sysmem_freeptr(x->objects);
    x->objects = nullptr;
    x->count = 0;
}

// The attribute's own attribute of that name, or null.
t_object* attrattr(t_object* x, t_symbol* name, t_symbol* which)
{
    t_object* attr = x && name ? object_attr_get(x, name) : nullptr;
    return attr ? object_attr_get(attr, which) : nullptr;
}

// Yields 0 both when the attribute or its attribute is missing and when the stored value is 0, so
// callers needing to tell these apart use attrattr and test for presence instead.
t_atom_long attrattr_long(t_object* x, t_symbol* name, t_symbol* which)
{
    t_object* attr = x && name ? object_attr_get(x, name) : nullptr;
    return attr && object_attr_get(attr, which) ? object_attr_getlong(attr, which) : 0;
}

// The first value of an attribute-attribute as a symbol: null when there is
// none, the empty symbol when it holds no symbol.
t_symbol* attrattr_sym(t_object* attr, t_symbol* which)
{
    // The presence test comes first so that null can mean "not there". object_attr_geteditortype
    // relies on that difference: null gives no editor, while the empty symbol makes it choose one
    // from the value type.
    if (!attr || !object_attr_get(attr, which))
        return nullptr;
    return object_attr_getsym(attr, which);
}

bool same_values(long ac, t_atom* av, long bc, t_atom* bv)
{
    if (ac != bc)
        return false;
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) != atom_gettype(bv + i))
            return false;
        switch (atom_gettype(av + i)) {
        case A_LONG:
            if (atom_getlong(av + i) != atom_getlong(bv + i))
                return false;
            break;
        case A_FLOAT:
            if (atom_getfloat(av + i) != atom_getfloat(bv + i))
                return false;
            break;
        case A_SYM:
            if (atom_getsym(av + i) != atom_getsym(bv + i))
                return false;
            break;
        // Remaining types are compared as object pointers, so two distinct objects with equal
        // contents still differ.
        default:
            if (atom_getobj(av + i) != atom_getobj(bv + i))
                return false;
            break;
        }
    }
    return true;
}

// An empty or null list answers 0 rather than the usual "true for nothing", so a property is not
// reported for a selection holding no objects. Stops at the first object that fails the test.
template <class Test>
long all_of(t_objectlist* list, Test test)
{
    if (!list || list->count <= 0)
        return 0;
    for (t_atom_long i = 0; i < list->count; i++)
        if (!test(list->objects[i]))
            return 0;
    return 1;
}

// Stops at the first match, so tests that read and compare values are not run on the rest of the
// list. A null or empty list gives 0.
template <class Test>
long any_of(t_objectlist* list, Test test)
{
    for (t_atom_long i = 0; list && i < list->count; i++)
        if (test(list->objects[i]))
            return 1;
    return 0;
}

}  // namespace

// ---- object lists ----

extern "C" void objectlist_initclass(void)
{
    // Makes repeated calls harmless; objectlist_new calls this each time, so no separate start-up
    // order is needed.
    if (s_objectlist_class)
        return;
    t_class* c = class_new("objectlist", nullptr, (method)objectlist_free,
                           (long)sizeof(t_objectlist), nullptr, 0);
    // On failure the static pointer remains null, and the next call tries again.
    if (!c)
        return;
    class_register(jinspector_syms().nobox, c);
    s_objectlist_class = c;
}

// Creates a list of count slots. With a null objects the slots are left null for the caller to
// fill, which is how the two converting constructors use it. Null is returned when the class or
// memory is unavailable.
extern "C" t_objectlist* objectlist_new(t_atom_long count, t_object** objects)
{
    objectlist_initclass();
    auto* x = s_objectlist_class ? (t_objectlist*)object_alloc(s_objectlist_class) : nullptr;
    if (!x)
        return nullptr;
    // A zero or negative count gives a valid empty list without an array, which is different from
    // the null returned on failure.
    if (count <= 0)
        return x;
    x->objects = (t_object**)sysmem_newptrclear((long)(count * (t_atom_long)sizeof(t_object*)));
    if (!x->objects) {
        // At this point no array exists and count has not been raised, so the free method has
        // nothing to release but the list itself.
        object_free(x);
        return nullptr;
    }
    // Set only after the allocation has succeeded, so a positive count goes together with a
    // non-null array; the loops over the list depend on this.
    x->count = count;
    if (objects)
        std::memcpy(x->objects, objects, (size_t)count * sizeof(t_object*));
    return x;
}

// Keeps the non-null object atoms in their order and skips the others: of {object a, a symbol, a
// null object, object b} the list holds a and b. With null atoms it instead makes count empty
// slots for the caller to fill.
extern "C" t_objectlist* objectlist_new_fromatoms(long count, t_atom* atoms)
{
    long objects = 0;
    // First pass counts, so the array is allocated at its exact size; the second pass must use the
    // same condition to fill every slot.
    for (long i = 0; atoms && i < count; i++)
        if (atom_gettype(atoms + i) == A_OBJ && atom_getobj(atoms + i))
            objects++;
    t_objectlist* x = objectlist_new(atoms ? objects : (count > 0 ? count : 0), nullptr);
    if (!x || !atoms)
        return x;
    long n = 0;
    for (long i = 0; i < count && n < objects; i++)
        if (atom_gettype(atoms + i) == A_OBJ && atom_getobj(atoms + i))
            x->objects[n++] = (t_object*)atom_getobj(atoms + i);
    return x;
}

// Builds a new list with the same length and order, leaving the source as it is. The caller owns
// the result, and a null source gives an empty list.
extern "C" t_objectlist* objectlist_fromboxobjectlist(t_objectlist* list)
{
    t_objectlist* x = objectlist_new(list ? list->count : 0, nullptr);
    // x->count is above zero only when list was non-null, so the body can read list->objects
    // without a check of its own.
    for (t_atom_long i = 0; x && i < x->count; i++) {
        t_object* held = jbox_get_object(list->objects[i]);
        // A box without an object of its own stands for itself.
        x->objects[i] = held ? held : list->objects[i];
    }
    return x;
}

// Order matters here: {a, b} and {b, a} are not the same. Two null lists are the same, while a
// null list and an empty one are not.
extern "C" long objectlist_same(t_objectlist* a, t_objectlist* b)
{
    if (!a || !b)
        return a == b;
    if (a->count != b->count)
        return 0;
    for (t_atom_long i = 0; i < a->count; i++)
        if (a->objects[i] != b->objects[i])
            return 0;
    return 1;
}

extern "C" long objectlist_atom_sameobjects(t_objectlist* list, long count, t_atom* atoms)
{
    // Null atoms are accepted when count is 0, so an empty list matches an empty atom array.
    if (!list || list->count != count || (count && !atoms))
        return 0;
    for (long i = 0; i < count; i++)
        if (atom_gettype(atoms + i) != A_OBJ || atom_getobj(atoms + i) != list->objects[i])
            return 0;
    return 1;
}

// Unlike objectlist_same, this ignores order: {a, b} matches {b, a}. Each given object is searched
// for in the whole list, so the cost grows with the square of the count.
extern "C" long objectlist_matchlist(t_objectlist* list, long count, t_object** objects)
{
    if (!list || list->count != count || (count && !objects))
        return 0;
    for (long i = 0; i < count; i++)
        if (!objectlist_contains(list, objects[i]))
            return 0;
    return 1;
}

extern "C" long objectlist_sameclass(t_objectlist* list)
{
    if (!list || list->count <= 0)
        return 0;
    // Class names are interned symbols, so comparing pointers is enough.
    t_symbol* first = object_classname(list->objects[0]);
    return all_of(list, [&](t_object* o) { return object_classname(o) == first; });
}

extern "C" t_symbol* objectlist_classname(t_objectlist* list)
{
    // objectlist_sameclass returns 0 for a null or empty list, which is what allows the read of
    // objects[0] here.
    return objectlist_sameclass(list) ? object_classname(list->objects[0]) : nullptr;
}

extern "C" long objectlist_contains(t_objectlist* list, t_object* x)
{
    return any_of(list, [&](t_object* o) { return o == x; });
}

// Takes out one occurrence, the last one in the list, and keeps the order of the others. The
// removed object itself is not freed.
extern "C" void objectlist_remove(t_objectlist* list, t_object* x)
{
    if (!list)
        return;
    for (t_atom_long i = list->count - 1; i >= 0; i--) {
        if (list->objects[i] != x)
            continue;
        // Closes the gap: removing index 1 of 3 moves 3 - 1 - 1 = 1 pointer down. The areas can
        // overlap, hence memmove. The count must be lowered afterwards, since the size is worked
        // out from the old one.
        std::memmove(list->objects + i, list->objects + i + 1,
                     (size_t)(list->count - i - 1) * sizeof(t_object*));
        list->count--;
        // An emptied list gives up its array, returning to the same state as a list created with
        // count 0.
        if (list->count == 0) {
            sysmem_freeptr(list->objects);
            list->objects = nullptr;
        }
        return;
    }
}

// Hands back a newly allocated atom array which the caller must release with sysmem_freeptr. For a
// null or empty list, or when memory runs out, the outputs are 0 and null.
extern "C" void objectlist_toatoms(t_objectlist* list, long* count, t_atom** atoms)
{
    if (!count || !atoms)
        return;
    *count = 0;
    *atoms = nullptr;
    if (!list || list->count <= 0)
        return;
    *atoms = (t_atom*)sysmem_newptr((long)(list->count * (t_atom_long)sizeof(t_atom)));
    if (!*atoms)
        return;
    for (t_atom_long i = 0; i < list->count; i++)
        atom_setobj(*atoms + i, list->objects[i]);
    *count = (long)list->count;
}

// Subscribes client to the notifications of every listed object, registering them under the box
// namespace as needed. Pair it with objectlist_detach while the list still holds the same objects,
// since an object removed in between would stay attached.
extern "C" void objectlist_attach(t_objectlist* list, t_object* client)
{
    for (t_atom_long i = 0; list && i < list->count; i++)
        object_attach_byptr_register(client, list->objects[i], jinspector_syms().box);
}

extern "C" void objectlist_detach(t_objectlist* list, t_object* client)
{
    for (t_atom_long i = 0; list && i < list->count; i++)
        object_detach_byptr(client, list->objects[i]);
}

extern "C" void objectlist_notify(t_objectlist* list, t_symbol* msg, void* data)
{
    for (t_atom_long i = 0; list && i < list->count; i++)
        object_notify(list->objects[i], msg, data);
}

extern "C" void objectlist_redraw(t_objectlist* list)
{
    // The class check must precede the cast: lists made by objectlist_fromboxobjectlist can hold
    // objects that are not boxes.
    for (t_atom_long i = 0; list && i < list->count; i++)
        if (class_is_box(object_class(list->objects[i])))
            jbox_redraw((t_jbox*)list->objects[i]);
}

extern "C" t_object* objectlist_first(t_objectlist* list)
{
    return list && list->count > 0 ? list->objects[0] : nullptr;
}

// ---- questions to every object of a list ----

extern "C" long objectlist_attr_allbasic(t_objectlist* list, t_symbol* name)
{
    return all_of(list, [&](t_object* o) { return object_attr_basic(o, name) != 0; });
}

extern "C" long objectlist_attr_alljboxattr(t_objectlist* list, t_symbol* name)
{
    return all_of(list, [&](t_object* o) { return object_attr_jboxattr(o, name) != 0; });
}

// Wider than object_attr_saveable, which looks at one flag only. Here any one of three flags is
// enough, and different objects may qualify through different flags.
extern "C" long objectlist_attr_allsaveable(t_objectlist* list, t_symbol* name)
{
    const t_jinspector_syms& k = jinspector_syms();
    return all_of(list, [&](t_object* o) {
        return attrattr_long(o, name, k.save) || attrattr_long(o, name, k.jboxattr) ||
               attrattr_long(o, name, k.selfsave);
    });
}

extern "C" long objectlist_attr_anyfrozen(t_objectlist* list, t_symbol* name)
{
    return any_of(list, [&](t_object* o) { return object_attr_frozen(o, name) != 0; });
}

// Finds an object whose attribute is frozen and whose current value no longer equals the frozen
// one. Objects that are not frozen never count.
extern "C" long objectlist_attr_anyfrozen_deviating(t_objectlist* list, t_symbol* name)
{
    return any_of(list, [&](t_object* o) {
        if (!object_attr_frozen(o, name))
            return false;
        // Zero counts and null pointers ask the getters to allocate the arrays, which makes this
        // function responsible for freeing them.
        long fc = 0, cc = 0;
        t_atom *fv = nullptr, *cv = nullptr;
        const bool frozen = object_attr_getvalueof_frozen(o, name, 1, &fc, &fv) == 0;
        const bool current = object_attr_getvalueof(o, name, &cc, &cv) == 0;
        // A value that cannot be read counts as deviating. The result is worked out before the
        // arrays are freed because same_values reads them.
        const bool deviates = !frozen || !current || !same_values(fc, fv, cc, cv);
        if (fv)
            sysmem_freeptr(fv);
        if (cv)
            sysmem_freeptr(cv);
        return deviates;
    });
}

extern "C" long objectlist_attr_hasnameddefault_deviating(t_objectlist* list, t_symbol* name)
{
    return any_of(list, [&](t_object* o) {
        // The default is checked for first, so an object without a named default is not reported
        // as deviating from one.
        return object_attr_hasdefault(o, name) && !defaults_comparevalue(o, name);
    });
}

// Any non-zero freeze is passed on as 1.
extern "C" void objectlist_freeze(t_objectlist* list, t_symbol* name, long freeze)
{
    for (t_atom_long i = 0; list && i < list->count; i++)
        object_attr_freeze(list->objects[i], name, freeze ? 1 : 0);
}

// Objects whose attribute is not frozen keep their current value; a mixed list is therefore
// changed only in part.
extern "C" void objectlist_attr_settofrozenvalue(t_objectlist* list, t_symbol* name)
{
    for (t_atom_long i = 0; list && i < list->count; i++)
        if (object_attr_frozen(list->objects[i], name))
            object_attr_copyfrozenvalue(list->objects[i], name);
}

extern "C" void objectlist_attr_setunits(t_objectlist* list, t_symbol* name, t_symbol* unit)
{
    for (t_atom_long i = 0; list && i < list->count; i++)
        object_method(list->objects[i], jinspector_syms().setunitsym, name, unit);
}

extern "C" void objectlist_deleteattr(t_objectlist* list, t_symbol* name)
{
    for (t_atom_long i = 0; list && i < list->count; i++)
        object_deleteattr(list->objects[i], name);
}

// Gives the name shared by all the objects, or the "multiple objects" symbol when they differ,
// when the list is empty or when the first has no name. The result is thus not a null pointer
// chosen here for an empty selection.
extern "C" t_symbol* objectlist_objectname(t_objectlist* list)
{
    t_object* first = objectlist_first(list);
    t_symbol* name = first ? jinspector_objectname(first) : nullptr;
    if (!name)
        return jinspector_syms().multipleobjects;
    const bool shared =
        all_of(list, [&](t_object* o) { return jinspector_objectname(o) == name; });
    return shared ? name : jinspector_syms().multipleobjects;
}

// ---- questions to a list's first object ----

extern "C" long objectlist_attr_usercanset(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_usercanset(o, name) : 0;
}

// Freezing is allowed unless the attribute carries a non-zero nofreeze; an attribute the first
// object lacks cannot be frozen.
extern "C" long objectlist_attr_canfreeze(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o && object_attr_get(o, name) && !attrattr_long(o, name, jinspector_syms().nofreeze);
}

extern "C" char objectlist_attr_getchar(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_getchar(o, name) : 0;
}

extern "C" t_symbol* objectlist_attr_getsym(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_getsym(o, name) : jinspector_syms().empty;
}

extern "C" double objectlist_attr_getfloat(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_getfloat(o, name) : 0;
}

// With no object to ask, the attribute's own name serves as its label, the same fallback
// object_attr_getlabel uses.
extern "C" t_symbol* objectlist_attr_getlabel(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_getlabel(o, name) : name;
}

extern "C" t_symbol* objectlist_attr_geteditortype(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_geteditortype(o, name) : nullptr;
}

extern "C" long objectlist_attr_isparam(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_isparam(o, name) : 0;
}

extern "C" long objectlist_attr_numeric(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_numeric(o, name) : 0;
}

extern "C" long objectlist_attr_disabled(t_objectlist* list, t_symbol* name)
{
    t_object* o = objectlist_first(list);
    return o ? object_attr_getdisabled(o, name) : 0;
}

namespace {

// Shared by the enum and units queries below. Fetches a whole attribute-attribute of the first
// object and returns its atom count. A positive result means the caller owns *av and must free it;
// otherwise the outputs are 0 and null.
long first_attrattr(t_objectlist* list, t_symbol* name, t_symbol* which, long* ac, t_atom** av)
{
    if (!ac || !av)
        return 0;
    *ac = 0;
    *av = nullptr;
    t_object* o = objectlist_first(list);
    // The outputs are cleared before this test, so the branch can tell an array allocated by the
    // query from none at all. A successful query with no atoms is treated like a failure and its
    // array released.
    if (!o || !name || object_attr_attr_getvalueof(o, name, which, ac, av) != 0 || *ac <= 0) {
        if (*av)
            sysmem_freeptr(*av);
        *ac = 0;
        *av = nullptr;
    }
    return *ac;
}

}  // namespace

extern "C" long objectlist_attr_getenumvals(t_objectlist* list, t_symbol* name, long* ac,
                                            t_atom** av)
{
    // Looked up on the first call and kept, since gensym returns the same pointer for the same
    // name.
    static t_symbol* const enumvals = gensym("enumvals");
    return first_attrattr(list, name, enumvals, ac, av);
}

extern "C" long objectlist_attr_getenumenabled(t_objectlist* list, t_symbol* name, long* ac,
                                               t_atom** av)
{
    static t_symbol* const enumenabled = gensym("enumenabled");
    return first_attrattr(list, name, enumenabled, ac, av);
}

extern "C" long objectlist_attr_getunits(t_objectlist* list, t_symbol* name, long* ac,
                                         t_atom** av)
{
    static t_symbol* const units = gensym("units");
    return first_attrattr(list, name, units, ac, av);
}

extern "C" t_kiv_err objectlist_attr_gettext(t_objectlist* list, t_symbol* name, long* length,
                                             char** text)
{
    return object_attr_gettext(objectlist_first(list), name, length, text);
}

// ---- one object's attribute ----

extern "C" long object_attr_inspectable(t_object* x, t_symbol* name)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!x || !name || !object_attr_usercanget(x, name))
        return 0;
    // The two kinds of test differ on purpose of the helpers: alias hides the attribute by merely
    // being present, whereas invisible and dynamicattr hide it only when non-zero.
    return !attrattr(x, name, k.alias) && !attrattr_long(x, name, k.invisible) &&
           !attrattr_long(x, name, k.dynamicattr);
}

extern "C" long object_attr_unique(t_object* x, t_symbol* name)
{
    return attrattr_long(x, name, jinspector_syms().unique) ? 1 : 0;
}

// Tests for the presence of a default name, not for its value or for whether the current value
// matches it.
extern "C" long object_attr_hasdefault(t_object* x, t_symbol* name)
{
    return attrattr(x, name, jinspector_syms().defaultname) ? 1 : 0;
}

extern "C" long object_attr_saveable(t_object* x, t_symbol* name)
{
    return attrattr_long(x, name, jinspector_syms().save) ? 1 : 0;
}

extern "C" long object_attr_basic(t_object* x, t_symbol* name)
{
    return attrattr_long(x, name, jinspector_syms().basic) ? 1 : 0;
}

extern "C" long object_attr_jboxattr(t_object* x, t_symbol* name)
{
    return attrattr_long(x, name, jinspector_syms().jboxattr) ? 1 : 0;
}

extern "C" long object_attr_instanceattr(t_object* x, t_symbol* name)
{
    return attrattr_long(x, name, jinspector_syms().instanceattr) ? 1 : 0;
}

extern "C" long object_attr_frozen(t_object* x, t_symbol* name)
{
    return attrattr_long(x, name, jinspector_syms().frozen) ? 1 : 0;
}

// A missing or empty label falls back to name, so a non-null name always gives a non-null result.
extern "C" t_symbol* object_attr_getlabel(t_object* x, t_symbol* name)
{
    t_symbol* label = attrattr_sym(x && name ? object_attr_get(x, name) : nullptr,
                                   jinspector_syms().label);
    return label && label != jinspector_syms().empty ? label : name;
}

namespace {

t_symbol* category_of(t_object* x, t_symbol* name)
{
    return attrattr_sym(x && name ? object_attr_get(x, name) : nullptr,
                        jinspector_syms().category);
}

}  // namespace

// Two conditions hold together: the object has a parameter_enable attribute, whatever its value,
// and this attribute lies in the Parameter category.
extern "C" long object_attr_isparam(t_object* x, t_symbol* name)
{
    const t_jinspector_syms& k = jinspector_syms();
    return x && object_attr_get(x, k.parameter_enable) && category_of(x, name) == k.Parameter;
}

// True for parameter attributes of an object that could be a parameter but has parameter_enable at
// 0. The switch itself is ruled out by name, whatever its category.
extern "C" long object_attr_params_purgeable(t_object* x, t_symbol* name)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!x || name == k.parameter_enable || !object_attr_get(x, k.parameter_enable))
        return 0;
    return object_attr_getlong(x, k.parameter_enable) == 0 && category_of(x, name) == k.Parameter;
}

// Returns 2 for floating-point types, 1 for integer types and 0 for the rest, so callers can use
// it both as a yes/no answer and to pick the kind of number. Attributes of two or more values are
// not numeric: a four-float colour gives 0.
extern "C" long object_attr_numeric(t_object* x, t_symbol* name)
{
    const t_jinspector_syms& k = jinspector_syms();
    t_object* attr = x && name ? object_attr_get(x, name) : nullptr;
    if (!attr || (long)(t_ptr_int)object_method(attr, k.getsize) >= 2)
        return 0;
    auto* type = (t_symbol*)object_method(attr, k.gettype);
    if (type == k.float64 || type == k.float32 || type == k.atom_float)
        return 2;
    if (type == k.char_ || type == k.long_ || type == k.atom_long)
        return 1;
    return 0;
}

// An explicit style wins; without a usable one the type and size decide. Null means the attribute
// or its style attribute does not exist.
extern "C" t_symbol* object_attr_geteditortype(t_object* x, t_symbol* name)
{
    const t_jinspector_syms& k = jinspector_syms();
    t_object* attr = x && name ? object_attr_get(x, name) : nullptr;
    t_symbol* style = attrattr_sym(attr, k.style);
    if (!style)
        return nullptr;
    if (style == k.enum_)
        return name == k.fontsize || name == k.default_fontsize ? k.fontsize : k.enum_;
    // Only an empty style passes this point, so what follows works from the value type.
    if (style != k.empty)
        return style;
    auto* type = (t_symbol*)object_method(attr, k.gettype);
    // The size test precedes the number tests, so an attribute of two floats gets a text editor
    // instead of a single-number one.
    if ((long)(t_ptr_int)object_method(attr, k.getsize) >= 2 || type == k.atom || type == k.symbol)
        return k.text;
    if (type == k.float32 || type == k.float64)
        return k.flonum;
    if (type == k.char_ || type == k.long_)
        return k.number;
    if (type == k.text_onesymbol)
        return k.text_onesymbol;
    return k.text;
}

// Prefers the name supplied by the object's own helpname method and falls back to the class name
// when there is no such method or it leaves the text empty.
extern "C" t_symbol* jinspector_classname(t_object* x)
{
    if (!x)
        return nullptr;
    if (method helpname = zgetfn(x, jinspector_syms().helpname)) {
        // Starting with an empty string lets a method that writes nothing be recognised below.
        char text[512] = "";
        ((void (*)(t_object*, char*))helpname)(x, text);
        text[sizeof text - 1] = 0;
        if (text[0])
            return gensym(text);
    }
    return object_classname(x);
}

extern "C" t_symbol* jinspector_objectname(t_object* box)
{
    if (!box)
        return nullptr;
    // A box normally stands for the object inside it, unless its inspectbox flag is set. The class
    // check runs first because the flag can be read only through a t_jbox. If nothing is held, the
    // box names itself.
    t_object* held = class_is_box(object_class(box)) && !((t_jbox*)box)->inspectbox
                         ? jbox_get_object(box)
                         : nullptr;
    return jinspector_classname(held ? held : box);
}
