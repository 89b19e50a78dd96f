/* type_list_entries.h: the bodies of the exported entries whose list of
   argument type codes follows a short (class_new, setup, addmess). Each
   entry starts its walk in type_list_entries.c and hands the list on. C, so
   that file can include it. */
#pragma once

#include <stdarg.h>

#include "kiv/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* type is the first code, the rest come from ap up to a 0. */
t_class* class_new_valist(const char* name, method mnew, method mfree, long size, method mmenu,
                          int type, va_list ap);
void setup_valist(t_messlist** ident, method makefun, method freefun, short size,
                  method menufun, int type, va_list ap);
void addmess_valist(method f, const char* s, int type, va_list ap);

#ifdef __cplusplus
}
#endif
