// refbarwindow.h: the reference window: a class's reference, or the
// operator list of a class name space, in a small patcher of its own.
#pragma once

#include "kiv/kernel.h"

extern "C" {

void refbarwindow_initclass(void);
// Shows a dictionary's description in the window's details pane as a
// selected item does: with an item name in front, as an object link in the
// object form, else in bold.
void refbarwindow_setdetails(t_object* window, t_dictionary* d, t_symbol* item, long objectform);

}  // extern "C"
