// object_values.cpp: the value protocol that parameters and presets use. An
// object hands out and takes its value through its getvalueof and setvalueof
// methods; every set is announced with "setvalueof".

#include <cstdio>

#include "kiv/kernel.h"
#include "object/attributes_internal.h"

namespace {

struct ValueSymbols {
    t_symbol* getvalueof = gensym("getvalueof");
    t_symbol* setvalueof = gensym("setvalueof");
    t_symbol* getvalueof_ext = gensym("getvalueof_ext");
    t_symbol* setvalueof_ext = gensym("setvalueof_ext");
};

const ValueSymbols& syms()
{
    static const ValueSymbols s;
    return s;
}

t_kiv_err as_err(void* result) { return (t_kiv_err)(t_ptr_int)result; }

// The _ext methods are looked up in the class itself, so that a get<name>
// attribute accessor never stands in for them.
method class_own_method(void* x, t_symbol* s)
{
    t_object* o = (t_object*)x;
    return o && o->messlist ? zgetfn(o, s) : nullptr;
}

}  // namespace

extern "C" KIV_API t_kiv_err object_getvalueof(void* x, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -2;
    return as_err(object_method(x, syms().getvalueof, ac, av));
}

extern "C" KIV_API t_kiv_err object_setvalueof(void* x, long ac, t_atom* av)
{
    if (ac <= 0 || !av)
        return -2;
    t_kiv_err result = as_err(object_method(x, syms().setvalueof, (void*)(t_ptr_int)ac, av));
    object_notify(x, syms().setvalueof, nullptr);
    return result;
}

extern "C" KIV_API t_kiv_err object_getvalueof_ext(void* x, long* ac, t_atom** av, void* extra)
{
    if (!ac || !av)
        return -2;
    if (class_own_method(x, syms().getvalueof_ext))
        return as_err(object_method(x, syms().getvalueof_ext, ac, av, extra));
    return as_err(object_method(x, syms().getvalueof, ac, av));
}

extern "C" KIV_API t_kiv_err object_setvalueof_ext(void* x, long ac, t_atom* av, void* extra)
{
    if (ac <= 0 || !av)
        return -2;
    void* count = (void*)(t_ptr_int)ac;
    t_kiv_err result = class_own_method(x, syms().setvalueof_ext)
                           ? as_err(object_method(x, syms().setvalueof_ext, count, av, extra))
                           : as_err(object_method(x, syms().setvalueof, count, av));
    object_notify(x, syms().setvalueof, nullptr);
    return result;
}

extern "C" t_kiv_err object_getvalueof_default(void* x, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -2;
    t_class* c = object_class(x);
    const char* classname = c && c->c_sym ? c->c_sym->name : "";
    char text[512];
    std::snprintf(text, sizeof text, "object (%s)", classname);
    if (*ac <= 0 || !*av) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
        if (!*av) {
            *ac = 0;
            return -4;
        }
    }
    atom_setsym(*av, gensym(text));
    *ac = 1;
    return 0;
}
