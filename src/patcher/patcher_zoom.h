// patcher_zoom.h: box geometry and font scales, zoom and presentation of a
// patcher's views, the inspector's hooks and tints across views.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "patcher/patcher_internal.h"

extern "C" {

// Factors are held to 1 ... 10; boxes change by the ratio to the current one.
void jpatcher_scale(t_object* p, double factor);
void jpatcher_scalebox(t_jbox* b, double ratio);
void jpatcher_scalefonts(t_object* p, double factor);
void jpatcher_scaleboxfont(t_jbox* b, double ratio);
// Every view gets it; without views it waits for the first one.
void jpatcher_setzoomfactor(t_object* p, double zoom);
void jpatcher_dosetviewzoomfactor(t_object* view, double zoom);
t_kiv_err jpatcher_attrsetzoomfactor(t_jpatcher* x, t_object* attr, long ac, t_atom* av);
void jpatcher_setpresentation(t_object* p, long on);
long jpatcher_getpresentation(t_object* p);
t_kiv_err jpatcher_attrsetpresentation(t_jpatcher* x, t_object* attr, long ac, t_atom* av);
t_kiv_err jpatcher_attrgetpresentation(t_jpatcher* x, t_object* attr, long* ac, t_atom** av);
// The other views of the patcher tint the boxes selected in this one; with
// collect, the views and their answers in pairs (a new list), else null.
t_linklist* jpatcher_checktinge(t_object* p, t_object* view, long viewcount, long skip,
                                long collect);
// Fades the tints of the pairs and frees the list.
void jpatcher_fadetinges(t_linklist* pairs);
// The inspector hooks.
void jpatcher_addzoommethods(t_class* c);

}  // extern "C"
