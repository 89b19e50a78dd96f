// module_helper.h: dragging a cord from one module's outlet socket to
// another module's inlet socket, matched by tags.
#pragma once

#include "kiv/jgraphics.h"
#include "view/bpatcher_box.h"

extern "C" void module_helper_initclass(void);

// Whether the inlet of module `to` may take outlet `outlet` of `from`: the
// cord must be allowed and the two must share a tag.
bool bpatcher_module_cantake(t_jbpatcher* from, long outlet, t_jbpatcher* to, long inlet);
// Sets every other module's inlet states for a drag from `outlet`: 0 where
// it cannot take it, 2 for the target's inlet, else `lit`.
void bpatcher_module_light(t_jbpatcher* x, long outlet, t_object* target, long inlet, char lit);
// The line box that follows the mouse, and the drag's end.
void bpatcher_module_startconnection(t_jbpatcher* x, t_object* view);
// The nearest inlet that may take the outlet from a point in the parent's
// coordinates; remembered as the target and lit.
void bpatcher_module_findtarget(t_jbpatcher* x, t_object* view, t_pt parentpt);
void bpatcher_module_endconnection(t_jbpatcher* x);
