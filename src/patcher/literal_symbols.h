// literal_symbols.h: a literal name's symbol, interned at its first use and
// kept. Symbols are never freed, and loading a patcher names the same few
// dozen for every box and cord, where each gensym hashes and compares anew.
#pragma once

#include "kiv/symbols.h"

#define KIV_SYM(literal)                                                                     \
    ([]() -> t_symbol* {                                                                     \
        static t_symbol* const interned = gensym(literal);                                   \
        return interned;                                                                     \
    }())
