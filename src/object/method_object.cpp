// method_object.cpp: the "method_object" class, one method entry as an object
// so that a method can carry attributes of its own.

#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"

namespace {

constexpr long kTypeCodesMax = 7;

// Null until the class is made: start-up makes the container classes first,
// and their methods then go without method objects.
t_class* s_method_object_class = nullptr;

void messlist_copy(t_messlist* dst, const t_messlist* src)
{
    dst->sel = src->sel;
    dst->fn = src->fn;
    for (int i = 0; i < 8; i++)
        dst->argtypes[i] = src->argtypes[i];
}

}  // namespace

extern "C" void method_object_initclass(void)
{
    if (s_method_object_class)
        return;
    t_class* c = class_new("method_object", (method)method_object_new_messlist,
                           (method)method_object_free, sizeof(t_method_object), nullptr,
                           A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)object_clone_generic, "object_clone", A_CANT, 0);
    class_addmethod(c, (method)method_object_getname, "getname", A_CANT, 0);
    class_addmethod(c, (method)method_object_setname, "setname", A_CANT, 0);
    class_addmethod(c, (method)method_object_getmesslist, "getmesslist", A_CANT, 0);
    class_addmethod(c, (method)method_object_setmesslist, "setmesslist", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_method_object_class = c;
}

extern "C" KIV_API t_method_object* method_object_new_messlist(t_messlist* m)
{
    if (!s_method_object_class)
        return nullptr;
    auto* x = (t_method_object*)object_alloc(s_method_object_class);
    if (!x)
        return nullptr;
    // The class zero-fills, so a null entry leaves an empty one.
    if (m)
        messlist_copy(&x->messlist, m);
    return x;
}

extern "C" KIV_API t_method_object* method_object_new(method m, const char* name, ...)
{
    if (!m || !name)
        return method_object_new_messlist(nullptr);
    t_messlist entry = {};
    entry.sel = gensym(name);
    entry.fn = m;
    va_list ap;
    va_start(ap, name);
    // The entry holds seven codes and its terminator; further ones are dropped.
    va_type_codes(ap, va_arg(ap, int), entry.argtypes, kTypeCodesMax);
    va_end(ap);
    return method_object_new_messlist(&entry);
}

extern "C" KIV_API void method_object_free(t_method_object*) {}

extern "C" KIV_API t_symbol* method_object_getname(t_method_object* x)
{
    return x ? x->messlist.sel : nullptr;
}

extern "C" KIV_API void method_object_setname(t_method_object* x, t_symbol* s)
{
    if (x)
        x->messlist.sel = s;
}

extern "C" KIV_API method method_object_getmethod(t_method_object* x)
{
    return x ? x->messlist.fn : nullptr;
}

extern "C" KIV_API void method_object_setmethod(t_method_object* x, method m)
{
    if (x)
        x->messlist.fn = m;
}

extern "C" KIV_API t_messlist* method_object_getmesslist(t_method_object* x)
{
    return x ? &x->messlist : nullptr;
}

extern "C" KIV_API void method_object_setmesslist(t_method_object* x, t_messlist* m)
{
    if (x && m)
        messlist_copy(&x->messlist, m);
}
