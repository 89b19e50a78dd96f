// pending.cpp: stands in for the patcher view until it is built.

#include "view/pending.h"

#include "kiv/kernel.h"

#include "kiv/objects.h"
#include "kiv/symbols.h"


// ---- the active top window and untitled names (patcher "select", new patchers) ----
#include "kiv/jwind.h"

// The view shown in the active window: its window object's owner.
extern "C" t_object* window_activetopview(void)
{
    t_object* w = jwind_getactive();
    return w ? (t_object*)object_method(w, gensym("getowner")) : nullptr;
}
// One counter with the windows' own untitled names.
extern "C" t_symbol* wind_nextuntitledname(void) { return jwind_nextuntitled(); }

// ---- image export of a view (application object: exportimage) ----
// Built: view/canvas_export.cpp.
