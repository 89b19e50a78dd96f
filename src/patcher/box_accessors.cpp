// box_accessors.cpp: the box accessors of the plug-in interface: the patcher
// and object of a box, its rectangles by attribute, its font, and colour
// attributes.

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "patcher/box_internal.h"

namespace {

// Plug-ins hand us any object; only a box (a class set up with the box base)
// has the box fields.
bool is_box(t_object* x)
{
    t_class* c = x ? object_class(x) : nullptr;
    return c && class_is_ui(c);
}

}  // namespace

extern "C" KIV_API t_object* jbox_get_patcher(t_object* box)
{
    return is_box(box) ? ((t_jbox*)box)->patcher : nullptr;
}

extern "C" KIV_API t_object* jbox_get_object(t_object* box)
{
    return is_box(box) ? jbox_getobject((t_jbox*)box) : nullptr;
}

// ---- rectangles by attribute ----

extern "C" KIV_API t_max_err jbox_get_rect_for_sym(t_object* box, t_symbol* name, t_rect* r)
{
    if (!box || !name || !r || !object_attr_get(box, name))
        return -1;
    double v[4];
    if (object_attr_getdouble_array(box, name, 4, v) != 4)
        return -1;
    *r = t_rect{v[0], v[1], v[2], v[3]};
    return 0;
}

extern "C" KIV_API t_max_err jbox_set_rect_for_sym(t_object* box, t_symbol* name, t_rect* r)
{
    if (!box || !name || !r)
        return -1;
    // Stored rectangles keep single precision, as the files do.
    float v[4] = {(float)r->x, (float)r->y, (float)r->width, (float)r->height};
    return object_attr_setfloat_array(box, name, 4, v);
}

extern "C" KIV_API t_max_err jbox_get_patching_rect(t_object* box, t_rect* r)
{
    return jbox_get_rect_for_sym(box, gensym("patching_rect"), r);
}

extern "C" KIV_API t_max_err jbox_set_patching_rect(t_object* box, t_rect* r)
{
    return jbox_set_rect_for_sym(box, gensym("patching_rect"), r);
}

extern "C" KIV_API t_max_err jbox_get_presentation_rect(t_object* box, t_rect* r)
{
    return jbox_get_rect_for_sym(box, gensym("presentation_rect"), r);
}

extern "C" KIV_API t_max_err jbox_set_presentation_rect(t_object* box, t_rect* r)
{
    return jbox_set_rect_for_sym(box, gensym("presentation_rect"), r);
}

extern "C" KIV_API t_max_err jbox_set_rect(t_object* box, t_rect* r)
{
    if (t_max_err err = jbox_set_presentation_rect(box, r))
        return err;
    return jbox_set_patching_rect(box, r);
}

// ---- font and colour attributes ----

extern "C" KIV_API t_symbol* jbox_get_fontname(t_object* box)
{
    return box ? object_attr_getsym(box, gensym("fontname")) : nullptr;
}

extern "C" KIV_API double jbox_get_fontsize(t_object* box)
{
    return box ? object_attr_getfloat(box, gensym("fontsize")) : 0.;
}

extern "C" KIV_API t_max_err object_attr_getcolor(t_object* x, t_symbol* attr, t_jrgba* c)
{
    if (!x || !attr || !c)
        return -1;
    double v[4];
    if (object_attr_getdouble_array(x, attr, 4, v) != 4)
        return -1;
    *c = t_jrgba{v[0], v[1], v[2], v[3]};
    return 0;
}
