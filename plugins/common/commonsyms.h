// commonsyms.h: a bundle's pointer to the application's common symbols
// table. Code reads symbols by field (common_symbols->s_bgcolor), which is a
// slot number fixed by the table's layout, so nothing is interned twice.
#pragma once

#include "kiv/common_symbols.h"

extern t_common_symbols_table* common_symbols;

// Fetches the table; the application builds it on first use.
void common_symbols_init(void);
