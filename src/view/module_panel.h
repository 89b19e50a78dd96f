// module_panel.h: the part of a module's inner patcher that its expand
// button opens under the box, in a pop-up of its own.
#pragma once

#include "view/bpatcher_box.h"

// The text the pop-up holder is made with, before its owner view.
extern const char* const kModulePanelHolderText;

void bpatcher_module_togglepanel(t_jbpatcher* x, t_object* parentview);
void bpatcher_module_closepanel(t_jbpatcher* x);
