// patchline_internal.h: what the cord's own files share: end points, paint
// method and straightening hooks, watchpoints and probes.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "patcher/patcher_internal.h"

extern "C" {

// The start (outlet) or end (inlet) point of a cord, in patcher coordinates.
void jpatchline_endpoint(t_jpatchline* l, bool start, t_pt* pt);
void jpatchline_pickpaintmethod(t_jpatchline* l);
void jpatchline_straightenends(t_jpatchline* l);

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
