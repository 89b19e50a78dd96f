// param_methods.cpp: methods a parameter-enabled class registers so that,
// while parameter mode is on, an incoming value may be rewritten by a pre
// function, reaches the class's own method, and is then written into the
// valueof attribute (or handed to a post function).

#include <cstdarg>
#include <vector>

#include "params/params_internal.h"

namespace {

const ParamSyms& S() { return param_syms(); }

t_method_object* method_object_of(t_class* c, t_symbol* name)
{
    // The class keeps its method objects in a table under the "methods" key. A null class, a class
    // without that table and an unknown name all give null.
    auto* table = c ? (t_hashtab*)class_extra_lookup(c, S().methods) : nullptr;
    t_object* mo = nullptr;
    if (!table || hashtab_lookup(table, name, &mo))
        return nullptr;
    return (t_method_object*)mo;
}

method stored(t_method_object* mo, t_symbol* name)
{
    if (!mo || !object_attr_get((t_object*)mo, name))
        return nullptr;
    return (method)object_attr_getobj((t_object*)mo, name);
}

void store(t_method_object* mo, const char* name, method m)
{
    if (!mo || !m)
        return;
    // The function pointer is carried as an object atom, the form stored() reads back. A null
    // function adds no attribute, which stored() reports as null in turn.
    t_atom a;
    atom_setobj(&a, (void*)m);
    object_addattr_atoms((t_object*)mo, name, "object", 0, 1, &a);
}

bool mode_on(t_object* x) { return object_attr_getchar(x, S().parameter_enable) != 0; }

}  // namespace

extern "C" method class_parameter_get_override_method_for_name(t_symbol* name)
{
    if (name == gensym("bang"))
        return (method)parameter_default_bang;
    if (name == gensym("int"))
        return (method)parameter_default_int;
    if (name == gensym("float"))
        return (method)parameter_default_float;
    return (method)parameter_default_anything;
}

extern "C" KIV_API t_kiv_err class_parameter_addmethod(t_class* c, method m, const char* name,
                                                       long flags, ...)
{
    if (!c)
        return -2;
    if (!name)
        return -1;
    t_symbol* sel = gensym(name);
    va_list ap;
    va_start(ap, flags);
    method installed = m, real = nullptr, pre = nullptr, post = nullptr;
    // The variable arguments must match the flags: nothing extra for PARAM_METHOD_PLAIN, the
    // function to install for PARAM_METHOD_INSTALL, else the pre and then the post function as
    // flagged. The argument types follow, ended by 0.
    if (flags & PARAM_METHOD_PLAIN) {
        installed = m;
    } else if (flags & PARAM_METHOD_INSTALL) {
        installed = va_arg(ap, method);
        real = m;
    } else {
        if (flags & PARAM_METHOD_PRE)
            pre = va_arg(ap, method);
        if (flags & PARAM_METHOD_POST)
            post = va_arg(ap, method);
        installed = class_parameter_get_override_method_for_name(sel);
        real = m;
    }
    // At most seven types are read; unused slots stay 0, so the list handed to class_addmethod
    // ends where the caller's did.
    int types[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 7; i++) {
        int t = va_arg(ap, int);
        if (!t)
            break;
        types[i] = t;
    }
    va_end(ap);
    t_kiv_err err = class_addmethod(c, installed, name, types[0], types[1], types[2], types[3],
                                    types[4], types[5], types[6], 0);
    if (err)
        return err;
    // Looked up after class_addmethod has succeeded, when the entry for sel is there to carry the
    // functions.
    t_method_object* mo = method_object_of(c, sel);
    store(mo, "real_method", real);
    store(mo, "pre_method", pre);
    store(mo, "post_method", post);
    return 0;
}

extern "C" void parameter_get_methods(t_object* x, t_symbol* selector, long mode, method* real,
                                      method* pre, method* post)
{
    *real = *pre = *post = nullptr;
    t_class* c = x ? object_class(x) : nullptr;
    t_method_object* mo = method_object_of(c, selector);
    // A selector without a method object of its own falls back to the one for "anything".
    if (!mo)
        mo = method_object_of(c, S().anything);
    if (!mo)
        return;
    *real = stored(mo, S().real_method);
    // With the mode off, pre and post stay null, and the class's own method is all that runs.
    if (mode) {
        *pre = stored(mo, S().pre_method);
        *post = stored(mo, S().post_method);
    }
}

extern "C" KIV_API t_kiv_err parameter_default_int(t_object* x, t_atom_long v)
{
    // The mode is read once, so the steps after the class's own method still follow the mode the
    // call began with, even if that method switches it.
    bool on = mode_on(x);
    method real, pre, post;
    parameter_get_methods(x, gensym("int"), on, &real, &pre, &post);
    // What pre returns replaces v for the rest of the call: if it turns 200 into 127, the class's
    // method and valueof both receive 127.
    if (on && pre)
        v = ((t_atom_long(*)(t_object*, t_atom_long))pre)(x, v);
    if (real)
        ((void (*)(t_object*, t_atom_long))real)(x, v);
    if (on) {
        if (post)
            ((void (*)(t_object*, t_atom_long))post)(x, v);
        else
            object_attr_setlong(x, S().valueof, v);
    }
    return 0;
}

extern "C" KIV_API t_kiv_err parameter_default_float(t_object* x, double v)
{
    bool on = mode_on(x);
    method real, pre, post;
    parameter_get_methods(x, gensym("float"), on, &real, &pre, &post);
    if (on && pre)
        v = ((double (*)(t_object*, double))pre)(x, v);
    if (real)
        ((void (*)(t_object*, double))real)(x, v);
    if (on) {
        if (post)
            ((void (*)(t_object*, double))post)(x, v);
        else
            object_attr_setfloat(x, S().valueof, v);
    }
    return 0;
}

extern "C" t_kiv_err parameter_default_bang(t_object* x)
{
    method real, pre, post;
    // A bang carries no value, so the mode is passed as 0: neither pre nor post is fetched and
    // valueof is not written.
    parameter_get_methods(x, gensym("bang"), 0, &real, &pre, &post);
    if (real)
        ((void (*)(t_object*))real)(x);
    return 0;
}

extern "C" KIV_API t_kiv_err parameter_default_anything(t_object* x, t_symbol* s, long ac,
                                                        t_atom* av)
{
    bool on = mode_on(x);
    method real, pre, post;
    parameter_get_methods(x, s, on, &real, &pre, &post);
    typedef void (*anything_fn)(t_object*, t_symbol*, long, t_atom*);
    // Unlike the int and float forms, pre returns nothing here; it can rewrite the message only by
    // changing the atoms of av in place.
    if (on && pre)
        ((anything_fn)pre)(x, s, ac, av);
    if (real)
        ((anything_fn)real)(x, s, ac, av);
    if (on) {
        if (post)
            ((anything_fn)post)(x, s, ac, av);
        else
            parameter_default_anything_post(x, s, ac, av);
    }
    return 0;
}

extern "C" t_kiv_err parameter_default_anything_post(t_object* x, t_symbol* s, long ac,
                                                     t_atom* av)
{
    if (ac < 0 || (ac > 0 && !av))
        return 0;
    // A list is its atoms alone, so the list 3 4 stores two atoms. For other selectors the
    // selector goes first: set 3 4 stores three.
    if (s == S().list)
        return object_attr_setvalueof(x, S().valueof, ac, av);
    std::vector<t_atom> all((size_t)ac + 1);
    atom_setsym(&all[0], s ? s : S().empty);
    for (long i = 0; i < ac; i++)
        all[(size_t)i + 1] = av[i];
    return object_attr_setvalueof(x, S().valueof, (long)all.size(), all.data());
}
