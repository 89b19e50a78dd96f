// jpatcher_syms.h: a bundle's own patcher symbol set. The variables are the
// bundle's (hidden like the rest of it), never the application's set of the
// same names, so a plug-in depends on nothing but the exported interface.
#pragma once

#include "kiv/base.h"

#define UI_SYM(var, text) extern t_symbol* ps_##var;
#include "ui_syms.def"
#undef UI_SYM

// Interns the set in its listed order.
void jpatcher_syms_init(void);
