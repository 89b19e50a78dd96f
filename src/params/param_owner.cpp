// param_owner.cpp: the owner's side. A parameter-capable class has the
// attribute parameter_enable; an instance keeps its saved settings from
// allocation until its companion exists, and while parameter mode is on it
// has the valueof attribute, whose sub-attributes are the settings the
// inspector shows and the patcher saves, the annotation_name attribute and
// the "_parameter_..." mirrors of the inspector's Parameter category.

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/atomarray.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/translation.h"
#include "object/attr_sets_internal.h"
#include "object/attributes_internal.h"
#include "params/params_internal.h"

namespace {

const ParamSyms& S() { return param_syms(); }

t_object* obex_object(void* x, t_symbol* key)
{
    t_object* value = nullptr;
    if (!x || object_obex_lookup(x, key, &value))
        return nullptr;
    return value;
}

t_object* owner_of(t_object* value_attribute)
{
    return value_attribute ? object_attr_getobj(value_attribute, S().parameter_owner) : nullptr;
}

t_object* box_of(t_object* owner) { return obex_object(owner, S().pound_b); }

bool is_number(const t_atom* a) { return a && (a->type == A_LONG || a->type == A_FLOAT); }

t_symbol* sym_tr(const char* text) { return gensym(str_tr(text)); }

t_kiv_err give(long* ac, t_atom** av, const t_atom& a)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc))
        return -1;
    **av = a;
    *ac = 1;
    return 0;
}

// ---- attr-attrs of the sub-attributes ----

void aa_parse(t_object* attr, const char* sub, const char* name, const char* type,
              const char* text)
{
    object_attr_addattr_parse(attr, sub, name, type, 0, text);
}

void aa_long(t_object* attr, const char* sub, const char* name, long v)
{
    t_atom a;
    atom_setlong(&a, v);
    object_attr_addattr_atoms(attr, sub, name, "long", 0, 1, &a);
}

void aa_sym(t_object* attr, const char* sub, const char* name, t_symbol* v)
{
    t_atom a;
    atom_setsym(&a, v);
    object_attr_addattr_atoms(attr, sub, name, "symbol", 0, 1, &a);
}

void aa_items(t_object* attr, const char* sub, const char* name,
              std::initializer_list<const char*> items)
{
    std::vector<t_atom> av;
    for (const char* item : items) {
        t_atom a;
        atom_setsym(&a, gensym(item));
        av.push_back(a);
    }
    object_attr_addattr_atoms(attr, sub, name, "atom", 0, (long)av.size(), av.data());
}

long aa_get(t_object* attr, t_symbol* sub, t_symbol* name, long missing)
{
    if (!object_attr_attr_get(attr, sub, name))
        return missing;
    long ac = 0;
    t_atom* av = nullptr;
    long v = missing;
    if (!object_attr_attr_getvalueof(attr, sub, name, &ac, &av) && ac > 0)
        v = (long)atom_getlong(av);
    if (av)
        sysmem_freeptr(av);
    return v;
}

void aa_set_long(t_object* attr, t_symbol* sub, t_symbol* name, long v)
{
    t_atom a;
    atom_setlong(&a, v);
    if (object_attr_attr_get(attr, sub, name))
        object_attr_attr_setvalueof(attr, sub, name, 1, &a);
    else
        object_attr_addattr_atoms(attr, sub->name, name->name, "long", 0, 1, &a);
}

// ---- sub-attribute accessors: (value attribute, sub-attribute, ...) ----

t_param_object* companion(t_object* va) { return object_parameter_getparameter(va); }

t_symbol* sub_name(t_object* sub) { return (t_symbol*)object_method(sub, S().getname); }

t_kiv_err fwd_long_get(t_object* va, t_object* sub, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    if (!x)
        return 0;
    t_atom a;
    atom_setlong(&a, object_attr_getlong(x, sub_name(sub)));
    return give(ac, av, a);
}

t_kiv_err fwd_long_set(t_object* va, t_object* sub, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    if (!x || ac < 1 || !is_number(av))
        return 0;
    t_atom a;
    atom_setlong(&a, atom_getlong(av));
    return object_attr_setvalueof(x, sub_name(sub), 1, &a);
}

double field_double(t_param_object* x, t_symbol* name)
{
    const char* n = name->name;
    if (!std::strcmp(n, "parameter_mmin"))
        return x->parameter_mmin.load();
    if (!std::strcmp(n, "parameter_mmax"))
        return x->parameter_mmax.load();
    return object_attr_getfloat(x, name);
}

t_kiv_err fwd_float_get(t_object* va, t_object* sub, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    if (!x)
        return 0;
    t_atom a;
    atom_setfloat(&a, field_double(x, sub_name(sub)));
    return give(ac, av, a);
}

t_kiv_err fwd_float_set(t_object* va, t_object* sub, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    if (!x || ac < 1 || !is_number(av))
        return 0;
    t_atom a;
    atom_setfloat(&a, atom_getfloat(av));
    return object_attr_setvalueof(x, sub_name(sub), 1, &a);
}

t_kiv_err fwd_sym_get(t_object* va, t_object* sub, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    if (!x)
        return 0;
    t_atom a;
    t_symbol* s = object_attr_getsym(x, sub_name(sub));
    atom_setsym(&a, s ? s : S().empty);
    return give(ac, av, a);
}

t_kiv_err fwd_sym_set(t_object* va, t_object* sub, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    if (!x || ac < 1 || !av)
        return 0;
    return object_attr_setvalueof(x, sub_name(sub), 1, av);
}

t_kiv_err fwd_all_get(t_object* va, t_object* sub, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    if (!x)
        return 0;
    return object_attr_getvalueof(x, sub_name(sub), ac, av);
}

t_kiv_err fwd_all_set(t_object* va, t_object* sub, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    if (!x || ac < 1 || !av)
        return 0;
    return object_attr_setvalueof(x, sub_name(sub), ac, av);
}

t_kiv_err invisible_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    if (!x)
        return 0;
    t_atom a;
    atom_setlong(&a, x->parameter_invisible.load());
    return give(ac, av, a);
}

t_kiv_err type_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    if (!x)
        return 0;
    t_atom a;
    atom_setlong(&a, x->parameter_type.load());
    return give(ac, av, a);
}

t_kiv_err type_set(t_object* va, t_object* sub, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    if (!x || ac < 1 || !is_number(av))
        return 0;
    t_symbol* name = sub_name(sub);
    if (!aa_get(va, name, S().inspector, 0))
        return 0;
    t_atom_long v = atom_getlong(av);
    if (v >= PARAM_TYPE_BLOB && !aa_get(va, name, S().blobenable, 0))
        return 0;
    return param_setattr_long(x, gensym("parameter_type"), v);
}

t_kiv_err mval_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_object* owner = owner_of(va);
    return owner ? object_attr_getvalueof(owner, S().valueof, ac, av) : 0;
}

t_kiv_err mval_set(t_object* va, t_object*, long ac, t_atom* av)
{
    t_object* owner = owner_of(va);
    if (!owner || ac < 1 || !av)
        return 0;
    return object_attr_setvalueof(owner, S().valueof, ac, av);
}

t_kiv_err lval_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    if (!x)
        return 0;
    t_atom a;
    atom_setfloat(&a, x->parameter_lval.load());
    return give(ac, av, a);
}

t_kiv_err lval_set(t_object* va, t_object* sub, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    if (!x || ac < 1 || !is_number(av) || !std::isfinite(atom_getfloat(av)))
        return 0;
    param_object_parameter_lval_setter(x, atom_getfloat(av));
    object_notify(x, S().attr_modified, sub);
    object_attr_touch(x, gensym("parameter_mval"));
    return 0;
}

t_kiv_err linknames_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    t_atom a;
    atom_setlong(&a, x ? x->parameter_linknames : 0);
    return give(ac, av, a);
}

t_kiv_err linknames_set(t_object* va, t_object*, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    if (!x || ac < 1 || !is_number(av))
        return 0;
    x->parameter_linknames = atom_getlong(av) != 0;
    if (!x->parameter_linknames)
        return 0;
    t_object* box = box_of(x->owner);
    if (!box)
        return 0;
    t_symbol* varname = jbox_get_varname(box);
    if (varname && varname != S().empty)
        object_attr_setsym(x, gensym("parameter_longname"), varname);
    else
        jbox_set_varname(box, x->parameter_longname);
    return 0;
}

t_kiv_err scriptname_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_param_object* x = companion(va);
    t_object* box = x ? box_of(x->owner) : nullptr;
    t_symbol* varname = box ? jbox_get_varname(box) : nullptr;
    t_atom a;
    atom_setsym(&a, varname ? varname : S().empty);
    return give(ac, av, a);
}

t_kiv_err scriptname_set(t_object* va, t_object*, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    t_object* box = x ? box_of(x->owner) : nullptr;
    if (!box)
        return 0;
    t_symbol* current = jbox_get_varname(box);
    if (ac >= 1 && av) {
        t_symbol* s = atom_getsym(av);
        if (av->type == A_SYM && s != current)
            jbox_set_varname(box, s);
    } else if (!current || current == S().empty) {
        t_object* patcher = jbox_get_patcher(box);
        if (patcher)
            jbox_set_varname(box, jpatcher_uniqueboxname(patcher, object_classname(box)));
    }
    if (x->parameter_linknames) {
        t_atom one;
        atom_setlong(&one, 1);
        object_attr_setvalueof(va, gensym("parameter_linknames"), 1, &one);
    }
    return 0;
}

t_kiv_err type_enable_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_symbol* type = gensym("parameter_type");
    t_atom a;
    atom_setlong(&a, aa_get(va, type, S().inspector, 0) + aa_get(va, type, S().blobenable, 0));
    return give(ac, av, a);
}

void add_mirror(t_object* owner, t_object* va, t_symbol* name);

t_kiv_err type_enable_set(t_object* va, t_object*, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    if (!x || !x->owner || ac < 1 || !is_number(av))
        return 0;
    t_atom_long v = atom_getlong(av);
    t_symbol* type = gensym("parameter_type");
    if (aa_get(va, type, S().inspector, 0) == v && aa_get(va, type, S().blobenable, 0) == (v > 1))
        return 0;
    aa_set_long(va, type, S().inspector, v != 0);
    aa_set_long(va, type, S().blobenable, v > 1);
    t_symbol* mirror = gensym("_parameter_type");
    if (v != 0) {
        std::vector<t_atom> items(v > 1 ? 4 : 3);
        const char* names[] = {"Float", "Int (0-255)", "Enum", "Blob"};
        for (size_t i = 0; i < items.size(); i++)
            atom_setsym(&items[i], gensym(names[i]));
        if (object_attr_attr_get(va, type, S().enumvals))
            object_attr_attr_setvalueof(va, type, S().enumvals, (long)items.size(), items.data());
        else
            object_attr_addattr_atoms(va, "parameter_type", "enumvals", "atom", 0,
                                      (long)items.size(), items.data());
        if (!object_attr_get(x->owner, mirror))
            add_mirror(x->owner, va, type);
    } else if (object_attr_get(x->owner, mirror)) {
        object_deleteattr(x->owner, mirror);
    }
    return 0;
}

t_kiv_err initial_editable_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_atom a;
    atom_setlong(&a, aa_get(va, gensym("parameter_initial"), S().inspector, 1));
    return give(ac, av, a);
}

t_kiv_err initial_editable_set(t_object* va, t_object*, long ac, t_atom* av)
{
    t_param_object* x = companion(va);
    t_symbol* initial = gensym("parameter_initial");
    if (!x || !x->owner || !object_attr_get(va, initial) || ac < 1 || !is_number(av))
        return 0;
    t_atom_long v = atom_getlong(av);
    aa_set_long(va, initial, S().inspector, v);
    t_symbol* mirror = gensym("_parameter_initial");
    bool has = object_attr_get(x->owner, mirror) != nullptr;
    if (v && !has)
        add_mirror(x->owner, va, initial);
    else if (!v && has)
        object_deleteattr(x->owner, mirror);
    return 0;
}

t_kiv_err path_get(t_object* va, t_object*, long* ac, t_atom** av)
{
    t_object* owner = owner_of(va);
    t_atom a;
    atom_setsym(&a, owner ? object_parameter_path(owner) : S().empty);
    return give(ac, av, a);
}

t_kiv_err no_set(t_object*, t_object*, long, t_atom*) { return 0; }

// ---- mirrors on the owner ----

t_kiv_err mirror_get(t_object* owner, t_object* attr, long* ac, t_atom** av)
{
    t_symbol* name = sub_name(attr);
    t_object* va = param_value_attribute(owner);
    if (!va || !name || name->name[0] != '_')
        return 0;
    return object_attr_getvalueof(va, gensym(name->name + 1), ac, av);
}

t_kiv_err mirror_set(t_object* owner, t_object* attr, long ac, t_atom* av)
{
    t_symbol* name = sub_name(attr);
    t_object* va = param_value_attribute(owner);
    if (!va || !name || name->name[0] != '_')
        return 0;
    t_kiv_err err = object_attr_setvalueof(va, gensym(name->name + 1), ac, av);
    if (t_param_object* x = param_object_of(owner))
        if (x->parameter_index.load() >= 0)
            x->parameter_dirty = 1;
    return err;
}

// The sub-attribute's attr-attr, when it has one, as an attr-attr of the
// mirror.
void copy_attrattr(t_object* mirror, t_object* va, t_symbol* sub, const char* name)
{
    t_symbol* aa = gensym(name);
    if (!object_attr_attr_get(va, sub, aa))
        return;
    long ac = 0;
    t_atom* av = nullptr;
    if (!object_attr_attr_getvalueof(va, sub, aa, &ac, &av) && ac > 0)
        object_addattr_atoms(mirror, name, "atom", 0, ac, av);
    if (av)
        sysmem_freeptr(av);
}

void add_mirror(t_object* owner, t_object* va, t_symbol* name)
{
    t_object* sub = object_attr_get(va, name);
    if (!sub)
        return;
    bool saved = aa_get(va, name, gensym("save"), 0) != 0;
    bool invisible = aa_get(va, name, gensym("invisible"), 0) != 0;
    if ((!saved || invisible) && !aa_get(va, name, S().inspector, 0))
        return;
    std::string mname = std::string("_") + name->name;
    if (mname.size() > 1023)
        mname.resize(1023);
    t_symbol* mirror = gensym(mname.c_str());
    t_object* attr = attribute_new(mname.c_str(), gensym("atom"), 0, (method)mirror_get,
                                   (method)mirror_set);
    if (!attr)
        return;
    // Made whole before it joins the owner: every owner of the same kind then
    // shares it.
    if (object_attr_attr_get(va, name, gensym("order"))) {
        char text[32];
        snprintf_zero(text, sizeof text, "%ld", aa_get(va, name, gensym("order"), 0));
        object_addattr_parse(attr, "order", "long", 0, text);
    }
    for (const char* aa : {"label", "style", "default", "enumvals", "enumenabled"})
        copy_attrattr(attr, va, name, aa);
    t_atom cat;
    atom_setsym(&cat, sym_tr("Parameter"));
    object_addattr_atoms(attr, "category", "symbol", 0, 1, &cat);
    object_addattr_parse(attr, "hidefromquickref", "long", 0, "1");
    object_addattr_parse(attr, "nofreeze", "long", 0, "1");
    object_addattr_parse(attr, "dragdisabled", "long", 0, "1");
    if (object_addattr_shared(owner, attr)) {
        object_free(attr);
        return;
    }
    if (aa_get(va, name, S().disabled, 0))
        object_attr_setdisabled(owner, mirror, 1);
}

// ---- annotation_name on the owner ----

t_kiv_err annotation_get(t_object* owner, t_object*, long* ac, t_atom** av)
{
    t_param_object* x = param_object_of(owner);
    t_atom a;
    atom_setsym(&a, x ? x->parameter_annotation_name : S().empty);
    return give(ac, av, a);
}

t_kiv_err annotation_set(t_object* owner, t_object*, long ac, t_atom* av)
{
    t_param_object* x = param_object_of(owner);
    if (!x)
        return 0;
    t_atom a;
    atom_setsym(&a, ac >= 1 && av && av->type == A_SYM ? atom_getsym(av) : S().empty);
    return object_attr_setvalueof(x, gensym("parameter_annotation_name"), 1, &a);
}

// ---- parameter_enable ----

t_kiv_err enable_get(t_object* owner, t_object*, long* ac, t_atom** av)
{
    t_param_object* x = param_object_of(owner);
    t_atom a;
    atom_setlong(&a, x ? x->enabled : 0);
    return give(ac, av, a);
}

struct SubAttr {
    const char* name;
    const char* type;
    method get;
    method set;
};

}  // namespace

// ---- finding things ----

extern "C" t_object* param_value_attribute(t_object* owner)
{
    if (!owner)
        return nullptr;
    t_param_object* x = param_object_of(owner);
    return x && x->value_attribute && object_attr_get(owner, S().valueof) == x->value_attribute
               ? x->value_attribute
               : nullptr;
}

extern "C" t_param_object* object_parameter_getparameter(t_object* value_attribute)
{
    return param_object_of(owner_of(value_attribute));
}

// ---- classes and allocation ----

extern "C" KIV_API t_kiv_err class_parameter_init(t_class* c)
{
    if (!c)
        return 0;
    t_symbol* sticky = gensym("sticky_attr");
    t_symbol* category = gensym("category");
    t_atom cat;
    atom_setsym(&cat, sym_tr("Parameter"));
    if (t_object* aa = attribute_new_atoms("category", gensym("symbol"), 0, 1, &cat))
        if (class_sticky(c, sticky, category, aa))
            object_free(aa);
    class_addattr(c, attr_offset_new("parameter_enable", gensym("char"), 0, (method)enable_get,
                                     (method)object_parameter_enable_set, 0));
    class_sticky_clear(c, sticky, category);
    class_attr_addattr_parse(c, "parameter_enable", "style", "symbol", 0, "onoff");
    t_atom label;
    atom_setsym(&label, sym_tr("Parameter Mode Enable"));
    class_attr_addattr_atoms(c, "parameter_enable", "label", "symbol", 0, 1, &label);
    class_attr_addattr_parse(c, "parameter_enable", "order", "long", 0, "1");
    class_attr_addattr_parse(c, "parameter_enable", "save", "long", 0, "1");
    // Off is not written, so a box saves as it did before the class could
    // publish parameters.
    class_attr_addattr_parse(c, "parameter_enable", "default", "char", 0, "0");
    return 0;
}

extern "C" t_kiv_err object_parameter_alloc(t_object* x)
{
    if (!x)
        return 0;
    long type = PARAM_TYPE_BLOB;
    if (auto* given = (int32_t*)class_extra_lookup(object_class(x), S().paramtype))
        type = *given;
    return object_parameter_init(x, type);
}

namespace {

// Takes the saved parameter settings out of a box dictionary: the clone
// the companion applies, with the box dictionary's own speed limit of 0
// turned into 1.
t_dictionary* dictionary_process(t_object* x, t_dictionary* box)
{
    if (!x || !box)
        return nullptr;
    t_object* objattrs = nullptr;
    if (!dictionary_getdictionary(box, gensym("saved_object_attributes"), &objattrs) && objattrs)
        dictionary_deleteentry((t_dictionary*)objattrs, S().valueof);
    else
        dictionary_deleteentry(box, S().valueof);
    t_object* saved = nullptr;
    t_object* valueof = nullptr;
    if (dictionary_getdictionary(box, gensym("saved_attribute_attributes"), &saved) || !saved ||
        dictionary_getdictionary((t_dictionary*)saved, S().valueof, &valueof) || !valueof)
        return nullptr;
    auto* clone = (t_dictionary*)object_clone(valueof);
    t_atom a;
    if (!dictionary_getatom((t_dictionary*)valueof, gensym("parameter_speedlim"), &a) &&
        a.type == A_LONG && atom_getlong(&a) == 0)
        dictionary_appendfloat((t_dictionary*)valueof, gensym("parameter_speedlim"), 1.0);
    return clone;
}

}  // namespace

extern "C" KIV_API t_kiv_err object_parameter_init(t_object* x, long type)
{
    if (!x || !object_obex_enforce(x))
        return -1;
    if (param_object_of(x))
        return 0;
    t_object* bound = S().pound_d->thing;
    t_dictionary* box = bound && object_classname(bound) == gensym("dictionary")
                            ? (t_dictionary*)bound
                            : nullptr;
    t_dictionary* d = dictionary_process(x, box);
    if (!d && !(d = dictionary_new()))
        return -1;
    if (!dictionary_hasentry(d, gensym("parameter_type")))
        dictionary_appendlong(d, gensym("parameter_type"), type);
    if ((object_class(x)->c_flags & CLASS_FLAG_PARAMETER) &&
        !dictionary_hasentry(d, gensym("parameter_type_enable")))
        dictionary_appendlong(d, gensym("parameter_type_enable"), 2);
    t_object* old = obex_object(x, S().parameter_dictionary);
    if (object_obex_store(x, S().parameter_dictionary, (t_object*)d)) {
        object_free(d);
        return -1;
    }
    if (old && old != (t_object*)d)
        object_free(old);
    return 0;
}

extern "C" KIV_API t_kiv_err object_parameter_dictionary_process(t_object* x, t_dictionary* d)
{
    if (x && d)
        attr_dictionary_process(x, d);
    return 0;
}

// ---- switching on and off ----

extern "C" t_kiv_err object_parameter_enable_set(t_object* owner, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !is_number(av))
        return 0;
    t_atom_long v = atom_getlong(av);
    t_param_object* x = object_parameter_lookup(owner, v != 0);
    if (!x)
        return 0;
    x->enabled = (char)(v != 0);
    if (!v) {
        object_parameter_remove_dummy_attrs(owner);
        param_setattr_long(x, gensym("parameter_bogus"), PARAM_MODE_OFF);
        object_parameter_free(owner);
        return 0;
    }
    x->owner = owner;
    if (!param_value_attribute(owner))
        object_parameter_enable(owner, x);
    t_object* va = param_value_attribute(owner);
    if (!va)
        return -1;
    if (x->parameter_bogus.load() == PARAM_MODE_OFF) {
        object_attach_byptr(owner, x);
        param_setattr_long(x, gensym("parameter_bogus"), PARAM_ALIVE);
    }
    if (!x->registered.load()) {
        if (t_object* sub = object_attr_get(va, gensym("parameter_scriptname")))
            scriptname_set(va, sub, 0, nullptr);
        object_attr_setsym(va, gensym("parameter_longname"), x->parameter_longname);
        param_setattr_long(x, gensym("parameter_type"), x->parameter_type.load());
    }
    object_parameter_add_dummy_attrs(owner);
    return 0;
}

namespace {

// What every value attribute holds alike: its attr-attrs, the sub-attributes
// (ro: the flags of those from parameter_index on) with theirs, and the
// defaults.
void value_attribute_describe(t_object* va, long ro)
{
    object_addattr_parse(va, "invisible", "long", 0, "1");
    t_atom a;
    atom_setsym(&a, sym_tr("Parameter Value"));
    object_addattr_atoms(va, "label", "symbol", 0, 1, &a);
    object_addattr_parse(va, "save", "long", 0, "0");
    object_addattr_parse(va, "default", "float64", 0, "0");
    atom_setsym(&a, sym_tr("Parameter"));
    object_addattr_atoms(va, "category", "symbol", 0, 1, &a);
    object_addattr_parse(va, "attr_attr_save", "long", 0, "1");

    const SubAttr subs[] = {
        {"parameter_order", "long", (method)fwd_long_get, (method)fwd_long_set},
        {"parameter_linknames", "char", (method)linknames_get, (method)linknames_set},
        {"parameter_longname", "symbol", (method)fwd_all_get, (method)fwd_all_set},
        {"parameter_shortname", "symbol", (method)fwd_all_get, (method)fwd_all_set},
        {"parameter_index", "long", (method)fwd_long_get, (method)fwd_long_set},
        {"parameter_path", "symbol", (method)path_get, (method)no_set},
        {"parameter_type", "long", (method)type_get, (method)type_set},
        {"parameter_type_enable", "char", (method)type_enable_get, (method)type_enable_set},
        {"parameter_mmin", "float64", (method)fwd_float_get, (method)fwd_float_set},
        {"parameter_mmax", "float64", (method)fwd_float_get, (method)fwd_float_set},
        {"parameter_mval", "atom", (method)mval_get, (method)mval_set},
        {"parameter_enum", "atom", (method)fwd_all_get, (method)fwd_all_set},
        {"parameter_range", "atom", (method)fwd_all_get, (method)fwd_all_set},
        {"parameter_lmin", "float64", (method)fwd_float_get, (method)fwd_float_set},
        {"parameter_lmax", "float64", (method)fwd_float_get, (method)fwd_float_set},
        {"parameter_lval", "float64", (method)lval_get, (method)lval_set},
        {"parameter_modmode", "long", (method)fwd_all_get, (method)fwd_all_set},
        {"parameter_modmin", "float64", (method)fwd_float_get, (method)fwd_float_set},
        {"parameter_modmax", "float64", (method)fwd_float_get, (method)fwd_float_set},
        {"parameter_modrange", "atom", (method)fwd_all_get, (method)fwd_all_set},
        {"parameter_initial_enable", "char", (method)fwd_long_get, (method)fwd_long_set},
        {"parameter_initial", "atom", (method)fwd_all_get, (method)fwd_all_set},
        {"parameter_initial_editable", "char", (method)initial_editable_get,
         (method)initial_editable_set},
        {"parameter_unitstyle", "long", (method)fwd_long_get, (method)fwd_long_set},
        {"parameter_units", "symbol", (method)fwd_all_get, (method)fwd_all_set},
        {"parameter_exponent", "float64", (method)fwd_float_get, (method)fwd_float_set},
        {"parameter_steps", "long", (method)fwd_long_get, (method)fwd_long_set},
        {"parameter_speedlim", "float64", (method)fwd_float_get, (method)fwd_float_set},
        {"parameter_defer", "char", (method)fwd_long_get, (method)fwd_long_set},
        {"parameter_info", "symbol", (method)fwd_sym_get, (method)fwd_sym_set},
        {"parameter_invisible", "char", (method)invisible_get, (method)fwd_long_set},
        {"parameter_annotation_name", "symbol", (method)fwd_sym_get, (method)fwd_sym_set},
        {"parameter_scriptname", "symbol", (method)scriptname_get, (method)scriptname_set},
        {"parameter_mapping_index", "long", (method)fwd_long_get, (method)fwd_long_set},
    };
    bool past_index = false;
    for (const SubAttr& s : subs) {
        if (!std::strcmp(s.name, "parameter_index"))
            past_index = true;
        t_object* sub = attribute_new(s.name, gensym(s.type), past_index ? ro : 0, s.get, s.set);
        if (!sub)
            continue;
        if (object_addattr(va, sub))
            object_free(sub);
    }

    aa_long(va, "parameter_order", "save", 1);
    aa_sym(va, "parameter_order", "label", sym_tr("Order"));
    aa_long(va, "parameter_order", "order", 1);
    aa_long(va, "parameter_order", "showforblob", 1);
    aa_long(va, "parameter_order", "showforfile", 1);

    aa_long(va, "parameter_linknames", "save", 1);
    aa_sym(va, "parameter_linknames", "label", sym_tr("Link to Scripting Name"));
    aa_long(va, "parameter_linknames", "order", 2);
    aa_parse(va, "parameter_linknames", "style", "symbol", "onoff");

    aa_long(va, "parameter_longname", "save", 1);
    aa_sym(va, "parameter_longname", "label", sym_tr("Long Name"));
    aa_long(va, "parameter_longname", "order", 3);
    aa_long(va, "parameter_longname", "showforblob", 1);
    aa_long(va, "parameter_longname", "showforfile", 1);

    aa_long(va, "parameter_shortname", "save", 1);
    aa_sym(va, "parameter_shortname", "label", sym_tr("Short Name"));
    aa_long(va, "parameter_shortname", "order", 4);
    aa_long(va, "parameter_shortname", "showforblob", 1);

    aa_long(va, "parameter_type", "save", 1);
    aa_sym(va, "parameter_type", "label", sym_tr("Type"));
    aa_long(va, "parameter_type", "order", 5);
    aa_long(va, "parameter_type", "invisible", 1);
    aa_long(va, "parameter_type", "inspector", 0);
    aa_parse(va, "parameter_type", "style", "symbol", "enumindex");
    aa_items(va, "parameter_type", "enumvals", {"Float", "Int (0-255)", "Enum"});
    aa_long(va, "parameter_type", "blobenable", 0);

    aa_long(va, "parameter_type_enable", "invisible", 1);

    aa_long(va, "parameter_mmin", "save", 1);
    aa_sym(va, "parameter_mmin", "label", gensym("Min"));
    aa_long(va, "parameter_mmin", "order", 6);
    aa_long(va, "parameter_mmin", "invisible", 1);

    aa_long(va, "parameter_mmax", "save", 1);
    aa_sym(va, "parameter_mmax", "label", gensym("Max"));
    aa_long(va, "parameter_mmax", "order", 7);
    aa_long(va, "parameter_mmax", "invisible", 1);

    aa_long(va, "parameter_enum", "save", 1);
    aa_sym(va, "parameter_enum", "label", sym_tr("Enumeration Values"));
    aa_long(va, "parameter_enum", "invisible", 1);

    aa_long(va, "parameter_range", "save", 0);
    aa_long(va, "parameter_range", "order", 8);
    aa_sym(va, "parameter_range", "label", sym_tr("Range/Enum"));
    aa_long(va, "parameter_range", "inspector", 1);

    aa_long(va, "parameter_modmode", "save", 1);
    aa_sym(va, "parameter_modmode", "label", sym_tr("Modulation Mode"));
    aa_long(va, "parameter_modmode", "order", 9);
    aa_parse(va, "parameter_modmode", "style", "symbol", "enumindex");
    aa_items(va, "parameter_modmode", "enumvals",
             {"None", "Unipolar", "Bipolar", "Additive", "Absolute"});
    aa_parse(va, "parameter_modmode", "enumenabled", "atom", "1 1 1 1 1");

    aa_long(va, "parameter_modmin", "save", 1);
    aa_sym(va, "parameter_modmin", "label", sym_tr("Modulation Min"));
    aa_long(va, "parameter_modmin", "order", 10);
    aa_long(va, "parameter_modmin", "invisible", 1);

    aa_long(va, "parameter_modmax", "save", 1);
    aa_sym(va, "parameter_modmax", "label", sym_tr("Modulation Max"));
    aa_long(va, "parameter_modmax", "order", 11);
    aa_long(va, "parameter_modmax", "invisible", 1);

    aa_long(va, "parameter_modrange", "save", 0);
    aa_long(va, "parameter_modrange", "order", 12);
    aa_sym(va, "parameter_modrange", "label", sym_tr("Modulation Range"));
    aa_long(va, "parameter_modrange", "inspector", 1);
    aa_long(va, "parameter_modrange", "disabled", 1);

    aa_long(va, "parameter_initial_enable", "save", 1);
    aa_sym(va, "parameter_initial_enable", "label", sym_tr("Initial Enable"));
    aa_long(va, "parameter_initial_enable", "order", 13);
    aa_parse(va, "parameter_initial_enable", "style", "symbol", "onoff");
    aa_long(va, "parameter_initial_enable", "showforblob", 1);
    aa_long(va, "parameter_initial_enable", "showforfile", 1);

    aa_long(va, "parameter_initial", "save", 1);
    aa_long(va, "parameter_initial", "order", 14);
    aa_sym(va, "parameter_initial", "label", sym_tr("Initial Value"));
    aa_long(va, "parameter_initial", "showforblob", 1);
    aa_long(va, "parameter_initial", "showforfile", 1);
    aa_long(va, "parameter_initial", "inspector", 1);

    aa_long(va, "parameter_initial_editable", "invisible", 1);
    aa_long(va, "parameter_initial_editable", "inspector", 0);

    aa_long(va, "parameter_unitstyle", "save", 1);
    aa_sym(va, "parameter_unitstyle", "label", sym_tr("Unit Style"));
    aa_long(va, "parameter_unitstyle", "order", 15);
    aa_parse(va, "parameter_unitstyle", "style", "symbol", "enumindex");
    aa_items(va, "parameter_unitstyle", "enumvals",
             {"Int", "Float", "Time", "Hertz", "deciBel", "%", "Pan", "Semitones", "MIDI",
              "Custom", "Native"});
    aa_parse(va, "parameter_unitstyle", "enumenabled", "atom", "1 1 1 1 1 1 1 1 1 1 1");

    aa_long(va, "parameter_units", "save", 1);
    aa_sym(va, "parameter_units", "label", sym_tr("Custom Units"));
    aa_long(va, "parameter_units", "order", 16);

    aa_long(va, "parameter_exponent", "save", 1);
    aa_sym(va, "parameter_exponent", "label", sym_tr("Exponent"));
    aa_long(va, "parameter_exponent", "order", 17);

    aa_long(va, "parameter_steps", "save", 1);
    aa_sym(va, "parameter_steps", "label", sym_tr("Steps"));
    aa_long(va, "parameter_steps", "order", 18);

    aa_long(va, "parameter_speedlim", "save", 1);
    aa_sym(va, "parameter_speedlim", "label", sym_tr("Update Limit (ms)"));
    aa_long(va, "parameter_speedlim", "order", 19);

    aa_long(va, "parameter_defer", "save", 1);
    aa_sym(va, "parameter_defer", "label", sym_tr("Defer Automation Output"));
    aa_long(va, "parameter_defer", "order", 20);
    aa_parse(va, "parameter_defer", "style", "symbol", "onoff");

    aa_long(va, "parameter_info", "save", 1);
    aa_sym(va, "parameter_info", "label", sym_tr("Info View Text"));
    aa_long(va, "parameter_info", "order", 21);
    aa_long(va, "parameter_info", "invisible", 1);

    aa_long(va, "parameter_invisible", "save", 1);
    aa_sym(va, "parameter_invisible", "label", sym_tr("Parameter Visibility"));
    aa_long(va, "parameter_invisible", "order", 22);
    aa_long(va, "parameter_invisible", "showforblob", 1);
    aa_parse(va, "parameter_invisible", "style", "symbol", "enumindex");
    aa_items(va, "parameter_invisible", "enumvals",
             {"Automated and Stored", "Stored Only", "Hidden"});
    aa_parse(va, "parameter_invisible", "enumenabled", "atom", "1 1 1");

    aa_long(va, "parameter_annotation_name", "save", 1);
    aa_sym(va, "parameter_annotation_name", "label", sym_tr("Annotation Name"));
    aa_long(va, "parameter_annotation_name", "order", 0);
    aa_long(va, "parameter_annotation_name", "invisible", 1);

    aa_long(va, "parameter_scriptname", "invisible", 1);

    aa_long(va, "parameter_mapping_index", "save", 1);
    aa_sym(va, "parameter_mapping_index", "label", sym_tr("Automapping Index"));
    aa_long(va, "parameter_mapping_index", "order", 23);
    aa_long(va, "parameter_mapping_index", "showonlyinNavo9", 1);

    const struct {
        const char* name;
        const char* type;
        const char* value;
    } defaults[] = {
        {"parameter_mapping_index", "long", "0"},  {"parameter_order", "long", "0"},
        {"parameter_linknames", "long", "0"},      {"parameter_mmin", "float64", "0"},
        {"parameter_mmax", "float64", "127"},      {"parameter_modmode", "long", "0"},
        {"parameter_modmin", "float64", "0"},      {"parameter_modmax", "float64", "127"},
        {"parameter_initial_enable", "long", "0"}, {"parameter_unitstyle", "long", "10"},
        {"parameter_exponent", "float64", "1"},    {"parameter_steps", "long", "0"},
        {"parameter_speedlim", "float64", "1"},    {"parameter_defer", "long", "0"},
        {"parameter_units", "symbol", "\"\""},     {"parameter_info", "symbol", "\"\""},
        {"parameter_annotation_name", "symbol", "\"\""},
        {"parameter_invisible", "long", "0"},
    };
    for (const auto& d : defaults)
        aa_parse(va, d.name, "default", d.type, d.value);
}

// That description made once for each kind and shared by every value
// attribute of the kind: nearly all of a parameter's attributes. A new
// language makes the sets again, as its labels differ. Null when the shared
// sets are full.
t_attrset* value_attribute_set(long ro)
{
    static std::mutex lock;
    static t_symbol* language = nullptr;
    static t_attrset* sets[2] = {nullptr, nullptr};
    std::lock_guard<std::mutex> hold(lock);
    t_symbol* now = sym_tr("Parameter Value");
    if (language != now) {
        language = now;
        sets[0] = sets[1] = nullptr;
    }
    t_attrset*& set = sets[ro ? 1 : 0];
    if (!set) {
        t_object* model = attribute_new("valueof", gensym("float64"), 0,
                                        (method)object_valueof_get, (method)object_valueof_set);
        if (!model)
            return nullptr;
        value_attribute_describe(model, ro);
        if (!(set = attrset_take(model)))
            object_free(model);
    }
    return set;
}

}  // namespace

extern "C" t_kiv_err object_parameter_enable(t_object* owner, t_param_object* x)
{
    if (!owner || !x)
        return -1;
    t_object* va = attribute_new("valueof", gensym("float64"), 0, (method)object_valueof_get,
                                 (method)object_valueof_set);
    if (!va)
        return -1;
    if (object_addattr(owner, va)) {
        object_free(va);
        return -1;
    }
    object_attach_byptr_register(owner, va, S().nobox);
    x->value_attribute = va;

    long ro = param_object_determine_readonly(x) ? 0x200 : 0;
    if (t_attrset* shared = value_attribute_set(ro))
        object_attrset_use(va, shared);
    else
        value_attribute_describe(va, ro);

    t_atom a;
    atom_setobj(&a, owner);
    if (t_object* po = attribute_new_atoms("parameter_owner", gensym("object"), 0x300, 1, &a))
        if (object_addattr(va, po))
            object_free(po);

    atom_setlong(&a, x->type_enable);
    object_attr_setvalueof(va, gensym("parameter_type_enable"), 1, &a);
    atom_setlong(&a, 1);
    object_attr_setvalueof(va, gensym("parameter_initial_editable"), 1, &a);

    if (!object_attr_get(owner, gensym("annotation_name"))) {
        t_object* an = attribute_new("annotation_name", gensym("symbol"), ro,
                                     (method)annotation_get, (method)annotation_set);
        if (an) {
            atom_setsym(&a, sym_tr("Annotation Name"));
            object_addattr_atoms(an, "label", "symbol", 0, 1, &a);
            atom_setsym(&a, sym_tr("Description"));
            object_addattr_atoms(an, "category", "symbol", 0, 1, &a);
            object_addattr_parse(an, "save", "long", 0, "1");
            if (object_addattr_shared(owner, an))
                object_free(an);
        }
    }
    return 0;
}

extern "C" KIV_API t_kiv_err object_parameter_free(t_object* owner)
{
    t_param_object* x = param_object_of(owner);
    if (x) {
        object_detach_byptr(owner, x);
        x->value_attribute = nullptr;
    }
    if (t_object* va = object_attr_get(owner, S().valueof)) {
        object_detach_byptr(owner, va);
        object_deleteattr(owner, S().valueof);
    }
    if (object_attr_get(owner, gensym("annotation_name")))
        object_deleteattr(owner, gensym("annotation_name"));
    return 0;
}

// ---- mirrors ----

extern "C" void object_parameter_add_dummy_attrs(t_object* owner)
{
    t_object* va = param_value_attribute(owner);
    t_param_object* x = param_object_of(owner);
    if (!va || !x)
        return;
    int32_t type = x->parameter_type.load();
    if (type > PARAM_TYPE_FILE)
        return;
    long n = 0;
    t_symbol** names = nullptr;
    if (object_attr_getnames_ordered(va, &n, &names) || !names)
        return;
    bool navo9 = param_host_is_navo9() != 0;
    for (long i = 0; i < n; i++) {
        t_symbol* name = names[i];
        if (std::strncmp(name->name, "parameter_", 10))
            continue;
        if (type == PARAM_TYPE_BLOB && !aa_get(va, name, gensym("showforblob"), 0))
            continue;
        if (type == PARAM_TYPE_FILE && !aa_get(va, name, gensym("showforfile"), 0))
            continue;
        if (aa_get(va, name, gensym("showonlyinNavo9"), 0) && !navo9)
            continue;
        std::string mname = std::string("_") + name->name;
        if (!object_attr_get(owner, gensym(mname.c_str())))
            add_mirror(owner, va, name);
    }
    sysmem_freeptr(names);
}

extern "C" void object_parameter_remove_dummy_attrs(t_object* owner)
{
    long n = 0;
    t_symbol** names = nullptr;
    if (!owner || object_attr_getnames(owner, &n, &names) || !names)
        return;
    for (long i = 0; i < n; i++)
        if (!std::strncmp(names[i]->name, "_parameter_", 11))
            object_deleteattr(owner, names[i]);
    sysmem_freeptr(names);
}

// ---- the path ----

extern "C" t_symbol* object_parameter_path(t_object* owner)
{
    t_object* box = box_of(owner);
    t_symbol* id = box ? object_attr_getsym(box, S().id) : nullptr;
    std::string path = id && id->name ? id->name : "";
    t_object* patcher = obex_object(owner, S().pound_p);
    while (patcher) {
        t_object* holder = jpatcher_get_box(patcher);
        bool assoc = false;
        if (!holder) {
            auto* associated = (t_object*)object_method(patcher, S().getassoc);
            holder = associated ? box_of(associated) : nullptr;
            assoc = holder != nullptr;
        }
        if (!holder)
            break;
        t_symbol* hid = object_attr_getsym(holder, S().id);
        if (!hid || hid == S().empty || !hid->name[0]) {
            object_error(owner, "error constructing path for parameter object");
            break;
        }
        std::string segment = hid->name;
        t_object* held = assoc ? jbox_get_object(holder) : nullptr;
        if (held && zgetfn(held, S().getindex)) {
            auto index = (t_atom_long)(t_ptr_int)object_method(held, S().getindex, patcher);
            if (index >= 1)
                segment += "." + std::to_string(index);
        }
        path = segment + "::" + path;
        if (path.size() > 2047)
            path.resize(2047);
        patcher = jpatcher_get_parentpatcher(patcher);
    }
    return gensym(path.c_str());
}

// ---- the owner's value ----

extern "C" KIV_API t_kiv_err object_parameter_current_to_initial(t_object* owner)
{
    if (!owner || !object_attr_getchar(owner, S().parameter_enable))
        return -1;
    t_object* va = param_value_attribute(owner);
    if (!va)
        return 0;
    long ac = 0;
    t_atom* av = nullptr;
    if (!object_attr_getvalueof(owner, S().valueof, &ac, &av) && ac > 0 && av)
        object_attr_setvalueof(va, gensym("parameter_initial"), ac, av);
    if (av)
        sysmem_freeptr(av);
    return 0;
}

extern "C" void object_parameter_anything(t_object* owner, t_symbol* s, long ac, t_atom* av)
{
    t_object* va = param_value_attribute(owner);
    if (!va || !s)
        return;
    if (s == gensym("get")) {
        t_symbol* name = ac >= 1 && av ? atom_getsym(av) : nullptr;
        if (!name || !object_attr_get(va, name))
            return;
        long n = 0;
        t_atom* values = nullptr;
        char* text = nullptr;
        long size = 0;
        if (!object_attr_getvalueof(va, name, &n, &values) &&
            !atom_gettext(n, values, &size, &text, 0x2) && text)
            post("%s: %s", name->name, text);
        if (text)
            sysmem_freeptr(text);
        if (values)
            sysmem_freeptr(values);
        return;
    }
    if (object_attr_get(va, s))
        object_attr_setvalueof(va, s, ac, av);
}
