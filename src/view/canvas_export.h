// canvas_export.h: pictures of a view, for the view's message table. The
// surfaces belong to the caller (`jgraphics_surface_destroy`).
#pragma once

#include "kiv/jgraphics.h"
#include "view/patcherview.h"

// At that zoom; null without a canvas or for an empty picture.
t_jsurface* patcherview_dogetimage(t_patcherview* x, t_rect* rect, double zoom);
t_jsurface* patcherview_getimage(t_patcherview* x, t_rect* rect);
// Called directly (the untyped senders carry no floating-point arguments).
t_jsurface* patcherview_getzoomedimage(t_patcherview* x, t_rect* rect, double zoom);
// The box at four times its size; null for a box the view does not show.
t_jsurface* patcherview_getboximage(t_patcherview* x, t_object* box, t_rect* rect);

// Exports the view's picture to the file (null: asks for one) at that
// resolution, of the rectangle or, null, of the whole canvas.
extern "C" void patcherview_doexportimage(t_object* view, t_symbol* file, long dpi, t_rect* r);
