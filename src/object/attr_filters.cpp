// attr_filters.cpp: the filters an attribute can run on values passing
// through its getter or setter (scale and clip numbers, call a procedure),
// and the installers that make one and hand it to an attribute.

#include <cmath>
#include <cstddef>

#include "kiv/kernel.h"
#include "object/attr_internal.h"

namespace {

// Two filter classes rewrite an array of atoms in place: one scales and limits numbers, the other
// hands the atoms to a C procedure. The init functions register the classes and set these two
// pointers, which the constructors need, so init has to run before a filter can be made. The
// installers at the end check that the target is an attribute, create the filter by class name
// through object_new, and pass it to the attribute with a "filterget" or "filterset" message. That
// message decides whether the filter works on reading or on writing.
t_class* s_clip_class = nullptr;
t_class* s_proc_class = nullptr;

struct filter_syms {
    t_symbol* nobox;
    t_symbol* clip;
    t_symbol* proc;
    t_symbol* chr;
    t_symbol* lng;
    t_symbol* int32;
    t_symbol* atom_long;
    t_symbol* float32;
    t_symbol* float64;
    t_symbol* gettype;
    t_symbol* filterget;
    t_symbol* filterset;
    t_symbol* class_attribute;
};

const filter_syms& syms()
{
    // Filled by position, and every member has the same type, so a string out of step with the
    // struct's order would compile and silently pair the wrong names. It is built on the first
    // call, not at load.
    static const filter_syms s = {
        gensym("nobox"),         gensym("attr_filter_clip"), gensym("attr_filter_proc"),
        gensym("char"),          gensym("long"),             gensym("int32"),
        gensym("atom_long"),     gensym("float32"),          gensym("float64"),
        gensym("gettype"),       gensym("filterget"),        gensym("filterset"),
        gensym("class_attribute"),
    };
    return s;
}

// Truncation toward zero, kept inside the integer range: a clipped value
// far out of range (or not a number) must not be undefined behaviour.
t_atom_long to_integer(double v)
{
    if (std::isnan(v))
        return 0;
    // The literal is 2^63 as a double. INT64_MAX itself has no exact double, so the test is >=,
    // which also catches 2^63, the first value too large to cast.
    if (v >= 9.2233720368547758e18)
        return INT64_MAX;
    if (v <= -9.2233720368547758e18)
        return INT64_MIN;
    return (t_atom_long)v;
}

// Scaling comes first, so the limits apply to the scaled value: 30 with scale 0.1 and max 2 gives
// 3, then 2. The maximum is tested last and wins if the limits cross: min 5 and max 1 turn 3 into
// 5, then 1. NaN fails both comparisons and passes through.
double clip_value(const t_attr_filter_clip* f, double v)
{
    if (f->usescale)
        v *= f->scale;
    if (f->usemin && v < f->min)
        v = f->min;
    if (f->usemax && v > f->max)
        v = f->max;
    return v;
}

// Hands a new filter to the attribute; the filter is freed when the attribute
// refuses it, so a failed install leaves nothing behind.
t_kiv_err install(t_object* x, t_object* filter, t_symbol* which)
{
    // Covers a constructor that returned null, so callers can pass its result straight in. The
    // attribute is not messaged in that case.
    if (!filter)
        return -1;
    if ((long)(intptr_t)object_method(x, which, filter) != 0) {
        object_free(filter);
        return -1;
    }
    return 0;
}

bool is_attribute(t_object* x)
{
    return x && (long)(intptr_t)object_method(x, syms().class_attribute) != 0;
}

t_object* clip_for(t_object* x, double scale, double min, double max, long usescale,
                   long usemin, long usemax)
{
    auto* f = (t_attr_filter_clip*)object_new(syms().nobox, syms().clip);
    if (!f)
        return nullptr;
    // The filter takes the attribute's type as it is now; attr_filter_clip_filter later uses it to
    // choose integer or float output.
    f->type = (t_symbol*)object_method(x, syms().gettype);
    f->scale = scale;
    f->min = min;
    f->max = max;
    // The flags are stored in a char, so they are reduced to 0 or 1 first; a plain cast of 256
    // would become 0 and switch the option off.
    f->usescale = usescale ? 1 : 0;
    f->usemin = usemin ? 1 : 0;
    f->usemax = usemax ? 1 : 0;
    return (t_object*)f;
}

t_kiv_err add_clip(t_object* x, t_symbol* which, double scale, double min, double max,
                   long usescale, long usemin, long usemax)
{
    // Tested before clip_for runs, so a wrong target costs no allocation and is never sent
    // "gettype".
    if (!is_attribute(x))
        return -1;
    return install(x, clip_for(x, scale, min, max, usescale, usemin, usemax), which);
}

t_kiv_err add_proc(t_object* x, t_symbol* which, method proc)
{
    if (!is_attribute(x))
        return -1;
    // The extra argument reaches attr_filter_proc_new as its proc.
    return install(x, (t_object*)object_new(syms().nobox, syms().proc, proc), which);
}

}  // namespace

// ---- the clip filter ----

extern "C" KIV_API t_object* attr_filter_clip_new(void)
{
    auto* f = s_clip_class ? (t_attr_filter_clip*)object_alloc(s_clip_class) : nullptr;
    if (!f)
        return nullptr;
    // A filter made without an installer starts as a float64 clip to 0..1 with no scaling.
    f->type = syms().float64;
    f->scale = 1.0;
    f->min = 0.0;
    f->max = 1.0;
    f->usescale = 0;
    f->usemin = 1;
    f->usemax = 1;
    return (t_object*)f;
}

extern "C" t_kiv_err attr_filter_clip_filter(t_attr_filter_clip* f, void*, t_attr*, long ac,
                                             t_atom* av)
{
    if (!f)
        return -2;
    if (ac <= 0 || !av)
        return 0;
    const filter_syms& s = syms();
    t_symbol* t = f->type;
    // Symbols are unique per string, so comparing pointers is enough. Any other type returns
    // success with the atoms untouched.
    bool integer = t == s.chr || t == s.lng || t == s.int32 || t == s.atom_long;
    bool real = t == s.float32 || t == s.float64;
    if (!integer && !real)
        return 0;
    for (long i = 0; i < ac; i++) {
        double v = clip_value(f, atom_getfloat(av + i));
        // The fraction is dropped only after scaling and clipping: for a long, 3 scaled by 0.5 is
        // 1.5 and is stored as 1.
        if (integer)
            atom_setlong(av + i, to_integer(v));
        else
            atom_setfloat(av + i, v);
    }
    return 0;
}

extern "C" void attr_filter_clip_init(void)
{
    // A repeated call does nothing once the class is registered.
    if (s_clip_class)
        return;
    t_class* c = class_new("attr_filter_clip", (method)attr_filter_clip_new, nullptr,
                           (long)sizeof(t_attr_filter_clip), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)attr_filter_clip_filter, "filter", A_CANT, 0);
    class_addmethod(c, (method)(void (*)(void))object_clone_generic, "object_clone", A_CANT, 0);
    struct field {
        const char* name;
        const char* type;
        long offset;
    };
    // Each type must match the width of its struct member. The three flags are adjacent single
    // bytes, so a wider type there would reach into its neighbours.
    static const field fields[] = {
        {"type", "symbol", (long)offsetof(t_attr_filter_clip, type)},
        {"scale", "float64", (long)offsetof(t_attr_filter_clip, scale)},
        {"min", "float64", (long)offsetof(t_attr_filter_clip, min)},
        {"max", "float64", (long)offsetof(t_attr_filter_clip, max)},
        {"usescale", "char", (long)offsetof(t_attr_filter_clip, usescale)},
        {"usemin", "char", (long)offsetof(t_attr_filter_clip, usemin)},
        {"usemax", "char", (long)offsetof(t_attr_filter_clip, usemax)},
    };
    for (const field& f : fields) {
        t_object* attr = attr_offset_new(f.name, gensym(f.type), 0, nullptr, nullptr, f.offset);
        // An attribute the class refuses is still ours to free; the loop then carries on with the
        // remaining fields.
        if (attr && class_addattr(c, attr) != 0)
            object_free(attr);
    }
    // The pointer is set only after registration succeeds, so until then the constructor returns
    // null.
    if (class_register(syms().nobox, c) == 0)
        s_clip_class = c;
}

// ---- the procedure filter ----

extern "C" KIV_API t_object* attr_filter_proc_new(method proc)
{
    auto* f = s_proc_class ? (t_attr_filter_proc*)object_alloc(s_proc_class) : nullptr;
    if (f)
        f->proc = proc;
    return (t_object*)f;
}

extern "C" t_kiv_err attr_filter_proc_filter(t_attr_filter_proc* f, void* owner, t_attr* a,
                                             long ac, t_atom* av)
{
    // The procedure can count on a non-null owner and attribute; ac and av are passed on
    // unchecked. A filter whose proc is null answers -2 until "setproc" gives it one.
    if (!f || !owner || !a || !f->proc)
        return -2;
    using proc_fn = t_kiv_err (*)(void*, t_attr*, long, t_atom*);
    // The procedure's own result becomes the filter's result. The cast is unchecked, so proc must
    // really have this signature.
    return ((proc_fn)f->proc)(owner, a, ac, av);
}

extern "C" t_kiv_err attr_filter_proc_setproc(t_attr_filter_proc* f, method proc)
{
    if (!f)
        return -2;
    f->proc = proc;
    return 0;
}

extern "C" method attr_filter_proc_getproc(t_attr_filter_proc* f) { return f ? f->proc : nullptr; }

extern "C" void attr_filter_proc_init(void)
{
    if (s_proc_class)
        return;
    t_class* c = class_new("attr_filter_proc", (method)attr_filter_proc_new, nullptr,
                           (long)sizeof(t_attr_filter_proc), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)attr_filter_proc_filter, "filter", A_CANT, 0);
    class_addmethod(c, (method)attr_filter_proc_setproc, "setproc", A_CANT, 0);
    class_addmethod(c, (method)attr_filter_proc_getproc, "getproc", A_CANT, 0);
    class_addmethod(c, (method)(void (*)(void))object_clone_generic, "object_clone", A_CANT, 0);
    if (class_register(syms().nobox, c) == 0)
        s_proc_class = c;
}

// ---- installers ----

extern "C" KIV_API t_kiv_err attr_addfilterset_clip(t_object* x, double min, double max,
                                                    long usemin, long usemax)
{
    // With usescale 0 the 1.0 is never applied.
    return add_clip(x, syms().filterset, 1.0, min, max, 0, usemin, usemax);
}

// Filters the setter only; values being read are not clipped.
extern "C" KIV_API t_kiv_err attr_addfilter_clip(t_object* x, double min, double max, long usemin,
                                                 long usemax)
{
    return attr_addfilterset_clip(x, min, max, usemin, usemax);
}

extern "C" KIV_API t_kiv_err attr_addfilterget_clip(t_object* x, double min, double max,
                                                    long usemin, long usemax)
{
    return add_clip(x, syms().filterget, 1.0, min, max, 0, usemin, usemax);
}

extern "C" KIV_API t_kiv_err attr_addfilterset_clip_scale(t_object* x, double scale, double min,
                                                          double max, long usemin, long usemax)
{
    return add_clip(x, syms().filterset, scale, min, max, 1, usemin, usemax);
}

extern "C" KIV_API t_kiv_err attr_addfilterget_clip_scale(t_object* x, double scale, double min,
                                                          double max, long usemin, long usemax)
{
    return add_clip(x, syms().filterget, scale, min, max, 1, usemin, usemax);
}

extern "C" KIV_API t_kiv_err attr_addfilter_clip_scale(t_object* x, double scale, double min,
                                                       double max, long usemin, long usemax)
{
    // The setter goes first, and if it fails the getter is left alone.
    if (t_kiv_err err = attr_addfilterset_clip_scale(x, scale, min, max, usemin, usemax))
        return err;
    // Reading undoes the scaling, so the value reads back as it was written.
    return attr_addfilterget_clip_scale(x, 1.0 / scale, min, max, 0, 0);
}

extern "C" KIV_API t_kiv_err attr_addfilterset_proc(t_object* x, method proc)
{
    return add_proc(x, syms().filterset, proc);
}

extern "C" KIV_API t_kiv_err attr_addfilterget_proc(t_object* x, method proc)
{
    return add_proc(x, syms().filterget, proc);
}
