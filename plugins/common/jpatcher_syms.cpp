// jpatcher_syms.cpp: the set's variables and their interning.

#include "jpatcher_syms.h"

#include "kiv/symbols.h"

#define UI_SYM(var, text) t_symbol* ps_##var = nullptr;
#include "ui_syms.def"
#undef UI_SYM

void jpatcher_syms_init(void)
{
#define UI_SYM(var, text) ps_##var = gensym(text);
#include "ui_syms.def"
#undef UI_SYM
}
