/* type_list_entries.c: the exported entries whose list of argument type
   codes follows a short parameter. Their signatures are the interface's,
   which plug-ins call, and C11 and C++17 leave a walk started after a
   parameter that is promoted (a short) undefined; C23 puts no condition on
   that parameter. So the walk starts here, in a file compiled as C23, and
   the list goes on to the C++ bodies. */

#include "kernel/type_list_entries.h"

/* clang before 16 still warns by the older rule. */
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

#if !defined(__STDC_VERSION__) || __STDC_VERSION__ <= 201710L
#error "type_list_entries.c is compiled as C23"
#endif

KIV_API t_class* class_new(const char* name, method mnew, method mfree, long size, method mmenu,
                           short type, ...)
{
    va_list ap;
    va_start(ap, type);
    t_class* c = class_new_valist(name, mnew, mfree, size, mmenu, type, ap);
    va_end(ap);
    return c;
}

KIV_API void setup(t_messlist** ident, method makefun, method freefun, short size,
                   method menufun, short type, ...)
{
    va_list ap;
    va_start(ap, type);
    setup_valist(ident, makefun, freefun, size, menufun, type, ap);
    va_end(ap);
}

KIV_API void addmess(method f, const char* s, short type, ...)
{
    va_list ap;
    va_start(ap, type);
    addmess_valist(f, s, type, ap);
    va_end(ap);
}
