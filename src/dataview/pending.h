// pending.h: what the patcher view needs of the data views until they are
// built: the inlet menu of a box.
#pragma once

#include "kiv/jpopupmenu.h"
#include "kiv/kernel.h"

// The inlet menu's rows for a box: its object's settable attributes, sorted,
// under a heading, then its actions. `total` receives the number of
// attribute rows; the actions follow them as total + 1 and total + 2. The
// caller destroys the menu.
t_jpopupmenu* quickref_inletmenu_build(t_object* box, long flags, long inlet, long* total);
// Acts on an id the inlet menu answered.
void quickref_inletmenu_act(t_object* box, long total, int chosen);

// Shows the inlet menu above the box and acts on the choice. Bit 1 of the
// flags also lists attributes the user can only read.
extern "C" void jbox_quickref_show(t_object* box, t_object* view, long flags, long inlet);
