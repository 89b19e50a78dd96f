// patcher_syms.cpp: the patcher library's symbol set and the small atom,
// method and debugging helpers its files share.

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/atom_format.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "object/json_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

#define JPATCHER_SYM(var, text) t_symbol* ps_##var = nullptr;
#include "patcher/patcher_syms.def"
#undef JPATCHER_SYM
t_symbol* ps_jp_position = nullptr;

extern "C" void jpatcher_syms_init(void)
{
    // In the listed order; "position", which has a variable of another name,
    // follows "patching_rect" as it does in the list.
#define JPATCHER_SYM(var, text)                    \
    ps_##var = gensym(text);                       \
    if (!std::strcmp(text, "patching_rect"))       \
        ps_jp_position = gensym("position");
#include "patcher/patcher_syms.def"
#undef JPATCHER_SYM
    ps_set = gensym("set");
}

extern "C" void atom_copy(long count, t_atom* src, t_atom* dst)
{
    if (count > 0 && src && dst)
        std::memmove(dst, src, (size_t)count * sizeof(t_atom));
}

extern "C" method my_object_getmethod(void* obj, t_symbol* s)
{
    // A lookup on no object gives the default answer; anything equal to it
    // means the object does not implement the message.
    method none = object_getmethod(nullptr, s);
    method m = obj ? object_getmethod(obj, s) : none;
    return m == none ? (method)0 : m;
}

extern "C" t_object* atom_getobjclass(t_atom* a, t_class* c)
{
    if (!a || atom_gettype(a) != A_OBJ)
        return nullptr;
    auto* o = static_cast<t_object*>(atom_getobj(a));
    if (!o || o->magic != KIV_OBJECT_MAGIC)
        return nullptr;
    return object_class(o) == c ? o : nullptr;
}

extern "C" t_kiv_err atom_arg_getobjclass(t_object** x, long idx, long argc, t_atom* argv,
                                          t_class* c)
{
    if (!x || !argc || !argv || idx >= argc)
        return -1;
    *x = atom_getobjclass(argv + idx, c);
    return *x ? 0 : -1;
}

extern "C" void postdictionary(t_object* d)
{
    t_jsonwriter* w = jsonwriter_new();
    if (!w)
        return;
    t_handle text = nullptr;
    if (!jsonwriter_writedictionary(w, d) && !jsonwriter_getoutput(w, &text) && text && *text)
        poststring(*text);  // not a format: a percent sign in the text stays as it is
    object_free(w);
}

extern "C" void postargs(long argc, t_atom* argv)
{
    // The console takes whole lines: a blank, the atoms, and the blank that
    // ends the line go out as one.
    long size = 0;
    char* text = nullptr;
    if (argc > 0 && argv && !atom_gettext(argc, argv, &size, &text, 0) && text) {
        post(" %s ", text);
        sysmem_freeptr(text);
    } else {
        post("  ");
    }
}
