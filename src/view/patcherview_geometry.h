// patcherview_geometry.h: the view's geometry attributes and messages, for
// the view's message table.
#pragma once

#include "view/patcherview.h"

struct _rect;

void patcherview_getrect(t_patcherview* x, t_rect* r);
void patcherview_getwindowrect(t_patcherview* x, t_rect* r);
void patcherview_getviewspan(t_patcherview* x, t_rect* r);
void patcherview_getvisiblecanvasrect(t_patcherview* x, t_rect* r);
void patcherview_setenablescrollbars(t_patcherview* x, long h, long v);

t_kiv_err patcherview_rect_get(t_patcherview* x, t_object*, long* ac, t_atom** av);
t_kiv_err patcherview_rect_set(t_patcherview* x, t_object*, long ac, t_atom* av);
t_kiv_err patcherview_windowrect_get(t_patcherview* x, t_object*, long* ac, t_atom** av);
t_kiv_err patcherview_windowrect_set(t_patcherview* x, t_object*, long ac, t_atom* av);
t_kiv_err patcherview_viewspan_get(t_patcherview* x, t_object*, long* ac, t_atom** av);
t_kiv_err patcherview_visiblecanvasrect_get(t_patcherview* x, t_object*, long* ac, t_atom** av);
t_kiv_err patcherview_visiblecanvasrect_set(t_patcherview* x, t_object*, long ac, t_atom* av);
t_kiv_err patcherview_zoomfactor_get(t_patcherview* x, t_object*, long* ac, t_atom** av);
t_kiv_err patcherview_zoomfactor_set(t_patcherview* x, t_object*, long ac, t_atom* av);
t_kiv_err patcherview_presentation_set(t_patcherview* x, t_object*, long ac, t_atom* av);
t_kiv_err patcherview_hscroll_set(t_patcherview* x, t_object*, long ac, t_atom* av);
t_kiv_err patcherview_vscroll_set(t_patcherview* x, t_object*, long ac, t_atom* av);
t_kiv_err patcherview_grid_set(t_patcherview* x, t_object*, long ac, t_atom* av);

void patcherview_getvisiblecanvasrect_msg(t_patcherview* x, t_rect* r);
void patcherview_scrollto(t_patcherview* x, t_pt* pt, long animate);
void patcherview_scrollviewtoshow(t_patcherview* x, t_rect* r, long animate);
void patcherview_scrollselectedobjectsintoview(t_patcherview* x, long animate);
void patcherview_getdevicescalefactor(t_patcherview* x, double* scale);
// The largest box layer, in device pixels, that the view can show whole.
void patcherview_getlargestlayer(t_patcherview* x, long* width, long* height);
// The part of the current paint's context ("jgraphics") that the paint can
// still reach, in that context's user space: what of a box shows, so that
// a painter need make no image of the box's whole size. 1 with the
// rectangle set; 0 while nothing paints.
long patcherview_getpaintclip(t_patcherview* x, t_rect* r);
void patcherview_gettoolbaritemscreenbounds(t_patcherview* x, t_symbol* name, t_rect* r);
void patcherview_gettoolbaritemcanvasbounds(t_patcherview* x, t_symbol* name, t_rect* r);
void patcherview_resizenotify(t_patcherview* x);
void patcherview_visiblecanvasrectnotify(t_patcherview* x);
