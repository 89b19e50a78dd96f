// commonsyms.cpp: one copy per bundle; nothing here is shared between bundles.

#include "commonsyms.h"

t_common_symbols_table* common_symbols = nullptr;

void common_symbols_init(void) { common_symbols = common_symbols_gettable(); }
