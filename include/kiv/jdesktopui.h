/* jdesktopui.h: borderless, transparent windows on the desktop that an
   object paints and answers mouse events for (floating menus, guides). */
#ifndef KIV_JDESKTOPUI_H
#define KIV_JDESKTOPUI_H

#include "kiv/base.h"
#include "kiv/geometry.h"
#include "kiv/jgraphics.h"

/* Declares borderless desktop windows as opaque handles, made for an owner object, then shown,
   moved and redrawn by calls that take the handle. Drawing goes through the t_jgraphics context
   that a window gives out. Timers are made from a window with a method symbol and an argument, and
   are handled by their own pointer afterwards. */
KIV_EXTERN_C_BEGIN

typedef struct _jdesktopui t_jdesktopui;
typedef struct _jdesktopui_timer t_jdesktopui_timer;

/* Stored with the window and read nowhere. */
typedef enum _jdesktopui_flags {
    JDESKTOPUI_FLAGS_FIRSTFLAG = 1
} e_jdesktopui_flags;

KIV_API t_jdesktopui* jdesktopui_new(t_object* owner, long flags, t_rect rect);
KIV_API void jdesktopui_destroy(t_jdesktopui* x);
KIV_API void jdesktopui_setvisible(t_jdesktopui* x, long visible);
KIV_API void jdesktopui_setfadetimes(t_jdesktopui* x, int fade_in_ms, int fade_out_ms);
KIV_API double jdesktopui_getopacity(t_jdesktopui* x);
KIV_API void jdesktopui_setalwaysontop(t_jdesktopui* x, long ontop);
KIV_API void jdesktopui_setrect(t_jdesktopui* x, t_rect rect);
KIV_API void jdesktopui_setposition(t_jdesktopui* x, double left, double top);
KIV_API void jdesktopui_getrect(t_jdesktopui* x, t_rect* rect);
KIV_API void jdesktopui_redraw(t_jdesktopui* x);
KIV_API void jdesktopui_redrawrect(t_jdesktopui* x, t_rect rect);
KIV_API t_jgraphics* jdesktopui_get_jgraphics(t_jdesktopui* x);
KIV_API void* jdesktopui_createtimer(t_jdesktopui* x, t_symbol* method, void* arg);
KIV_API void jdesktopui_starttimer(void* timer, long interval_ms);
/* The timer travels as a plain void pointer from jdesktopui_createtimer, so the compiler accepts a
   window handle here by mistake. */
KIV_API void jdesktopui_stoptimer(void* timer, long free_it);
KIV_API void jdesktopui_destroytimer(void* timer);

KIV_EXTERN_C_END

#endif
