// pending.h: what the built modules need of the patcher view before it is built.
#pragma once

#include "kiv/base.h"

// The drawing context and the visibility of a view are the view's own.
#include "view/patcherview.h"
// ---- pop-up bubbles at boxes (print): built in view/bubble_message.cpp ----
extern "C" {
// A handle for texts shown next to a box.
t_object* popup_new(void);
// Shows the text in the bubble next to the box in the view.
void popup_show(t_object* bubble, t_object* box, t_object* view, const char* text);
void popup_free(t_object* bubble);
}  // extern "C"


// ---- the active top window and untitled names (patcher "select", new patchers) ----
extern "C" {
// The view of the active window; null when no window is active.
t_object* window_activetopview(void);
// The next untitled window name: "Untitled1", "Untitled2", ...
t_symbol* wind_nextuntitledname(void);
}  // extern "C"
// ---- colour drags (application class) ----
extern "C" {
// The description of the cached drag carrying one colour (built in
// view/jdrag.cpp).
t_symbol* jdrag_color_tostring(double red, double green, double blue, double alpha);
}  // extern "C"
// ---- image export of a view (application object: exportimage) ----
extern "C" {
struct _rect;
// Exports the view's picture to the file (null: asks); built in canvas_export.cpp.
void patcherview_doexportimage(t_object* view, struct symbol* file, long dpi, struct _rect* r);
}  // extern "C"
// ---- the box a box component shows (palettes): built ----
#include "view/box_component_lookup.h"
