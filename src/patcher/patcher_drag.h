// patcher_drag.h: drops onto a patcher's canvas.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// Adds one drop action per thing the patcher can make of the drag: 1 when
// it added any. A locked patcher takes modules only.
long jpatcher_acceptsdrag(t_object* p, t_object* drag, t_object* view);
// "acceptsdrag", "dragdrop" and the action handlers.
void jpatcher_adddragmethods(t_class* c);

}  // extern "C"
