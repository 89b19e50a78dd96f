/* compat.h: the older interface's sending, creating, event-number, time and
   stub functions, kept so that bundles written against it load and run. */
#ifndef KIV_COMPAT_H
#define KIV_COMPAT_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Sends the atoms by their shape: one number as int or float, one symbol as
   a selector, a list of numbers as list, a symbol first as that message. */
KIV_API void* outlet_atoms(void* outlet, short ac, t_atom* av);
KIV_API void* newinstance(t_symbol* classname, short ac, t_atom* av);

/* Two actions belong to the same event when they see the same number. */
KIV_API t_atom_long evnum_get(void);

KIV_API long gettime(void);
KIV_API long getschedtime(void);
KIV_API long getexttime(void);
KIV_API long clock_getextfmt(void);
KIV_API long lockout_set(long n);
KIV_API void clock_xset(void* clock, long time);
KIV_API void clock_xunset(void* clock);
KIV_API void clock_xdelay(void* clock, long delay);
KIV_API long kivversion(void);
KIV_API short defvolume(void);

KIV_API void exterror(const char* format, ...) KIV_FORMAT(1, 2);
KIV_API void c_notyet(void);
KIV_API void SIOUXclrscr(void);
KIV_API void notify_free(void* x);
KIV_API void inspector_open(void* x, void* p, void* y);
KIV_API short rescopy(long type, short id);

KIV_EXTERN_C_END

#endif
