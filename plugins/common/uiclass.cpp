// uiclass.cpp: compiled into each bundle that uses it. The bundle's own
// symbol sets may not be filled (catchel and glent never fill them), so the
// names here are interned on first use.

#include "uiclass.h"

#include "kiv/translation.h"

#include <cstdio>

namespace {

// Shared helpers: some are called during class setup to add or change attributes and methods,
// others by boxes while they run. Those that change an existing entry find it by name in the
// class, so it must be registered first; uiclass_mark_method and uiclass_attr_rgb_alias do nothing
// when it is missing. Names are interned, so equal names are equal pointers, which uiclass_notify
// relies on.
t_symbol* sym(const char* text) { return gensym(text); }

}  // namespace

void uiclass_attr_rgba(t_class* c, const char* name, long offset, const char* label,
                       const char* defaultvalue)
{
    class_addattr(c, attr_offset_array_new(name, sym("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0, offset));
    class_attr_addattr_parse(c, name, "paint", "long", 0, "1");
    class_attr_addattr_parse(c, name, "save", "long", 0, "1");
    class_attr_addattr_parse(c, name, "style", "symbol", 0, "rgba");
    // The label travels as one symbol, so the spaces in it do not split it.
    class_attr_addattr_format(c, name, "label", "symbol", 0, "s", gensym_tr(label));
    if (defaultvalue)
        class_attr_addattr_parse(c, name, "defaultname", "float64", 0, defaultvalue);
}

void uiclass_category_begin(t_class* c, const char* label)
{
    t_atom a;
    atom_setsym(&a, gensym_tr(label));
    t_object* category = attribute_new_atoms("category", sym("symbol"), 0, 1, &a);
    // The class holds the category for the attributes added later; if it refuses the object, the
    // object is freed here.
    if (category && class_sticky(c, sym("sticky_attr"), sym("category"), category) != 0)
        object_free(category);
}

void uiclass_category_end(t_class* c) { class_sticky_clear(c, sym("sticky_attr"), sym("category")); }

void uiclass_attr_rgb_alias(t_class* c, const char* oldname, const char* colorname)
{
    t_object* color = class_attr_get(c, sym(colorname));
    if (!color)
        return;
    t_object* clone = (t_object*)object_clone(color);
    if (!clone)
        return;
    // The clone gets its own name and setter before it joins the class, so the colour attribute
    // keeps its own.
    object_method(clone, sym("setname"), sym(oldname));
    // The copy would bring the colour's default along: a new box would then
    // take it through the 0-255 setter and start black.
    object_deleteattr(clone, sym("defaultname"));
    object_deleteattr(clone, sym("default"));
    object_method(clone, sym("setmethod"), sym("set"), (method)jgraphics_attr_setrgb_alias);
    class_addattr(c, clone);
    class_attr_addattr_parse(c, oldname, "alias", "symbol", 0, colorname);
    class_attr_addattr_parse(c, oldname, "invisible", "long", 0, "1");
    // A colour made by uiclass_attr_rgba is saved, and the clone copied that; turning it off keeps
    // the old name out of saved files.
    class_attr_addattr_parse(c, oldname, "save", "long", 0, "0");
}

void uiclass_hide_color(t_class* c)
{
    class_attr_addattr_parse(c, "color", "invisible", "long", 0, "1");
    class_attr_addattr_parse(c, "color", "save", "long", 0, "0");
}

void uiclass_mark_method(t_class* c, const char* name, const char* mark)
{
    auto* methods = (t_hashtab*)class_extra_lookup(c, sym("methods"));
    t_object* entry = nullptr;
    if (methods && hashtab_lookup(methods, sym(name), &entry) == 0 && entry)
        object_addattr_parse(entry, mark, "long", 0, "1");
}

void* uiclass_notify(t_jbox* b, t_symbol* s, t_symbol* msg, void* sender, void* data,
                     t_symbol* maincolor)
{
    if (msg == sym("attr_modified") && data && maincolor) {
        auto* name = (t_symbol*)object_method((t_object*)data, sym("getname"));
        // A change of maincolor itself goes straight to jbox_notify, so the copy made here does
        // not set off another.
        if (name == sym("color")) {
            long ac = 0;
            t_atom* av = nullptr;
            object_attr_getvalueof((t_object*)b, sym("color"), &ac, &av);
            if (ac > 0 && av)
                object_attr_setvalueof((t_object*)b, maincolor, ac, av);
            // The zero count and null array made the call allocate the values, so they are freed
            // here, even when the count came back 0.
            if (av)
                sysmem_freeptr(av);
        }
    }
    return jbox_notify(b, s, msg, sender, data);
}

t_kiv_err uiclass_getvalueof_long(long value, long* ac, t_atom** av)
{
    if (!ac || !av)
        return 0;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return 0;
    // One value is written even into a longer array, and the count is then cut to 1.
    atom_setlong(*av, value);
    *ac = 1;
    return 0;
}

t_kiv_err uiclass_getvalueof_float(double value, long* ac, t_atom** av)
{
    if (!ac || !av)
        return 0;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return 0;
    atom_setfloat(*av, value);
    *ac = 1;
    return 0;
}

// Takes width and height; a caller holding right and bottom must subtract first, as
// catchel_stdargs does.
void uiclass_set_patching_rect(t_dictionary* d, double x, double y, double width, double height)
{
    if (!d)
        return;
    t_atom rect[4];
    atom_setfloat(&rect[0], x);
    atom_setfloat(&rect[1], y);
    atom_setfloat(&rect[2], width);
    atom_setfloat(&rect[3], height);
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
}
