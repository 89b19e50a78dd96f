// pending.cpp: stands in for the patcher view until it is built: no view paints.

#include "view/pending.h"

// ---- graphics context of a painting view (text field) ----
extern "C" struct _jgraphics* patcherview_get_jgraphics(t_object*) { return nullptr; }
// ---- pop-up bubbles at boxes (print) ----
// No views, so no bubbles: there is nothing to show them in.
extern "C" t_object* popup_new(void) { return nullptr; }
extern "C" void popup_show(t_object*, t_object*, t_object*, const char*) {}
extern "C" void popup_free(t_object*) {}

// ---- drag items (object box) ----
extern "C" const char* jdrag_getitemstring(t_object*, long, long) { return ""; }

// ---- visibility of a view (box redraw requests) ----
#include "kiv/kernel.h"

extern "C" long patcherview_isvisible(t_object* view)
{
    return view ? (long)object_attr_getlong(view, gensym("visible")) : 0;
}
