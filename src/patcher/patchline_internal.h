// patchline_internal.h: what the cord's own files share: end points, paint
// method and straightening hooks, watchpoints and probes.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "patcher/patcher_internal.h"

extern "C" {

// ---- the outlets a cord's messages come from (patchline_type.cpp) ----
// The n-th outlet at the end of the chains that feed this one through
// subpatcher inlets (the outlet itself when it is not chained), each outlet
// counted once; null past the last.
struct outlet* outlet_nthsource(struct outlet* o, long n);

// ---- geometry and routing (patchline_geometry.cpp) ----
// The start (outlet) or end (inlet) point of a cord, in patcher coordinates;
// 0, 0 when it cannot be known.
void jpatchline_endpoint(t_jpatchline* l, bool start, t_pt* pt);
// Both set 0, 0 first; 0, or an error when the point cannot be known.
long jpatchline_getstartpoint(t_jpatchline* l, double* x, double* y);
long jpatchline_getendpoint(t_jpatchline* l, double* x, double* y);
// The "midpoints" setter: x, y pairs, moved by the paste offset, snapped and
// with straight ends.
t_kiv_err jpatchline_setmidpoints(t_jpatchline* l, long ac, t_atom* av);
void jpatchline_straightenends(t_jpatchline* l);
void jpatchline_dostraighten(t_jpatchline* l, long notify);
t_kiv_err jpatchline_lineup(t_jpatchline* l);
// 0 when the search found a path; otherwise the cord is lined up.
t_kiv_err jpatchline_route(t_jpatchline* l);
// The same with a time limit of the caller's (ms).
t_kiv_err jpatchline_route_within(t_jpatchline* l, long timelimit);
// The first segment crossing the rectangle, or -1.
long jpatchline_hittest(t_jpatchline* l, const t_rect* r);
void jpatchline_addgeometrymethods(t_class* c);

// ---- drawing (patchline_paint.cpp) ----
void jpatchline_pickpaintmethod(t_jpatchline* l);
// The cached path (a t_jpath), built when missing; null when it cannot be.
void* jpatchline_getpath(t_jpatchline* l);
void jpatchline_getbounds(t_jpatchline* l, t_rect* r);
// Drops the cached path.
void jpatchline_freepath(t_jpatchline* l);
void jpatchline_paint(t_jpatchline* l, t_object* view, long selected, long second);
void jpatchline_addpaintmethods(t_class* c);
void jpatchline_registerpaintmethods(void);
// The curved-cords preference value.
long jpatchline_getcurved(void);
t_kiv_err jpatchline_setcurved(long value);

// ---- watchpoints and probes (patchline_watch.cpp) ----
void jpatchline_addwatchmethods(t_class* c);
void jpatchline_addwiretap(t_jpatchline* l, long id, long flags);
void jpatchline_removewiretap(t_jpatchline* l);
void jpatchline_disablewiretap(t_jpatchline* l);
// Frees the watchpoint object without telling the views (the cord is going).
void jpatchline_freewiretap(t_jpatchline* l);
long jpatchline_startprobe(t_jpatchline* l, long* result);
void jpatchline_endprobe(t_jpatchline* l);
void jpatchline_getprobevalue(t_jpatchline* l, void* ignored, long* count, t_atom* atoms);

}  // extern "C"
