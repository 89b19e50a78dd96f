// patcher_syms.h: the patcher library's symbol set, interned once at start-up
// by jpatcher_syms_init so that its code compares names without gensym.
#pragma once

#include "kiv/base.h"
#include "kernel/symbols_internal.h"  // ps_set, shared with the kernel

#define JPATCHER_SYM(var, text) extern t_symbol* ps_##var;
#include "patcher/patcher_syms.def"
#undef JPATCHER_SYM
extern t_symbol* ps_jp_position;
